// The in-place text entry of a canvas: commits with undo, blanks, groups, growth, the size mapping, unknown faces,
// layout from another thread, and the formatting panel's geometry, default face and size commands.
#include <atomic>
#include <filesystem>
#include <thread>

#include "board/canvas/DlgTextInput.h"
#include "board/canvas/tests/CanvasFixture.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWText.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/window/Screen.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// Fixture with two device records, both drawing with pen kind 11 in red at width 4.
class TextEntryTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        main_->m_devices.resize(2);
        for (CMouseInfo& d : main_->m_devices)
            d.m_penCurrent = _PEN_INFO{11, 0xFFFF0000, 0, 4};
    }
    static CSLWPage& Page(CDlgCanvas& canvas) { return *canvas.m_pages.GetCurrentPage(); }
    static int UndoGroups(CSLWPage& page)
    {
        int groups = 0;
        for (const auto& record : page.m_undo.m_undoList)
            groups += record->m_bGroupStart ? 1 : 0;
        return groups;
    }
    // Opens a new text area, types the text and commits it; the new object (null when none was made).
    static CSLWText* Type(CDlgCanvas& canvas, const wchar_t* text, RECT area = RECT{100, 100, 300, 180})
    {
        // The count is taken before, so that a commit that adds nothing returns null. Otherwise
        // the new text is taken as the last graphic on the page.
        const int before = Page(canvas).GetGraphicCount();
        canvas.OpenTextInput(0, nullptr, area);
        CDlgTextInput* entry = canvas.m_textInput;
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return nullptr;
        EXPECT_TRUE(entry->IsWindowVisible());
        // Inserts at the caret of the freshly opened, empty edit, so the text becomes the whole
        // content.
        entry->m_edit.ReplaceSel(text);
        EXPECT_TRUE(canvas.CommitTextInput());
        if (Page(canvas).GetGraphicCount() == before)
            return nullptr;
        return static_cast<CSLWText*>(Page(canvas).GetGraphic(Page(canvas).GetGraphicCount() - 1));
    }
    static void Retype(CDlgCanvas& canvas, CSLWText* text, const wchar_t* content)
    {
        // An existing text is opened with an empty area, so the entry takes its placement from the
        // text itself. SetWindowText replaces all the content.
        canvas.OpenTextInput(0, text, RECT{0, 0, 0, 0});
        canvas.m_textInput->m_edit.SetWindowText(content);
        canvas.CommitTextInput();
    }
    static int WindowHeight(CWnd& w)
    {
        RECT rc;
        w.GetWindowRect(&rc);
        return rc.bottom - rc.top;
    }
};

TEST_F(TextEntryTest, ANewTextCommitsInOneStepWithItsRendering)
{
    CDlgCanvas& canvas = Make(0);
    // "\r" splits the text into two laid-out lines, the second below the first.
    CSLWText* text = Type(canvas, L"Hello\rWorld");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_nType, GRAPHIC_TEXT);
    EXPECT_GT(text->GetRtfLength(), 0);
    ASSERT_NE(text->GetRenderedBitmap(), nullptr);
    ASSERT_EQ(text->m_lines.size(), 2u);
    EXPECT_GT(text->m_lines[0].Width, 10.0f);
    EXPECT_GT(text->m_lines[1].Y, text->m_lines[0].Y);
    EXPECT_EQ(text->m_points[0].X, 100);
    EXPECT_EQ(text->m_points[0].Y, 100);
    EXPECT_EQ(text->m_clrFill, 0u) << "no background";
    EXPECT_EQ(UndoGroups(Page(canvas)), 1);
    EXPECT_FALSE(canvas.m_textInput->IsWindowVisible());
    // Once the entry is closed, a second commit returns false and adds no undo step.
    EXPECT_FALSE(canvas.CommitTextInput()) << "a closed entry commits nothing";
    EXPECT_EQ(UndoGroups(Page(canvas)), 1);
}

