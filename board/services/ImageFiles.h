// Picture files and resources: loading any readable picture into a CDIB, saving a CDIB through the encoder of a
// MIME type, and the program's PNG resources as bitmaps.
#pragma once

#include "board/services/DIB.h"
#include "platform/gdi/Gdiplus.h"

// Reads the picture at `path` into `dib` (re-created top-down, 32 bits). With `fit` a picture larger than
// width x height is shrunk to fit, keeping its proportions; without it, it is stretched to exactly that size.
// Sets *hasAlpha to 1 for a picture with an alpha channel (never clears it). FALSE, with `dib` untouched, when the
// file cannot be read or decoded.
BOOL LoadImageFileToDib(LPCWSTR path, CDIB& dib, BOOL fit, int width, int height, int* hasAlpha);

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
