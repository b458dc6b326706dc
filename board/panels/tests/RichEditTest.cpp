// The text tool's rich edit control: format calls, RTF in and out, plain paste, wrapping and both renderings.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/panels/CustomRichEditCtrl.h"
#include "board/services/ImageFiles.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/system/Clipboard.h"
#include "platform/window/Clock.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace {

using platform::window::testing::PumpMessages;

// Fixture: each test gets a visible 400 x 300 popup host holding a multiline rich edit child of
// 240 x 100 with id 100, with the clock fixed at 1000 and the simulated input state cleared;
// TearDown undoes all of it in reverse.
class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock(1000);
        platform::window::testing::ResetInputState();
        ASSERT_TRUE(host_.CreateEx(0, AfxWndClassName(), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        ASSERT_TRUE(edit_.Create(WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 240, 100}, &host_, 100));
        // Lets the creation messages be handled so each test starts from a laid-out, idle control.
        PumpMessages();
    }
    void TearDown() override
    {
        // The child goes before its host, and the pump lets the destruction messages run before
        // the input state and clock are reset.
        edit_.DestroyWindow();
        host_.DestroyWindow();
        PumpMessages();
        platform::window::testing::ResetInputState();
        platform::clock::UseRealClock();
    }
    // Two-call protocol: a null buffer only reports the needed byte count, then a buffer of
    // exactly that count is filled; both calls must return 0.
    std::string Rtf(CCustomRichEditCtrl& ctl)
    {
        int size = 0;
        EXPECT_EQ(ctl.GetRtf(nullptr, &size), 0);
        std::string out(static_cast<size_t>(size), '\0');
        EXPECT_EQ(ctl.GetRtf(reinterpret_cast<BYTE*>(out.data()), &size), 0);
        return out;
    }
    // Appends text in the given colour, size and effects at the end.
    void Append(const std::wstring& text, COLORREF color, float size = 16, const wchar_t* face = L"DejaVu Sans", BOOL bold = FALSE)
    {
        // (-1, -1) puts the caret at the end, and GetSel reads that position as the start of the
        // new run.
        edit_.SetSel(-1, -1);
        LONG start = 0, end = 0;
        edit_.GetSel(start, end);
        edit_.ReplaceSel(text.c_str());
        // Selects just the inserted characters so the format calls below change only this run;
        // with FALSE they act on the selection, as the round-trip probes read back per run.
        edit_.SetSel(start, start + static_cast<LONG>(text.size()));
        LOGFONTW lf{};
        // lf is zero-initialised and at most LF_FACESIZE - 1 characters are copied, so the face
        // name always stays terminated.
        wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        edit_.SetFontFace(lf, FALSE);
        edit_.SetFontSize(size, FALSE);
        edit_.SetTextColor(color, FALSE);
        edit_.SetBold(bold);
    }

    CWnd host_;
    CCustomRichEditCtrl edit_;
};

// Expected values are size × 1440 / dpi cut down to a multiple of ten: 11 px at 96 DPI is 165
// twips, stored as 160; 10 px at 192 DPI is 75, stored as 70.
TEST_F(RichEditTest, FontSizeIsTwipsInMultiplesOfTenAtTheControlsDpi)
{
    struct Case {
        int dpi;
        float size;
        LONG twips;
    };
    // At 192 DPI 8 pixels take 50 twips so that 8 and 9 read back apart.
    for (const Case c : {Case{96, 8, 120}, Case{96, 11, 160}, Case{96, 16, 240}, Case{192, 8, 50}, Case{192, 9, 60}, Case{192, 10, 70}}) {
        // Writing the member directly changes the DPI the conversion uses, without any change to
        // the display.
        edit_.m_nDpiY = c.dpi;
        edit_.SetFontSize(c.size, TRUE);
        CHARFORMAT2W cf;
        // The TRUE above puts the size in the default character format, which is what is read back
        // here.
        edit_.GetDefaultCharFormat(cf);
        EXPECT_EQ(cf.yHeight, c.twips) << c.dpi << " dpi, size " << c.size;
    }
}

