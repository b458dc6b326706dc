// Fonts and text of the device-context interface, laid out by pango and written like the other raster drawing.
#include "platform/base/StrConv.h"
#include "platform/gdi/detail/GdiCore.h"
#include "platform/gdi/detail/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>

using namespace platform::gdi::detail;
namespace text = platform::gdi::text;

namespace {

// Reads the face name up to its first terminator or LF_FACESIZE characters, whichever comes first,
// so a face array with no terminator is still read within bounds.
std::wstring FaceOf(const LOGFONTW& lf)
{
    return std::wstring(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
}

// The em size in pixels of a logical font: a negative height is the character (em) height, a positive one the
// cell height (em plus internal leading).
text::FontRequest RequestOf(const LOGFONTW& lf)
{
    text::FontRequest s;
    s.face = FaceOf(lf);
    // A zero weight means the default and becomes FW_NORMAL.
    s.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    s.italic = lf.lfItalic != 0;
    s.underline = lf.lfUnderline != 0;
    s.strikeout = lf.lfStrikeOut != 0;
    // Negative heights are taken as the em size directly, e.g. -12 gives an em of 12 pixels.
    if (lf.lfHeight < 0) {
        s.emSize = -lf.lfHeight;
    } else {
        // A zero height falls back to a 16-pixel cell.
        const double cell = lf.lfHeight > 0 ? lf.lfHeight : 16;
        // The cell size is turned into an em size by measuring the face at an em of 1000 and
        // scaling: a cell of 20 with a measured height of 1200 gives 20 * 1000 / 1200, about 16.7.
        // When the measured height is not positive, the cell size is used as the em size
        // unchanged.
        text::FontRequest probe = s;
        probe.emSize = 1000;
        const text::Metrics m = text::GetMetrics(probe);
        s.emSize = m.height > 0 ? cell * 1000.0 / m.height : cell;
    }
    return s;
}

// Falls back to the stock system font when no font is selected; the returned reference points into
// the font object, so it stays valid only while that object lives.
const LOGFONTW& DcFont(const DcObject* dc)
{
    return dc->s.font ? dc->s.font->lf : StockFont(SYSTEM_FONT)->lf;
}

// Holds one reference to a pango layout and drops it on destruction; width and height are the
// laid-out logical extents in pixels, filled in by Layout.
struct TextBox {
    PangoLayout* layout = nullptr;
    int width = 0;
    int height = 0;
    ~TextBox()
    {
        if (layout)
            g_object_unref(layout);
    }
};

// Lays out text for DrawText's rules. `wrapWidth` <= 0 means no wrapping.
void Layout(TextBox& box, PangoLayout* layout, const LOGFONTW& lf, const std::wstring& str, UINT format, int wrapWidth)
{
    // The box takes the layout's reference first, so the layout is released when the box goes
    // away.
    box.layout = layout;
    text::FontRequest req = RequestOf(lf);
    // pango copies the description into the layout, so it can be freed straight away.
    PangoFontDescription* d = text::MakeDescription(req);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    // Attributes created here carry no range of their own, so underline and strikeout cover the
    // whole text.
    PangoAttrList* attrs = pango_attr_list_new();
    if (req.underline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (req.strikeout)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    std::wstring s = str;
    // A single-line request turns CR and LF into spaces so pango makes no break; otherwise CRs are
    // dropped, so a CRLF pair gives one line break, not two.
    if (format & DT_SINGLELINE)
        std::replace_if(
            s.begin(), s.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
    else
        s.erase(std::remove(s.begin(), s.end(), L'\r'), s.end());
    // With DT_NOPREFIX the text goes in as UTF-8 unchanged; otherwise SetTextWithMnemonics sets
    // it, with its show flag cleared by DT_HIDEPREFIX, and it receives attrs before the list is
    // attached.
    if (format & DT_NOPREFIX) {
        const std::string u = WideToUtf8(s);
        pango_layout_set_text(layout, u.c_str(), static_cast<int>(u.size()));
    } else {
        text::SetTextWithMnemonics(layout, s, !(format & DT_HIDEPREFIX), attrs);
    }
    // The layout keeps its own reference to the list, so the local one is dropped.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    PangoContext* ctx = pango_layout_get_context(layout);
    // The base direction comes only from DT_RTLREADING; auto direction is turned off so the text's
    // own characters cannot override it.
    pango_context_set_base_dir(ctx, (format & DT_RTLREADING) ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    pango_layout_set_auto_dir(layout, FALSE);
    // Needed after changing the context, otherwise the layout keeps results computed under the old
    // direction.
    pango_layout_context_changed(layout);
    // Wrapping, ellipsis and alignment only act against a width, so without one the layout is as
    // wide as its longest line.
    if (wrapWidth > 0) {
        pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
        // PANGO_WRAP_WORD_CHAR breaks at words and falls back to characters for a word longer than
        // the width.
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // Word ellipsis is treated like end ellipsis; path ellipsis elides the middle.
        if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        else if (format & DT_PATH_ELLIPSIS)
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
        // When both DT_CENTER and DT_RIGHT are set, centring wins.
        const PangoAlignment a = (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                 : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                       : PANGO_ALIGN_LEFT;
        pango_layout_set_alignment(layout, a);
    }
    PangoRectangle logical;
    // Logical extents include line spacing and advance widths, not only the inked pixels.
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    box.width = logical.width;
    box.height = logical.height;
}

// A null pointer gives empty text, a negative count reads up to the terminator, and a non-negative
// count takes exactly that many characters, embedded nulls included.
std::wstring TextOf(LPCWSTR text, int count)
{
    if (!text)
        return {};
    if (count < 0)
        return std::wstring(text);
    return std::wstring(text, static_cast<size_t>(count));
}

// Every quality value other than NONANTIALIASED_QUALITY keeps antialiasing on.
bool Antialiased(const LOGFONTW& lf)
{
    return lf.lfQuality != NONANTIALIASED_QUALITY;
}

// Renders a layout at (x, y) (logical units) in the DC's text colour, with an opaque background when asked.
void Render(DcObject* dc, PangoLayout* layout, int x, int y, int w, int h, const RECT* clipLogical)
{
    // Logical coordinates become device coordinates by adding the DC offset; the clip rectangle is
    // shifted the same way before the intersection.
    const int ox = dc->OffsetX(), oy = dc->OffsetY();
    RECT area{x + ox, y + oy, x + ox + w, y + oy + h};
    if (clipLogical) {
        area.left = std::max<LONG>(area.left, clipLogical->left + ox);
        area.top = std::max<LONG>(area.top, clipLogical->top + oy);
        area.right = std::min<LONG>(area.right, clipLogical->right + ox);
        area.bottom = std::min<LONG>(area.bottom, clipLogical->bottom + oy);
    }
    // When the clipped area is empty nothing is drawn, not even the opaque background.
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    // The background covers only the clipped text box and is filled before the glyphs, so they
    // land on top of it.
    if (dc->s.bkMode == OPAQUE)
        FillDeviceRectGdi(dc, area, dc->s.bkColor);
    // Glyphs go into an alpha-only mask the size of the clipped area and are then composited in
    // the text colour, so only coverage matters and the black source just means full coverage.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, area.right - area.left, area.bottom - area.top);
    cairo_t* cr = cairo_create(mask);
    // Places the layout origin at (x + ox, y + oy) relative to the mask's corner: with x + ox = 15
    // and a clip that moves area.left to 20, the shift is -5 and the first 5 pixels of text fall
    // outside the mask.
    cairo_translate(cr, x + ox - area.left, y + oy - area.top);
    // Brings the layout in line with this cairo context before showing it.
    pango_cairo_update_layout(cr, layout);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    CompositeMaskGdi(dc, mask, area.left, area.top, dc->s.textColor);
    cairo_surface_destroy(mask);
}

// Builds the layout on a throwaway 1x1 context that is destroyed before returning; the caller owns
// the returned reference, and Render updates the layout to its own context before drawing.
PangoLayout* NewLayout(const LOGFONTW& lf)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    PangoLayout* layout = text::CreateLayout(cr, Antialiased(lf));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return layout;
}

} // namespace

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName)
{
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Boolean arguments are stored as 0 or 1; the other DWORD arguments are cut to their low byte.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // Copies at most LF_FACESIZE - 1 characters; CreateFontIndirectW then forces a terminator in
    // the last slot.
    if (faceName)
        std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font)
        return nullptr;
    auto* f = new FontObject();
    f->lf = *font;
    // Forces termination so the face is always read as at most LF_FACESIZE - 1 characters.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(f));
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return CLR_INVALID;
    const COLORREF old = dc->s.textColor;
    // Only the RGB bytes are kept: 0x01FF0000 is stored as 0x00FF0000. The previous colour is
    // returned, or CLR_INVALID for an unknown DC.
    dc->s.textColor = color & 0x00FFFFFF;
    return old;
}

COLORREF GetTextColor(HDC hdc)
{
    DcObject* dc = ToDc(hdc);
    return dc ? dc->s.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return CLR_INVALID;
    const COLORREF old = dc->s.bkColor;
    dc->s.bkColor = color & 0x00FFFFFF;
    return old;
}

COLORREF GetBkColor(HDC hdc)
{
    DcObject* dc = ToDc(hdc);
    return dc ? dc->s.bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    DcObject* dc = ToDc(hdc);
    // Modes other than TRANSPARENT and OPAQUE are refused with 0 and leave the DC unchanged.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int old = dc->s.bkMode;
    dc->s.bkMode = mode;
    return old;
}

int GetBkMode(HDC hdc)
{
    DcObject* dc = ToDc(hdc);
    return dc ? dc->s.bkMode : 0;
}

int DrawTextW(HDC hdc, LPCWSTR textIn, int count, LPRECT rc, UINT format)
{
    DcObject* dc = ToDc(hdc);
    // Nothing is measured or drawn for a null text pointer, even when count is 0.
    if (!dc || !rc || !textIn)
        return 0;
    const std::wstring str = TextOf(textIn, count);
    const LOGFONTW& lf = DcFont(dc);
    const int rectW = rc->right - rc->left;
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    const bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
    const bool calc = (format & DT_CALCRECT) != 0;
    // Alignment and ellipsis work inside the rectangle's width; a measuring call without wrapping does not.
    const int layoutWidth = (wrap || ((format & (DT_CENTER | DT_RIGHT)) && !calc) || (ellipsis && !calc)) ? rectW : 0;
    TextBox box;
    Layout(box, NewLayout(lf), lf, str, format, layoutWidth);
    // A measuring call draws nothing. With wrapping the width stays and only the bottom moves;
    // otherwise the right edge is fitted too. For example, rc at (10, 20) with a 50 x 16 box
    // becomes right 60, bottom 36, and 16 is returned.
    if (calc) {
        if (!wrap)
            rc->right = rc->left + box.width;
        rc->bottom = rc->top + box.height;
        return box.height;
    }
    int x = rc->left;
    // DT_CENTER or DT_RIGHT reach this path only when the rectangle has no positive width, since
    // otherwise pango aligns within it: with a zero-width rectangle, 40-pixel centred text starts
    // 20 pixels left of rc->left.
    if (layoutWidth <= 0) {
        if (format & DT_CENTER)
            x = rc->left + (rectW - box.width) / 2;
        else if (format & DT_RIGHT)
            x = rc->right - box.width;
    }
    int y = rc->top;
    // Vertical centring and bottom alignment apply only to single-line text; multi-line text
    // always starts at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rc->top + (rc->bottom - rc->top - box.height) / 2;
        else if (format & DT_BOTTOM)
            y = rc->bottom - box.height;
    }
    // With a layout width the whole rectangle width is rendered, so lines that pango centred or
    // right-aligned inside it are not cut off.
    const int w = layoutWidth > 0 ? layoutWidth : box.width;
    Render(dc, box.layout, x, y, w, box.height, (format & DT_NOCLIP) ? nullptr : rc);
    // For vertically placed text the result counts from the rectangle's top: a 30-pixel rectangle
    // with 16-pixel text centred gives an offset of 7 and returns 23.
    if (format & (DT_VCENTER | DT_BOTTOM))
        return y - rc->top + box.height;
    return box.height;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR textIn, int count)
{
    DcObject* dc = ToDc(hdc);
    // Unlike DrawTextW, a negative count is refused rather than read to the terminator.
    if (!dc || !textIn || count < 0)
        return FALSE;
    const LOGFONTW& lf = DcFont(dc);
    TextBox box;
    // The text goes out as one line with no prefix handling or wrapping, its top left corner at
    // (x, y), with no clip rectangle passed to Render.
    Layout(box, NewLayout(lf), lf, TextOf(textIn, count), DT_SINGLELINE | DT_NOPREFIX, 0);
    Render(dc, box.layout, x, y, box.width, box.height, nullptr);
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR textIn, int count, LPSIZE size)
{
    DcObject* dc = ToDc(hdc);
    // A null text is accepted only with a count of 0, which measures as empty.
    if (!dc || !size || (!textIn && count > 0) || count < 0)
        return FALSE;
    const LOGFONTW& lf = DcFont(dc);
    TextBox box;
    Layout(box, NewLayout(lf), lf, TextOf(textIn, count), DT_SINGLELINE | DT_NOPREFIX, 0);
    // The height comes from the font metrics, not the layout, so every string, an empty one
    // included, gets the same line height.
    const text::Metrics m = text::GetMetrics(RequestOf(lf));
    size->cx = box.width;
    size->cy = static_cast<LONG>(std::lround(m.height));
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !tm)
        return FALSE;
    const LOGFONTW& lf = DcFont(dc);
    const text::FontRequest req = RequestOf(lf);
    const text::Metrics m = text::GetMetrics(req);
    *tm = TEXTMETRICW();
    tm->tmAscent = static_cast<LONG>(std::lround(m.ascent));
    tm->tmDescent = static_cast<LONG>(std::lround(m.descent));
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    // Internal leading is the part of the height above the em size: ascent 13, descent 3 and em 12
    // give 4. Negative results are clamped to 0, as is external leading.
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - static_cast<LONG>(std::lround(req.emSize)));
    tm->tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(m.lineSpacing)) - tm->tmHeight);
    tm->tmAveCharWidth = static_cast<LONG>(std::lround(m.averageCharWidth));
    tm->tmMaxCharWidth = static_cast<LONG>(std::lround(m.maxCharWidth));
    tm->tmWeight = req.weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    // Scalable outline font; the low bit set means variable pitch.
    tm->tmPitchAndFamily = static_cast<BYTE>(0x02 | 0x04 | ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH ? 0 : 0x01) |
                                             (lf.lfPitchAndFamily & 0xF0));
    // A default character set is reported as ANSI_CHARSET.
    tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return 0;
    const std::wstring f = FaceOf(DcFont(dc));
    // Without a buffer the result is the length needed, including the terminator.
    if (!face)
        return static_cast<int>(f.size()) + 1;
    if (count <= 0)
        return 0;
    // The copy is cut to count - 1 characters and terminated, and the result excludes the
    // terminator: a 10-character face with count 5 copies 4 and returns 4.
    const size_t n = std::min<size_t>(f.size(), static_cast<size_t>(count - 1));
    std::wmemcpy(face, f.c_str(), n);
    face[n] = 0;
    return static_cast<int>(n);
}

