// The drawing of each kind of picture: plain glyphs on a transparent ground in a unit square, a darker plate under
// the pressed look, grey ink for the disabled look. Colours of swatches and inks are the exact tool colours.
#include <algorithm>
#include <cmath>

#include "platform/gdi/Gdiplus.h"
#include "resources/Artwork.h"

using namespace Gdiplus;

namespace artwork {
namespace {

// Draw picks one of the three inks by look: kInk for normal, kPressedInk on top of the
// kPressedPlate ground, kDisabledInk for disabled. DrawCameraTool compares against these values to
// find out which look it is drawing.
constexpr ARGB kInk = 0xFF303030;
constexpr ARGB kPressedInk = 0xFFFFFFFF;
constexpr ARGB kDisabledInk = 0xFFA8A8A8;
constexpr ARGB kPressedPlate = 0xFF4B4B4B;
constexpr ARGB kPanelPlate = 0xF2F2F2F2;
constexpr ARGB kPanelEdge = 0xFF8C8C8C;

// A square drawing area of side s at (x0, y0); coordinates are fractions of the side.
class Pad {
public:
    // The pad holds a reference to the Graphics, so it must not outlive the Graphics it was built
    // on.
    Pad(Graphics& g, float x0, float y0, float s, ARGB ink) : g(g), x0(x0), y0(y0), s(s), ink(ink) {}

    // Maps fractions of the side to pixels: with x0 = 4, y0 = 0 and s = 24, P(0.5, 0.25) is (16,
    // 6).
    PointF P(float x, float y) const { return PointF(x0 + x * s, y0 + y * s); }
    // Turns a fractional line width into pixels, never below 1 px: 0.04 on a 16 px pad is 0.64,
    // which is drawn as 1 px.
    float L(float v) const { return std::max(1.0f, v * s); }

    // A colour of 0 means the pad's ink, so fully transparent black cannot be asked for here; the
    // same holds for every drawing method below.
    void Line(float x1, float y1, float x2, float y2, float w, ARGB c = 0) const
    {
        Pen pen(Color(c ? c : ink), L(w));
        pen.SetStartCap(LineCapRound);
        pen.SetEndCap(LineCapRound);
        g.DrawLine(&pen, P(x1, y1), P(x2, y2));
    }
    // Each point is a fraction and is mapped through P. When closed is set the last point is
    // joined back to the first.
    void Lines(std::initializer_list<PointF> pts, float w, bool closed = false, ARGB c = 0) const
    {
        std::vector<PointF> v;
        for (const PointF& p : pts)
            v.push_back(P(p.X, p.Y));
        Pen pen(Color(c ? c : ink), L(w));
        pen.SetLineJoin(LineJoinRound);
        pen.SetStartCap(LineCapRound);
        pen.SetEndCap(LineCapRound);
        if (closed)
            g.DrawPolygon(&pen, v.data(), static_cast<INT>(v.size()));
        else
            g.DrawLines(&pen, v.data(), static_cast<INT>(v.size()));
    }
    void Fill(std::initializer_list<PointF> pts, ARGB c = 0) const
    {
        std::vector<PointF> v;
        for (const PointF& p : pts)
            v.push_back(P(p.X, p.Y));
        SolidBrush brush{Color(c ? c : ink)};
        g.FillPolygon(&brush, v.data(), static_cast<INT>(v.size()));
    }
    // The rectangle's position and size are scaled the same way as P does it, while the line width
    // goes through L.
    void Rect(float x, float y, float w, float h, float lw, ARGB c = 0) const
    {
        Pen pen(Color(c ? c : ink), L(lw));
        pen.SetLineJoin(LineJoinRound);
        g.DrawRectangle(&pen, x0 + x * s, y0 + y * s, w * s, h * s);
    }
    void FillRect(float x, float y, float w, float h, ARGB c = 0) const
    {
        SolidBrush brush{Color(c ? c : ink)};
        g.FillRectangle(&brush, x0 + x * s, y0 + y * s, w * s, h * s);
    }
    void Ellipse(float x, float y, float w, float h, float lw, ARGB c = 0) const
    {
        Pen pen(Color(c ? c : ink), L(lw));
        g.DrawEllipse(&pen, x0 + x * s, y0 + y * s, w * s, h * s);
    }
    void FillEllipse(float x, float y, float w, float h, ARGB c = 0) const
    {
        SolidBrush brush{Color(c ? c : ink)};
        g.FillEllipse(&brush, x0 + x * s, y0 + y * s, w * s, h * s);
    }
    // start and sweep are in degrees, measured clockwise from the positive x axis, as GDI+
    // expects.
    void Arc(float x, float y, float w, float h, float start, float sweep, float lw, ARGB c = 0) const
    {
        Pen pen(Color(c ? c : ink), L(lw));
        pen.SetStartCap(LineCapRound);
        pen.SetEndCap(LineCapRound);
        g.DrawArc(&pen, x0 + x * s, y0 + y * s, w * s, h * s, start, sweep);
    }

