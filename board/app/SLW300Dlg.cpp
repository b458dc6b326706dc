/*
 * Implements the main dialog: a tiny, almost transparent window that creates and owns every panel,
 * canvas and overlay, and routes their commands, input messages, timers and tray menu. Pure rule
 * functions at the top (build workaround, monitor pairing, screen rectangle, tool box start,
 * hand-over payload, tray menu state) decide from their arguments alone, without window state. The
 * constructor registers templates and reads settings; OnInitDialog then runs consent, launch mode,
 * device input, monitors, panel creation, the tray icon and the start document, in that order.
 * DestroyWindow and the destructor undo this: callbacks first, then magnifiers, camera, overlays
 * and tray icon, and finally member windows and device records.
 */
#include "board/app/SLW300Dlg.h"

#include "platform/window/Screen.h"

#include <csignal>
#include <sys/types.h>

#include "board/options/DlgUserConsentConfirmation.h"
#include "board/options/GAUsageSituation.h"
#include "board/options/VersionInfoDlg.h"
#include "platform/window/SingleInstance.h"
#include "board/app/StartModeSelectDlg.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "board/canvas/CanvasTemplates.h"
#include "board/panels/DlgLupe.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/ObjectClipboardFormat.h"
#include "board/services/RegistryAccess.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdi.h"
#include "platform/registry/Registry.h"
#include "platform/system/Clipboard.h"
#include "platform/window/Clock.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/OsVersion.h"
#include "platform/window/SessionNotify.h"