int EnumFontFamiliesExW(HDC hdc, LOGFONTW* filter, FONTENUMPROCW proc, LPARAM lParam, DWORD)
{
    if (!ToDc(hdc) || !filter || !proc)
        return 0;
    const std::wstring wanted = FaceOf(*filter);
    // Starts at 1 so a run that calls back for nothing reports success.
    int last = 1;
    for (const std::wstring& family : text::InstalledFamilies()) {
        if (family.size() >= LF_FACESIZE)
            continue; // a face name must fit the logical font
        // With a face given, only the installed family that FindFamily resolves it to is reported;
        // an empty face lists all families.
        if (!wanted.empty() && text::FindFamily(wanted) != family)
            continue;
        ENUMLOGFONTEXW elf;
        std::wcsncpy(elf.elfLogFont.lfFaceName, family.c_str(), LF_FACESIZE - 1);
        std::wcsncpy(elf.elfFullName, family.c_str(), LF_FULLFACESIZE - 1);
        std::wcsncpy(elf.elfStyle, L"Regular", LF_FACESIZE - 1);
        std::wcsncpy(elf.elfScript, L"Western", LF_FACESIZE - 1);
        // Every family is reported as a regular 16-pixel variable-pitch face, with metrics
        // measured at an em of 16.
        elf.elfLogFont.lfHeight = 16;
        elf.elfLogFont.lfWeight = FW_NORMAL;
        elf.elfLogFont.lfCharSet = filter->lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : filter->lfCharSet;
        elf.elfLogFont.lfOutPrecision = OUT_STROKE_PRECIS;
        elf.elfLogFont.lfClipPrecision = 2;
        elf.elfLogFont.lfQuality = 1;
        elf.elfLogFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        TEXTMETRICW tm;
        text::FontRequest req;
        req.face = family;
        req.emSize = 16;
        const text::Metrics m = text::GetMetrics(req);
        tm.tmAscent = static_cast<LONG>(std::lround(m.ascent));
        tm.tmDescent = static_cast<LONG>(std::lround(m.descent));
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmAveCharWidth = static_cast<LONG>(std::lround(m.averageCharWidth));
        tm.tmMaxCharWidth = static_cast<LONG>(std::lround(m.maxCharWidth));
        tm.tmWeight = FW_NORMAL;
        tm.tmPitchAndFamily = 0x07 | FF_SWISS;
        tm.tmCharSet = elf.elfLogFont.lfCharSet;
        // A callback result of 0 ends the enumeration, and the last result becomes the function's
        // return value.
        last = proc(&elf.elfLogFont, &tm, TRUETYPE_FONTTYPE, lParam);
        if (last == 0)
            break;
    }
    return last;
}
