// Pictures: decoded from PNG, JPEG or BMP files and streams, made empty or from a DIB, locked for direct pixel
// access and saved through the encoder list. A 32-bit ARGB bitmap hands out straight (not premultiplied) alpha
// through LockBits, while drawing on it works premultiplied; the two views are kept in step on demand.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiplusEnums.h"
#include "platform/gdi/Stream.h"

#include <memory>

struct HPALETTE__;
typedef HPALETTE__* HPALETTE;

namespace Gdiplus {

struct ImageData;

class Image {
  public:
    // Decode a picture; on failure the returned image reports the error through GetLastStatus.
    static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);

    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual Image* Clone() const;

    UINT GetWidth() const;
    UINT GetHeight() const;
    PixelFormat GetPixelFormat() const;
    ImageType GetType() const;
    REAL GetHorizontalResolution() const;
    REAL GetVerticalResolution() const;
    Status GetBounds(RectF* bounds, Unit* unit) const;

    // Encodes with the encoder whose CLSID is given (see GetImageEncoders). The file is written in place; a full
    // disk gives Win32Error with the last error ERROR_DISK_FULL.
    Status Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* params = nullptr);
    Status Save(IStream* stream, const CLSID* clsidEncoder, const EncoderParameters* params = nullptr);

    Status GetLastStatus() const;

  protected:
    Image();
    explicit Image(std::unique_ptr<ImageData> data);
    Status SetStatus(Status s) const;
    void ResetData(std::unique_ptr<ImageData> data);

  private:
    friend class GdiplusAccess;
    std::unique_ptr<ImageData> m_data;
    mutable Status m_lastStatus = Ok;
};

class Bitmap : public Image {
  public:
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    // A copy of a device-independent bitmap: 32-bit (alpha ignored, as the system ignores it), 24-bit or 16-bit,
    // top-down or bottom-up as its header says.
    Bitmap(const BITMAPINFO* info, void* bits);
    Bitmap(HBITMAP bitmap, HPALETTE palette);

    static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromBITMAPINFO(const BITMAPINFO* info, void* bits);
    static Bitmap* FromHBITMAP(HBITMAP bitmap, HPALETTE palette);

    Bitmap* Clone(const Rect& rect, PixelFormat format) const;
    Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format) const;
    Bitmap* Clone(const RectF& rect, PixelFormat format) const;
    Bitmap* Clone(REAL x, REAL y, REAL width, REAL height, PixelFormat format) const;
    Image* Clone() const override;

    // Formats offered: 32bppARGB (straight alpha), 32bppPARGB, 32bppRGB and 24bppRGB.
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
    Status UnlockBits(BitmapData* lockedBitmapData);
    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    Status SetResolution(REAL xdpi, REAL ydpi);
    // A new 32-bit top-down DIB section of the picture composed over `background`.
    Status GetHBITMAP(const Color& background, HBITMAP* out) const;

  private:
    friend class GdiplusAccess;
    explicit Bitmap(std::unique_ptr<ImageData> data);
};

// The flat entry that makes a bitmap from a DIB (what Bitmap::FromBITMAPINFO does).
Status GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits, Bitmap** bitmap);

// The encoder list: BMP, JPEG and PNG, in that order.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);
Status GetImageDecodersSize(UINT* numDecoders, UINT* size);
Status GetImageDecoders(UINT numDecoders, UINT size, ImageCodecInfo* decoders);

} // namespace Gdiplus
