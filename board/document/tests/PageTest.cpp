// Pages: look-ups, z-order moves, grouping, ungrouping, deleting and duplicating, each with its exact undo records.
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWPageList.h"
#include "board/document/SLWRectangle.h"
#include "board/document/tests/PageTestUtil.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using slwtest::FillPage;
using slwtest::Ids;
using slwtest::Rec;
using slwtest::Records;
using slwtest::Select;
using slwtest::ToVector;

namespace {

// P Q R S T are the ids 1..5.
enum { P = 1, Q, R, S, T };

TEST(PageAccess, LookUpsStayInsideThePage)
{
    CSLWPage page;
    FillPage(page, 3);
    // FillPage(page, 3) puts ids 1 to 3 at indexes 0 to 2. Any index outside that range gives
    // null, including in AssignGraphic.
    EXPECT_EQ(page.GetGraphic(-1), nullptr);
    EXPECT_EQ(page.GetGraphic(3), nullptr);
    EXPECT_EQ(page.GetGraphic(2)->m_nId, 3);
    // FindGraphicIndex maps an id to its position, so id 2 is at index 1, and an unknown id gives
    // -1.
    EXPECT_EQ(page.FindGraphicIndex(2), 1);
    EXPECT_EQ(page.FindGraphicIndex(42), -1);
    EXPECT_EQ(page.FindGraphic(42), nullptr);
    EXPECT_EQ(page.AssignGraphic(3, page.GetGraphic(0)), nullptr);
}

TEST(PageAccess, ParentGroupsAndDeepSelection)
{
    CSLWPage page;
    FillPage(page, 4); // ids 1..4
    CUIntArray inner;
    inner.Add(3);
    inner.Add(4);
    CUndoBatch batch;
    // Ids 3 and 4 become group 5, and then 2 and 5 become group 6. Each new group takes the next
    // id after m_nLastId.
    CSLWGroup* innerGroup = page.GroupSelection(inner, batch, nullptr); // id 5
    ASSERT_NE(innerGroup, nullptr);
    CUIntArray outer;
    outer.Add(2);
    outer.Add(5);
    CSLWGroup* outerGroup = page.GroupSelection(outer, batch, nullptr); // id 6
    ASSERT_NE(outerGroup, nullptr);
    EXPECT_EQ(Ids(page), (std::vector<int>{1, 6}));

    EXPECT_EQ(page.FindGraphicIndex(3), -1); // children are not top-level
    EXPECT_EQ(page.FindParentGroup(1, TRUE), nullptr);
    // With TRUE, FindParentGroup returns the outermost group holding the id. With FALSE it returns
    // the group that directly contains it, so id 3 gives 6 and 5 respectively.
    EXPECT_EQ(page.FindParentGroup(3, TRUE), outerGroup);
    EXPECT_EQ(page.FindParentGroup(3, FALSE), innerGroup);
    EXPECT_EQ(page.FindParentGroup(2, FALSE), outerGroup);
    EXPECT_EQ(page.FindParentGroup(99, FALSE), nullptr);

    Select(page, {6});
    EXPECT_TRUE(page.IsSelected(6, FALSE));
    EXPECT_FALSE(page.IsSelected(4, FALSE));
    // With TRUE, IsSelected also counts objects inside a selected group, so 4 counts through group
    // 6 while 1 does not.
    EXPECT_TRUE(page.IsSelected(4, TRUE));
    EXPECT_FALSE(page.IsSelected(1, TRUE));
}

TEST(PageAccess, AddWithCloneNumbersTheCallersObjectFirst)
{
    CSLWPage page;
    page.m_nLastId = 41;
    CSLWRectangle rect;
    // Cloning first gives the caller's object the next id, 41 + 1 = 42, and then stores a separate
    // copy that carries the same id.
    CSLWGraphic* stored = page.AddGraphic(&rect, TRUE);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &rect);
    EXPECT_EQ(rect.m_nId, 42);
    EXPECT_EQ(stored->m_nId, 42);
    CSLWRectangle bad;
    bad.m_nType = 9; // no class: the clone fails and nothing is stored
    EXPECT_EQ(page.AddGraphic(&bad, TRUE), nullptr);
    EXPECT_EQ(page.GetGraphicCount(), 1);
    // After the failed add, the inserted rectangle gets 44 and not 43, and index 0 puts it at the
    // bottom.
    CSLWGraphic* inserted = page.InsertGraphic(0, new CSLWRectangle(), FALSE);
    EXPECT_EQ(page.GetGraphic(0), inserted);
    EXPECT_EQ(inserted->m_nId, 44);
}