    // The fields are public because DrawGlyph reads s to scale widths and ShapeCursor builds a
    // smaller pad from g, x0, y0 and s.
    Graphics& g;
    float x0, y0, s;
    ARGB ink;
};

void RoundedPlate(Graphics& g, float x, float y, float w, float h, float r, ARGB fill, ARGB edge)
{
    GraphicsPath path;
    // The radius is limited to half of each side so the corner arcs never overlap: w = 10, h = 6
    // and r = 8 give r = 3.
    r = std::min({r, w / 2, h / 2});
    // Four quarter arcs going clockwise from the top-left corner. CloseFigure adds the straight
    // sides between them.
    path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
    path.AddArc(x + w - 2 * r, y, 2 * r, 2 * r, 270, 90);
    path.AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
    path.AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
    path.CloseFigure();
    SolidBrush brush{Color(fill)};
    g.FillPath(&brush, &path);
    // An edge of 0 fills the shape without an outline.
    if (edge) {
        Pen pen(Color(edge), 1.0f);
        g.DrawPath(&pen, &path);
    }
}

// Widths of the program's strokes as line thicknesses that still fit an icon.
float Thickness(int width) { return width <= 6 ? static_cast<float>(width) : 4.0f + width * 0.4f; }

void DrawShape(const Pad& p, int code)
{
    // Codes 4 and above are filled, so any code above 6 ends in the default branch as a filled
    // oval, and 3 draws the oval outline only.
    const bool filled = code >= 4;
    switch (code) {
    case 0:
        p.Line(0.2f, 0.8f, 0.8f, 0.2f, 0.08f);
        break;
    case 1:
    case 4:
        // The fill comes first and is then outlined in the same ink, so filled and outlined shapes
        // have the same edge.
        if (filled)
            p.Fill({{0.5f, 0.18f}, {0.84f, 0.8f}, {0.16f, 0.8f}});
        p.Lines({{0.5f, 0.18f}, {0.84f, 0.8f}, {0.16f, 0.8f}}, 0.07f, true);
        break;
    case 2:
    case 5:
        if (filled)
            p.FillRect(0.2f, 0.25f, 0.6f, 0.5f);
        p.Rect(0.2f, 0.25f, 0.6f, 0.5f, 0.07f);
        break;
    default:
        if (filled)
            p.FillEllipse(0.16f, 0.24f, 0.68f, 0.52f);
        p.Ellipse(0.16f, 0.24f, 0.68f, 0.52f, 0.07f);
        break;
    }
}

void DrawPen(const Pad& p, ARGB inkColour)
{
    // A pencil lying from upper right to lower left, its tip in the ink colour.
    p.Lines({{0.78f, 0.12f}, {0.9f, 0.24f}, {0.38f, 0.76f}, {0.26f, 0.64f}}, 0.06f, true);
    p.Line(0.68f, 0.22f, 0.8f, 0.34f, 0.05f);
    // An ink colour of 0 is passed on as 0, which Fill turns into the pad's ink, so an uncoloured
    // pen gets a tip in the glyph colour.
    p.Fill({{0.26f, 0.64f}, {0.38f, 0.76f}, {0.18f, 0.84f}}, inkColour ? inkColour : 0);
    if (inkColour)
        p.Lines({{0.26f, 0.64f}, {0.38f, 0.76f}, {0.18f, 0.84f}}, 0.03f, true);
}

void DrawHighlighter(const Pad& p, ARGB inkColour)
{
    // A broad marker with a chisel tip, and a stroke of its ink below.
    const ARGB stroke = inkColour ? inkColour : 0xA0E8C800;
    // The ink stroke is drawn first so the marker body lies over its left end.
    p.Line(0.12f, 0.86f, 0.62f, 0.86f, 0.14f, stroke);
    p.Lines({{0.62f, 0.1f}, {0.86f, 0.34f}, {0.5f, 0.7f}, {0.26f, 0.46f}}, 0.06f, true);
    p.Fill({{0.26f, 0.46f}, {0.5f, 0.7f}, {0.32f, 0.74f}, {0.22f, 0.64f}});
}

void DrawEraser(const Pad& p, int size)
{
    if (size > 0) {
        // The eraser's size as a circle.
        const float d = 0.2f + 0.7f * static_cast<float>(size) / 106.0f;
        p.Ellipse(0.5f - d / 2, 0.5f - d / 2, d, d, 0.06f);
        p.FillEllipse(0.5f - d / 4, 0.5f - d / 4, d / 2, d / 2);
        return;
    }
    // With a size of 0 or less the tool itself is drawn: a slanted block whose lower part is
    // filled as the rubber.
    p.Lines({{0.42f, 0.18f}, {0.86f, 0.5f}, {0.58f, 0.86f}, {0.14f, 0.54f}}, 0.06f, true);
    p.Fill({{0.14f, 0.54f}, {0.36f, 0.7f}, {0.58f, 0.86f}, {0.32f, 0.72f}});
    p.Line(0.28f, 0.36f, 0.72f, 0.68f, 0.05f);
}

void DrawMode(const Pad& p, int mode)
{
    // Modes 0 and 1 have their own pictures; every other value draws the mouse pointer.
    switch (mode) {
    case 0:  // whiteboard on its stand
        p.Rect(0.14f, 0.18f, 0.72f, 0.5f, 0.06f);
        p.Line(0.3f, 0.68f, 0.22f, 0.88f, 0.06f);
        p.Line(0.7f, 0.68f, 0.78f, 0.88f, 0.06f);
        p.Lines({{0.26f, 0.52f}, {0.4f, 0.36f}, {0.52f, 0.48f}, {0.7f, 0.3f}}, 0.05f);
        break;
    case 1:  // a pen drawing over the screen
        p.Rect(0.1f, 0.16f, 0.64f, 0.46f, 0.06f);
        p.Line(0.3f, 0.78f, 0.56f, 0.78f, 0.06f);
        p.Line(0.42f, 0.62f, 0.42f, 0.78f, 0.06f);
        p.Lines({{0.84f, 0.3f}, {0.92f, 0.38f}, {0.62f, 0.68f}, {0.54f, 0.6f}}, 0.05f, true);
        p.Fill({{0.54f, 0.6f}, {0.62f, 0.68f}, {0.5f, 0.72f}});
        break;
    default:  // the mouse
        p.Lines({{0.3f, 0.14f}, {0.3f, 0.78f}, {0.45f, 0.63f}, {0.56f, 0.88f}, {0.66f, 0.84f}, {0.55f, 0.6f},
                 {0.76f, 0.6f}},
                0.06f, true);
        break;
    }
}

void DrawGear(const Pad& p)
{
    // Eight teeth, one every 45 degrees, each a thick stroke from radius 0.26 to 0.38 around the
    // centre.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
        p.Line(0.5f + 0.26f * std::cos(a), 0.5f + 0.26f * std::sin(a), 0.5f + 0.38f * std::cos(a),
               0.5f + 0.38f * std::sin(a), 0.12f);
    }
    p.Ellipse(0.24f, 0.24f, 0.52f, 0.52f, 0.1f);
    p.Ellipse(0.41f, 0.41f, 0.18f, 0.18f, 0.06f);
}

// Works in pixels rather than on a Pad, because the pattern fills the whole picture.
void DrawPattern(Graphics& g, float w, float h, ARGB ground, int pattern)
{
    SolidBrush brush{Color(ground)};
    g.FillRectangle(&brush, 0.0f, 0.0f, w, h);
    // Any ground other than opaque white counts as dark and gets light lines.
    const bool dark = ground != 0xFFFFFFFF;
    const ARGB lineColour = dark ? 0xFFE0E0E0 : 0xFF7090B0;
    Pen pen(Color(lineColour), 1.0f);
    Pen frame(Color(0xFF808080), 1.0f);
    const float step = 8.0f;
    // Lines every 8 px, starting 8 px in; the 0.5 offset puts each 1 px line on one pixel row
    // instead of across two.
    if (pattern == 1 || pattern == 3 || pattern == 4)
        for (float y = step; y < h; y += step)
            g.DrawLine(&pen, 2.0f, y + 0.5f, w - 2, y + 0.5f);
    if (pattern == 2 || pattern == 3 || pattern == 4)
        for (float x = step; x < w; x += step)
            g.DrawLine(&pen, x + 0.5f, 2.0f, x + 0.5f, h - 2);
    // The graph pattern adds faint lines halfway between the grid lines in both directions; both
    // directions use w as their limit.
    if (pattern == 4) {
        Pen fine(Color(dark ? 0x80E0E0E0 : 0x807090B0), 1.0f);
        for (float v = step / 2; v < w; v += step) {
            g.DrawLine(&fine, v + 0.5f, 2.0f, v + 0.5f, h - 2);
            g.DrawLine(&fine, 2.0f, v + 0.5f, w - 2, v + 0.5f);
        }
    }
    if (pattern == 5)
        for (int staff = 0; staff < 2; ++staff)
            for (int line = 0; line < 5; ++line) {
                const float y = 8.0f + staff * 20.0f + line * 3.0f + 0.5f;
                g.DrawLine(&pen, 4.0f, y, w - 4, y);
            }
    // Every pattern, including plain (0), gets a grey 1 px frame.
    g.DrawRectangle(&frame, 0.5f, 0.5f, w - 1, h - 1);
}

// The camera's pictures. Icons (param below 30) are drawn on the pad; the slider parts, check boxes and the
// Reset button's ground fill their whole picture.
void DrawCameraTool(const Pad& p, int param, ARGB ink)
{
    // Params with no case below draw nothing.
    switch (param) {
    case 0:  // rotate
        p.Arc(0.2f, 0.2f, 0.6f, 0.6f, 300, 280, 0.08f);
        p.Fill({{0.66f, 0.08f}, {0.84f, 0.3f}, {0.58f, 0.34f}});
        break;
    case 1:  // enlarge area
        p.Lines({{0.14f, 0.34f}, {0.14f, 0.14f}, {0.34f, 0.14f}}, 0.07f);
        p.Lines({{0.66f, 0.86f}, {0.86f, 0.86f}, {0.86f, 0.66f}}, 0.07f);
        p.Line(0.3f, 0.3f, 0.7f, 0.7f, 0.07f);
        break;
    case 2:  // larger
    case 3:  // smaller
        p.Ellipse(0.14f, 0.14f, 0.52f, 0.52f, 0.07f);
        p.Line(0.6f, 0.6f, 0.86f, 0.86f, 0.1f);
        p.Line(0.28f, 0.4f, 0.52f, 0.4f, 0.07f);
        if (param == 2)
            p.Line(0.4f, 0.28f, 0.4f, 0.52f, 0.07f);
        break;
    case 4:  // x1
        p.Line(0.18f, 0.34f, 0.46f, 0.7f, 0.07f);
        p.Line(0.46f, 0.34f, 0.18f, 0.7f, 0.07f);
        p.Lines({{0.6f, 0.38f}, {0.72f, 0.28f}, {0.72f, 0.72f}}, 0.07f);
        break;
    case 5:  // full screen
    case 16:  // back from full screen
        p.Rect(0.14f, 0.22f, 0.72f, 0.56f, 0.06f);
        if (param == 5) {
            p.Lines({{0.3f, 0.46f}, {0.3f, 0.36f}, {0.4f, 0.36f}}, 0.06f);
            p.Lines({{0.6f, 0.64f}, {0.7f, 0.64f}, {0.7f, 0.54f}}, 0.06f);
        } else {
            p.Lines({{0.4f, 0.56f}, {0.4f, 0.46f}, {0.3f, 0.46f}}, 0.06f);
            p.Lines({{0.6f, 0.44f}, {0.6f, 0.54f}, {0.7f, 0.54f}}, 0.06f);
        }
        break;
    case 6:  // auto focus
        p.Lines({{0.14f, 0.32f}, {0.14f, 0.14f}, {0.32f, 0.14f}}, 0.06f);
        p.Lines({{0.68f, 0.14f}, {0.86f, 0.14f}, {0.86f, 0.32f}}, 0.06f);
        p.Lines({{0.14f, 0.68f}, {0.14f, 0.86f}, {0.32f, 0.86f}}, 0.06f);
        p.Lines({{0.68f, 0.86f}, {0.86f, 0.86f}, {0.86f, 0.68f}}, 0.06f);
        p.FillEllipse(0.4f, 0.4f, 0.2f, 0.2f);
        break;
    case 7:  // freeze
        p.Line(0.5f, 0.14f, 0.5f, 0.86f, 0.07f);
        p.Line(0.19f, 0.32f, 0.81f, 0.68f, 0.07f);
        p.Line(0.19f, 0.68f, 0.81f, 0.32f, 0.07f);
        break;
    case 8:  // record
        // The red record dot appears only with the normal ink; the pressed and disabled looks draw
        // it in their own ink.
        p.FillEllipse(0.22f, 0.22f, 0.56f, 0.56f, ink == kInk ? 0xFFE0302C : ink);
        break;
    case 9:  // time lapse
        p.Ellipse(0.16f, 0.16f, 0.68f, 0.68f, 0.07f);
        p.Lines({{0.5f, 0.28f}, {0.5f, 0.5f}, {0.66f, 0.6f}}, 0.07f);
        break;
    case 10:  // stop
        p.FillRect(0.26f, 0.26f, 0.48f, 0.48f);
        break;
    case 11:  // save still image
        p.Rect(0.12f, 0.3f, 0.76f, 0.5f, 0.06f);
        p.FillRect(0.34f, 0.2f, 0.3f, 0.1f);
        p.Ellipse(0.36f, 0.4f, 0.28f, 0.28f, 0.06f);
        break;
    case 12:  // use current image
        p.Rect(0.12f, 0.2f, 0.6f, 0.46f, 0.06f);
        p.Fill({{0.18f, 0.6f}, {0.34f, 0.4f}, {0.5f, 0.6f}});
        p.Lines({{0.56f, 0.74f}, {0.86f, 0.74f}}, 0.07f);
        p.Fill({{0.74f, 0.62f}, {0.9f, 0.74f}, {0.74f, 0.86f}});
        break;
    case 13:  // picture quality
        for (int i = 0; i < 3; ++i) {
            const float y = 0.26f + i * 0.24f;
            p.Line(0.14f, y, 0.86f, y, 0.05f);
            p.FillRect(0.24f + i * 0.2f, y - 0.08f, 0.1f, 0.16f);
        }
        break;
    case 14:  // pan / tilt
        p.Line(0.5f, 0.14f, 0.5f, 0.86f, 0.06f);
        p.Line(0.14f, 0.5f, 0.86f, 0.5f, 0.06f);
        p.Fill({{0.5f, 0.06f}, {0.4f, 0.2f}, {0.6f, 0.2f}});
        p.Fill({{0.5f, 0.94f}, {0.4f, 0.8f}, {0.6f, 0.8f}});
        p.Fill({{0.06f, 0.5f}, {0.2f, 0.4f}, {0.2f, 0.6f}});
        p.Fill({{0.94f, 0.5f}, {0.8f, 0.4f}, {0.8f, 0.6f}});
        break;
    case 15:  // drawing
        p.Fill({{0.18f, 0.82f}, {0.24f, 0.62f}, {0.7f, 0.16f}, {0.84f, 0.3f}, {0.38f, 0.76f}});
        break;
    case 20:
    case 21:  // contrast: a half-filled circle
        p.Ellipse(0.2f, 0.2f, 0.6f, 0.6f, param == 20 ? 0.05f : 0.07f);
        p.Fill({{0.5f, 0.2f}, {0.5f, 0.8f}, {0.3f, 0.72f}, {0.2f, 0.5f}, {0.3f, 0.28f}});
        break;
    case 22:
    case 23:  // brightness: a sun, larger on the right
        p.FillEllipse(param == 22 ? 0.38f : 0.32f, param == 22 ? 0.38f : 0.32f, param == 22 ? 0.24f : 0.36f,
                      param == 22 ? 0.24f : 0.36f);
        for (int i = 0; i < 8; ++i) {
            const float a = i * 0.785398f;
            const float r0 = param == 22 ? 0.2f : 0.25f;
            const float r1 = param == 22 ? 0.3f : 0.4f;
            p.Line(0.5f + r0 * std::cos(a), 0.5f + r0 * std::sin(a), 0.5f + r1 * std::cos(a),
                   0.5f + r1 * std::sin(a), 0.05f);
        }
        break;
    case 24:
    case 25: {  // white balance: cool on the left, warm on the right
        // The disabled look draws the bulb grey; otherwise 24 is cool and 25 is warm.
        const ARGB tint = ink == kDisabledInk ? kDisabledInk : (param == 24 ? 0xFF3C78DC : 0xFFE08A2C);
        p.Rect(0.4f, 0.14f, 0.2f, 0.52f, 0.06f);
        p.FillEllipse(0.3f, 0.56f, 0.4f, 0.32f, tint);
        break;
    }
    default:
        break;
    }
}

void DrawGlyph(const Entry& e, const Pad& p)
{
    // Plate, Grip, Pattern and Invisible have no case here because Draw handles them and returns
    // before reaching this function.
    switch (e.glyph) {
    case Glyph::Swatch:
        // The swatch's alpha is forced to opaque and its RGB kept. The ring turns white when
        // pressed so it still shows on the dark plate.
        p.FillEllipse(0.2f, 0.2f, 0.6f, 0.6f, 0xFF000000u | (e.colour & 0xFFFFFF));
        p.Ellipse(0.2f, 0.2f, 0.6f, 0.6f, 0.04f, e.look == Look::Pressed ? 0xFFFFFFFF : 0xFF202020);
        break;
    case Glyph::PenWidth: {
        // Thickness gives pixels; dividing by the side turns that into the fraction that Line's L
        // scales back, so width 3 on a 24 px pad gives t = 0.125, drawn 3 px wide.
        const float t = Thickness(e.param) / p.s;
        // Only the normal look draws in the pen's colour; pressed and disabled pass 0 and so use
        // the pad's ink.
        p.Line(0.2f, 0.5f, 0.8f, 0.5f, t, e.look == Look::Normal ? e.colour : 0);
        break;
    }
    case Glyph::HighlighterWidth: {
        const float t = Thickness(e.param) / p.s;
        // The highlighter colour is fixed for the normal and pressed looks; only the disabled look
        // uses the pad's grey ink.
        p.Line(0.2f, 0.5f, 0.8f, 0.5f, t, e.look == Look::Disabled ? 0 : 0xFFD0AE00);
        break;
    }
    case Glyph::Shape:
        DrawShape(p, e.param);
        break;
    case Glyph::Pen:
        DrawPen(p, e.colour);
        break;
    case Glyph::Highlighter:
        DrawHighlighter(p, e.colour);
        break;
    case Glyph::Shapes:
        p.Rect(0.14f, 0.38f, 0.42f, 0.42f, 0.06f);
        p.Ellipse(0.4f, 0.16f, 0.46f, 0.46f, 0.06f);
        break;
    case Glyph::Eraser:
        DrawEraser(p, e.param);
        break;
    case Glyph::Text:
        p.Line(0.22f, 0.2f, 0.78f, 0.2f, 0.1f);
        p.Line(0.5f, 0.2f, 0.5f, 0.82f, 0.1f);
        p.Line(0.38f, 0.82f, 0.62f, 0.82f, 0.06f);
        break;
    case Glyph::Bold:
        p.Line(0.32f, 0.18f, 0.32f, 0.82f, 0.11f);
        p.Lines({{0.32f, 0.2f}, {0.56f, 0.2f}, {0.66f, 0.27f}, {0.66f, 0.42f}, {0.56f, 0.49f}, {0.32f, 0.49f}}, 0.1f);
        p.Lines({{0.32f, 0.49f}, {0.6f, 0.49f}, {0.71f, 0.57f}, {0.71f, 0.72f}, {0.6f, 0.8f}, {0.32f, 0.8f}}, 0.1f);
        break;
    case Glyph::Italic:
        p.Line(0.58f, 0.2f, 0.44f, 0.8f, 0.08f);
        p.Line(0.44f, 0.2f, 0.72f, 0.2f, 0.06f);
        p.Line(0.3f, 0.8f, 0.58f, 0.8f, 0.06f);
        break;
    case Glyph::Underline:
        p.Line(0.32f, 0.16f, 0.32f, 0.52f, 0.08f);
        p.Line(0.68f, 0.16f, 0.68f, 0.52f, 0.08f);
        p.Arc(0.32f, 0.34f, 0.36f, 0.36f, 0, 180, 0.08f);
        p.Line(0.24f, 0.86f, 0.76f, 0.86f, 0.06f);
        break;
    case Glyph::Select:
        p.Fill({{0.3f, 0.12f}, {0.3f, 0.76f}, {0.45f, 0.62f}, {0.56f, 0.88f}, {0.66f, 0.84f}, {0.55f, 0.58f},
                {0.76f, 0.58f}});
        break;
    case Glyph::Undo:
        p.Arc(0.24f, 0.28f, 0.56f, 0.5f, 200, 250, 0.08f);
        p.Fill({{0.1f, 0.36f}, {0.36f, 0.36f}, {0.2f, 0.62f}});
        break;
    case Glyph::Redo:
        p.Arc(0.2f, 0.28f, 0.56f, 0.5f, 90, 250, 0.08f);
        p.Fill({{0.9f, 0.36f}, {0.64f, 0.36f}, {0.8f, 0.62f}});
        break;
    case Glyph::Clear:
        p.Rect(0.2f, 0.14f, 0.6f, 0.72f, 0.06f);
        p.Line(0.34f, 0.34f, 0.66f, 0.66f, 0.08f);
        p.Line(0.66f, 0.34f, 0.34f, 0.66f, 0.08f);
        break;
    case Glyph::Save:
        p.Lines({{0.16f, 0.16f}, {0.72f, 0.16f}, {0.84f, 0.28f}, {0.84f, 0.84f}, {0.16f, 0.84f}}, 0.06f, true);
        p.FillRect(0.3f, 0.16f, 0.36f, 0.2f);
        p.Rect(0.28f, 0.54f, 0.44f, 0.3f, 0.05f);
        break;
    case Glyph::CameraTool:
        // The pad ink is passed on so that the camera pictures can tell the look from it.
        DrawCameraTool(p, e.param, p.ink);
        break;
    case Glyph::OptionMark:
        if (e.param == 0) {
            p.Ellipse(0.12f, 0.12f, 0.76f, 0.76f, 0.1f);
        } else if (e.param == 1) {
            p.Rect(0.12f, 0.12f, 0.76f, 0.76f, 0.1f);
        } else {
            // A board on the left, a pen leaning on its right edge.
            p.FillRect(0.06f, 0.16f, 0.6f, 0.66f, 0xFF2E6DB4);
            p.FillRect(0.12f, 0.22f, 0.48f, 0.54f, 0xFFFFFFFF);
            p.Line(0.18f, 0.62f, 0.5f, 0.34f, 0.06f, 0xFF2E6DB4);
            p.Line(0.74f, 0.88f, 0.92f, 0.12f, 0.12f, 0xFFE07020);
        }
        break;
    case Glyph::Capture:
        p.Lines({{0.14f, 0.34f}, {0.14f, 0.14f}, {0.34f, 0.14f}}, 0.07f);
        p.Lines({{0.66f, 0.14f}, {0.86f, 0.14f}, {0.86f, 0.34f}}, 0.07f);
        p.Lines({{0.86f, 0.66f}, {0.86f, 0.86f}, {0.66f, 0.86f}}, 0.07f);
        p.Lines({{0.34f, 0.86f}, {0.14f, 0.86f}, {0.14f, 0.66f}}, 0.07f);
        p.FillEllipse(0.38f, 0.38f, 0.24f, 0.24f);
        break;
    case Glyph::OtherTools:
        // Param 0 fills all nine cells; any other value fills the five cells where row plus column
        // is even, the corners and the centre.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (e.param == 0 || (r + c) % 2 == 0)
                    p.FillRect(0.16f + c * 0.26f, 0.16f + r * 0.26f, 0.16f, 0.16f);
        break;
    case Glyph::Exit:
    case Glyph::Close:
        p.Line(0.3f, 0.3f, 0.7f, 0.7f, 0.1f);
        p.Line(0.7f, 0.3f, 0.3f, 0.7f, 0.1f);
        break;
    case Glyph::Formatting:
        p.Line(0.14f, 0.18f, 0.54f, 0.18f, 0.08f);
        p.Line(0.34f, 0.18f, 0.34f, 0.66f, 0.08f);
        p.Fill({{0.56f, 0.4f}, {0.56f, 0.86f}, {0.67f, 0.75f}, {0.74f, 0.9f}, {0.8f, 0.87f}, {0.73f, 0.72f},
                {0.86f, 0.72f}});
        break;
    case Glyph::PageUp:
        p.Fill({{0.5f, 0.22f}, {0.82f, 0.62f}, {0.18f, 0.62f}});
        p.Line(0.24f, 0.78f, 0.76f, 0.78f, 0.08f);
        break;
    case Glyph::PageDown:
        p.Fill({{0.5f, 0.78f}, {0.82f, 0.38f}, {0.18f, 0.38f}});
        p.Line(0.24f, 0.22f, 0.76f, 0.22f, 0.08f);
        break;
    case Glyph::Mode:
    case Glyph::ModeMenu:
        DrawMode(p, e.param);
        break;
    case Glyph::Check:
        p.Lines({{0.2f, 0.52f}, {0.42f, 0.74f}, {0.8f, 0.28f}}, 0.1f);
        break;
    case Glyph::Knob:
        p.FillEllipse(0.08f, 0.08f, 0.84f, 0.84f, 0xFFFFFFFF);
        p.Ellipse(0.08f, 0.08f, 0.84f, 0.84f, 0.1f, 0xFF5A7FB0);
        break;
    case Glyph::MoveMark:
        p.FillEllipse(0.1f, 0.1f, 0.8f, 0.8f, 0xE6FFFFFF);
        p.Line(0.5f, 0.2f, 0.5f, 0.8f, 0.06f);
        p.Line(0.2f, 0.5f, 0.8f, 0.5f, 0.06f);
        p.Fill({{0.5f, 0.14f}, {0.6f, 0.26f}, {0.4f, 0.26f}});
        p.Fill({{0.5f, 0.86f}, {0.6f, 0.74f}, {0.4f, 0.74f}});
        p.Fill({{0.14f, 0.5f}, {0.26f, 0.4f}, {0.26f, 0.6f}});
        p.Fill({{0.86f, 0.5f}, {0.74f, 0.4f}, {0.74f, 0.6f}});
        break;
    case Glyph::RotateMark:
        p.FillEllipse(0.1f, 0.1f, 0.8f, 0.8f, 0xE6FFFFFF);
        p.Arc(0.26f, 0.26f, 0.48f, 0.48f, 300, 280, 0.07f);
        p.Fill({{0.74f, 0.2f}, {0.78f, 0.44f}, {0.56f, 0.36f}});
        break;
    case Glyph::MenuMark:
        p.FillEllipse(0.04f, 0.04f, 0.92f, 0.92f, 0xE6FFFFFF);
        p.Ellipse(0.04f, 0.04f, 0.92f, 0.92f, 0.06f, 0xFF8C8C8C);
        for (int i = 0; i < 3; ++i)
            p.Line(0.3f, 0.34f + i * 0.16f, 0.7f, 0.34f + i * 0.16f, 0.07f);
        break;
    case Glyph::CheckBox:
        p.FillRect(0.1f, 0.1f, 0.8f, 0.8f, 0xFFFFFFFF);
        p.Rect(0.1f, 0.1f, 0.8f, 0.8f, 0.08f, 0xFF5A7FB0);
        if (e.param)
            p.Lines({{0.24f, 0.5f}, {0.42f, 0.7f}, {0.78f, 0.28f}}, 0.12f, false, 0xFF2C6FC0);
        break;
    case Glyph::Placeholder:
        p.Rect(0.18f, 0.26f, 0.64f, 0.48f, 0.03f, 0xFF9A9A9A);
        p.Fill({{0.42f, 0.38f}, {0.42f, 0.62f}, {0.62f, 0.5f}}, 0xFF9A9A9A);
        break;
    case Glyph::Arrow:
        // Tip at (6, 6) of 32: a white outline around a black arrow.
        p.Fill({{0.1875f, 0.1875f}, {0.1875f, 0.78f}, {0.34f, 0.64f}, {0.46f, 0.9f}, {0.58f, 0.85f}, {0.47f, 0.6f},
                {0.68f, 0.6f}},
               0xFF000000);
        p.Lines({{0.1875f, 0.1875f}, {0.1875f, 0.78f}, {0.34f, 0.64f}, {0.46f, 0.9f}, {0.58f, 0.85f}, {0.47f, 0.6f},
                 {0.68f, 0.6f}},
                0.04f, true, 0xFFFFFFFF);
        break;
    case Glyph::CrossHair:
        p.Line(0.5f, 0.2f, 0.5f, 0.8f, 0.05f, 0xFF000000);
        p.Line(0.2f, 0.5f, 0.8f, 0.5f, 0.05f, 0xFF000000);
        // Param 0 adds a text-cursor bar, 1 a small magnifier, and any other value a white disc
        // with a ring at the centre.
        if (e.param == 0) {
            p.Line(0.72f, 0.62f, 0.72f, 0.94f, 0.05f, 0xFF000000);
        } else if (e.param == 1) {
            p.Ellipse(0.6f, 0.6f, 0.24f, 0.24f, 0.05f, 0xFF000000);
            p.Line(0.82f, 0.82f, 0.94f, 0.94f, 0.06f, 0xFF000000);
        } else {
            p.FillEllipse(0.38f, 0.38f, 0.24f, 0.24f, 0xC0FFFFFF);
            p.Ellipse(0.38f, 0.38f, 0.24f, 0.24f, 0.04f, 0xFF000000);
        }
        break;
    case Glyph::ShapeCursor: {
        p.Line(0.5f, 0.3f, 0.5f, 0.7f, 0.04f, 0xFF000000);
        p.Line(0.3f, 0.5f, 0.7f, 0.5f, 0.04f, 0xFF000000);
        // A pad over the lower-right 44 % of the picture whose ink is the entry's colour, so
        // DrawShape draws the shape in that colour.
        const Pad corner(p.g, p.x0 + p.s * 0.56f, p.y0 + p.s * 0.56f, p.s * 0.44f, e.colour);
        DrawShape(corner, e.param);
        break;
    }
    case Glyph::Background:
        p.Rect(0.16f, 0.2f, 0.68f, 0.6f, 0.06f);
        p.Line(0.16f, 0.5f, 0.84f, 0.5f, 0.04f);
        p.Line(0.5f, 0.2f, 0.5f, 0.8f, 0.04f);
        break;
    case Glyph::PageList:
        for (int i = 0; i < 3; ++i)
            p.Rect(0.16f, 0.18f + i * 0.23f, 0.34f, 0.17f, 0.05f);
        if (e.param)
            p.Fill({{0.86f, 0.3f}, {0.86f, 0.7f}, {0.6f, 0.5f}});
        else
            p.Fill({{0.6f, 0.3f}, {0.6f, 0.7f}, {0.86f, 0.5f}});
        break;
    case Glyph::Back:
        if (e.param)
            p.Fill({{0.34f, 0.2f}, {0.34f, 0.8f}, {0.76f, 0.5f}});
        else
            p.Fill({{0.66f, 0.2f}, {0.66f, 0.8f}, {0.24f, 0.5f}});
        break;
    case Glyph::FullScreen:
        p.Rect(0.22f, 0.26f, 0.56f, 0.48f, 0.05f);
        p.Lines({{0.1f, 0.26f}, {0.1f, 0.12f}, {0.26f, 0.12f}}, 0.06f);
        p.Lines({{0.74f, 0.12f}, {0.9f, 0.12f}, {0.9f, 0.26f}}, 0.06f);
        p.Lines({{0.9f, 0.74f}, {0.9f, 0.88f}, {0.74f, 0.88f}}, 0.06f);
        p.Lines({{0.26f, 0.88f}, {0.1f, 0.88f}, {0.1f, 0.74f}}, 0.06f);
        break;
    case Glyph::SelectArea:
        for (int i = 0; i < 4; ++i) {
            const float a = 0.14f + i * 0.2f;
            p.Line(a, 0.2f, a + 0.1f, 0.2f, 0.06f);
            p.Line(a, 0.8f, a + 0.1f, 0.8f, 0.06f);
        }
        for (int i = 0; i < 3; ++i) {
            const float a = 0.3f + i * 0.18f;
            p.Line(0.14f, a, 0.14f, a + 0.08f, 0.06f);
            p.Line(0.86f, a, 0.86f, a + 0.08f, 0.06f);
        }
        break;
    case Glyph::New:
        p.Lines({{0.22f, 0.12f}, {0.6f, 0.12f}, {0.78f, 0.3f}, {0.78f, 0.88f}, {0.22f, 0.88f}}, 0.06f, true);
        p.Lines({{0.6f, 0.12f}, {0.6f, 0.3f}, {0.78f, 0.3f}}, 0.05f);
        p.Line(0.5f, 0.46f, 0.5f, 0.74f, 0.07f);
        p.Line(0.36f, 0.6f, 0.64f, 0.6f, 0.07f);
        break;
    case Glyph::Open:
        p.Lines({{0.1f, 0.8f}, {0.1f, 0.2f}, {0.38f, 0.2f}, {0.46f, 0.3f}, {0.8f, 0.3f}, {0.8f, 0.42f}}, 0.06f);
        p.Fill({{0.1f, 0.8f}, {0.24f, 0.44f}, {0.92f, 0.44f}, {0.78f, 0.8f}});
        break;
    case Glyph::Camera:
    case Glyph::FromCamera:
        p.Lines({{0.1f, 0.3f}, {0.32f, 0.3f}, {0.4f, 0.18f}, {0.6f, 0.18f}, {0.68f, 0.3f}, {0.9f, 0.3f},
                 {0.9f, 0.8f}, {0.1f, 0.8f}},
                0.06f, true);
        p.Ellipse(0.34f, 0.38f, 0.32f, 0.32f, 0.06f);
        break;
    case Glyph::Magnifier:
        p.Ellipse(0.14f, 0.14f, 0.48f, 0.48f, 0.08f);
        p.Line(0.56f, 0.56f, 0.86f, 0.86f, 0.12f);
        p.Line(0.28f, 0.38f, 0.48f, 0.38f, 0.05f);
        p.Line(0.38f, 0.28f, 0.38f, 0.48f, 0.05f);
        break;
    case Glyph::Export:
        p.Lines({{0.56f, 0.3f}, {0.56f, 0.14f}, {0.16f, 0.14f}, {0.16f, 0.86f}, {0.56f, 0.86f}, {0.56f, 0.7f}},
                0.06f);
        p.Line(0.34f, 0.5f, 0.8f, 0.5f, 0.07f);
        p.Fill({{0.92f, 0.5f}, {0.72f, 0.34f}, {0.72f, 0.66f}});
        break;
    case Glyph::Print:
        p.Rect(0.28f, 0.12f, 0.44f, 0.22f, 0.05f);
        p.Rect(0.12f, 0.34f, 0.76f, 0.34f, 0.06f);
        p.Rect(0.28f, 0.56f, 0.44f, 0.3f, 0.05f);
        p.Line(0.36f, 0.68f, 0.64f, 0.68f, 0.04f);
        p.Line(0.36f, 0.76f, 0.64f, 0.76f, 0.04f);
        break;
    case Glyph::Shade:
        p.Rect(0.16f, 0.16f, 0.68f, 0.68f, 0.06f);
        p.FillRect(0.16f, 0.16f, 0.68f, 0.4f);
        break;
    case Glyph::Spotlight:
        p.FillRect(0.14f, 0.14f, 0.72f, 0.72f);
        // When pressed, the spot takes the pressed plate colour so it matches the ground around
        // the button.
        p.FillEllipse(0.3f, 0.3f, 0.4f, 0.4f, e.look == Look::Pressed ? kPressedPlate : 0xFFFFF4B0);
        break;
    case Glyph::Settings:
        DrawGear(p);
        break;
    case Glyph::Recent:
        p.Ellipse(0.14f, 0.14f, 0.72f, 0.72f, 0.07f);
        p.Lines({{0.5f, 0.28f}, {0.5f, 0.5f}, {0.66f, 0.62f}}, 0.07f);
        break;
    case Glyph::Keyboard:
        p.Rect(0.08f, 0.26f, 0.84f, 0.5f, 0.05f);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c)
                p.FillRect(0.15f + c * 0.145f, 0.33f + r * 0.13f, 0.09f, 0.08f);
        p.FillRect(0.3f, 0.6f, 0.4f, 0.08f);
        break;
    case Glyph::Paste:
        p.Rect(0.2f, 0.18f, 0.6f, 0.7f, 0.06f);
        p.FillRect(0.36f, 0.1f, 0.28f, 0.14f);
        p.Line(0.32f, 0.44f, 0.68f, 0.44f, 0.05f);
        p.Line(0.32f, 0.58f, 0.68f, 0.58f, 0.05f);
        p.Line(0.32f, 0.72f, 0.56f, 0.72f, 0.05f);
        break;
    case Glyph::Help:
        p.Arc(0.32f, 0.14f, 0.36f, 0.34f, 180, 240, 0.09f);
        p.Line(0.5f, 0.48f, 0.5f, 0.62f, 0.09f);
        p.FillEllipse(0.44f, 0.74f, 0.12f, 0.12f);
        break;
    case Glyph::Done:
        p.Ellipse(0.1f, 0.1f, 0.8f, 0.8f, 0.06f, 0xFF12B489);
        p.Lines({{0.28f, 0.52f}, {0.44f, 0.68f}, {0.72f, 0.34f}}, 0.08f, false, 0xFF12B489);
        break;
    case Glyph::Desktop:
        p.Rect(0.12f, 0.16f, 0.76f, 0.52f, 0.06f);
        p.Line(0.34f, 0.84f, 0.66f, 0.84f, 0.06f);
        p.Line(0.5f, 0.68f, 0.5f, 0.84f, 0.06f);
        break;
    case Glyph::FromFile:
        p.Lines({{0.22f, 0.12f}, {0.6f, 0.12f}, {0.78f, 0.3f}, {0.78f, 0.88f}, {0.22f, 0.88f}}, 0.06f, true);
        p.Lines({{0.3f, 0.76f}, {0.44f, 0.56f}, {0.54f, 0.68f}, {0.62f, 0.6f}, {0.7f, 0.76f}}, 0.05f, true);
        break;
    case Glyph::ArrowButton:
        p.Fill({{0.3f, 0.14f}, {0.3f, 0.8f}, {0.45f, 0.65f}, {0.57f, 0.9f}, {0.67f, 0.85f}, {0.55f, 0.6f},
                {0.76f, 0.6f}});
        break;
    case Glyph::Palette: {
        const ARGB dots[4] = {0xFFFF0000, 0xFF00C000, 0xFF0000FF, 0xFFFFD000};
        p.Ellipse(0.12f, 0.16f, 0.76f, 0.68f, 0.07f);
        for (int i = 0; i < 4; ++i)
            p.FillEllipse(0.22f + 0.14f * i, i % 2 ? 0.3f : 0.4f, 0.13f, 0.13f, dots[i]);
        break;
    }
    case Glyph::DropDownMark:
        p.Fill({{0.2f, 0.4f}, {0.8f, 0.4f}, {0.5f, 0.68f}});
        break;
    default:
        break;
    }
}

