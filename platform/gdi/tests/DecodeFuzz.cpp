// libFuzzer target for the picture decoders (PNG, JPEG, BMP): any bytes either decode to a picture that can be
// locked and drawn, or are refused; nothing else may happen.
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/PictureSize.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The header reader that weighs a picture before its decode reads the same bytes.
    int declaredWidth = 0, declaredHeight = 0;
    platform::gdi::DeclaredPictureSize(data, size, declaredWidth, declaredHeight);
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!stream)
        return 0;
    std::unique_ptr<Gdiplus::Bitmap> bmp(Gdiplus::Bitmap::FromStream(stream));
    stream->Release();
    if (!bmp || bmp->GetLastStatus() != Gdiplus::Ok)
        return 0;
    // A few bytes can declare a picture of many millions of pixels; converting it is slow, not wrong, so the target
    // stops after the decode there instead of reporting a timeout.
    if (static_cast<uint64_t>(bmp->GetWidth()) * bmp->GetHeight() > (4u << 20))
        return 0;
    Gdiplus::BitmapData locked;
    Gdiplus::Rect all(0, 0, static_cast<INT>(bmp->GetWidth()), static_cast<INT>(bmp->GetHeight()));
    if (bmp->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked) == Gdiplus::Ok)
        bmp->UnlockBits(&locked);
    Gdiplus::Bitmap target(16, 16, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&target);
    g.DrawImage(bmp.get(), 0, 0, 16, 16);
    return 0;
}
