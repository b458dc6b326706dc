// The PDF-writing library the canvas's PDF export calls (bound by ordinal in the original program): the same calls,
// the same page-image descriptor and the same results, implemented on cairo's PDF surface with one full-page
// picture per page. One document at a time per process, between Initialize and Terminate.
//
// The document is written to a temporary file beside the target and renamed over it when FinishDocument succeeds,
// so a failed export never leaves a truncated PDF in place of an existing one.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

namespace palimond {

// Results of AddPage and FinishDocument.
inline constexpr DWORD kOk = 0;
// Disk full is this code with the last error (platform::gdi::GetLastError) set to ERROR_DISK_FULL.
inline constexpr DWORD kWriteError = 0x80A00006;
inline constexpr DWORD kInvalidArgument = 0x80A00001;
inline constexpr DWORD kNoDocument = 0x80A00002;

// Page-image format: packed 24-bit pixels, each red, green, blue, rows of width x 3 bytes without padding, the
// bottom row of the picture first (the memory order of a bottom-up bitmap).
inline constexpr uint32_t kFormatRgb24BottomUp = 0x0404;

// The 80-byte page-image descriptor.
struct PageImage {
    uint32_t format;
    uint32_t reserved0;
    const uint8_t* pixels;
    uint32_t pixelBytes; // width x height x 3
    uint32_t reserved1;
    int32_t width;
    int32_t height;
    uint32_t reserved2;
    float heightPoints;
    float widthPoints;
    uint32_t reserved3;
    uint16_t dpi;
    uint8_t reserved4[30];
};
static_assert(sizeof(PageImage) == 80, "the descriptor is 80 bytes");
static_assert(offsetof(PageImage, pixels) == 8 && offsetof(PageImage, pixelBytes) == 16 &&
                  offsetof(PageImage, width) == 24 && offsetof(PageImage, heightPoints) == 36 &&
                  offsetof(PageImage, widthPoints) == 40 && offsetof(PageImage, dpi) == 48,
              "descriptor offsets");

// The 16-byte page-image list.
struct PageImageList {
    uint32_t count;
    uint32_t padding;
    const PageImage* first;
};
static_assert(sizeof(PageImageList) == 16, "the list is 16 bytes");

// Settings buffers the library fills; the caller may change them before opening the document.
struct DocumentSettings { // 56 bytes, ordinal 7
    uint16_t structVersion;
    uint16_t options; // the caller stores 0x030F here; taken as it comes
    uint32_t compress;
    char producer[48];
};
static_assert(sizeof(DocumentSettings) == 56, "ordinal-7 buffer");
struct PageSettings { // 32 bytes, ordinal 8
    uint32_t structVersion;
    uint32_t dpi;
    uint32_t fitToPage;
    uint8_t reserved[20];
};
static_assert(sizeof(PageSettings) == 32, "ordinal-8 buffer");

// Ordinal 1: first call of an export.
int Initialize();
// Ordinal 2: last call of an export; drops an unfinished document (its temporary file goes).
int Terminate();
// Ordinal 3: opens the PDF at `path` (UTF-8); `mode` 1 creates it. The result is informational.
int OpenDocument(int mode, const char* path, void* documentSettings, void* reserved1, void* pageSettings,
                 void* reserved2, void* reserved3, void* reserved4);
// Ordinal 4: adds a page of the given size in whole points showing the listed picture over the whole page.
DWORD AddPage(int widthPoints, int heightPoints, int reserved1, int reserved2, const PageImageList* images,
              int reserved3, int reserved4);
// Ordinal 5: finishes the document and puts it in place.
DWORD FinishDocument();
// Ordinals 7, 8, 9 and 10: fill settings buffers of 56, 32, 40 and 40 bytes.
int GetDocumentSettings(void* buffer);
int GetPageSettings(void* buffer);
int GetViewerSettings(void* buffer);
int GetSecuritySettings(void* buffer);

} // namespace palimond