TEST_F(TextEntryTest, BlanksRemoveAnEditedTextInOneStepAndMakeNoNewOne)
{
    CDlgCanvas& canvas = Make(0);
    // Content of only blanks and a line break makes no object and no undo step.
    EXPECT_EQ(Type(canvas, L"   \r  "), nullptr);
    EXPECT_EQ(UndoGroups(Page(canvas)), 0);
    CSLWText* text = Type(canvas, L"Keep me");
    ASSERT_NE(text, nullptr);
    const int id = text->m_nId;
    // Retyping an existing text to blanks deletes it as one step, the second step after its
    // creation. Undo brings back the object with its old id.
    Retype(canvas, text, L"  ");
    EXPECT_EQ(Page(canvas).GetGraphicCount(), 0);
    EXPECT_EQ(UndoGroups(Page(canvas)), 2);
    Page(canvas).m_undo.Undo(&canvas, &Page(canvas));
    ASSERT_EQ(Page(canvas).GetGraphicCount(), 1);
    EXPECT_EQ(Page(canvas).GetGraphic(0)->m_nId, id);
}

TEST_F(TextEntryTest, EditingInsideAGroupRecordsTheOutermostGroup)
{
    CDlgCanvas& canvas = Make(0);
    CSLWText* text = Type(canvas, L"inside");
    ASSERT_NE(text, nullptr);
    CSLWPage& page = Page(canvas);
    CSLWGraphic* line = Shape(GRAPHIC_LINE, {400, 400}, {500, 400}, 3, 0xFF000000);
    line->m_committed = line->m_points;
    line->AssignNewId(&page, TRUE);
    line->UpdateFrame();
    line->UpdateHandles();
    page.AddGraphic(line, FALSE);
    CUIntArray ids;
    ids.Add(static_cast<UINT>(text->m_nId));
    ids.Add(static_cast<UINT>(line->m_nId));
    // GroupSelection only fills the batch. CommitUndoRecords turns it into one undo step, and
    // steps is the baseline taken after that.
    CUndoBatch batch;
    CSLWGroup* group = page.GroupSelection(ids, batch, nullptr);
    ASSERT_NE(group, nullptr);
    const int groupId = group->m_nId;
    canvas.CommitUndoRecords(batch);
    const int steps = UndoGroups(page);
    // Which child is the text is not assumed, so the child types are checked.
    CSLWText* member = static_cast<CSLWText*>(group->GetChild(0)->m_nType == GRAPHIC_TEXT ? group->GetChild(0)
                                                                                           : group->GetChild(1));
    Retype(canvas, member, L"changed inside");
    EXPECT_EQ(UndoGroups(page), steps + 1);
    const auto& last = page.m_undo.m_undoList.back();
    // The before-image of the edit is the outermost group with its id, so undo puts back the whole
    // group and the page still holds one object.
    ASSERT_NE(last->m_pBefore, nullptr);
    EXPECT_EQ(last->m_pBefore->m_nType, GRAPHIC_GROUP);
    EXPECT_EQ(last->m_pBefore->m_nId, groupId);
    page.m_undo.Undo(&canvas, &page);
    ASSERT_EQ(page.GetGraphicCount(), 1);
    EXPECT_EQ(page.GetGraphic(0)->m_nId, groupId);
}

TEST_F(TextEntryTest, TheEntryGrowsWithItsTextAndNeverShrinksBelowItsArea)
{
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 100, 300, 180});
    CDlgTextInput& entry = *canvas.m_textInput;
    // Height with only the 80 px tall area, before any text.
    const int placed = WindowHeight(entry);
    entry.m_edit.ReplaceSel(L"one\rtwo\rthree\rfour\rfive\rsix");
    const int grown = WindowHeight(entry);
    EXPECT_GT(grown, placed);
    // Going back to one short line returns exactly to the placed height, never below it.
    entry.m_edit.SetWindowText(L"x");
    EXPECT_EQ(WindowHeight(entry), placed) << "back to the area drawn, not below it";
    canvas.CommitTextInput();
}

