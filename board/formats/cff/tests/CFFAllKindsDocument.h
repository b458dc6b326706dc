// The every-kind document the .iwb package tests save: one page of every item kind (groups plain and turned), one
// page of a pattern and one of a picture background.
#pragma once

#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWPageList.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/services/DIB.h"

#include <initializer_list>
#include <string>

namespace cfftest {

// Gives the object a frame from its two corner points, (x, y) and (x + w, y + h). Framed(circle,
// 50, 60, 40, 40) gives (50, 60) and (90, 100). The committed points copy the new ones, and the
// frame and handles are recomputed only after both are set.
template <class T> inline T* Framed(T* object, float x, float y, float w, float h)
{
    object->m_points = {Gdiplus::PointF(x, y), Gdiplus::PointF(x + w, y + h)};
    object->m_committed = object->m_points;
    object->UpdateFrame();
    object->UpdateHandles();
    return object;
}

// Lays the points out along x in steps of 2.5, with y cycling through offsets 0, 1.25 and 2.5.
// Stroke(10, 20, 4) gives (10, 20), (12.5, 21.25), (15, 22.5) and (17.5, 20).
inline CSLWBezierPath* Stroke(float x, float y, int points)
{
    auto* stroke = new CSLWBezierPath();
    for (int i = 0; i < points; ++i) {
        stroke->m_points.emplace_back(x + i * 2.5f, y + (i % 3) * 1.25f);
    }
    stroke->m_committed = stroke->m_points;
    stroke->m_bFinished = 1;
    stroke->m_clrStroke = 0x800078FF;
    stroke->m_nStrokeWidth = 10;
    stroke->UpdateFrame();
    stroke->UpdateHandles();
    return stroke;
}

// The id is assigned against the page before the object joins the page's graphics.
inline void Add(CSLWPage* page, CSLWGraphic* object)
{
    object->AssignNewId(page, TRUE);
    page->m_graphics.Add(object);
}

// The members are added before UpdateFrame, so the group's frame, and with it the centre used as
// pivot, covers all of them. A rotation of 0 leaves the members untouched.
inline CSLWGroup* Group(std::initializer_list<CSLWGraphic*> members, int rotation)
{
    auto* group = new CSLWGroup();
    for (CSLWGraphic* member : members) {
        group->m_children.Add(member);
    }
    group->UpdateFrame();
    group->UpdateHandles();
    if (rotation != 0) {
        // Turned as the canvas turns a selection: about the group's centre, members included.
        group->m_nPendingRotation = rotation;
        group->m_ptPivot = group->m_ptCenter;
        group->ApplyTransform(nullptr, nullptr, FALSE);
    }
    return group;
}

// Builds three pages. The first holds one item of each kind plus a plain and a turned group, and
// its background is a colour. The second has only a pattern background. The third has only a
// picture background made from a 64 by 36 capture. The first page is made current.
inline void BuildDocument(CSLWPageList& pages, const std::wstring& linkText)
{
    auto* page = new CSLWPage();
    Add(page, Stroke(10, 20, 4));
    auto* line = Framed(new CSLWLine(), 5, 5, 100, 50);
    line->m_strDashArray = L"4,2";
    line->m_strEndShape = L"arrow";
    line->m_nStrokeWidth = 3;
    Add(page, line);
    auto* circle = Framed(new CSLWCircle(), 50, 60, 40, 40);
    circle->m_bRegular = 1;
    circle->m_clrFill = 0x80FF0000;
    Add(page, circle);
    Add(page, Framed(new CSLWCircle(), 150, 60, 80, 40));
    auto* rectangle = Framed(new CSLWRectangle(), 200, 100, 80, 30);
    rectangle->m_nRotation = 30;
    rectangle->m_clrStroke = 0;
    Add(page, rectangle);
    auto* triangle = Framed(new CSLWTriangle(), 300, 300, 60, 40);
    triangle->m_nTriangleType = 0;
    Add(page, triangle);
    CDIB pixels;
    // The picture is 8 by 6 pixels at 32 bits, and each of its 48 pixels is written as one DWORD.
    pixels.Create(8, 6, 32);
    for (int i = 0; i < 8 * 6; ++i) {
        reinterpret_cast<DWORD*>(pixels.m_pBits)[i] = 0xFF00FF00;
    }
    auto* picture = Framed(new CSLWImage(), 400, 10, 80, 60);
    picture->SetPicture(pixels);
    Add(page, picture);
    auto* text = Framed(new CSLWText(), 20, 400, 200, 60);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Gr\\u252?\\u223?e \\u26085?\\u26412?\\par "
                      "zweite Zeile}";
    // The length counts the terminating NUL of the string too.
    text->SetRtfText(reinterpret_cast<BYTE*>(rtf.data()), static_cast<UINT>(rtf.size() + 1), TRUE, nullptr);
    Add(page, text);
    auto* video = Framed(new CSLWNonSupport(19), 500, 500, 64, 48);
    // A path relative to the data folder; the package test writes movie.mp4 there before saving.
    video->m_strLink = L"movie.mp4";
    Add(page, video);
    auto* link = Framed(new CSLWNonSupport(20), 600, 500, 64, 48);
    link->m_strLink = L"https://example.invalid/";
    link->m_strText = CString(linkText.c_str());
    // The link's picture is named relative to the data folder with backslashes; the package test
    // copies a picture to images/linkpic.png.
    link->m_strImage = L".\\images\\linkpic.png";
    Add(page, link);
    Add(page, Group({Stroke(700, 100, 3), Framed(new CSLWRectangle(), 720, 140, 30, 20)}, 0));
    Add(page, Group({Framed(new CSLWCircle(), 800, 100, 40, 20), Framed(new CSLWTriangle(), 860, 100, 20, 20)}, 30));
    page->m_nBackType = 0;
    page->m_clrBack = 0xFFEEEEEE;
    pages.m_pages.Add(page);

    auto* pattern = new CSLWPage();
    pattern->m_nBackType = 3;
    pages.m_pages.Add(pattern);
    auto* pictured = new CSLWPage();
    CDIB capture;
    capture.Create(64, 36, 32);
    pictured->SetBackgroundImage(capture, 640, 480, FALSE, 1);
    pages.m_pages.Add(pictured);
    pages.m_nCurrent = 0;
}

} // namespace cfftest
