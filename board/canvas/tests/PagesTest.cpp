// Pages of a canvas: add, move, delete and clear with undo, pictures placed on the page, the page limit on the
// page bar, the page-number stamp; and the whiteboard's page-list strip: rows, hits, drag and drop, icons,
// thumbnail sizes, the wheel, and its picture.
#include <filesystem>

#include "board/canvas/DlgDrawingBars.h"
#include "board/canvas/DlgThumbnail.h"
#include "board/canvas/tests/CanvasFixture.h"
#include "board/document/SLWPage.h"
#include "board/services/MgrSettingData.h"
#include "platform/window/LayeredExtras.h"
#include "platform/window/Screen.h"

using Gdiplus::PointF;
using namespace slwtest;

namespace {

class PagesTest : public CanvasTest {
protected:
    // Pages tagged by one object whose id is the page's number (1-based), the current page the first.
    static void MakePages(CDlgCanvas& canvas, int count)
    {
        for (int i = 0; i < count; ++i) {
            // The first page comes from Make. Each AddPage makes the new page current, so
            // GetCurrentPage below puts each tag on its own page.
            if (i > 0)
                canvas.AddPage(0);
            const DWORD colours[3] = {0xFFE03020, 0xFF2060E0, 0xFF20A040};
            CSLWGraphic* tag = Shape(6, PointF(100.0f + 40 * i, 100), PointF(600.0f + 40 * i, 500), 24, colours[i % 3]);
            // The id is overwritten with the 1-based page number so that Order can tell the pages
            // apart after they move.
            tag->m_nId = i + 1;
            canvas.m_pages.GetCurrentPage()->AddGraphic(tag, FALSE);
        }
        canvas.m_pages.m_nCurrent = 0;
    }
    // Reads the first object id of each page, in page order, with 0 for a page that has no
    // objects. After an empty page is inserted behind the third, the result is {1, 2, 3, 0, 4, 5}.
    static std::vector<int> Order(CDlgCanvas& canvas)
    {
        std::vector<int> tags;
        for (int i = 0; i < canvas.m_pages.GetPageCount(); ++i) {
            CSLWPage* page = canvas.m_pages.GetPage(i);
            tags.push_back(page->GetGraphicCount() ? page->GetGraphic(0)->m_nId : 0);
        }
        return tags;
    }
};

TEST_F(PagesTest, AddMoveAndDeletePages)
{
    CDlgCanvas& canvas = Make(0);
    MakePages(canvas, 5);
    canvas.m_pages.m_nCurrent = 2;
    // With index 2 current, AddPage(1) inserts an empty page right after it and makes index 3
    // current.
    canvas.AddPage(1);
    EXPECT_EQ(canvas.m_pages.m_nCurrent, 3);
    EXPECT_EQ(Order(canvas), (std::vector<int>{1, 2, 3, 0, 4, 5})) << "the new page follows page 3";
    canvas.DeletePage();
    EXPECT_EQ(canvas.m_pages.m_nCurrent, 3) << "the page that followed becomes current";
    canvas.m_pages.m_nCurrent = 1;
    // Duplicating index 1 puts the copy at index 2 and makes the copy current. The DeletePage that
    // follows removes the copy again, leaving pages 1 to 5.
    DuplicateCanvasPage(canvas, nullptr);
    EXPECT_EQ(canvas.m_pages.m_nCurrent, 2);
    EXPECT_EQ(Order(canvas), (std::vector<int>{1, 2, 2, 3, 4, 5}));
    canvas.DeletePage();
    canvas.m_pages.m_nCurrent = 3;

    struct Move {
        int source, position;
        std::vector<int> order;
        int current;
    };
    // The position is an insertion point in the old order. Moving source s to s or to s + 1
    // changes nothing and leaves the current page alone. A real move makes the moved page current:
    // 4 → 0 puts tag 5 first and makes index 0 current.
    const Move moves[] = {
        {1, 1, {1, 2, 3, 4, 5}, 3},
        {1, 2, {1, 2, 3, 4, 5}, 3},
        {4, 0, {5, 1, 2, 3, 4}, 0},
        {0, 5, {1, 2, 3, 4, 5}, 4},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.source << " -> " << m.position);
        canvas.m_contentModified = canvas.m_documentModified = 0;
        canvas.MovePage(m.source, m.position);
        EXPECT_EQ(Order(canvas), m.order);
        EXPECT_EQ(canvas.m_pages.m_nCurrent, m.current);
        EXPECT_EQ(canvas.m_contentModified, 1) << "marked modified even when nothing moved";
        EXPECT_EQ(canvas.m_documentModified, 1);
    }