TEST_F(TextEntryTest, SizesReadBackFromTwips)
{
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 100, 300, 180});
    CDlgTextInput& entry = *canvas.m_textInput;
    struct Case {
        int dpi;
        int size;
    };
    for (const Case& c : {Case{192, 8}, Case{192, 9}, Case{192, 20}, Case{96, 8}, Case{96, 9}, Case{96, 72}}) {
        SCOPED_TRACE(::testing::Message() << c.dpi << " dpi, " << c.size << " px");
        // The dpi is set on the edit before each size, so the twips stored depend on it. The
        // mapping back must land on the same size at both 96 and 192 dpi.
        entry.m_edit.m_nDpiY = c.dpi;
        entry.m_edit.SetWindowText(L"abc");
        entry.m_edit.SetSel(0, -1);
        entry.m_edit.SetFontSize(static_cast<float>(c.size), FALSE);
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        entry.m_edit.GetSelectionCharFormat(format);
        EXPECT_EQ(entry.SizeFromTwips(format.yHeight), c.size);
    }
    entry.m_edit.m_nDpiY = 96;
    // 5000 twips lies near none of the sizes, so the default of 20 comes back.
    EXPECT_EQ(entry.SizeFromTwips(5000), 20) << "nothing near: the default";
    canvas.CommitTextInput();
}

TEST_F(TextEntryTest, AFaceThatIsNotInstalledOpensWithTheDefault)
{
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 100, 300, 180});
    CDlgTextInput& entry = *canvas.m_textInput;
    entry.m_edit.ReplaceSel(L"Missing face");
    entry.m_edit.SetSel(0, -1);
    LOGFONTW missing{};
    wcscpy(missing.lfFaceName, L"No Such Face 7");
    // The face is set without installing anything. After the commit and reopen, a selection inside
    // the text must report the form's default face instead.
    entry.m_edit.SetFontFace(missing, FALSE);
    ASSERT_TRUE(canvas.CommitTextInput());
    auto* text = static_cast<CSLWText*>(Page(canvas).GetGraphic(0));
    canvas.OpenTextInput(0, text, RECT{0, 0, 0, 0});
    entry.m_edit.SetSel(2, 3);
    EXPECT_STREQ(entry.m_edit.GetFontFace().lfFaceName, entry.m_form.m_defaultFont.lfFaceName);
    canvas.CommitTextInput();
}

TEST_F(TextEntryTest, APressOnTheCanvasOnlyCommits)
{
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 100, 300, 180});
    canvas.m_textInput->m_edit.ReplaceSel(L"pressed away");
    // A press on the canvas away from the entry only commits it: the text is added and no stroke
    // slot is filled.
    canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(600, 600));
    EXPECT_FALSE(canvas.m_textInput->IsWindowVisible());
    ASSERT_EQ(Page(canvas).GetGraphicCount(), 1);
    EXPECT_EQ(Page(canvas).GetGraphic(0)->m_nType, GRAPHIC_TEXT);
    for (CSLWGraphic* stroke : canvas.m_strokes)
        EXPECT_EQ(stroke, nullptr);
}

TEST_F(TextEntryTest, AWorkerThreadHasATextLaidOutThroughTheWindow)
{
    CDlgCanvas& canvas = Make(0);
    CSLWText* text = Type(canvas, L"Laid out");
    ASSERT_NE(text, nullptr);
    // Rendering and lines are dropped so that the callback has to rebuild both.
    text->DiscardRendering();
    text->m_lines.clear();
    std::atomic<int> result{-1};
    // The layout goes through the window, so this thread keeps pumping until the worker's call
    // returns and sets result. Joining first would leave result at -1.
    std::thread worker([&] { result = CDlgCanvas::TextLayoutCallback(&canvas, text, 1); });
    while (result.load() == -1)
        PumpMessages();
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_NE(text->GetRenderedBitmap(), nullptr);
    EXPECT_FALSE(text->m_lines.empty());
}

