// The main dialog's documents, command dialogs and screen pictures: save, open, print, the tool windows hidden
// around screen pictures, undo and redo, and the modal interludes.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <vector>

#include "board/app/DocumentRules.h"
#include "board/app/DlgDrawingCheckMsg.h"
#include "board/app/SLW300App.h"
#include "board/app/SLW300Dlg.h"
#include "board/canvas/CanvasPrint.h"
#include "board/canvas/DlgFileAccess.h"
#include "board/canvas/DlgThumbnail.h"
#include "board/panels/FileDialogHook.h"
#include "board/panels/PanelText.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/AppMessageBox.h"
#include "board/services/DIB.h"
#include "board/services/DefaultSaveFolder.h"
#include "board/services/FileDialogFilter.h"
#include "board/services/FileTypeConstants.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "board/services/NumberedFileName.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Clock.h"

namespace {

// Runs the main dialog's file and modal work: saving a page or a document with or without a Save
// As dialog, opening and starting documents, printing, partial screen capture into a new
// whiteboard page, undo and redo, and question and message dialogs. The modal commands repeat a
// bracket: end canvas editing and pointer states, disable the tool windows and show the system
// cursor, hide the magnifier, run the modal part, then undo these steps and rearm the cursor
// timer. Screen pictures are taken between HideToolWindows and RestoreToolWindows, which share a
// ToolWindowState recording what was hidden. m_bDialogRunning stays raised across each modal part.
constexpr UINT_PTR kTimerCursors = 5;
// Length of the file name buffers; Copy260 writes at most 259 characters and a terminating zero.
constexpr int kFileBufferChars = 260;

// Texts of the file commands.
constexpr int kTextFolderMissing = 228;
constexpr int kTextChooseFolder = 229;
constexpr int kTextSaveFailed = 230;
constexpr int kTextDiskFull = 232;
constexpr int kTextNameTooLong = 240;
constexpr int kTextOpenTitle = 245;
constexpr int kTextSaveAsTitle = 247;
constexpr int kTextCannotOpen = 386;
constexpr int kTextNotFound = 387;
constexpr int kTextPartsUnread = 398;

// False for a null pointer or a window not yet created, so callers can pass pointers such as
// m_pLupeEx without testing them first.
bool Visible(const CWnd* w) { return w && w->GetSafeHwnd() && w->IsWindowVisible(); }

// Handles what is waiting, not a stream: a running camera posts a repaint for every frame, so draining until the
// queue is empty may never end while its preview runs.
void DispatchPending()
{
    // At most 256 messages are handled per call; e.g. with 300 waiting, 44 stay queued for the
    // message loop.
    constexpr int kMaxMessages = 256;
    MSG msg;
    for (int i = 0; i < kMaxMessages && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

CString ExtensionOfType(int type)
{
    // Out-of-range types, e.g. -1 or FileTypeCount, give an empty extension instead of reading
    // past the table.
    return type >= 0 && type < FileTypeCount ? CString(FileTypeConstants[type].extension) : CString();
}

bool IsDirectory(const CString& folder)
{
    std::error_code ec;
    // An empty folder is rejected before the file system is asked; the error_code overload keeps a
    // failing query from throwing, and such a folder counts as no directory.
    return !folder.IsEmpty() && std::filesystem::is_directory(WideToPath(folder.GetString()), ec);
}

// The file name without folder and extension.
CString TitleOf(const CString& path)
{
    // Only '/' separates folders here, matching the paths this file builds. E.g. "x/y/page.ext"
    // gives "page"; a name starting with its only dot, like ".ext", keeps the dot because the dot
    // must be past position 0.
    CString name = path;
    const int slash = name.ReverseFind(L'/');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind(L'.');
    if (dot > 0)
        name = name.Left(dot);
    return name;
}

CString ExtensionOfPath(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    const int slash = path.ReverseFind(L'/');
    // The dot must come after the last slash; e.g. "a.b/c" gives an empty extension and "a/c.ext"
    // gives ".ext" with its dot.
    return dot > slash ? path.Mid(dot) : CString();
}

void Copy260(wchar_t* buffer, const CString& text)
{
    // Longer text is cut, not rejected: e.g. 300 characters become the first 259 plus the
    // terminator.
    const size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), kFileBufferChars - 1);
    std::wmemcpy(buffer, text.GetString(), n);
    buffer[n] = 0;
}

}  // namespace

// ---- file commands -------------------------------------------------------------------------------------------

BOOL IsDirectSave(int command, int mode, BOOL ask, int currentType, int targetType)
{
    // Decides whether the current document is written again in place instead of a new file being
    // made. Command 109 maps to 53 on mode 2 and to 52 otherwise, and any negative command maps to
    // 54; only 53 and 54 can return TRUE, and a document with no type (currentType below 0) never
    // can.
    int h = command;
    if (h == 109)
        h = mode == 2 ? 53 : 52;
    else if (h < 0)
        h = 54;
    // For 53 with asking, any type but 6 and 7 is rewritten in place; without asking only when the
    // target type equals the current one, e.g. current 4 and target 4 gives TRUE, target 3 gives
    // FALSE.
    if (h == 53) {
        if (currentType < 0)
            return FALSE;
        if (ask)
            return currentType != 6 && currentType != 7;
        return currentType == targetType;
    }
    // For 54 only mode 2 qualifies, and then only a current type 4 (and, without asking, a target
    // type 4 too).
    if (h == 54) {
        if (mode != 2 || currentType < 0)
            return FALSE;
        if (ask)
            return currentType == 4;
        return targetType == 4 && currentType == 4;
    }
    return FALSE;
}

// Dialogs belong to the camera canvas while the camera window shows, otherwise to the toolbox, and
// to the main dialog while the toolbox has no window.
CWnd* CSLW300Dlg::GetFileDialogOwner()
{
    if (Visible(&m_dlgCamera) && m_dlgCameraCanvas.GetSafeHwnd())
        return &m_dlgCameraCanvas;
    if (m_dlgToolBox.GetSafeHwnd())
        return &m_dlgToolBox;
    return this;
}

HWND CSLW300Dlg::GetRunningWaitDialog() const
{
    // Non-null only while SaveDocumentFile or OpenDocument has its wait dialog running.
    return m_pRunningWaitDialog ? m_pRunningWaitDialog->GetSafeHwnd() : nullptr;
}

CDlgCanvas* CSLW300Dlg::GetDocumentCanvas(int kind) const
{
    // The member canvases are handed out as non-const pointers from a const method, so the const
    // is cast away; kind 0 is the desktop, 1 the whiteboard, 2 the camera canvas, any other kind
    // null.
    auto* self = const_cast<CSLW300Dlg*>(this);
    switch (kind) {
    case 0: return &self->m_dlgDesktopCanvas;
    case 1: return &self->m_dlgWhiteboardCanvas;
    case 2: return &self->m_dlgCameraCanvas;
    default: return nullptr;
    }
}

BOOL CSLW300Dlg::IsCameraWindowShown() const
{
    // A minimized camera window counts as not shown.
    return Visible(&m_dlgCamera) && !m_dlgCamera.IsIconic();
}