    // Deleting the last page makes the new last page current; deleting the only page leaves a new empty one.
    canvas.DeletePage();
    EXPECT_EQ(canvas.m_pages.m_nCurrent, 3);
    EXPECT_EQ(Order(canvas), (std::vector<int>{1, 2, 3, 4}));
    while (canvas.m_pages.GetPageCount() > 1)
        canvas.DeletePage();
    canvas.DeletePage();
    ASSERT_EQ(canvas.m_pages.GetPageCount(), 1);
    EXPECT_EQ(canvas.m_pages.m_nCurrent, 0);
    EXPECT_EQ(canvas.m_pages.GetCurrentPage()->GetGraphicCount(), 0);
}

TEST_F(PagesTest, ClearingIsOneUndoStepThatRestoresTheOrder)
{
    CDlgCanvas& canvas = Make(0);
    CSLWPage* page = canvas.m_pages.GetCurrentPage();
    for (int i = 1; i <= 3; ++i) {
        CSLWGraphic* object = Shape(6, PointF(10.0f * i, 10), PointF(100, 100), 2, 0xFF0000FF);
        object->AssignNewId(page, FALSE);
        page->AddGraphic(object, FALSE);
    }
    // While m_erasingDevice is 1, ClearPage leaves the page as it is; at -1 it clears.
    canvas.m_erasingDevice = 1;
    canvas.ClearPage();
    EXPECT_EQ(page->GetGraphicCount(), 3) << "refused while a device erases";
    canvas.m_erasingDevice = -1;
    canvas.ClearPage();
    EXPECT_EQ(page->GetGraphicCount(), 0);
    EXPECT_TRUE(canvas.CanUndo());
    // Undo returns 1 here and puts the three objects back in their old order, ids 1, 2 and 3.
    EXPECT_EQ(page->m_undo.Undo(&canvas, page), 1);
    ASSERT_EQ(page->GetGraphicCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(page->GetGraphic(i)->m_nId, i + 1);
    EXPECT_FALSE(canvas.CanUndo()) << "the whole clear was one step";
    EXPECT_TRUE(canvas.CanRedo());
    page->m_undo.Redo(&canvas, page);
    EXPECT_EQ(page->GetGraphicCount(), 0);
}

TEST_F(PagesTest, PicturesAreCentredOnThePageWithUndo)
{
    SetScreen(1920, 1080, 1);
    main_->m_rcScreen = RECT{0, 0, 1920, 1080};
    CDlgCanvas& canvas = Make(0);
    CDIB picture;
    // A negative height is the top-down DIB convention, so the picture is 400 x 300.
    picture.Create(400, -300, 32);
    EXPECT_FALSE(canvas.InsertImage(3, &picture)) << "no such page";
    // The picture is centred on the 1920 x 1080 page. Left is (1920 − 400) / 2 = 760, top is (1080
    // − 300) / 2 = 390, right is 760 + 400 = 1160 and bottom is 390 + 300 = 690.
    ASSERT_TRUE(canvas.InsertImage(0, &picture));
    CSLWPage* page = canvas.m_pages.GetCurrentPage();
    ASSERT_EQ(page->GetGraphicCount(), 1);
    const auto& pts = page->GetGraphic(0)->m_points;
    EXPECT_EQ(pts[0].X, 760);
    EXPECT_EQ(pts[0].Y, 390);
    EXPECT_EQ(pts[1].X, 1160);
    EXPECT_EQ(pts[1].Y, 690);
    page->m_undo.Undo(&canvas, page);
    EXPECT_EQ(page->GetGraphicCount(), 0);
    page->m_undo.Redo(&canvas, page);
    EXPECT_EQ(page->GetGraphicCount(), 1);
    EXPECT_EQ(page->GetGraphic(0)->m_points[0].X, 760);

    // InsertImageFile takes the picture named in m_strChosenPicture; a missing file makes it
    // return false.
    main_->m_strChosenPicture = L"/nonexistent/picture.png";
    EXPECT_FALSE(canvas.InsertImageFile());
    EXPECT_EQ(page->GetGraphicCount(), 1) << "nothing added, no undo record";
}

TEST_F(PagesTest, PageBarButtonsFollowThePageCountAndTheLimit)
{
    CDlgCanvas& canvas = Make(1);
    CDlgDrawingPageCtrlToolbar bar;
    ASSERT_TRUE(bar.Create(IDD_LAYERED_PANEL, nullptr));
    bar.ResizeLayer(bar.m_panelSize[1].cx, bar.m_panelSize[1].cy);
    bar.CreateButtons(&bar.m_buttons, 1);
    main_->m_pPageBar = &bar;
    // kMaxPages - 1 is 998 pages here, one short of the limit.
    while (canvas.m_pages.GetPageCount() < CDlgCanvas::kMaxPages - 1)
        canvas.m_pages.m_pages.Add(new CSLWPage());
    // The pages were added to the list directly, so the bar is refreshed by hand; AddPage and
    // DeletePage below refresh it themselves.
    canvas.UpdatePageControls();
    EXPECT_EQ(bar.FindButton(112)->m_bDisabled, 0) << "998 pages";
    // Button 112 follows the page limit. Button 115 is disabled while the first page is current,
    // and AddPage moves to the new page, which enables it.
    EXPECT_EQ(bar.FindButton(115)->m_bDisabled, 1) << "on the first page";
    canvas.AddPage(0);
    EXPECT_EQ(canvas.m_pages.GetPageCount(), 999);
    EXPECT_EQ(bar.FindButton(112)->m_bDisabled, 1) << "999 pages";
    EXPECT_EQ(bar.FindButton(115)->m_bDisabled, 0);
    canvas.DeletePage();
    EXPECT_EQ(bar.FindButton(112)->m_bDisabled, 0) << "998 again";
    main_->m_pPageBar = nullptr;
}

TEST_F(PagesTest, StampShowsNumberAndCountAboveTheLetterboxBottom)
{
    CDlgCanvas& canvas = Make(1);
    canvas.AddPage(0);
    canvas.AddPage(0);
    canvas.m_pages.m_nCurrent = 1;
    canvas.m_hidePageNumber = 0;
    // The objects are rendered and composed into m_windowLayer, where the stamp is searched for.
    canvas.RenderObjects();
    canvas.ComposeAll();
    const RECT box = canvas.GetLetterbox();
    const int cx = (box.left + box.right) / 2;
    // Counts the pixels within 30 of the stamp's grey in a 200-pixel band centred on the
    // letterbox, over the rows from top to bottom - 1.
    auto darkInRows = [&](int top, int bottom) {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = cx - 100; x < cx + 100; ++x)
                dark += Near(LayerPixel(canvas.m_windowLayer, x, y) | 0xFF000000, 0xFF4B4B4B, 30);
        return dark;
    };
    // The grey lies between 20 and 60 rows above the letterbox bottom. Nothing of it shows from 62
    // to 100 rows above, or in the last 18 rows.
    EXPECT_GT(darkInRows(box.bottom - 60, box.bottom - 20), 20);
    EXPECT_EQ(darkInRows(box.bottom - 100, box.bottom - 62), 0);
    EXPECT_EQ(darkInRows(box.bottom - 18, box.bottom), 0);
}