TEST_F(TextEntryTest, UndoAndRedoDrawTheTextTheyBringBack)
{
    CDlgCanvas& canvas = Make(0);
    CSLWText* text = Type(canvas, L"First words");
    ASSERT_NE(text, nullptr);
    // Copies the RTF bytes, so the old and new content can be compared byte for byte.
    const auto rtf = [](const CSLWText* t) {
        return std::string(reinterpret_cast<const char*>(t->GetRtfData()), static_cast<size_t>(t->GetRtfLength()));
    };
    const std::string first = rtf(text);
    // True only when the page holds a single text that has both a bitmap and laid-out lines,
    // meaning it was drawn again after undo or redo.
    const auto rendered = [&] {
        const CSLWText* now = Page(canvas).GetGraphicCount() == 1
                                  ? dynamic_cast<const CSLWText*>(Page(canvas).GetGraphic(0)) : nullptr;
        return now && now->GetRenderedBitmap() && !now->m_lines.empty();
    };
    const auto lineWidth = [&] { return static_cast<const CSLWText*>(Page(canvas).GetGraphic(0))->m_lines[0].Width; };
    const float firstWidth = lineWidth();

    // Clear screen and its undo and redo.
    canvas.ClearPage();
    // Clearing and undoing must redraw the restored box. Redo clears it again, and a final undo
    // leaves the text in place for the edit below.
    ASSERT_EQ(Page(canvas).GetGraphicCount(), 0);
    ASSERT_TRUE(Page(canvas).m_undo.Undo(&canvas, &Page(canvas)));
    EXPECT_TRUE(rendered()) << "the restored box is drawn";
    ASSERT_TRUE(Page(canvas).m_undo.Redo(&canvas, &Page(canvas)));
    EXPECT_EQ(Page(canvas).GetGraphicCount(), 0);
    ASSERT_TRUE(Page(canvas).m_undo.Undo(&canvas, &Page(canvas)));
    ASSERT_TRUE(rendered());

    // An edit to a much longer text, its undo (the old text's picture) and redo (the new one's).
    Retype(canvas, static_cast<CSLWText*>(Page(canvas).GetGraphic(0)), L"Many more words than before");
    // The longer text must be over 20 px wider. Undo must bring back both the old RTF and the old
    // line width exactly, not the new picture.
    ASSERT_TRUE(rendered());
    const float editedWidth = lineWidth();
    EXPECT_GT(editedWidth, firstWidth + 20);
    ASSERT_TRUE(Page(canvas).m_undo.Undo(&canvas, &Page(canvas)));
    ASSERT_TRUE(rendered());
    EXPECT_EQ(rtf(static_cast<const CSLWText*>(Page(canvas).GetGraphic(0))), first);
    EXPECT_FLOAT_EQ(lineWidth(), firstWidth) << "the picture is the old text's";
    ASSERT_TRUE(Page(canvas).m_undo.Redo(&canvas, &Page(canvas)));
    ASSERT_TRUE(rendered());
    EXPECT_FLOAT_EQ(lineWidth(), editedWidth);
}

