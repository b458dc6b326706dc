// Pens.
#include "platform/gdi/GdiplusPen.h"

#include <cmath>

namespace Gdiplus {

// The width is stored even when it is rejected; only the error status records the problem.
Pen::Pen(const Color& color, REAL width) : m_width(width), m_brush(std::make_unique<SolidBrush>(color))
{
    // The negated comparison also rejects NaN, since NaN >= 0 is false, and isfinite rejects
    // infinity.
    if (!(width >= 0) || !std::isfinite(width))
        SetStatus(InvalidParameter);
}

Pen::Pen(const Brush* brush, REAL width) : m_width(width)
{
    // A null brush still leaves a solid brush in place, so GetColor, GetPenType and the copy
    // constructor can dereference m_brush without a check.
    if (!brush) {
        m_brush = std::make_unique<SolidBrush>(Color());
        SetStatus(InvalidParameter);
        return;
    }
    // The pen keeps its own clone, so later changes to the caller's brush do not reach it.
    m_brush.reset(brush->Clone());
    if (!(width >= 0) || !std::isfinite(width))
        SetStatus(InvalidParameter);
}

// The brush is cloned rather than shared, so each copy owns a separate brush.
Pen::Pen(const Pen& o)
    : m_width(o.m_width), m_brush(o.m_brush->Clone()), m_startCap(o.m_startCap), m_endCap(o.m_endCap),
      m_dashCap(o.m_dashCap), m_join(o.m_join), m_miterLimit(o.m_miterLimit), m_dashStyle(o.m_dashStyle),
      m_dashPattern(o.m_dashPattern), m_dashOffset(o.m_dashOffset), m_alignment(o.m_alignment)
{
}

Pen::~Pen() = default;

Status Pen::SetWidth(REAL width)
{
    if (!(width >= 0) || !std::isfinite(width))
        return SetStatus(InvalidParameter);
    m_width = width;
    return Ok;
}

Status Pen::SetColor(const Color& color)
{
    // Any previous brush is replaced, so GetPenType reports a solid pen afterwards.
    m_brush = std::make_unique<SolidBrush>(color);
    return Ok;
}

Status Pen::GetColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    // Only a solid brush has a single color; a hatch or texture brush gives WrongState.
    if (m_brush->GetType() != BrushTypeSolidColor)
        return SetStatus(WrongState);
    return static_cast<const SolidBrush*>(m_brush.get())->GetColor(color);
}

Status Pen::SetBrush(const Brush* brush)
{
    if (!brush)
        return SetStatus(InvalidParameter);
    m_brush.reset(brush->Clone());
    return Ok;
}

PenType Pen::GetPenType() const
{
    switch (m_brush->GetType()) {
    case BrushTypeSolidColor:
        return PenTypeSolidColor;
    case BrushTypeHatchFill:
        return PenTypeHatchFill;
    case BrushTypeTextureFill:
        return PenTypeTextureFill;
    default:
        return PenTypeUnknown;
    }
}

Status Pen::SetStartCap(LineCap cap)
{
    m_startCap = cap;
    return Ok;
}

Status Pen::SetEndCap(LineCap cap)
{
    m_endCap = cap;
    return Ok;
}

Status Pen::SetDashCap(DashCap cap)
{
    // The system turns any other value into a flat dash cap.
    m_dashCap = (cap == DashCapRound || cap == DashCapTriangle) ? cap : DashCapFlat;
    return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap)
{
    m_startCap = startCap;
    m_endCap = endCap;
    return SetDashCap(dashCap);
}

Status Pen::SetLineJoin(LineJoin join)
{
    m_join = join;
    return Ok;
}

Status Pen::SetMiterLimit(REAL limit)
{
    // Values below 1 are raised to 1, so 0.5 is stored as 1.0.
    m_miterLimit = limit < 1.0f ? 1.0f : limit;
    return Ok;
}

Status Pen::SetDashStyle(DashStyle style)
{
    // The range check depends on the enum order, with DashStyleSolid first and DashStyleCustom
    // last.
    if (style < DashStyleSolid || style > DashStyleCustom)
        return SetStatus(InvalidParameter);
    m_dashStyle = style;
    // A preset style drops any custom pattern, but setting DashStyleCustom again keeps the pattern
    // that is already stored.
    if (style != DashStyleCustom)
        m_dashPattern.clear();
    return Ok;
}

Status Pen::SetDashPattern(const REAL* pattern, INT count)
{
    if (!pattern || count <= 0)
        return SetStatus(InvalidParameter);
    // Checking a temporary copy means a bad entry leaves the old pattern intact; {2, 0} fails on
    // the 0 and nothing changes.
    std::vector<REAL> p(pattern, pattern + count);
    for (REAL v : p)
        if (!(v > 0) || !std::isfinite(v))
            return SetStatus(InvalidParameter);
    m_dashPattern = std::move(p);
    m_dashStyle = DashStyleCustom;
    return Ok;
}

Status Pen::GetDashPattern(REAL* pattern, INT count) const
{
    if (!pattern || count <= 0)
        return SetStatus(InvalidParameter);
    // Preset styles are expanded here too, so DashDot needs a count of at least 4. A solid pen
    // gives an empty list, so the call succeeds without writing anything.
    const std::vector<REAL> p = EffectiveDashPattern();
    if (count < static_cast<INT>(p.size()))
        return SetStatus(InsufficientBuffer);
    for (size_t i = 0; i < p.size(); ++i)
        pattern[i] = p[i];
    return Ok;
}

Status Pen::SetDashOffset(REAL offset)
{
    m_dashOffset = offset;
    return Ok;
}

Status Pen::SetAlignment(PenAlignment alignment)
{
    m_alignment = alignment;
    return Ok;
}

// Each preset is a fixed list of alternating dash and gap lengths; solid and unknown styles give
// an empty list.
std::vector<REAL> Pen::EffectiveDashPattern() const
{
    switch (m_dashStyle) {
    case DashStyleDash:
        return {3, 1};
    case DashStyleDot:
        return {1, 1};
    case DashStyleDashDot:
        return {3, 1, 1, 1};
    case DashStyleDashDotDot:
        return {3, 1, 1, 1, 1, 1};
    case DashStyleCustom:
        // A single length is both the dash and the gap.
        return m_dashPattern;
    default:
        return {};
    }
}

} // namespace Gdiplus
