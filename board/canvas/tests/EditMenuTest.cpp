// The canvas's edit menu and clipboard: item states, placement, the commands and their undo steps, copy and
// paste of the private object record (also hostile ones), bitmaps and text, and the private messages' records.
#include <cmath>
#include <cstring>
#include <set>
#include <filesystem>

#include "board/canvas/tests/CanvasFixture.h"
#include "board/document/GraphicSnapshot.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWImageData.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWText.h"
#include "board/panels/ToolBoxSubDlg.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/system/Clipboard.h"
#include "platform/window/Screen.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// Fixture for the edit menu and clipboard tests on one canvas.
class EditMenuTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // Two input devices, each given the same current pen.
        main_->m_devices.resize(2);
        for (CMouseInfo& d : main_->m_devices)
            d.m_penCurrent = _PEN_INFO{11, 0xFFFF0000, 0, 4};
        // The clipboard is emptied before and after each test, so no test sees another test's
        // data.
        ClearClipboard();
    }
    void TearDown() override
    {
        ClearClipboard();
        CanvasTest::TearDown();
    }
    static void ClearClipboard()
    {
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    static CSLWPage& Page(CDlgCanvas& canvas) { return *canvas.m_pages.GetCurrentPage(); }
    static CSLWGraphic* Add(CDlgCanvas& canvas, CSLWGraphic* object)
    {
        // Copies m_points into m_committed and computes the frame and handles before the object is
        // added; the pointer AddGraphic returns is passed on.
        object->m_committed = object->m_points;
        object->AssignNewId(&Page(canvas), TRUE);
        object->UpdateFrame();
        object->UpdateHandles();
        return Page(canvas).AddGraphic(object, FALSE);
    }
    static void Select(CDlgCanvas& canvas, std::initializer_list<CSLWGraphic*> objects)
    {
        Page(canvas).m_selection.RemoveAll();
        for (CSLWGraphic* o : objects)
            Page(canvas).m_selection.Add(static_cast<UINT>(o->m_nId));
    }
    static CSLWImage* Picture(CDlgCanvas& canvas, int width, int height, DWORD colour, PointF at)
    {
        CDIB dib;
        // A negative height makes a top-down 32-bit DIB. GdiFlush finishes pending GDI work before
        // width * height pixels are written straight into the bits.
        dib.Create(width, -height, 32);
        ::GdiFlush();
        std::fill(reinterpret_cast<DWORD*>(dib.m_pBits), reinterpret_cast<DWORD*>(dib.m_pBits) + width * height,
                  colour);
        auto* image = static_cast<CSLWImage*>(CSLWGraphic::CreateForType(GRAPHIC_IMAGE));
        image->SetPicture(dib);
        // The object spans from at to at + (width, height).
        image->m_points = {at, PointF(at.X + width, at.Y + height)};
        return static_cast<CSLWImage*>(Add(canvas, image));
    }
    static void Command(CDlgCanvas& canvas, int id)
    {
        // Sends WM_APP + 100 with wParam 2 and a COMMAND_DATA of {id, 2, 0}, allocated here on the
        // heap.
        canvas.SendMessage(WM_APP + 100, 2, reinterpret_cast<LPARAM>(new COMMAND_DATA{id, 2, 0}));
    }
    static int UndoGroups(CSLWPage& page)
    {
        // Counts only the records that start a group, so each group counts once.
        int groups = 0;
        for (const auto& record : page.m_undo.m_undoList)
            groups += record->m_bGroupStart ? 1 : 0;
        return groups;
    }
    static CToolBoxSubButton* Button(CDlgCanvas& canvas, int id)
    {
        // A menu button's control id is its item id + 1000, so Button(canvas, 110) finds control
        // 1110. Returns nullptr when no button has it.
        for (CToolBoxSubButton* b : canvas.GetEditMenu()->m_pButtons)
            if (b && b->GetDlgCtrlID() == id + 1000)
                return b;
        return nullptr;
    }
    static void PutBlock(const std::vector<BYTE>& bytes)
    {
        // The clipboard needs GMEM_MOVEABLE memory, and it owns the block once SetClipboardData
        // succeeds. Registering the name again gives the same format id each time.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
        ::GlobalUnlock(block);
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        ASSERT_NE(::SetClipboardData(::RegisterClipboardFormatW(L"SLW300_OBJECT_DATA"), block), nullptr);
        ::CloseClipboard();
    }
    static std::vector<BYTE> Block()
    {
        std::vector<BYTE> out;
        // Returns empty when the clipboard cannot be opened or holds no record. The length is
        // GlobalSize of the block.
        if (!::OpenClipboard(nullptr))
            return out;
        if (HANDLE h = ::GetClipboardData(::RegisterClipboardFormatW(L"SLW300_OBJECT_DATA"))) {
            const auto* p = static_cast<const BYTE*>(::GlobalLock(h));
            out.assign(p, p + ::GlobalSize(h));
            ::GlobalUnlock(h);
        }
        ::CloseClipboard();
        return out;
    }
};

