// The rich edit control over the rich-text engine. The engine holds text, formats and selection; this file lays
// the text out with pango (sizes in twips turned into pixels at the drawing DC's dpi), draws it through a DIB
// section so any DC can take it, and turns keys, mouse and clipboard into engine edits.
#include "platform/window/RichEdit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/StrConv.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/detail/TextEngine.h"
#include "platform/richtext/RichTextDoc.h"
#include "platform/system/Clipboard.h"

namespace text = platform::gdi::text;
using richtext::CRichTextDoc;
using richtext::RichCharFormat;

namespace {

// A full RTF snapshot of the document with its selection, taken before an edit; EM_UNDO restores
// both.
struct UndoStep {
    std::string rtf;
    LONG selStart;
    LONG selEnd;
};

// Owned by the window through its extra bytes at offset 0: created on WM_NCCREATE and deleted on
// WM_NCDESTROY.
struct RichEditState {
    CRichTextDoc doc;
    COLORREF background = RGB(255, 255, 255);
    int targetWidth = -1;  // pixels; -1: the client width
    std::vector<UndoStep> undo;
    // anchor and active may be in either order; the engine always gets them sorted. Whenever the
    // engine's selection no longer matches them, SyncEnds resets them.
    LONG anchor = 0;  // the fixed end of a selection made with Shift or the mouse
    LONG active = 0;  // the moving end, where the caret is
    bool selecting = false;
    bool focus = false;
    // A range prepared by EM_FORMATRANGE without drawing, for EM_DISPLAYBAND.
    bool bandPending = false;
    // A copy of the caller's FORMATRANGE, including its DC, drawn later by EM_DISPLAYBAND.
    FORMATRANGE band;
    // The layout for line and hit queries, kept while the text, the metrics of its formats and the width stay.
    unsigned revision = 0;
    std::unique_ptr<struct Laid> measured;
    unsigned measuredRevision = 0;
    int measuredWidth = -1;
    // The character cells of the drawn layout (pixels from its top-left, one per character), kept on the same
    // terms and for the dpi they were measured at: a render and a cell query of one text measure it once.
    std::vector<RECT> cells;
    bool cellsValid = false;
    unsigned cellsRevision = 0;
    int cellsDpiX = 0;
    int cellsDpiY = 0;
    int cellsWidth = -1;
    // The picture DrawText draws on, kept from one drawing to the next of the same size.
    HBITMAP scratch = nullptr;
    HDC scratchDc = nullptr;
    void* scratchBits = nullptr;
    int scratchWidth = 0;
    int scratchHeight = 0;
    // The bitmap scratchDc held before the DIB was selected. It is put back before the DC is
    // deleted.
    HGDIOBJ scratchOld = nullptr;

