// Pictures of a canvas's pages: RenderPage makes the finished picture of one page, the exporters write them as
// picture files (one per whiteboard page) or as one PDF with a full-page picture per page.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "board/canvas/DlgCanvas.h"
#include "board/document/PageBackground.h"
#include "board/panels/MainDialogServices.h"
#include "board/services/FileTypeConstants.h"
#include "board/services/ImageFiles.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/LastError.h"
#include "platform/pdf/Palimond.h"
#include "platform/window/Screen.h"

namespace {

// Hides the canvas window for a screen capture and shows it again as it was.
class HiddenWindow {
public:
    // Visibility is recorded first so that the destructor shows the window again only when this
    // object hid it. Compose runs right after hiding and before any capture that the caller makes
    // while this object is alive.
    explicit HiddenWindow(CWnd& window) : m_window(window)
    {
        // A window without a handle counts as not visible, so nothing is hidden or shown for it.
        m_wasVisible = window.m_hWnd && ::IsWindowVisible(window.m_hWnd);
        if (m_wasVisible) {
            window.ShowWindow(SW_HIDE);
            platform::screen::Compose();
        }
    }
    // This is the only place the window is shown again, and it runs when the caller's scope ends,
    // including early returns.
    ~HiddenWindow()
    {
        if (m_wasVisible)
            m_window.ShowWindow(SW_SHOW);
    }
    // Copying is forbidden so that exactly one object owns each hide and show pair.
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

private:
    // Only a reference is held, so the window must outlive this object.
    CWnd& m_window;
    bool m_wasVisible = false;
};

// Stretches the whole source over the whole target with COLORONCOLOR, using absolute heights
// because a top-down DIB carries a negative height. It does nothing when either picture has no
// pixels.
void StretchOver(CDIB& source, CDIB& target)
{
    if (!source.m_pBits || !target.m_pBits)
        return;
    source.StretchBltTo(target, 0, target.m_nWidth, std::abs(target.m_nHeight), 0, source.m_nWidth,
                        std::abs(source.m_nHeight), COLORONCOLOR);
}

// These three background kinds hold a stored picture, which RenderPage copies instead of drawing a
// pattern.
bool IsPictureBackground(int kind)
{
    return kind == BACKGROUND_IMAGE_COLUMNS || kind == BACKGROUND_IMAGE || kind == BACKGROUND_IMAGE_OTHER;
}

// The path with "-NNN" (page number from 1) before the extension of its file name.
CString NumberedPagePath(const CString& path, int page)
{
    // If the last dot comes before the last slash, or neither exists (both -1), the name has no
    // extension and the suffix goes at the end. For example, "C:/a/page.png" with page 3 gives
    // "C:/a/page-003.png", and "C:/a.b/page" gives "C:/a.b/page-003".
    const int slash = path.ReverseFind(L'/');
    int dot = path.ReverseFind(L'.');
    if (dot <= slash)
        dot = path.GetLength();
    CString suffix;
    // Three digits are a minimum width, not a limit: page 1234 gives "-1234".
    suffix.Format(L"-%03d", page);
    return path.Left(dot) + suffix + path.Mid(dot);
}

// A 32-bit picture as packed red, green, blue rows, the bottom row of the picture first.
std::vector<uint8_t> BottomUpRgb(const CDIB& picture, int width, int height)
{
    // The buffer starts as all 0xFF bytes, so any area beyond the picture's own size comes out
    // white.
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3, 0xFF);
    ::GdiFlush();
    // A positive biHeight means the rows are stored bottom-up in memory, and a negative one means
    // top-down.
    const bool bottomUp = picture.m_bmi.bmiHeader.biHeight > 0;
    // Copying is clamped to the smaller of the requested size and the picture, so a smaller
    // picture never reads past its rows.
    const int w = std::min(width, picture.m_nWidth);
    const int h = std::min(height, std::abs(picture.m_nHeight));
    for (int r = 0; r < h; ++r) {
        // Row r of the output is picture row (h - 1 - r) counted from the top.
        const int top = h - 1 - r;
        // Example with h = 3: output row 0 needs top row 2. In a top-down picture that is memory
        // row 2, and in a bottom-up picture of height 3 it is memory row 0.
        const int memoryRow = bottomUp ? std::abs(picture.m_nHeight) - 1 - top : top;
        const uint8_t* src = picture.m_pBits + static_cast<size_t>(memoryRow) * picture.m_nPitch * 4;
        uint8_t* dst = out.data() + static_cast<size_t>(r) * width * 3;
        for (int x = 0; x < w; ++x) {
            // A 32-bit DIB pixel is laid out as blue, green, red, unused, so bytes 2, 1 and 0 give
            // red, green and blue.
            dst[x * 3 + 0] = src[x * 4 + 2];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 0];
        }
    }
    return out;
}