TEST_F(EditMenuTest, ItemsFollowTheSelection)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* line = Add(canvas, Shape(GRAPHIC_LINE, {100, 100}, {300, 100}, 10, 0xFF000000));
    CSLWGraphic* rect = Add(canvas, Shape(GRAPHIC_RECTANGLE, {100, 200}, {300, 300}, 2, 0xFF000000));
    CSLWGraphic* pen = Add(canvas, Shape(GRAPHIC_FREEHAND, {400, 100}, {500, 150}, 4, 0xFF000000));
    auto* text = static_cast<CSLWText*>(CSLWGraphic::CreateForType(GRAPHIC_TEXT));
    text->m_points = {PointF(500, 300), PointF(600, 350)};
    CSLWGraphic* note = Add(canvas, text);
    // The rectangle is flagged (m_bInfinite 1), and case 2 uses it as the target.
    rect->m_bInfinite = 1;
    struct Case {
        const char* name;
        std::vector<CSLWGraphic*> selection;
        CSLWGraphic* target;
        BOOL canPaste;
        std::vector<int> enabled, disabled;
        int current;  // line-width item marked, 0 none
    };
    // Items 131 to 136 are line widths, and at most one is checked. The 10-wide line target marks
    // 133 and the 2-wide rectangle 132; with a free stroke or a text in the selection, none is
    // marked. Ids not listed in a case are not checked.
    const Case cases[] = {
        {"one line", {line}, line, FALSE, {131, 136, 101, 112, 102, 106, 107, 108, 109, 110}, {130, 113, 103, 111, 104, 105}, 133},
        {"shapes, flagged target", {line, rect}, rect, TRUE, {131, 113, 103, 104}, {112, 111, 105}, 132},
        {"a free stroke among them", {line, pen}, line, FALSE, {104}, {131, 136, 105}, 0},
        {"one text", {note}, note, FALSE, {111}, {131, 104}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page(canvas).m_selection.RemoveAll();
        for (CSLWGraphic* o : c.selection)
            Page(canvas).m_selection.Add(static_cast<UINT>(o->m_nId));
        main_->m_bCanPaste = c.canPaste;
        canvas.OpenEditMenu(0, c.target->m_nId, POINT{100, 100});
        ASSERT_NE(canvas.GetEditMenu(), nullptr);
        for (int id : c.enabled)
            EXPECT_TRUE(Button(canvas, id)->IsWindowEnabled()) << id;
        for (int id : c.disabled)
            EXPECT_FALSE(Button(canvas, id)->IsWindowEnabled()) << id;
        for (int id = 131; id <= 136; ++id)
            EXPECT_EQ(Button(canvas, id)->m_bChecked, id == c.current ? 1 : 0) << id;
        canvas.CloseEditMenu();
    }
    EXPECT_EQ(canvas.GetEditMenu(), nullptr);
}

