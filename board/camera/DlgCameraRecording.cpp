// Recording control: Record, Time Lapse and Stop, the file name and its Save As dialog, the recording clock with
// its time limits, free-space and audio-device checks, and the message that tells where the file went.
#include "board/camera/DlgCamera.h"

#include "board/panels/CameraCanvas.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AudioDevices.h"
#include "board/services/DefaultSaveFolder.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/NumberedFileName.h"
#include "platform/camera/RecordingFilters.h"
#include "platform/window/Clock.h"
#include "platform/window/FileDialogs.h"

#include <cstdio>
#include <filesystem>

namespace {

// Buffer length in WCHARs for the dialog buffer, the dialog record and the final path check; a
// finished path of 260 or more characters is refused.
constexpr DWORD kMaxPath = 260;
// The dialog's file buffer, the dialog record and the dialog window, for the hook.
WCHAR g_fileName[kMaxPath];
// Set from WM_INITDIALOG's lParam and cleared after GetSaveFileNameW returns, so ProposeNumber and
// the CDN_FILEOK branch write into the record only while a dialog is open.
OPENFILENAMEW* g_dialogRecord = nullptr;
// Set at CDN_INITDONE to the dialog's frame window and cleared together with g_dialogRecord.
HWND g_dialogWindow = nullptr;

CString Text(int id)
{
    return PanelText(static_cast<TextId>(id));
}

// Appends '/' unless the text already ends in one, so "C:/v" and "C:/v/" both give "C:/v/"; an
// empty folder becomes "/".
CString WithSlash(CString folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'/')
        folder += L"/";
    return folder;
}

// The error_code overload makes a missing or unreadable path give false instead of throwing.
bool IsDirectory(const CString& folder)
{
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(static_cast<LPCWSTR>(folder)), ec);
}

// Copies at most size - 1 characters and always terminates, so "abcdef" into a buffer of 4 gives
// "abc"; a null buffer or zero size does nothing.
void CopyToBuffer(WCHAR* buffer, DWORD size, const CString& text)
{
    if (!buffer || size == 0)
        return;
    const DWORD n = std::min<DWORD>(size - 1, static_cast<DWORD>(text.GetLength()));
    std::wmemcpy(buffer, static_cast<LPCWSTR>(text), n);
    buffer[n] = L'\0';
}

CDlgCamera* HookCamera()
{
    IMainDialogServices* main = GetMainDialog();
    return main ? main->GetCameraWindowOfScreen() : nullptr;
}

// The name box and the folder of the dialog, the folder ending in a slash.
void ReadDialog(HWND hook, CString* fileName, CString* folder)
{
    WCHAR buffer[kMaxPath] = {0};
    const HWND dialog = ::GetParent(hook);
    ::SendMessageW(dialog, CDM_GETSPEC, kMaxPath, reinterpret_cast<LPARAM>(buffer));
    *fileName = buffer;
    // Cleared again so that a failed CDM_GETFOLDERPATH leaves an empty folder rather than the file
    // name.
    buffer[0] = 0;
    ::SendMessageW(dialog, CDM_GETFOLDERPATH, kMaxPath, reinterpret_cast<LPARAM>(buffer));
    *folder = WithSlash(CString(buffer));
}

// Records the number as m_strSuggestedTitle, so later comparisons recognise it as the dialog's own
// proposal, then writes it into the record's file buffer and into the name box.
void ProposeNumber(CDlgCamera* camera, HWND hook, const CString& folder)
{
    CString number;
    MakeNumberedFileName(number, folder, CString(), CString(L".avi"));
    camera->m_strSuggestedTitle = number;
    if (g_dialogRecord)
        CopyToBuffer(g_dialogRecord->lpstrFile, g_dialogRecord->nMaxFile, number);
    ::SendMessageW(::GetParent(hook), CDM_SETCONTROLTEXT, FILEDLG_NAME_BOX,
                   reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(number)));
}

} // namespace

