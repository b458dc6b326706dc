// Pages of named rectangles and readable undo-record lists for the page tests.
#pragma once

#include "board/document/SLWPage.h"
#include "board/document/SLWRectangle.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace slwtest {

// A page holding rectangles with ids 1, 2, ... in z-order, the first at the bottom.
inline void FillPage(CSLWPage& page, int count)
{
    for (int i = 0; i < count; ++i) {
        CSLWRectangle* r = new CSLWRectangle();
        r->m_points = {Gdiplus::PointF(10.0f * i, 0), Gdiplus::PointF(10.0f * i + 8, 8)};
        r->m_committed = r->m_points;
        r->UpdateFrame();
        r->UpdateHandles();
        page.AddGraphic(r, FALSE);
    }
}

// Ids of the page's top-level objects, bottom first.
inline std::vector<int> Ids(const CSLWPage& page)
{
    std::vector<int> ids;
    for (const CSLWGraphic* g : page.m_graphics)
        ids.push_back(g->m_nId);
    return ids;
}

// (action, index, id of the stored object or -1)
typedef std::tuple<int, int, int> Rec;

inline std::vector<Rec> Records(const CUndoBatch& batch)
{
    std::vector<Rec> out;
    for (const CSimpleCUndoObject& r : batch)
        out.emplace_back(r.m_nAction, r.m_nIndex, r.m_pGraphic != nullptr ? r.m_pGraphic->m_nId : -1);
    return out;
}

inline void Select(CSLWPage& page, std::initializer_list<UINT> ids)
{
    page.m_selection.RemoveAll();
    for (UINT id : ids)
        page.m_selection.Add(id);
}

inline std::vector<UINT> ToVector(const CUIntArray& a)
{
    return std::vector<UINT>(a.begin(), a.end());
}

} // namespace slwtest