TEST_F(EditMenuTest, MenuFlipsAtTheScreenEdgesAndEveryCommandClosesIt)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* rect = Add(canvas, Shape(GRAPHIC_RECTANGLE, {100, 200}, {300, 300}, 2, 0xFF000000));
    Select(canvas, {rect});
    canvas.OpenEditMenu(0, rect->m_nId, POINT{100, 120});
    RECT rc;
    canvas.GetEditMenu()->GetWindowRect(&rc);
    // At (100, 120) the menu's top-left corner sits on the point. At (1000, 700) the menu flips
    // left and up so its bottom-right corner is there; e.g. a 200 x 300 menu goes to (800, 400).
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 120);
    canvas.OpenEditMenu(0, rect->m_nId, POINT{1000, 700});
    canvas.GetEditMenu()->GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 1000 - w);
    EXPECT_EQ(rc.top, 700 - h);

    // Command ids are item ids + 1000. The first object is reselected and the menu reopened each
    // round, since a command may have changed both. Every command must close the menu, reset
    // m_editMenuTarget to -1 and leave at least one object.
    for (int id : {1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1130, 1131, 1136}) {
        SCOPED_TRACE(id);
        Select(canvas, {Page(canvas).GetGraphic(0)});
        canvas.OpenEditMenu(0, Page(canvas).GetGraphic(0)->m_nId, POINT{100, 120});
        Command(canvas, id);
        EXPECT_EQ(canvas.GetEditMenu(), nullptr);
        EXPECT_EQ(canvas.m_editMenuTarget, -1);
        ASSERT_GT(Page(canvas).GetGraphicCount(), 0);
    }
}

TEST_F(EditMenuTest, OrderLineWidthAndCloningCommands)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* x = Add(canvas, Shape(GRAPHIC_RECTANGLE, {10, 10}, {50, 50}, 2, 0xFF000000));
    CSLWGraphic* a = Add(canvas, Shape(GRAPHIC_LINE, {100, 100}, {300, 100}, 3, 0xFF000000));
    CSLWGraphic* b = Add(canvas, Shape(GRAPHIC_FREEHAND, {100, 200}, {300, 250}, 3, 0xFF000000));
    // Later checks find the objects again by these ids, through FindGraphic.
    const int ax = x->m_nId, aa = a->m_nId, ab = b->m_nId;
    CSLWPage& page = Page(canvas);
    auto order = [&] {
        std::vector<int> ids;
        for (int i = 0; i < page.GetGraphicCount(); ++i)
            ids.push_back(page.GetGraphic(i)->m_nId);
        return ids;
    };
    // Everything selected: nothing moves.
    Select(canvas, {x, a, b});
    // With everything selected, 1107 keeps x, a, b in place. With a and b selected, it moves them
    // below x, with a still under b.
    Command(canvas, 1107);
    EXPECT_EQ(order(), (std::vector<int>{ax, aa, ab}));
    // A then B: A lowest, B right above it.
    Select(canvas, {a, b});
    Command(canvas, 1107);
    EXPECT_EQ(order(), (std::vector<int>{aa, ab, ax}));

    // Line widths reach lines and shapes only, as one step.
    const int before = UndoGroups(page);
    Select(canvas, {page.FindGraphic(aa), page.FindGraphic(ab), page.FindGraphic(ax)});
    // 1135 sets width 20 on the line and the rectangle, leaves the free stroke at 3, and adds
    // exactly one undo group.
    Command(canvas, 1135);
    EXPECT_EQ(page.FindGraphic(aa)->m_nStrokeWidth, 20);
    EXPECT_EQ(page.FindGraphic(ax)->m_nStrokeWidth, 20);
    EXPECT_EQ(page.FindGraphic(ab)->m_nStrokeWidth, 3);
    EXPECT_EQ(UndoGroups(page), before + 1);

    // Cloning flags record nothing.
    Command(canvas, 1112);
    EXPECT_EQ(page.FindGraphic(aa)->m_bInfinite, 1);
    Command(canvas, 1113);
    EXPECT_EQ(page.FindGraphic(aa)->m_bInfinite, 0);
    EXPECT_EQ(UndoGroups(page), before + 1);
}