    RichEditState() = default;
    // The state owns GDI handles that DropScratch frees, so copies are not allowed.
    RichEditState(const RichEditState&) = delete;
    RichEditState& operator=(const RichEditState&) = delete;
    ~RichEditState() { DropScratch(); }
    // Selects the original bitmap back into the DC before deleting it, so the DIB is no longer
    // selected when it is freed. Zeroing the sizes makes the next DrawText allocate a new picture.
    void DropScratch()
    {
        if (scratchDc) {
            SelectObject(scratchDc, scratchOld);
            DeleteDC(scratchDc);
        }
        if (scratch)
            DeleteObject(scratch);
        scratch = nullptr;
        scratchDc = nullptr;
        scratchBits = nullptr;
        scratchWidth = scratchHeight = 0;
    }
};

// Null before WM_NCCREATE and after WM_NCDESTROY.
RichEditState* StateOf(HWND h) { return reinterpret_cast<RichEditState*>(GetWindowLongPtrW(h, 0)); }

// ---- layout -----------------------------------------------------------------------------------------------

// A pango layout of the whole text with the byte offset of every character, so engine positions (characters,
// paragraph marks counted once) and pango's byte indexes convert both ways.
struct Laid {
    // Owned by this object and unreferenced in the destructor.
    PangoLayout* layout = nullptr;
    std::wstring text;
    // The UTF-8 byte offset of each character, ascending, plus a final entry for the text's end.
    // Example: the text "a€" gives {0, 1, 4}.
    std::vector<int> byteOf;  // size text + 1
    std::vector<RichCharFormat> formatOf;
    ~Laid()
    {
        if (layout)
            g_object_unref(layout);
    }
    // Positions are clamped to [0, text.size()], so out-of-range positions map to the start or to
    // the end entry.
    int ByteIndex(LONG cp) const { return byteOf[static_cast<size_t>(std::clamp<LONG>(cp, 0, static_cast<LONG>(text.size())))]; }
    // upper_bound finds the first offset above the byte, and the entry before it is the character
    // that contains the byte. With {0, 1, 4}, byte 2 lands on entry 2, so the result is character
    // 1.
    LONG CharIndex(int byte) const
    {
        const auto it = std::upper_bound(byteOf.begin(), byteOf.end(), byte);
        return static_cast<LONG>(it - byteOf.begin()) - 1;
    }
    // pango can report a negative width, hence the min and max. Floor and ceil make the cell cover
    // partly covered pixels; the result is shifted by (x, y).
    RECT Cell(LONG cp, int x, int y) const
    {
        PangoRectangle pos;
        pango_layout_index_to_pos(layout, ByteIndex(cp), &pos);
        const int l = PANGO_PIXELS_FLOOR(std::min(pos.x, pos.x + pos.width));
        const int r = PANGO_PIXELS_CEIL(std::max(pos.x, pos.x + pos.width));
        return RECT{x + l, y + PANGO_PIXELS_FLOOR(pos.y), x + r, y + PANGO_PIXELS_CEIL(pos.y + pos.height)};
    }
};

// What the layout of a text depends on besides dpi and width: the characters, and of each the face, size and the
// bold and italic effects (an empty text: the default size). Equal keys lay out alike.
struct LayoutRun {
    std::wstring text;
    std::wstring face;
    LONG height;
    DWORD effects;
    bool operator==(const LayoutRun&) const = default;
};

// Adjacent runs with the same face, size and bold/italic are merged, so changes that only touch
// colour, underline or how runs are split give equal keys.
std::vector<LayoutRun> LayoutKey(const CRichTextDoc& doc)
{
    std::vector<LayoutRun> key;
    for (const auto& run : doc.GetRuns()) {
        const RichCharFormat& f = run.format;
        const DWORD effects = f.effects & (CFE_BOLD | CFE_ITALIC);
        // Only the bold and italic bits are compared; other effects do not change the key.
        if (!key.empty() && key.back().face == f.faceName && key.back().height == f.height && key.back().effects == effects)
            key.back().text += run.text;
        else
            key.push_back(LayoutRun{run.text, f.faceName, f.height, effects});
    }
    if (key.empty())
        key.push_back(LayoutRun{L"", L"", doc.GetDefaultCharFormat().height, 0});
    return key;
}

// Scales a 0..255 channel to pango's 0..65535 range: 255 * 257 = 65535.
guint16 Channel(BYTE c) { return static_cast<guint16>(c * 257); }

// With a cairo context, the layout is tied to that context for drawing; without one, it is a
// measuring layout. Font sizes follow dpiY only.
std::unique_ptr<Laid> LayOut(const CRichTextDoc& doc, cairo_t* cr, int dpiX, int dpiY, int wrapWidth)
{
    auto laid = std::make_unique<Laid>();
    // An earlier pango_cairo_update_layout call in DrawText refreshes a context-bound layout
    // before it is shown.
    laid->layout = cr ? text::CreateLayout(cr, true) : text::CreateMeasureLayout();
    (void)dpiX;
    std::string utf8;
    const std::vector<richtext::RichTextRun> runs = doc.GetRuns();
    PangoAttrList* attrs = pango_attr_list_new();
    for (const auto& run : runs) {
        const guint start = static_cast<guint>(utf8.size());
        for (wchar_t c : run.text) {
            laid->text.push_back(c);
            laid->byteOf.push_back(static_cast<int>(utf8.size()));
            laid->formatOf.push_back(run.format);
            // Paragraph marks become '\n' for pango. Each character is converted on its own, so
            // byteOf, formatOf and text gain one entry per engine character.
            utf8 += WideToUtf8(std::wstring(1, c == L'\r' ? L'\n' : c));
        }
        const guint end = static_cast<guint>(utf8.size());
        const RichCharFormat& f = run.format;
        std::wstring family = text::FindFamily(f.faceName);
        // A face that cannot be found falls back to the generic sans-serif family.
        if (family.empty())
            family = text::ResolveGeneric("sans-serif");
        auto add = [&](PangoAttribute* a) {
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(attrs, a);
        };
        add(pango_attr_family_new(WideToUtf8(family).c_str()));
        // Twips become pixels: 240 twips (12 pt) at 96 dpi is 240 * 96 / 1440 = 16 px, with a
        // minimum of 1.
        const double px = std::max(1.0, f.height * static_cast<double>(dpiY) / 1440.0);
        add(pango_attr_size_new_absolute(static_cast<int>(px * PANGO_SCALE)));
        add(pango_attr_weight_new(f.Bold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL));
        add(pango_attr_style_new(f.Italic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL));
        if (f.Underline())
            add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        const COLORREF color = richtext::EffectiveTextColor(f);
        add(pango_attr_foreground_new(Channel(GetRValue(color)), Channel(GetGValue(color)), Channel(GetBValue(color))));
    }
    // The end entry makes ByteIndex(text.size()) valid and gives CharIndex an upper bound.
    laid->byteOf.push_back(static_cast<int>(utf8.size()));
    // An empty text still has a line of the insertion format's height.
    if (runs.empty()) {
        const RichCharFormat f = doc.GetDefaultCharFormat();
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_absolute_size(d, std::max(1.0, f.height * static_cast<double>(dpiY) / 1440.0) * PANGO_SCALE);
        pango_layout_set_font_description(laid->layout, d);
        pango_font_description_free(d);
    }
    pango_layout_set_text(laid->layout, utf8.c_str(), static_cast<int>(utf8.size()));
    pango_layout_set_attributes(laid->layout, attrs);
    pango_attr_list_unref(attrs);
    // A width of 0 or less sets no pango width, so the text does not wrap.
    if (wrapWidth > 0) {
        pango_layout_set_width(laid->layout, wrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(laid->layout, PANGO_WRAP_WORD_CHAR);
    }
    return laid;
}

// Falls back to 96 when there is no DC or the device reports no positive value.
int DpiOf(HDC dc, int index)
{
    const int dpi = dc ? GetDeviceCaps(dc, index) : 0;
    return dpi > 0 ? dpi : 96;
}

// Wrap width in pixels for the control's own display and line queries.
int WrapWidthOf(HWND h, const RichEditState* s)
{
    // Set through EM_SETTARGETDEVICE. Otherwise the client width is used, at least 1, so even a
    // zero-width window wraps.
    if (s->targetWidth >= 0)
        return s->targetWidth;
    RECT rc{};
    GetClientRect(h, &rc);
    return std::max<LONG>(1, rc.right - rc.left);
}

// Lays out at screen dpi without a cairo context. The layout is rebuilt only when the revision or
// the wrap width changed. The returned reference stays valid until a later call rebuilds it.
const Laid& MeasureLayout(HWND h, RichEditState* s)
{
    const int width = WrapWidthOf(h, s);
    if (!s->measured || s->measuredRevision != s->revision || s->measuredWidth != width) {
        HDC screen = GetDC(nullptr);
        const int dx = DpiOf(screen, LOGPIXELSX), dy = DpiOf(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        s->measured = LayOut(s->doc, nullptr, dx, dy, width);
        s->measuredRevision = s->revision;
        s->measuredWidth = width;
    }
    return *s->measured;
}

// The cell cache is keyed only on the revision, the dpi pair and the width.
bool CellsCurrent(const RichEditState* s, int dpiX, int dpiY, int width)
{
    return s->cellsValid && s->cellsRevision == s->revision && s->cellsDpiX == dpiX && s->cellsDpiY == dpiY && s->cellsWidth == width;
}

// The cells of `laid`, laid out at that dpi and width from the text as it is now.
const std::vector<RECT>& CellsOf(RichEditState* s, const Laid& laid, int dpiX, int dpiY, int width)
{
    // The caller must pass a layout built from the current text at the same dpi and width, because
    // the cache cannot tell which layout filled it. Cells are measured from origin (0, 0).
    if (!CellsCurrent(s, dpiX, dpiY, width)) {
        s->cells.resize(laid.text.size());
        for (size_t i = 0; i < laid.text.size(); ++i)
            s->cells[i] = laid.Cell(static_cast<LONG>(i), 0, 0);
        s->cellsValid = true;
        s->cellsRevision = s->revision;
        s->cellsDpiX = dpiX;
        s->cellsDpiY = dpiY;
        s->cellsWidth = width;
    }
    return s->cells;
}

// A half-open range [from, to) of character positions, with its highlight colour.
struct Selection {
    LONG from = 0;
    LONG to = 0;
    COLORREF color = 0;
};

// Draws the text into `dc` with its top-left at (x, y) pixels, `width` wide (0: no wrapping) and clipped to
// `height`: non-automatic cell backgrounds, then a selection highlight, the glyphs and a caret.
void DrawText(RichEditState* s, HDC dc, int x, int y, int width, int height, const Selection* selection, const POINT* caretAt, bool caret)
{
    // Nothing is drawn without a DC or with an empty area, and the cached picture is left as it
    // is.
    if (!dc || width <= 0 || height <= 0)
        return;
    // A picture of the same size is reused. GdiFlush finishes pending GDI drawing on it before its
    // bits are cleared.
    if (s->scratch && s->scratchWidth == width && s->scratchHeight == height) {
        // As clear as a new one: pixels the copy below cannot reach stay 0.
        GdiFlush();
        std::memset(s->scratchBits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    } else {
        s->DropScratch();
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so its first row is cairo's first row.
        bmi.bmiHeader.biHeight = -height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // If the DIB cannot be created, nothing is drawn and no scratch is kept, because
        // DropScratch has already run.
        if (!dib || !bits) {
            if (dib)
                DeleteObject(dib);
            return;
        }
        s->scratch = dib;
        s->scratchBits = bits;
        s->scratchWidth = width;
        s->scratchHeight = height;
        s->scratchDc = CreateCompatibleDC(dc);
        s->scratchOld = SelectObject(s->scratchDc, dib);
    }
    HDC mem = s->scratchDc;
    void* bits = s->scratchBits;
    // The destination's current pixels, such as the background Paint just filled, are copied in
    // first so the text is drawn over them. GdiFlush makes them visible to cairo.
    BitBlt(mem, 0, 0, width, height, dc, x, y, SRCCOPY);
    GdiFlush();
    // RGB24 with a stride of width * 4 matches the 32-bit top-down DIB row layout, so cairo draws
    // straight into the DIB's bits.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_t* cr = cairo_create(surface);
    const int dpiX = DpiOf(dc, LOGPIXELSX), dpiY = DpiOf(dc, LOGPIXELSY);
    // Laid out at the destination's dpi, so printing to a 300 dpi DC scales fonts by 300 / 1440
    // per twip.
    auto laid = LayOut(s->doc, cr, dpiX, dpiY, width);
    auto fill = [&](const RECT& r, COLORREF c) {
        cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr);
    };
    // Cell backgrounds come first, so the selection highlight and the glyphs land on top of them.
    // Paragraph marks get no background.
    for (size_t i = 0; i < laid->text.size(); ++i) {
        const RichCharFormat& f = laid->formatOf[i];
        if (!f.autoBackColor && laid->text[i] != L'\r')
            fill(CellsOf(s, *laid, dpiX, dpiY, width)[i], f.backColor);
    }
    if (selection)
        for (LONG i = selection->from; i < selection->to && i < static_cast<LONG>(laid->text.size()); ++i)
            fill(CellsOf(s, *laid, dpiX, dpiY, width)[static_cast<size_t>(i)], selection->color);
    // Black is the source only for glyphs without their own colour; each run carries a foreground
    // attribute.
    cairo_set_source_rgb(cr, 0, 0, 0);
    pango_cairo_update_layout(cr, laid->layout);
    pango_cairo_show_layout(cr, laid->layout);
    if (caret && caretAt) {
        // caretAt->x carries a character position, not a pixel; the caret is a one-pixel bar at
        // the left edge of that character's cell.
        RECT c = laid->Cell(caretAt->x, 0, 0);
        c.right = c.left + 1;
        fill(c, RGB(0, 0, 0));
    }
    cairo_destroy(cr);
    // The surface is flushed before it is destroyed and copied back, so all of cairo's writes have
    // reached the DIB.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    // The finished picture replaces the destination area it was copied from.
    BitBlt(dc, x, y, width, height, mem, 0, 0, SRCCOPY);
}

// ---- formats --------------------------------------------------------------------------------------------

RichCharFormat ToEngine(const CHARFORMAT2W& cf)
{
    // The face is read up to 32 characters without needing a terminator. Effects are masked to the
    // engine's known set. CFE_AUTOBACKCOLOR becomes a separate flag.
    RichCharFormat f;
    f.faceName = std::wstring(cf.szFaceName, wcsnlen(cf.szFaceName, 32));
    f.charSet = cf.bCharSet;
    f.pitchAndFamily = cf.bPitchAndFamily;
    f.height = cf.yHeight;
    f.textColor = cf.crTextColor;
    f.effects = cf.dwEffects & richtext::kKnownEffects;
    f.backColor = cf.crBackColor;
    f.autoBackColor = (cf.dwEffects & CFE_AUTOBACKCOLOR) != 0;
    return f;
}

// The face is cut to 31 characters, so the zero-filled 32-character array keeps a terminator. The
// mask is stored unchanged.
void FromEngine(const RichCharFormat& f, DWORD mask, CHARFORMAT2W& cf)
{
    cf.dwMask = mask;
    cf.dwEffects = f.effects | (f.autoBackColor ? CFE_AUTOBACKCOLOR : 0);
    cf.yHeight = f.height;
    cf.crTextColor = f.textColor;
    cf.bCharSet = f.charSet;
    cf.bPitchAndFamily = f.pitchAndFamily;
    std::memset(cf.szFaceName, 0, sizeof(cf.szFaceName));
    const std::wstring face = f.faceName.substr(0, 31);
    std::copy(face.begin(), face.end(), cf.szFaceName);
    cf.crBackColor = f.backColor;
}

// ---- editing --------------------------------------------------------------------------------------------

void Notify(HWND h, UINT code)
{
    // Sends WM_COMMAND with the control id and the notification code. A control without a parent
    // notifies no one.
    HWND parent = GetParent(h);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// Called before an edit. At most 100 steps are kept; the 101st push drops the oldest.
void PushUndo(RichEditState* s)
{
    LONG a = 0, b = 0;
    s->doc.GetSel(a, b);
    s->undo.push_back(UndoStep{s->doc.GetRtf(), a, b});
    constexpr size_t kUndoDepth = 100;
    if (s->undo.size() > kUndoDepth)
        s->undo.erase(s->undo.begin());
}

// Both ends are clamped into [0, character count] before the engine gets them in order.
void Select(RichEditState* s, LONG anchor, LONG active)
{
    const LONG n = s->doc.GetCharCount();
    s->anchor = std::clamp<LONG>(anchor, 0, n);
    s->active = std::clamp<LONG>(active, 0, n);
    s->doc.SetSel(std::min(s->anchor, s->active), std::max(s->anchor, s->active));
}

// Keeps the direction of a Shift or mouse selection while the engine still agrees with it. After
// EM_SETSEL or an edit, the direction resets to start and end.
void SyncEnds(RichEditState* s)
{
    LONG a = 0, b = 0;
    s->doc.GetSel(a, b);
    if (std::min(s->anchor, s->active) != a || std::max(s->anchor, s->active) != b) {
        s->anchor = a;
        s->active = b;
    }
}

// `relaid`: the text or the metrics of its formats may have changed.
void Edited(HWND h, RichEditState* s, bool relaid = true)
{
    // Format-only edits pass false, which keeps the layout caches. Every edit resets the selection
    // ends, repaints and sends EN_CHANGE.
    if (relaid)
        ++s->revision;
    LONG a = 0, b = 0;
    s->doc.GetSel(a, b);
    s->anchor = a;
    s->active = b;
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, EN_CHANGE);
}

// Replaces the selection with t; an empty t deletes it. Callers that pass true can undo the step.
void Insert(HWND h, RichEditState* s, const std::wstring& t, bool undoable)
{
    if (undoable)
        PushUndo(s);
    s->doc.ReplaceSel(t);
    Edited(h, s);
}

// Prefers CF_UNICODETEXT, read as little-endian 16-bit units up to the first zero, and otherwise
// takes CF_TEXT as UTF-8. Line breaks are then normalised to the engine's paragraph marks.
std::wstring ClipboardText(HWND h)
{
    std::wstring out;
    if (!OpenClipboard(h))
        return out;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const unsigned char*>(GlobalLock(data));
        const size_t n = GlobalSize(data);
        for (size_t i = 0; p && i + 1 < n; i += 2) {
            const unsigned c = p[i] | (p[i + 1] << 8);
            if (c == 0)
                break;
            // A high surrogate is combined with the next unit when that unit lies inside the
            // block. Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
                const unsigned lo = p[i + 2] | (p[i + 3] << 8);
                out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00)));
                i += 2;
            } else {
                out.push_back(static_cast<wchar_t>(c));
            }
        }
        GlobalUnlock(data);
    } else if (HANDLE bytes = GetClipboardData(CF_TEXT)) {
        const auto* p = static_cast<const char*>(GlobalLock(bytes));
        // strnlen stops at the block's size when the text has no terminator.
        if (p)
            out = Utf8ToWide(std::string(p, strnlen(p, GlobalSize(bytes))));
        GlobalUnlock(bytes);
    }
    CloseClipboard();
    return richtext::NormalizeParagraphMarks(out);
}