// Explorer-style hook for the Save As dialog: centres it at WM_INITDIALOG, brings it forward at
// CDN_INITDONE, renumbers the name on folder changes and writes the full path back at CDN_FILEOK.
UINT_PTR RecordingSaveDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam)
{
    IMainDialogServices* main = GetMainDialog();
    CDlgCamera* camera = HookCamera();
    // Without the main dialog or its camera window, every message returns 1 and the hook does
    // nothing else.
    if (!main || !camera)
        return 1;
    if (message == WM_INITDIALOG) {
        g_dialogRecord = reinterpret_cast<OPENFILENAMEW*>(lParam);
        main->CenterWindowOnToolBoxMonitor(::GetParent(hook));
        return 0;
    }
    if (message != WM_NOTIFY || !lParam)
        return 0;
    const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
    if (notify->hdr.code == CDN_INITDONE) {
        g_dialogWindow = ::GetParent(hook);
        ::SetForegroundWindow(g_dialogWindow);
        return 0;
    }
    // m_strLastDialogFolder is emptied before the dialog opens, so the first folder notification
    // always counts as a change.
    if (notify->hdr.code == CDN_FOLDERCHANGE) {
        CString fileName, folder;
        ReadDialog(hook, &fileName, &folder);
        const int dot = fileName.ReverseFind(L'.');
        // Example: "0004.avi" gives the title "0004"; "clip" with no dot stays "clip".
        const CString title = dot >= 0 ? fileName.Left(dot) : fileName;
        if (folder != camera->m_strLastDialogFolder) {
            camera->m_strLastDialogFolder = folder;
            // Only the number the dialog proposed follows the folder; a name the user typed stays.
            if (!camera->m_strSuggestedTitle.IsEmpty() && camera->m_strSuggestedTitle == title)
                ProposeNumber(camera, hook, folder);
        } else if (title.IsEmpty()) {
            // In an unchanged folder, an emptied name box is refilled with a fresh number.
            ProposeNumber(camera, hook, folder);
        }
        return 0;
    }
    // Joins the folder and the typed name, cuts the result to nMaxFile - 1 characters (259 for
    // 260), and puts it in both the file buffer and the name box before returning 1.
    if (notify->hdr.code == CDN_FILEOK) {
        CString fileName, folder;
        ReadDialog(hook, &fileName, &folder);
        CString path = folder + fileName;
        const DWORD max = g_dialogRecord ? g_dialogRecord->nMaxFile : kMaxPath;
        if (static_cast<DWORD>(path.GetLength()) >= max)
            path = path.Left(static_cast<int>(max) - 1);
        if (g_dialogRecord)
            CopyToBuffer(g_dialogRecord->lpstrFile, g_dialogRecord->nMaxFile, path);
        ::SendMessageW(::GetParent(hook), CDM_SETCONTROLTEXT, FILEDLG_NAME_BOX,
                       reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(path)));
        return 1;
    }
    (void)wParam;
    return 0;
}

