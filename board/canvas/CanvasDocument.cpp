// Document load and save of a canvas. Both run on the wait dialog's worker thread while the windows keep painting
// the pages they show: a load builds its pages in a list of its own and hands it to the user-interface thread,
// which swaps it in; a save only reads the pages, and strokes are refused for its time.
#include <memory>
#include <mutex>

#include "board/canvas/DlgCanvas.h"
#include "board/canvas/DlgFileAccess.h"
#include "board/canvas/DlgTextInput.h"
#include "board/document/DocumentXml.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "board/panels/MainDialogServices.h"
#include "board/services/ImageFiles.h"

namespace {

constexpr int kMaxPages = 999;

// What a load hands to the user-interface thread.
struct LoadedDocument {
    CSLWPageList pages;
    bool replacePages = false;
    int width = 0;
    int height = 0;
    bool failed = false;
    CString path;
    int type = -1;
};

void AppendEmptyPage(CSLWPageList& list)
{
    list.m_pages.Add(new CSLWPage());
    list.m_nCurrent = static_cast<int>(list.m_pages.GetSize()) - 1;
}

int LoadResultCode(int value)
{
    switch (value) {
    case 0: return 0;
    case -9: return 64;
    case -8: return 32;
    case 1: return 2;
    case 2: return 1;
    default: return 4;
    }
}

// The full refresh after the pages changed under the windows.
void RefreshAll(CDlgCanvas& canvas)
{
    canvas.m_rerender = 1;
    if (canvas.m_kind == 1)
        canvas.RedrawBackground(FALSE);
    // The background's repaint has rendered the objects already unless painting is held.
    if (canvas.m_rerender)
        canvas.RenderObjects();
    if (canvas.m_hWnd)
        canvas.Invalidate(FALSE);
}

void TakeLoadedDocument(CDlgCanvas& canvas, LoadedDocument& loaded)
{
    // The thumbnail timer would picture pages that are about to go.
    if (canvas.m_hWnd)
        canvas.KillTimer(CDlgCanvas::kTimerThumbnail);
    if (loaded.replacePages) {
        canvas.m_pages.RemoveAll();
        for (INT_PTR i = 0; i < loaded.pages.m_pages.GetSize(); ++i)
            canvas.m_pages.m_pages.Add(loaded.pages.m_pages[i]);
        loaded.pages.m_pages.RemoveAll();
        if (loaded.width > 0 && loaded.height > 0 &&
            (loaded.width != canvas.m_pageWidth || loaded.height != canvas.m_pageHeight)) {
            canvas.m_pageWidth = loaded.width;
            canvas.m_pageHeight = loaded.height;
            canvas.m_scratchLayer.Create(loaded.width, -loaded.height, 32);
            canvas.CreateLayers(loaded.width, loaded.height);
        }
        canvas.UpdateViewScale();
    }
    if (canvas.m_pages.GetPageCount() == 0)
        AppendEmptyPage(canvas.m_pages);
    canvas.m_pages.m_nCurrent = 0;
    canvas.m_contentModified = 0;
    canvas.m_documentModified = 0;
    if (loaded.failed) {
        // An unreadable file is not the document: a later Save makes a new file instead of overwriting it.
        canvas.m_documentPath.Empty();
        canvas.m_documentType = -1;
    } else {
        canvas.m_documentPath = loaded.path;
        canvas.m_documentType = loaded.type;
    }
    canvas.m_lastNativePath = canvas.m_documentPath;
    canvas.m_lastNativeType = canvas.m_documentType;
    // The pages were read on other threads: their text boxes are laid out here, where the entry lives.
    for (int i = 0; i < canvas.m_pages.GetPageCount(); ++i) {
        CSLWPage* page = canvas.m_pages.GetPage(i);
        for (int k = 0; page && k < page->GetGraphicCount(); ++k)
            page->GetGraphic(k)->RefreshRendering(nullptr, &CDlgCanvas::TextLayoutCallback, &canvas);
    }
    for (int i = 0; i < canvas.m_pages.GetPageCount(); ++i)
        canvas.UpdateThumbnail(i);
    canvas.UpdatePageControls();
    RefreshAll(canvas);
}

std::once_flag g_servicesInstalled;

// The type a package is written as, by its extension: the engine converts to .iwb and .kwf2 by the name, and
// the same rule names the type of a loaded file.
int DocumentTypeOfPath(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    const int slash = path.ReverseFind(L'/');
    const CString extension = dot > slash ? path.Mid(dot) : CString();
    if (extension.CompareNoCase(L".iwb") == 0)
        return 5;
    if (extension.CompareNoCase(L".kwf") == 0)
        return 6;
    if (extension.CompareNoCase(L".kwf2") == 0)
        return 7;
    return 4;
}

}  // namespace

CKEXEngineClient* CDlgCanvas::DocumentEngine()
{
    if (m_engineClient)
        return m_engineClient;
    std::call_once(g_servicesInstalled, [] { KEXInstallProgramServices(); });
    auto client = std::make_unique<CKEXEngineClient>();
    client->SetPasswordCallback(&CDlgCanvas::PasswordCallback);
    // The text entry's control and default font: without them the engine converts no text. The entry is a window
    // of the user-interface thread, which makes it when a worker asks.
    CDlgTextInput* entry = nullptr;
    if (m_hWnd)
        entry = reinterpret_cast<CDlgTextInput*>(::SendMessageW(m_hWnd, kMsgTextEntry, 0, 0));
    if (!client->Initialize(this, entry ? &entry->m_edit : nullptr, entry ? &entry->m_form.m_defaultFont : nullptr,
                            entry ? static_cast<float>(entry->m_form.m_nDefaultSize) : 0.0f)) {
        client->ReleaseEngine();
        return nullptr;
    }
    m_engineClient = client.release();
    return m_engineClient;
}

