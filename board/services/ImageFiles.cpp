#include "board/services/ImageFiles.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/LastError.h"
#include "platform/gdi/PictureSize.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/Stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

bool SameTextNoCase(const wchar_t* a, const wchar_t* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    return *a == *b;
}

struct StreamRelease {
    void operator()(IStream* s) const
    {
        if (s)
            s->Release();
    }
};
using StreamPtr = std::unique_ptr<IStream, StreamRelease>;

} // namespace

bool CPictureBudget::Take(long long pixels)
{
    if (pixels < 0 || m_msLeft.load() <= 0)
        return false;
    long long left = m_pixelsLeft.load();
    while (left >= pixels) {
        if (m_pixelsLeft.compare_exchange_weak(left, left - pixels))
            return true;
    }
    return false;
}

namespace {

// The pixels the picture's header declares, from the first part of the file; -1 when it names none there (the
// decoder then decides).
long long DeclaredPixels(IStream* stream)
{
    // Enough for the frame header of a JPEG behind its usual metadata segments.
    std::vector<uint8_t> head(256 * 1024);
    ULONG got = 0;
    if (FAILED(stream->Read(head.data(), static_cast<ULONG>(head.size()), &got)))
        got = 0;
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    int w = 0, h = 0;
    if (!platform::gdi::DeclaredPictureSize(head.data(), got, w, h))
        return -1;
    return static_cast<long long>(w) * h;
}

} // namespace

BOOL LoadImageFileToDib(LPCWSTR path, CDIB& dib, BOOL fit, int width, int height, int* hasAlpha,
                        CPictureBudget* budget)
{
    IStream* raw = nullptr;
    if (!path || FAILED(SHCreateStreamOnFileW(path, STGM_READ, &raw)))
        return FALSE;
    StreamPtr stream(raw);
    // The whole load, the decodes and the copies, is counted against the time budget.
    struct SpendOnExit {
        CPictureBudget* budget;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
        ~SpendOnExit()
        {
            if (budget)
                budget->Spend(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count());
        }
    } timing{budget};
    long long declared = -1;
    if (budget) {
        declared = DeclaredPixels(stream.get());
        if (declared >= 0 && !budget->Take(declared))
            return FALSE;
    }
    std::unique_ptr<Image> image(Image::FromStream(stream.get()));
    if (!image || image->GetLastStatus() != Ok)
        return FALSE;
    // A header the size could not be read from is counted at the size decoded.
    if (budget && declared < 0 &&
        !budget->Take(static_cast<long long>(image->GetWidth()) * static_cast<long long>(image->GetHeight())))
        return FALSE;
    const bool argb = image->GetPixelFormat() == PixelFormat32bppARGB;
    if (argb && hasAlpha)
        *hasAlpha = 1;
    const int w = static_cast<int>(image->GetWidth());
    const int h = static_cast<int>(image->GetHeight());
    int tw = width, th = height;
    if (fit) {
        tw = w;
        th = h;
        if (w > width || h > height) {
            const float s = std::min(static_cast<float>(width) / w, static_cast<float>(height) / h);
            tw = static_cast<int>(w * s + 0.5f);
            th = static_cast<int>(h * s + 0.5f);
        }
    }
    // A very thin picture still gets at least one pixel each way.
    tw = std::max(tw, 1);
    th = std::max(th, 1);
    if (dib.m_hBitmap)
        dib.Release();
    dib.Create(tw, th, 32);
    // A target no bitmap can hold (a page size from a document, say) is no picture: callers would keep and save
    // a picture without pixels.
    if (!dib.m_pBits) {
        dib.Release();
        return FALSE;
    }

    if (argb) {
        // The alpha bytes reach the target unchanged by way of a copy of the straight pixels and a plain stretch.
        stream->Seek(0, STREAM_SEEK_SET, nullptr);
        std::unique_ptr<Bitmap> second(Bitmap::FromStream(stream.get()));
        CDIB temp;
        temp.Create(w, h, 32);
        BitmapData data;
        Rect all(0, 0, w, h);
        if (second && second->GetLastStatus() == Ok && temp.m_pBits &&
            second->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) == Ok) {
            for (int y = 0; y < h; ++y)
                std::memcpy(temp.m_pBits + static_cast<size_t>(y) * w * 4,
                            static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                            static_cast<size_t>(w) * 4);
            second->UnlockBits(&data);
        }
        SetStretchBltMode(dib.m_hDC, COLORONCOLOR);
        StretchBlt(dib.m_hDC, 0, 0, tw, th, temp.m_hDC, 0, 0, w, h, SRCCOPY);
    } else if (tw == w && th == h && !IsAlphaPixelFormat(image->GetPixelFormat())) {
        // An opaque picture at its own size is its pixels with full alpha: they are read straight into the
        // target, without a drawing surface and a composite of the whole picture.
        BitmapData data;
        data.Scan0 = dib.m_pBits;
        data.Stride = dib.m_nPitch * 4;
        Rect all(0, 0, w, h);
        auto* bitmap = static_cast<Bitmap*>(image.get());
        if (bitmap->LockBits(&all, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppRGB, &data) == Ok) {
            bitmap->UnlockBits(&data);
        } else {
            Graphics g(dib.m_hDC);
            g.DrawImage(image.get(), Rect(0, 0, tw, th), 0, 0, w, h, UnitPixel);
        }
    } else {
        Graphics g(dib.m_hDC);
        g.DrawImage(image.get(), Rect(0, 0, tw, th), 0, 0, w, h, UnitPixel);
    }
    return TRUE;
}