namespace {

// Registered in the constructor and zero until then; WindowProc tests it for non-zero so that
// message 0 never matches it.
UINT g_taskbarCreated = 0;

// Each id is distinct and OnTimer dispatches on it. Most handlers kill their timer first, which
// makes them one-shot; the two foreground timers are never killed there and keep repeating.
constexpr UINT_PTR kTimerDevices = 2;
constexpr UINT_PTR kTimerCursors = 5;
constexpr UINT_PTR kTimerHoldFlags = 6;
constexpr UINT_PTR kTimerHideDialog = 7;
constexpr UINT_PTR kTimerShowSpotShade = 8;
constexpr UINT_PTR kTimerForegroundWatch = 9;
constexpr UINT_PTR kTimerHidePointers = 16;
constexpr UINT_PTR kTimerTouchWatchdog = 17;
constexpr UINT_PTR kTimerOpenFailure = 18;
constexpr UINT_PTR kTimerRawWatchdog = 19;
constexpr UINT_PTR kTimerForeignForeground = 20;
constexpr UINT_PTR kTimerRelayout1 = 21;
constexpr UINT_PTR kTimerRelayout2 = 22;
constexpr UINT_PTR kTimerDisplayNotice = 23;
constexpr UINT_PTR kTimerHideNotification = 25;
constexpr UINT_PTR kTimerFollowMoved = 32;
constexpr UINT_PTR kTimerFollowSized = 33;

CString Text(const CMgrLanguage* language, TextId id)
{
    // A null language gives an empty string.
    return language ? GetLangText(*language, id) : CString();
}

bool RectEmpty(const RECT& r)
{
    // Zero or negative width or height counts as empty.
    return r.right <= r.left || r.bottom <= r.top;
}

// A process the program may act on: alive and of this user (another user's cannot be signalled).
bool CanOpenProcess(DWORD pid)
{
    // Signal 0 only tests: kill succeeds for a living process this user may signal, and fails for
    // one that is gone or belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

bool Contains(const RECT& r, POINT p)
{
    // Half-open: the left and top edges are inside, the right and bottom edges outside. A point on
    // a shared edge therefore belongs to the monitor to its right or below.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// ---- pure rules ---------------------------------------------------------------------------------------------

int ComputeBuildWorkaround(DWORD major, DWORD minor, DWORD build, long ubr)
{
    // Only major 10, minor 0 qualifies. Builds 16170 to 19041 give 1; 19043 and later give 0.
    // Build 19042 gives 1 only when ubr is between 0 and 1109, so the negative markers passed
    // while the revision is unknown give 0. For example, 19042 with ubr 1110 gives 0.
    if (major != 10 || minor != 0 || build < 16170)
        return 0;
    if (build >= 19043)
        return 0;
    if (build >= 19042)
        return ubr >= 0 && ubr <= 1109 ? 1 : 0;
    return 1;
}

// The primary is the first monitor that contains (0,0). Indexes are -1 and rectangles zero when
// nothing is found; FALSE is returned only for a null list. Example: {0,0,1920,1080} and
// {1920,0,3840,1080} give primary 0 and second 1, because (1920,0) lies inside the second under
// half-open edges and both tops are 0.
BOOL FindPrimaryAndSecondMonitor(const CMonitorInfoArray* list, int* primary, RECT* primaryRect, int* second,
                                 RECT* secondRect)
{
    if (!list)
        return FALSE;
    int p = -1;
    int s = -1;
    for (int i = 0; i < list->GetSize() && p < 0; ++i)
        if (Contains((*list)[i].rcMonitor, POINT{0, 0}))
            p = i;
    RECT pr{0, 0, 0, 0};
    RECT sr{0, 0, 0, 0};
    if (p >= 0) {
        pr = (*list)[p].rcMonitor;
        // The second monitor continues the primary at its top-right corner, at the same height.
        for (int i = 0; i < list->GetSize() && s < 0; ++i)
            if (Contains((*list)[i].rcMonitor, POINT{pr.right, pr.top}) && (*list)[i].rcMonitor.top == pr.top)
                s = i;
        if (s >= 0)
            sr = (*list)[s].rcMonitor;
    }
    if (primary)
        *primary = p;
    if (primaryRect)
        *primaryRect = pr;
    if (second)
        *second = s;
    if (secondRect)
        *secondRect = sr;
    return TRUE;
}

// Setting 0 holds only when a second monitor of exactly the primary's size exists, and falls back
// to 1 otherwise; setting 2 needs any second monitor; every other value gives 1. Example: a
// 1920x1080 primary beside a 1280x1024 second turns 0 into 1.
int ResolveDisplaySelectionOn(int setting, const CMonitorInfoArray& monitors)
{
    int p = -1;
    int s = -1;
    RECT pr;
    RECT sr;
    FindPrimaryAndSecondMonitor(&monitors, &p, &pr, &s, &sr);
    if (setting == 0)
        return p >= 0 && s >= 0 && pr.right - pr.left == sr.right - sr.left && pr.bottom - pr.top == sr.bottom - sr.top
                   ? 0
                   : 1;
    if (setting == 2)
        return s >= 0 ? 2 : 1;
    return 1;
}

// Selection 0 widens the primary by the second's width: 1920 + 1920 gives {0,0,3840,1080}.
// Selection 2 is the second's own rectangle, and any other value the primary. Without a second
// monitor, sr is all zero, so 0 gives the primary alone and 2 an empty rectangle.
RECT ScreenRectOf(int selection, const CMonitorInfoArray& monitors)
{
    RECT pr;
    RECT sr;
    FindPrimaryAndSecondMonitor(&monitors, nullptr, &pr, nullptr, &sr);
    if (selection == 0)
        return RECT{pr.left, pr.top, pr.right + (sr.right - sr.left), pr.bottom};
    if (selection == 2)
        return sr;
    return pr;
}

// Orientation 1 puts the box 10 px from the right edge, vertically centred; any other value
// centres it horizontally, 10 px above the bottom. Example: screen {0,0,1920,1080}, box 600x80,
// orientation 0 gives (660, 990).
POINT InitialToolBoxPosition(RECT s, SIZE box, int orientation)
{
    if (orientation == 1)
        return POINT{s.right - box.cx - 10, (s.bottom - box.cy) / 2};
    return POINT{s.left + (s.right - s.left - box.cx) / 2, s.bottom - box.cy - 10};
}

BOOL IsHandOverPayloadValid(const COPYDATASTRUCT* data)
{
    // The sender's layout: wchar_t[261], NUL-terminated. Anything else would be read past its end.
    if (!data || data->dwData != 0 || !data->lpData)
        return FALSE;
    // An even byte count from 2 to 522, which is 1 to 261 UTF-16 units.
    if (data->cbData < 2 || data->cbData > 522 || data->cbData % 2 != 0)
        return FALSE;
    // UTF-16LE units, as the sender writes them.
    const auto* bytes = static_cast<const unsigned char*>(data->lpData);
    // Accepted only if some aligned unit is zero, so the copy in OnCopyData ends inside the
    // payload. Example: 'A',0,'B',0,0,0 with cbData 6 passes.
    for (DWORD i = 0; i + 1 < data->cbData; i += 2)
        if (bytes[i] == 0 && bytes[i + 1] == 0)
            return TRUE;
    return FALSE;
}

// While a dialog command runs, only the third field stays on. Disabled tool windows or a visible
// capture range turn all three off; otherwise all three are on.
TrayMenuState ComputeTrayMenuState(BOOL dialogCommandRunning, BOOL toolWindowsDisabled, BOOL captureVisible)
{
    if (dialogCommandRunning)
        return {FALSE, FALSE, TRUE};
    if (toolWindowsDisabled || captureVisible)
        return {FALSE, FALSE, FALSE};
    return {TRUE, TRUE, TRUE};
}

std::wstring TrayTipOf(const CString& text)
{
    // At most 127 characters, which leaves room in szTip for the terminator UpdateTrayIcon writes
    // after the text.
    return text.Str().substr(0, 127);
}

void RegisterMainDialogResources()
{
    // The static initializer runs once per process, however many dialogs are constructed.
    static const bool done = [] {
        platform::window::DialogTemplateDesc d;
        d.style = WS_POPUP | DS_SETFONT | DS_FIXEDSYS | WS_VISIBLE;
        d.cx = 5;
        d.cy = 5;
        platform::window::RegisterDialogTemplate(CSLW300Dlg::kTemplateId, d);
        return true;
    }();
    (void)done;
}

// ---- construction -------------------------------------------------------------------------------------------

CSLW300Dlg::CSLW300Dlg(const MainDialogContext& context, CWnd* parent)
    : CDialog(kTemplateId, parent),
      m_ctx(context),
      m_dlgDesktopCanvas(0, nullptr),
      m_dlgWhiteboardCanvas(1, nullptr),
      m_dlgCameraCanvas(2, nullptr),
      m_dlgWhiteboard(nullptr)
{
    // Each template is registered before OnInitDialog's Create calls need it.
    RegisterMainDialogResources();
    RegisterPanelTemplates();
    RegisterCanvasTemplates();
    RegisterCameraTemplates();
    RegisterLupeTemplate();
    RegisterSpotShadeTemplate();
    RegisterDrawingWindowResources();

    // 1. The framed window keeps the tool-box size, clamped.
    if (m_ctx.settings) {
        // A stored value above 1 is lowered in the settings themselves; a negative value is passed
        // on as 0 but stays stored.
        if (m_ctx.settings->ToolBarSize > 1)
            m_ctx.settings->ToolBarSize = 1;
        m_dlgWhiteboard.m_nToolBarSize = std::max(0, m_ctx.settings->ToolBarSize);
    }
    // 3., 4.
    m_hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    // WindowProc compares incoming messages with this id and adds the tray icon again when it
    // arrives.
    g_taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    m_nDoubleClickTime = static_cast<int>(::GetDoubleClickTime());
    // 5. Build workaround: the version profile stands for the system's build.
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (::GetVersionExW(&v)) {
        // At this point ComputeBuildWorkaround receives -2 or -1 as the revision, so 19042 gives 0
        // for now. The -1 below replaces that, and OnInitDialog recomputes whenever the value is
        // negative.
        const bool needsUbr = v.dwMajorVersion == 10 && v.dwMinorVersion == 0 && v.dwBuildNumber == 19042;
        m_nBuildWorkaround =
            ComputeBuildWorkaround(v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber, needsUbr ? -2 : -1);
        if (needsUbr)
            m_nBuildWorkaround = -1;  // read once the object is complete (the reader is virtual)
    }
    // 6.
    m_desktopArea.Refresh();
    // The destructor clears this registration only if it still points at this dialog.
    SetMainDialog(this);
}

long CSLW300Dlg::ReadUpdateRevision()
{
    HKEY key = nullptr;
    // Returns -1 when the key or value is absent or is not a DWORD; ComputeBuildWorkaround treats
    // -1 as outside 0..1109.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return -1;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LONG rc = RegQueryValueExW(key, L"UBR", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
}

CSLW300Dlg::~CSLW300Dlg()
{
    // 1. The closing usage records (only a dialog that started its survey has any).
    if (m_ctx.usage && m_bUsageStarted)
        m_ctx.usage->ReportOnExit();
    // 3. Windows of the members, each only when it exists.
    CWnd* windows[] = {&m_dlgDesktopCanvas, &m_dlgWhiteboardCanvas, &m_dlgCameraCanvas, &m_dlgTitleBar,
                       &m_dlgSubToolbar,    &m_dlgPageCtrl,         &m_dlgPageNumber,   &m_dlgWhiteboard,
                       &m_dlgToolBox,       &m_dlgOtherTools,       &m_dlgEraser,       &m_dlgFormatting,
                       &m_dlgPenSettings,   &m_dlgSlideShow,        &m_dlgPickCursor};
    for (CWnd* w : windows)
        if (w->GetSafeHwnd())
            w->DestroyWindow();
    // 4.
    for (CWnd*& w : m_pLayoutWindows) {
        if (w) {
            if (w->GetSafeHwnd())
                w->DestroyWindow();
            delete w;
            w = nullptr;
        }
    }
    // 5.
    CWnd* more[] = {&m_dlgCameraToolbar, &m_dlgCameraAdjustment, &m_dlgNotify, &m_dlgToolBoxMenu, &m_dlgCaptureRange,
                    &m_dlgWhiteboardFull, &m_dlgLupe, &m_dlgCamera};
    for (CWnd* w : more)
        if (w->GetSafeHwnd())
            w->DestroyWindow();
    // 6.
    while (m_arrQuickToolBars.GetSize() > 0) {
        CDlgQuickToolBar* bar = m_arrQuickToolBars[0];
        if (bar->GetSafeHwnd())
            bar->DestroyWindow();
        delete bar;
        m_arrQuickToolBars.RemoveAt(0);
    }
    // 7.
    for (int i = 0; i < m_arrDevices.GetSize(); ++i)
        FreeDeviceRecord(m_arrDevices[i]);
    m_arrDevices.RemoveAll();
    // Clears the global only while it still points here, leaving any newer dialog's registration
    // in place.
    if (GetMainDialog() == this)
        SetMainDialog(nullptr);
}

void CSLW300Dlg::FreeDeviceRecord(CMouseInfo* record)
{
    // A non-null record is handled as a shell device record: its pointer window is destroyed
    // first, then the record is deleted. A null record falls through to the last line, where
    // deleting null does nothing.
    if (auto* r = static_cast<CShellDeviceInfo*>(record)) {
        if (r->m_hPointerWindow && ::IsWindow(r->m_hPointerWindow))
            ::DestroyWindow(r->m_hPointerWindow);
        r->m_hPointerWindow = nullptr;
        delete r;
        return;
    }
    delete record;
}

INT_PTR CSLW300Dlg::RunWithDocument(const CString& path)
{
    // Kept for OnInitDialog, which runs inside DoModal and decides the launch mode from it.
    m_strStartDocument = path;
    m_nEndResult = DoModal();
    return m_nEndResult;
}

INT_PTR CSLW300Dlg::DoModal()
{
    // As the class library does: the dialog's own DestroyWindow runs when the loop ends, so that the tray icon,
    // the magnifiers and the spotlight go in their order.
    if (!CreateFromTemplate(m_nTemplateId, nullptr, true))
        return -1;
    INT_PTR result = IDCANCEL;
    if (!platform::window::IsDialogEnded(m_hWnd, &result)) {
        // Each message is first offered for pre-translation along its root owner's window tree;
        // true means it was handled and is not dispatched.
        result = platform::window::RunModalDialog(m_hWnd, [](MSG& msg) {
            HWND stop = ::GetAncestor(msg.hwnd, GA_ROOTOWNER);
            return CWnd::WalkPreTranslateTree(stop, &msg) != FALSE;
        });
    }
    if (GetSafeHwnd()) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    m_bModal = false;
    return result;
}

BOOL CSLW300Dlg::CreateModeless()
{
    m_bModeless = true;
    return Create(kTemplateId, nullptr);
}

// ---- OnInitDialog ---------------------------------------------------------------------------------------------

BOOL CSLW300Dlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Completes the build check deferred by the constructor, now that the revision can be read.
    // Example: build 19042 with revision 1200 gives 0.
    if (m_nBuildWorkaround < 0) {
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = sizeof v;
        ::GetVersionExW(&v);
        m_nBuildWorkaround = ComputeBuildWorkaround(v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber,
                                                    ReadUpdateRevision());
    }
    // Icon 1 is the large and 0 the small icon; both use the same handle.
    SendMessage(WM_SETICON, 1, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(m_hIcon));
    // Gives the application its WM_ENDSESSION target; an end request received earlier is posted
    // now.
    if (m_pfnEndSessionTarget)
        m_pfnEndSessionTarget(m_hWnd);

    CMgrSettingData* settings = m_ctx.settings;
    // 2. Consent: nothing is collected before it is given.
    if (settings && settings->LastCheckedPrivacyStatementVersion == 0) {
        if (!ShowConsentDialog(0)) {
            m_nEndResult = IDCANCEL;
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    // The survey question is asked, but its answer never stops the start.
    if (settings && settings->LastReserachUsageSituationVersion == 0)
        ShowConsentDialog(1);

    // 3. Launch mode.
    if (!m_strStartDocument.IsEmpty()) {
        m_nLaunchMode = 2;
    } else {
        // Launch setting 2 asks each time; 0 maps to mode 0 and any other value to mode 2. Without
        // settings, the chooser is shown.
        const int setting = settings ? settings->LaunchMode : 2;
        if (setting == 2) {
            int choice = 0;
            if (RunStartModeChooser(&choice) == IDCANCEL) {
                m_nEndResult = IDCANCEL;
                EndDialog(IDCANCEL);
                return TRUE;
            }
            // The answer is stored, so the chooser is not shown on the next start: choice 1 stores
            // 0 and starts in mode 0, and any other choice stores 1 and starts in mode 2.
            const int stored = choice == 1 ? 0 : 1;
            m_nLaunchMode = choice == 1 ? 0 : 2;
            if (settings) {
                settings->LaunchMode = stored;
                // Written to the registry at once, independent of any later settings save.
                CRegistryAccess(HKEY_CURRENT_USER, SLW_SETTINGS_KEY).WriteDWord(L"LaunchMode", stored);
            }
        } else {
            m_nLaunchMode = setting == 0 ? 0 : 2;
        }
    }
    // 4.
    m_desktopArea.Refresh();
    // 5.-6.
    InitDeviceInput();
    // 7. Session lock notices (logind's, where a system bus is there).
    ::WTSRegisterSessionNotification(m_hWnd, NOTIFY_FOR_THIS_SESSION);

    // 8. Monitors.
    CMonitorInfoArray monitors;
    // Without settings, selection 1 is requested.
    const int setting = settings ? settings->ScreenEnhanceMode : 1;
    m_nDisplaySelection = ResolveDisplaySelection(setting, &monitors);
    CopyMonitorList(&monitors, &m_arrMonitors);
    // TRUE when the request could not be honoured, for example 0 with unequal monitors becoming 1;
    // StartDocument then schedules a notice.
    const BOOL selectionChanged = m_nDisplaySelection != setting;
    // 9.
    HDC screen = ::GetDC(nullptr);
    if (screen) {
        m_nColorDepth = ::GetDeviceCaps(screen, BITSPIXEL);
        ::ReleaseDC(nullptr, screen);
    }
    // Uses m_arrMonitors, just copied from the same enumeration, so no second enumeration takes
    // place.
    m_rcScreen = GetScreenRect();
    m_nScreenWidth = m_rcScreen.right - m_rcScreen.left;
    m_nScreenHeight = m_rcScreen.bottom - m_rcScreen.top;

    // 10.
    CreatePanels();

    // 11. The right-click mark.
    m_dlgPickCursor.Create(CDlgCursor::kTemplateId, &m_dlgToolBox);
    if (m_dlgPickCursor.GetSafeHwnd()) {
        m_dlgPickCursor.ModifyStyleEx(WS_EX_TRANSPARENT, 0);
        m_dlgPickCursor.SetShape(4, 24, 12, 12, 0, 0, 0);
    }

    // 13. The windows that take touch.
    RegisterTouchWindows();

    // 14. Tray menu 151 and icon.
    m_menuTray.CreateMenu();
    CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, kCmdVersion, Text(m_ctx.language, 209).Str().c_str());
    popup.AppendMenu(MF_STRING, kCmdSettings, Text(m_ctx.language, 111).Str().c_str());
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, kCmdExit, Text(m_ctx.language, 133).Str().c_str());
    m_menuTray.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), L"");
    UpdateTrayIcon(NIM_ADD);