// Returns in `result` the chosen .avi path, or an empty string when the folder is missing, the
// dialog is cancelled or the final path is too long; m_strSuggestedTitle is set here and by the
// hook, and read at the end.
CString& CDlgCamera::AskRecordingFileName(CString& result)
{
    result.Empty();
    IMainDialogServices* main = GetMainDialog();
    HWND owner = m_hWnd;
    if (main) {
        CWnd* canvas = m_pCanvas ? m_pCanvas->GetWindow() : nullptr;
        CWnd* toolBox = main->GetToolBoxWindow();
        // The dialog is owned by the canvas window while this window is visible, otherwise by the
        // tool box, otherwise by this window.
        owner = canvas && IsWindowVisible() ? canvas->m_hWnd : (toolBox ? toolBox->m_hWnd : m_hWnd);
    }
    CMgrSettingData* settings = main ? main->GetSettings() : nullptr;
    CString folder = settings ? settings->RecordSaveFilePath : CString();
    const CString prefix = settings ? settings->RecordSaveFileName : CString();
    // Backslashes become slashes because every later split looks for '/'.
    folder.Replace(L'\\', L'/');
    bool defaulted = false;
    // Only an empty setting falls back to the default folder; a set folder that does not exist
    // gives a warning and an empty result.
    if (folder.IsEmpty()) {
        GetDefaultSaveFolder(folder);
        defaulted = true;
    } else if (!IsDirectory(folder)) {
        ShowMessage(Text(228) + L"\n" + Text(229), MB_ICONWARNING, TRUE);
        return result;
    }
    folder = WithSlash(folder);

    CString candidate;
    // With no prefix, the suggestion is the next number in the folder and is remembered; with a
    // prefix, the remembered suggestion is cleared, so the prefixed name gets a number appended at
    // the end.
    if (prefix.IsEmpty()) {
        CString number;
        MakeNumberedFileName(number, folder, CString(), CString(L".avi"));
        m_strSuggestedTitle = number;
        candidate = folder + number + L".avi";
    } else {
        m_strSuggestedTitle.Empty();
        candidate = folder + prefix + L".avi";
    }
    // A candidate longer than the buffer is kept whole here, so that the length check below sees it.
    CopyToBuffer(g_fileName, kMaxPath, candidate);

    BOOL accepted = FALSE;
    CString path;
    // A configured folder with RecordSaveInputSetting set skips the dialog and takes the candidate
    // as accepted.
    if (!defaulted && settings && settings->RecordSaveInputSetting) {
        path = candidate;
        accepted = TRUE;
    } else {
        WCHAR filter[255] = {0};
        // The filter is written with '@' for each separator, and those are then turned into NULs,
        // so "label@*.avi@@" becomes the double-NUL-ended pair list the dialog reads.
        std::swprintf(filter, 255, L"%ls@%ls@@", static_cast<LPCWSTR>(Text(402)), L"*.avi");
        for (WCHAR* c = filter; *c; ++c) {
            if (*c == L'@')
                *c = L'\0';
        }
        const CString title = Text(247);
        OPENFILENAMEW ofn{};
        ofn.lStructSize = 152;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = g_fileName;
        ofn.nMaxFile = kMaxPath;
        ofn.lpstrInitialDir = folder;
        ofn.lpstrTitle = title;
        ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
        ofn.lpfnHook = &RecordingSaveDialogHook;
        m_strLastDialogFolder.Empty();
        // The on-screen keyboard is closed afterwards only if this call reported starting it.
        const BOOL started = main ? main->ShowOnScreenKeyboard(TRUE) : FALSE;
        accepted = GetSaveFileNameW(&ofn);
        g_dialogRecord = nullptr;
        g_dialogWindow = nullptr;
        if (started && main)
            main->CloseOnScreenKeyboard();
        // On cancel the path falls back to the candidate, but accepted stays FALSE, so result
        // stays empty.
        path = accepted ? CString(g_fileName) : candidate;
    }
    // Example: a 300-character candidate sits in g_fileName as its first 259 characters; if that
    // text comes back unchanged, path becomes the 300-character candidate again.
    if (candidate.GetLength() >= static_cast<int>(kMaxPath) && path == CString(g_fileName))
        path = candidate;

    // The extension stays as typed when it is .avi in any case; otherwise .avi is added.
    CString base = path, extension = L".avi";
    const int dot = path.ReverseFind(L'.');
    // Example: "C:/v/clip.AVI" keeps ".AVI"; "C:/v/clip.mp4" keeps the whole name as its base and
    // gets ".avi" added.
    if (dot >= 0 && path.Mid(dot).CompareNoCase(L".avi") == 0) {
        base = path.Left(dot);
        extension = path.Mid(dot);
    }
    const int slash = base.ReverseFind(L'/');
    const CString title = slash >= 0 ? base.Mid(slash + 1) : CString();
    const CString directory = slash >= 0 ? base.Left(slash) : CString();
    // A title other than the proposed number gets the number from MakeNumberedFileName appended,
    // so a typed "lesson" becomes "lesson" followed by that number; an untouched proposal is used
    // as is.
    if (title != m_strSuggestedTitle) {
        CString number;
        MakeNumberedFileName(number, directory, title, CString(L".avi"));
        base += number;
    }
    path = base + extension;
    // Checked after the number and extension are added, against the same 260 limit.
    if (path.GetLength() >= static_cast<int>(kMaxPath)) {
        ShowMessage(Text(240), MB_ICONWARNING, FALSE);
        return result;
    }
    if (accepted)
        result = path;
    return result;
}

