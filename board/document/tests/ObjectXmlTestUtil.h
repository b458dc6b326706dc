// Helpers of the object element tests: a document being written into one page element, a content file read back,
// pictures made on disk, and a deep comparison of two objects as the document keeps them.
#pragma once

#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWContentXml.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/services/DIB.h"
#include "board/services/ImageFiles.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/VirtualScreen.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace objxmltest {

namespace fs = std::filesystem;

// A private temporary directory with the prefix `objxml-`, removed as a whole tree when the object
// is destroyed. It cannot be copied, so only one owner removes it. The document lives in its
// `data` subfolder, and `work`/`dataStr` give the same paths as `CString` for the document API.
class Folder {
  public:
    Folder() : m_path(MakePrivateTempDir("objxml-")) {}
    ~Folder() { RemoveTreeNoFollow(m_path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return m_path; }
    fs::path data() const { return m_path / "data"; }
    CString work() const { return CString(PathToWide(m_path)); }
    CString dataStr() const { return CString(PathToWide(data())); }

  private:
    fs::path m_path;
};

// The default page size. It matches the width and height in `kRootAttributes`, and `DocWriter` and
// `DocReader::Read` use it when none is given.
constexpr int kPageWidth = 1920;
constexpr int kPageHeight = 1080;

// A document open for writing, with one page element attached to the root into which objects are written.
class DocWriter {
  public:
    // Failures to open or to create the page are reported through `EXPECT`, but construction goes
    // on. The page is attached to the root before any `Write`.
    explicit DocWriter(const Folder& folder, int width = kPageWidth, int height = kPageHeight)
        : m_width(width), m_height(height)
    {
        EXPECT_EQ(xml.Open(L"doc.slw", folder.work(), folder.dataStr(), 1, L"image/png", width, height, 1), 0);
        EXPECT_TRUE(xml.CreateElement(page, XML_ELEMENT_PAGE, 0));
        xml.GetRoot()->appendChild(page);
    }

    int Write(CSLWGraphic* object) { return CSLWGraphic::WriteXmlCommon(object, &xml, &page, 2, m_width, m_height); }

    // The page element's content as the document holds it.
    std::string Body() const
    {
        // The text between the first `<slw:page>` and the last `</slw:page>`; 10 is the length of
        // `<slw:page>`. An empty page is serialised without a closing tag, so the search fails and
        // an empty string comes back.
        const std::string all = xml.GetDocument()->xml();
        const size_t open = all.find("<slw:page>");
        const size_t close = all.rfind("</slw:page>");
        if (open == std::string::npos || close == std::string::npos)
            return std::string();
        return all.substr(open + 10, close - open - 10);
    }

    // Finishes the page and writes content.xml, so the folder can be read back.
    int Save()
    {
        // The page is given its closing indentation before the document is saved.
        xml.AppendIndent(&page, 1);
        return xml.Save();
    }

    CSLWContentXml xml;
    IXMLDOMElement page;

  private:
    int m_width, m_height;
};

// The root attributes of a content file written by hand. Its width and height match `kPageWidth`
// and `kPageHeight`.
inline const char* kRootAttributes =
    "version=\"1.0\" xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" application=\"Slatewise Ver.5.20\" "
    "file-type=\"slw-data\" width=\"1920.000000\" height=\"1080.000000\" screen=\"1.000000\"";

// Writes content.xml into the data folder, creating the folder first. It holds one root and one
// page containing `pageBody` verbatim; binary mode keeps the bytes untranslated.
inline void WriteContentFile(const Folder& folder, const std::string& pageBody)
{
    fs::create_directories(folder.data());
    std::ofstream(folder.data() / "content.xml", std::ios::binary)
        << "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><slw " << kRootAttributes << "><slw:page>"
        << pageBody << "</slw:page></slw>";
}

// The content file of a folder opened for reading; the element children of its first page are read one by one.
class DocReader {
  public:
    // If opening fails, `elements` stays empty, so every `Read` reports a failure. Only the first
    // page child of the root is used, and only its element nodes are kept, so whitespace text
    // between elements never shifts the indices.
    explicit DocReader(const Folder& folder)
    {
        m_open = xml.Open(L"doc.slw", folder.work(), folder.dataStr(), 0, nullptr, 0, 0, 1);
        EXPECT_GE(m_open, 0);
        if (m_open < 0)
            return;
        const MSXML2::XmlNodeList nodes = xml.GetRoot()->childNodes();
        for (long i = 0; i < nodes.length(); ++i) {
            IXMLDOMElement node(nodes.item(i));
            int type = 0;
            if (GetElementType(&node, type) == XML_ELEMENT_PAGE) {
                const MSXML2::XmlNodeList children = node.childNodes();
                for (long j = 0; j < children.length(); ++j)
                    if (children.item(j).nodeType() == MSXML2::NODE_ELEMENT)
                        elements.emplace_back(children.item(j));
                break;
            }
        }
    }