TEST_F(TextEntryTest, PanelGeometryOfBothLayouts)
{
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 300, 300, 380});
    CDlgTextForm& form = canvas.m_textInput->m_form;
    struct Case {
        int layout;
        RECT font, size;
        std::vector<int> buttons;
        SIZE panel;
    };
    // Per layout: the font and size field rectangles, the x of each of the six buttons, and the
    // panel size, 460 x 40 for layout 0 and 577 x 50 for layout 1. The window width must match the
    // panel size after ResetFormat.
    const Case cases[] = {
        {0, {12, 4, 177, 36}, {179, 4, 229, 36}, {238, 270, 302, 334, 375, 416}, {460, 40}},
        {1, {15, 5, 225, 45}, {228, 5, 288, 45}, {298, 338, 378, 418, 470, 522}, {577, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        canvas.m_textInput->ResetFormat(c.layout);
        EXPECT_TRUE(::EqualRect(&form.m_fontField[c.layout], &c.font));
        EXPECT_TRUE(::EqualRect(&form.m_sizeField[c.layout], &c.size));
        for (size_t i = 0; i < c.buttons.size(); ++i)
            EXPECT_EQ(form.m_arrButtonInfo[static_cast<INT_PTR>(i)].m_layout[c.layout].ptPos.x, c.buttons[i]) << i;
        EXPECT_EQ(form.LayoutSize(c.layout).cx, c.panel.cx);
        EXPECT_EQ(form.LayoutSize(c.layout).cy, c.panel.cy);
        RECT rc;
        form.GetWindowRect(&rc);
        EXPECT_EQ(rc.right - rc.left, c.panel.cx);
    }
    canvas.CommitTextInput();
}

TEST_F(TextEntryTest, DefaultFaceIsTheLastMatchElseTheFirst)
{
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 300, 300, 380});
    CDlgTextForm& form = canvas.m_textInput->m_form;
    auto set = [](std::initializer_list<const wchar_t*> names) {
        CFontFaceMap faces;
        for (const wchar_t* n : names) {
            LOGFONTW lf{};
            wcscpy(lf.lfFaceName, n);
            faces[CString(n)] = lf;
        }
        return faces;
    };
    struct Case {
        CFontFaceMap faces;
        const wchar_t* fallback;
        const wchar_t* expected;
    };
    // The third argument is the fallback and the second the preferred face. When the fallback is
    // present it wins, else the preferred face, else the first listed. The current list item must
    // match the default face each time.
    const Case cases[] = {
        {set({L"Arial", L"Calibri", L"Segoe UI"}), L"Segoe UI", L"Segoe UI"},
        {set({L"Arial", L"Calibri", L"Tahoma"}), L"Segoe UI", L"Calibri"},
        {set({L"Arial", L"Tahoma"}), L"Segoe UI", L"Arial"},
    };
    for (const Case& c : cases) {
        form.FillFontList(c.faces, L"Calibri", c.fallback);
        EXPECT_STREQ(form.m_defaultFont.lfFaceName, c.expected);
        EXPECT_STREQ(form.m_fontItems[form.m_nCurrentFont].strText.GetString(), c.expected);
    }
    // A face differing only by blanks, dashes or underscores maps to the listed name.
    form.FillFontList(set({L"Deja Vu Sans", L"Noto_Serif"}), L"Calibri", L"");
    // "NotoSerif" differs from "Noto_Serif" only by the underscore. With a matched flag passed, it
    // is found as the second item, and the name is rewritten to the listed one. Without the flag
    // the lookup is exact and fails with -1.
    LOGFONTW lf{};
    wcscpy(lf.lfFaceName, L"NotoSerif");
    int matched = 0;
    EXPECT_EQ(form.FindFontItem(lf, &matched), 1);
    EXPECT_EQ(matched, 1);
    EXPECT_STREQ(lf.lfFaceName, L"Noto_Serif");
    wcscpy(lf.lfFaceName, L"NotoSerif");
    EXPECT_EQ(form.FindFontItem(lf, nullptr), -1) << "without family matching only the exact name";
    canvas.CommitTextInput();
}