TEST(PageAccess, AssignOnlyTakesTheSameKind)
{
    CSLWPage page;
    FillPage(page, 1);
    CSLWRectangle wider;
    wider.m_nId = 1;
    wider.m_nStrokeWidth = 6;
    // AssignGraphic copies only into an object of the same type. Once the source is a circle, the
    // stored rectangle keeps stroke width 6.
    EXPECT_EQ(page.AssignGraphic(0, &wider)->m_nStrokeWidth, 6);
    wider.m_nType = GRAPHIC_CIRCLE;
    wider.m_nStrokeWidth = 2;
    EXPECT_EQ(page.AssignGraphic(0, &wider)->m_nStrokeWidth, 6);
}

TEST(PageOrder, MoveGraphicIndexNoOps)
{
    CSLWPage page;
    FillPage(page, 5);
    int to = 3;
    // The target is an insertion point counted before the object is removed. Moving index 2 to 3
    // or to 2 leaves it where it is, and -1 or a target past the end is refused.
    EXPECT_EQ(page.MoveGraphicIndex(2, &to), 0);
    to = 2;
    EXPECT_EQ(page.MoveGraphicIndex(2, &to), 0);
    to = -1;
    EXPECT_EQ(page.MoveGraphicIndex(4, &to), 0);
    to = 7;
    EXPECT_EQ(page.MoveGraphicIndex(1, &to), 0);
    EXPECT_EQ(Ids(page), (std::vector<int>{P, Q, R, S, T}));
    to = 4;
    // Q at index 1 is inserted before index 4 and then shifted down one for its own empty slot, so
    // the target comes back as 3.
    EXPECT_EQ(page.MoveGraphicIndex(1, &to), 1);
    EXPECT_EQ(to, 3);
    EXPECT_EQ(Ids(page), (std::vector<int>{P, R, S, Q, T}));
}

TEST(PageOrder, ZOrderCommandsWithTheirRecords)
{
    struct Case {
        const char* name;
        int command; // 0 forward, 1 to front, 2 backward
        std::vector<int> result;
        std::vector<Rec> records;
    };
    // Each moved object gives two records: first its old index, then its new index, or -1 when it
    // goes to the front. Forward and to front give the same order here and differ only in that -1.
    // Sending backward moves only S, from index 3 to 2.
    const Case cases[] = {
        {"bring forward", 0, {P, R, T, Q, S}, {{2, 1, Q}, {1, 4, Q}, {2, 2, S}, {1, 4, S}}},
        {"bring to front", 1, {P, R, T, Q, S}, {{2, 1, Q}, {1, -1, Q}, {2, 2, S}, {1, -1, S}}},
        {"send backward", 2, {P, Q, S, R, T}, {{2, 3, S}, {1, 2, S}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSLWPage page;
        FillPage(page, 5);
        Select(page, {Q, S});
        CUndoBatch batch;
        if (c.command == 2)
            page.SendSelectionBackward(batch);
        else
            page.BringSelectionForward(c.command == 1, batch);
        EXPECT_EQ(Ids(page), c.result);
        EXPECT_EQ(Records(batch), c.records);
    }
}

TEST(PageOrder, NothingMovesWhenEverythingIsSelected)
{
    CSLWPage page;
    FillPage(page, 3);
    Select(page, {1, 2, 3});
    CUndoBatch batch;
    page.BringSelectionForward(FALSE, batch);
    page.BringSelectionForward(TRUE, batch);
    page.SendSelectionBackward(batch);
    Select(page, {});
    page.BringSelectionForward(TRUE, batch);
    Select(page, {1}); // already at the bottom
    page.SendSelectionBackward(batch);
    // A full selection, an empty selection, and sending the bottom object backward all move
    // nothing and record nothing.
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(Ids(page), (std::vector<int>{1, 2, 3}));
}

TEST(PageGroups, GroupGoesAboveTheLastListedObject)
{
    CSLWPage page;
    FillPage(page, 5);
    CUIntArray ids;
    ids.Add(S);
    ids.Add(Q);
    CUndoBatch batch;
    CSLWGroup* group = page.GroupSelection(ids, batch, nullptr);
    ASSERT_NE(group, nullptr);
    const int g = group->m_nId;
    EXPECT_EQ(g, 6);
    // Group 6 takes Q's old position at index 1, and its children keep the order in which they
    // were listed, S before Q.
    EXPECT_EQ(Ids(page), (std::vector<int>{P, g, R, T}));
    ASSERT_EQ(group->GetChildCount(), 2);
    EXPECT_EQ(group->GetChild(0)->m_nId, S);
    EXPECT_EQ(group->GetChild(1)->m_nId, Q);
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{1, 2, g}, {2, 4, S}, {2, 1, Q}}));
    // The caller's id list is replaced by the new group's id alone.
    EXPECT_EQ(ToVector(ids), (std::vector<UINT>{static_cast<UINT>(g)}));
    // The record holds a copy of the group with copies of its members.
    const auto* stored = static_cast<const CSLWGroup*>(batch[0].m_pGraphic);
    EXPECT_EQ(stored->GetChildCount(), 2);
    // The first record holds a deep copy, so undo data does not share children with the page.
    EXPECT_NE(stored->GetChild(0), group->GetChild(0));
}

