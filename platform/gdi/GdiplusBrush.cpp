// Texture brushes (the other brushes are plain values).
#include "platform/gdi/detail/GdiplusInternal.h"

namespace Gdiplus {

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode) : Brush(BrushTypeTextureFill), m_wrap(wrapMode)
{
    // An image without pixel data leaves the brush with no image and InvalidParameter as its last
    // status.
    if (!GdiplusAccess::Data(image)) {
        SetStatus(InvalidParameter);
        return;
    }
    // The brush keeps a clone, so the caller still owns the image and may delete it.
    m_image.reset(image->Clone());
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const RectF& r)
    : Brush(BrushTypeTextureFill), m_wrap(wrapMode)
{
    // A source rectangle is accepted only for bitmaps. The kept picture is the cropped clone,
    // which is deleted again if it has no pixel data.
    auto* bmp = dynamic_cast<Bitmap*>(image);
    if (!bmp || !GdiplusAccess::Data(image)) {
        SetStatus(InvalidParameter);
        return;
    }
    Bitmap* part = bmp->Clone(r, PixelFormatDontCare);
    if (!GdiplusAccess::Data(part)) {
        delete part;
        SetStatus(InvalidParameter);
        return;
    }
    m_image.reset(part);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h)
    : TextureBrush(image, wrapMode, RectF(x, y, w, h))
{
}

TextureBrush::~TextureBrush() = default;

// Copying clones the picture, so each brush owns its own; the last status is copied too.
TextureBrush::TextureBrush(const TextureBrush& o)
    : Brush(o), m_image(o.m_image ? o.m_image->Clone() : nullptr), m_wrap(o.m_wrap), m_transform(o.m_transform)
{
}

// Returns a new clone that the caller must delete, or null when the brush has no image.
Image* TextureBrush::GetImage() const
{
    return m_image ? m_image->Clone() : nullptr;
}

Status TextureBrush::SetTransform(const Matrix* matrix)
{
    // A null matrix is refused and recorded as the brush's last status.
    if (!matrix)
        return SetStatus(InvalidParameter);
    m_transform = *matrix;
    return Ok;
}

Status TextureBrush::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    *matrix = m_transform;
    return Ok;
}

Status TextureBrush::ResetTransform()
{
    m_transform.Reset();
    return Ok;
}

Status TextureBrush::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    // The result is whatever the matrix reports.
    return m_transform.Multiply(matrix, order);
}

Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    return m_transform.Translate(dx, dy, order);
}
Status TextureBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    return m_transform.Scale(sx, sy, order);
}
Status TextureBrush::RotateTransform(REAL angle, MatrixOrder order)
{
    return m_transform.Rotate(angle, order);
}

} // namespace Gdiplus
