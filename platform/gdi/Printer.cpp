/*
 * Makes a device context act as a printer. CreatePrinterDC selects a page-size 32-bit picture into
 * a memory DC and records a PrinterJob for it in a mutex-guarded map keyed by that DC. Calls go
 * StartDocW, then StartPage/EndPage pairs, then EndDoc or AbortDoc. StartDocW opens a cairo PDF
 * surface in a fresh private folder, and StartPage paints the picture white. EndPage paints the
 * picture, scaled to points, onto one PDF page. EndDoc finishes the file, hands it to the setup's
 * sink and removes the file and folder, while ForgetPrinterDC removes the job and frees its
 * picture.
 */
#include "platform/gdi/Printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/detail/GdiCore.h"

namespace {

using platform::gdi::PrinterSetup;

// State of one printer DC between calls: pdf is non-null only between StartDocW and EndDoc or
// AbortDoc, and inPage is set by StartPage and cleared by EndPage.
struct PrinterJob {
    PrinterSetup setup;
    HBITMAP page = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    cairo_surface_t* pdf = nullptr;
    std::string pdfPath;
    std::wstring title;
    bool inPage = false;
    int pages = 0;
};

std::mutex g_mutex;
std::map<HDC, std::unique_ptr<PrinterJob>> g_jobs;

// The lock covers only the lookup; the job stays owned by the map.
PrinterJob* Find(HDC hdc)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_jobs.find(hdc);
    return it == g_jobs.end() ? nullptr : it->second.get();
}

// Destroys the surface and unlinks the PDF file but leaves the folder to the caller, which removes
// it with rmdir once it is empty.
void DropDocument(PrinterJob& job)
{
    if (job.pdf) {
        cairo_surface_destroy(job.pdf);
        job.pdf = nullptr;
    }
    if (!job.pdfPath.empty()) {
        ::unlink(job.pdfPath.c_str());
        job.pdfPath.clear();
    }
    job.inPage = false;
    job.pages = 0;
}

// Device pixels to PDF points at 72 per inch: 2550 pixels at 300 dpi is 612 points. A dpi of zero
// or less falls back to 300.
double Points(int pixels, int dpi) { return pixels * 72.0 / (dpi > 0 ? dpi : 300); }

} // namespace

namespace platform::gdi {

HDC CreatePrinterDC(const PrinterSetup& setup)
{
    if (setup.widthPixels <= 0 || setup.heightPixels <= 0)
        return nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = setup.widthPixels;
    // A negative height makes the picture top-down, so row 0 is the top of the page.
    info.bmiHeader.biHeight = -setup.heightPixels;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP page = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!page) {
        ::DeleteDC(dc);
        return nullptr;
    }
    auto job = std::make_unique<PrinterJob>();
    job->setup = setup;
    job->page = page;
    // The DC's original bitmap is kept so ForgetPrinterDC can select it back before deleting the
    // page.
    job->oldBitmap = ::SelectObject(dc, page);
    std::lock_guard lock(g_mutex);
    g_jobs[dc] = std::move(job);
    return dc;
}

bool IsPrinterDC(HDC hdc) { return Find(hdc) != nullptr; }

namespace detail {

// Answers capability queries for printer DCs from the setup and returns false for other DCs or
// unknown indices. Millimetres round to nearest: 2550 pixels at 300 dpi gives 215.9, so 216.
bool PrinterDeviceCaps(HDC hdc, int index, int& value)
{
    PrinterJob* job = Find(hdc);
    if (!job)
        return false;
    const PrinterSetup& s = job->setup;
    switch (index) {
    case TECHNOLOGY: value = DT_RASPRINTER; return true;
    case HORZRES: value = s.widthPixels; return true;
    case VERTRES: value = s.heightPixels; return true;
    case HORZSIZE: value = static_cast<int>(s.widthPixels * 25.4 / s.dpi + 0.5); return true;
    case VERTSIZE: value = static_cast<int>(s.heightPixels * 25.4 / s.dpi + 0.5); return true;
    case LOGPIXELSX:
    case LOGPIXELSY: value = s.dpi; return true;
    // The printable area is the whole sheet, so the physical size equals the resolution and the
    // offsets are zero.
    case PHYSICALWIDTH: value = s.widthPixels; return true;
    case PHYSICALHEIGHT: value = s.heightPixels; return true;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: value = 0; return true;
    default: return false;
    }
}

void ForgetPrinterDC(HDC hdc)
{
    // The job is moved out of the map under the lock and dismantled outside it.
    std::unique_ptr<PrinterJob> job;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_jobs.find(hdc);
        if (it == g_jobs.end())
            return;
        job = std::move(it->second);
        g_jobs.erase(it);
    }
    DropDocument(*job);
    ::SelectObject(hdc, job->oldBitmap);
    ::DeleteObject(job->page);
}

} // namespace detail

} // namespace platform::gdi