    // 15. Titles.
    SetDocumentTitle(CString());
    SetWindowText(Text(m_ctx.language, 0));

    // 16. The tool box's start position.
    if (settings) {
        if (settings->ToolBarSize < 0 || settings->ToolBarSize > 1)
            settings->ToolBarSize = 1;
        if (settings->ToolBarOrientation < 0 || settings->ToolBarOrientation > 1)
            settings->ToolBarOrientation = 0;
        SIZE box{0, 0};
        // An uninitialised tool box gives a zero size, so the start position is computed as if the
        // box had no extent.
        if (m_dlgToolBox.m_bInitialized) {
            const RECT r = m_dlgToolBox.GetLayoutRect(0, settings->ToolBarSize, settings->ToolBarOrientation);
            box = SIZE{r.right - r.left, r.bottom - r.top};
        }
        const POINT p = InitialToolBoxPosition(m_rcScreen, box, settings->ToolBarOrientation);
        settings->ToolBoxX = p.x;
        settings->ToolBoxY = p.y;
    }

    // 17.
    StartDocument(0, m_strStartDocument, selectionChanged);
    // 18. The usage survey's start records; the collector drops them unless the user agreed to the survey.
    if (m_ctx.usage) {
        // The third argument is true when the launch mode is the whiteboard.
        m_ctx.usage->Start(m_nScreenWidth, m_nScreenHeight, m_nLaunchMode == 2);
        m_bUsageStarted = 1;
    }
    // 19.
    if (m_nMode == 2)
        m_bHideAfterWhiteboardStart = 1;
    // 20.
    SetTimer(kTimerForegroundWatch, 500);
    // Called only after panels and the tray icon exist, so a path handed over from another start
    // can be served from here on.
    if (m_pfnWindowCreated)
        m_pfnWindowCreated(m_hWnd);
    SetTimer(kTimerForeignForeground, 300);
    SetTimer(kTimerDevices, 500);
    // 21.
    StartShellLinks();
    return TRUE;
}

