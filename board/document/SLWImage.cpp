/*
 * Implements the picture object on top of the rectangle. The pixels live in a CSLWImageData shared
 * between copies by a reference count: CopyExtra raises it, and ReleaseData lowers it and destroys
 * the data at zero. Loading a file, setting a bitmap and reading a snapshot each drop the old hold
 * first and start new data with a count of 1. A snapshot holds a byte count, width, height and bit
 * depth, then the raw pixels, or a lone zero count when there are none.
 */
#include "board/document/SLWImage.h"

#include "board/document/SnapshotIO.h"
#include "board/services/DIB.h"
#include "board/services/ImageFiles.h"
#include "platform/gdi/Gdiplus.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Pixel bytes of a picture as the snapshot counts them; -1 when there is no pixel memory to copy.
int64_t PictureBytes(const CSLWImageData* data)
{
    if (data == nullptr || data->m_pDib == nullptr || data->m_pDib->m_pBits == nullptr)
        return -1;
    const CDIB& dib = *data->m_pDib;
    if (dib.m_nWidth <= 0 || dib.m_nHeight <= 0 || dib.m_nBitCount <= 0)
        return -1;
    // The byte count is rows times columns times whole bytes per pixel. A 32-bit 100x50 picture
    // gives 4*50*100=20000.
    return static_cast<int64_t>(dib.m_nBitCount / 8) * dib.m_nHeight * dib.m_nWidth;
}

} // namespace

CSLWImage::CSLWImage() : m_pData(nullptr), m_bAlpha(0)
{
    m_nType = GRAPHIC_IMAGE;
}

CSLWImage::~CSLWImage()
{
    ReleaseData();
}

CSLWImage& CSLWImage::operator=(const CSLWImage& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

void CSLWImage::ReleaseData()
{
    if (m_pData == nullptr)
        return;
    CSLWImageData* data = m_pData;
    m_pData = nullptr;
    // Only the last holder destroys the data, and only then is m_bAlpha reset.
    if (--data->m_nRefCount <= 0) {
        data->Destroy(); // the pixels and the cached bitmap go together
        m_bAlpha = 0;
    }
}

void CSLWImage::CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly)
{
    CSLWRectangle::CopyExtra(source, sameIdOnly);
    const CSLWImage* src = dynamic_cast<const CSLWImage*>(source);
    // When the source already shares this data nothing changes. This keeps ReleaseData from
    // destroying data that would then be taken back.
    if (src == nullptr || sameIdOnly || src->m_pData == m_pData)
        return;
    ReleaseData();
    m_pData = src->m_pData;
    if (m_pData != nullptr)
        ++m_pData->m_nRefCount;
    m_bAlpha = src->m_bAlpha;
}

BOOL CSLWImage::LoadImageFile(const wchar_t* path, int maxWidth, int maxHeight, int* hasAlpha, CPictureBudget* budget)
{
    int alpha = 0;
    // Decoded straight into the holder's own top-down picture: a document's pictures are not copied once more.
    auto picture = std::make_unique<CDIB>();
    // On failure the function returns before ReleaseData, so the current picture stays and the
    // unique_ptr deletes the unused bitmap.
    if (!LoadImageFileToDib(path, *picture, TRUE, maxWidth, maxHeight, hasAlpha != nullptr ? hasAlpha : &alpha,
                            budget))
        return FALSE;
    ReleaseData();
    CSLWImageData* data = new CSLWImageData();
    data->m_pDib = picture.release();
    data->m_nRefCount = 1;
    m_pData = data;
    return TRUE;
}

BOOL CSLWImage::SetPicture(const CDIB& picture)
{
    ReleaseData();
    m_pData = new CSLWImageData();
    const BOOL ok = m_pData->SetDib(picture);
    // An empty holder is kept when the copy fails; it is released like any other.
    m_pData->m_nRefCount = 1;
    return ok;
}

Gdiplus::Bitmap* CSLWImage::GetCachedBitmap() const
{
    return m_pData != nullptr ? m_pData->GetCachedBitmap() : nullptr;
}

void CSLWImage::SetCachedBitmap(Gdiplus::Bitmap* bitmap)
{
    if (m_pData != nullptr)
        m_pData->SetCachedBitmap(bitmap);
    else
        delete bitmap;
}

int CSLWImage::GetSnapshotExtraSize()
{
    const int64_t bytes = PictureBytes(m_pData);
    if (bytes < 0)
        return 4;
    // The 16 bytes are the four int32 fields before the pixels. A picture whose total passes the
    // int32 limit cannot be snapshot.
    if (16 + bytes > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int>(16 + bytes);
}

int CSLWImage::WriteSnapshotExtra(BYTE* out)
{
    slwsnap::Writer w(out);
    const int64_t bytes = PictureBytes(m_pData);
    if (bytes < 0) {
        w.Int32(0);
        return 4;
    }
    const CDIB& dib = *m_pData->m_pDib;
    w.Int32(static_cast<int32_t>(bytes));
    w.Int32(dib.m_nWidth);
    w.Int32(dib.m_nHeight);
    w.Int32(dib.m_nBitCount);
    w.Bytes(dib.m_pBits, static_cast<size_t>(bytes));
    return static_cast<int>(w.Pos() - out);
}

const BYTE* CSLWImage::ReadSnapshotExtra(const BYTE* data, int remaining)
{
    slwsnap::Reader r(data, remaining);
    int32_t bytes = 0;
    if (!r.Int32(bytes))
        return nullptr;
    if (bytes == 0)
        return r.Pos();
    int32_t width = 0, height = 0, bits = 0;
    if (bytes < 0 || !r.Int32(width) || !r.Int32(height) || !r.Int32(bits))
        return nullptr;
    // Pictures are 32 bits per pixel, rows unpadded; the pixel count must be exactly what follows.
    if (bits != 32 || !slwsnap::IsPixelBytes32(bytes, width, height) || static_cast<size_t>(bytes) > r.Remaining())
        return nullptr;
    CDIB* dib = new CDIB();
    dib->Create(width, height, bits);
    if (dib->m_pBits == nullptr) {
        delete dib;
        return nullptr;
    }
    std::memcpy(dib->m_pBits, r.Pos(), static_cast<size_t>(bytes));
    r.Skip(static_cast<size_t>(bytes));
    // The old hold is dropped only after the new pixels are fully copied, so a rejected snapshot
    // leaves the picture as it was.
    ReleaseData();
    CSLWImageData* holder = new CSLWImageData();
    holder->m_pDib = dib;
    holder->m_nRefCount = 1;
    m_pData = holder;
    // A picture restored from a snapshot is always marked as carrying its own alpha.
    m_bAlpha = 1;
    return r.Pos();
}