int StartDocW(HDC hdc, const DOCINFOW* info)
{
    PrinterJob* job = Find(hdc);
    // A second StartDocW before EndDoc or AbortDoc is refused.
    if (!job || job->pdf)
        return -1;
    std::string folder;
    try {
        // A failure to make the folder becomes -1, not an exception.
        folder = MakePrivateTempDir("print-").string();
    } catch (...) {
        return -1;
    }
    job->pdfPath = folder + "/job.pdf";
    const PrinterSetup& s = job->setup;
    job->pdf = cairo_pdf_surface_create(job->pdfPath.c_str(), Points(s.widthPixels, s.dpi), Points(s.heightPixels, s.dpi));
    // cairo reports failure through the surface's status rather than a null pointer. DropDocument
    // destroys that surface and unlinks the path, then the empty folder is removed.
    if (cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) {
        DropDocument(*job);
        ::rmdir(folder.c_str());
        return -1;
    }
    job->title = info && info->lpszDocName ? info->lpszDocName : L"";
    const std::string title = WideToUtf8(job->title);
    cairo_pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(job->pdf, CAIRO_PDF_METADATA_CREATOR, "Slatewise");
    return 1;
}

int StartPage(HDC hdc)
{
    PrinterJob* job = Find(hdc);
    if (!job || !job->pdf)
        return -1;
    // Paper is white.
    RECT all{0, 0, job->setup.widthPixels, job->setup.heightPixels};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(hdc, &all, white);
    ::DeleteObject(white);
    job->inPage = true;
    return 1;
}

int EndPage(HDC hdc)
{
    PrinterJob* job = Find(hdc);
    if (!job || !job->pdf || !job->inPage)
        return -1;
    ::GdiFlush();
    platform::gdi::detail::BitmapObject* page = platform::gdi::detail::ToBitmap(job->page);
    cairo_surface_t* picture = page ? page->Surface() : nullptr;
    if (!picture)
        return -1;
    cairo_t* cr = cairo_create(job->pdf);
    // Scaling by 72/dpi lays the pixel picture onto the points-sized page, so at 300 dpi each
    // pixel covers 0.24 points.
    const double scale = 72.0 / job->setup.dpi;
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_show_page(job->pdf);
    job->inPage = false;
    ++job->pages;
    return cairo_surface_status(job->pdf) == CAIRO_STATUS_SUCCESS ? 1 : -1;
}

int EndDoc(HDC hdc)
{
    PrinterJob* job = Find(hdc);
    if (!job || !job->pdf)
        return -1;
    cairo_surface_finish(job->pdf);
    // The status is read after finishing, because errors in writing the file show up there.
    const bool written = cairo_surface_status(job->pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(job->pdf);
    job->pdf = nullptr;
    bool sent = false;
    // With no sink, or an unwritten file, EndDoc returns -1 but still removes the file and folder.
    if (written && job->setup.sink)
        sent = job->setup.sink(job->pdfPath, job->title);
    // The folder is the path up to its last slash, taken before DropDocument clears pdfPath.
    const std::string folder = job->pdfPath.substr(0, job->pdfPath.rfind('/'));
    DropDocument(*job);
    ::rmdir(folder.c_str());
    return sent ? 1 : -1;
}

int AbortDoc(HDC hdc)
{
    PrinterJob* job = Find(hdc);
    if (!job)
        return -1;
    // Also works when no document was started: pdfPath is then empty, and only the page state is
    // reset.
    const std::string folder = job->pdfPath.empty() ? std::string() : job->pdfPath.substr(0, job->pdfPath.rfind('/'));
    DropDocument(*job);
    if (!folder.empty())
        ::rmdir(folder.c_str());
    return 1;
}