TEST_F(TextEntryTest, ASizeFromTheListAppliesToTheSelectionOnly)
{
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 300, 300, 380});
    CDlgTextInput& entry = *canvas.m_textInput;
    entry.m_edit.ReplaceSel(L"small BIG");
    entry.m_edit.SetSel(6, 9);
    // The index of 36 in the size list is sent to the form with the list's handle, as a choice
    // from that list would be.
    const int index = entry.m_form.FindSizeItem(36);
    ASSERT_GE(index, 0);
    entry.m_form.SendMessage(WM_APP + 302, reinterpret_cast<WPARAM>(entry.m_form.m_sizeList.m_hWnd), index);
    auto twipsAt = [&](int at) {
        entry.m_edit.SetSel(at, at + 1);
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        entry.m_edit.GetSelectionCharFormat(format);
        return entry.SizeFromTwips(format.yHeight);
    };
    // Only the selected "BIG" (characters 6 to 9) gets 36. Character 1 and the form's default size
    // both stay 20.
    EXPECT_EQ(twipsAt(7), 36);
    EXPECT_EQ(twipsAt(1), 20);
    EXPECT_EQ(entry.m_form.m_nDefaultSize, 20);
    canvas.CommitTextInput();
}

TEST_F(TextEntryTest, EntryAndPanelPicture)
{
    // RGB(0,128,255) reads back as 0xFF0080FF. A panel pixel of any other value shows that the bar
    // was drawn over the desktop.
    platform::screen::SetDesktopColor(RGB(0, 128, 255));
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{200, 300, 500, 400});
    CDlgTextInput& entry = *canvas.m_textInput;
    entry.m_edit.ReplaceSel(L"Hello picture");
    PumpMessages();
    ASSERT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "text-entry.png"));
    RECT box;
    entry.m_edit.GetWindowRect(&box);
    bool dark = false;
    // The low byte below 0x60 is taken as dark text in the top-left part of the box. The loops
    // stop at the first such pixel.
    for (int y = box.top; y < box.top + 30 && !dark; ++y)
        for (int x = box.left; x < box.left + 120 && !dark; ++x)
            dark = (platform::screen::GetPixel(x, y) & 0xFF) < 0x60;
    EXPECT_TRUE(dark) << "typed text shows in the box";
    RECT panel;
    entry.m_form.GetWindowRect(&panel);
    // The formatting panel must sit wholly above the entry.
    EXPECT_LE(panel.bottom, box.top) << "above the entry";
    EXPECT_NE(platform::screen::GetPixel(panel.left + 5, panel.top + 20), 0xFF0080FFu) << "the bar is drawn";
    canvas.CommitTextInput();
}

TEST_F(TextEntryTest, ATurnedTextOpensWhereItsPictureIsCentred)
{
    CDlgCanvas& canvas = Make(0);
    CSLWText* text = Type(canvas, L"turned");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetRenderedBitmap(), nullptr);
    const int w = static_cast<int>(text->GetRenderedBitmap()->GetWidth());
    const int h = static_cast<int>(text->GetRenderedBitmap()->GetHeight());
    // A box taller than the picture, turned a quarter: the picture's centre moves off the box's centre.
    text->m_points = {PointF(100, 100), PointF(100 + static_cast<float>(w), 100 + 2.0f * h)};
    text->m_committed = text->m_points;
    text->m_nRotation = 90;
    text->UpdateFrame();
    text->UpdateHandles();
    canvas.OpenTextInput(0, text, RECT{0, 0, 0, 0});
    // m is the turned box's centre and c the picture's centre. For w = 80 and h = 40: m =
    // (140,140), c = (140,120), and turning c - m = (0,-20) clockwise gives (160,140). The entry
    // is expected at (160 - 40, 140 - 20) = (120,120).
    const PointF m(100 + w / 2.0f, 100 + static_cast<float>(h));
    const PointF c(static_cast<float>(100 + w / 2), static_cast<float>(100 + h / 2));
    // (c - m) turned clockwise by 90 degrees.
    const int cx = static_cast<int>(m.X - (c.Y - m.Y)), cy = static_cast<int>(m.Y + (c.X - m.X));
    RECT box;
    canvas.m_textInput->m_edit.GetWindowRect(&box);
    EXPECT_NEAR(box.left, cx - w / 2, 1);
    EXPECT_NEAR(box.top, cy - h / 2, 1);
    canvas.CommitTextInput();
}