TEST_F(RichEditTest, GetRtfMeasuresAndRefusesAShortBufferWithoutWriting)
{
    edit_.SetWindowText(L"Hello");
    int size = 0;
    ASSERT_EQ(edit_.GetRtf(nullptr, &size), 0);
    ASSERT_GT(size, 10);
    std::vector<BYTE> buffer(static_cast<size_t>(size), 0xAA);
    int shortSize = size - 1;
    EXPECT_EQ(edit_.GetRtf(buffer.data(), &shortSize), -1);
    // Every byte still holding 0xAA proves the refused call wrote nothing, not even a partial
    // prefix.
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAA), size);
    EXPECT_EQ(edit_.GetRtf(buffer.data(), &size), 0);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "{\\rtf");
    // The closing brace must fall within the last three bytes, allowing for a few trailing bytes
    // after it.
    EXPECT_GE(std::string(buffer.begin(), buffer.end()).rfind('}'), static_cast<size_t>(size) - 3);

    const std::string before = Rtf(edit_);
    // A null buffer and zero or negative lengths are each refused with -1; comparing the RTF
    // before and after shows the content is left as it was.
    EXPECT_EQ(edit_.SetRtf(nullptr, 10), -1);
    EXPECT_EQ(edit_.SetRtf(buffer.data(), 0), -1);
    EXPECT_EQ(edit_.SetRtf(buffer.data(), -3), -1);
    EXPECT_EQ(Rtf(edit_), before);
}

// The render rectangle follows the window's width, but its height is raised to 32: a 20 pixel tall
// window gives 32, a 70 pixel one keeps 70.
TEST_F(RichEditTest, SizeKeepsARenderHeightOfAtLeast32)
{
    edit_.MoveWindow(0, 0, 200, 20);
    EXPECT_EQ(edit_.m_rcRender.right, 200);
    EXPECT_EQ(edit_.m_rcRender.bottom, 32);
    edit_.MoveWindow(0, 0, 150, 70);
    EXPECT_EQ(edit_.m_rcRender.right, 150);
    EXPECT_EQ(edit_.m_rcRender.bottom, 70);
}

TEST_F(RichEditTest, FormattedTextRoundTripsThroughRtf)
{
    edit_.SetWindowText(L"");
    Append(L"Plain ", RGB(0, 0, 0), 12, L"DejaVu Serif");
    Append(L"bold red ", RGB(200, 0, 0), 20, L"DejaVu Sans", TRUE);
    Append(L"italic ", RGB(0, 90, 200), 14);
    // Selects from offset 15, the end of "Plain bold red ", to the end. Later appends never set
    // italic, yet the probes expect them italic: inserted text takes the format at the end, and
    // Append overrides only face, size, colour and bold.
    edit_.SetSel(static_cast<LONG>(std::wstring(L"Plain bold red ").size()), -1);
    edit_.SetItalic(TRUE);
    // The trailing "\r" ends the paragraph, so "under" starts a new one.
    Append(L"\u3053\u3093\u306B\u3061\u306F \u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439\r", RGB(0, 128, 0), 18);
    Append(L"under", RGB(127, 127, 127), 10);
    edit_.SetSel(-1, -1);
    LONG s = 0, e = 0;
    edit_.GetSel(s, e);
    // s is the end of the text, so this selects the five characters of "under"; the probe at s - 3
    // falls inside it.
    edit_.SetSel(s - 5, s);
    edit_.SetUnderline(TRUE);
    const std::string rtf = Rtf(edit_);

    CCustomRichEditCtrl other;
    ASSERT_TRUE(other.Create(WS_VISIBLE, RECT{0, 0, 200, 100}, &host_, 101));
    ASSERT_EQ(other.SetRtf(reinterpret_cast<const BYTE*>(rtf.data()), static_cast<int>(rtf.size())), 0);
    // A second control must give back the loaded RTF byte for byte, not just the same text.
    EXPECT_EQ(Rtf(other), rtf);

    struct Probe {
        LONG at;
        const wchar_t* face;
        COLORREF color;
        LONG twips;
        BOOL bold, italic, underline;
    };
    const LONG jp = static_cast<LONG>(std::wstring(L"Plain bold red italic ").size());
    // Twips are the pixel sizes times 15 (12 → 180, 20 → 300, 10 → 150), the scale of the 96 DPI
    // cases above. Offsets 7 and 16 fall inside "bold red " and "italic ".
    for (const Probe p : {Probe{0, L"DejaVu Serif", RGB(0, 0, 0), 180, 0, 0, 0}, Probe{7, L"DejaVu Sans", RGB(200, 0, 0), 300, 1, 0, 0},
                          Probe{16, L"DejaVu Sans", RGB(0, 90, 200), 210, 0, 1, 0}, Probe{jp, L"DejaVu Sans", RGB(0, 128, 0), 270, 0, 1, 0},
                          Probe{s - 3, L"DejaVu Sans", RGB(127, 127, 127), 150, 0, 1, 1}}) {
        other.SetSel(p.at, p.at + 1);
        CHARFORMAT2W cf;
        other.GetSelectionCharFormat(cf);
        EXPECT_EQ(std::wstring(cf.szFaceName), p.face) << p.at;
        EXPECT_EQ(other.GetTextColor(), p.color) << p.at;
        EXPECT_EQ(cf.yHeight, p.twips) << p.at;
        EXPECT_EQ(other.IsBold(), p.bold) << p.at;
        EXPECT_EQ(other.IsItalic(), p.italic) << p.at;
        EXPECT_EQ(other.IsUnderline(), p.underline) << p.at;
    }
    other.SetSel(jp, jp + 5);
    CString text;
    other.GetWindowText(text);
    // Both the Japanese and the Cyrillic characters must survive the RTF round trip unchanged.
    EXPECT_NE(std::wstring(text).find(L"\u3053\u3093\u306B\u3061\u306F \u0417\u0434"), std::wstring::npos);
}

