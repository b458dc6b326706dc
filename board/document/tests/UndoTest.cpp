// Undo and redo: group order, redo clearing, replay of every action and the infinite-duplicate flag modes.
#include "board/document/PageListUndoCanvas.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/tests/PageTestUtil.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using slwtest::FillPage;
using slwtest::Ids;
using slwtest::Select;

namespace {

enum { P = 1, Q, R, S, T };

// Records every object the canvas is asked to lay out again.
int LayoutRecorder(void* user, CSLWGraphic* object, int mode)
{
    static_cast<std::vector<int>*>(user)->push_back(object->m_nId * 10 + mode);
    return 1;
}

// A document of one page with P Q R S T and the canvas's undo services over it.
class UndoTest : public ::testing::Test {
  protected:
    UndoTest() : canvas(&pages, &LayoutRecorder, &layouts)
    {
        pages.m_pages.Add(new CSLWPage());
        pages.m_nCurrent = 0;
        page = pages.GetPage(0);
        FillPage(*page, 5);
    }

    std::vector<int> GroupStarts(const std::list<std::unique_ptr<CUndoObject>>& list)
    {
        std::vector<int> flags;
        for (const auto& r : list)
            flags.push_back(r->m_bGroupStart);
        return flags;
    }

    CSLWPageList pages;
    std::vector<int> layouts;
    CPageListUndoCanvas canvas;
    CSLWPage* page = nullptr;
    CUndoBatch batch;
};

TEST_F(UndoTest, EmptyHistoryDoesNothing)
{
    EXPECT_EQ(canvas.Undo(), 0);
    EXPECT_EQ(canvas.Redo(), 0);
    canvas.CommitUndoRecords(batch);
    EXPECT_FALSE(canvas.m_bModified);
    EXPECT_TRUE(page->m_undo.m_undoList.empty());
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
}

TEST_F(UndoTest, AGroupOfRecordsIsUndoneBackwardsAndRedoneForwards)
{
    // One operation of three effects: a move to the top, a deletion and a duplicate.
    Select(*page, {Q});
    page->BringSelectionForward(TRUE, batch); // remove Q at 1, add Q on top
    page->DeleteGraphic(&batch, R, TRUE);     // remove R at 1
    ASSERT_EQ(batch.size(), 3u);
    canvas.CommitUndoRecords(batch);
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(canvas.m_bModified);
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, S, T, Q}));
    EXPECT_EQ(GroupStarts(page->m_undo.m_undoList), (std::vector<int>{1, 0, 0}));

    EXPECT_EQ(canvas.Undo(), 1);
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
    EXPECT_TRUE(page->m_undo.m_undoList.empty());
    // Entered newest first: the group-start record ends up at the tail.
    EXPECT_EQ(GroupStarts(page->m_undo.m_redoList), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(canvas.Undo(), 0);

    EXPECT_EQ(canvas.Redo(), 1);
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, S, T, Q}));
    EXPECT_TRUE(page->m_undo.m_redoList.empty());
    EXPECT_EQ(GroupStarts(page->m_undo.m_undoList), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(page->m_undo.m_undoList.front()->m_nAction, UNDO_REMOVED);
    EXPECT_EQ(canvas.Redo(), 0);
}

TEST_F(UndoTest, UndoStepsOneGroupAtATime)
{
    page->DeleteGraphic(&batch, T, TRUE);
    canvas.CommitUndoRecords(batch);
    page->DeleteGraphic(&batch, S, TRUE);
    page->DeleteGraphic(&batch, R, TRUE);
    canvas.CommitUndoRecords(batch);
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q}));
    canvas.Undo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S}));
    canvas.Undo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
    canvas.Redo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S}));
}

TEST_F(UndoTest, ANewRecordClearsTheRedoList)
{
    page->DeleteGraphic(&batch, T, TRUE);
    canvas.CommitUndoRecords(batch);
    canvas.Undo();
    ASSERT_EQ(page->m_undo.m_redoList.size(), 1u);
    page->DeleteGraphic(&batch, P, TRUE);
    canvas.CommitUndoRecords(batch);
    EXPECT_TRUE(page->m_undo.m_redoList.empty());
    EXPECT_EQ(canvas.Redo(), 0);
    EXPECT_EQ(Ids(*page), (std::vector<int>{Q, R, S, T}));
}

TEST_F(UndoTest, ZOrderMoveComesBackAndGoesAgain)
{
    page->MoveGraphic(batch, 3, 2); // S in front of R: remove at 3, add at 2
    ASSERT_EQ(slwtest::Records(batch), (std::vector<slwtest::Rec>{{2, 3, S}, {1, 2, S}}));
    canvas.CommitUndoRecords(batch);
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, S, R, T}));
    canvas.Undo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
    canvas.Redo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, S, R, T}));
}

TEST_F(UndoTest, ChangedRecordsRestoreTheEarlierStateOfTheSameKind)
{
    CSLWGraphic* r = page->GetGraphic(2);
    std::unique_ptr<CSLWGraphic> before(r->Clone());
    r->m_nStrokeWidth = 6;
    AppendUndoRecord(batch, UNDO_CHANGED, 2, r, before.get());
    canvas.CommitUndoRecords(batch);
    canvas.Undo();
    EXPECT_EQ(page->GetGraphic(2)->m_nStrokeWidth, 1);
    EXPECT_TRUE(layouts.empty()); // only text boxes are laid out again
    canvas.Redo();
    EXPECT_EQ(page->GetGraphic(2)->m_nStrokeWidth, 6);

    // A stored state of another kind leaves the object alone.
    CSLWRectangle other;
    other.m_nType = GRAPHIC_ELLIPSE;
    other.m_nStrokeWidth = 3;
    page->AddUndoRecord(TRUE, UNDO_CHANGED, 2, page->GetGraphic(2), &other, TRUE, TRUE);
    canvas.Undo();
    EXPECT_EQ(page->GetGraphic(2)->m_nStrokeWidth, 6);
}