TEST_F(TextEntryTest, RightToLeftScaledPlacementOpensUnzoomedEndingWhereTheZoomedBoxWould)
{
    CMgrLanguage language;
    language.LoadDefaultTexts();
    language.RightToLeft = true;
    SetUiLanguage(&language);
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 100, 300, 180});
    CDlgTextInput& entry = *canvas.m_textInput;
    // At zoom 0.5 the 200 px area placed at 400 would end at 500. Right to left, the entry opens
    // at zoom 1 with its full 200 px width ending there, so it spans 300 to 500.
    entry.Place(FALSE, RECT{400, 100, 600, 180}, 0.5f);
    EXPECT_EQ(entry.m_fZoom, 1.0f);
    EXPECT_EQ(entry.m_rcPlaced.left, 300);
    EXPECT_EQ(entry.m_rcPlaced.right, 500) << "right edge where the half-size box would end";
    canvas.CommitTextInput();
    // The language object is local, so it is unset before the test ends and later tests get the
    // default.
    SetUiLanguage(nullptr);
}

TEST_F(TextEntryTest, DraggingThePanelStaysOnTheScreen)
{
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{100, 300, 300, 380});
    CDlgTextForm& form = canvas.m_textInput->m_form;
    RECT rc;
    form.GetWindowRect(&rc);
    // Pressed beside the fields, then the cursor goes far past each edge.
    const POINT grip{rc.left + form.LayoutSize(form.m_nLayout).cx - 5, rc.top + 2};
    ::SetCursorPos(grip.x, grip.y);
    // The press is taken near the right end of the fields' row at the panel's top, which is where
    // a drag of the panel starts.
    form.OnLButtonDown(0, POINT{grip.x - rc.left, grip.y - rc.top});
    const SIZE size = form.LayoutSize(form.m_nLayout);
    struct Case {
        POINT cursor;
        POINT expected;
    };
    // The panel is kept fully on a 1024 x 768 screen: far past the bottom-right it stops at the
    // screen size minus its own size, and far past the top-left it stops at 0.
    const Case cases[] = {{{5000, 5000}, {1024 - size.cx, 768 - size.cy}}, {{-500, -500}, {0, 0}}};
    for (const Case& c : cases) {
        ::SetCursorPos(c.cursor.x, c.cursor.y);
        form.OnMouseMove(0, POINT{0, 0});
        form.GetWindowRect(&rc);
        EXPECT_EQ(rc.left, c.expected.x);
        EXPECT_EQ(rc.top, c.expected.y);
    }
    form.OnLButtonUp(0, POINT{0, 0});
    canvas.CommitTextInput();
}