TEST_F(EditMenuTest, CopyWritesTheExactRecordAndTheLaterPicture)
{
    CDlgCanvas& canvas = Make(0);
    // Nothing selected: the clipboard keeps what it had.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // A 4-byte text block marks the clipboard; a copy with nothing selected must leave it in
    // place.
    HGLOBAL mark = ::GlobalAlloc(GMEM_MOVEABLE, 4);
    ::SetClipboardData(CF_UNICODETEXT, mark);
    ::CloseClipboard();
    canvas.CopySelection();
    EXPECT_TRUE(::IsClipboardFormatAvailable(CF_UNICODETEXT));

    CSLWGraphic* line = Add(canvas, Shape(GRAPHIC_LINE, {100, 100}, {300, 100}, 3, 0xFF000000));
    CSLWImage* red = Picture(canvas, 30, 20, 0xFFFF0000, {400, 400});
    CSLWImage* blue = Picture(canvas, 50, 40, 0xFF0000FF, {500, 400});
    Select(canvas, {red, line, blue});
    canvas.CopySelection();
    EXPECT_FALSE(::IsClipboardFormatAvailable(CF_UNICODETEXT)) << "emptied first";
    // Record layout: a 4-byte count, then for each object a 4-byte size and that many snapshot
    // bytes, in selection order. E.g. snapshots of 100, 60 and 120 bytes give 4 + 104 + 64 + 124 =
    // 296.
    const std::vector<BYTE> block = Block();
    size_t expected = 4;
    for (CSLWGraphic* o : {static_cast<CSLWGraphic*>(red), line, static_cast<CSLWGraphic*>(blue)})
        expected += 4 + static_cast<size_t>(o->BuildSnapshot(FALSE));
    EXPECT_EQ(block.size(), expected);
    int32_t n = 0;
    std::memcpy(&n, block.data(), 4);
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    // Of the two pictures, the bitmap is the blue 50 x 40 one, selected after the red.
    HBITMAP bitmap = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP));
    BITMAP info{};
    ASSERT_TRUE(bitmap && ::GetObjectW(bitmap, sizeof(info), &info));
    EXPECT_EQ(info.bmWidth, 50) << "the picture selected later";
    EXPECT_EQ(info.bmHeight, 40);
    ::CloseClipboard();
}

TEST_F(EditMenuTest, PastePrefersObjectsThenPictureThenTextAndCentresNewIds)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* rect = Add(canvas, Shape(GRAPHIC_RECTANGLE, {100, 100}, {300, 200}, 2, 0xFF000000));
    CSLWImage* pic = Picture(canvas, 40, 30, 0xFF00FF00, {600, 100});
    Select(canvas, {rect, pic});
    canvas.CopySelection();
    CSLWPage& page = Page(canvas);
    const int before = UndoGroups(page);
    // Two pastes of the two copied objects bring the page to 6 objects. Each paste adds one undo
    // group and gives new ids.
    canvas.Paste();
    canvas.Paste();
    ASSERT_EQ(page.GetGraphicCount(), 6);
    std::set<int> ids;
    for (int i = 0; i < 6; ++i)
        ids.insert(page.GetGraphic(i)->m_nId);
    EXPECT_EQ(ids.size(), 6u) << "each paste gives new ids";
    // Both sets at one place.
    EXPECT_EQ(page.GetGraphic(2)->m_points[0].X, page.GetGraphic(4)->m_points[0].X);
    EXPECT_EQ(page.GetGraphic(2)->m_points[0].Y, page.GetGraphic(4)->m_points[0].Y);
    // The pasted set is centred on the page and is the selection.
    RectF box = page.GetGraphic(4)->m_rcFrame;
    // The union of the second pasted pair's frames must centre on x 512, within 12.
    RectF::Union(box, box, page.GetGraphic(5)->m_rcFrame);
    EXPECT_NEAR(box.X + box.Width / 2, 512, 12.0f);
    ASSERT_EQ(page.m_selection.GetSize(), 2);
    // The selection is the latest paste, in copied order.
    EXPECT_EQ(static_cast<int>(page.m_selection[0]), page.GetGraphic(4)->m_nId);
    EXPECT_EQ(UndoGroups(page), before + 2);

    // Without the record the picture wins over text.
    const std::vector<BYTE> keep = Block();
    // The clipboard is refilled with only a 16 x 12 bitmap, so with no record the paste makes a
    // picture.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HDC screen = ::GetDC(nullptr);
    ::SetClipboardData(CF_BITMAP, ::CreateCompatibleBitmap(screen, 16, 12));
    ::ReleaseDC(nullptr, screen);
    ::CloseClipboard();
    canvas.Paste();
    ASSERT_EQ(page.GetGraphicCount(), 7);
    EXPECT_EQ(page.GetGraphic(6)->m_nType, GRAPHIC_IMAGE);
}