// Saves a page or document of the given mode and returns TRUE only when a file was written.
// Command 414 writes the camera still from the camera canvas with the camera picture settings; 139
// always asks and starts from type 4; 109 and negative commands may rewrite the current document
// through IsDirectSave. Every return path lowers m_bDialogRunning again.
BOOL CSLW300Dlg::SaveToFile(int mode, int command)
{
    // 1.
    m_bDialogRunning = 1;
    CWnd* owner = GetFileDialogOwner();
    // canvas is the one written; modeCanvas is the canvas of the mode, which differs from canvas
    // only for command 414.
    CDlgCanvas& canvas = command == 414 ? m_dlgCameraCanvas : (mode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas);
    CDlgCanvas& modeCanvas = mode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    // 2.
    modeCanvas.EndEditing(FALSE);
    m_dlgCameraCanvas.EndEditing(FALSE);
    CancelPointerStates();

    // 3. The target's settings.
    CMgrSettingData* settings = m_ctx.settings;
    CString folder, prefix;
    int type = 4;
    BOOL ask = FALSE;
    if (settings) {
        // A SaveInputSetting above 1 is reset to 0 in the stored settings, which makes the page
        // modes ask.
        if (settings->SaveInputSetting > 1)
            settings->SaveInputSetting = 0;
        if (command == 414) {
            folder = settings->CameraImageSaveFilePath;
            prefix = settings->CameraImageSaveFileName;
            type = settings->CameraImageSaveFileType;
            // The camera asks unless RecordSaveInputSetting is true; the page modes ask only when
            // SaveInputSetting is 0. Without settings, type 4 without asking is the start.
            ask = settings->RecordSaveInputSetting != true;
        } else if (mode == 2) {
            folder = settings->SaveFilePathWhiteBoard;
            prefix = settings->SaveFileNameWhiteBoard;
            type = settings->SaveFileTypeWhiteBoard;
            ask = settings->SaveInputSetting == 0;
        } else {
            folder = settings->SaveFilePathAnnotation;
            prefix = settings->SaveFileNameAnnotation;
            type = settings->SaveFileTypeAnnotation;
            ask = settings->SaveInputSetting == 0;
        }
    }
    if (command == 139) {
        ask = TRUE;
        type = 4;
    }
    // Out-of-range types and type 6 fall back to 0 for the camera and 4 otherwise, and the camera
    // also falls back for any type above 3; e.g. camera type 5 becomes 0, whiteboard type 6
    // becomes 4.
    if (type < 0 || type >= FileTypeCount || type == 6 || (command == 414 && type > 3))
        type = command == 414 ? 0 : 4;
    // 4.
    if (folder.IsEmpty()) {
        // With no folder in the settings, the default folder is used and the dialog is always
        // shown.
        GetDefaultSaveFolder(folder);
        ask = TRUE;
    } else if (!IsDirectory(folder)) {
        CString text;
        text.Format(L"%s\n%s", PanelText(kTextFolderMissing).GetString(), PanelText(kTextChooseFolder).GetString());
        MessageBox(text, MB_ICONWARNING);
        m_bDialogRunning = 0;
        return FALSE;
    }
    // Paths are joined with '/'; a folder already ending in '/' gets none added.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'/')
        folder += L'/';

    // 5., 6. The proposed file.
    SaveAsHookState& hook = GetSaveAsHookState();
    if (command != 414)
        hook.typeTagName.Empty();
    const CString extension = ExtensionOfType(type);
    // With a prefix the proposal is folder, prefix and extension joined, and proposedName stays
    // empty, so step 12 always numbers the name chosen from it.
    if (!prefix.IsEmpty()) {
        CString proposed;
        proposed.Format(L"%s%s%s", folder.GetString(), prefix.GetString(), extension.GetString());
        Copy260(m_szFileBuffer, proposed);
        // A prefix equal to the type's format tag, case ignored, is kept in the hook state's
        // typeTagName.
        if (command != 414 && prefix.CompareNoCase(FileTypeConstants[type].formatTag) == 0)
            hook.typeTagName = prefix;
        hook.proposedName.Empty();
    } else {
        // Without a prefix a numbered name is made now and kept in proposedName; step 12 numbers
        // the final path again only when the chosen name differs from it.
        CString number;
        MakeNumberedFileName(number, folder, CString(), extension);
        hook.proposedName = number;
        CString proposed;
        proposed.Format(L"%s%s", folder.GetString(), number.GetString());
        Copy260(m_szFileBuffer, proposed);
    }

    // 7. The page as it is now, before any dialog covers it.
    CDIB background;
    CDIB currentPage;
    bool onScreen = false;
    // Camera stills take no page snapshot, so both pictures stay empty for command 414.
    if (command != 414) {
        // The current page is pictured from the screen only when the saved mode is on screen and,
        // for the whiteboard, when the screen is not 2 and the page shows at actual size;
        // otherwise only the background is taken.
        onScreen = (m_nMode != 2 && mode != 2) ||
                   (m_nMode == 2 && mode == 2 && m_nScreen != 2 && m_dlgWhiteboardCanvas.IsActualSize());
        TakePageSnapshot(mode, &background, onScreen ? &currentPage : nullptr, 1, 1, 1, 0, nullptr);
    }

    // 8. Write again in place, or make a new file.
    const int currentType = canvas.m_documentType;
    const bool direct = IsDirectSave(command, mode, ask, currentType, type) != FALSE;
    CString path;
    // A direct save keeps the document's own path and type, whatever the settings proposed, and
    // shows no dialog.
    if (direct) {
        path = canvas.m_documentPath;
        type = currentType;
    }

    // 9. Usage marks.
    if (m_dlgDesktopCanvas.m_contentModified || m_dlgDesktopCanvas.m_documentModified)
        CountUsage(L"UnsavedAnnotation", CString(L"1"));
    if (m_dlgWhiteboardCanvas.m_contentModified || m_dlgWhiteboardCanvas.m_documentModified)
        CountUsage(L"UnsavedWhiteboard", CString(L"1"));

    // 10. The Save As dialog.
    const int mouseBefore = m_nMouseState;
    bool dialogShown = false;
    auto afterDialog = [&](bool repaint) {
        if (!dialogShown || mouseBefore != 0)
            return;
        DispatchPending();
        ShowSystemCursor(FALSE);
        if (repaint) {
            canvas.Invalidate(TRUE);
            m_dlgToolBox.Invalidate(TRUE);
        }
        SetTimer(kTimerCursors, 100, nullptr);
    };
    if (!direct) {
        if (ask) {
            dialogShown = true;
            const BOOL chosen = ShowSaveAsDialog(owner, command, type, folder);
            // m_nCameraStillResult takes the dialog's outcome for the camera, and 1 when the still
            // is saved without a dialog.
            if (command == 414)
                m_nCameraStillResult = chosen;
            if (!chosen) {
                afterDialog(true);
                m_bDialogRunning = 0;
                return FALSE;
            }
            // The filter the user picked decides the type; an index that maps outside the file
            // type table keeps the type from the settings.
            const int chosenType = FilterIndexToFileType(static_cast<int>(m_nLastFilterIndex), command == 139);
            if (chosenType >= 0 && chosenType < FileTypeCount)
                type = chosenType;
            // The dialog leaves the chosen path in m_szFileBuffer, which was filled with the
            // proposal before it opened.
            path = m_szFileBuffer;
        } else {
            path = m_szFileBuffer;
            if (command == 414)
                m_nCameraStillResult = 1;
        }
    }
    // 11.
    DispatchPending();

    // 12. A new file: extension, number, no overwriting.
    if (!direct) {
        // The extension is split off only when it matches the type's extension, case ignored, and
        // keeps the user's spelling; e.g. "a/Pic.EXT" with type extension ".ext" gives ext ".EXT"
        // and path "a/Pic". A different or missing extension stays part of the name and the type's
        // extension is appended after it.
        CString ext = ExtensionOfType(type);
        const int dot = path.ReverseFind(L'.');
        const int slash = path.ReverseFind(L'/');
        if (dot >= 0 && dot > slash && path.Mid(dot).CompareNoCase(ext) == 0) {
            ext = path.Mid(dot);
            path = path.Left(dot);
        }
        CountUsage(L"Func_Export_FileExt", ext);
        CString fileFolder, name;
        // A path without '/' leaves folder and name empty for the numbering.
        const int cut = path.ReverseFind(L'/');
        if (cut >= 0) {
            fileFolder = path.Left(cut);
            name = path.Mid(cut + 1);
        }
        if (hook.proposedName.IsEmpty() || hook.proposedName != name) {
            CString number;
            MakeNumberedFileName(number, fileFolder, name, ext);
            // The number text goes between the name and the extension.
            path += number;
        }
        path += ext;
    }

    // 13. Room for the whole path (and the page suffix of whiteboard pictures).
    int length = path.GetLength();
    // Whiteboard pictures reserve 4 characters for a page suffix; e.g. a 255-character path
    // becomes 259 and is rejected, since the limit is 258.
    if (command != 414 && mode == 2 && IsImageFileType(type))
        length += 4;
    if (length > 258) {
        MessageBox(PanelText(kTextNameTooLong), MB_ICONWARNING);
        afterDialog(false);
        m_bDialogRunning = 0;
        return FALSE;
    }

    // 14. Write.
    int result = 4;
    // notShown is 1 when the saved mode is not the one on screen; a desktop page not on screen
    // then takes the stored desktop picture as background when it has bits, else the snapshot
    // background.
    const int notShown = mode != m_nMode ? 1 : 0;
    CDIB* desktop = notShown && mode != 2 ? GetStoredDesktopPicture() : nullptr;
    CDIB* backgroundPicture = desktop && desktop->m_pBits ? desktop : (background.m_pBits ? &background : nullptr);
    CDIB* currentPicture = currentPage.m_pBits ? &currentPage : nullptr;
    bool written = false;
    // Type 3 goes through ExportPagesAsPdf, the image types through ExportPagesAsImages and any
    // other type through SaveDocumentFile; a result of 0 means written.
    if (type == 3) {
        if (command == 414) {
            CDIB* still = GetCameraStillImage();
            // A missing camera still gives result 4 and no file.
            result = still ? m_dlgCameraCanvas.ExportPagesAsPdf(path, still, nullptr, 0, 0, 1) : 4;
        } else {
            result = canvas.ExportPagesAsPdf(path, backgroundPicture, currentPicture, notShown, command == 139, 0);
        }
        written = result == 0;
    } else if (IsImageFileType(type)) {
        if (command == 414) {
            CDIB* still = GetCameraStillImage();
            result = still ? m_dlgCameraCanvas.ExportPagesAsImages(path, type, still, nullptr, 0, 1) : 4;
        } else {
            // The magnifier in use refreshes its picture before the pages are exported.
            if (m_bLupeExInUse) {
                if (m_pLupeEx && Visible(m_pLupeEx))
                    m_pLupeEx->UpdateSource();
            } else if (Visible(&m_dlgLupe)) {
                m_dlgLupe.CaptureScreen();
            }
            result = canvas.ExportPagesAsImages(path, type, backgroundPicture, currentPicture, notShown, 0);
        }
        written = result == 0;
    } else {
        // Camera stills never reach the document writer; -2 marks a failure that SaveDocumentFile
        // has already reported, so no second message follows.
        written = command != 414 && SaveDocumentFile(mode, path, backgroundPicture, command == 139);
        result = written ? 0 : -2;
    }
    // Only the low 16 bits are compared with 8, which selects the disk-full text; camera stills
    // get no message here.
    if (!written && command != 414 && result != -2)
        MessageBox(PanelText((result & 0xFFFF) == 8 ? kTextDiskFull : kTextSaveFailed), MB_ICONWARNING);

    // 15., 16.
    if (written) {
        // A write clears the content change mark; the document change mark stays after picture and
        // type 3 exports and after command 139.
        canvas.m_contentModified = 0;
        if (!IsImageFileType(type) && type != 3 && command != 139)
            canvas.m_documentModified = 0;
    }
    canvas.RenderObjects();
    // 17.
    afterDialog(true);
    m_bDialogRunning = 0;
    return written ? TRUE : FALSE;
}

// Writes the document through a modal wait dialog. A background picture, when given with bits,
// goes to a PNG in a private temp folder whose path the job receives. Returns TRUE and adds the
// path to the recent list on result 0; otherwise shows the disk-full text for 8 or the failure
// text.
BOOL CSLW300Dlg::SaveDocumentFile(int mode, const CString& path, CDIB* background, BOOL exportOnly)
{
    // The worker reads the desktop picture from a file of its own, removed with the folder afterwards.
    std::filesystem::path pictureFolder;
    CString picturePath;
    if (background && background->m_pBits) {
        // If the folder cannot be made or the PNG cannot be written, the job runs without a
        // picture path.
        pictureFolder = MakePrivateTempDir("slw-save");
        if (!pictureFolder.empty()) {
            const CString candidate(PathToWide(pictureFolder / "background.png").c_str());
            if (SaveDibAsImage(candidate.GetString(), L"image/png", *background, FALSE, FALSE) == kSaveImageOk)
                picturePath = candidate;
        }
    }
    int result = 4;
    {
        CDlgWaitFileAccess wait(nullptr);
        wait.SetJob(2, mode, 2, path, picturePath.IsEmpty() ? nullptr : picturePath.GetString(), exportOnly != 0);
        // m_pRunningWaitDialog points at the stack dialog only while DoModal runs, so
        // GetRunningWaitDialog returns null before and after.
        m_pRunningWaitDialog = &wait;
        wait.DoModal();
        m_pRunningWaitDialog = nullptr;
        result = wait.m_result;
    }
    // The temp folder is removed whether or not the save succeeded.
    if (!pictureFolder.empty())
        RemoveTreeNoFollow(pictureFolder);
    // Only a real whiteboard save renames the document; exports and desktop saves keep the title.
    if (mode == 2 && !exportOnly && result == 0)
        SetDocumentTitle(TitleOf(path));
    if (result == 0) {
        if (m_ctx.recent)
            m_ctx.recent->Add(path);
        return TRUE;
    }
    MessageBox(PanelText(result == 8 ? kTextDiskFull : kTextSaveFailed), MB_ICONWARNING);
    return FALSE;
}