// Whole-picture parts of the adjustment panel: the slider track and thumb, the check boxes and the Reset ground.
void DrawCameraPart(Graphics& g, const Entry& e, float w, float h)
{
    const bool off = e.look == Look::Disabled;
    switch (e.param) {
    case 30: {
        // Slider track: a bar 6 px high centred on the picture's middle row, greyed when disabled.
        RoundedPlate(g, 2.0f, h / 2 - 3, w - 4, 6.0f, 3.0f, off ? 0xFFD0D0D0 : 0xFF9CC8F0,
                     off ? 0xFFB0B0B0 : 0xFF5A8CC8);
        return;
    }
    case 31:
        RoundedPlate(g, 1.0f, 4.0f, w - 2, h - 8, 3.0f, off ? 0xFFE0E0E0 : 0xFFFFFFFF, off ? 0xFFB0B0B0 : 0xFF404040);
        return;
    case 32:
    case 33: {
        RoundedPlate(g, 6.0f, 6.0f, w - 12, h - 12, 3.0f, off ? 0xFFE8E8E8 : 0xFFFFFFFF, off ? 0xFFB0B0B0 : 0xFF404040);
        if (e.param == 33) {
            // The tick is drawn on a pad of side w at the origin, so its fractions assume a square
            // picture.
            Pad pad(g, 0.0f, 0.0f, w, kInk);
            pad.Lines({{0.3f, 0.5f}, {0.45f, 0.66f}, {0.72f, 0.34f}}, 0.09f);
        }
        return;
    }
    case 40:
        // The Reset button's ground darkens when pressed and keeps the panel edge colour in every
        // look.
        RoundedPlate(g, 0.5f, 0.5f, w - 1, h - 1, 6.0f, e.look == Look::Pressed ? 0xFFB4B4B4 : 0xFFFFFFFF, kPanelEdge);
        return;
    default:
        return;
    }
}

}  // namespace

