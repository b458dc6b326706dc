// Font families, fonts, string formats and the graphics' text drawing and measuring.
#include "platform/base/StrConv.h"
#include "platform/gdi/detail/GdiCore.h"
#include "platform/gdi/detail/GraphicsImpl.h"
#include "platform/gdi/detail/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace Gdiplus {
namespace text = platform::gdi::text;
namespace {

// Returns device pixels per unit at the given dpi. For example, a point at 96 dpi is 96 / 72 ≈
// 1.333 pixels, and document units are 1/300 inch. Units without a case, such as pixel or world,
// return 1.
double UnitFactor(Unit unit, double dpi)
{
    switch (unit) {
    case UnitPoint:
        return dpi / 72.0;
    case UnitInch:
        return dpi;
    case UnitDocument:
        return dpi / 300.0;
    case UnitMillimeter:
        return dpi / 25.4;
    default:
        return 1.0;
    }
}

text::FontRequest RequestFor(const Font& font, double emSize)
{
    text::FontRequest s;
    s.face = font.FaceName();
    s.emSize = emSize;
    // Bold maps to weight 700 and anything else to 400. The other style bits are copied across as
    // flags.
    s.weight = (font.GetStyle() & FontStyleBold) ? 700 : 400;
    s.italic = (font.GetStyle() & FontStyleItalic) != 0;
    s.underline = (font.GetStyle() & FontStyleUnderline) != 0;
    s.strikeout = (font.GetStyle() & FontStyleStrikeout) != 0;
    return s;
}

// A string laid out for a rectangle (or a point when the rectangle has no extent) in world units.
struct StringLayout {
    // This field holds one reference to the layout, which the destructor releases.
    PangoLayout* layout = nullptr;
    double x = 0; // where pango's (0, 0) goes
    double y = 0;
    RectF box; // what the text occupies, padding included
    bool clip = false;
    RectF clipRect;
    int lines = 0;
    // This is the string length after the cut at the first zero, whether or not all of it fits the
    // rectangle.
    int codepoints = 0;
    ~StringLayout()
    {
        if (layout)
            g_object_unref(layout);
    }
};

// out.layout is set first so the destructor releases the layout on every path. The function sets
// the font, attributes, text and direction, then wrapping and ellipsizing. From pango's logical
// extents it computes where the pango origin must go and the box the text occupies, padding
// included.
void BuildLayout(StringLayout& out, PangoLayout* layout, const WCHAR* string, INT length, const Font& font,
                 double emWorld, const RectF& rect, const StringFormat* fmt)
{
    out.layout = layout;
    const StringFormat def;
    const StringFormat& f = fmt ? *fmt : def;
    // A negative length means the string ends at its terminating zero.
    std::wstring str = length < 0 ? std::wstring(string) : std::wstring(string, static_cast<size_t>(length));
    // A string ends at its first zero, as the system's strings do.
    if (const size_t z = str.find(L'\0'); z != std::wstring::npos)
        str.resize(z);

    PangoFontDescription* desc = text::MakeDescription(RequestFor(font, emWorld));
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.GetStyle() & FontStyleUnderline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.GetStyle() & FontStyleStrikeout)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    if (f.GetHotkeyPrefix() != HotkeyPrefixNone)
        text::SetTextWithMnemonics(layout, str, f.GetHotkeyPrefix() == HotkeyPrefixShow, attrs);
    else
        pango_layout_set_text(layout, WideToUtf8(str).c_str(), -1);
    pango_layout_set_attributes(layout, attrs);
    // pango_layout_set_attributes takes its own reference, so the local reference is dropped here.
    pango_attr_list_unref(attrs);