// ---- the strip ----

class StripTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // With the page list turned on in the settings, the whiteboard canvas creates its strip,
        // m_pageListDlg.
        settings_.PageListVisible = true;
        main_->m_pSettings = &settings_;
    }
    CDlgCanvas& Whiteboard(int pages)
    {
        CDlgCanvas& canvas = Make(1);
        MakePages(canvas, pages);
        // Switching from the last page back to the first visits every page and ends with the first
        // one current; PumpMessages then handles the pending messages.
        for (int i = pages - 1; i >= 0; --i)
            canvas.SwitchPage(i);
        platform::window::testing::PumpMessages();
        return canvas;
    }
    CMgrSettingData settings_;
};

TEST_F(StripTest, RowsHitsAndThumbnailSizes)
{
    CDlgCanvas& canvas = Whiteboard(5);
    ASSERT_NE(canvas.m_pageListDlg, nullptr);
    CThumbnailView& view = *canvas.m_pageListDlg->m_view;
    int y = CThumbnailView::kFirstRow;
    // The first row starts at 7 and the second 133 lower, at 140; the rows after that are 130
    // apart.
    for (int expected : {7, 140, 270, 400, 530}) {
        EXPECT_EQ(y, expected);
        y = CThumbnailView::NextRow(y);
    }
    // HitPage returns a 1-based page number, and 0 for a point that lies on no cell.
    EXPECT_EQ(view.HitPage(POINT{50, 50}), 1);
    EXPECT_EQ(view.HitPage(POINT{50, 120}), 0) << "between the cells of pages 1 and 2";
    EXPECT_EQ(view.HitPage(POINT{180, 50}), 0) << "right of the cells";
    EXPECT_EQ(view.HitPage(POINT{50, 410}), 4);
    // Drop targets are insertion points. A point in the upper half of a row gives that page's
    // number, meaning before it; a point in the lower half gives the next number, meaning after
    // it.
    EXPECT_EQ(view.DropTargetAt(260 + 10), 3) << "upper half of page 3's row";
    EXPECT_EQ(view.DropTargetAt(390), 4) << "lower half of page 3's row";

    // 1024 x 768 pages give 133 x 100 thumbnails; 1920 x 1080 pages 160 x 90.
    CDIB* small = canvas.m_pageListDlg->m_records[0]->bitmap;
    EXPECT_EQ(small->m_nWidth, 133);
    EXPECT_EQ(small->m_nHeight, 100);
    SetScreen(1920, 1080, 1);
    main_->m_rcScreen = RECT{0, 0, 1920, 1080};
    CDlgCanvas& wide = Make(1);
    wide.UpdateThumbnail(-1);
    CDIB* thumb = wide.m_pageListDlg->m_records[0]->bitmap;
    EXPECT_EQ(thumb->m_nWidth, 160);
    EXPECT_EQ(thumb->m_nHeight, 90);
}