    // Any earlier object is dropped first. An index past the last element records a failure and
    // returns −100, a value no reader result is checked against.
    int Read(size_t index, std::unique_ptr<CSLWGraphic>& object, GraphicRenderCallback callback = nullptr,
             void* context = nullptr, int pageWidth = kPageWidth, int pageHeight = kPageHeight)
    {
        object.reset();
        if (index >= elements.size()) {
            ADD_FAILURE() << "no element " << index;
            return -100;
        }
        // The reader must clear the out pointer whatever it returns.
        CSLWRectangle stale;
        // A stack object serves as a marker. If the reader leaves the out pointer on it, it is
        // replaced by null so that `object` never takes ownership of stack memory.
        CSLWGraphic* raw = &stale;
        const int r = CreateGraphicFromXml(&raw, &xml, &elements[index], pageWidth, pageHeight, callback, context);
        if (raw == &stale) {
            ADD_FAILURE() << "out pointer left as it was";
            raw = nullptr;
        }
        // `object` owns whatever the reader created, or holds null.
        object.reset(raw);
        return r;
    }

    CSLWContentXml xml;
    std::vector<IXMLDOMElement> elements;

  private:
    // The open result, starting at −1 until `Open` has run.
    int m_open = -1;
};

// Reads a page body of one element: the result and the object.
inline int ReadOne(const std::string& element, std::unique_ptr<CSLWGraphic>& object,
                   GraphicRenderCallback callback = nullptr, void* context = nullptr)
{
    // A fresh folder on each call, so no read sees files from another.
    Folder folder;
    WriteContentFile(folder, element);
    DocReader reader(folder);
    return reader.Read(0, object, callback, context);
}

// A 32-bit picture whose pixel i holds `alpha` << 24 | i.
inline void FillPicture(CDIB& dib, int w, int h, BYTE alpha = 0xFF)
{
    // A 32-bit picture. Each pixel's low 24 bits hold its index masked to 24 bits, so the colours
    // repeat every 16777216 pixels.
    dib.Create(w, h, 32);
    ASSERT_NE(dib.m_pBits, nullptr);
    auto* px = reinterpret_cast<DWORD*>(dib.m_pBits);
    for (int i = 0; i < w * h; ++i)
        px[i] = (static_cast<DWORD>(alpha) << 24) | static_cast<DWORD>(i & 0xFFFFFF);
}

inline void WritePng(const fs::path& file, int w, int h)
{
    fs::create_directories(file.parent_path());
    CDIB dib;
    FillPicture(dib, w, h);
    // The picture is filled fully opaque. An `ASSERT` in these void helpers ends only the helper,
    // not the calling test.
    ASSERT_EQ(SaveDibAsImage(PathToWide(file).c_str(), L"image/png", dib, FALSE), kSaveImageOk);
}

// Points and committed points, frame and handles, as a shape the canvas committed has them.
template <class T> T* Shape(std::initializer_list<Gdiplus::PointF> points)
{
    // Unlike the `slwtest` version, this one leaves `m_nStrokeWidth` as the constructor sets it.
    T* g = new T();
    g->m_points.assign(points.begin(), points.end());
    g->m_committed = g->m_points;
    g->UpdateFrame();
    g->UpdateHandles();
    return g;
}

// Sets the screen's vertical resolution for the lifetime of the object.
class ScreenDpi {
  public:
    // The current screen caps are saved, then both `dpiX` and `dpiY` are set. The destructor puts
    // the saved caps back, and the object cannot be copied, so they are restored exactly once.
    explicit ScreenDpi(int dpi) : m_saved(platform::gdi::GetScreenCaps())
    {
        platform::gdi::ScreenCaps caps = m_saved;
        caps.dpiX = caps.dpiY = dpi;
        platform::gdi::SetScreenCaps(caps);
    }
    ~ScreenDpi() { platform::gdi::SetScreenCaps(m_saved); }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