TEST(PageGroups, SingleIdWithoutExtraIsNoGroup)
{
    CSLWPage page;
    FillPage(page, 3);
    CUIntArray ids;
    ids.Add(2);
    CUndoBatch batch;
    EXPECT_EQ(page.GroupSelection(ids, batch, nullptr), nullptr);
    CUIntArray none;
    EXPECT_EQ(page.GroupSelection(none, batch, nullptr), nullptr);
    EXPECT_TRUE(batch.empty());
    // With no group made, no id is used up either, so m_nLastId stays at 3.
    EXPECT_EQ(page.m_nLastId, 3);
}

TEST(PageGroups, ExtraObjectJoinsAsACopyOnTop)
{
    CSLWPage page;
    FillPage(page, 3);
    CSLWRectangle extra;
    extra.m_nId = 2; // a copy of something: it gets its own id
    extra.m_points = {Gdiplus::PointF(50, 50), Gdiplus::PointF(60, 60)};
    extra.m_bInfinite = 1;
    page.GetGraphic(0)->m_bInfinite = 1;
    CUIntArray ids;
    ids.Add(1);
    CUndoBatch batch;
    CSLWGroup* group = page.GroupSelection(ids, batch, &extra);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_nId, 4);
    // The extra object is stored as a copy with a new id, 5, taken after the group's 4 and placed
    // as the top child.
    EXPECT_EQ(group->GetChild(1)->m_nId, 5);
    EXPECT_EQ(group->m_bInfinite, 1); // every listed object on the page carried the flag
    EXPECT_EQ(Ids(page), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{1, -1, 4}, {2, 0, 1}, {2, -1, -1}}));
}

TEST(PageGroups, UngroupPutsTheChildrenWhereTheGroupWas)
{
    CSLWPage page;
    FillPage(page, 5);
    CUIntArray ids;
    ids.Add(R);
    ids.Add(S);
    ids.Add(T);
    CUndoBatch batch;
    CSLWGroup* group = page.GroupSelection(ids, batch, nullptr);
    group->m_bInfinite = 1;
    int to = 1;
    // The group holding R, S and T is moved to index 1, below Q.
    page.MoveGraphicIndex(page.FindGraphicIndex(group->m_nId), &to);
    ASSERT_EQ(Ids(page), (std::vector<int>{P, 6, Q}));
    batch.clear();

    CUIntArray selection;
    selection.Add(P);
    selection.Add(6);
    page.UngroupSelection(selection, batch);
    // The children are inserted at indexes 2 to 4 while the group is still at 1, and then the
    // group is removed from index 1. That leaves P R S T Q.
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{1, 2, R}, {1, 3, S}, {1, 4, T}, {2, 1, 6}}));
    EXPECT_EQ(Ids(page), (std::vector<int>{P, R, S, T, Q}));
    // The group's id in the selection is replaced by its children, P stays, and the children take
    // over the group's infinite flag.
    EXPECT_EQ(ToVector(selection), (std::vector<UINT>{P, R, S, T}));
    EXPECT_EQ(page.GetGraphic(2)->m_bInfinite, 1);
    EXPECT_EQ(static_cast<const CSLWGroup*>(batch[3].m_pGraphic)->GetChildCount(), 3);
}