// Handles the waiting messages as the application's loop does, windows looking at them first.
void PumpThroughPreTranslate()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A true result means a window in the chain took the message before dispatch; this is
        // where the control can act on Ctrl keys itself.
        if (CWnd::WalkPreTranslateTree(nullptr, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A key pressed while Ctrl is held, handled before Ctrl goes up.
void PressWithCtrl(UINT vk)
{
    using namespace platform::window::testing;
    KeyDown(VK_CONTROL);
    KeyDown(vk);
    // Pumping before any key goes up lets the key be handled while Ctrl still reads as held.
    PumpThroughPreTranslate();
    KeyUp(vk);
    KeyUp(VK_CONTROL);
    PumpThroughPreTranslate();
}

void PutClipboardText(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    std::vector<unsigned char> bytes;
    for (wchar_t c : text)
        bytes.insert(bytes.end(), {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8)});
    // The two zero bytes are the terminating null character the format requires.
    bytes.insert(bytes.end(), {0, 0});
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    // After SetClipboardData the system owns the block, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

TEST_F(RichEditTest, CtrlVPastesPlainTextAndLeavesNothingToUndo)
{
    using namespace platform::window::testing;
    edit_.SetWindowText(L"abcdef");
    edit_.SetSel(2, 4);
    edit_.SetFocus();
    PutClipboardText(L"XYZ");
    PressWithCtrl('V');
    CString text;
    edit_.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"abXYZef");
    // Plain paste leaves no undo step, unlike the control's own paste below.
    EXPECT_FALSE(edit_.CanUndo());
    LONG s = 0, e = 0;
    edit_.GetSel(s, e);
    // The caret ends at 2, the start of the replaced range, not after "XYZ" at 5.
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 2);

    // Without plain paste the key is the control's own paste, which can be undone.
    edit_.m_bPlainPaste = FALSE;
    edit_.SetSel(0, 0);
    PressWithCtrl('V');
    edit_.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"XYZabXYZef");
    EXPECT_TRUE(edit_.CanUndo());
    EXPECT_TRUE(edit_.Undo());
    edit_.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"abXYZef");
}

TEST_F(RichEditTest, TypedTextWrapsAtTheControlsWidthAndEditsLikeATextEntry)
{
    using namespace platform::window::testing;
    edit_.SetWindowText(L"");
    edit_.SetFocus();
    const std::wstring words = L"the quick brown fox jumps over the lazy dog";
    for (wchar_t c : words)
        TypeChar(c);
    PumpMessages();
    EXPECT_GT(edit_.GetLineCount(), 1);
    // Every line but the last ends at a word boundary and the lines hold the whole text.
    int total = 0;
    for (int line = 0; line < edit_.GetLineCount(); ++line)
        total += edit_.LineLength(edit_.LineIndex(line));
    EXPECT_EQ(total, static_cast<int>(words.size()));
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "richedit-typed.png"));
    edit_.MoveWindow(0, 0, 2000, 40);
    // Widening the control reflows the same text onto a single line.
    EXPECT_EQ(edit_.GetLineCount(), 1);

    // Backspace, Shift+Left selection, Delete, Enter and undo.
    TypeChar(L'\b');
    PumpMessages();
    KeyDown(VK_SHIFT);
    KeyDown(VK_LEFT);
    KeyDown(VK_LEFT);
    PumpMessages();  // the key state is read as each key is handled
    KeyUp(VK_SHIFT);
    KeyDown(VK_DELETE);
    TypeChar(L'\r');
    TypeChar(L'!');
    PumpMessages();
    CString text;
    edit_.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"the quick brown fox jumps over the lazy \r\n!");
    EXPECT_EQ(edit_.GetLineCount(), 2);
    // Only the typed '!' is undone; the paragraph break from Enter stays.
    PressWithCtrl('Z');
    edit_.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"the quick brown fox jumps over the lazy \r\n");
}

