// Brushes: solid colour, hatch pattern and picture texture.
#pragma once

#include "platform/gdi/GdiplusEnums.h"

#include <memory>

namespace Gdiplus {

class Image;

// Base of the brushes: it records the last failing status of its own calls, and Clone gives a new
// heap copy of the same concrete type, which the caller deletes.
class Brush {
  public:
    virtual ~Brush() = default;
    virtual Brush* Clone() const = 0;
    BrushType GetType() const { return m_type; }
    // Reading the status clears it, so a second call returns Ok until another failure.
    Status GetLastStatus() const
    {
        const Status s = m_lastStatus;
        m_lastStatus = Ok;
        return s;
    }

  protected:
    // Only subclasses construct a brush, each fixing its type here.
    explicit Brush(BrushType type) : m_type(type) {}
    Brush(const Brush&) = default;
    // Only failures are recorded, so a later successful call does not hide an earlier error; the
    // field is mutable so const getters can record too.
    Status SetStatus(Status s) const
    {
        if (s != Ok)
            m_lastStatus = s;
        return s;
    }

  private:
    BrushType m_type;
    mutable Status m_lastStatus = Ok;
};

class SolidBrush : public Brush {
  public:
    explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), m_color(color) {}
    Brush* Clone() const override { return new SolidBrush(*this); }
    Status GetColor(Color* color) const
    {
        if (!color)
            return SetStatus(InvalidParameter);
        *color = m_color;
        return Ok;
    }
    Status SetColor(const Color& color)
    {
        m_color = color;
        return Ok;
    }

  private:
    Color m_color;
};

class HatchBrush : public Brush {
  public:
    HatchBrush(HatchStyle style, const Color& foreColor, const Color& backColor = Color())
        : Brush(BrushTypeHatchFill), m_style(style), m_fore(foreColor), m_back(backColor)
    {
        // An out-of-range style still builds the brush but marks it InvalidParameter;
        // HatchStyleMin and HatchStyleMax bound the range.
        if (style < HatchStyleMin || style > HatchStyleMax)
            SetStatus(InvalidParameter);
    }
    Brush* Clone() const override { return new HatchBrush(*this); }
    HatchStyle GetHatchStyle() const { return m_style; }
    Status GetForegroundColor(Color* c) const
    {
        if (!c)
            return SetStatus(InvalidParameter);
        *c = m_fore;
        return Ok;
    }
    Status GetBackgroundColor(Color* c) const
    {
        if (!c)
            return SetStatus(InvalidParameter);
        *c = m_back;
        return Ok;
    }

  private:
    HatchStyle m_style;
    Color m_fore;
    Color m_back;
};

// Fills with a picture repeated from the world origin (or placed by the brush's own transform). The brush
// keeps its own copy of the picture, so the image may be deleted after the brush is made.
class TextureBrush : public Brush {
  public:
    explicit TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
    TextureBrush(Image* image, WrapMode wrapMode, const RectF& srcRect);
    TextureBrush(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h);
    ~TextureBrush() override;
    TextureBrush(const TextureBrush& other);
    // Assignment is deleted; copies come only from the copy constructor and Clone.
    TextureBrush& operator=(const TextureBrush&) = delete;
    Brush* Clone() const override { return new TextureBrush(*this); }

    Image* GetImage() const;
    WrapMode GetWrapMode() const { return m_wrap; }
    Status SetWrapMode(WrapMode mode)
    {
        m_wrap = mode;
        return Ok;
    }
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  private:
    friend class GdiplusAccess;
    // The brush's own copy of the picture; it is null when construction failed.
    std::unique_ptr<Image> m_image;
    WrapMode m_wrap;
    // Starts default-constructed; ResetTransform resets it, and the other transform calls change
    // it in place.
    Matrix m_transform;
};

} // namespace Gdiplus