  private:
    platform::gdi::ScreenCaps m_saved;
};

inline std::string RtfOf(const CSLWGraphic& g)
{
    // The argument must be a `CSLWText`, since it is cast without a check. The result is the RTF
    // bytes copied into a string of exactly `GetRtfLength()` bytes.
    const auto& text = static_cast<const CSLWText&>(g);
    return std::string(reinterpret_cast<const char*>(text.GetRtfData()), static_cast<size_t>(text.GetRtfLength()));
}

// What the document keeps of an object, compared field by field (children too).
inline void ExpectSameAsStored(const CSLWGraphic& a, const CSLWGraphic& b, float tolerance = 1e-4f)
{
    // Kind-specific fields are found by `dynamic_cast` on `a` and then read from `b` with
    // `static_cast`, so `b` must be of the same class as `a`.
    EXPECT_EQ(a.m_nType, b.m_nType);
    EXPECT_EQ(a.m_nRotation, b.m_nRotation);
    EXPECT_EQ(a.m_clrStroke, b.m_clrStroke);
    EXPECT_EQ(a.m_nStrokeWidth, b.m_nStrokeWidth);
    EXPECT_EQ(a.m_clrFill, b.m_clrFill);
    EXPECT_EQ(a.m_strDashArray, b.m_strDashArray);
    EXPECT_EQ(a.m_strLineCap, b.m_strLineCap);
    EXPECT_EQ(a.m_strStartShape, b.m_strStartShape);
    EXPECT_EQ(a.m_strEndShape, b.m_strEndShape);
    EXPECT_EQ(a.IsRegular(), b.IsRegular());
    // A mismatch in point count stops the comparison here, before the per-kind checks.
    ASSERT_EQ(a.m_points.size(), b.m_points.size());
    for (size_t i = 0; i < a.m_points.size(); ++i) {
        EXPECT_NEAR(a.m_points[i].X, b.m_points[i].X, tolerance) << "point " << i;
        EXPECT_NEAR(a.m_points[i].Y, b.m_points[i].Y, tolerance) << "point " << i;
    }
    if (const auto* t = dynamic_cast<const CSLWTriangle*>(&a)) {
        EXPECT_EQ(t->m_nTriangleType, static_cast<const CSLWTriangle&>(b).m_nTriangleType);
    }
    if (const auto* n = dynamic_cast<const CSLWNonSupport*>(&a)) {
        const auto& m = static_cast<const CSLWNonSupport&>(b);
        EXPECT_EQ(n->m_strLink, m.m_strLink);
        EXPECT_EQ(n->m_strText, m.m_strText);
        EXPECT_EQ(n->m_strImage, m.m_strImage);
    }
    if (dynamic_cast<const CSLWText*>(&a) != nullptr) {
        EXPECT_EQ(RtfOf(a), RtfOf(b));
    }
    if (const auto* i = dynamic_cast<const CSLWImage*>(&a)) {
        const auto& j = static_cast<const CSLWImage&>(b);
        ASSERT_TRUE(i->m_pData && i->m_pData->m_pDib && j.m_pData && j.m_pData->m_pDib);
        const CDIB& p = *i->m_pData->m_pDib;
        const CDIB& q = *j.m_pData->m_pDib;
        ASSERT_EQ(p.m_nWidth, q.m_nWidth);
        ASSERT_EQ(p.m_nHeight, q.m_nHeight);
        // Pixels are compared as width × height × 4 bytes, that is, as 32-bit pixels.
        EXPECT_EQ(std::memcmp(p.m_pBits, q.m_pBits, static_cast<size_t>(p.m_nWidth) * p.m_nHeight * 4), 0);
        EXPECT_EQ(i->m_bAlpha, j.m_bAlpha);
    }
    if (const auto* g = dynamic_cast<const CSLWGroup*>(&a)) {
        const auto& h = static_cast<const CSLWGroup&>(b);
        ASSERT_EQ(g->GetChildCount(), h.GetChildCount());
        for (int i = 0; i < g->GetChildCount(); ++i) {
            SCOPED_TRACE(i);
            // Children are compared recursively with the same tolerance, each traced by its index.
            ExpectSameAsStored(*g->GetChild(i), *h.GetChild(i), tolerance);
        }
    }
}

} // namespace objxmltest