void CSLW300Dlg::SetTopMost(CWnd& w)
{
    if (w.GetSafeHwnd())
        ::SetWindowPos(w.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CSLW300Dlg::CreatePanels()
{
    // 1. The dialog itself: tiny and nearly clear.
    MoveWindow(1, 1, 5, 5);
    // Alpha 1 of 255 keeps the dialog practically invisible while it remains a real layered
    // window.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, 1, LWA_ALPHA);
    // 2.-4.
    m_dlgWhiteboard.Create(this);
    // The full-screen whiteboard is owned by the framed one and parents the whiteboard canvas. The
    // canvas drops the layered and click-through styles.
    m_dlgWhiteboardFull.Create(&m_dlgWhiteboard);
    m_dlgWhiteboardCanvas.Create(CDlgCanvas::kTemplateId, &m_dlgWhiteboardFull);
    m_dlgWhiteboardCanvas.ModifyStyleEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, 0);
    m_dlgWhiteboard.m_pCanvas = &m_dlgWhiteboardCanvas;
    // 5.
    m_dlgDesktopCanvas.m_backgroundKind = 2;
    m_dlgDesktopCanvas.m_backgroundImage = nullptr;
    m_dlgDesktopCanvas.m_backgroundColor = 0x01000000;
    m_dlgDesktopCanvas.Create(IDD_LAYERED_PANEL, &m_dlgWhiteboardFull);
    // 6.-9. The whiteboard bars, each owned by the one before.
    m_dlgTitleBar.Create(IDD_LAYERED_PANEL, &m_dlgDesktopCanvas);
    RegisterTouchButtons(&m_dlgTitleBar);
    m_dlgSubToolbar.Create(IDD_LAYERED_PANEL, &m_dlgTitleBar);
    // The bars at size 1: layer and window at the size their buttons need, then the buttons.
    auto sizeBar = [](auto& bar, SIZE size, CButtonInfoArray& buttons) {
        // Skips a bar that failed to create, is not initialised, or has no size for layout 1.
        if (!bar.GetSafeHwnd() || !bar.m_bInitialized || size.cx <= 0 || size.cy <= 0)
            return;
        bar.m_nLayout = 1;
        bar.ResizeLayer(size.cx, size.cy);
        bar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        bar.CreateButtons(&buttons, 1);
    };
    sizeBar(m_dlgSubToolbar, m_dlgSubToolbar.m_panelSize[1], m_dlgSubToolbar.m_buttons);
    m_dlgSubToolbar.ShowWindow(SW_HIDE);
    RegisterTouchButtons(&m_dlgSubToolbar);
    m_dlgPageNumber.Create(IDD_LAYERED_PANEL, &m_dlgSubToolbar);
    m_dlgPageNumber.ModifyStyleEx(0, WS_EX_TRANSPARENT);
    m_dlgPageNumber.ShowWindow(SW_HIDE);
    RegisterTouchButtons(&m_dlgPageNumber);
    m_dlgPageCtrl.Create(IDD_LAYERED_PANEL, &m_dlgPageNumber);
    sizeBar(m_dlgPageCtrl, m_dlgPageCtrl.m_panelSize[1], m_dlgPageCtrl.m_buttons);
    if (m_dlgPageCtrl.GetSafeHwnd())
        m_dlgPageCtrl.SetButtonStates(1, 1, 0);
    m_dlgPageCtrl.ShowWindow(SW_HIDE);
    RegisterTouchButtons(&m_dlgPageCtrl);
    // The page number takes the size of the page control's badge for layout 1, when that badge is
    // not empty, and redraws its layer.
    if (const RECT badge = m_dlgPageCtrl.m_badgeRect[1]; m_dlgPageNumber.GetSafeHwnd() && !::IsRectEmpty(&badge)) {
        m_dlgPageNumber.ResizeLayer(badge.right - badge.left, badge.bottom - badge.top);
        m_dlgPageNumber.SetWindowPos(nullptr, 0, 0, badge.right - badge.left, badge.bottom - badge.top,
                                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_dlgPageNumber.RedrawLayer();
    }
    // 10.-12.
    m_dlgToolBox.Create(IDD_LAYERED_PANEL, &m_dlgPageCtrl);
    m_dlgCamera.Create(IDD_CAMERA, &m_dlgToolBox);
    if (m_dlgCamera.GetSafeHwnd()) {
        m_dlgCamera.ShowWindow(SW_HIDE);
        CenterWindowOnToolBoxMonitor(m_dlgCamera.m_hWnd);
    }
    m_dlgCameraCanvas.m_backgroundKind = 2;
    m_dlgCameraCanvas.m_backgroundImage = nullptr;
    m_dlgCameraCanvas.m_backgroundColor = 0x01000000;
    m_dlgCameraCanvas.Create(IDD_LAYERED_PANEL, &m_dlgCamera);
    m_dlgCameraCanvas.ShowWindow(SW_HIDE);
    PrepareMagnifiers();
    // 13.-18.
    m_dlgSlideShow.Create(IDD_LAYERED_PANEL, &m_dlgCameraCanvas);
    m_dlgCameraToolbar.Create(IDD_LAYERED_PANEL, &m_dlgCameraCanvas);
    m_dlgCamera.m_pToolbar = &m_dlgCameraToolbar;
    m_dlgCameraAdjustment.Create(IDD_LAYERED_PANEL, &m_dlgCamera);
    m_dlgCamera.m_pAdjustment = &m_dlgCameraAdjustment;
    // The camera window's commands come back here (414 the still image, 119 the picture for the page).
    m_dlgCameraToolbar.m_pfnCommand = &CDlgCamera::PanelCommandCallback;
    m_dlgCameraToolbar.m_pCommandContext = &m_dlgCamera;
    BindCameraAdjustment(&m_dlgCamera);
    // The camera window's own commands reach this dialog's dispatcher, with this dialog as
    // context.
    m_dlgCamera.m_pfnCommand = &CSLW300Dlg::PanelCommandCallback;
    m_dlgCamera.m_pCommandContext = this;
    m_dlgCamera.m_hTouchTarget = m_hWnd;
    // Still images taken by the camera window are written into m_dibCameraStill.
    m_dlgCamera.m_pCaptureTarget = &m_dibCameraStill;
    m_dlgNotify.Create(IDD_LAYERED_PANEL, &m_dlgCameraCanvas);
    m_dlgNotify.ShowWindow(SW_HIDE);
    m_dlgToolBoxMenu.Create(IDD_LAYERED_PANEL, &m_dlgCameraCanvas);
    m_dlgToolBoxMenu.ShowWindow(SW_HIDE);
    m_dlgCaptureRange.Create(IDD_LAYERED_PANEL, &m_dlgCameraCanvas);
    m_dlgCaptureRange.ShowWindow(SW_HIDE);
    // 19.
    m_dlgOtherTools.Create(IDD_LAYERED_PANEL, &m_dlgToolBox);
    m_dlgPenSettings.Create(IDD_LAYERED_PANEL, &m_dlgToolBox);
    m_dlgEraser.Create(IDD_LAYERED_PANEL, &m_dlgToolBox);
    m_dlgFormatting.Create(IDD_LAYERED_PANEL, &m_dlgToolBox);
    // 20. Every panel hands its commands to the dispatcher.
    CDlgToolBoxBase* panels[] = {&m_dlgToolBox,   &m_dlgTitleBar,   &m_dlgPageCtrl,    &m_dlgPageNumber,
                                 &m_dlgSubToolbar, &m_dlgOtherTools, &m_dlgEraser,      &m_dlgFormatting,
                                 &m_dlgPenSettings, &m_dlgSlideShow, &m_dlgNotify,      &m_dlgToolBoxMenu,
                                 &m_dlgCaptureRange};
    for (CDlgToolBoxBase* p : panels) {
        p->m_pfnCommand = &CSLW300Dlg::PanelCommandCallback;
        p->m_pCommandContext = this;
    }
    m_dlgWhiteboard.SetCommandCallback(&CSLW300Dlg::PanelCommandCallback, this);
    // 21.
    SetToolWindowsTopMost();
    // 22. The tablet pen service's property (flicks, press-and-hold feedback) has no counterpart on this system.
}

void CSLW300Dlg::SetToolWindowsTopMost()
{
    // Each call moves its window to the top of the topmost band without activating it, so later
    // entries end up above earlier ones and the tool box and its panels lie above the canvases.
    CWnd* order[] = {&m_dlgWhiteboardCanvas, &m_dlgWhiteboardFull, &m_dlgWhiteboardCanvas, &m_dlgDesktopCanvas,
                     &m_dlgCameraCanvas,     &m_dlgToolBox,        &m_dlgPageCtrl,         &m_dlgPageNumber,
                     &m_dlgSubToolbar,       &m_dlgTitleBar,       &m_dlgOtherTools,       &m_dlgEraser,
                     &m_dlgFormatting,       &m_dlgPenSettings,    &m_dlgSlideShow,        &m_dlgTitleBar,
                     &m_dlgNotify,           &m_dlgToolBoxMenu};
    for (CWnd* w : order)
        SetTopMost(*w);
}

int CSLW300Dlg::ResolveDisplaySelection(int setting, CMonitorInfoArray* monitors)
{
    // Enumerates the live monitors. The copy gives the caller the same list the decision was made
    // on.
    CMonitorInfoArray list;
    ::EnumDisplayMonitors(nullptr, nullptr, MonitorEnumProc, reinterpret_cast<LPARAM>(&list));
    if (monitors)
        CopyMonitorList(&list, monitors);
    return ResolveDisplaySelectionOn(setting, list);
}

RECT CSLW300Dlg::GetScreenRect()
{
    // Until OnInitDialog has stored the list, monitors are enumerated on every call.
    if (m_arrMonitors.GetSize() == 0) {
        CMonitorInfoArray list;
        ::EnumDisplayMonitors(nullptr, nullptr, MonitorEnumProc, reinterpret_cast<LPARAM>(&list));
        return ScreenRectOf(m_nDisplaySelection, list);
    }
    return ScreenRectOf(m_nDisplaySelection, m_arrMonitors);
}

void CSLW300Dlg::GetScreenRect(RECT* rect) const
{
    if (rect)
        *rect = const_cast<CSLW300Dlg*>(this)->GetScreenRect();
}

// Kind 0 is the start: a path opens on the whiteboard, launch mode 2 gives an empty whiteboard,
// and otherwise annotation mode begins. Kind 1 asks to save, then opens or creates a document.
// Kind 2 switches to mouse mode unless the screen is 2 and gives the path to the shell opener. Any
// other kind returns FALSE.
BOOL CSLW300Dlg::StartDocument(int kind, const CString& path, BOOL displaySelectionChanged)
{
    switch (kind) {
    case 0:
        if (!path.IsEmpty()) {
            EnterWhiteboardMode(0, IsSlideShowRunningNow() ? 0 : -1, 0, 0);  // full screen over a show
            OpenDocument(path);
        } else if (m_nLaunchMode == 2) {
            EnterWhiteboardMode(0, IsSlideShowRunningNow() ? 0 : -1, 0, 0);  // full screen over a show
        } else {
            m_nMode = 2;
            EnterAnnotationMode(0, 0);
            SetToolWindowsTopMost();
            // Input is unblocked at once on this path; on the hidden-dialog path the hide timer
            // does it.
            m_bInputBlockedStartup = 0;
        }
        // The notice appears 50 ms later from the timer, not during initialisation.
        if (displaySelectionChanged)
            SetTimer(kTimerDisplayNotice, 50);
        return TRUE;
    case 1:
        if (AskToSaveChanges(1)) {
            EnterWhiteboardMode(0, IsSlideShowRunningNow() ? 0 : -1, 0, 0);  // full screen over a show
            if (path.IsEmpty())
                NewDocument();
            else
                OpenDocument(path);
        }
        return TRUE;
    case 2:
        if (m_nScreen != 2)
            EnterMouseMode(0, 0);
        if (m_pfnOpenWithShell)
            m_pfnOpenWithShell(path);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CSLW300Dlg::DestroyWindow()
{
    // The callbacks are cleared first, so no hand-over or end-session message is posted to a
    // window that is going away.
    if (m_pfnWindowCreated)
        m_pfnWindowCreated(nullptr);
    if (m_pfnEndSessionTarget)
        m_pfnEndSessionTarget(nullptr);
    // The two repeating timers are killed here, since OnTimer never kills them.
    KillTimer(kTimerForegroundWatch);
    KillTimer(kTimerForeignForeground);
    // 2.-3.
    if (m_dlgLupe.GetSafeHwnd()) {
        m_dlgLupe.OnCancel();
        m_dlgLupe.DestroyWindow();
    }
    if (m_pLupeEx) {
        if (m_pLupeEx->GetSafeHwnd())
            m_pLupeEx->DestroyWindow();
        delete m_pLupeEx;
        m_pLupeEx = nullptr;
    }
    // 4.
    if (m_dlgCamera.GetSafeHwnd())
        m_dlgCamera.DestroyWindow();
    if (m_wndHiddenOwner.GetSafeHwnd())
        m_wndHiddenOwner.DestroyWindow();
    // 5. The window's own clean-up deletes it and clears our pointers through the callback.
    if (m_pSpotlight && m_pSpotlight->GetSafeHwnd() && m_pSpotlight->m_nKind != 2) {
        // Both members are cleared before the call, so the shade block below cannot reach the same
        // window a second time.
        m_pShade = nullptr;
        CDlgSpotShade* w = m_pSpotlight;
        m_pSpotlight = nullptr;
        w->DestroyWindow();
    }
    if (m_pShade && m_pShade->GetSafeHwnd() && m_pShade->m_nKind == 2) {
        m_pSpotlight = nullptr;
        CDlgSpotShade* w = m_pShade;
        m_pShade = nullptr;
        w->DestroyWindow();
    }
    m_pSpotShadeToShow = nullptr;
    // 6.-7.
    UpdateTrayIcon(NIM_DELETE);
    StopShellLinks();
    ::WTSUnRegisterSessionNotification(m_hWnd);
    return CDialog::DestroyWindow();
}

// ---- messages -------------------------------------------------------------------------------------------------

LRESULT CSLW300Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgWhiteboardSized:
    case kMsgWhiteboardMoved:
        // On a resize, the canvas is moved onto the drawing host's rectangle, converted to the
        // whiteboard's client coordinates.
        if (m_dlgWhiteboard.GetSafeHwnd() && m_dlgWhiteboardCanvas.GetSafeHwnd()) {
            if (message == kMsgWhiteboardSized) {
                m_bWhiteboardSized = 1;
                if (m_dlgWhiteboard.m_wndDrawingHost.GetSafeHwnd()) {
                    RECT r;
                    m_dlgWhiteboard.m_wndDrawingHost.GetWindowRect(&r);
                    m_dlgWhiteboard.ScreenToClient(&r);
                    m_dlgWhiteboardCanvas.MoveWindow(&r, TRUE);
                }
            }
            // Any move or resize closes the magnifier (-1).
            ShowMagnifier(-1, RECT{0, 0, 0, 0});
            if (m_nMode == 2) {
                // The first move records where the whiteboard and tool box were, so
                // kTimerFollowMoved can keep their offset. Further moves before that timer keep
                // the first record.
                if (message == kMsgWhiteboardMoved && !m_bWhiteboardMoved) {
                    m_bWhiteboardMoved = 1;
                    m_rcWhiteboardSaved = m_dlgWhiteboard.m_rcLastWindow;
                    if (m_dlgToolBox.GetSafeHwnd())
                        m_dlgToolBox.GetWindowRect(&m_rcToolBoxSaved);
                }
                if (m_dlgToolBox.GetSafeHwnd())
                    m_dlgToolBox.ShowWindow(SW_HIDE);
                PlaceWhiteboardBars(0);
                // SetTimer with the same id restarts the 200 ms count, so the follow-up runs only
                // once moving or sizing stops.
                SetTimer(message == kMsgWhiteboardSized ? kTimerFollowSized : kTimerFollowMoved, 200);
            }
        }
        break;
    case kMsgCameraSized:
    case kMsgCameraMoved:
        ShowMagnifier(-1, RECT{0, 0, 0, 0});
        break;
    case kMsgQuickBarClosed:
        // lParam 1 closes every bar, as BeginModalUi posts it; otherwise wParam names the single
        // bar.
        if (lParam == 1) {
            CloseQuickToolBars(-1);
        } else if (wParam) {
            // Only a bar still in the list is ours to destroy: CloseQuickToolBars may have freed it already.
            auto* bar = reinterpret_cast<CDlgQuickToolBar*>(wParam);
            for (int i = 0; i < m_arrQuickToolBars.GetSize(); ++i) {
                if (m_arrQuickToolBars[i] == bar) {
                    m_arrQuickToolBars.RemoveAt(i);
                    DestroyQuickToolBar(bar);
                    break;
                }
            }
        }
        break;
    case kMsgCaptureDeactivated:
        OnCaptureRangeDeactivated();
        break;
    case WM_APP + 612:  // a slide show began
    case WM_APP + 7:    // it ended
        return OnSlideShowMessage(message);
    case WM_WTSSESSION_CHANGE:
        OnSessionChange(wParam);
        break;
    case WM_INPUT:
        OnRawInput(wParam, reinterpret_cast<HRAWINPUT>(lParam));
        break;
    case WM_TOUCH:
        return OnTouch(wParam, reinterpret_cast<HTOUCHINPUT>(lParam));
    case WM_DISPLAYCHANGE:
        RelayoutDisplays();
        m_desktopArea.Refresh();
        break;
    case WM_DEVICECHANGE:
        if (wParam == 0x8000 || wParam == 0x8004)
            m_desktopArea.Refresh();
        m_pjLink.OnDeviceChange(wParam, lParam);
        break;
    case WM_COMMAND:
        // lParam 0 marks a menu command, here from the tray menu. Version and settings are
        // forwarded to the other-tools panel as its commands 55 and 128.
        if (lParam == 0) {
            const UINT id = LOWORD(wParam);
            if (id == kCmdVersion || id == kCmdSettings) {
                if (m_dlgOtherTools.GetSafeHwnd())
                    m_dlgOtherTools.PostMessage(WM_APP + 1, id == kCmdVersion ? 55 : 128, 0);
            } else if (id == kCmdExit) {
                ExitProgram();
            }
        }
        break;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off before comparing, as the system may set them.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            ExitProgram();
            return 0;
        }
        break;
    // Returns 0 so the default handler does not close the window; ExitProgram decides.
    case WM_CLOSE:
        ExitProgram();
        return 0;
    case WM_ENDSESSION:
        // Only a session that really ends (wParam TRUE) ends the dialog; RequestEndSession always
        // posts TRUE.
        if (wParam)
            EndSession();
        return 0;
    default:
        // The non-zero check keeps message 0 from matching before registration.
        if (g_taskbarCreated && message == g_taskbarCreated) {
            UpdateTrayIcon(NIM_ADD);
        } else if (message == kTrayCallback) {
            return OnTrayNotify(wParam, lParam);
        } else if (message == CSingleInstance::FrontMessage()) {
            BringToForeground();
            return 1;
        }
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CSLW300Dlg::OnSessionChange(WPARAM event)
{
    // Only a console disconnect or a session lock closes the capture range and magnifiers.
    if (event != WTS_CONSOLE_DISCONNECT && event != WTS_SESSION_LOCK)
        return;
    OnCaptureRangeDeactivated();
    if (m_dlgLupe.GetSafeHwnd())
        m_dlgLupe.OnCancel();
    if (m_pLupeEx) {
        // Pointer windows are destroyed only while the extended magnifier is not in use.
        if (!m_bLupeExInUse)
            for (int i = 0; i < m_arrDevices.GetSize(); ++i)
                if (auto* r = m_arrDevices[i]; r && r->m_hPointerWindow) {
                    ::DestroyWindow(r->m_hPointerWindow);
                    r->m_hPointerWindow = nullptr;
                }
        if (m_pLupeEx->GetSafeHwnd())
            m_pLupeEx->DestroyWindow();
        delete m_pLupeEx;
        m_pLupeEx = nullptr;
    }
    m_bMagnifiersPrepared = 0;
}

void CSLW300Dlg::OnCaptureRangeDeactivated()
{
    if (m_dlgCaptureRange.GetSafeHwnd() && m_dlgCaptureRange.IsWindowVisible())
        m_dlgCaptureRange.ShowWindow(SW_HIDE);
}

BOOL CSLW300Dlg::OnDeviceChange(UINT, DWORD_PTR)
{
    // Each notice restarts the 500 ms timer, so a burst of notices causes a single device refresh.
    SetTimer(kTimerDevices, 500);
    return TRUE;
}

void CSLW300Dlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // The flag is cleared at once, so only the first show hides the dialog.
    if (show && m_bHideAfterWhiteboardStart) {
        m_bHideAfterWhiteboardStart = 0;
        SetTimer(kTimerHideDialog, 16);
    }
}

void CSLW300Dlg::OnPaint()
{
    CDialog::OnPaint();
}

void CSLW300Dlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kTimerKeyboardFront:
        OnKeyboardFrontTimer();
        break;
    case kTimerDevices:
        KillTimer(id);
        RefreshInputDevices();
        break;
    case kTimerCursors:
        KillTimer(id);
        UpdateDeviceCursors();
        (m_nMode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas).Invalidate(TRUE);
        break;
    case kTimerHoldFlags:
    case kTimerHidePointers:
        KillTimer(id);
        OnInputTimer(id);
        break;
    case kTimerHideDialog:
        KillTimer(id);
        ShowWindow(SW_HIDE);
        m_bInputBlockedStartup = 0;
        break;
    case kTimerShowSpotShade:
        KillTimer(id);
        if (m_pSpotShadeToShow && m_pSpotShadeToShow->GetSafeHwnd()) {
            m_pSpotShadeToShow->ShowWindow(SW_SHOW);
            m_pSpotShadeToShow->Invalidate(TRUE);
        }
        break;
    case kTimerForegroundWatch:
        // Acts only while m_nMouseState is 0.
        if (!m_nMouseState) {
            HWND fg = ::GetForegroundWindow();
            if (fg) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(fg, &pid);
                // Another user's or a gone process cannot be driven: give the user the mouse back.
                if (pid == 0 || !CanOpenProcess(pid)) {
                    FallBackToMouseMode();
                    if (m_nMode != 2 && m_ctx.settings) {
                        // Size is clamped to 0..1 and an orientation outside 0..1 becomes 0, as in
                        // OnInitDialog, before layout 4 is applied.
                        const int size = std::clamp(m_ctx.settings->ToolBarSize, 0, 1);
                        int orientation = m_ctx.settings->ToolBarOrientation;
                        if (orientation < 0 || orientation > 1)
                            orientation = 0;
                        if (m_dlgToolBox.GetSafeHwnd())
                            m_dlgToolBox.SetLayout(4, size, orientation);
                    }
                }
            }
        }
        break;
    case kTimerForeignForeground: {
        HWND fg = ::GetForegroundWindow();
        DWORD pid = 0;
        // Remembers the last foreground window of another process; this process's own windows
        // never replace it.
        if (fg && ::GetWindowThreadProcessId(fg, &pid) && pid != ::GetCurrentProcessId())
            m_hForeignForeground = fg;
        break;
    }
    case kTimerTouchWatchdog:
    case kTimerRawWatchdog:
        KillTimer(id);
        OnTimerTouchWatchdog(static_cast<int>(id));
        break;
    case kTimerOpenFailure:
        KillTimer(id);
        // The flag is set only while the warning box is open.
        m_bOpenFailureBoxShown = 1;
        if (m_ctx.messageBox)
            m_ctx.messageBox->ShowMessageBox(m_dlgSlideShow.GetSafeHwnd(), Text(m_ctx.language, 426).Str().c_str(),
                                             MB_ICONWARNING, 0);
        m_bOpenFailureBoxShown = 0;
        break;
    case kTimerRelayout1:
        KillTimer(id);
        if (m_nScreen == 0 && m_dlgDesktopCanvas.GetSafeHwnd()) {
            ::SetWindowPos(m_dlgDesktopCanvas.m_hWnd, nullptr, m_rcScreen.left, m_rcScreen.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            m_dlgDesktopCanvas.UpdateLayered(-1, FALSE);
        } else if (m_nScreen == 1 && m_dlgWhiteboardFull.GetSafeHwnd()) {
            m_dlgWhiteboardFull.MoveWindow(&m_rcScreen, TRUE);
        }
        break;
    case kTimerRelayout2:
        KillTimer(id);
        RelayoutWindows();
        break;
    case kTimerDisplayNotice:
        KillTimer(id);
        ShowDisplayChangeNotice();
        break;
    case kTimerHideNotification:
        KillTimer(id);
        if (m_dlgNotify.GetSafeHwnd())
            m_dlgNotify.ShowWindow(SW_HIDE);
        break;
    case kTimerFollowMoved:
        KillTimer(id);
        if (m_dlgToolBox.GetSafeHwnd() && m_bWhiteboardMoved) {
            RECT now;
            m_dlgWhiteboard.GetWindowRect(&now);
            // Keeps the tool box's offset to the whiteboard. Example: box saved at (1700,900),
            // whiteboard saved at (100,100) and now at (300,150) gives (1900,950).
            const int x = now.left + (m_rcToolBoxSaved.left - m_rcWhiteboardSaved.left);
            const int y = now.top + (m_rcToolBoxSaved.top - m_rcWhiteboardSaved.top);
            ::SetWindowPos(m_dlgToolBox.m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            RECT area{0, 0, 0, 0};
            if (m_dlgWhiteboard.m_wndDrawingHost.GetSafeHwnd())
                m_dlgWhiteboard.m_wndDrawingHost.GetWindowRect(&area);
            m_dlgToolBox.RestorePosition(area);
            m_bWhiteboardMoved = 0;
            m_rcWhiteboardSaved = m_rcToolBoxSaved = RECT{0, 0, 0, 0};
        }
        FollowWhiteboardTail();
        break;
    case kTimerFollowSized:
        KillTimer(id);
        if (m_dlgToolBox.GetSafeHwnd()) {
            // The tool box takes the layout the drawing host has room for (the full one on the full screen).
            RECT host{0, 0, 0, 0};
            if (m_dlgWhiteboard.m_wndDrawingHost.GetSafeHwnd())
                m_dlgWhiteboard.m_wndDrawingHost.GetWindowRect(&host);
            m_dlgToolBox.FitLayout(2, 999, 999, host);
            RegisterTouchButtons(&m_dlgToolBox);
            UpdateUndoRedoButtons();
            m_bWhiteboardSized = 0;
        }
        FollowWhiteboardTail();
        break;
    default:
        break;
    }
    CDialog::OnTimer(id);
}

void CSLW300Dlg::FollowWhiteboardTail()
{
    if (!m_dlgToolBox.GetSafeHwnd())
        return;
    // The tool box is shown only when neither follow-up is pending and the panels are not held
    // back; the bars are placed in every case.
    if (!m_bWhiteboardMoved && !m_bWhiteboardSized && !m_bPanelsHeldBack) {
        m_dlgToolBox.ShowWindow(SW_SHOWNOACTIVATE);
        m_dlgToolBox.InvalidateButtons();
    }
    PlaceWhiteboardBars(1);
    if (!m_bPanelsHeldBack) {
        ShowSubToolbar(SW_SHOWNOACTIVATE);
        ShowPageControls(SW_SHOWNOACTIVATE);
    }
}

BOOL CSLW300Dlg::OnCopyData(CWnd* wnd, COPYDATASTRUCT* data)
{
    // 1. The payload must be what the sender writes, or it would be read past its end.
    if (!IsHandOverPayloadValid(data))
        return FALSE;
    // 2.-4.
    if (m_ctx.messageBox && m_ctx.messageBox->MessageBoxShowing)
        return FALSE;
    // While a dialog command runs, the path is refused. During a slide show, the refusal is
    // reported 100 ms later by the open-failure timer.
    if (m_bDialogRunning) {
        if (m_bSlideShowRunning)
            SetTimer(kTimerOpenFailure, 100);
        return FALSE;
    }
    if (m_bWhiteboardCameraOpen)
        return FALSE;
    // 5.
    wchar_t path[261] = {};
    const auto* bytes = static_cast<const unsigned char*>(data->lpData);
    // Byte pairs are joined little-endian into at most 260 units, so the final NUL of path stays.
    // For example, 'A',0,'B',0,0,0 gives "AB".
    for (DWORD i = 0; i < 260 && 2 * i + 1 < data->cbData; ++i) {
        path[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (!path[i])
            break;
    }
    // 6.
    BringToForeground();
    if (m_nMode == 2 && m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd() && m_dlgWhiteboard.IsIconic())
        m_dlgWhiteboard.ShowWindow(SW_RESTORE);
    // 7.
    if (AskToSaveChanges(1)) {
        EnterWhiteboardMode(0, IsSlideShowRunningNow() ? 0 : -1, 0, 0);  // full screen over a show
        CountOpenedDocument();
        CountModeUsage(0);
        OpenDocument(CString(path));
    }
    (void)wnd;
    return TRUE;
}

void CSLW300Dlg::BringToForeground()
{
    ForceForeground(this);
}

void CSLW300Dlg::UpdateTrayIcon(DWORD operation)
{
    // The whole structure is rebuilt on each call, so add and delete use the same id, window and
    // flags.
    m_nid = NOTIFYICONDATAW{};
    m_nid.hWnd = m_hWnd;
    m_nid.uID = kTrayIconId;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = kTrayCallback;
    m_nid.hIcon = m_hIcon;
    const std::wstring tip = TrayTipOf(Text(m_ctx.language, 0));
    // The tip is at most 127 characters, so the terminator written next still falls inside szTip.
    std::wmemcpy(m_nid.szTip, tip.c_str(), tip.size());
    m_nid.szTip[tip.size()] = 0;
    ::Shell_NotifyIconW(operation, &m_nid);
}

LRESULT CSLW300Dlg::OnTrayNotify(WPARAM, LPARAM lParam)
{
    // Only a left or right button release opens the menu.
    if (lParam != WM_LBUTTONUP && lParam != WM_RBUTTONUP)
        return 0;
    CMenu* popup = m_menuTray.GetSubMenu(0);
    if (!popup)
        return 0;
    const TrayMenuState s =
        ComputeTrayMenuState(m_bDialogCommandRunning, m_bToolWindowsDisabled,
                             m_dlgCaptureRange.GetSafeHwnd() && m_dlgCaptureRange.IsWindowVisible());
    popup->EnableMenuItem(kCmdVersion, MF_BYCOMMAND | (s.version ? MF_ENABLED : MF_GRAYED));
    popup->EnableMenuItem(kCmdSettings, MF_BYCOMMAND | (s.settings ? MF_ENABLED : MF_GRAYED));
    popup->EnableMenuItem(kCmdExit, MF_BYCOMMAND | (s.exit ? MF_ENABLED : MF_GRAYED));
    if (m_dlgToolBox.GetSafeHwnd()) {
        ::SetForegroundWindow(m_dlgToolBox.m_hWnd);
        ::SetActiveWindow(m_dlgToolBox.m_hWnd);
    }
    POINT p{0, 0};
    ::GetCursorPos(&p);
    UINT flags = TPM_RIGHTBUTTON;
    // In a right-to-left language, the menu is laid out mirrored.
    if (UiLanguageIsRightToLeft())
        flags |= TPM_LAYOUTRTL;
    popup->TrackPopupMenu(flags, p.x, p.y, this);
    return 0;
}

void CSLW300Dlg::SetDocumentTitle(const CString& name)
{
    // An empty name gives the default text 401 as the title.
    const CString title = name.IsEmpty() ? Text(m_ctx.language, 401) : name;
    if (m_dlgWhiteboard.GetSafeHwnd())
        m_dlgWhiteboard.SetWindowText(title);
    if (m_dlgTitleBar.GetSafeHwnd()) {
        m_dlgTitleBar.SetWindowText(title);
        m_dlgTitleBar.Invalidate(FALSE);
    }
}

BOOL CSLW300Dlg::RenderTaskbarPreview(CDIB& target, int width, int height)
{
    // Taskbar previews do not exist on this system; the picture is still made for whoever asks.
    const CDlgCanvas& canvas = m_nScreen == 1 || m_nScreen == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    // Screens 1 and 2 use the whiteboard canvas and any other screen the desktop canvas. Its
    // object layer is stretched over the whole target.
    target.Create(width, height, 32);
    // Without either DC, the target stays as created and TRUE is still returned.
    if (canvas.m_objectLayer.m_hDC && target.m_hDC) {
        ::SetStretchBltMode(target.m_hDC, COLORONCOLOR);
        ::StretchBlt(target.m_hDC, 0, 0, width, height, canvas.m_objectLayer.m_hDC, 0, 0,
                     canvas.m_objectLayer.m_nWidth, canvas.m_objectLayer.m_nHeight, SRCCOPY);
    }
    return TRUE;
}

// ---- command guard and small services -------------------------------------------------------------------------

BOOL CSLW300Dlg::TryBeginCommand()
{
    // Test and set happen under m_csCommand, so two callers cannot both begin. FALSE is returned
    // while a command is busy, until EndCommand clears the flag.
    CSingleLock lock(&m_csCommand, TRUE);
    if (m_bCommandBusy)
        return FALSE;
    m_bCommandBusy = 1;
    return TRUE;
}

void CSLW300Dlg::EndCommand()
{
    CSingleLock lock(&m_csCommand, TRUE);
    m_bCommandBusy = 0;
}

int CSLW300Dlg::BeginModalUi(int device, CDlgCanvas* canvas)
{
    // Posts the close-all request for quick bars (lParam 1), which WindowProc handles later.
    PostMessage(kMsgQuickBarClosed, 0, 1);
    if (canvas && canvas->GetSafeHwnd())
        canvas->EndEditing(FALSE);
    CancelPointerStates();
    if (m_nScreen != 2) {
        // When the starting device is a touch device, every touch record's tip state is reset, not
        // just that device's.
        if (device >= 0 && device < m_arrDevices.GetSize()) {
            auto* r = m_arrDevices[device];
            if (r && r->m_bTouch)
                for (int i = 0; i < m_arrDevices.GetSize(); ++i)
                    if (auto* t = m_arrDevices[i]; t && t->m_bTouch)
                        t->m_nTipState = 0;
        }
        const UINT f = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
        // The screen's canvases leave the topmost band, so windows opened now are not covered by
        // them.
        if (m_nScreen == 1 && m_dlgWhiteboardFull.GetSafeHwnd())
            ::SetWindowPos(m_dlgWhiteboardFull.m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, f);
        CDlgCanvas& screenCanvas = m_nScreen == 1 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
        if (screenCanvas.GetSafeHwnd())
            ::SetWindowPos(screenCanvas.m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, f);
    }
    // The previous mouse state is returned for the caller.
    const int before = m_nMouseState;
    // Only from state 0 is the system cursor shown and the device cursors hidden.
    if (m_nMouseState == 0) {
        ShowSystemCursor(1);
        ShowDeviceCursors(SW_HIDE);
    }
    return before;
}

void CSLW300Dlg::EndModalUi(BOOL keepCursor)
{
    if (!keepCursor) {
        m_nMouseState = 0;
        UpdateDeviceCursors();
        // ShowCursor keeps a display counter. The loops drive it to 0 or above when a mouse state
        // remains, or down to -11 otherwise, whatever earlier unmatched calls left.
        if (m_nMouseState)
            while (::ShowCursor(TRUE) < 0) {
            }
        else
            while (::ShowCursor(FALSE) >= -10) {
            }
        if (m_nMouseState == 0)
            SetTimer(kTimerCursors, 100);
        ShowDeviceCursors(SW_SHOW);
        (m_nMode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas).Invalidate(TRUE);
        Invalidate(TRUE);
        SetTimer(kTimerCursors, 100);
    }
    EnableToolWindows(TRUE, TRUE);
}

void CSLW300Dlg::SetSpotlightWindow(void* context, CDlgSpotShade* window)
{
    auto* self = static_cast<CSLW300Dlg*>(context);
    if (!window) {
        // The window goes: its final clean-up clears every spot/shade member.
        self->m_pSpotlight = self->m_pShade = self->m_pSpotShadeToShow = nullptr;
        return;
    }
    self->m_pSpotlight = window;
}

void CSLW300Dlg::SetShadeWindow(void* context, CDlgSpotShade* window)
{
    auto* self = static_cast<CSLW300Dlg*>(context);
    if (!window) {
        self->m_pSpotlight = self->m_pShade = self->m_pSpotShadeToShow = nullptr;
        return;
    }
    self->m_pShade = window;
}

void CSLW300Dlg::ForgetOverlayWindow(CWnd* window)
{
    if (m_pSpotlight == window)
        m_pSpotlight = nullptr;
    if (m_pShade == window)
        m_pShade = nullptr;
    if (m_pSpotShadeToShow == window)
        m_pSpotShadeToShow = nullptr;
}

void CSLW300Dlg::SwitchSpotShadeKind(CDlgSpotShade* window, int kind)
{
    window->m_nKind = kind;
    // Kind 2 is the shade and reports through SetShadeWindow; every other kind reports through
    // SetSpotlightWindow, so the callback matches the member that holds the window.
    window->m_pfnCallback = kind == 2 ? &CSLW300Dlg::SetShadeWindow : &CSLW300Dlg::SetSpotlightWindow;
    window->ResetRect();
    window->Invalidate(TRUE);
}

void CSLW300Dlg::ToggleSpotShade(int id, CDlgToolBoxBase* owner, BOOL topmost)
{
    RECT savedRect{0, 0, 0, 0};
    int savedKind = 0;
    // Id 0 rebuilds the window waiting to be shown: its rectangle and kind are saved, it is
    // destroyed, and id becomes 123 for kind 2 or 122 otherwise. Without such a window, nothing
    // happens.
    const bool recreate = id == 0;
    if (recreate) {
        CDlgSpotShade* open = m_pSpotShadeToShow;
        if (!open)
            return;
        savedRect = open->m_rect;
        savedKind = open->m_nKind;
        m_pSpotShadeToShow = nullptr;
        open->DestroyWindow();
        m_pSpotlight = m_pShade = m_pSpotShadeToShow = nullptr;
        id = savedKind == 2 ? 123 : 122;
    }
    CMgrSettingData* settings = m_ctx.settings;
    auto validShape = [&] {
        if (!settings)
            return 0;
        // An out-of-range shape is reset to 0 and stored back in the settings.
        if (settings->SpotlightShape < 0 || settings->SpotlightShape > 1)
            settings->SpotlightShape = 0;
        return settings->SpotlightShape;
    };
    const int shape = validShape();
    CDlgSpotShade* created = nullptr;
    CDlgSpotShade* switched = nullptr;
    if (id == 122) {
        // A spotlight that is already visible makes a second request a no-op, apart from clearing
        // m_pShade.
        if (!recreate && m_pSpotlight && m_pSpotlight->GetSafeHwnd() && m_pSpotlight->IsWindowVisible() &&
            m_pSpotlight->m_nKind != 2) {
            m_pShade = nullptr;
            return;
        }
        // The counters rise only when a window is created or switched.
        ++m_nSpotlightCount;
        if (m_ctx.usage)
            ++m_ctx.usage->m_nSpotLight;
        // A visible shade becomes the spotlight in place, without a new window.
        if (!recreate && m_pShade && m_pShade->GetSafeHwnd() && m_pShade->IsWindowVisible() && m_pShade->m_nKind == 2) {
            switched = m_pShade;
            m_pSpotlight = nullptr;
            m_pShade = nullptr;
            SwitchSpotShadeKind(switched, shape);
            m_pSpotlight = switched;
        } else {
            created = new CDlgSpotShade(shape, &CSLW300Dlg::SetSpotlightWindow, this, owner);
            m_pSpotlight = created;
        }
    } else if (id == 123) {
        if (!recreate && m_pShade && m_pShade->GetSafeHwnd() && m_pShade->IsWindowVisible() && m_pShade->m_nKind == 2) {
            m_pSpotlight = nullptr;
            return;
        }
        ++m_nShadeCount;
        if (m_ctx.usage)
            ++m_ctx.usage->m_nShade;
        if (!recreate && m_pSpotlight && m_pSpotlight->GetSafeHwnd() && m_pSpotlight->IsWindowVisible() &&
            m_pSpotlight->m_nKind != 2) {
            switched = m_pSpotlight;
            m_pShade = nullptr;
            m_pSpotlight = nullptr;
            // The result is unused here; the call only corrects an out-of-range setting.
            validShape();
            SwitchSpotShadeKind(switched, 2);
            m_pShade = switched;
        } else {
            created = new CDlgSpotShade(2, &CSLW300Dlg::SetShadeWindow, this, owner);
            m_pShade = created;
        }
    } else {
        return;
    }
    CDlgSpotShade* w = created ? created : switched;
    // A rebuilt window takes back the saved rectangle and kind.
    if (created && recreate) {
        created->m_rect = savedRect;
        created->m_nKind = savedKind;
        created->Invalidate(TRUE);
    }
    if (created)
        created->m_hTouchTarget = m_hWnd;
    m_pSpotShadeToShow = w;
    if (w->GetSafeHwnd()) {
        w->PlaceCloseButton();
        ::SetWindowPos(w->m_hWnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    // The window is shown 16 ms later by kTimerShowSpotShade, from m_pSpotShadeToShow.
    SetTimer(kTimerShowSpotShade, 16);
}

BOOL CSLW300Dlg::IsPointOnShade(POINT point) const
{
    const CDlgSpotShade* w = m_pSpotShadeToShow;
    if (!w || !w->m_hMemDC)
        return FALSE;
    // Reads the pixel from the window's memory DC; only these two colours count as a hit.
    const COLORREF c = ::GetPixel(w->m_hMemDC, point.x, point.y);
    return c == CDlgSpotShade::kFrameGrey || c == CDlgSpotShade::kBlack;
}

void CSLW300Dlg::SetActiveCanvas(int which)
{
    m_nActiveCanvas = which;
    // With which 1, the screen's canvas has its edit menu, text input and selection closed; any
    // other value does this to the camera canvas.
    CDlgCanvas& other = which == 1 ? (m_nScreen == 1 || m_nScreen == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas)
                                   : m_dlgCameraCanvas;
    if (!other.GetSafeHwnd())
        return;
    other.CloseEditMenuFor(-1);
    other.CommitTextInput();
    if (other.HasSelection()) {
        other.ClearSelection();
        other.m_rerender = 1;
        other.Invalidate(TRUE);
    }
}

BOOL CSLW300Dlg::CanPaste()
{
    // A bitmap, the program's own object format or Unicode text each make pasting possible.
    if (::IsClipboardFormatAvailable(CF_BITMAP))
        return TRUE;
    if (g_ObjectClipboardFormat && ::IsClipboardFormatAvailable(g_ObjectClipboardFormat))
        return TRUE;
    // Text pasted into the text entry of the screen's canvas.
    return ::IsClipboardFormatAvailable(CF_UNICODETEXT);
}

RECT CSLW300Dlg::GetWhiteboardPageRect()
{
    if (!m_dlgWhiteboard.GetSafeHwnd())
        return RECT{0, 0, 0, 0};
    const RECT area = m_dlgWhiteboard.GetDrawingRect();
    // The drawing area is fitted to the screen's aspect, then moved from whiteboard client to
    // screen coordinates. An empty fit gives a zero-size rectangle at the client origin.
    RECT r = FitRectToAspectInset(area, m_nScreenWidth, m_nScreenHeight);
    POINT origin{0, 0};
    m_dlgWhiteboard.ClientToScreen(&origin);
    if (RectEmpty(r))
        return RECT{origin.x, origin.y, origin.x, origin.y};
    ::OffsetRect(&r, origin.x, origin.y);
    return r;
}

void CSLW300Dlg::GetWhiteboardPageRect(RECT* rect) const
{
    if (rect)
        *rect = const_cast<CSLW300Dlg*>(this)->GetWhiteboardPageRect();
}

int CSLW300Dlg::GetToolBoxMonitor() const
{
    // A fixed selection of 1 or 2 answers directly. When spanning (0), the tool box's left edge
    // decides (the framed whiteboard's in mode 2 on screen 2): at or past the primary's right edge
    // means 2. Example: primary right 1920 and left 2000 give 2.
    if (m_nDisplaySelection != 0)
        return m_nDisplaySelection;
    int x = 0;
    if (m_dlgToolBox.GetSafeHwnd()) {
        RECT r;
        m_dlgToolBox.GetWindowRect(&r);
        x = r.left;
    } else if (m_ctx.settings) {
        x = m_ctx.settings->ToolBoxX;
    }
    if (m_nMode == 2 && m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd()) {
        RECT r;
        m_dlgWhiteboard.GetWindowRect(&r);
        x = r.left;
    }
    RECT pr;
    FindPrimaryAndSecondMonitor(&m_arrMonitors, nullptr, &pr, nullptr, nullptr);
    return x >= pr.right ? 2 : 1;
}

RECT CSLW300Dlg::GetToolBoxMonitorRect() const
{
    RECT pr;
    RECT sr;
    FindPrimaryAndSecondMonitor(&m_arrMonitors, nullptr, &pr, nullptr, &sr);
    return GetToolBoxMonitor() == 1 ? pr : sr;
}

void CSLW300Dlg::GetToolBoxMonitorRect(RECT* rect) const
{
    if (rect)
        *rect = GetToolBoxMonitorRect();
}

BOOL CSLW300Dlg::CenterWindowOnToolBoxMonitor(HWND window)
{
    if (!window)
        return FALSE;
    RECT wr;
    ::GetWindowRect(window, &wr);
    const int w = wr.right - wr.left;
    const int h = wr.bottom - wr.top;
    const RECT m = GetToolBoxMonitorRect();
    // On monitor 1, x is half the free width; on monitor 2 it also adds the monitor's left. y is
    // half of m.bottom minus the height. Example: an 800x600 window on {0,0,1920,1080} goes to
    // (560,240).
    const int x = GetToolBoxMonitor() == 1 ? (m.right - m.left - w) / 2 : m.left + (m.right - m.left - w) / 2;
    const int y = (m.bottom - h) / 2;
    ::MoveWindow(window, x, y, w, h, TRUE);
    return TRUE;
}

BOOL CSLW300Dlg::CaptureScreen(CDIB& target, SIZE size)
{
    // Copies from a display DC at the screen rectangle's origin; CAPTUREBLT includes layered
    // windows in the copy.
    HDC display = ::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (!display)
        return FALSE;
    const RECT s = GetScreenRect();
    ::BitBlt(target.m_hDC, 0, 0, size.cx, size.cy, display, s.left, s.top, SRCCOPY | CAPTUREBLT);
    ::DeleteDC(display);
    return TRUE;
}

void CSLW300Dlg::ReleasePressedButtons(int device)
{
    // A valid index handles that device only; any other value walks every record.
    const bool one = device >= 0 && device < m_arrDevices.GetSize();
    const int first = one ? device : 0;
    const int last = one ? device : m_arrDevices.GetSize() - 1;
    for (int i = first; i <= last; ++i) {
        auto* r = m_arrDevices[i];
        if (!r || !r->m_hPressedButton)
            continue;
        // The button may have gone with a relayout since it was pressed.
        if (auto* b = dynamic_cast<CToolBoxButton*>(PressedButtonOf(i))) {
            // The button is reset only when no device owns it (-1) or this one does; the record's
            // pointer is cleared in every case.
            if (b->m_nDevice == -1 || b->m_nDevice == i) {
                b->m_nState = 0;
                b->m_bPressed = 0;
                if (b->GetSafeHwnd())
                    b->Invalidate(FALSE);
            }
        }
        r->m_hPressedButton = nullptr;
    }
}

int CSLW300Dlg::FindTouchDevice() const
{
    // Returns the first record whose key contains WM_TOUCH_DEVICE, or 0 when none does, which is
    // also the index of the first record.
    for (int i = 0; i < m_arrDevices.GetSize(); ++i)
        if (auto* r = m_arrDevices[i]; r && r->m_strKey.Find(L"WM_TOUCH_DEVICE") >= 0)
            return i;
    return 0;
}

BOOL CSLW300Dlg::IsOwnWindowAt(POINT point) const
{
    HWND under = ::WindowFromPoint(point);
    // No window at the point counts as this program's own. Otherwise the owning process ids are
    // compared.
    if (!under)
        return TRUE;
    DWORD a = 0;
    DWORD b = 0;
    ::GetWindowThreadProcessId(under, &a);
    ::GetWindowThreadProcessId(m_hWnd, &b);
    return a == b;
}

BOOL CSLW300Dlg::IsWhiteboardTextEntryHidden() const
{
    return FALSE;
}

CDlgCamera* CSLW300Dlg::GetCameraWindowOfScreen()
{
    if (m_nScreen == 0)
        return &m_dlgCamera;
    // The whiteboard screens use the whiteboard camera while it is open, and the main camera
    // window otherwise. Any other screen value gives null.
    if (m_nScreen == 1 || m_nScreen == 2)
        return m_bWhiteboardCameraOpen && m_pWhiteboardCamera ? static_cast<CDlgCamera*>(m_pWhiteboardCamera)
                                                              : &m_dlgCamera;
    return nullptr;
}

// ---- IMainDialogServices ----------------------------------------------------------------------------------

CMouseInfo* CSLW300Dlg::GetDeviceInfo(int device)
{
    return device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
}

BOOL CSLW300Dlg::GetDeviceToolButtons(int device, int* group, int* button)
{
    CMouseInfo* r = GetDeviceInfo(device);
    if (!r)
        return FALSE;
    GetToolButtonsOfDevice(*r, group, button);
    return TRUE;
}

BOOL CSLW300Dlg::GetWhiteboardWindowRect(RECT* rect) const
{
    if (!m_dlgWhiteboard.GetSafeHwnd()) {
        if (rect)
            *rect = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (rect)
        m_dlgWhiteboard.GetWindowRect(rect);
    return TRUE;
}

ICanvasServices* CSLW300Dlg::GetCurrentCanvas() const
{
    return m_nMode == 2 ? const_cast<CDlgCanvas*>(&m_dlgWhiteboardCanvas) : const_cast<CDlgCanvas*>(&m_dlgDesktopCanvas);
}

ICanvasServices* CSLW300Dlg::GetCameraCanvas() const
{
    return m_dlgCameraCanvas.GetSafeHwnd() ? const_cast<CDlgCanvas*>(&m_dlgCameraCanvas) : nullptr;
}

void CSLW300Dlg::RerenderCanvas()
{
    CDlgCanvas& canvas = m_nMode == 2 ? m_dlgWhiteboardCanvas : m_dlgDesktopCanvas;
    if (!canvas.GetSafeHwnd())
        return;
    canvas.RenderObjects();
    canvas.Invalidate(FALSE);
}

BOOL CSLW300Dlg::GetCameraImageSize(SIZE* size) const
{
    CDlgCamera* camera = const_cast<CSLW300Dlg*>(this)->GetCameraWindowOfScreen();
    if (!camera || !camera->GetSafeHwnd())
        return FALSE;
    int width = 0, height = 0;
    camera->GetImageSize(&width, &height);
    if (width <= 0 || height <= 0)
        return FALSE;
    if (size)
        *size = SIZE{width, height};
    return TRUE;
}

BOOL CSLW300Dlg::CaptureScreen(CDIB* target)
{
    if (!target || !target->m_hDC)
        return FALSE;
    RECT area{0, 0, 0, 0};
    GetScreenRect(&area);
    // The screen is composed before the copy from the screen DC.
    platform::screen::Compose();
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return FALSE;
    // The DIB height may be negative for a top-down image, so its magnitude is used as the row
    // count.
    const BOOL ok = ::BitBlt(target->m_hDC, 0, 0, target->m_nWidth, std::abs(target->m_nHeight), screen, area.left,
                             area.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    return ok;
}

int CSLW300Dlg::GetFramedPressAndHold() const
{
    return m_arrDevices.GetSize() > 0 && m_arrDevices[0] ? m_arrDevices[0]->m_pressAndHold : 0;
}

CDIB* CSLW300Dlg::GetStoredDesktopPicture()
{
    CDIB& d = m_dibDesktopSnapshot;
    // A negative height counts as a picture; only zero means none.
    return d.m_pBits && d.m_nWidth > 0 && d.m_nHeight != 0 ? &d : nullptr;
}

// ---- what later work fills ----------------------------------------------------------------------------------

void CSLW300Dlg::CloseQuickToolBars(int device)
{
    // Runs backwards so that RemoveAt does not skip entries. A negative device closes every bar;
    // otherwise only that device's bars close.
    for (int i = m_arrQuickToolBars.GetSize() - 1; i >= 0; --i) {
        CDlgQuickToolBar* bar = m_arrQuickToolBars[i];
        if (device >= 0 && bar->m_nDevice != device)
            continue;
        m_arrQuickToolBars.RemoveAt(i);
        DestroyQuickToolBar(bar);
    }
}

void CSLW300Dlg::DestroyQuickToolBar(CDlgQuickToolBar* bar)
{
    if (!bar)
        return;
    if (bar->GetSafeHwnd())
        bar->DestroyWindow();
    delete bar;
}

BOOL CSLW300Dlg::ShowConsentDialog(int mode)
{
    // Without settings, nothing is asked and consent counts as given.
    if (!m_ctx.settings)
        return TRUE;
    CDlgUserConsentConfirmation dialog(m_ctx.settings, IDD_USER_CONSENT, m_ctx.usage);
    dialog.m_nMode = mode;
    // Only the privacy statement is required; the survey's answer just changes the settings.
    return dialog.DoModal() == IDOK || mode != 0;
}

void CSLW300Dlg::ShowVersionDialog()
{
    CVersionInfoDlg dialog(this, m_ctx.settings);
    dialog.m_nCenter = 1;
    // The dialog is registered as open only for the duration of its modal run.
    SetOpenVersionDialog(&dialog);
    dialog.DoModal();
    SetOpenVersionDialog(nullptr);
}

INT_PTR CSLW300Dlg::RunStartModeChooser(int* choice)
{
    CStartModeSelectDlg chooser(this);
    const INT_PTR result = chooser.DoModal();
    // The choice is written even on cancel; OnInitDialog checks the result before using it.
    if (choice)
        *choice = chooser.m_nChoice;
    return result;
}
