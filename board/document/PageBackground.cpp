/*
 * Paints page backgrounds into a DIB with GDI+ and maps the fifteen pattern kinds to and from
 * their stored names. The kind number picks both the palette, in blocks of five, and the line
 * style, (kind-1)%5. The ruled and stave styles repeat per column, drawing as many column widths
 * as the caller asks for, each one width/divisor wide.
 */
#include "board/document/PageBackground.h"

#include <cmath>
#include <cwctype>

#include "board/services/DIB.h"
#include "platform/gdi/Gdiplus.h"

namespace {

// Indexed by kind - 1, so the order must follow the pattern kinds 1-15.
const wchar_t* const kPatternNames[15] = {
    L"ruled-paper-white",     L"vline-paper-white",      L"squared-paper",           L"graph-paper-white",
    L"music-score",           L"ruled-paper-black",      L"vline-paper-black",       L"squared-paper-black",
    L"graph-paper-black",     L"music-score-black",      L"ruled-paper-darkgreen",   L"vline-paper-darkgreen",
    L"squared-paper-darkgreen", L"graph-paper-darkgreen", L"music-score-darkgreen",
};

struct Palette {
    Gdiplus::ARGB fill;
    Gdiplus::ARGB lines;
};

// Kinds 1-5 get white paper with grey lines, 6-10 dark grey, 11 and above dark green;
// DrawBackgroundPattern passes only 1-15.
Palette PaletteOf(int kind)
{
    if (kind <= 5)
        return {0xFFFFFFFF, 0xFFC0C0C0};
    if (kind <= 10)
        return {0xFF333333, 0xFF969696};
    return {0xFF05300A, 0xFF969696};
}

void DrawRuled(Gdiplus::Graphics& g, const Gdiplus::Pen& pen, int w, int h, int columns, int divisor)
{
    if (columns <= 0 || divisor <= 0)
        return;
    // Example: width 1920 with divisor 2 gives 960-pixel columns; drawing one column leaves the
    // right half with the fill only. Each column gets lines every 32 pixels from y 31 and its own
    // frame.
    const int cw = w / divisor;
    for (int i = 0; i < columns; ++i) {
        const int x0 = cw * i;
        if (h > 31)
            for (int y = 31; y < h; y += 32)
                g.DrawLine(&pen, x0, y, x0 + cw - 1, y);
        g.DrawRectangle(&pen, x0, 0, cw - 1, h - 1);
    }
}

void DrawStaves(Gdiplus::Graphics& g, const Gdiplus::Pen& pen, int w, int h, int columns, int divisor)
{
    if (columns <= 0 || divisor <= 0)
        return;
    const int cw = w / divisor;
    for (int i = 0; i < columns; ++i) {
        // Staff lines span 10% to 90% of the column width.
        const int x1 = cw * i + 1 + static_cast<int>(std::trunc(cw * 0.1));
        const int x2 = cw * i + static_cast<int>(std::trunc(cw * 0.9));
        if (h <= 299)
            continue;
        for (int s = 299; s < h; s += 200)
            for (int offset : {144, 123, 102, 81, 60})
                g.DrawLine(&pen, x1, s - offset, x2, s - offset);
    }
}

}  // namespace

const wchar_t* GetBackgroundPatternName(int kind)
{
    return (kind >= BACKGROUND_PATTERN_FIRST && kind <= BACKGROUND_PATTERN_LAST) ? kPatternNames[kind - 1] : nullptr;
}

int FindBackgroundPattern(const wchar_t* name)
{
    if (!name)
        return 0;
    for (int kind = BACKGROUND_PATTERN_FIRST; kind <= BACKGROUND_PATTERN_LAST; ++kind) {
        const wchar_t* a = kPatternNames[kind - 1];
        const wchar_t* b = name;
        // Both strings must end together, so a name that is only the start of a pattern name finds
        // nothing.
        while (*a && *b && std::towlower(*a) == std::towlower(*b)) {
            ++a;
            ++b;
        }
        if (*a == 0 && *b == 0)
            return kind;
    }
    return 0;
}

void DrawBackgroundPattern(CDIB& target, int kind, Gdiplus::ARGB color, int columns, int divisor)
{
    // Without a device context GDI+ has nothing to draw on.
    if (!target.m_hDC)
        return;
    const int w = target.m_nWidth;
    // The height may be stored negative; only its magnitude is painted.
    const int h = target.m_nHeight < 0 ? -target.m_nHeight : target.m_nHeight;
    Gdiplus::Graphics g(target.m_hDC);

    if (kind == BACKGROUND_COLOR) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
        g.FillRectangle(&brush, 0, 0, w, h);
        return;
    }
    if (kind == BACKGROUND_WHITE) {
        // The last row and column keep what they held, as the patterns leave them.
        Gdiplus::SolidBrush brush{Gdiplus::Color(0xFFFFFFFF)};
        g.FillRectangle(&brush, 0, 0, w - 1, h - 1);
        return;
    }
    // Picture kinds 16-18 and any unknown kind return here with nothing painted.
    if (kind < BACKGROUND_PATTERN_FIRST || kind > BACKGROUND_PATTERN_LAST)
        return;

    const Palette palette = PaletteOf(kind);
    Gdiplus::SolidBrush fill{Gdiplus::Color(palette.fill)};
    Gdiplus::Pen pen(Gdiplus::Color(palette.lines), 1.0f);
    const int style = (kind - 1) % 5;  // 0 ruled, 1 vertical lines, 2 squared, 3 graph, 4 staves

    // Staves fill the whole target; the other styles fill w-1 by h-1, so the last row and column
    // are covered only where a line or frame reaches them.
    if (style == 4) {
        g.FillRectangle(&fill, 0, 0, w, h);
        DrawStaves(g, pen, w, h, columns, divisor);
        return;
    }
    g.FillRectangle(&fill, 0, 0, w - 1, h - 1);
    switch (style) {
    case 0:
        DrawRuled(g, pen, w, h, columns, divisor);
        break;
    case 1:
        // Vertical lines every 32 pixels across the full width, whatever the column count.
        for (int x = 31; x < w; x += 32)
            g.DrawLine(&pen, x, 0, x, h - 1);
        break;
    case 2:
        // A 16-pixel grid, closed by a frame.
        for (int y = 15; y < h; y += 16)
            g.DrawLine(&pen, 0, y, w - 1, y);
        for (int x = 15; x < w; x += 16)
            g.DrawLine(&pen, x, 0, x, h - 1);
        g.DrawRectangle(&pen, 0, 0, w - 1, h - 1);
        break;
    case 3: {
        Gdiplus::Pen dashed(Gdiplus::Color(palette.lines), 1.0f);
        const Gdiplus::REAL dashes[2] = {4, 4};
        dashed.SetDashPattern(dashes, 2);
        // Lines alternate dashed and solid every 32 pixels, starting dashed: y 31 dashed, 63
        // solid, 95 dashed; the vertical lines do the same.
        if (h > 31) {
            bool dash = true;
            for (int y = 31; y < h; y += 32, dash = !dash)
                g.DrawLine(dash ? &dashed : &pen, 0, y, w - 1, y);
        }
        bool dash = true;
        for (int x = 31; x < w; x += 32, dash = !dash)
            g.DrawLine(dash ? &dashed : &pen, x, 0, x, h - 1);
        g.DrawRectangle(&pen, 0, 0, w - 1, h - 1);
        break;
    }
    default:
        break;
    }
}