int SaveDibWithEncoder(LPCWSTR path, const CLSID& encoder, CDIB& dib, BOOL withAlpha, BOOL durable)
{
    if (!path || !dib.m_pBits || dib.m_nWidth <= 0 || dib.m_nHeight <= 0)
        return kSaveImageFailed;
    std::unique_ptr<Bitmap> bmp;
    if (withAlpha) {
        bmp = std::make_unique<Bitmap>(dib.m_nWidth, dib.m_nHeight, PixelFormat32bppARGB);
        BitmapData data;
        Rect all(0, 0, dib.m_nWidth, dib.m_nHeight);
        if (bmp->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) != Ok)
            return kSaveImageFailed;
        // First memory row to the top row, whatever the orientation.
        const size_t rowBytes = std::min<size_t>(static_cast<size_t>(dib.m_nWidth) * 4,
                                                 static_cast<size_t>(dib.m_nBitCount / 8) * dib.m_nWidth);
        for (int y = 0; y < dib.m_nHeight; ++y)
            std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                        dib.m_pBits + static_cast<size_t>(y) * rowBytes, rowBytes);
        bmp->UnlockBits(&data);
    } else {
        Bitmap* made = nullptr;
        if (GdipCreateBitmapFromGdiDib(dib.GetBitmapInfo(), dib.m_pBits, &made) != Ok)
            return kSaveImageFailed;
        bmp.reset(made);
    }

    std::unique_ptr<CAtomicFile> file;
    try {
        file = std::make_unique<CAtomicFile>(WideToPath(path));
    } catch (const std::runtime_error&) {
        return kSaveImageFailed;
    }
    const Status s = bmp->Save(PathToWide(file->TempPath()).c_str(), &encoder, nullptr);
    if (s == Ok)
        return file->Commit(durable != FALSE) ? kSaveImageOk : kSaveImageFailed;
    const bool diskFull = s == Win32Error && platform::gdi::GetLastError() == ERROR_DISK_FULL;
    // Only the temporary goes; the file the user had stays as it was.
    file->Abandon();
    return diskFull ? kSaveImageDiskFull : kSaveImageFailed;
}

int SaveDibAsImage(LPCWSTR path, LPCWSTR mimeType, CDIB& dib, BOOL withAlpha, BOOL durable)
{
    CLSID clsid;
    if (!GetEncoderClsid(mimeType, &clsid))
        return kSaveImageFailed;
    return SaveDibWithEncoder(path, clsid, dib, withAlpha, durable);
}

BOOL GetEncoderClsid(LPCWSTR mimeType, CLSID* clsid)
{
    if (!mimeType || !clsid)
        return FALSE;
    UINT count = 0, size = 0;
    if (GetImageEncodersSize(&count, &size) != Ok || size == 0)
        return FALSE;
    std::vector<BYTE> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    auto* list = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GetImageEncoders(count, size, list) != Ok)
        return FALSE;
    for (UINT i = 0; i < count; ++i) {
        if (SameTextNoCase(list[i].MimeType, mimeType)) {
            *clsid = list[i].Clsid;
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

// A missing picture leaves a panel without a background or a button without its icon: say which one, once.
void ReportMissingPicture(int id)
{
    static std::mutex mutex;
    static std::set<int> reported;
    std::lock_guard lock(mutex);
    if (!reported.insert(id).second)
        return;
    const std::string folder = (platform::gdi::GetResourceRoot() / "png").string();
    std::fprintf(stderr, "Picture %d is missing from %s\n", id, folder.c_str());
}

}  // namespace

BOOL LoadPngResource(int id, Bitmap** bitmap)
{
    if (!bitmap)
        return FALSE;
    std::vector<uint8_t> bytes;
    if (!platform::gdi::LoadResourceData(L"PNG", id, bytes) || bytes.empty()) {
        ReportMissingPicture(id);
        return FALSE;
    }
    // The bitmap decodes from a private copy and keeps nothing of it.
    StreamPtr stream(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    if (!stream)
        return FALSE;
    Bitmap* bmp = Bitmap::FromStream(stream.get());
    *bitmap = bmp;
    if (!bmp)
        return FALSE;
    if (bmp->GetLastStatus() != Ok) {
        delete bmp;
        *bitmap = nullptr;
        return FALSE;
    }
    return TRUE;
}