void CDlgCanvas::ReleaseDocumentEngine()
{
    if (!m_engineClient)
        return;
    m_engineClient->DeleteWorkingFolder();
    m_engineClient->ReleaseEngine();
    delete m_engineClient;
    m_engineClient = nullptr;
}

void CDlgCanvas::ResetDocument()
{
    if (m_hWnd)
        KillTimer(kTimerThumbnail);
    m_pages.RemoveAll();
    AppendEmptyPage(m_pages);
    UpdateThumbnail(0);
    UpdatePageControls();
    RefreshAll(*this);
    m_contentModified = 0;
    m_documentModified = 0;
    m_documentPath.Empty();
    m_lastNativePath.Empty();
    m_lastExportPath.Empty();
    m_documentType = -1;
    m_lastNativeType = -1;
    m_lastExportType = -1;
}

void CDlgCanvas::BeginDocumentSave()
{
    m_savedInputBlocked = m_inputBlocked;
    m_inputBlocked = 1;
}

void CDlgCanvas::EndDocumentSave() { m_inputBlocked = m_savedInputBlocked; }

int CDlgCanvas::SaveDocument(const CString& path, LPCWSTR mimeType, LPCWSTR picturePath, bool dontRemember)
{
    const int width = m_pageWidth;
    const int height = m_pageHeight;
    const int columns = m_columns;
    CKEXEngineClient* client = DocumentEngine();
    if (!client)
        return 4;
    const CString work(client->getWorkingPath().c_str());
    const CString data(client->getDataPath().c_str());

    // The desktop picture goes behind every overlay page; on the whiteboard only behind the current page while
    // the camera picture stands over it 1:1; the camera view never has one.
    CDIB picture;
    int picturePage = -2;
    if (picturePath && *picturePath) {
        IMainDialogServices* main = GetMainDialog();
        if (m_kind == 0)
            picturePage = -1;
        else if (m_kind == 1 && main && main->IsCameraWindowShown() && IsActualSize())
            picturePage = m_pages.m_nCurrent;
        if (picturePage != -2 && !LoadImageFileToDib(picturePath, picture, FALSE, width, height, nullptr))
            picturePage = -2;
    }
    int result = SaveDocumentXml(m_pages, path, work, data, width, height, columns,
                                 picturePage != -2 ? &picture : nullptr, picturePage, mimeType);
    // The package is written only over a complete content file, so a failed save leaves the target alone.
    if (result == 0)
        result = client->SaveFile(std::wstring(path.GetString()), width, height);
    if (result != 0)
        return result == -6 ? 8 : 4;
    if (!dontRemember) {
        m_documentPath = path;
        m_lastNativePath = m_documentPath;
        m_documentType = DocumentTypeOfPath(path);
        m_lastNativeType = m_documentType;
    }
    return 0;
}

int CDlgCanvas::LoadDocument(CString& path)
{
    LoadedDocument loaded;
    const int columns = m_columns;
    int type = -1;
    int result = -2;
    if (CKEXEngineClient* client = DocumentEngine()) {
        result = client->LoadFile(std::wstring(path.GetString()), m_pageWidth, m_pageHeight, type);
        if (result == 0) {
            const DocumentXmlLoad load =
                LoadDocumentXml(loaded.pages, path, CString(client->getWorkingPath().c_str()),
                                CString(client->getDataPath().c_str()), columns, nullptr, nullptr, kMaxPages);
            result = load.result;
            if (result >= 0) {
                loaded.replacePages = true;
                loaded.width = load.width;
                loaded.height = load.height;
            }
        }
    }
    if (result == -8 || result == -9) {
        path.Empty();
        type = -1;
    }
    loaded.failed = result < 0;
    loaded.path = path;
    loaded.type = type;
    // Pages, layers and identity change on the user-interface thread only.
    if (m_hWnd)
        ::SendMessageW(m_hWnd, kLoadedMessage, 1, reinterpret_cast<LPARAM>(&loaded));
    else
        TakeLoadedDocument(*this, loaded);
    return LoadResultCode(result);
}

unsigned char CDlgCanvas::PasswordCallback(void* context, int kind, _PASSWORD_REQUEST* request)
{
    auto* canvas = static_cast<CDlgCanvas*>(context);
    if (!canvas || kind != 0 || !request)
        return FALSE;
    IMainDialogServices* main = GetMainDialog();
    BOOL keyboard = FALSE;
    HWND owner = canvas->m_hWnd;
    if (main) {
        keyboard = main->ShowOnScreenKeyboard(TRUE);
        if (HWND wait = main->GetRunningWaitDialog())
            owner = wait;
    }
    CDlgPassword prompt;
    prompt.m_retry = request->retry ? 1 : 0;
    request->dialogResult = IDCANCEL;
    request->dialogResult = static_cast<int>(prompt.RunModal(owner));
    request->password = std::wstring(prompt.m_password.GetString());
    if (keyboard && main)
        main->CloseOnScreenKeyboard();
    return TRUE;
}

BOOL CDlgCanvas::OnDocumentMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kLoadedMessage)
        return FALSE;
    if (wParam == 1 && lParam)
        TakeLoadedDocument(*this, *reinterpret_cast<LoadedDocument*>(lParam));
    else
        RefreshAll(*this);
    return TRUE;
}
