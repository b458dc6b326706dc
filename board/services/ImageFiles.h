// Picture files and resources: loading any readable picture into a CDIB, saving a CDIB through the encoder of a
// MIME type, and the program's PNG resources as bitmaps.
#pragma once

#include "board/services/DIB.h"
#include "platform/gdi/Gdiplus.h"

#include <atomic>

// What the pictures of one document may cost to decode, shared by the threads that read its pages: a number of
// pixels in all (a picture counts at the size its file declares, whatever it will be shown at) and a time spent
// decoding. A picture that does not fit what is left is not decoded: it is left out like an unreadable one.
class CPictureBudget {
  public:
    // About four times what a page of full-screen pictures needs, and several camera photos; a picture file
    // declaring the largest surface (32767 x 4096) does not fit.
    static constexpr long long kDocumentPixels = 100'000'000;
    static constexpr long long kDocumentMilliseconds = 30'000;

    explicit CPictureBudget(long long pixels = kDocumentPixels, long long milliseconds = kDocumentMilliseconds)
        : m_pixelsLeft(pixels), m_msLeft(milliseconds)
    {
    }
    // Takes `pixels` from the budget; false, taking nothing, when they do not fit or the time is spent.
    bool Take(long long pixels);
    // Counts time spent decoding.
    void Spend(long long milliseconds) { m_msLeft.fetch_sub(milliseconds); }

  private:
    std::atomic<long long> m_pixelsLeft;
    std::atomic<long long> m_msLeft;
};

// Reads the picture at `path` into `dib` (re-created top-down, 32 bits). With `fit` a picture larger than
// width x height is shrunk to fit, keeping its proportions; without it, it is stretched to exactly that size.
// Sets *hasAlpha to 1 for a picture with an alpha channel (never clears it). FALSE, with `dib` untouched, when the
// file cannot be read or decoded.
// With a `budget`, the picture is decoded only when its declared size fits what is left of it.
BOOL LoadImageFileToDib(LPCWSTR path, CDIB& dib, BOOL fit, int width, int height, int* hasAlpha,
                        CPictureBudget* budget = nullptr);

// Results of the savers.
inline constexpr int kSaveImageOk = 0;
inline constexpr int kSaveImageFailed = -1;
inline constexpr int kSaveImageDiskFull = -2;

// Saves with the encoder of a MIME type (compared without regard to case): 0, -1 (no such encoder, or any
// failure; nothing is written without an encoder) or -2 (disk full).
// `durable` FALSE skips the flush to the disk before the rename, for working files that are packed right after.
int SaveDibAsImage(LPCWSTR path, LPCWSTR mimeType, CDIB& dib, BOOL withAlpha, BOOL durable = TRUE);
// Saves with an encoder. The picture is written to a temporary file beside `path` and renamed over it only when
// complete, so a failed save leaves an existing file as it was.
int SaveDibWithEncoder(LPCWSTR path, const CLSID& encoder, CDIB& dib, BOOL withAlpha, BOOL durable = TRUE);
BOOL GetEncoderClsid(LPCWSTR mimeType, CLSID* clsid);

// A new bitmap (the caller deletes it) from the PNG resource `id`. FALSE with *bitmap untouched when there is no
// such resource; FALSE with *bitmap null when it cannot be decoded.
BOOL LoadPngResource(int id, Gdiplus::Bitmap** bitmap);