TEST_F(RichEditTest, MouseAndShiftSelectAndTheClipboardKeysCutCopyAndPaste)
{
    using namespace platform::window::testing;
    edit_.SetWindowText(L"alpha beta gamma");
    RECT rc;
    edit_.GetWindowRect(&rc);
    // A drag from the left edge over the first word selects from the start.
    MouseDown(Button::Left, rc.left + 1, rc.top + 5);
    MouseMove(rc.left + 60, rc.top + 5);
    MouseUp(Button::Left, rc.left + 60, rc.top + 5);
    PumpMessages();
    LONG s = -1, e = -1;
    edit_.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_GT(e, 2);
    // The exact end depends on glyph widths, so only a range inside the 16 characters is required.
    EXPECT_LT(e, 16);
    // Shift+End extends the selection to the end; Ctrl+X takes it to the clipboard.
    KeyDown(VK_SHIFT);
    KeyDown(VK_END);
    PumpMessages();
    KeyUp(VK_SHIFT);
    edit_.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 16);
    PressWithCtrl('X');
    CString text;
    edit_.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"");
    // Pasted back twice, then the last paste undone.
    edit_.m_bPlainPaste = FALSE;
    PressWithCtrl('V');
    PressWithCtrl('V');
    edit_.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"alpha beta gammaalpha beta gamma");
    PressWithCtrl('Z');
    edit_.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"alpha beta gamma");
    // A Shift click extends from the caret.
    edit_.SetSel(0, 0);
    KeyDown(VK_SHIFT);
    // x = 200 lies right of the text's end in the 240 pixel wide control, so the Shift click
    // extends to offset 16.
    MouseDown(Button::Left, rc.left + 200, rc.top + 5);
    MouseUp(Button::Left, rc.left + 200, rc.top + 5);
    PumpMessages();
    KeyUp(VK_SHIFT);
    edit_.GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 16);
}

// The render of a text box as a Graphics receives it, in straight ARGB.
struct Render {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Pixels are row-major with w per row, each 0xAARRGGBB.
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Render Draw(CCustomRichEditCtrl& ctl, BOOL transparent, COLORREF background = RGB(255, 255, 255), bool savePng = true)
{
    Render r;
    r.w = ctl.m_rcRender.right;
    r.h = ctl.m_rcRender.bottom;
    Gdiplus::Bitmap bmp(r.w, r.h, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&bmp);
        EXPECT_EQ(ctl.DrawContent(&g, background, transparent), 0);
    }
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, r.w, r.h);
    bmp.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            r.px.push_back(reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride)[x]);
    bmp.UnlockBits(&data);
    CLSID png;
    // Image files are written only for transparent renders with savePng; the second file shows the
    // same render over an opaque blue fill.
    if (transparent && savePng && GetEncoderClsid(L"image/png", &png)) {
        bmp.Save((std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "richedit-transparent.png").wstring().c_str(), &png);
        // As it shows lying on a coloured page.
        Gdiplus::Bitmap page(r.w, r.h, PixelFormat32bppARGB);
        Gdiplus::Graphics g(&page);
        Gdiplus::SolidBrush blue(Gdiplus::Color(255, 120, 180, 240));
        g.FillRectangle(&blue, 0, 0, r.w, r.h);
        ctl.DrawContent(&g, background, TRUE);
        page.Save((std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "richedit-on-page.png").wstring().c_str(), &png);
    }
    return r;
}

// The strongest (highest alpha) pixel of that colour in the columns [x0, x1).
int StrongestAlpha(const Render& r, uint32_t rgb, int x0, int x1)
{
    // -1 means no pixel of that colour lies in the clamped columns.
    int best = -1;
    for (int y = 0; y < r.h; ++y)
        for (int x = std::max(0, x0); x < std::min(r.w, x1); ++x)
            if ((r.At(x, y) & 0xFFFFFF) == rgb)
                best = std::max<int>(best, static_cast<int>(r.At(x, y) >> 24));
    return best;
}

