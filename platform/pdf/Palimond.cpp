// The PDF library on cairo's PDF surface.
#include "platform/pdf/Palimond.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FaultInjection.h"
#include "platform/gdi/LastError.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace palimond {
namespace {

// Far beyond any page the program renders; refuses descriptors that would make us read wild memory sizes.
constexpr long long kMaxPixels = 1LL << 26;

// One export in progress: the atomic file that owns the temporary, the stdio stream cairo writes
// into, the PDF surface, a failure flag that stays set after the first failed write together with
// the errno behind it, and the number of pages shown so far.
struct Document {
    std::unique_ptr<CAtomicFile> file;
    FILE* out = nullptr;
    cairo_surface_t* surface = nullptr;
    bool writeFailed = false;
    int writeErrno = 0;
    int pages = 0;

    // The surface is finished before the stream is closed because finishing can still push the
    // rest of the PDF through WriteChunk, which writes to `out`.
    ~Document()
    {
        if (surface) {
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        }
        if (out)
            std::fclose(out);
        // The temporary goes unless Finish committed it.
    }
};

// g_mutex serialises every call that touches g_doc, the single document slot of the process.
std::mutex g_mutex;
std::unique_ptr<Document> g_doc;

// cairo's stream callback. Once a write has failed, every later chunk is refused, so cairo's
// surface stays in its write-error state. The injected "pdf-write" failure is recorded as ENOSPC
// and so behaves like a full disk.
cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length)
{
    auto* doc = static_cast<Document*>(closure);
    if (doc->writeFailed)
        return CAIRO_STATUS_WRITE_ERROR;
    if (platform::fault::ShouldFail("pdf-write")) {
        doc->writeFailed = true;
        doc->writeErrno = ENOSPC;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    // A short fwrite records the errno it left, which WriteFailure later maps to a last-error
    // code.
    if (std::fwrite(data, 1, length, doc->out) != length) {
        doc->writeFailed = true;
        doc->writeErrno = errno;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// ENOSPC becomes ERROR_DISK_FULL and any other errno becomes ERROR_WRITE_FAULT. The result is
// always kWriteError, so callers tell a full disk apart only through the last error.
DWORD WriteFailure(const Document& doc)
{
    platform::gdi::SetLastError(doc.writeErrno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    return kWriteError;
}

// A descriptor is accepted only in the bottom-up RGB format, with pixels, positive sides, at most
// kMaxPixels pixels and exactly three bytes per pixel (no row padding). For example, 22 x 11 is
// 242 pixels and needs 726 bytes, so 723 is refused. The product is taken in long long so large
// sides cannot overflow int.
bool ValidImage(const PageImage& img)
{
    if (img.format != kFormatRgb24BottomUp || !img.pixels || img.width <= 0 || img.height <= 0)
        return false;
    const long long px = static_cast<long long>(img.width) * img.height;
    return px <= kMaxPixels && static_cast<long long>(img.pixelBytes) == px * 3;
}

// The picture as a cairo surface, top row first.
cairo_surface_t* ToSurface(const PageImage& img)
{
    // cairo's RGB24 keeps each pixel in 32 bits with the top byte unused, and its rows lie
    // `stride` bytes apart rather than width x 4.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width, img.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // The flush comes before the pixel data is written directly, and mark_dirty after, so cairo
    // neither holds stale pending work nor misses the new pixels.
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height; ++y) {
        // Destination row y reads source row height-1-y, which turns the bottom-up rows into
        // cairo's top-down order. With height 11, row 0 of the surface comes from memory row 10.
        const uint8_t* src = img.pixels + static_cast<size_t>(img.height - 1 - y) * img.width * 3;
        auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        // Each source triple of red, green and blue is packed into one native 0xFFRRGGBB word,
        // which is cairo's RGB24 layout.
        for (int x = 0; x < img.width; ++x)
            dst[x] = 0xFF000000u | (src[x * 3] << 16) | (src[x * 3 + 1] << 8) | src[x * 3 + 2];
    }
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace

// Initialize and Terminate both drop any open document, discarding its temporary, and both always
// return 0.
int Initialize()
{
    std::lock_guard lock(g_mutex);
    g_doc.reset();
    return 0;
}

int Terminate()
{
    std::lock_guard lock(g_mutex);
    g_doc.reset();
    return 0;
}

// Any earlier document is dropped first, even when this open then fails, so after a failed open
// AddPage and FinishDocument report kNoDocument. Only mode 1 is accepted and the settings pointers
// are not read. The document is published in g_doc only after every step has worked; on an earlier
// return the local unique_ptr destroys the partly built one.
int OpenDocument(int mode, const char* path, void*, void*, void*, void*, void*, void*)
{
    std::lock_guard lock(g_mutex);
    g_doc.reset();
    if (mode != 1 || !path || !*path)
        return -1;
    auto doc = std::make_unique<Document>();
    try {
        doc->file = std::make_unique<CAtomicFile>(std::filesystem::path(path));
    } catch (const std::runtime_error&) {
        return -1;
    }
    doc->out = std::fopen(doc->file->TempPath().c_str(), "wb");
    if (!doc->out)
        return -1;
    // The first page sets its own size; this one is replaced before anything is drawn.
    doc->surface = cairo_pdf_surface_create_for_stream(WriteChunk, doc.get(), 595, 842);
    // On failure cairo still returns a surface object, in an error state, which the Document
    // destructor finishes and destroys.
    if (cairo_surface_status(doc->surface) != CAIRO_STATUS_SUCCESS)
        return -1;
    cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_CREATOR, "Slatewise");
    g_doc = std::move(doc);
    return 0;
}

// Every check runs before cairo_pdf_surface_set_size: an open document, no earlier write failure,
// sides of 1 to 14400 points, a non-empty list and a valid descriptor for each entry. A refused
// call therefore leaves the surface and the page count as they were.
DWORD AddPage(int widthPoints, int heightPoints, int, int, const PageImageList* images, int, int)
{
    std::lock_guard lock(g_mutex);
    if (!g_doc)
        return kNoDocument;
    Document& doc = *g_doc;
    if (doc.writeFailed)
        return WriteFailure(doc);
    if (widthPoints <= 0 || heightPoints <= 0 || widthPoints > 14400 || heightPoints > 14400 || !images ||
        images->count < 1 || !images->first)
        return kInvalidArgument;
    for (uint32_t i = 0; i < images->count; ++i)
        if (!ValidImage(images->first[i]))
            return kInvalidArgument;
    // The size is set before any drawing, so it applies to the page about to be drawn.
    cairo_pdf_surface_set_size(doc.surface, widthPoints, heightPoints);
    cairo_t* cr = cairo_create(doc.surface);
    for (uint32_t i = 0; i < images->count; ++i) {
        const PageImage& img = images->first[i];
        cairo_surface_t* pic = ToSurface(img);
        if (!pic) {
            cairo_destroy(cr);
            return kInvalidArgument;
        }
        // The picture covers the whole page.
        cairo_save(cr);
        // The scale turns image pixels into page points so the picture spans the page exactly. A
        // 1920-pixel row on a 1256-point page gives 1256/1920, about 0.654 points per pixel.
        cairo_scale(cr, static_cast<double>(widthPoints) / img.width, static_cast<double>(heightPoints) / img.height);
        cairo_set_source_surface(cr, pic, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(pic);
    }
    // Showing the page can write chunks through WriteChunk, so write failure is checked only after
    // this call.
    cairo_show_page(cr);
    const cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    // The write failure is tested before the drawing status, so a full disk during this page
    // reports kWriteError rather than kInvalidArgument.
    if (doc.writeFailed || cairo_surface_status(doc.surface) == CAIRO_STATUS_WRITE_ERROR)
        return WriteFailure(doc);
    if (st != CAIRO_STATUS_SUCCESS)
        return kInvalidArgument;
    // Only successful pages are counted; FinishDocument refuses a document with none.
    ++doc.pages;
    return kOk;
}

// The document is moved out of g_doc first, so on every path it is destroyed on return and a
// second call gets kNoDocument. An uncommitted temporary is discarded with it.
DWORD FinishDocument()
{
    std::lock_guard lock(g_mutex);
    if (!g_doc)
        return kNoDocument;
    std::unique_ptr<Document> doc = std::move(g_doc);
    if (doc->writeFailed)
        return WriteFailure(*doc);
    // Finishing writes the rest of the PDF through WriteChunk, so failures found here show up in
    // writeFailed.
    cairo_surface_finish(doc->surface);
    const cairo_status_t st = cairo_surface_status(doc->surface);
    cairo_surface_destroy(doc->surface);
    doc->surface = nullptr;
    // fflush exposes errors that stdio had still buffered. Its errno is kept only when no write
    // had failed before, so the first cause is the one reported.
    const bool flushed = std::fflush(doc->out) == 0;
    if (!flushed && !doc->writeFailed) {
        doc->writeFailed = true;
        doc->writeErrno = errno;
    }
    std::fclose(doc->out);
    doc->out = nullptr;
    if (doc->writeFailed)
        return WriteFailure(*doc);
    // A document without pages is refused even when it was written without error, so the target is
    // never replaced by an empty PDF.
    if (st != CAIRO_STATUS_SUCCESS || doc->pages == 0)
        return kInvalidArgument;
    if (!doc->file->Commit()) {
        platform::gdi::SetLastError(ERROR_WRITE_FAULT);
        return kWriteError;
    }
    return kOk;
}

// The 56-byte DocumentSettings is built zeroed, and strncpy stops one byte short, so the producer
// text always ends in a zero byte.
int GetDocumentSettings(void* buffer)
{
    if (!buffer)
        return -1;
    DocumentSettings s{};
    s.structVersion = 1;
    s.compress = 1;
    std::strncpy(s.producer, "Slatewise", sizeof(s.producer) - 1);
    std::memcpy(buffer, &s, sizeof(s));
    return 0;
}

// The 32-byte page settings: 110 dpi with fit-to-page set, copied out in one piece.
int GetPageSettings(void* buffer)
{
    if (!buffer)
        return -1;
    PageSettings s{};
    s.structVersion = 1;
    s.dpi = 110;
    s.fitToPage = 1;
    std::memcpy(buffer, &s, sizeof(s));
    return 0;
}

// Exactly 40 bytes are written, so the caller must provide at least that much.
int GetViewerSettings(void* buffer)
{
    if (!buffer)
        return -1;
    std::memset(buffer, 0, 40);
    static_cast<uint8_t*>(buffer)[0] = 1;
    return 0;
}

int GetSecuritySettings(void* buffer)
{
    if (!buffer)
        return -1;
    // No encryption, no restrictions.
    std::memset(buffer, 0, 40);
    static_cast<uint8_t*>(buffer)[0] = 1;
    return 0;
}

} // namespace palimond