// A write error counts as a full disk only when the last error is ERROR_DISK_FULL. The exporters
// then report 8 instead of 4.
bool IsDiskFull(DWORD result)
{
    return result == palimond::kWriteError && platform::gdi::GetLastError() == ERROR_DISK_FULL;
}

}  // namespace

// Builds the finished m_pageWidth x m_pageHeight picture of one page in target, and page < 0 means
// the current page. The source is chosen in a fixed order: a supplied picture of the current page,
// then a screen capture when fromScreen is set, otherwise a built background with the page's
// objects blended over it. It returns FALSE only when there is no main dialog or no target, and
// TRUE even when the target could not be allocated.
BOOL CDlgCanvas::RenderPage(CDIB* target, int page, int stamp, int notShown, int backgroundOnly,
                            CDIB* desktopBackground, CDIB* currentPicture, int fromScreen, int hideCanvas,
                            CDIB* withCanvasTarget)
{
    IMainDialogServices* main = GetMainDialog();
    if (!main || !target)
        return FALSE;
    if (page < 0)
        page = m_pages.m_nCurrent;
    const bool current = page == m_pages.m_nCurrent;
    CSLWPage* source = m_pages.GetPage(page);
    const int width = m_pageWidth;
    const int height = m_pageHeight;

    target->Release();
    // A negative height makes a top-down 32-bit picture of exactly the page size.
    target->Create(width, -height, 32);
    if (!target->m_pBits)
        return TRUE;

    // A supplied picture is used only for the current page. It is stretched to page size while the
    // canvas is hidden, and the canvas is shown again when this block's scope ends.
    if (currentPicture && current && currentPicture->m_pBits) {
        HiddenWindow hidden(*this);
        StretchOver(*currentPicture, *target);
        return TRUE;
    }

    if (fromScreen && current) {
        const int oldHide = m_hidePageNumber;
        // For kind 1 with a stamp, the page number is briefly unhidden. The canvas is re-rendered
        // and painted synchronously so the capture contains it, and the earlier flag is restored
        // afterwards.
        const bool showNumber = m_kind == 1 && stamp;
        if (showNumber) {
            m_hidePageNumber = 0;
            RenderObjects();
            if (m_hWnd) {
                Invalidate(FALSE);
                UpdateWindow();
            }
        }
        // withCanvasTarget is captured first with the canvas still visible. target is captured
        // after HiddenWindow hides it, and the canvas reappears before the page-number state is
        // restored.
        if (hideCanvas) {
            if (withCanvasTarget) {
                withCanvasTarget->Release();
                withCanvasTarget->Create(width, -height, 32);
                main->CaptureScreen(withCanvasTarget);
            }
            HiddenWindow hidden(*this);
            main->CaptureScreen(target);
        } else {
            main->CaptureScreen(target);
        }
        if (showNumber) {
            m_hidePageNumber = oldHide;
            RenderObjects();
            if (m_hWnd) {
                Invalidate(FALSE);
                UpdateWindow();
            }
        }
        return TRUE;
    }

    // The background.
    if (m_kind == 1 || m_kind == 2) {
        // When the camera window is shown over the current page at actual size, the page is taken
        // from the screen instead of being built.
        if (!notShown && main->IsCameraWindowShown() && current && IsActualSize()) {
            // The camera picture stands over the canvas: the page is taken as seen.
            ClearOverlay();
            RedrawBackground(TRUE);
            // Every queued message of the thread is dispatched so that the redrawn background is
            // painted before the capture.
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            main->CaptureScreen(target);
            // Re-renders and repaints the canvas after the capture, since ClearOverlay and
            // RedrawBackground changed what it showed.
            RenderObjects();
            if (m_hWnd) {
                Invalidate(FALSE);
                UpdateWindow();
            }
        } else if (source && IsPictureBackground(source->m_nBackType) && source->m_dibBack.m_pBits) {
            // The stored picture is copied unscaled at the top left and clipped to the page. Where
            // the picture is smaller, the rest of target stays as Create left it.
            source->m_dibBack.BitBltTo(*target, 0, 0, std::min(width, source->m_dibBack.m_nWidth),
                                       std::min(height, std::abs(source->m_dibBack.m_nHeight)), 0, 0);
        } else {
            // Without a page, a white pattern is drawn. A colour is passed only for
            // BACKGROUND_COLOR, and every other kind gets 0.
            const int kind = source ? source->m_nBackType : BACKGROUND_WHITE;
            DrawBackgroundPattern(*target, kind, source && kind == BACKGROUND_COLOR ? source->m_clrBack : 0,
                                  m_columns, m_columns);
        }
    } else if (desktopBackground && desktopBackground->m_pBits) {
        // For other kinds the background is the desktop: a supplied picture, else the stored
        // desktop picture when the canvas is not shown, else a live capture with the canvas
        // hidden.
        StretchOver(*desktopBackground, *target);
    } else if (notShown) {
        if (CDIB* stored = main->GetStoredDesktopPicture())
            StretchOver(*stored, *target);
    } else {
        HiddenWindow hidden(*this);
        main->CaptureScreen(target);
    }

    // Objects are drawn into their own layer at scale 1, so the export does not depend on the
    // view's zoom. The scale is then restored and the on-screen rendering redone before the layer
    // is blended over the background.
    if (!backgroundOnly && source) {
        CDIB objects;
        objects.Create(width, -height, 32);
        if (objects.m_pBits) {
            const float scale = m_viewScale;
            m_viewScale = 1.0f;
            RenderObjects(source, &objects);
            m_viewScale = scale;
            RenderObjects();
            objects.BlendOver(*target, 0, 0, 0, 0, width, height);
        }
        // The stamp box is 200 wide and 40 tall, centred horizontally and 20 pixels above the
        // bottom. On a 1280 x 720 page it is {540, 660, 740, 700}.
        if (m_kind == 1 && stamp)
            StampPageNumber(target, RECT{width / 2 - 100, height - 60, width / 2 + 100, height - 20}, page);
    }
    return TRUE;
}