TEST(PageDelete, DeletingAnAbsentIdStillRecords)
{
    CSLWPage page;
    FillPage(page, 2);
    CUndoBatch batch;
    page.DeleteGraphic(&batch, 77, TRUE);
    // Deleting an id that is not on the page still adds one record, with -1 as both index and id.
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{2, -1, -1}}));
    EXPECT_EQ(page.GetGraphicCount(), 2);
    page.DeleteGraphic(&batch, 1, TRUE);
    // A null batch deletes without recording anything.
    page.DeleteGraphic(nullptr, 2, TRUE);
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{2, -1, -1}, {2, 0, 1}}));
    EXPECT_EQ(page.GetGraphicCount(), 0);
}

TEST(PageDuplicate, CopiesGoOnTopAndBecomeTheSelection)
{
    CSLWPage page;
    FillPage(page, 10);
    page.GetGraphic(4)->m_bInfinite = 1;
    Select(page, {5, 9});
    CUndoBatch batch;
    // Ten objects are filled and 5 and 9 are selected. Their copies take ids 11 and 12 on top and
    // become the new selection.
    EXPECT_EQ(page.DuplicateSelection(batch, TRUE), 0);
    EXPECT_EQ(page.GetGraphicCount(), 12);
    EXPECT_EQ(Ids(page)[10], 11);
    EXPECT_EQ(Ids(page)[11], 12);
    EXPECT_EQ(Records(batch), (std::vector<Rec>{{1, -1, 11}, {1, -1, 12}}));
    EXPECT_EQ(ToVector(page.m_selection), (std::vector<UINT>{11, 12}));
    // The copy does not take the infinite flag, and its points move by 20 on X.
    EXPECT_EQ(page.GetGraphic(10)->m_bInfinite, 0);
    EXPECT_EQ(page.GetGraphic(4)->m_bInfinite, 1);
    EXPECT_FLOAT_EQ(page.GetGraphic(10)->m_points[0].X, page.GetGraphic(4)->m_points[0].X + 20);

    Select(page, {});
    batch.clear();
    page.DuplicateSelection(batch, FALSE);
    EXPECT_TRUE(batch.empty());
}

TEST(PageDuplicate, SetSelectionInfiniteTouchesOnlyTheSelection)
{
    CSLWPage page;
    FillPage(page, 3);
    Select(page, {1, 3});
    page.SetSelectionInfinite(TRUE);
    EXPECT_EQ(page.GetGraphic(0)->m_bInfinite, 1);
    EXPECT_EQ(page.GetGraphic(1)->m_bInfinite, 0);
    EXPECT_EQ(page.GetGraphic(2)->m_bInfinite, 1);
}

TEST(PagePictures, BitmapsAreOnlyEverShrunkAndMadeOpaque)
{
    const struct {
        int w, h, expectW, expectH;
    } cases[] = {{4000, 1000, 1920, 480}, {1000, 1500, 720, 1080}, {800, 600, 800, 600}};
    CSLWPage page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        CDIB source;
        source.Create(c.w, c.h, 32);
        ASSERT_NE(source.m_pBits, nullptr);
        reinterpret_cast<DWORD*>(source.m_pBits)[0] = 0x00123456; // transparent in the source
        const int before = page.GetGraphicCount();
        CSLWImage* image = page.AddImageFromDIB(source, 1920, 1080);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(page.GetGraphicCount(), before + 1);
        EXPECT_EQ(page.GetGraphic(before), image);
        EXPECT_EQ(image->m_nId, page.m_nLastId);
        ASSERT_NE(image->m_pData, nullptr);
        const CDIB* dib = image->m_pData->m_pDib;
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->m_nWidth, c.expectW);
        EXPECT_EQ(dib->m_nHeight, c.expectH);
        const DWORD* px = reinterpret_cast<const DWORD*>(dib->m_pBits);
        bool opaque = true;
        for (int i = 0; i < c.expectW * c.expectH && opaque; ++i)
            opaque = (px[i] >> 24) == 0xFF;
        EXPECT_TRUE(opaque);
    }
    // A bitmap without pixels still gives a picture object, with an empty holder.
    CDIB empty;
    CSLWImage* image = page.AddImageFromDIB(empty, 1920, 1080);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->m_pData, nullptr);
    EXPECT_EQ(image->m_pData->m_pDib, nullptr);
}