    const bool rtl = (f.GetFormatFlags() & StringFormatFlagsDirectionRightToLeft) != 0;
    PangoContext* ctx = pango_layout_get_context(layout);
    // The base direction comes from the format flag rather than from the text, because
    // auto-direction is switched off. pango_layout_context_changed makes the layout pick up the
    // changed context.
    pango_context_set_base_dir(ctx, rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    pango_layout_set_auto_dir(layout, FALSE);
    pango_layout_context_changed(layout);

    // The default format keeps a sixth of the em free on either side; the typographic one does not.
    const double pad = f.Typographic() ? 0.0 : emWorld / 6.0;
    const bool hasWidth = rect.Width > 0;
    const bool hasHeight = rect.Height > 0;
    const bool noWrap = (f.GetFormatFlags() & StringFormatFlagsNoWrap) != 0;
    if (hasWidth && !noWrap) {
        // The wrap width is the rectangle minus both paddings, with a minimum of 1 unit. For
        // example, width 100 with pad 2 wraps at 96. The value is converted to pango units through
        // PANGO_SCALE.
        pango_layout_set_width(layout, static_cast<int>(std::max(1.0, rect.Width - 2 * pad) * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    const StringTrimming trim = f.GetTrimming();
    // Ellipsizing needs a width. With NoWrap, the width is set here only so that one line can be
    // shortened. When wrapping, a height also limits how many lines are kept before the ellipsis.
    if (hasWidth && (trim == StringTrimmingEllipsisCharacter || trim == StringTrimmingEllipsisWord ||
                     trim == StringTrimmingEllipsisPath)) {
        if (noWrap)
            pango_layout_set_width(layout, static_cast<int>(std::max(1.0, rect.Width - 2 * pad) * PANGO_SCALE));
        pango_layout_set_ellipsize(layout,
                                   trim == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
        if (hasHeight && !noWrap)
            pango_layout_set_height(layout, static_cast<int>(rect.Height * PANGO_SCALE));
    }
    StringAlignment align = f.GetAlignment();
    if (rtl && align != StringAlignmentCenter)
        align = align == StringAlignmentNear ? StringAlignmentFar : StringAlignmentNear;
    pango_layout_set_alignment(layout, align == StringAlignmentCenter ? PANGO_ALIGN_CENTER
                                       : align == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);

    PangoRectangle logical;
    // Only the logical extents are read. lx can be non-zero when pango aligns lines within its
    // width, so it is subtracted when placing the origin.
    pango_layout_get_extents(layout, nullptr, &logical);
    const double lx = logical.x / static_cast<double>(PANGO_SCALE);
    const double lw = logical.width / static_cast<double>(PANGO_SCALE);
    const double lh = logical.height / static_cast<double>(PANGO_SCALE);
    const double boxW = lw + 2 * pad;

    // Horizontal placement of the text box.
    double boxX;
    // This branch is also taken when a NoWrap ellipsized layout has a width set, so pango's
    // alignment inside that width is used.
    if (hasWidth && pango_layout_get_width(layout) > 0) {
        // Pango aligned the lines inside the wrapping width; its (0, 0) sits after the left padding.
        out.x = rect.X + pad;
        boxX = out.x + lx - pad;
    } else if (hasWidth) {
        boxX = align == StringAlignmentCenter ? rect.X + (rect.Width - boxW) / 2
               : align == StringAlignmentFar  ? rect.GetRight() - boxW
                                              : rect.X;
        out.x = boxX + pad - lx;
    } else {
        // From a point: near starts there, centre is centred on it, far ends there.
        boxX = align == StringAlignmentCenter ? rect.X - boxW / 2
               : align == StringAlignmentFar  ? rect.X - boxW
                                              : rect.X;
        out.x = boxX + pad - lx;
    }
    double boxY = rect.Y;
    const StringAlignment lineAlign = f.GetLineAlignment();
    // With a height, the line alignment places the block top, centre or bottom inside the
    // rectangle. Without one, it places the block below, on, or above the point.
    if (hasHeight)
        boxY = lineAlign == StringAlignmentCenter ? rect.Y + (rect.Height - lh) / 2
               : lineAlign == StringAlignmentFar  ? rect.GetBottom() - lh
                                                  : rect.Y;
    else if (lineAlign == StringAlignmentCenter)
        boxY = rect.Y - lh / 2;
    else if (lineAlign == StringAlignmentFar)
        boxY = rect.Y - lh;
    // Subtracting logical.y makes the top of pango's logical box land exactly at boxY.
    out.y = boxY - logical.y / static_cast<double>(PANGO_SCALE);
    double w = boxW;
    // Only a wrapping layout's reported width is capped at the rectangle width. The height is
    // never capped.
    if (hasWidth && !noWrap)
        w = std::min<double>(w, rect.Width);
    out.box = RectF(static_cast<REAL>(boxX), static_cast<REAL>(boxY), static_cast<REAL>(w), static_cast<REAL>(lh));
    // Clipping applies only to a rectangle that has both extents, unless the format sets NoClip.
    out.clip = hasWidth && hasHeight && !(f.GetFormatFlags() & StringFormatFlagsNoClip);
    out.clipRect = rect;
    // An empty string reports zero lines instead of pango's line count.
    out.lines = str.empty() ? 0 : pango_layout_get_line_count(layout);
    out.codepoints = static_cast<int>(str.size());
}

double EmWorld(const Font& font, const GraphicsImpl* impl)
{
    // Without a graphics, 96 dpi is assumed.
    const double dpi = impl ? impl->dpiY : 96.0;
    // For example, 12 points at 96 dpi gives 16 pixels. With a page factor of 2 that becomes 8
    // world units.
    double em = font.GetSize() * UnitFactor(font.GetUnit(), dpi);
    // Sizes in a physical unit are device sizes: divide the page scaling out, as it is applied again when drawing.
    if (impl && font.GetUnit() != UnitWorld)
        em /= impl->PageFactor(true);
    return em;
}

} // namespace

// ---- FontFamily ---------------------------------------------------------------------------------------------

FontFamily::FontFamily() = default;

FontFamily::FontFamily(const WCHAR* name, const FontCollection*)
{
    // A null or empty name leaves the family unnamed, with InvalidParameter recorded.
    if (!name || !*name) {
        m_lastStatus = InvalidParameter;
        return;
    }
    const std::wstring found = text::FindFamily(name);
    m_available = !found.empty();
    // An unresolved name is kept as given, and FontFamilyNotFound is recorded.
    m_name = m_available ? found : std::wstring(name);
    if (!m_available)
        m_lastStatus = FontFamilyNotFound;
}

static const FontFamily* Generic(const char* fc)
{
    // Each generic family is allocated once by its function-local static below and kept for the
    // life of the process.
    return new FontFamily(text::ResolveGeneric(fc).c_str());
}

const FontFamily* FontFamily::GenericSansSerif()
{
    static const FontFamily* f = Generic("sans-serif");
    return f;
}

const FontFamily* FontFamily::GenericSerif()
{
    static const FontFamily* f = Generic("serif");
    return f;
}

const FontFamily* FontFamily::GenericMonospace()
{
    static const FontFamily* f = Generic("monospace");
    return f;
}

Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], LANGID) const
{
    if (!name)
        return InvalidParameter;
    std::wcsncpy(name, m_name.c_str(), LF_FACESIZE - 1);
    name[LF_FACESIZE - 1] = 0;
    return Ok;
}

namespace {
// Metrics are requested at an em of 2048, so the ascent, descent and spacing come out on the same
// scale as GetEmHeight. For example, an ascent of 0.9 em reads as 1843.
constexpr double kDesignEm = 2048;
text::Metrics DesignMetrics(const std::wstring& face, INT style)
{
    text::FontRequest s;
    s.face = face;
    s.emSize = kDesignEm;
    s.weight = (style & FontStyleBold) ? 700 : 400;
    s.italic = (style & FontStyleItalic) != 0;
    return text::GetMetrics(s);
}
} // namespace

WORD FontFamily::GetEmHeight(INT) const
{
    return static_cast<WORD>(kDesignEm);
}
WORD FontFamily::GetCellAscent(INT style) const
{
    return static_cast<WORD>(std::lround(DesignMetrics(m_name, style).ascent));
}
WORD FontFamily::GetCellDescent(INT style) const
{
    return static_cast<WORD>(std::lround(DesignMetrics(m_name, style).descent));
}
WORD FontFamily::GetLineSpacing(INT style) const
{
    return static_cast<WORD>(std::lround(DesignMetrics(m_name, style).lineSpacing));
}

// ---- Font -----------------------------------------------------------------------------------------------------

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) : m_size(emSize), m_style(style), m_unit(unit)
{
    // !(emSize > 0) also rejects NaN. On failure, the font falls back to the sans-serif face with
    // InvalidParameter recorded.
    if (!family || !(emSize > 0) || unit == UnitDisplay) {
        m_lastStatus = InvalidParameter;
        m_face = L"sans-serif";
        return;
    }
    m_face = family->Name();
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection*)
    : m_size(emSize), m_style(style), m_unit(unit)
{
    if (!familyName || !(emSize > 0) || unit == UnitDisplay) {
        m_lastStatus = InvalidParameter;
        m_face = L"sans-serif";
        return;
    }
    const std::wstring found = text::FindFamily(familyName);
    m_face = found.empty() ? std::wstring(familyName) : found;
}

// Converts a LOGFONTW into a world-unit font. Weights of FW_SEMIBOLD and above count as bold.
void Font::InitFromLogFont(HDC hdc, const LOGFONTW& lf)
{
    int dpiX = 96, dpiY = 96;
    platform::gdi::detail::GetDcDpi(hdc, dpiX, dpiY);
    const std::wstring face(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
    const std::wstring found = text::FindFamily(face);
    m_face = found.empty() ? face : found;
    m_style = (lf.lfWeight >= FW_SEMIBOLD ? FontStyleBold : 0) | (lf.lfItalic ? FontStyleItalic : 0) |
              (lf.lfUnderline ? FontStyleUnderline : 0) | (lf.lfStrikeOut ? FontStyleStrikeout : 0);
    m_unit = UnitWorld;
    // A negative height is taken directly as the em size in pixels.
    if (lf.lfHeight < 0) {
        m_size = static_cast<REAL>(-lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height: take the em out of it.
        text::FontRequest s;
        s.face = m_face;
        s.emSize = 1000;
        const text::Metrics m = text::GetMetrics(s);
        // The cell-to-em ratio is measured at em 1000. For example, a 20-pixel cell with a metric
        // height of 1150 gives 20 × 1000 / 1150 ≈ 17.4. A zero metric falls back to the raw
        // height.
        m_size = static_cast<REAL>(m.height > 0 ? lf.lfHeight * 1000.0 / m.height : lf.lfHeight);
    } else {
        // A zero height means 12 points at the DC's vertical dpi. For example, 96 dpi gives 16.
        m_size = static_cast<REAL>(12.0 * dpiY / 72.0);
    }
}

Font::Font(HDC hdc, const LOGFONTW* logfont)
{
    if (!logfont) {
        m_lastStatus = InvalidParameter;
        m_face = L"sans-serif";
        m_size = 12;
        return;
    }
    InitFromLogFont(hdc, *logfont);
}

Font::Font(HDC hdc, HFONT hfont)
{
    LOGFONTW lf;
    // Anything other than a full LOGFONTW from GetObjectW is treated as an invalid font.
    if (!hfont || GetObjectW(hfont, sizeof(lf), &lf) != sizeof(lf)) {
        m_lastStatus = InvalidParameter;
        m_face = L"sans-serif";
        m_size = 12;
        return;
    }
    InitFromLogFont(hdc, lf);
}

// Uses the font currently selected into the DC.
Font::Font(HDC hdc) : Font(hdc, static_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT))) {}

Status Font::GetFamily(FontFamily* family) const
{
    if (!family)
        return InvalidParameter;
    *family = FontFamily(m_face.c_str());
    return Ok;
}

REAL Font::EmPixels(REAL dpi) const
{
    return static_cast<REAL>(m_size * UnitFactor(m_unit, dpi));
}

REAL Font::GetHeight(REAL dpi) const
{
    text::FontRequest s = RequestFor(*this, EmPixels(dpi));
    // Returns the line spacing of the font at its em size in pixels for the given dpi.
    return static_cast<REAL>(text::GetMetrics(s).lineSpacing);
}

REAL Font::GetHeight(const Graphics* graphics) const
{
    const GraphicsImpl* impl = GdiplusAccess::Impl(graphics);
    // Goes through EmWorld, so the height is in the graphics' world units, with page scaling taken
    // into account.
    text::FontRequest s = RequestFor(*this, EmWorld(*this, impl));
    return static_cast<REAL>(text::GetMetrics(s).lineSpacing);
}

Status Font::GetLogFontW(const Graphics* g, LOGFONTW* lf) const
{
    if (!lf)
        return InvalidParameter;
    *lf = LOGFONTW();
    const REAL dpi = g ? g->GetDpiY() : 96.0f;
    // The negative height follows the LOGFONT convention that the value is the em height rather
    // than the cell height.
    lf->lfHeight = -static_cast<LONG>(std::lround(EmPixels(dpi)));
    lf->lfWeight = (m_style & FontStyleBold) ? FW_BOLD : FW_NORMAL;
    lf->lfItalic = (m_style & FontStyleItalic) ? 1 : 0;
    lf->lfUnderline = (m_style & FontStyleUnderline) ? 1 : 0;
    lf->lfStrikeOut = (m_style & FontStyleStrikeout) ? 1 : 0;
    lf->lfCharSet = DEFAULT_CHARSET;
    // At most LF_FACESIZE - 1 characters are copied. The zeroed struct supplies the terminator.
    std::wcsncpy(lf->lfFaceName, m_face.c_str(), LF_FACESIZE - 1);
    return Ok;
}

// ---- StringFormat -----------------------------------------------------------------------------------------------

const StringFormat* StringFormat::GenericDefault()
{
    static const StringFormat* f = new StringFormat();
    return f;
}

const StringFormat* StringFormat::GenericTypographic()
{
    static const StringFormat* f = [] {
        auto* s =
            new StringFormat(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
        // The typographic format has no padding, because BuildLayout checks Typographic. It also
        // has no trimming.
        s->m_typographic = true;
        s->m_trimming = StringTrimmingNone;
        return s;
    }();
    return f;
}

// ---- Graphics text --------------------------------------------------------------------------------------------

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                            const StringFormat* format, const Brush* brush)
{
    // A null string, font or brush, or a non-positive or NaN size, fails with InvalidParameter.
    // Antialiasing is off only for the two single-bit-per-pixel hints.
    if (!string || !font || !brush || !(font->GetSize() > 0))
        return m_impl->Fail(InvalidParameter);
    const bool aa = m_impl->st.textHint != TextRenderingHintSingleBitPerPixel &&
                    m_impl->st.textHint != TextRenderingHintSingleBitPerPixelGridFit;
    if (!m_impl->Begin(false, aa))
        return m_impl->Fail(InvalidParameter);
    cairo_t* cr = m_impl->cr;
    StringLayout sl;
    BuildLayout(sl, text::CreateLayout(cr, aa), string, length, *font, EmWorld(*font, m_impl.get()), layoutRect,
                format);
    // The layout-rectangle clip is added to the cairo context after Begin and before End.
    if (sl.clip) {
        cairo_rectangle(cr, sl.clipRect.X, sl.clipRect.Y, sl.clipRect.Width, sl.clipRect.Height);
        cairo_clip(cr);
    }
    // When the brush cannot become a cairo source, nothing is drawn but Ok is still returned.
    if (SetBrushSource(cr, brush)) {
        cairo_move_to(cr, sl.x, sl.y);
        pango_cairo_show_layout(cr, sl.layout);
    }
    m_impl->End();
    return Ok;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush)
{
    // A zero-size rectangle sends BuildLayout down its point-placement branches, with the default
    // format.
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush)
{
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               const StringFormat* format, RectF* boundingBox, INT* codepointsFitted,
                               INT* linesFilled) const
{
    if (!string || !font || !boundingBox)
        return m_impl->Fail(InvalidParameter);
    StringLayout sl;
    // Uses a measuring layout instead of the graphics' cairo context, but the em size still comes
    // from the graphics' dpi and page scaling. The box includes the padding, and codepointsFitted
    // is the full length after the cut at the first zero.
    BuildLayout(sl, text::CreateMeasureLayout(), string, length, *font, EmWorld(*font, m_impl.get()), layoutRect,
                format);
    *boundingBox = sl.box;
    if (codepointsFitted)
        *codepointsFitted = sl.codepoints;
    if (linesFilled)
        *linesFilled = sl.lines;
    return Ok;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, layoutRect, nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& area,
                               const StringFormat* format, SizeF* size, INT* codepointsFitted, INT* linesFilled) const
{
    if (!size)
        return m_impl->Fail(InvalidParameter);
    RectF box;
    // Measures within a rectangle at the origin of the given size. The null checks for string and
    // font are done by the rectangle overload, and its status is passed on.
    const Status s = MeasureString(string, length, font, RectF(0, 0, area.Width, area.Height), format, &box,
                                   codepointsFitted, linesFilled);
    *size = SizeF(box.Width, box.Height);
    return s;
}

} // namespace Gdiplus