TEST_F(StripTest, DraggingAThumbnailMovesItsPage)
{
    CDlgCanvas& canvas = Whiteboard(5);
    CThumbnailView& view = *canvas.m_pageListDlg->m_view;
    // A squared distance of 50 stays a press; further is a drag; page 1 dropped on page 3's lower half.
    view.OnLButtonDown(0, POINT{20, 50});
    EXPECT_EQ(canvas.m_pages.m_nCurrent, 0);
    // An offset of (5, 5) squares to 25 + 25 = 50 and stays a press. The next point is (6, 4) from
    // the press, which squares to 36 + 16 = 52 and starts the drag.
    view.OnMouseMove(0, POINT{25, 55});
    EXPECT_EQ(view.m_dragActive, 0);
    view.OnMouseMove(0, POINT{26, 54});
    EXPECT_EQ(view.m_dragActive, 1);
    view.OnMouseMove(0, POINT{90, 370 - ::GetScrollPos(view.m_hWnd, SB_VERT) * 10});
    view.OnMouseMove(0, POINT{90, 380 - ::GetScrollPos(view.m_hWnd, SB_VERT) * 10});
    // y 380 lies in the lower half of the third page's row, so the target is 4. The dragged first
    // page lands after the third, giving 2, 3, 1, 4, 5, with the moved page current at index 2.
    EXPECT_EQ(view.m_dropTarget, 4);
    view.OnLButtonUp(0, POINT{90, 380 - ::GetScrollPos(view.m_hWnd, SB_VERT) * 10});
    EXPECT_EQ(Order(canvas), (std::vector<int>{2, 3, 1, 4, 5}));
    EXPECT_EQ(canvas.m_pages.m_nCurrent, 2);

    // Page 1 (now the tag 2 page) over the upper half of page 2's row: nothing moves.
    ::SetScrollPos(view.m_hWnd, SB_VERT, 0, TRUE);
    view.OnLButtonDown(0, POINT{20, 50});
    view.OnMouseMove(0, POINT{90, 80});
    view.OnMouseMove(0, POINT{90, 150});
    // y 150 lies in the upper half of the second page's row, so the target is 2. That slot is
    // directly behind the dragged first page, so the order stays the same.
    EXPECT_EQ(view.m_dropTarget, 2);
    view.OnLButtonUp(0, POINT{90, 150});
    EXPECT_EQ(Order(canvas), (std::vector<int>{2, 3, 1, 4, 5}));
}