// Disables command 401 and enables 400, 410 and 406, the state each stop path in this file returns
// to.
void CDlgCamera::SetIdleRecordingButtons()
{
    EnableCommand(401, FALSE);
    for (int command : {400, 410, 406})
        EnableCommand(command, TRUE);
}

namespace {

// Shared by Record and Time Lapse. Asks for a path with strokes suspended and the modal flag
// raised, undoes both in reverse order, then starts a one-shot timer that OnRecordingTimer turns
// into BuildRecordingGraph.
void StartRecordingCommand(CDlgCamera* camera, UINT timer)
{
    IMainDialogServices* main = GetMainDialog();
    // A media player major version of 9 or less only shows a warning.
    if (main && main->GetMediaPlayerMajorVersion() <= 9) {
        camera->ShowMessage(Text(383), MB_ICONWARNING, FALSE);
        return;
    }
    const BOOL state = main ? main->BeginModalInterlude() : TRUE;
    if (camera->m_pCanvas)
        camera->m_pCanvas->SetStrokesSuspended(1);
    if (main)
        main->SetModalDialogFlag(1);
    CString path;
    camera->AskRecordingFileName(path);
    if (main)
        main->SetModalDialogFlag(0);
    if (camera->m_pCanvas)
        camera->m_pCanvas->SetStrokesSuspended(0);
    if (main)
        main->EndModalInterlude(state);
    // A cancelled or refused name leaves the recording state untouched.
    if (path.IsEmpty())
        return;
    // m_bRecording stays 0 until the graph is built; the path is kept for the free-space probe and
    // the saved message.
    camera->m_bRecording = 0;
    camera->m_strOutputPath = path;
    // The delay is 100 ms when m_bRescan is set, otherwise 2000 ms.
    camera->SetTimer(timer, camera->m_bRescan ? 100 : 2000);
}

} // namespace

void CDlgCamera::OnRecord()
{
    StartRecordingCommand(this, 6);
}

void CDlgCamera::OnTimeLapse()
{
    StartRecordingCommand(this, 10);
}

// Runs on timer 8. It shows the elapsed time, stops at the time limit and checks free space in the
// output folder on each tick.
void CDlgCamera::OnRecordingClock()
{
    if (!m_bRecording)
        return;
    const DWORD elapsed = static_cast<DWORD>(platform::clock::NowMs()) - m_nStartTime;
    // Example: 3,725,000 ms gives 3725 s, 62 min and 1 h, shown as "01:02:05"; under an hour only
    // "mm:ss" is shown.
    const DWORD seconds = elapsed / 1000, minutes = seconds / 60, hours = minutes / 60;
    WCHAR text[32];
    if (hours > 0)
        std::swprintf(text, 32, L"%02u:%02u:%02u", hours, minutes % 60, seconds % 60);
    else
        std::swprintf(text, 32, L"%02u:%02u", minutes % 60, seconds % 60);
    // Time lapse leaves the indicator and the clock text as they are.
    if (!m_bTimeLapse) {
        PlaceIndicator();
        m_strClockText = text;
        m_indicator.SetText(text);
    }
    // minutes is the total, not the part below an hour: a normal recording stops at 60 minutes, a
    // time lapse at 1800 (30 hours). The clock timer is killed and timer 7 fires after 1 ms, so
    // FinishRecording reports the limit.
    if (minutes >= (m_bTimeLapse ? 1800u : 60u)) {
        KillTimer(8);
        m_bLimitReached = 1;
        SetTimer(7, 1);
        return;
    }
    const int slash = m_strOutputPath.ReverseFind(L'/');
    // Example: "C:/v/rec.avi" probes "C:/v/"; a path without a slash probes "./".
    const CString folder = slash >= 0 ? m_strOutputPath.Left(slash + 1) : CString(L"./");
    uint64_t freeBytes = 0;
    if (!platform::camera::ProbeFreeSpace(std::wstring(static_cast<LPCWSTR>(folder)), &freeBytes)) {
        StopRecording();
        ShowMessage(Text(230), MB_ICONWARNING, FALSE);
        SetIdleRecordingButtons();
        return;
    }
    // More than 0x100000 bytes (1 MiB) free lets recording continue; at or below that, recording
    // stops and the saved message is shown as a check message (kind 0).
    if (freeBytes > 0x100000)
        return;
    const bool was = m_bRecording != 0;
    StopRecording();
    ShowMessage(Text(232), MB_ICONWARNING, FALSE);
    if (was) {
        m_bMessage = 1;
        ShowRecordingSavedMessage(m_strOutputPath, 0);
        m_bMessage = 0;
    }
    SetIdleRecordingButtons();
}