// Returns 0 on success, 4 on any failure and 8 when the disk is full. Kind 1 writes one numbered
// file per page; other kinds write every page to the same path.
int CDlgCanvas::ExportPagesAsImages(const CString& path, int type, CDIB* bitmap, CDIB* currentPicture, int notShown,
                                    int useBitmap)
{
    if (type < 0 || type > 2)
        return 4;
    CLSID encoder{};
    if (!GetEncoderClsid(FileTypeConstants[type].mimeType, &encoder))
        return 4;
    for (int i = 0; i < m_pages.GetPageCount(); ++i) {
        const CString name = m_kind == 1 ? NumberedPagePath(path, i + 1) : path;
        CDIB rendered;
        CDIB* picture = bitmap;
        // With useBitmap set, the same supplied bitmap is saved for every page. Otherwise each
        // page is rendered with its number stamped, and the bitmap is passed as desktop background
        // only for kinds other than 1.
        if (!useBitmap) {
            RenderPage(&rendered, i, 1, notShown, 0, m_kind != 1 ? bitmap : nullptr, currentPicture, 0, 0, nullptr);
            picture = &rendered;
        }
        // The first failure stops the export, and files already written for earlier pages remain.
        if (!picture || !picture->m_pBits)
            return 4;
        // The saver replaces a file only with a complete one, so nothing is deleted after a failure: that would
        // take the user's previous file.
        const int saved = SaveDibWithEncoder(name, encoder, *picture, FALSE);
        if (saved == kSaveImageDiskFull)
            return 8;
        if (saved != kSaveImageOk)
            return 4;
    }
    // The path and type are remembered only after every page was saved.
    m_documentPath = path;
    m_lastExportPath = path;
    m_documentType = type;
    m_lastExportType = type;
    return 0;
}