TEST_F(StripTest, IconsOfTheCurrentPageAndTheirLimit)
{
    CDlgCanvas& canvas = Whiteboard(2);
    CThumbnailView& view = *canvas.m_pageListDlg->m_view;
    std::vector<int> commands;
    // InstallIn routes the commands the strip sends to main_->m_commands, where the check below
    // reads them.
    main_->InstallIn(canvas);
    view.OnLButtonDown(0, POINT{130, 30});  // the delete icon of page 1
    EXPECT_EQ(view.m_pressedCommand, 114);
    // The command goes out on release and arrives once the messages are pumped.
    view.OnLButtonUp(0, POINT{130, 30});
    platform::window::testing::PumpMessages();
    ASSERT_FALSE(main_->m_commands.empty());
    EXPECT_EQ(main_->m_commands.back().nID, 114);

    while (canvas.m_pages.GetPageCount() < CDlgCanvas::kMaxPages)
        canvas.m_pages.m_pages.Add(new CSLWPage());
    view.OnLButtonDown(0, POINT{30, 30});  // the add icon
    EXPECT_EQ(view.m_pressed, 0) << "the add icon ignores presses at 999 pages";
    view.OnLButtonDown(0, POINT{80, 30});
    EXPECT_EQ(view.m_pressed, 0) << "so does the duplicate icon";
    view.OnLButtonDown(0, POINT{130, 30});
    EXPECT_EQ(view.m_pressedCommand, 114) << "delete still works";
    view.OnLButtonUp(0, POINT{500, 500});
}