// Shows the system Save As dialog on m_szFileBuffer with the type's filter preselected, returns
// its result and leaves the chosen filter in m_nLastFilterIndex for SaveToFile. Around the dialog
// the topmost windows step back, the on-screen keyboard and system cursor show and the magnifier
// hides; afterwards the keyboard closes, the magnifier returns and the tool windows are made
// topmost again.
BOOL CSLW300Dlg::ShowSaveAsDialog(CWnd* owner, int command, int type, const CString& folder)
{
    SaveAsHookState& hook = GetSaveAsHookState();
    // 1.-3.
    hook.exportList = command == 139;
    hook.hookFolder.Empty();
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // On screen 1 the full-screen whiteboard and the canvas being saved lose their topmost place
    // while the dialog runs.
    if (m_nScreen == 1) {
        if (m_dlgWhiteboardFull.GetSafeHwnd())
            ::SetWindowPos(m_dlgWhiteboardFull.m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
        CDlgCanvas& saved = command == 414 ? m_dlgCameraCanvas : (m_nMode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas);
        if (saved.GetSafeHwnd())
            ::SetWindowPos(saved.m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
    }
    // The keyboard is closed afterwards only if this call reports having opened it.
    const BOOL keyboard = ShowOnScreenKeyboard(TRUE);
    // 4., 5.
    if (m_nMouseState == 0)
        ShowSystemCursor(TRUE);
    HideMagnifierForDialog(TRUE);
    // 7.
    wchar_t filter[1024] = {};
    if (m_ctx.language)
        BuildFileDialogFilter(*m_ctx.language, filter, FALSE, TRUE, command != 414, command == 139);
    OPENFILENAMEW ofn;
    const CString title = PanelText(kTextSaveAsTitle);
    // Filter indices count from 1: type 2 preselects entry 3, and command 139 always preselects
    // entry 1.
    PrepareSaveAsDialog(ofn, owner ? owner->GetSafeHwnd() : m_hWnd, filter, command == 139 ? 1 : type + 1,
                        folder.GetString(), m_szFileBuffer, title.GetString());
    // The companion is stopped only if it started.
    const BOOL companion = StartFileDialogCompanion();
    m_bFileDialogOpen = 1;
    const BOOL chosen = ::GetSaveFileNameW(&ofn);
    m_bFileDialogOpen = 0;
    if (companion)
        StopFileDialogCompanion();
    m_nLastFilterIndex = ofn.nFilterIndex;
    // 9.-11.
    RestoreMagnifierAfterDialog();
    if (keyboard)
        CloseOnScreenKeyboard();
    SetToolWindowsTopMost();
    return chosen;
}

// Shows the system Open dialog on a local buffer and copies the chosen path out only on success.
// The cursor bracket runs only when the mouse state was 0 before, and the magnifier hides for the
// dialog.
BOOL CSLW300Dlg::ShowOpenDialog(CWnd* owner, CString& path)
{
    const int mouseBefore = m_nMouseState;
    if (mouseBefore == 0) {
        ShowSystemCursor(TRUE);
        ShowDeviceCursors(SW_HIDE);
    }
    HideMagnifierForDialog(TRUE);
    wchar_t filter[1024] = {};
    if (m_ctx.language)
        BuildFileDialogFilter(*m_ctx.language, filter, TRUE, FALSE, FALSE, FALSE);
    wchar_t buffer[kFileBufferChars] = {};
    const CString initial =
        OpenDialogInitialFolder(m_ctx.settings ? m_ctx.settings->SaveFilePathWhiteBoard : CString(), m_bFirstOpen);
    const CString title = PanelText(kTextOpenTitle);
    OPENFILENAMEW ofn;
    PrepareOpenDialog(ofn, owner ? owner->GetSafeHwnd() : m_hWnd, filter, buffer, initial.GetString(),
                      title.GetString());
    const BOOL companion = StartFileDialogCompanion();
    m_bFileDialogOpen = 1;
    const BOOL chosen = ::GetOpenFileNameW(&ofn);
    m_bFileDialogOpen = 0;
    if (companion)
        StopFileDialogCompanion();
    RestoreMagnifierAfterDialog();
    if (mouseBefore == 0)
        EndModalUi(FALSE);
    if (chosen)
        path = buffer;
    return chosen;
}

void CSLW300Dlg::OnOpenCommand()
{
    // 1.-3.
    EnableToolWindows(FALSE, TRUE);
    CString path;
    const BOOL chosen = ShowOpenDialog(GetFileDialogOwner(), path);
    EnableToolWindows(TRUE, TRUE);
    // 4.
    if (!chosen)
        return;
    // A ".avi" file, case ignored, is not opened as a document: mouse mode is entered except on
    // screen 2 and the file goes to m_pfnOpenWithShell when one is set.
    if (ExtensionOfPath(path).CompareNoCase(L".avi") == 0) {
        if (m_nScreen != 2)
            EnterMouseMode(0, 0);
        if (m_pfnOpenWithShell)
            m_pfnOpenWithShell(path);
        return;
    }
    // A FALSE answer from AskToSaveChanges stops the open before whiteboard mode is entered.
    if (!AskToSaveChanges(1))
        return;
    // The second argument is 0 while a slide show runs, otherwise -1.
    EnterWhiteboardMode(0, m_bSlideShowRunning ? 0 : -1, 0, 0);
    if (path.IsEmpty())
        NewDocument();
    else
        OpenDocument(path);
}

namespace {

// The whiteboard's page geometry from the screen in use; the layers follow a new size.
void ApplyScreenGeometry(CDlgCanvas& canvas, RECT screen, int columns)
{
    // The pages take the screen's size and the display's bit depth; layers are rebuilt only when
    // the size is positive and changed, e.g. 1920x1080 after 1280x720, while depth and columns are
    // set on every call.
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    int depth = 0;
    // A failed GetDC leaves the depth at 0.
    if (HDC dc = ::GetDC(nullptr)) {
        depth = ::GetDeviceCaps(dc, BITSPIXEL);
        ::ReleaseDC(nullptr, dc);
    }
    canvas.m_colorDepth = depth;
    canvas.m_columns = columns;
    if (width > 0 && height > 0 && (width != canvas.m_pageWidth || height != canvas.m_pageHeight)) {
        canvas.m_pageWidth = width;
        canvas.m_pageHeight = height;
        canvas.m_scratchLayer.Create(width, -height, 32);
        canvas.CreateLayers(width, height);
    }
}

}  // namespace

// Loads a whiteboard document through a modal wait dialog after resetting the canvas to the
// screen's geometry, then refreshes undo buttons, bars and title, reports the result and updates
// the recent list. The cursor bracket is closed with EndModalUi only when the mouse state was 0
// before; otherwise the tool windows are simply enabled again.
void CSLW300Dlg::OpenDocument(const CString& path)
{
    CDlgCanvas& canvas = m_dlgWhiteboardCanvas;
    // 1.
    canvas.EndEditing(FALSE);
    CancelPointerStates();
    EnableToolWindows(FALSE, TRUE);
    const int mouseBefore = m_nMouseState;
    if (mouseBefore == 0) {
        ShowSystemCursor(TRUE);
        ShowDeviceCursors(SW_HIDE);
    }
    // 2., 3.
    if (m_nMode == 2) {
        if (m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
            ForceForeground(&m_dlgWhiteboard);
        else if (m_nScreen == 1 && m_dlgWhiteboardFull.GetSafeHwnd())
            ForceForeground(&m_dlgWhiteboardFull);
    }
    m_bDialogRunning = 1;
    // 4.
    ApplyScreenGeometry(canvas, GetScreenRect(), m_nDisplaySelection == 0 ? 2 : 1);
    canvas.UpdateViewScale();
    canvas.ResetDocument();
    // 5.
    int result = 4;
    {
        CDlgWaitFileAccess wait(GetFileDialogOwner());
        wait.SetJob(1, m_nMode, 0, path, nullptr, false);
        m_pRunningWaitDialog = &wait;
        wait.DoModal();
        m_pRunningWaitDialog = nullptr;
        result = wait.m_result;
    }
    // 6.-8.
    UpdateUndoRedoButtons();
    PlaceWhiteboardBars(1);
    // The usage mark and the title come from the canvas's m_lastNativePath, not from the requested
    // path; when it is empty the title is cleared.
    if (!canvas.m_lastNativePath.IsEmpty()) {
        CountUsage(L"Func_Import_FileExt", ExtensionOfPath(canvas.m_lastNativePath));
        SetDocumentTitle(TitleOf(canvas.m_lastNativePath));
    } else {
        SetDocumentTitle(CString());
    }
    canvas.m_rerender = 1;
    canvas.Invalidate(FALSE);
    // 9.
    int text = 0;
    bool keep = false;
    // Result 0 loads; 1 and 2 load with unread parts and keep the file in the recent list; 16
    // shows the not-found text; 32 and 64 show nothing but drop the file from the recent list; any
    // other code shows the cannot-open text and drops it.
    switch (result) {
    case 0: keep = true; break;
    case 1:
    case 2: keep = true; text = kTextPartsUnread; break;
    case 16: text = kTextNotFound; break;
    case 32:
    case 64: break;
    default: text = kTextCannotOpen; break;
    }
    if (text)
        MessageBox(PanelText(text), MB_ICONWARNING);
    if (m_ctx.recent) {
        if (keep)
            m_ctx.recent->Add(path);
        else
            m_ctx.recent->Remove(path);
    }
    // 10.
    m_bDialogRunning = 0;
    if (mouseBefore == 0)
        EndModalUi(FALSE);
    else
        EnableToolWindows(TRUE, TRUE);
    // On screen 2 the framed whiteboard comes to the front last, after the tool windows return.
    if (m_nMode == 2 && m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
        ForceForeground(&m_dlgWhiteboard);
}

void CSLW300Dlg::NewDocument()
{
    CDlgCanvas& canvas = m_dlgWhiteboardCanvas;
    canvas.EndEditing(FALSE);
    CancelPointerStates();
    ApplyScreenGeometry(canvas, GetScreenRect(), m_nDisplaySelection == 0 ? 2 : 1);
    canvas.UpdateViewScale();
    canvas.ResetDocument();
    canvas.LayoutPageList();
    // Thumbnails are rebuilt for every page only on a canvas of kind 1 whose page list has a
    // window.
    if (canvas.m_kind == 1 && canvas.GetPageList() && canvas.GetPageList()->GetSafeHwnd())
        for (int i = 0; i < canvas.m_pages.GetPageCount(); ++i)
            canvas.UpdateThumbnail(i);
    canvas.ResetHorzScroll();
    SetDocumentTitle(CString());
    UpdateUndoRedoButtons();
    PlaceWhiteboardBars(1);
}

// ---- printing ------------------------------------------------------------------------------------------------

void CSLW300Dlg::OnPrintCommand(CWnd* owner)
{
    // 1., 2.
    m_bDialogRunning = 1;
    // A null owner falls back to the main dialog.
    if (!owner)
        owner = this;
    CDlgCanvas& canvas = m_nMode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    canvas.EndEditing(FALSE);
    m_dlgCameraCanvas.EndEditing(FALSE);
    CancelPointerStates();
    HideSubPanels();
    CloseQuickToolBars(-1);
    m_bFileOperation = 1;
    // 3.
    const int mouseBefore = m_nMouseState;
    if (mouseBefore == 0)
        ShowSystemCursor(TRUE);
    if (Visible(&m_dlgWhiteboardFull))
        ForceForeground(&m_dlgWhiteboardFull);
    // 4.
    const int fromScreen = m_nMode != 2 || (m_nScreen != 2 && canvas.IsActualSize()) ? 1 : 0;
    ToolWindowState state;
    // The state records what was hidden so step 7 shows only those windows again.
    HideToolWindows(&canvas, 0, 0, &state, 1);
    // The visible magnifier refreshes its source and is put topmost before the pages are pictured.
    if (m_bLupeExInUse) {
        if (m_pLupeEx && Visible(m_pLupeEx)) {
            m_pLupeEx->UpdateSource();
            ::SetWindowPos(m_pLupeEx->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
    } else if (Visible(&m_dlgLupe)) {
        m_dlgLupe.CaptureScreen();
        ::SetWindowPos(m_dlgLupe.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    // 6. Every page pictured before any dialog covers the screen.
    if (canvas.GetSafeHwnd())
        canvas.UpdateWindow();
    std::vector<std::unique_ptr<CDIB>> owned;
    std::vector<CDIB*> pictures;
    // Pages that fail to render are left out, so pictures can be shorter than the page count;
    // owned keeps each picture alive while pictures holds the plain pointers RunPrintDialogs
    // takes.
    for (int i = 0; i < canvas.m_pages.GetPageCount(); ++i) {
        auto picture = std::make_unique<CDIB>();
        if (!canvas.RenderPage(picture.get(), i, canvas.m_kind == 1 ? 1 : 0, 0, 0, nullptr, nullptr, fromScreen, 0,
                               nullptr))
            continue;
        pictures.push_back(picture.get());
        owned.push_back(std::move(picture));
    }
    // 7., 8.
    RestoreToolWindows(&canvas, &state, 1);
    HideMagnifierForDialog(TRUE);
    // 5., 9.
    if (!m_printState)
        m_printState = std::make_shared<CPrintState>();
    // The callback repaints the canvas, the page list layout on the whiteboard and the main
    // dialog.
    RunPrintDialogs(owner, pictures, *m_printState, [&] {
        canvas.Invalidate(TRUE);
        if (canvas.m_kind == 1 && canvas.GetPageList() && canvas.GetPageList()->GetSafeHwnd())
            canvas.GetPageList()->UpdateLayout();
        Invalidate(TRUE);
    });
    // 10., 11.
    canvas.RenderObjects();
    if (m_wndHiddenOwner.GetSafeHwnd())
        ::SetWindowPos(m_wndHiddenOwner.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RestoreMagnifierAfterDialog();
    // 12.
    if (mouseBefore == 0) {
        m_nMouseState = 0;
        UpdateDeviceCursors();
        if (m_nMouseState)
            while (::ShowCursor(TRUE) < 0) {
            }
        else {
            while (::ShowCursor(FALSE) >= -10) {
            }
            SetTimer(kTimerCursors, 100, nullptr);
        }
        canvas.Invalidate(TRUE);
        m_dlgToolBox.Invalidate(TRUE);
    }
    // 13.
    m_bFileOperation = 0;
    // pictures is emptied before owned, so no pointer outlives its picture.
    pictures.clear();
    owned.clear();
    m_bDialogRunning = 0;
    if (m_nMode == 2 && m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
        ForceForeground(&m_dlgWhiteboard);
}

// ---- magnifiers and the tool windows around screen pictures ------------------------------------------------------

CWnd* CSLW300Dlg::MagnifierWindowInUse()
{
    // m_pLupeEx when m_bLupeExInUse is set, else m_dlgLupe; null when the chosen one has no
    // window.
    CWnd* magnifier = m_bLupeExInUse ? static_cast<CWnd*>(m_pLupeEx) : static_cast<CWnd*>(&m_dlgLupe);
    return magnifier && magnifier->GetSafeHwnd() ? magnifier : nullptr;
}

// Hides the visible magnifier and sets m_bMagnifierHidden, which ShowHiddenMagnifier needs to show
// it again; a magnifier that was already hidden stays unmarked and is not shown afterwards. Both
// branches wait 100 ms before looking.
void CSLW300Dlg::HideMagnifierForDialog(BOOL clearKeepOnTop)
{
    if (!m_bLupeExInUse) {
        ::Sleep(100);
        if (Visible(&m_dlgLupe)) {
            m_dlgLupe.ShowWindow(SW_HIDE);
            m_bMagnifierHidden = 1;
        }
    } else if (m_pLupeEx) {
        // Only the extended magnifier has a keep-on-top flag; RestoreMagnifierAfterDialog sets it
        // again whatever was passed here.
        if (clearKeepOnTop)
            m_pLupeEx->m_bTopmost = FALSE;
        ::Sleep(100);
        if (Visible(m_pLupeEx)) {
            // The extended magnifier's timer 0 stops while hidden; ShowHiddenMagnifier restarts it
            // at 33 ms.
            m_pLupeEx->KillTimer(0);
            m_pLupeEx->ShowWindow(SW_HIDE);
            m_bMagnifierHidden = 1;
        }
    }
}

void CSLW300Dlg::RestoreMagnifierAfterDialog()
{
    if (m_bLupeExInUse && m_pLupeEx)
        m_pLupeEx->m_bTopmost = TRUE;
    ShowHiddenMagnifier();
}

void CSLW300Dlg::ShowHiddenMagnifier()
{
    CWnd* magnifier = MagnifierWindowInUse();
    // All three conditions must hold, so a magnifier the user had hidden before the dialog stays
    // hidden.
    if (magnifier && !magnifier->IsWindowVisible() && m_bMagnifierHidden) {
        magnifier->ShowWindow(SW_SHOW);
        if (m_bLupeExInUse)
            magnifier->SetTimer(0, 33, nullptr);
        m_bMagnifierHidden = 0;
    }
}

// Runs once per dialog. Creates the hidden topmost owner window, then either the extended
// magnifier, when the OS code is above 501 and desktop composition is on, or the plain one; the
// one made is hidden, centred on the screen and sends its touch to the main dialog. m_bLupeExInUse
// records which one is in use.
void CSLW300Dlg::PrepareMagnifiers()
{
    if (m_bMagnifiersPrepared)
        return;
    m_bMagnifiersPrepared = 1;
    m_bLupeExInUse = 0;
    if (!m_wndHiddenOwner.GetSafeHwnd())
        m_wndHiddenOwner.CreateEx(WS_EX_TOPMOST, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr);
    if (m_wndHiddenOwner.GetSafeHwnd()) {
        // The owner is shown and hidden at once, leaving it created but invisible.
        m_wndHiddenOwner.ShowWindow(SW_SHOW);
        m_wndHiddenOwner.ShowWindow(SW_HIDE);
    }
    auto centre = [this](CWnd& window) {
        RECT r;
        window.GetWindowRect(&r);
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        // Centring uses the stored screen size; e.g. a 400x300 window on 1920x1080 moves to (760,
        // 390).
        window.MoveWindow((m_nScreenWidth - w) / 2, (m_nScreenHeight - h) / 2, w, h, TRUE);
    };
    if (GetOSVersionCode() > 501 && CSLW300App::IsDwmCompositionEnabled()) {
        if (!m_pLupeEx)
            m_pLupeEx = new CDlgLupeEx();
        if (!m_pLupeEx->GetSafeHwnd())
            m_pLupeEx->Create(CDlgLupeEx::kTemplateId, &m_wndHiddenOwner);
        if (m_pLupeEx->GetSafeHwnd()) {
            m_pLupeEx->KillTimer(0);
            m_pLupeEx->ShowWindow(SW_HIDE);
            centre(*m_pLupeEx);
            m_pLupeEx->m_hTouchTarget = m_hWnd;
        }
        m_bLupeExInUse = 1;
        return;
    }
    if (!m_dlgLupe.GetSafeHwnd())
        m_dlgLupe.Create(CDlgLupe::kTemplateId, &m_wndHiddenOwner);
    if (m_dlgLupe.GetSafeHwnd()) {
        m_dlgLupe.ShowWindow(SW_HIDE);
        centre(m_dlgLupe);
        m_dlgLupe.m_hTouchTarget = m_hWnd;
    }
}

// Hides the tool windows before a screen picture and records in state what it hid; without a state
// a local record is filled and lost. With skipOnFramed, screen 2 hides nothing but the record is
// still reset.
void CSLW300Dlg::HideToolWindows(CDlgCanvas* canvas, int hideMagnifier, int hideSpotShade, ToolWindowState* state,
                                 int skipOnFramed)
{
    // 1., 2.
    const int code = GetOSVersionCode();
    ToolWindowState local;
    ToolWindowState& record = state ? *state : local;
    record = ToolWindowState{};
    if (skipOnFramed && m_nScreen == 2)
        return;
    // 3.
    if (Visible(&m_dlgToolBox)) {
        record.toolBox = 1;
        m_dlgToolBox.ShowWindow(SW_HIDE);
        m_dlgToolBox.InvalidateButtons();
    }
    // 4.
    if (hideSpotShade) {
        // m_pShade is used when it has a window, else m_pSpotlight, else none.
        CDlgSpotShade* shade = m_pShade && m_pShade->GetSafeHwnd()       ? m_pShade
                               : m_pSpotlight && m_pSpotlight->GetSafeHwnd() ? m_pSpotlight
                                                                             : nullptr;
        if (shade && shade->IsWindowVisible()) {
            record.spotShade = 1;
            shade->ShowWindow(SW_HIDE);
        }
    }
    // 5.
    if (hideMagnifier) {
        // Here the magnifier is chosen by the OS code above 501; Visible covers a null m_pLupeEx.
        CWnd* magnifier = code > 501 ? static_cast<CWnd*>(m_pLupeEx) : static_cast<CWnd*>(&m_dlgLupe);
        if (Visible(magnifier)) {
            record.magnifier = 1;
            if (code > 501)
                magnifier->KillTimer(0);
            magnifier->ShowWindow(SW_HIDE);
        }
    }
    // 6.-8.
    if (Visible(&m_dlgTitleBar)) {
        record.titleBar = 1;
        m_dlgTitleBar.ShowWindow(SW_HIDE);
        m_dlgTitleBar.InvalidateButtons();
    }
    // The sub toolbar, page controls and page number are hidden without being recorded;
    // RestoreToolWindows shows them again on screens 1 and 2 whatever the record says.
    if (m_dlgSubToolbar.GetSafeHwnd()) {
        m_dlgSubToolbar.SetPageListButton(m_ctx.settings && m_ctx.settings->PageListVisible ? 1 : 0);
        m_dlgSubToolbar.ShowWindow(SW_HIDE);
    }
    ShowPageControls(SW_HIDE);
    if (m_dlgPageCtrl.GetSafeHwnd())
        m_dlgPageCtrl.ShowWindow(SW_HIDE);
    if (m_dlgPageNumber.GetSafeHwnd())
        m_dlgPageNumber.ShowWindow(SW_HIDE);
    // 9.
    if (canvas && canvas->m_kind == 1) {
        CDlgThumbnail* list = canvas->GetPageList();
        if (list && list->GetSafeHwnd() && list->IsWindowVisible()) {
            record.pageList = 1;
            list->ShowWindow(SW_HIDE);
            if (list->m_view && list->m_view->GetSafeHwnd())
                list->m_view->ShowWindow(SW_HIDE);
            // After the page list hides, the canvas redraws at once so the freed area shows the
            // page.
            canvas->m_rerender = 1;
            if (canvas->GetSafeHwnd()) {
                canvas->Invalidate(TRUE);
                canvas->UpdateWindow();
            }
        }
    }
    // 10. The windows have gone from the screen before it is pictured.
    ::Sleep(code >= 600 ? 300 : 100);
}

// Shows again what the record marks as hidden; a null state restores only the bars of screens 1
// and 2. With skipOnFramed, screen 2 restores nothing.
void CSLW300Dlg::RestoreToolWindows(CDlgCanvas* canvas, const ToolWindowState* state, int skipOnFramed)
{
    if (skipOnFramed && m_nScreen == 2)
        return;
    const ToolWindowState record = state ? *state : ToolWindowState{};
    if (record.toolBox && m_dlgToolBox.GetSafeHwnd()) {
        m_dlgToolBox.ShowWindow(SW_SHOWNOACTIVATE);
        m_dlgToolBox.InvalidateButtons();
    }
    if (record.spotShade) {
        CDlgSpotShade* shade = m_pShade && m_pShade->GetSafeHwnd()       ? m_pShade
                               : m_pSpotlight && m_pSpotlight->GetSafeHwnd() ? m_pSpotlight
                                                                             : nullptr;
        if (shade)
            shade->ShowWindow(SW_SHOW);
    }
    if (record.magnifier) {
        if (GetOSVersionCode() > 501) {
            if (m_pLupeEx && m_pLupeEx->GetSafeHwnd()) {
                m_pLupeEx->ShowWindow(SW_SHOW);
                // The extended magnifier's timer restarts at 33 ms.
                m_pLupeEx->SetTimer(0, 33, nullptr);
            }
        } else if (m_dlgLupe.GetSafeHwnd()) {
            m_dlgLupe.ShowWindow(SW_SHOW);
        }
    }
    if (record.titleBar && m_dlgTitleBar.GetSafeHwnd()) {
        m_dlgTitleBar.ShowWindow(SW_SHOWNOACTIVATE);
        m_dlgTitleBar.InvalidateButtons();
    }
    if (record.pageList && canvas && canvas->m_kind == 1) {
        CDlgThumbnail* list = canvas->GetPageList();
        if (list && list->GetSafeHwnd()) {
            list->ShowWindow(SW_SHOW);
            if (list->m_view && list->m_view->GetSafeHwnd())
                list->m_view->ShowWindow(SW_SHOW);
            // The list lays itself out again and takes the focus back.
            list->UpdateLayout();
            list->SetFocus();
        }
    }
    if (m_nScreen == 1 || m_nScreen == 2) {
        PlaceWhiteboardBars(1);
        if (m_dlgSubToolbar.GetSafeHwnd()) {
            m_dlgSubToolbar.SetPageListButton(m_ctx.settings && m_ctx.settings->PageListVisible ? 1 : 0);
            m_dlgSubToolbar.ShowWindow(SW_SHOWNOACTIVATE);
            m_dlgSubToolbar.InvalidateButtons();
        }
        ShowPageControls(SW_SHOWNOACTIVATE);
        if (m_dlgPageCtrl.GetSafeHwnd())
            m_dlgPageCtrl.ShowWindow(SW_SHOWNOACTIVATE);
        if (m_dlgPageNumber.GetSafeHwnd())
            m_dlgPageNumber.ShowWindow(SW_SHOWNOACTIVATE);
    }
}

// Pictures the page as seen into currentPage and the page background into background, with tool
// windows hidden meanwhile. Without currentPage the magnifier and spot shade hide from the start.
// With it the magnifier stays for the first picture and hides after, and the shade stays for it
// only when hideSpotlightAfter is set, otherwise it hides from the start.
void CSLW300Dlg::TakePageSnapshot(int mode, CDIB* background, CDIB* currentPage, int backgroundOnly,
                                  int hideSpotlightAfter, int stamp, int hideCanvas, CDIB* withCanvas)
{
    // 1.-3.
    if (Visible(&m_dlgWhiteboardFull))
        ForceForeground(&m_dlgWhiteboardFull);
    const int mouseBefore = m_nMouseState;
    if (mouseBefore == 0)
        ShowSystemCursor(TRUE);
    CDlgCanvas& canvas = mode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    // notShown is 1 when the pictured mode is not the one on screen.
    const int notShown = mode != m_nMode ? 1 : 0;
    // 4.
    ToolWindowState record;
    HideToolWindows(&canvas, currentPage == nullptr, currentPage == nullptr || hideSpotlightAfter == 0, &record, 1);
    // 5. The page as it is seen, the magnifier included.
    if (currentPage) {
        if (!m_bLupeExInUse && Visible(&m_dlgLupe)) {
            m_dlgLupe.CaptureScreen();
            ::SetWindowPos(m_dlgLupe.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        } else if (m_bLupeExInUse && Visible(m_pLupeEx)) {
            m_pLupeEx->UpdateSource();
            ::SetWindowPos(m_pLupeEx->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        // Screen 1 waits 200 ms more before the picture.
        if (m_nScreen == 1)
            ::Sleep(200);
        if (canvas.GetSafeHwnd())
            canvas.UpdateWindow();
        canvas.RenderPage(currentPage, -1, stamp, notShown, 0, nullptr, nullptr, 1, hideCanvas, withCanvas);
        if (hideSpotlightAfter) {
            CDlgSpotShade* shade = m_pShade && m_pShade->GetSafeHwnd()       ? m_pShade
                                   : m_pSpotlight && m_pSpotlight->GetSafeHwnd() ? m_pSpotlight
                                                                                 : nullptr;
            if (shade && shade->IsWindowVisible()) {
                // The shade hidden here is recorded so step 7 shows it again.
                record.spotShade = 1;
                shade->ShowWindow(SW_HIDE);
            }
        }
        const int code = GetOSVersionCode();
        CWnd* magnifier = code > 501 ? static_cast<CWnd*>(m_pLupeEx) : static_cast<CWnd*>(&m_dlgLupe);
        if (Visible(magnifier)) {
            record.magnifier = 1;
            if (code > 501)
                magnifier->KillTimer(0);
            magnifier->ShowWindow(SW_HIDE);
        }
        ::Sleep(code >= 600 ? 300 : 100);
    }
    // 6. The page without its objects.
    if (background) {
        if (canvas.GetSafeHwnd())
            canvas.UpdateWindow();
        canvas.RenderPage(background, -1, 0, notShown, backgroundOnly, nullptr, nullptr, 0, 0, nullptr);
    }
    // 7., 8.
    RestoreToolWindows(&canvas, &record, 1);
    // The cursor restore follows OnPrintCommand's: count driven to -11 and timer rearmed, or shown
    // again when UpdateDeviceCursors sets a mouse state.
    if (mouseBefore == 0) {
        m_nMouseState = 0;
        UpdateDeviceCursors();
        if (m_nMouseState == 0) {
            while (::ShowCursor(FALSE) >= -10) {
            }
            SetTimer(kTimerCursors, 100, nullptr);
        } else {
            while (::ShowCursor(TRUE) < 0) {
            }
        }
        if (canvas.GetSafeHwnd())
            canvas.Invalidate(TRUE);
        Invalidate(TRUE);
        SetTimer(kTimerCursors, 100, nullptr);
    }
}

// ---- undo relay ----------------------------------------------------------------------------------------------

namespace {

// The camera canvas when m_nActiveCanvas is 1, otherwise the canvas of the mode.
CDlgCanvas& UndoCanvasOf(CSLW300Dlg& d)
{
    if (d.m_nActiveCanvas == 1)
        return d.m_dlgCameraCanvas;
    return d.m_nMode == 2 ? d.m_dlgWhiteboardCanvas : d.m_dlgDesktopCanvas;
}

void RelayUndo(CSLW300Dlg& d, bool redo)
{
    CDlgCanvas& c = UndoCanvasOf(d);
    // 1., 2. An erase in progress becomes its own step first.
    c.ClearSelection();
    c.CloseEditMenuFor(-1);
    // Only device numbers 0 to 14 count; setting -1 before committing keeps the erase from being
    // committed twice.
    if (c.m_erasingDevice >= 0 && c.m_erasingDevice <= 14) {
        c.m_erasingDevice = -1;
        c.CommitUndoRecords(c.m_eraseUndo);
        d.UpdateUndoRedoButtons();
    }
    // 3., 4.
    c.m_exclusiveDevice = -1;
    c.m_selPrimaryDevice = -1;
    c.m_selSecondaryDevice = -1;
    c.m_selOperation = CDlgCanvas::kNoGesture;
    c.m_selPrimaryPoint = POINT{0, 0};
    c.m_selSecondaryPoint = POINT{0, 0};
    c.m_selPrimaryStart = POINT{0, 0};
    c.m_selSecondaryStart = POINT{0, 0};
    c.m_selDuplicated = 0;
    c.ClearSelection();
    c.m_rerender = 1;
    if (c.GetSafeHwnd())
        c.Invalidate(FALSE);
    // 5., 6.
    if (CSLWPage* page = c.m_pages.GetCurrentPage()) {
        // Undo and Redo return nonzero only when they changed the page; only then do objects
        // render again and, on kind 1, the thumbnail with index -1 update.
        const int done = redo ? page->m_undo.Redo(&c, page) : page->m_undo.Undo(&c, page);
        if (done) {
            c.RenderObjects(page);
            if (c.GetSafeHwnd())
                c.Invalidate(FALSE);
            if (c.m_kind == 1)
                c.UpdateThumbnail(-1);
        }
    }
    // 7.
    d.UpdateUndoRedoButtons();
    // The plain magnifier's timer restarts at 100 ms after the page changes.
    if (!d.m_bLupeExInUse && Visible(&d.m_dlgLupe))
        d.m_dlgLupe.SetTimer(0, 100, nullptr);
    if (c.GetSafeHwnd())
        c.Invalidate(FALSE);
}

// Disables or enables one button; a panel without a window or without the button is left alone,
// and the disabled flag is set even when the button has no window.
void SetUndoButton(CDlgToolBoxBase& panel, int id, BOOL enable)
{
    if (!panel.GetSafeHwnd())
        return;
    CToolBoxButton* button = panel.FindButton(id);
    if (!button)
        return;
    if (button->GetSafeHwnd())
        button->EnableWindow(enable);
    button->m_bDisabled = enable ? 0 : 1;
    if (button->GetSafeHwnd())
        button->Invalidate(FALSE);
}

}  // namespace

void CSLW300Dlg::Undo() { RelayUndo(*this, false); }

void CSLW300Dlg::Redo() { RelayUndo(*this, true); }

void CSLW300Dlg::UpdateUndoRedoButtons()
{
    CDlgCanvas& c = UndoCanvasOf(*this);
    // The camera window's view frame is invalidated first.
    if (m_dlgCamera.GetSafeHwnd())
        m_dlgCamera.InvalidateViewFrame();
    const BOOL canUndo = c.CanUndo();
    const BOOL canRedo = c.CanRedo();
    for (int i = 0; i < m_arrQuickToolBars.GetSize(); ++i)
        if (m_arrQuickToolBars[i])
            m_arrQuickToolBars[i]->EnableUndoRedo(canUndo, canRedo);
    for (CDlgToolBoxBase* panel : {static_cast<CDlgToolBoxBase*>(&m_dlgToolBox),
                                   static_cast<CDlgToolBoxBase*>(&m_dlgFormatting)}) {
        // Buttons 200 and 201 on the toolbox and formatting panels follow canUndo and canRedo.
        SetUndoButton(*panel, 200, canUndo);
        SetUndoButton(*panel, 201, canRedo);
    }
    // The taskbar previews are not drawn on this system.
}

// ---- questions, message boxes and check messages --------------------------------------------------------------

namespace {

// The first step of both clear-screen questions: a device that is picking a right click gets back the tool the
// pick put aside (the main dialog's pick slot, as the pick's own completion does), not the device's saved tool.
// Only the current tool: the shape preset keeps its own kind.
void RestorePickedTools(CSLW300Dlg& d)
{
    for (int i = 0; i < d.m_arrDevices.GetSize(); ++i) {
        CShellDeviceInfo* r = d.m_arrDevices[i];
        if (r && r->m_penCurrent.nKind == 10)
            r->m_penCurrent = d.m_penPickSaved;
    }
}

}  // namespace

// Every check message in this file runs through here.
INT_PTR CSLW300Dlg::RunCheckMessage(CDlgDrawingCheckMsg& dialog) { return dialog.DoModal(); }

void CSLW300Dlg::AskClearScreen()
{
    // 1.-3.
    const int mode = m_nMode;
    RestorePickedTools(*this);
    if (m_nScreen != 2 && m_dlgToolBox.GetSafeHwnd()) {
        m_dlgToolBox.SetForegroundWindow();
        m_dlgToolBox.SetActiveWindow();
    }
    // m_bStrokeInputBlocked is raised only while the question runs.
    m_bStrokeInputBlocked = 1;
    m_bDialogRunning = 1;
    // 4.
    INT_PTR result = IDCANCEL;
    {
        CDlgDrawingCheckMsg question(GetDialogOwner());
        question.m_nKind = CDlgDrawingCheckMsg::kScreenClear;
        // m_pCheckMessage points at the stack dialog only during DoModal.
        m_pCheckMessage = &question;
        result = RunCheckMessage(question);
        m_pCheckMessage = nullptr;
    }
    m_bStrokeInputBlocked = 0;
    m_bDialogRunning = 0;
    // 5. A dialog that could not run (-1) clears nothing, like No.
    if (result == IDNO || result == -1)
        return;
    CDlgCanvas& canvas = mode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    // With the camera window shown full screen only the camera page is cleared; the camera canvas
    // is cleared in every case.
    if (!(IsCameraWindowShown() && m_dlgCamera.m_bFullScreen))
        canvas.ClearPage();
    m_dlgCameraCanvas.ClearPage();
    UpdateUndoRedoButtons();
    if (m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
        m_dlgWhiteboard.Invalidate(FALSE);
    else if (canvas.GetSafeHwnd())
        canvas.Invalidate(FALSE);
    if (!m_bLupeExInUse && Visible(&m_dlgLupe))
        m_dlgLupe.SetTimer(0, 100, nullptr);
    // A result of 0 also shows notification (4, 4); other results that clear show none.
    if (result == 0)
        ShowNotification(4, 4);
}

// Runs only when AutoClearScreen is set. Unlike AskClearScreen it brackets the question with
// disabled tool windows and the system cursor, and clears only the mode's canvas; any result but
// No or -1 clears.
void CSLW300Dlg::AskAutoClearScreen()
{
    if (!m_ctx.settings || m_ctx.settings->AutoClearScreen == 0)
        return;
    const int mode = m_nMode;
    RestorePickedTools(*this);
    if (m_nScreen != 2 && m_dlgToolBox.GetSafeHwnd()) {
        m_dlgToolBox.SetForegroundWindow();
        m_dlgToolBox.SetActiveWindow();
    }
    CancelPointerStates();
    EnableToolWindows(FALSE, TRUE);
    const int mouseBefore = m_nMouseState;
    if (mouseBefore == 0) {
        ShowSystemCursor(TRUE);
        ShowDeviceCursors(0);
    }
    m_bStrokeInputBlocked = 1;
    m_bDialogRunning = 1;
    INT_PTR result = IDCANCEL;
    {
        CDlgDrawingCheckMsg question(GetDialogOwner());
        question.m_nKind = CDlgDrawingCheckMsg::kAutoScreenClear;
        m_pCheckMessage = &question;
        result = RunCheckMessage(question);
        m_pCheckMessage = nullptr;
    }
    m_bStrokeInputBlocked = 0;
    m_bDialogRunning = 0;
    if (mouseBefore == 0)
        EndModalUi(FALSE);
    else
        EnableToolWindows(TRUE, TRUE);
    if (result == IDNO || result == -1)
        return;
    CDlgCanvas& canvas = mode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    canvas.ClearPage();
    UpdateUndoRedoButtons();
    if (m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
        m_dlgWhiteboard.Invalidate(FALSE);
    if (!m_bLupeExInUse && Visible(&m_dlgLupe))
        m_dlgLupe.SetTimer(0, 100, nullptr);
}

// Shows a message box owned by the file dialog owner, or by the visible whiteboard camera while
// m_bWhiteboardCameraOpen is set; in that case the tool windows and cursors are left as they are.
int CSLW300Dlg::MessageBox(LPCWSTR text, UINT flags)
{
    // 1., 2.
    CWnd* owner = GetFileDialogOwner();
    const bool modalCamera = m_bWhiteboardCameraOpen != 0;
    if (modalCamera && Visible(m_pWhiteboardCamera))
        owner = m_pWhiteboardCamera;
    const int mouseBefore = m_nMouseState;
    if (!modalCamera) {
        EnableToolWindows(FALSE, TRUE);
        if (mouseBefore == 0) {
            ShowSystemCursor(TRUE);
            ShowDeviceCursors(0);
        }
    }
    // 3.-5.
    HideMagnifierForDialog(FALSE);
    // Without a message box service nothing is shown and IDOK is returned.
    const int result =
        m_ctx.messageBox ? m_ctx.messageBox->ShowMessageBox(owner ? owner->GetSafeHwnd() : m_hWnd, text, flags, 0)
                         : IDOK;
    RestoreMagnifierAfterDialog();
    // 6.
    if (!modalCamera) {
        if (mouseBefore == 0)
            EndModalUi(FALSE);
        else
            EnableToolWindows(TRUE, TRUE);
    }
    return result;
}

// Shows a check message of the given kind, replacing its text only when text is not empty.
// m_bToolWindowsDisabled is raised while another modal bracket runs, so a second message returns
// IDCANCEL without showing.
INT_PTR CSLW300Dlg::ShowCheckMessage(CWnd* owner, int kind, const CString& text)
{
    // 1.
    if (m_bToolWindowsDisabled)
        return IDCANCEL;
    // 2.
    const int mouseBefore = m_nMouseState;
    if (mouseBefore == 0) {
        ShowSystemCursor(TRUE);
        ShowDeviceCursors(0);
    }
    m_bStrokeInputBlocked = 1;
    EnableToolWindows(FALSE, TRUE);
    // The main dialog itself is disabled too and enabled again right after the message.
    EnableWindow(FALSE);
    m_bDialogRunning = 1;
    // 3.
    INT_PTR result = IDCANCEL;
    {
        CDlgDrawingCheckMsg message(owner);
        message.m_nKind = kind;
        if (!text.IsEmpty())
            message.m_strMessage = text;
        m_pCheckMessage = &message;
        result = RunCheckMessage(message);
        m_pCheckMessage = nullptr;
    }
    // 4.
    m_bDialogRunning = 0;
    EnableWindow(TRUE);
    if (mouseBefore == 0)
        EndModalUi(FALSE);
    else
        EnableToolWindows(TRUE, TRUE);
    m_bStrokeInputBlocked = 0;
    return result;
}

// Enables or disables the tool windows, the whiteboard windows, the canvases' page lists, the
// camera window and the quick tool bars. The camera toolbar changes only while the camera window
// shows; with all set, m_bToolWindowsDisabled records the state for ShowCheckMessage.
void CSLW300Dlg::EnableToolWindows(BOOL enable, BOOL all)
{
    auto set = [enable](CWnd* w) {
        if (w && w->GetSafeHwnd())
            w->EnableWindow(enable);
    };
    set(&m_dlgToolBox);
    set(&m_dlgFormatting);
    set(&m_dlgTitleBar);
    set(&m_dlgSubToolbar);
    set(&m_dlgPageCtrl);
    set(&m_dlgPageNumber);
    set(&m_dlgWhiteboard);
    set(&m_dlgWhiteboardFull);
    set(m_dlgDesktopCanvas.GetPageList());
    set(m_dlgWhiteboardCanvas.GetPageList());
    set(&m_dlgCamera);
    set(m_dlgCameraCanvas.GetPageList());
    if (Visible(&m_dlgCamera))
        set(&m_dlgCameraToolbar);
    for (int i = 0; i < m_arrQuickToolBars.GetSize(); ++i)
        set(m_arrQuickToolBars[i]);
    if (all)
        m_bToolWindowsDisabled = enable ? 0 : 1;
}

// Like GetFileDialogOwner, but the toolbox is returned even before it has a window.
CWnd* CSLW300Dlg::GetDialogOwner()
{
    if (Visible(&m_dlgCamera) && m_dlgCameraCanvas.GetSafeHwnd())
        return &m_dlgCameraCanvas;
    return &m_dlgToolBox;
}

// ---- dialog commands -----------------------------------------------------------------------------------------

int CSLW300Dlg::RunDialogCommand(COMMAND_DATA* command)
{
    // Prelude.
    CDlgCanvas& screenCanvas = m_nScreen == 1 || m_nScreen == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    // Every call first ends editing and closes edit menus on the screen's canvas and the camera
    // canvas, even for a null command.
    screenCanvas.EndEditing(FALSE);
    CancelPointerStates();
    screenCanvas.CloseEditMenuFor(-1);
    m_dlgCameraCanvas.EndEditing(FALSE);
    m_dlgCameraCanvas.CloseEditMenuFor(-1);
    if (!command)
        return -1;
    const int id = command->nID;

    // A visible camera window is closed through OnCancel.
    auto closeCamera = [this] {
        if (Visible(&m_dlgCamera)) {
            m_dlgCamera.OnCancel();
        }
    };
    bool cameraDisabled = false;
    // cameraDisabled lets endBracket enable the camera again only if this command disabled it.
    auto disableCamera = [&] {
        if (Visible(&m_dlgCamera)) {
            m_dlgCamera.EnableWindow(FALSE);
            cameraDisabled = true;
        }
    };
    // mouseBefore starts at 1, so an endBracket without beginBracket leaves the cursors alone.
    int mouseBefore = 1;
    auto beginBracket = [&] {
        mouseBefore = m_nMouseState;
        if (mouseBefore == 0) {
            ShowSystemCursor(TRUE);
            ShowDeviceCursors(0);
        }
        EnableToolWindows(FALSE, TRUE);
    };
    // With keepDisabled the tool windows stay disabled after the cursors return.
    auto endBracket = [&](bool keepDisabled) {
        if (mouseBefore == 0) {
            m_nMouseState = 0;
            UpdateDeviceCursors();
            if (m_nMouseState == 0) {
                while (::ShowCursor(FALSE) >= -10) {
                }
                SetTimer(kTimerCursors, 100, nullptr);
            } else {
                while (::ShowCursor(TRUE) < 0) {
                }
            }
            ShowDeviceCursors(SW_SHOW);
        }
        if (!keepDisabled)
            EnableToolWindows(TRUE, TRUE);
        if (cameraDisabled && Visible(&m_dlgCamera))
            m_dlgCamera.EnableWindow(TRUE);
    };
    auto framedToFront = [this] {
        if (m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
            ForceForeground(&m_dlgWhiteboard);
    };

    switch (id) {
    case 55:
        // m_bDialogCommandRunning keeps a second version or options dialog from opening while one
        // runs; the other commands here do not test it.
        if (m_bDialogCommandRunning)
            break;
        closeCamera();
        beginBracket();
        m_bDialogRunning = 1;
        m_bDialogCommandRunning = 1;
        HideMagnifierForDialog(FALSE);
        ShowVersionDialog();
        RestoreMagnifierAfterDialog();
        m_bDialogRunning = 0;
        m_bDialogCommandRunning = 0;
        endBracket(false);
        framedToFront();
        break;
    case 56:
    case 57: {
        // Command 56 closes the camera and shows its message on the framed whiteboard; 57 only
        // disables the camera and uses the usual owner.
        if (id == 56)
            closeCamera();
        else
            disableCamera();
        beginBracket();
        m_bDialogRunning = 1;
        CDlgDrawingCheckMsg message(id == 56 ? static_cast<CWnd*>(&m_dlgWhiteboard) : GetDialogOwner());
        message.m_nKind = id == 56 ? CDlgDrawingCheckMsg::kMultiUserOff : CDlgDrawingCheckMsg::kDisplayChanged;
        m_pCheckMessage = &message;
        RunCheckMessage(message);
        m_pCheckMessage = nullptr;
        m_bDialogRunning = 0;
        endBracket(false);
        break;
    }
    case 126:
        CountUsage(L"Func_Num_Prints", CString(L"1"));
        EnableToolWindows(FALSE, TRUE);
        // Selections on both canvases are cleared before printing; OnPrintCommand shows the system
        // cursor itself, so no bracket runs here.
        if (screenCanvas.HasSelection()) {
            screenCanvas.ClearSelection();
            screenCanvas.m_rerender = 1;
            screenCanvas.Invalidate(FALSE);
        }
        m_dlgCameraCanvas.ClearSelection();
        m_dlgCameraCanvas.m_rerender = 1;
        if (m_dlgCameraCanvas.GetSafeHwnd())
            m_dlgCameraCanvas.Invalidate(FALSE);
        m_bFileOperation = 1;
        OnPrintCommand(GetDialogOwner());
        m_bFileOperation = 0;
        EnableToolWindows(TRUE, TRUE);
        break;
    case 127:
    case 128:
    case 129:
        if (m_bDialogCommandRunning)
            break;
        disableCamera();
        beginBracket();
        m_bDialogCommandRunning = 1;
        m_bFileOperation = 1;
        CloseQuickToolBars(-1);
        ShowOptionsDialog();
        m_bFileOperation = 0;
        m_bDialogCommandRunning = 0;
        // After the camera page on a whiteboard screen the tool windows stay disabled.
        endBracket(id == 129 && (m_nScreen == 1 || m_nScreen == 2));
        if (id == 127)
            framedToFront();
        break;
    case 227:
    case 443:
        beginBracket();
        AskClearScreen();
        endBracket(false);
        break;
    case 118: {
        // The camera window is modeless: the guard is free again for its own commands.
        const bool bracket = m_nScreen == 1 || m_nScreen == 2;
        if (bracket)
            beginBracket();
        EndCommand();
        // The camera opens after EndCommand and its bracket is used only on screens 1 and 2.
        OpenCamera(1, FALSE);
        if (bracket)
            endBracket(false);
        framedToFront();
        break;
    }
    case 124:
        closeCamera();
        beginBracket();
        // The background dialog runs its choices through other commands, so it does not hold the guard.
        EndCommand();
        m_bFileOperation = 1;
        ShowBackgroundDialog();
        m_bFileOperation = 0;
        endBracket(false);
        framedToFront();
        break;
    case 125: {
        closeCamera();
        beginBracket();
        m_bFileOperation = 1;
        CDlgCanvas& canvas = m_nMode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
        if (canvas.GetSafeHwnd())
            canvas.Invalidate(TRUE);
        if (&canvas == &m_dlgWhiteboardCanvas) {
            CDlgThumbnail* pageList = canvas.GetPageList();
            if (pageList && pageList->GetSafeHwnd())
                pageList->UpdateLayout();
        }
        if (m_dlgToolBox.GetSafeHwnd())
            m_dlgToolBox.Invalidate(TRUE);
        // Stroke input is blocked while the image is inserted.
        m_bStrokeInputBlocked = 1;
        InsertImage(GetDialogOwner(), FALSE);
        m_bStrokeInputBlocked = 0;
        if (!m_bLupeExInUse && Visible(&m_dlgLupe))
            m_dlgLupe.SetTimer(0, 100, nullptr);
        m_bFileOperation = 0;
        endBracket(false);
        framedToFront();
        break;
    }
    default:
        break;
    }
    // Every path returns -1.
    return -1;
}

// ---- captures ------------------------------------------------------------------------------------------------

RECT LetterboxPageInto(RECT area, int pageWidth, int pageHeight)
{
    // Fits the page's aspect into the area, centred, in coordinates relative to the area; any
    // non-positive size gives an empty rect. E.g. area 1920x1200 and page 1600x900: width
    // 1200*1600/900 = 2133 is not below 1920, so height 1920*900/1600 = 1080 and margin 60 give
    // (0, 60, 1920, 1140).
    const int aw = area.right - area.left;
    const int ah = area.bottom - area.top;
    if (aw <= 0 || ah <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return RECT{0, 0, 0, 0};
    const int w = pageWidth * ah / pageHeight;
    if (w < aw) {
        const int m = (aw - w) / 2;
        return RECT{m, 0, aw - m, ah};
    }
    const int h = pageHeight * aw / pageWidth;
    const int m = (ah - h) / 2;
    return RECT{0, m, aw, ah - m};
}

// Maps an interior rectangle given in the page area's coordinates into target pixels, truncating
// each value; a null page area returns the interior and an empty one an empty rect. E.g. page area
// (0, 0, 1000, 500) and target 2000x1000 scale by 2, so (100, 50, 300, 150) becomes (200, 100,
// 600, 300).
RECT CaptureCropRect(RECT interior, const RECT* pageArea, int targetWidth, int targetHeight)
{
    if (!pageArea)
        return interior;
    const int fw = pageArea->right - pageArea->left;
    const int fh = pageArea->bottom - pageArea->top;
    if (fw <= 0 || fh <= 0)
        return RECT{0, 0, 0, 0};
    const float sx = static_cast<float>(targetWidth) / static_cast<float>(fw);
    const float sy = static_cast<float>(targetHeight) / static_cast<float>(fh);
    auto scale = [](int v, float s) { return static_cast<int>(static_cast<float>(v) * s); };
    return RECT{scale(interior.left - pageArea->left, sx), scale(interior.top - pageArea->top, sy),
                scale(interior.right - pageArea->left, sx), scale(interior.bottom - pageArea->top, sy)};
}

// Handles two commands: 133 starts a capture by hiding the tools and magnifier, raising the dialog
// flags and showing the capture range window; 134 ends it and, with nValue 1, crops the chosen
// frame out of a page picture into a new whiteboard page. What the start hid stays in
// m_captureState between the two calls.
void CSLW300Dlg::PartialCapture(COMMAND_DATA* command)
{
    if (!command)
        return;
    CDlgCanvas& s = m_nScreen == 1 || m_nScreen == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    // framed is the whiteboard in screen 2, drawn inside its own window.
    const bool framed = m_nMode == 2 && m_nScreen == 2;
    if (command->nID == 133) {
        // 1.-3.
        HideSubPanels();
        CloseQuickToolBars(-1);
        if (!m_bLupeExInUse && Visible(&m_dlgLupe)) {
            m_dlgLupe.ShowWindow(SW_HIDE);
        } else if (Visible(m_pLupeEx)) {
            m_pLupeEx->KillTimer(0);
            m_pLupeEx->ShowWindow(SW_HIDE);
        }
        m_bDialogRunning = 1;
        m_bFileOperation = 1;
        m_bToolWindowsDisabled = 1;
        // 4.
        int hideMagnifier = 0;
        // When a corner of the framed whiteboard lies off the union of all monitors, the window is
        // moved onto the screen and m_bPanelsHeldBack makes the end restore the toolbox.
        if (framed && m_dlgWhiteboard.GetSafeHwnd()) {
            RECT w;
            m_dlgWhiteboard.GetWindowRect(&w);
            RECT u{0, 0, 0, 0};
            ::EnumDisplayMonitors(
                nullptr, nullptr,
                [](HMONITOR, HDC, LPRECT r, LPARAM p) -> BOOL {
                    ::UnionRect(reinterpret_cast<RECT*>(p), reinterpret_cast<RECT*>(p), r);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&u));
            // Right and bottom edges are exclusive in this test.
            auto inside = [&u](LONG x, LONG y) { return x >= u.left && x < u.right && y >= u.top && y < u.bottom; };
            if (!inside(w.left, w.top) || !inside(w.right, w.bottom)) {
                m_bPanelsHeldBack = 1;
                ClampRectToScreen(&w);
                m_dlgWhiteboard.MoveWindow(w.left, w.top, w.right - w.left, w.bottom - w.top, TRUE);
            }
            ForceForeground(&m_dlgWhiteboard);
            hideMagnifier = 1;
        }
        // 5.-7.
        m_captureState = CaptureState{};
        // skipOnFramed is 0, so the tools hide on screen 2 too.
        HideToolWindows(&s, hideMagnifier, 1, &m_captureState.tools, 0);
        m_captureState.mouseState = m_nMouseState;
        if (m_nMouseState == 0)
            ShowSystemCursor(TRUE);
        ShowCaptureRange(this, &m_dlgCaptureRange, &m_dlgWhiteboardCanvas);
        if (m_dlgCaptureRange.GetSafeHwnd())
            m_dlgCaptureRange.ShowWindow(SW_SHOW);
        return;
    }
    if (command->nID != 134)
        return;
    // End: 1.-5.
    CountUsage(L"Func_Partial_Capture", CString(L"1"));
    if (framed) {
        if (m_bPanelsHeldBack)
            m_captureState.tools.toolBox = 1;
        m_bPanelsHeldBack = 0;
    }
    // The frame is read before the range window hides.
    RECT frame = m_dlgCaptureRange.m_rcCapture;
    if (m_dlgCaptureRange.GetSafeHwnd())
        m_dlgCaptureRange.ShowWindow(SW_HIDE);
    const ToolWindowState tools = m_captureState.tools;
    RestoreToolWindows(&s, &tools, 0);
    if (m_captureState.mouseState == 0) {
        ShowSystemCursor(FALSE);
        if (s.GetSafeHwnd())
            s.Invalidate(TRUE);
        Invalidate(TRUE);
        SetTimer(kTimerCursors, 100, nullptr);
    }
    // The record is cleared once the tools are back, so a later end finds nothing to restore.
    m_captureState = CaptureState{};

    // 6. The picture and its crop.
    if (command->nValue == 1) {
        CDIB picture;
        // The whiteboard on screen 2 or not at actual size renders from page data; otherwise the
        // screen is pictured with the tool windows hidden.
        const bool fromData = m_nMode == 2 && (m_nScreen == 2 || !m_dlgWhiteboardCanvas.IsActualSize());
        if (fromData) {
            s.RenderPage(&picture, -1, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr);
        } else {
            CDlgCanvas& c = m_nMode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
            if (Visible(&m_dlgWhiteboardFull))
                ForceForeground(&m_dlgWhiteboardFull);
            const int m = m_nMouseState;
            const int modeBefore = m_nMode;
            if (m == 0)
                ShowSystemCursor(TRUE);
            ToolWindowState local;
            HideToolWindows(&c, 0, 1, &local, 1);
            if (m_nScreen == 1)
                ::Sleep(200);
            if (c.GetSafeHwnd())
                c.UpdateWindow();
            c.RenderPage(&picture, -1, 0, m_nMode != modeBefore ? 1 : 0, 0, nullptr, nullptr, 1, 0, nullptr);
            const int code = GetOSVersionCode();
            CWnd* magnifier = code > 501 ? static_cast<CWnd*>(m_pLupeEx) : static_cast<CWnd*>(&m_dlgLupe);
            if (Visible(magnifier)) {
                local.magnifier = 1;
                magnifier->ShowWindow(SW_HIDE);
            }
            ::Sleep(code >= 600 ? 300 : 100);
            RestoreToolWindows(&c, &local, 1);
            if (m == 0)
                EndModalUi(FALSE);
        }
        // The capture frame's 8-pixel border is left out of the crop.
        const RECT interior{frame.left + 8, frame.top + 8, frame.right - 8, frame.bottom - 8};
        RECT crop = interior;
        // On screen 2 the interior maps from the framed window's drawing rect, fitted to the
        // screen's aspect, into screen-size pixels; a minimized window leaves an empty page rect
        // and so no page.
        if (framed) {
            RECT page{0, 0, 0, 0};
            if (m_dlgWhiteboard.GetSafeHwnd() && !m_dlgWhiteboard.IsIconic())
                page = FitRectToAspectInset(m_dlgWhiteboard.GetDrawingRect(), m_nScreenWidth, m_nScreenHeight);
            crop = CaptureCropRect(interior, &page, m_nScreenWidth, m_nScreenHeight);
        } else if (fromData) {
            const RECT screen = GetScreenRect();
            const RECT area{0, 0, screen.right - screen.left, screen.bottom - screen.top};
            // Data pictures are letterboxed into the screen size and mapped into page pixels.
            const RECT page =
                LetterboxPageInto(area, m_dlgWhiteboardCanvas.m_pageWidth, m_dlgWhiteboardCanvas.m_pageHeight);
            crop = CaptureCropRect(interior, &page, m_dlgWhiteboardCanvas.m_pageWidth,
                                   m_dlgWhiteboardCanvas.m_pageHeight);
        }
        // A frame with no page area under it, or nothing inside it, makes no page.
        const int cw = crop.right - crop.left;
        const int ch = crop.bottom - crop.top;
        if (cw > 0 && ch > 0 && picture.m_hDC) {
            CDIB piece;
            piece.Create(cw, ch, 32);
            if (piece.m_hDC) {
                ::BitBlt(piece.m_hDC, 0, 0, cw, ch, picture.m_hDC, crop.left, crop.top, SRCCOPY);
                // The piece becomes a new whiteboard page and notification (5, 4) is shown.
                AddCapturedPage(piece);
                ShowNotification(5, 4);
            }
        }
    }
    // 7.
    m_bDialogRunning = 0;
    m_bFileOperation = 0;
    m_bToolWindowsDisabled = 0;
    if (m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
        ForceForeground(&m_dlgWhiteboard);
}

void CSLW300Dlg::AddCapturedPage(CDIB& image)
{
    CDlgCanvas& w = m_dlgWhiteboardCanvas;
    // 1.
    const int count = w.m_pages.GetPageCount();
    // In whiteboard mode the page goes after the current page, otherwise at the end; e.g. current
    // page 2 of 5 inserts at 3, and another mode inserts at 5.
    const int p = m_nMode == 2 ? w.m_pages.m_nCurrent + 1 : count;
    if (p <= count)
        w.m_pages.m_pages.InsertAt(p, new CSLWPage());
    // 2., 3.
    CDlgThumbnail* list = w.GetPageList();
    if (list) {
        // The list gets a slot at the same index before its thumbnail is drawn.
        list->InsertSlot(p);
        w.UpdateThumbnail(p);
        if (list->GetSafeHwnd() && list->m_view && list->m_view->GetSafeHwnd())
            list->m_view->UpdateScrollBars();
    }
    // 4.
    w.ResetHorzScroll();
    w.UpdatePageControls();
    w.UpdatePageLimitButton();
    // Both change marks are raised, so the next save counts the new page.
    w.m_contentModified = 1;
    w.m_documentModified = 1;
    // 5., 6.
    w.InsertImage(p, &image);
    if (list && list->GetSafeHwnd() && list->m_view && list->m_view->GetSafeHwnd())
        list->m_view->Invalidate(FALSE);
}