// Reached through timer 7. It reports kind 1 when the time limit set m_bLimitReached, otherwise
// kind 0, and clears the flag for the next recording.
void CDlgCamera::FinishRecording()
{
    KillTimer(7);
    StopRecording();
    m_bMessage = 1;
    ShowRecordingSavedMessage(m_strOutputPath, m_bLimitReached ? 1 : 0);
    m_bMessage = 0;
    m_bLimitReached = 0;
    SetIdleRecordingButtons();
}

// After a 100 ms pause, compares the recording's audio device by friendly name with the current
// input devices; when the device is gone, the recording stops and kind 2 is reported.
void CDlgCamera::CheckRecordingAudioDevice()
{
    if (!m_bRecording || m_strAudioDevice.IsEmpty())
        return;
    ::Sleep(100);
    CArray<CDeviceAudioData> devices;
    EnumAudioInputDevices(&devices);
    for (int i = 0; i < devices.GetSize(); ++i) {
        if (devices[i].FriendlyName == m_strAudioDevice)
            return;
    }
    StopRecording();
    m_bMessage = 1;
    ShowRecordingSavedMessage(m_strOutputPath, 2);
    m_bMessage = 0;
    m_bLimitReached = 0;
    SetIdleRecordingButtons();
}

// Kinds 1 and 2 pick text ids 457 and 458, and any other kind picks 384; the path fills the text's
// placeholder. Returns 2 without showing anything when there is no main dialog, this window is
// modal or tool windows are disabled.
int CDlgCamera::ShowRecordingSavedMessage(CString path, int kind)
{
    IMainDialogServices* main = GetMainDialog();
    // The separate camera window of the whiteboard screens runs modally and says nothing here.
    if (!main || m_bModal || main->AreToolWindowsDisabled())
        return 2;
    const int id = kind == 1 ? 457 : kind == 2 ? 458 : 384;
    const CString text = FillTextPlaceholder(Text(id), path);
    // The toolbar stays disabled while the message is up and is re-enabled after it.
    if (m_pToolbar && m_pToolbar->m_hWnd)
        m_pToolbar->EnableWindow(FALSE);
    CWnd* canvas = m_pCanvas ? m_pCanvas->GetWindow() : nullptr;
    int result;
    // Kind 0 goes to a check message; other kinds use a plain message box inside a modal
    // interlude, with the modal flag raised.
    if (kind == 0) {
        result = static_cast<int>(main->ShowRecordingCheckMessage(canvas ? canvas->m_hWnd : m_hWnd, 3, text));
    } else {
        const BOOL state = main->BeginModalInterlude();
        main->SetModalDialogFlag(1);
        result = main->ShowMessageBox(canvas ? canvas->m_hWnd : m_hWnd, text, MB_ICONINFORMATION);
        main->SetModalDialogFlag(0);
        main->EndModalInterlude(state);
    }
    if (m_pToolbar && m_pToolbar->m_hWnd)
        m_pToolbar->EnableWindow(TRUE);
    return result;
}

// Timers 6 and 10 are one-shots, killed before the graph is built with 0 or 1000; timer 7 finishes
// the recording and timer 8 ticks the clock. Other ids return FALSE for the caller to handle.
BOOL CDlgCamera::OnRecordingTimer(UINT_PTR id)
{
    switch (id) {
    case 6:
    case 10:
        KillTimer(id);
        BuildRecordingGraph(id == 6 ? 0 : 1000);
        return TRUE;
    case 7:
        FinishRecording();
        return TRUE;
    case 8:
        OnRecordingClock();
        return TRUE;
    default:
        return FALSE;
    }
}