// Paragraph marks become CRLF, and the text is written as zero-terminated UTF-16LE, with
// characters above 0xFFFF split into surrogate pairs. An empty selection leaves the clipboard
// untouched.
void CopySelection(HWND h, RichEditState* s)
{
    std::wstring t = s->doc.GetSelText();
    if (t.empty() || !OpenClipboard(h))
        return;
    std::wstring crlf;
    for (wchar_t c : t)
        crlf += c == L'\r' ? std::wstring(L"\r\n") : std::wstring(1, c);
    std::vector<unsigned char> u16;
    for (wchar_t c : crlf) {
        unsigned v = static_cast<unsigned>(c);
        if (v >= 0x10000) {
            v -= 0x10000;
            const unsigned hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
            u16.insert(u16.end(), {static_cast<unsigned char>(hi), static_cast<unsigned char>(hi >> 8), static_cast<unsigned char>(lo),
                                   static_cast<unsigned char>(lo >> 8)});
        } else {
            u16.insert(u16.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
        }
    }
    u16.insert(u16.end(), {0, 0});
    // Emptying the clipboard after opening it makes this window its owner before new data is set.
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, u16.size());
    if (block) {
        std::memcpy(GlobalLock(block), u16.data(), u16.size());
        GlobalUnlock(block);
        // When SetClipboardData succeeds, the clipboard owns the block; otherwise the block is
        // freed here.
        if (!SetClipboardData(CF_UNICODETEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}

// Hit-tests the measuring layout in client pixels at screen dpi. A click past a character's middle
// puts the position after it, except on a paragraph mark, so the caret stays on the clicked line.
LONG CharFromPoint(HWND h, RichEditState* s, POINT p)
{
    const Laid* laid = &MeasureLayout(h, s);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(laid->layout, p.x * PANGO_SCALE, p.y * PANGO_SCALE, &index, &trailing);
    LONG cp = laid->CharIndex(index);
    if (trailing > 0 && cp < static_cast<LONG>(laid->text.size()) && laid->text[static_cast<size_t>(cp)] != L'\r')
        ++cp;
    return cp;
}

// Without Shift, an arrow collapses a selection to its matching edge, or else moves the caret one
// character. With Shift, the moving end shifts from the fixed anchor. Select clamps moves past
// either end.
void KeyDown(HWND h, RichEditState* s, UINT vk)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    SyncEnds(s);
    const LONG n = s->doc.GetCharCount();
    LONG a = 0, b = 0;
    s->doc.GetSel(a, b);
    auto move = [&](LONG to) {
        if (shift)
            Select(s, s->anchor, to);
        else
            Select(s, to, to);
        InvalidateRect(h, nullptr, FALSE);
    };
    switch (vk) {
    case VK_LEFT:
        // Example: selection 3..7 without Shift, Left gives caret 3; with an empty selection at 5,
        // it gives 4.
        move(!shift && a != b ? a : s->active - 1);
        break;
    case VK_RIGHT:
        move(!shift && a != b ? b : s->active + 1);
        break;
    case VK_HOME:
        move(0);
        break;
    case VK_END:
        move(n);
        break;
    case VK_DELETE:
        // Delete on an empty selection first selects the next character; at the end of the text it
        // does nothing.
        if (a == b && b < n)
            s->doc.SetSel(a, b + 1);
        s->doc.GetSel(a, b);
        if (a != b)
            Insert(h, s, L"", true);
        break;
    default:
        // Cut, paste and undo go through their messages, so they run the same handlers, including
        // the read-only checks of cut and paste.
        if (!ctrl)
            break;
        if (vk == 'A')
            Select(s, 0, n), InvalidateRect(h, nullptr, FALSE);
        else if (vk == 'C')
            CopySelection(h, s);
        else if (vk == 'X')
            SendMessageW(h, WM_CUT, 0, 0);
        else if (vk == 'V')
            SendMessageW(h, WM_PASTE, 0, 0);
        else if (vk == 'Z')
            SendMessageW(h, EM_UNDO, 0, 0);
        break;
    }
}

// The background is filled first; DrawText copies those pixels in and draws over them.
void Paint(HWND h, RichEditState* s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (dc) {
        RECT rc{};
        GetClientRect(h, &rc);
        HBRUSH brush = CreateSolidBrush(s->background);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        SyncEnds(s);
        LONG a = 0, b = 0;
        s->doc.GetSel(a, b);
        const Selection sel{a, b, GetSysColor(COLOR_HIGHLIGHT)};
        // The caret is drawn only when the control has focus and the selection is empty.
        const POINT caret{s->active, 0};
        DrawText(s, dc, 0, 0, WrapWidthOf(h, s), rc.bottom - rc.top, a != b ? &sel : nullptr, &caret, s->focus && a == b);
    }
    EndPaint(h, &ps);
}

// A null FORMATRANGE only drops a pending band. The result is the document's character count
// whether or not the text was drawn.
LONG FormatRangeMessage(HWND, RichEditState* s, WPARAM render, const FORMATRANGE* fr)
{
    if (!fr) {
        s->bandPending = false;
        return 0;
    }
    if (!fr->hdc)
        return 0;
    if (render) {
        const int dx = DpiOf(fr->hdc, LOGPIXELSX), dy = DpiOf(fr->hdc, LOGPIXELSY);
        // rc is in twips at the DC's dpi. Example: left 1440 and top 720 at 300 dpi give x = 300
        // and y = 150; the width runs to rc.right.
        const int x = MulDiv(fr->rc.left, dx, 1440), y = MulDiv(fr->rc.top, dy, 1440);
        const int w = MulDiv(fr->rc.right, dx, 1440) - x;
        int hgt = MulDiv(fr->rc.bottom, dy, 1440) - y;
        // Nothing is drawn below the DC's picture.
        BITMAP bm{};
        // With a bitmap selected into the DC, the height stops at the bitmap's last row; otherwise
        // rc.bottom decides.
        if (HGDIOBJ picture = GetCurrentObject(fr->hdc, OBJ_BITMAP); picture && GetObjectW(picture, sizeof(bm), &bm))
            hgt = std::min(hgt, static_cast<int>(bm.bmHeight) - y);
        DrawText(s, fr->hdc, x, y, w, hgt, nullptr, nullptr, false);
        s->bandPending = false;
    } else {
        s->band = *fr;
        s->bandPending = true;
    }
    return s->doc.GetCharCount();
}

LRESULT RichEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    RichEditState* s = StateOf(h);
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(new RichEditState));
        return DefWindowProcW(h, msg, wp, lp);
    }
    if (!s)
        return DefWindowProcW(h, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(h, 0, 0);
        delete s;
        return DefWindowProcW(h, msg, wp, lp);
    }
    // Read-only blocks typed characters, paste, cut, clear and the Delete key.
    const bool readOnly = (GetWindowLongW(h, GWL_STYLE) & ES_READONLY) != 0;
    switch (msg) {
    case WM_SETTEXT:
        // Null text empties the control. Undo history is cleared because the old snapshots
        // describe other text.
        s->doc.SetText(lp ? reinterpret_cast<LPCWSTR>(lp) : L"");
        s->undo.clear();
        Edited(h, s);
        return TRUE;
    case WM_GETTEXTLENGTH:
        return s->doc.GetTextLength();
    case WM_GETTEXT: {
        if (!wp || !lp)
            return 0;
        std::wstring t;
        for (wchar_t c : s->doc.GetText())
            t += c == L'\r' ? std::wstring(L"\r\n") : std::wstring(1, c);
        // wParam is the buffer size in characters, including the terminator, and each paragraph
        // mark expands to CRLF. The result is the number of characters copied.
        const size_t n = std::min(t.size(), static_cast<size_t>(wp) - 1);
        std::copy_n(t.begin(), n, reinterpret_cast<LPWSTR>(lp));
        reinterpret_cast<LPWSTR>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case EM_SETSEL:
        // The range goes to the engine unchanged, so the engine decides how to handle -1 and
        // reversed ends.
        s->doc.SetSel(static_cast<LONG>(wp), static_cast<LONG>(lp));
        SyncEnds(s);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case EM_EXSETSEL: {
        const auto* r = reinterpret_cast<const CHARRANGE*>(lp);
        if (r)
            s->doc.SetSel(r->cpMin, r->cpMax);
        SyncEnds(s);
        InvalidateRect(h, nullptr, FALSE);
        LONG a = 0, b = 0;
        s->doc.GetSel(a, b);
        // The result is the end of the selection the engine actually kept.
        return b;
    }
    case EM_GETSEL:
    case EM_EXGETSEL: {
        LONG a = 0, b = 0;
        s->doc.GetSel(a, b);
        if (msg == EM_EXGETSEL) {
            if (auto* r = reinterpret_cast<CHARRANGE*>(lp))
                *r = CHARRANGE{a, b};
            return 0;
        }
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(a);
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(b);
        // The packed result keeps only 16 bits of each position; the pointer outputs carry full
        // values.
        return MAKELONG(a, b);
    }
    case EM_REPLACESEL:
        // wParam is the undo flag: nonzero records an undo step first.
        Insert(h, s, richtext::NormalizeParagraphMarks(lp ? reinterpret_cast<LPCWSTR>(lp) : L""), wp != 0);
        return 0;
    case EM_SETCHARFORMAT: {
        const auto* cf = reinterpret_cast<const CHARFORMAT2W*>(lp);
        if (!cf)
            return 0;
        const RichCharFormat f = ToEngine(*cf);
        // SCF_ALL selects everything, formats it and restores the previous selection. Without
        // SCF_SELECTION or SCF_ALL, the insertion format changes.
        if (wp & (SCF_SELECTION | SCF_ALL)) {
            LONG a = 0, b = 0;
            s->doc.GetSel(a, b);
            if (wp & SCF_ALL)
                s->doc.SetSel(0, -1);
            s->doc.SetSelectionCharFormat(f, cf->dwMask);
            if (wp & SCF_ALL)
                s->doc.SetSel(a, b);
        } else {
            s->doc.SetDefaultCharFormat(f, cf->dwMask);
        }
        // Colours, underline and cell backgrounds leave the line breaks as they are.
        if (cf->dwMask & (CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_CHARSET))
            ++s->revision;
        InvalidateRect(h, nullptr, FALSE);
        return 1;
    }
    case EM_GETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMAT2W*>(lp);
        if (!cf)
            return 0;
        RichCharFormat f;
        // For the insertion format, every attribute is reported as valid; for the selection, the
        // engine's mask is reported.
        DWORD mask = richtext::kAllFormatMask;
        if (wp & SCF_SELECTION)
            mask = s->doc.GetSelectionCharFormat(f);
        else
            f = s->doc.GetDefaultCharFormat();
        FromEngine(f, mask, *cf);
        return mask;
    }
    case EM_STREAMOUT: {
        auto* es = reinterpret_cast<EDITSTREAM*>(lp);
        if (!es || !es->pfnCallback)
            return 0;
        std::string out;
        // Only the low byte of wParam chooses the format: SF_RTF writes RTF, anything else writes
        // the plain text as UTF-8.
        if ((wp & 0xFF) == SF_RTF)
            out = s->doc.GetRtf();
        else
            out = WideToUtf8(s->doc.GetText());
        LONG written = 0;
        es->dwError = 0;
        while (written < static_cast<LONG>(out.size())) {
            LONG done = 0;
            const LONG chunk = std::min<LONG>(4096, static_cast<LONG>(out.size()) - written);
            // Writes chunks of at most 4096 bytes and stops on an error or when the callback takes
            // nothing. The result counts the bytes actually taken.
            es->dwError = es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(out.data()) + written, chunk, &done);
            if (es->dwError || done <= 0)
                break;
            written += done;
        }
        return written;
    }
    case EM_STREAMIN: {
        auto* es = reinterpret_cast<EDITSTREAM*>(lp);
        if (!es || !es->pfnCallback)
            return 0;
        std::string in;
        std::vector<BYTE> chunk(4096);
        es->dwError = 0;
        for (;;) {
            LONG done = 0;
            // Reads 4096-byte chunks until the callback reports an error or no bytes. The count is
            // capped at the buffer size.
            es->dwError = es->pfnCallback(es->dwCookie, chunk.data(), static_cast<LONG>(chunk.size()), &done);
            if (es->dwError || done <= 0)
                break;
            in.append(reinterpret_cast<const char*>(chunk.data()), static_cast<size_t>(std::min<LONG>(done, 4096)));
        }
        if (es->dwError)
            return 0;
        // Content streamed back as it was laid out (a render that formats and restores) keeps the layout.
        const std::vector<LayoutRun> before = LayoutKey(s->doc);
        // RTF is cut at its first NUL byte. A parse failure reports -16 in dwError and returns 0,
        // leaving the undo history in place.
        if ((wp & 0xFF) == SF_RTF) {
            const size_t nul = in.find('\0');
            if (nul != std::string::npos)
                in.resize(nul);
            if (!s->doc.SetRtf(in)) {
                es->dwError = static_cast<DWORD>(-16);
                return 0;
            }
        } else {
            s->doc.SetText(Utf8ToWide(in));
        }
        s->undo.clear();
        // The revision moves only when the layout key changed, so streaming the same content back
        // keeps the cached layout and cells.
        Edited(h, s, LayoutKey(s->doc) != before);
        return static_cast<LRESULT>(in.size());
    }
    // lParam is a line width in twips at the given DC's dpi: 9360 twips at 96 dpi gives 624
    // pixels.
    case EM_SETTARGETDEVICE:
        // Line width 0 wraps at the window; a negative one (no target) too.
        s->targetWidth = lp > 0 ? MulDiv(static_cast<int>(lp), DpiOf(reinterpret_cast<HDC>(wp), LOGPIXELSX), 1440) : -1;
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case EM_FORMATRANGE:
        return FormatRangeMessage(h, s, wp, reinterpret_cast<const FORMATRANGE*>(lp));
    case EM_DISPLAYBAND:
        // Draws the range stored by a non-rendering EM_FORMATRANGE, once; without one, it draws
        // nothing and still reports success.
        if (s->bandPending) {
            FormatRangeMessage(h, s, 1, &s->band);
            s->bandPending = false;
        }
        return TRUE;
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = s->background;
        // A nonzero wParam takes the system window colour; the previous colour is returned.
        s->background = wp ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lp);
        InvalidateRect(h, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    // Both messages insert the clipboard text as one undoable step; an empty clipboard changes
    // nothing.
    case EM_PASTESPECIAL:
    case WM_PASTE:
        if (!readOnly) {
            const std::wstring t = ClipboardText(h);
            if (!t.empty())
                Insert(h, s, t, true);
        }
        return 0;
    case WM_COPY:
        CopySelection(h, s);
        return 0;
    case WM_CUT:
    case WM_CLEAR: {
        LONG a = 0, b = 0;
        s->doc.GetSel(a, b);
        // With an empty selection or a read-only control, nothing is copied or removed.
        if (a == b || readOnly)
            return 0;
        if (msg == WM_CUT)
            CopySelection(h, s);
        Insert(h, s, L"", true);
        return 0;
    }
    case EM_EMPTYUNDOBUFFER:
        s->undo.clear();
        return 0;
    case EM_CANUNDO:
        return s->undo.empty() ? FALSE : TRUE;
    case EM_UNDO:
    case WM_UNDO: {
        if (s->undo.empty())
            return FALSE;
        // Restores the snapshot and its selection. The undo itself is not recorded, so each call
        // steps one edit further back and nothing can be redone.
        const UndoStep step = std::move(s->undo.back());
        s->undo.pop_back();
        s->doc.SetRtf(step.rtf);
        s->doc.SetSel(step.selStart, step.selEnd);
        Edited(h, s);
        return TRUE;
    }
    case EM_GETLINECOUNT:
        // Lines are counted on the measuring layout, at the control's wrap width and screen dpi.
        return pango_layout_get_line_count(MeasureLayout(h, s).layout);
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_LINELENGTH: {
        const Laid* laid = &MeasureLayout(h, s);
        LONG a = 0, b = 0;
        s->doc.GetSel(a, b);
        const int lines = pango_layout_get_line_count(laid->layout);
        auto lineOfChar = [&](LONG cp) {
            int line = 0, x = 0;
            pango_layout_index_to_line_x(laid->layout, laid->ByteIndex(cp), FALSE, &line, &x);
            return line;
        };
        if (msg == EM_LINEFROMCHAR)
            return lineOfChar(static_cast<LONG>(wp) < 0 ? a : static_cast<LONG>(wp));
        // EM_LINEFROMCHAR takes a character position. EM_LINEINDEX takes a line number, and
        // EM_LINELENGTH a character position that is turned into its line; a negative value means
        // the line of the selection start.
        int line = static_cast<int>(static_cast<LONG>(wp));
        if (msg == EM_LINELENGTH)
            line = lineOfChar(line < 0 ? a : line);
        else if (line < 0)
            line = lineOfChar(a);
        // A line past the last one gives -1.
        if (line >= lines)
            return -1;
        PangoLayoutLine* l = pango_layout_get_line_readonly(laid->layout, line);
        // Line starts come from pango byte offsets, turned back into engine positions.
        const LONG start = laid->CharIndex(l->start_index);
        if (msg == EM_LINEINDEX)
            return start;
        LONG end = laid->CharIndex(l->start_index + l->length);
        if (end > start && end <= static_cast<LONG>(laid->text.size()) && laid->text[static_cast<size_t>(end - 1)] == L'\r')
            --end;
        return end - start;
    }
    case WM_CHAR: {
        // Characters typed with Ctrl held are ignored, so KeyDown's shortcuts do not also insert
        // text.
        if (readOnly || GetKeyState(VK_CONTROL) < 0)
            return 0;
        const wchar_t c = static_cast<wchar_t>(wp);
        LONG a = 0, b = 0;
        s->doc.GetSel(a, b);
        // Backspace on an empty selection first selects the previous character; at position 0 it
        // does nothing.
        if (c == VK_BACK) {
            if (a == b && a > 0)
                s->doc.SetSel(a - 1, b);
            s->doc.GetSel(a, b);
            if (a != b)
                Insert(h, s, L"", true);
        } else if (c == L'\r' || c == L'\n') {
            Insert(h, s, L"\r", true);
        } else if (c >= 0x20 || c == L'\t') {
            // Other control characters are dropped; Tab is kept, and Enter inserts a single
            // paragraph mark.
            Insert(h, s, std::wstring(1, c), true);
        }
        return 0;
    }
    case WM_KEYDOWN:
        // Read-only withholds only Delete here. Arrows still move, and the cut and paste paths
        // check read-only themselves.
        if (!readOnly || wp != VK_DELETE)
            KeyDown(h, s, static_cast<UINT>(wp));
        return 0;
    case WM_LBUTTONDOWN: {
        // Shift-click extends from the current anchor. Mouse capture lets drags outside the window
        // keep extending the selection.
        SetFocus(h);
        const LONG cp = CharFromPoint(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        SyncEnds(s);
        Select(s, (wp & MK_SHIFT) ? s->anchor : cp, cp);
        s->selecting = true;
        SetCapture(h);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->selecting) {
            // The anchor stays where the button went down; only the moving end follows the
            // pointer.
            Select(s, s->anchor, CharFromPoint(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}));
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->selecting) {
            s->selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_SETFOCUS:
        s->focus = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        // Wanting all keys keeps dialog navigation from taking Enter, Tab and the arrows.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(h, s);
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace

namespace platform::window {

void RegisterRichEditClass()
{
    // The class is registered at most once per process, even with calls from several threads. Its
    // one extra window slot holds the state pointer.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = RichEditProc;
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        wc.lpszClassName = RICHEDIT_CLASSW;
        RegisterClassExW(&wc);
    });
}

// Returns cells in range.hdc's pixels, shifted to rc's top-left. Paragraph marks are omitted, so
// entry i belongs to the i-th other character. A matching cache left by DrawText is reused.
std::vector<RECT> GetRichEditCharCells(HWND richEdit, const FORMATRANGE& range)
{
    std::vector<RECT> cells;
    RichEditState* s = StateOf(richEdit);
    if (!s || !range.hdc)
        return cells;
    const int dx = DpiOf(range.hdc, LOGPIXELSX), dy = DpiOf(range.hdc, LOGPIXELSY);
    const int x = MulDiv(range.rc.left, dx, 1440), y = MulDiv(range.rc.top, dy, 1440);
    const int w = MulDiv(range.rc.right, dx, 1440) - x;
    if (w <= 0)
        return cells;
    // When the cache does not match, the text is measured on a 1x1 image surface, laid out as
    // DrawText lays it out, so the cells match the drawn glyphs.
    if (!CellsCurrent(s, dx, dy, w)) {
        // Measured on an image surface, as DrawText lays out, so the cells match the drawn glyphs.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(surface);
        auto laid = LayOut(s->doc, cr, dx, dy, w);
        CellsOf(s, *laid, dx, dy, w);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Only cells that exist are returned when the cache is shorter than the text.
    const std::wstring text = s->doc.GetText();
    for (size_t i = 0; i < text.size() && i < s->cells.size(); ++i)
        if (text[i] != L'\r') {
            RECT cell = s->cells[i];
            OffsetRect(&cell, x, y);
            cells.push_back(cell);
        }
    return cells;
}

}  // namespace platform::window

// The class is registered first, and WS_CHILD is always added to the style.
BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    platform::window::RegisterRichEditClass();
    return CreateEx(0, RICHEDIT_CLASSW, L"", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

void CRichEditCtrl::SetSel(LONG start, LONG end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
// EM_EXGETSEL gives full 32-bit positions, unlike EM_GETSEL's packed result.
void CRichEditCtrl::GetSel(LONG& start, LONG& end) const
{
    CHARRANGE r;
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    start = r.cpMin;
    end = r.cpMax;
}
void CRichEditCtrl::ReplaceSel(LPCWSTR text, BOOL canUndo) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2W& f) { return SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&f)) != 0; }
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2W& f) const { return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&f))); }
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2W& f) { return SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f)) != 0; }
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2W& f) const { return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f))); }
long CRichEditCtrl::StreamIn(int format, EDITSTREAM& es) { return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&es))); }
long CRichEditCtrl::StreamOut(int format, EDITSTREAM& es) { return static_cast<long>(SendMessage(EM_STREAMOUT, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&es))); }
BOOL CRichEditCtrl::SetTargetDevice(HDC dc, long lineWidth) { return SendMessage(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(dc), lineWidth) != 0; }
long CRichEditCtrl::FormatRange(FORMATRANGE* range, BOOL display) { return static_cast<long>(SendMessage(EM_FORMATRANGE, display, reinterpret_cast<LPARAM>(range))); }
BOOL CRichEditCtrl::DisplayBand(LPRECT rect) { return SendMessage(EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(rect)) != 0; }
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL sysColor, COLORREF color) { return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, sysColor, color)); }
// The handler pastes clipboard text the same way WM_PASTE does.
void CRichEditCtrl::PasteSpecial(UINT clipFormat, DWORD aspect, void*)
{
    REPASTESPECIAL rp;
    rp.dwAspect = aspect;
    SendMessage(EM_PASTESPECIAL, clipFormat, reinterpret_cast<LPARAM>(&rp));
}
void CRichEditCtrl::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
BOOL CRichEditCtrl::CanUndo() const { return SendMessage(EM_CANUNDO) != 0; }
BOOL CRichEditCtrl::Undo() { return SendMessage(EM_UNDO) != 0; }
int CRichEditCtrl::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
int CRichEditCtrl::LineIndex(int line) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
int CRichEditCtrl::LineLength(int charIndex) const { return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(charIndex))); }
void CRichEditCtrl::Copy() { SendMessage(WM_COPY); }
void CRichEditCtrl::Cut() { SendMessage(WM_CUT); }
void CRichEditCtrl::Paste() { SendMessage(WM_PASTE); }