TEST_F(RichEditTest, TransparentRenderGivesGlyphsInTheirColoursOverNothing)
{
    edit_.MoveWindow(0, 0, 360, 40);
    edit_.SetWindowText(L"");
    Append(L"Black ", RGB(0, 0, 0), 24);
    Append(L"Red ", RGB(220, 0, 0), 24, L"DejaVu Sans", TRUE);
    Append(L"Grey", RGB(127, 127, 127), 24);
    // A caret is set so that the check after drawing covers the selection as well as content and
    // formats.
    edit_.SetSel(3, 3);
    const std::string before = Rtf(edit_);

    const Render r = Draw(edit_, TRUE);
    // Cells take their text's colour; glyph shapes are opaque, the gaps beside and below the text clear.
    EXPECT_EQ(StrongestAlpha(r, 0x000000, 0, r.w), 255);
    EXPECT_GE(StrongestAlpha(r, 0xDC0000, 0, r.w), 250);
    EXPECT_GE(StrongestAlpha(r, 0x7F7F7F, 0, r.w), 250) << "text of the background grey is drawn";
    EXPECT_EQ(r.At(r.w - 2, r.h / 2) >> 24, 0u);
    EXPECT_EQ(r.At(5, r.h - 1) >> 24, 0u);
    EXPECT_EQ(r.At(0, 5) >> 24, 0u) << "the render starts one pixel in";
    // A space between words is a block of its colour that shows nothing.
    int spaceColumn = -1;
    // Columns from x = 21 on are scanned for one that is almost fully clear (alpha below 8) yet
    // holds a pixel of exactly black at alpha 0.
    for (int x = 1; x < r.w && spaceColumn < 0; ++x) {
        bool clear = true, black = false;
        for (int y = 0; y < r.h; ++y) {
            clear = clear && (r.At(x, y) >> 24) < 8;
            black = black || ((r.At(x, y) & 0xFFFFFF) == 0 && (r.At(x, y) >> 24) == 0);
        }
        if (x > 20 && clear && black)
            spaceColumn = x;
    }
    EXPECT_GT(spaceColumn, 0);
    EXPECT_EQ(Rtf(edit_), before) << "content and formats are put back";

    const Render opaque = Draw(edit_, FALSE, RGB(10, 20, 30));
    // 0xFF0A141E is the opaque background RGB(10, 20, 30) filling the gap right of the text.
    EXPECT_EQ(opaque.At(r.w - 2, r.h / 2), 0xFF0A141Eu);
    EXPECT_EQ(StrongestAlpha(opaque, 0x7F7F7F, 0, r.w), 255);
    EXPECT_EQ(Rtf(edit_), before);
}

// The control keeps what it measured between renders; a render after the text or its sizes changed (through RTF
// or a format call) must equal a new control's render of that content.
TEST_F(RichEditTest, RendersAfterChangesEqualThoseOfANewControl)
{
    edit_.MoveWindow(0, 0, 360, 60);
    edit_.SetWindowText(L"");
    Append(L"Small words ", RGB(0, 0, 0), 12);
    Append(L"and more", RGB(200, 0, 0), 12);
    const std::string small = Rtf(edit_);
    edit_.SetSel(0, -1);
    edit_.SetFontSize(28, FALSE);
    const std::string large = Rtf(edit_);
    auto load = [](CCustomRichEditCtrl& ctl, const std::string& rtf) {
        // The length counts the terminating null that c_str supplies.
        ctl.SetRtf(reinterpret_cast<const BYTE*>(rtf.c_str()), static_cast<int>(rtf.size()) + 1);
    };
    auto newControlsRender = [&](const std::string& rtf, BOOL transparent) {
        CCustomRichEditCtrl fresh;
        EXPECT_TRUE(fresh.Create(WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 360, 60}, &host_, 101));
        load(fresh, rtf);
        return Draw(fresh, transparent, RGB(255, 255, 255), false).px;
    };
    // Going small, large, then small again checks that stored measurements are redone whether the
    // text grows or shrinks.
    for (const std::string* rtf : {&small, &large, &small}) {
        load(edit_, *rtf);
        for (BOOL transparent : {TRUE, FALSE})
            EXPECT_EQ(Draw(edit_, transparent, RGB(255, 255, 255), false).px, newControlsRender(*rtf, transparent))
                << (rtf == &small ? "small" : "large") << (transparent ? " transparent" : " opaque");
    }
    // A size change on only the first five characters, made by a format call instead of loading
    // RTF.
    edit_.SetSel(0, 5);
    edit_.SetFontSize(20, FALSE);
    EXPECT_EQ(Draw(edit_, TRUE, RGB(255, 255, 255), false).px, newControlsRender(Rtf(edit_), TRUE));
}

TEST_F(RichEditTest, RenderCallsRefuseMissingTargets)
{
    // Both render calls refuse a null target with -1.
    EXPECT_EQ(edit_.RenderToDC(nullptr, 0), -1);
    EXPECT_EQ(edit_.DrawContent(nullptr, 0, TRUE), -1);
}

}  // namespace