TEST_F(StripTest, WheelScrollsAndThePictureShowsFramesAndIcons)
{
    CDlgCanvas& canvas = Whiteboard(5);
    CThumbnailView& view = *canvas.m_pageListDlg->m_view;
    // At a height of 400 the five rows no longer fit, so the strip can scroll; UpdateScrollBars
    // takes the new size into account.
    view.MoveWindow(0, CDlgThumbnail::kViewTop, 198, 400, TRUE);
    view.UpdateScrollBars();
    ASSERT_EQ(::GetScrollPos(view.m_hWnd, SB_VERT), 0);
    // Over the whiteboard the wheel moves the strip by (100 + 30) / 60 units a notch.
    const LPARAM over = MAKELPARAM(600, 300);
    // −240 is two notches down, and (100 + 30) / 60 gives 2 units a notch in integer division, so
    // the position becomes 4. One notch up brings it to 2, and two more notches up stop at 0.
    canvas.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), over);
    EXPECT_EQ(::GetScrollPos(view.m_hWnd, SB_VERT), 4);
    canvas.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), over);
    EXPECT_EQ(::GetScrollPos(view.m_hWnd, SB_VERT), 2);
    canvas.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), over);
    EXPECT_EQ(::GetScrollPos(view.m_hWnd, SB_VERT), 0);

    Repaint(canvas);
    view.Invalidate(FALSE);
    view.UpdateWindow();
    platform::screen::Compose();
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "page-strip.png"));
    POINT origin{0, 0};
    view.ClientToScreen(&origin);
    auto at = [&](int x, int y) { return platform::screen::GetPixel(origin.x + x, origin.y + y) | 0xFF000000; };
    EXPECT_TRUE(Near(at(14, 50), 0xFFFF5050, 10)) << "the current page's red frame";
    EXPECT_TRUE(Near(at(14, 180), 0xFF202020, 10)) << "another page's dark frame";
    int iconPixels = 0;
    // Along row 39, from x 27 to 66, counts the pixels that are near neither grey 0xFF7F7F7F nor
    // white; more than 4 such pixels means an icon is drawn there.
    for (int x = 27; x < 67; ++x)
        iconPixels += !Near(at(x, 39), 0xFF7F7F7F, 8) && !Near(at(x, 39), 0xFFFFFFFF, 8);
    EXPECT_GT(iconPixels, 4) << "the add icon over page 1";
}

TEST_F(StripTest, ListPositionOutsideZeroAndOneIsReadAsZeroAndStoredBack)
{
    // 5 lies outside 0 and 1. UpdateLayout reads it as 0, writes 0 back to the settings and puts
    // the strip at the left edge.
    settings_.WhiteModeListPosition = 5;
    CDlgCanvas& canvas = Whiteboard(1);
    canvas.m_pageListDlg->UpdateLayout();
    EXPECT_EQ(settings_.WhiteModeListPosition, 0);
    RECT wr;
    canvas.m_pageListDlg->GetWindowRect(&wr);
    EXPECT_EQ(wr.left, 0);
    settings_.WhiteModeListPosition = 1;
    canvas.m_pageListDlg->UpdateLayout();
    canvas.m_pageListDlg->GetWindowRect(&wr);
    // With position 1 the strip's right edge is the right edge of the 1024-wide screen, and the
    // thumbnail view sits 2 pixels in from the strip's left edge.
    EXPECT_EQ(wr.right, 1024);
    RECT vr;
    canvas.m_pageListDlg->m_view->GetWindowRect(&vr);
    EXPECT_EQ(vr.left - wr.left, 2);
}

TEST_F(StripTest, TheStripStartsBelowTheFullScreenTitleBarWhileItShows)
{
    CDlgCanvas& canvas = Whiteboard(2);
    ASSERT_NE(canvas.m_pageListDlg, nullptr);
    CWnd title;
    ASSERT_TRUE(title.CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 1024, 25, nullptr, nullptr));
    main_->m_pTitleBar = &title;
    struct Case {
        int screen;
        bool titleShown;
        int top;
    };
    // On screen kind 1 with the title bar shown, the strip starts 25 pixels below the client top.
    // With the title bar hidden, or on screen kind 2, it starts at the client top. In each case it
    // ends at the client bottom.
    const Case cases[] = {{1, true, 25}, {1, false, 0}, {2, true, 0}};
    for (const Case& c : cases) {
        main_->m_nScreenKind = c.screen;
        title.ShowWindow(c.titleShown ? SW_SHOWNOACTIVATE : SW_HIDE);
        canvas.LayoutPageList();
        RECT client, strip;
        canvas.GetClientRect(&client);
        canvas.ClientToScreen(&client);
        canvas.m_pageListDlg->GetWindowRect(&strip);
        EXPECT_EQ(strip.top, client.top + c.top) << c.screen << " " << c.titleShown;
        EXPECT_EQ(strip.bottom, client.bottom);
    }
    main_->m_pTitleBar = nullptr;
    title.DestroyWindow();
}

}  // namespace