int CDlgCanvas::ExportPagesAsPdf(const CString& path, CDIB* bitmap, CDIB* currentPicture, int notShown,
                                 int dontRemember, int useBitmap)
{
    // A supplied bitmap sets the PDF's size only when it is used and has pixels. Otherwise the
    // page size is used, and a non-positive size fails before the library is touched.
    const bool withBitmap = useBitmap && bitmap && bitmap->m_pBits;
    const int width = withBitmap ? bitmap->m_nWidth : m_pageWidth;
    const int height = withBitmap ? std::abs(bitmap->m_nHeight) : m_pageHeight;
    if (width <= 0 || height <= 0)
        return 4;

    // Every path after Initialize reaches Terminate, because no return comes between them.
    palimond::Initialize();
    uint8_t documentSettings[56] = {};
    uint8_t viewerSettings[40] = {};
    uint8_t securitySettings[40] = {};
    uint8_t pageSettings[32] = {};
    palimond::GetDocumentSettings(documentSettings);
    palimond::GetViewerSettings(viewerSettings);
    palimond::GetSecuritySettings(securitySettings);
    palimond::GetPageSettings(pageSettings);
    const uint16_t options = 0x030F;
    // Two bytes at offset 2 of the document settings are overwritten with the option word, and
    // every other setting keeps the library's value.
    std::memcpy(documentSettings + 2, &options, sizeof options);
    // The library takes UTF-8, so any file name the user can type reaches the file system unchanged.
    const std::string narrow = WideToUtf8(std::wstring(path.GetString()));
    palimond::OpenDocument(1, narrow.c_str(), documentSettings, nullptr, pageSettings, nullptr, nullptr, nullptr);

    // One image description serves all pages, and only its pixel pointer changes per page.
    palimond::PageImage image{};
    image.format = palimond::kFormatRgb24BottomUp;
    image.pixelBytes = static_cast<uint32_t>(width) * height * 3;
    image.width = width;
    image.height = height;
    // Sizes in points are pixels at 110 dpi times 72 per inch. A 1100 x 770 picture becomes 720 x
    // 504 points.
    image.heightPoints = static_cast<float>(height) * 72.0f / 110.0f;
    image.widthPoints = static_cast<float>(width) * 72.0f / 110.0f;
    image.dpi = 110;
    palimond::PageImageList list{1, 0, &image};

    int mark = 0;
    // The loop stops after the first failed page, because mark is then non-zero.
    for (int i = 0; i < m_pages.GetPageCount() && mark == 0; ++i) {
        CDIB rendered;
        const CDIB* picture = bitmap;
        if (!withBitmap) {
            RenderPage(&rendered, i, 1, notShown, 0, m_kind != 1 ? bitmap : nullptr, currentPicture, 0, 0, nullptr);
            picture = &rendered;
        }
        // Each picture is converted at the document's size, so a larger picture is clipped and a
        // smaller one is padded white.
        const std::vector<uint8_t> pixels = BottomUpRgb(*picture, width, height);
        image.pixels = pixels.data();
        // The integer page size truncates. Width 1366 gives 98352 / 110 = 894 points.
        const DWORD added = palimond::AddPage(width * 72 / 110, height * 72 / 110, 0, 0, &list, 0, 0);
        // The pointer is cleared right after AddPage, because the pixel vector is freed at the end
        // of this iteration.
        image.pixels = nullptr;
        if (added != palimond::kOk)
            mark = IsDiskFull(added) ? -2 : -1;
    }
    // After a failed page the document is dropped unfinished: an incomplete PDF never replaces the target.
    if (mark == 0) {
        const DWORD finished = palimond::FinishDocument();
        if (finished != palimond::kOk)
            mark = IsDiskFull(finished) ? -2 : -3;
    }
    palimond::Terminate();

    if (mark == 0) {
        // dontRemember leaves the remembered path and type untouched. Otherwise type 3 is recorded
        // for this PDF export.
        if (!dontRemember) {
            m_documentPath = path;
            m_lastExportPath = path;
            m_documentType = 3;
            m_lastExportType = 3;
        }
        return 0;
    }
    // The library puts the file in place only when finished: the previous file is still the user's.
    return mark == -2 ? 8 : 4;
}