TEST(PagePictures, BackgroundPictureIsACopyAtThePageSize)
{
    CSLWPageList list;
    list.m_pages.Add(new CSLWPage());
    list.m_nCurrent = 0;
    CSLWPage* page = list.GetPage(0);
    CDIB none;
    // An empty source changes nothing: the kind stays 0 and the columns stay -1.
    page->SetBackgroundImage(none, 100, 50, TRUE, 2);
    EXPECT_EQ(page->m_nBackType, 0);
    EXPECT_EQ(page->m_nBackColumns, -1);

    CDIB source;
    source.Create(20, 10, 32);
    std::fill_n(reinterpret_cast<DWORD*>(source.m_pBits), 200, 0xFF3366CCu);
    // A 20 by 10 source is stored at the page size, 100 by 50, as kind 16 split into two columns.
    page->SetBackgroundImage(source, 100, 50, TRUE, 2);
    EXPECT_EQ(page->m_nBackType, 16);
    EXPECT_EQ(page->m_nBackColumns, 2);
    ASSERT_EQ(page->m_dibBack.m_nWidth, 100);
    EXPECT_EQ(page->m_dibBack.m_nHeight, 50);
    EXPECT_EQ(reinterpret_cast<DWORD*>(page->m_dibBack.m_pBits)[60 * 50 + 3], 0xFF3366CCu);

    // A copied page gets its own copy of the picture, split the same way.
    ASSERT_EQ(list.DuplicateCurrentPage(), 1);
    CSLWPage* copy = list.GetPage(1);
    EXPECT_EQ(copy->m_nBackType, 16);
    EXPECT_EQ(copy->m_nBackColumns, 2);
    EXPECT_NE(copy->m_dibBack.m_pBits, page->m_dibBack.m_pBits);
    EXPECT_EQ(copy->m_dibBack.m_nWidth, 100);

    // With FALSE the picture becomes kind 17, unsplit, at the size that was passed in.
    page->SetBackgroundImage(source, 40, 30, FALSE, 2);
    EXPECT_EQ(page->m_nBackType, 17);
    EXPECT_EQ(page->m_nBackColumns, -1);
    EXPECT_EQ(page->m_dibBack.m_nWidth, 40);
}

TEST(PageList, DuplicateCurrentPageCopiesEverythingButTheHistory)
{
    CSLWPageList list;
    // With no pages, duplicating returns 0 and adds nothing.
    EXPECT_EQ(list.DuplicateCurrentPage(), 0);
    EXPECT_EQ(list.GetPage(0), nullptr);
    for (int i = 0; i < 2; ++i)
        list.m_pages.Add(new CSLWPage());
    list.m_nCurrent = 0;
    CSLWPage* first = list.GetPage(0);
    FillPage(*first, 3);
    Select(*first, {2});
    first->m_nBackType = 3;
    first->m_clrBack = 0xFF102030;
    first->AddUndoRecord(TRUE, UNDO_ADDED, -1, first->GetGraphic(0), nullptr, TRUE, TRUE);

    // The copy is inserted right after the current page and becomes the current page. Its objects
    // are new, but its ids, last id, background and selection match the original, and its undo
    // list starts empty.
    EXPECT_EQ(list.DuplicateCurrentPage(), 1);
    EXPECT_EQ(list.GetPageCount(), 3);
    EXPECT_EQ(list.m_nCurrent, 1);
    CSLWPage* copy = list.GetPage(1);
    EXPECT_NE(copy, first);
    EXPECT_EQ(Ids(*copy), Ids(*first));
    EXPECT_NE(copy->GetGraphic(0), first->GetGraphic(0));
    EXPECT_EQ(copy->m_nLastId, 3);
    EXPECT_EQ(copy->m_nBackType, 3);
    EXPECT_EQ(copy->m_clrBack, 0xFF102030u);
    EXPECT_EQ(ToVector(copy->m_selection), (std::vector<UINT>{2}));
    EXPECT_TRUE(copy->m_undo.m_undoList.empty());
    EXPECT_EQ(first->m_undo.m_undoList.size(), 1u);

    list.RemoveAll();
    EXPECT_EQ(list.GetPageCount(), 0);
    EXPECT_EQ(list.m_nCurrent, -1);
}

} // namespace
