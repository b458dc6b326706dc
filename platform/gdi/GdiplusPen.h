// A pen: colour or brush, width in world units, caps, joins, dashes and alignment.
#pragma once

#include "platform/gdi/GdiplusBrush.h"

#include <memory>
#include <vector>

namespace Gdiplus {

class Pen {
  public:
    explicit Pen(const Color& color, REAL width = 1.0f);
    explicit Pen(const Brush* brush, REAL width = 1.0f);
    Pen(const Pen& other);
    Pen& operator=(const Pen&) = delete;
    ~Pen();
    Pen* Clone() const { return new Pen(*this); }

    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;
    Status SetBrush(const Brush* brush);
    // The pen's brush (a solid brush for a colour pen); owned by the pen.
    Brush* GetBrush() const { return m_brush.get(); }
    PenType GetPenType() const;

    Status SetStartCap(LineCap cap);
    Status SetEndCap(LineCap cap);
    Status SetDashCap(DashCap cap);
    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    DashCap GetDashCap() const { return m_dashCap; }

    Status SetLineJoin(LineJoin join);
    LineJoin GetLineJoin() const { return m_join; }
    Status SetMiterLimit(REAL limit);
    REAL GetMiterLimit() const { return m_miterLimit; }

    Status SetDashStyle(DashStyle style);
    DashStyle GetDashStyle() const { return m_dashStyle; }
    // Lengths of dashes and gaps in multiples of the pen width; sets the style to custom.
    Status SetDashPattern(const REAL* pattern, INT count);
    INT GetDashPatternCount() const { return static_cast<INT>(m_dashPattern.size()); }
    Status GetDashPattern(REAL* pattern, INT count) const;
    Status SetDashOffset(REAL offset);
    REAL GetDashOffset() const { return m_dashOffset; }

    Status SetAlignment(PenAlignment alignment);
    PenAlignment GetAlignment() const { return m_alignment; }

    Status GetLastStatus() const
    {
        const Status s = m_lastStatus;
        m_lastStatus = Ok;
        return s;
    }

    // The dash pattern in effect, in multiples of the width; empty for a solid pen.
    std::vector<REAL> EffectiveDashPattern() const;

  private:
    Status SetStatus(Status s) const
    {
        if (s != Ok)
            m_lastStatus = s;
        return s;
    }

    REAL m_width;
    std::unique_ptr<Brush> m_brush;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    DashCap m_dashCap = DashCapFlat;
    LineJoin m_join = LineJoinMiter;
    REAL m_miterLimit = 10.0f;
    DashStyle m_dashStyle = DashStyleSolid;
    std::vector<REAL> m_dashPattern;
    REAL m_dashOffset = 0;
    PenAlignment m_alignment = PenAlignmentCenter;
    mutable Status m_lastStatus = Ok;
};

} // namespace Gdiplus