TEST_F(UndoTest, TextBoxesThatComeBackAreLaidOutAgain)
{
    CSLWText* text = new CSLWText();
    text->m_points = text->m_committed = {Gdiplus::PointF(0, 0), Gdiplus::PointF(50, 20)};
    page->AddGraphic(text, FALSE); // id 6
    page->DeleteGraphic(&batch, 6, TRUE);
    canvas.CommitUndoRecords(batch);
    canvas.Undo();
    EXPECT_EQ(layouts, (std::vector<int>{60})); // id 6, mode 0
    canvas.Redo();
    canvas.Undo();
    EXPECT_EQ(layouts, (std::vector<int>{60, 60}));
}

TEST_F(UndoTest, FailedRecordsAndBadIndexesAreSteppedOver)
{
    CSimpleCUndoObject failed; // action 0: a copy that could not be made
    batch.push_back(std::move(failed));
    AppendUndoRecord(batch, UNDO_ADDED, 17, page->GetGraphic(0));
    AppendUndoRecord(batch, UNDO_CHANGED, 17, page->GetGraphic(0), page->GetGraphic(0));
    canvas.CommitUndoRecords(batch);
    EXPECT_EQ(canvas.Undo(), 1);
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
    EXPECT_EQ(canvas.Redo(), 1);
    EXPECT_EQ(page->GetGraphicCount(), 6); // the add replays on top
}

TEST_F(UndoTest, DirectRecordsOfPicturesAndClearingThePage)
{
    // Clearing records every object from the top down, then empties the page.
    for (int i = page->GetGraphicCount() - 1; i >= 0; --i)
        page->AddUndoRecord(i == page->GetGraphicCount() - 1, UNDO_REMOVED, i, page->GetGraphic(i), nullptr, TRUE,
                            TRUE);
    page->RemoveAllGraphics();
    EXPECT_EQ(page->GetGraphicCount(), 0);
    canvas.Undo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
}

TEST_F(UndoTest, UndoingAGroupingGivesTheMembersTheGroupsPresentFlag)
{
    page->GetGraphic(1)->m_bInfinite = 1;
    page->GetGraphic(3)->m_bInfinite = 1;
    CUIntArray ids;
    ids.Add(S);
    ids.Add(Q);
    CSLWGroup* group = page->GroupSelection(ids, batch, nullptr);
    ASSERT_EQ(group->m_bInfinite, 1);
    canvas.CommitUndoRecords(batch);
    group->m_bInfinite = 0; // Infinity Duplicate switched off: no record
    canvas.Undo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
    EXPECT_EQ(page->FindGraphic(Q)->m_bInfinite, 0);
    EXPECT_EQ(page->FindGraphic(S)->m_bInfinite, 0);

    // Redoing the grouping: the group carries the flag only when every member does.
    page->FindGraphic(Q)->m_bInfinite = 1;
    canvas.Redo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, 6, R, T}));
    EXPECT_EQ(page->FindGraphic(6)->m_bInfinite, 0);
}

TEST_F(UndoTest, UndoingAnUngroupingNeedsEveryChildFlagged)
{
    for (int id : {Q, R})
        page->FindGraphic(id)->m_bInfinite = 1;
    CUIntArray ids;
    ids.Add(Q);
    ids.Add(R);
    page->GroupSelection(ids, batch, nullptr);
    canvas.CommitUndoRecords(batch);
    ASSERT_EQ(page->FindGraphic(6)->m_bInfinite, 1);
    page->UngroupSelection(ids, batch);
    canvas.CommitUndoRecords(batch);
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
    page->FindGraphic(R)->m_bInfinite = 0;
    canvas.Undo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, 6, S, T}));
    EXPECT_EQ(page->FindGraphic(6)->m_bInfinite, 0);

    // Redoing the ungrouping gives the children the group's present flag.
    page->FindGraphic(6)->m_bInfinite = 1;
    canvas.Redo();
    EXPECT_EQ(Ids(*page), (std::vector<int>{P, Q, R, S, T}));
    EXPECT_EQ(page->FindGraphic(Q)->m_bInfinite, 1);
    EXPECT_EQ(page->FindGraphic(R)->m_bInfinite, 1);
}

TEST(UndoRecords, BatchCopiesCloneAndMovesHandOver)
{
    CSLWRectangle rect;
    rect.m_nId = 4;
    CUndoBatch batch;
    AppendUndoRecord(batch, UNDO_CHANGED, 0, &rect, &rect);
    ASSERT_NE(batch[0].m_pGraphic, nullptr);
    EXPECT_NE(batch[0].m_pGraphic, &rect);
    CSimpleCUndoObject copy(batch[0]);
    EXPECT_NE(copy.m_pGraphic, batch[0].m_pGraphic);
    EXPECT_EQ(copy.m_pBefore->m_nId, 4);
    CSimpleCUndoObject moved(std::move(copy));
    EXPECT_EQ(copy.m_pGraphic, nullptr);
    EXPECT_EQ(moved.m_nAction, UNDO_CHANGED);

    CSLWRectangle bad;
    bad.m_nType = 9;
    AppendUndoRecord(batch, UNDO_ADDED, -1, &bad);
    EXPECT_EQ(batch[1].m_nAction, UNDO_NONE);
}

} // namespace