// The program's loop: each message offered to the windows' PreTranslateMessage first (the panel relays the mouse
// to its tooltip there).
void PumpAsLoop()
{
    // Messages that the pre-translate walk claims are neither translated nor dispatched.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// Advances the clock 1 ms at a time and pumps after each step, so timers fire on the exact
// millisecond. ms = 100 means 100 steps.
void WaitAsLoop(uint64_t ms)
{
    PumpAsLoop();
    for (uint64_t i = 0; i < ms; ++i) {
        platform::clock::Advance(1);
        PumpAsLoop();
    }
}

TEST_F(TextEntryTest, FieldTipsShowAfterARestAndHideOffTheFieldsOnAPressAndByThemselves)
{
    namespace wt = platform::window::testing;
    platform::screen::SetDesktopColor(RGB(0, 128, 255));
    CDlgCanvas& canvas = Make(0);
    canvas.OpenTextInput(0, nullptr, RECT{200, 300, 500, 400});
    CDlgTextForm& form = canvas.m_textInput->m_form;
    PumpAsLoop();
    const HWND tip = form.m_toolTip.m_hWnd;
    ASSERT_NE(tip, nullptr);
    RECT panel;
    form.GetWindowRect(&panel);
    auto centre = [&](const RECT& field) {
        return POINT{panel.left + (field.left + field.right) / 2, panel.top + (field.top + field.bottom) / 2};
    };
    auto text = [&] {
        wchar_t buffer[64] = {};
        ::GetWindowTextW(tip, buffer, 64);
        return std::wstring(buffer);
    };
    struct Case {
        RECT field;
        const wchar_t* text;
    };
    // Each field's tip text, checked at the centre of the field in the current layout.
    const Case cases[] = {{form.FontField(form.m_nLayout), L"Font"}, {form.SizeField(form.m_nLayout), L"Font Size"}};
    for (const Case& c : cases) {
        const POINT at = centre(c.field);
        wt::MouseMove(at.x, at.y);
        PumpAsLoop();
        // A 99 ms rest shows nothing. The 100th millisecond shows the tip, below the pointer and
        // of a visible size.
        WaitAsLoop(99);
        EXPECT_FALSE(::IsWindowVisible(tip)) << "a rest shorter than 100 ms shows nothing";
        WaitAsLoop(1);
        ASSERT_TRUE(::IsWindowVisible(tip));
        EXPECT_EQ(text(), c.text);
        RECT r;
        ::GetWindowRect(tip, &r);
        EXPECT_GE(r.top, at.y) << "below the pointer";
        EXPECT_GT(r.right - r.left, 10);
        EXPECT_GT(r.bottom - r.top, 5);
        // Compares the pointers to the table's literals, so the picture is checked only for the
        // first field.
        if (c.text == cases[0].text) {
            PumpAsLoop();
            ASSERT_TRUE(
                platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "text-form-tip.png"));
            // Pale yellow is expected near the tip's top-right corner, and some dark pixel inside
            // it where the text is drawn.
            EXPECT_EQ(platform::screen::GetPixel(r.right - 3, r.top + 2) & 0xFFFFFF, 0xFFFFE1u) << "tip background";
            bool dark = false;
            for (int y = r.top + 1; y < r.bottom - 1 && !dark; ++y)
                for (int x = r.left + 1; x < r.right - 1 && !dark; ++x)
                    dark = (platform::screen::GetPixel(x, y) & 0xFF) < 0x60;
            EXPECT_TRUE(dark) << "its text is drawn";
        }
        // Off the fields, onto the panel beside them, the tip goes.
        wt::MouseMove(panel.left + 3, panel.top + 2);
        PumpAsLoop();
        EXPECT_FALSE(::IsWindowVisible(tip));
    }
    // A press hides it; left alone it pops after five seconds.
    const POINT at = centre(form.FontField(form.m_nLayout));
    // A 100 ms rest shows the tip. The press then hides it at once.
    wt::MouseMove(at.x, at.y);
    WaitAsLoop(100);
    ASSERT_TRUE(::IsWindowVisible(tip));
    wt::MouseDown(wt::Button::Left, at.x, at.y);
    PumpAsLoop();
    EXPECT_FALSE(::IsWindowVisible(tip));
    wt::MouseUp(wt::Button::Left, at.x, at.y);
    PumpAsLoop();
    form.m_fontList.ShowWindow(SW_HIDE);
    wt::MouseMove(panel.left + 3, panel.top + 2);
    PumpAsLoop();
    // Back on the field at the point it was left, the panel's own short wait does not run again: the tip's
    // initial delay of 500 ms shows it.
    wt::MouseMove(at.x, at.y);
    // Returning to the point where the pointer left skips the panel's own short wait, so the tip's
    // 500 ms delay applies: nothing at 499 ms, shown at 500 ms.
    WaitAsLoop(499);
    EXPECT_FALSE(::IsWindowVisible(tip));
    WaitAsLoop(1);
    ASSERT_TRUE(::IsWindowVisible(tip));
    // Still shown at 4999 ms. At 5000 ms the tip closes by itself.
    WaitAsLoop(4999);
    EXPECT_TRUE(::IsWindowVisible(tip));
    WaitAsLoop(1);
    EXPECT_FALSE(::IsWindowVisible(tip));
    canvas.CommitTextInput();
}

}  // namespace