void Draw(const Entry& e, Bitmap& target)
{
    Graphics g(&target);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // Every picture starts fully transparent; the whole-picture glyphs below return before the
    // onPlate and look handling, so those settings do not affect them.
    g.Clear(Color(0, 0, 0, 0));
    const auto w = static_cast<float>(e.width);
    const auto h = static_cast<float>(e.height);

    switch (e.glyph) {
    case Glyph::Plate:
        // Pictures whose shorter side is over 60 px get an 8 px corner radius, smaller ones 5 px.
        RoundedPlate(g, 0.5f, 0.5f, w - 1, h - 1, std::min(w, h) > 60 ? 8.0f : 5.0f, kPanelPlate, kPanelEdge);
        return;
    case Glyph::Grip: {
        SolidBrush dot{Color(0xFF8A8A8A)};
        const bool tall = h > w;
        const float along = tall ? h : w;
        const float across = tall ? w : h;
        // Two rows of 2 px dots, with a 4 px step along the grip and 3 px between the rows. A grip
        // 10 px across puts its rows at 3 and 6, and a grip taller than wide runs its dots
        // downward.
        for (float t = 3; t + 2 <= along - 2; t += 4) {
            for (float a = across / 2 - 2; a <= across / 2 + 1; a += 3)
                g.FillRectangle(&dot, tall ? a : t, tall ? t : a, 2.0f, 2.0f);
        }
        return;
    }
    case Glyph::Pattern:
        DrawPattern(g, w, h, e.colour, e.param);
        return;
    case Glyph::Invisible: {
        // Almost clear: invisible, yet it still takes the pointer.
        SolidBrush faint{Color(static_cast<ARGB>(e.param & 0xFF) << 24)};
        g.SetSmoothingMode(SmoothingModeNone);
        // Source copy writes the faint alpha as it is instead of blending it into the cleared
        // ground, and with smoothing off no edge pixel gets a partial value.
        g.SetCompositingMode(CompositingModeSourceCopy);
        g.FillRectangle(&faint, 0.0f, 0.0f, w, h);
        return;
    }
    case Glyph::CameraTool:
        // Params 30 and above fill the whole picture; lower params fall through and are drawn as
        // icons.
        if (e.param >= 30) {
            DrawCameraPart(g, e, w, h);
            return;
        }
        break;
    default:
        break;
    }

    ARGB ink = kInk;
    if (e.onPlate)
        g.Clear(Color(kPanelPlate));
    if (e.look == Look::Pressed) {
        // The pressed ground's corner radius is a sixth of the shorter side, so a 36 px button
        // gets 6 px, with no outline.
        RoundedPlate(g, 0.5f, 0.5f, w - 1, h - 1, std::min(w, h) / 6, kPressedPlate, 0);
        ink = kPressedInk;
    } else if (e.look == Look::Disabled) {
        ink = kDisabledInk;
    }
    if (e.glyph == Glyph::Desktop || e.glyph == Glyph::FromFile || e.glyph == Glyph::FromCamera) {
        // Source buttons: a framed tile with the glyph on its left.
        RoundedPlate(g, 0.5f, 0.5f, w - 1, h - 1, 6.0f, 0xFFFFFFFF, kPanelEdge);
        // The glyph sits in a square of side h - 8, 4 px from the top and 6 px from the left.
        // Three grey lines to its right, 10 px apart from y = 14, each end 12 px earlier than the
        // one above.
        Pad pad(g, 6.0f, (h - (h - 8)) / 2, h - 8, ink);
        DrawGlyph(e, pad);
        Pen line(Color(0xFFB0B0B0), 2.0f);
        for (int i = 0; i < 3; ++i)
            g.DrawLine(&line, h + 4, 14.0f + i * 10, w - 10 - i * 12, 14.0f + i * 10);
        return;
    }
    // Only Mode, not ModeMenu, keeps 0.3 h to the right of the glyph for the menu triangle. With w
    // = 48 and h = 32, side = min(38.4, 32) = 32 and x0 = (48 - 32 - 9.6) / 2 = 3.2.
    const bool menuMark = e.glyph == Glyph::Mode;
    const float side = std::min(w - (menuMark ? h * 0.3f : 0.0f), h);
    const float x0 = menuMark ? (w - side - h * 0.3f) / 2 : (w - side) / 2;
    Pad pad(g, x0, (h - side) / 2, side, ink);
    DrawGlyph(e, pad);
    if (menuMark) {
        // The Mode button opens a menu: a small triangle beside its glyph.
        const float mx = x0 + side + h * 0.05f;
        const float my = h / 2;
        const float m = h * 0.12f;
        PointF tri[3] = {PointF(mx, my - m / 2), PointF(mx + 2 * m, my - m / 2), PointF(mx + m, my + m / 2)};
        SolidBrush brush{Color(ink)};
        g.FillPolygon(&brush, tri, 3);
    }
}

}  // namespace artwork