TEST_F(EditMenuTest, MalformedRecordsPasteNothing)
{
    CDlgCanvas& canvas = Make(0);
    CSLWGraphic* line = Add(canvas, Shape(GRAPHIC_LINE, {100, 100}, {300, 100}, 3, 0xFF000000));
    Select(canvas, {line});
    canvas.CopySelection();
    const std::vector<BYTE> good = Block();
    ASSERT_GT(good.size(), 8u);
    int32_t size = 0;
    // size is the first entry's length field, at offset 4.
    std::memcpy(&size, good.data() + 4, 4);
    // Copies the good block and overwrites its count and its first size.
    auto with = [&](int32_t count, int32_t entry) {
        std::vector<BYTE> b = good;
        std::memcpy(b.data(), &count, 4);
        std::memcpy(b.data() + 4, &entry, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<BYTE> block;
    };
    // A count of 1000 with one entry, an entry one byte past the data, a negative size, the count
    // alone and a negative count must each paste nothing and leave the single line.
    const Case cases[] = {
        {"count 1000 with one entry", with(1000, size)},
        {"size past the end", with(1, size + 1)},
        {"negative size", with(1, -8)},
        {"count only", std::vector<BYTE>(good.begin(), good.begin() + 4)},
        {"negative count", with(-1, size)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBlock(c.block);
        canvas.Paste();
        EXPECT_EQ(Page(canvas).GetGraphicCount(), 1);
    }
    PutBlock(good);
    canvas.Paste();
    EXPECT_EQ(Page(canvas).GetGraphicCount(), 2) << "the well-formed block still pastes";
}

TEST_F(EditMenuTest, EditMenuPositionsAreTheSameAfterThreeCanvasesOnARightToLeftLanguage)
{
    CMgrLanguage language;
    language.LoadDefaultTexts();
    // Right-to-left is set before any of the canvases is made.
    language.RightToLeft = true;
    SetUiLanguage(&language);
    CDlgCanvas& first = Make(0);
    Make(2);
    CDlgCanvas& third = Make(0);
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        const SUBMENU_ENTRY& original = CDlgCanvas::EditMenuTable()[i];
        const bool widthItem = original.nID >= 131 && original.nID <= 136;
        // In right-to-left, the width items 131 to 136 sit 4 left of their table x and every other
        // item at x 4. The third canvas matches the first, so making more canvases did not shift
        // the positions again.
        EXPECT_EQ(first.m_editMenuTable[i].ptPos[1].x, widthItem ? original.ptPos[1].x - 4 : 4);
        EXPECT_EQ(third.m_editMenuTable[i].ptPos[1].x, first.m_editMenuTable[i].ptPos[1].x);
    }
    // Entry 8's text is the language's text 267.
    EXPECT_STREQ(first.m_editMenuTable[8].szText, GetLangText(language, 267).GetString());
    // Cleared so the tests that follow run with no language.
    SetUiLanguage(nullptr);
}

TEST_F(EditMenuTest, PrivateMessagesFreeTheirRectangles)
{
    CDlgCanvas& canvas = Make(0);
    // The leak check of the run sees any record not freed.
    canvas.SendMessage(WM_APP + 5, 0, reinterpret_cast<LPARAM>(new RECT{10, 10, 100, 100}));
    canvas.PostMessage(WM_APP + 5, 0, reinterpret_cast<LPARAM>(new RECT{10, 10, 100, 100}));
    canvas.PostMessage(WM_APP + 4, 0, reinterpret_cast<LPARAM>(new RECT{10, 10, 200, 100}));
    PumpMessages();
    canvas.CommitTextInput();
    // WM_APP + 100 with a null lParam must be handled without a record.
    canvas.SendMessage(WM_APP + 100, 2, 0);
    SUCCEED();
}

TEST_F(EditMenuTest, SelectionWithHandlesAndTheOpenMenuPicture)
{
    CMgrLanguage language;
    language.LoadDefaultTexts();
    SetUiLanguage(&language);
    // The desktop colour gives a known ground to compare pixels against.
    platform::screen::SetDesktopColor(RGB(0, 128, 255));
    CDlgCanvas& canvas = Make(1);
    CSLWGraphic* rect = Add(canvas, Shape(GRAPHIC_RECTANGLE, {200, 200}, {400, 300}, 10, 0xFF000000));
    Select(canvas, {rect});
    canvas.RenderObjects();
    Repaint(canvas);
    const std::filesystem::path folder = SLW_TEST_OUTPUT_DIR;
    ASSERT_TRUE(platform::screen::WritePng(folder / "canvas-selection.png"));
    // (600, 600) lies outside the 200..400 x 200..300 rectangle, so its pixel is taken as the
    // ground.
    const DWORD ground = platform::screen::GetPixel(600, 600);
    // The resize knob at the right edge's middle and the move mark at the centre are drawn over the page.
    for (int h : {4, 11}) {
        // The handle is rounded to a pixel. Any pixel of the 15 x 15 box around it that differs
        // from the ground counts as drawn.
        const POINT at{static_cast<LONG>(std::lround(rect->m_handles[h].X)),
                       static_cast<LONG>(std::lround(rect->m_handles[h].Y))};
        bool marked = false;
        for (int dy = -7; dy <= 7; ++dy)
            for (int dx = -7; dx <= 7; ++dx)
                marked = marked || platform::screen::GetPixel(at.x + dx, at.y + dy) != ground;
        EXPECT_TRUE(marked) << "handle " << h;
    }

    canvas.OpenEditMenu(0, rect->m_nId, POINT{435, 337});
    Repaint(canvas);
    ASSERT_TRUE(platform::screen::WritePng(folder / "canvas-editmenu.png"));
    RECT rc;
    Button(canvas, 110)->GetWindowRect(&rc);  // "Delete": its label on the light ground
    // Near the right end of the button's midline lies the light ground. The first 80 pixels of
    // that line must hold one whose low byte is below 0x80, taken as the caption's ink.
    EXPECT_EQ(platform::screen::GetPixel(rc.right - 5, (rc.top + rc.bottom) / 2), 0xFFF5F5F5u);
    bool ink = false;
    for (int x = rc.left; x < rc.left + 80 && !ink; ++x)
        ink = (platform::screen::GetPixel(x, (rc.top + rc.bottom) / 2) & 0xFF) < 0x80;
    EXPECT_TRUE(ink) << "the caption is written";
    canvas.GetEditMenu()->GetWindowRect(&rc);
    // At (435, 337) the menu fits, so it is not flipped.
    EXPECT_EQ(rc.left, 435);
    EXPECT_EQ(rc.top, 337);
    canvas.CloseEditMenu();
    SetUiLanguage(nullptr);
}

}  // namespace
