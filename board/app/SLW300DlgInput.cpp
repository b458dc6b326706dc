// The main dialog's input devices: reading raw input and touch, one record per device, the per-device state
// machine (double tap, press-and-hold as right click), and the routing of each device's events to panels,
// magnifiers and canvases.
#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "board/app/SLW300App.h"
#include "board/app/SLW300Dlg.h"
#include "board/panels/CustomControls.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/MgrSettingData.h"
#include "platform/input/Sources.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/OsVersion.h"

namespace {

// Timer ids passed to SetTimer in this file. OnInputTimer handles the recent-input and
// null-pointer ids. OnTimerTouchWatchdog reads the WM_TOUCH slot table for kTimerTouchWatchdog and
// the raw-input slot table for any other id.
constexpr UINT_PTR kTimerDevices = 2;
constexpr UINT_PTR kTimerCursors = 5;
constexpr UINT_PTR kTimerRecentInput = 6;
constexpr UINT_PTR kTimerNullPointer = 16;
constexpr UINT_PTR kTimerTouchWatchdog = 17;
constexpr UINT_PTR kTimerRawWatchdog = 19;
// Caps on m_arrDevices checked by CreateDeviceRecord: 15 records in all, 6 touch records, 8
// non-touch records, and of those at most 4 whose path is not a known pen device. When a cap is
// reached, no record is made and OnDeviceContact drops that input.
constexpr int kMaxRecords = 15;
constexpr int kMaxTouch = 6;
constexpr int kMaxNonTouch = 8;
constexpr int kMaxForeign = 4;
// City-block radius in pixels within which two points count as one place, for double tap,
// press-and-hold and the lift after a first tap.
constexpr int kNear = 20;

CString Upper(const CString& s)
{
    CString u = s;
    u.MakeUpper();
    return u;
}

// Manhattan distance. For example, (0,0) to (12,9) gives 21, which is just outside kNear.
int Distance(POINT a, POINT b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

// Appends the slot number as two digits, so slot 3 gives base + "_03". This is the key form used
// for each contact of a multi-contact record and looked up by the touch watchdog.
CString SlotKey(const CString& base, int slot)
{
    wchar_t buf[16];
    std::swprintf(buf, 16, L"_%02d", slot);
    return base + buf;
}

// Half-open screen-rectangle test. A CWnd without a window handle never contains the point.
BOOL PointIn(CWnd& w, POINT p)
{
    if (!w.GetSafeHwnd())
        return FALSE;
    RECT r;
    w.GetWindowRect(&r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Exact, case-sensitive class-name match, compared on up to 63 characters. A null handle never
// matches.
BOOL IsClass(HWND w, const wchar_t* name)
{
    wchar_t buf[64] = {};
    return w && ::GetClassNameW(w, buf, 64) > 0 && std::wcscmp(buf, name) == 0;
}

}  // namespace

// ---- set-up ----

void CSLW300Dlg::InitDeviceInput()
{
    // m_nOsCode is major * 100 + minor, so version 6.1 gives 601. If the call fails, the previous
    // value stays, and the 600/601/602 thresholds in this file all compare against it.
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (::GetVersionExW(&v))
        m_nOsCode = static_cast<int>(v.dwMajorVersion * 100 + v.dwMinorVersion);
    // Read once here. OnDeviceContact uses it as the longest gap, in ms, between the two downs of
    // a double tap.
    m_nDoubleClickTime = static_cast<int>(::GetDoubleClickTime());
    // Defaults are set only when no reader was given beforehand, so a reader assigned earlier is
    // kept.
    if (!m_pfnReadPenHold)
        m_pfnReadPenHold = &CSLW300App::ReadPenHoldSettings;
    if (!m_pfnReadTouchHold)
        m_pfnReadTouchHold = &CSLW300App::ReadTouchHoldSettings;
    // On a display the devices come from XInput2, once per process.
    static struct XInputRun {
        bool started = false;
        // Stops the source at process exit, but only if starting it succeeded.
        ~XInputRun()
        {
            if (started)
                platform::input::StopXInputSource();
        }
    } xinput;
    // Because the flag stays false after a failed start, the next InitDeviceInput tries again.
    if (!xinput.started)
        xinput.started = platform::input::StartXInputSource();
    m_input.m_rawInput.Register(m_hWnd, m_nOsCode < 600 ? 7 : 15);
    if (CWmTouch::IsAvailable())
        m_input.m_wmTouch.Bind();
    m_input.m_wmTouch.RegisterWindow(m_hWnd);
}

void CSLW300Dlg::RegisterTouchButtons(CWnd* panel)
{
    // Needs an OS code of 601 or more. Only direct children of the panel with the exact class
    // "Button" are registered; grandchildren are not.
    if (!panel || !panel->GetSafeHwnd() || m_nOsCode < 601)
        return;
    for (HWND child = ::GetWindow(panel->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (IsClass(child, L"Button"))
            m_input.m_wmTouch.RegisterWindow(child);
}

// ---- messages ----

void CSLW300Dlg::OnRawInput(WPARAM, HRAWINPUT input)
{
    // While either startup or exit blocks input, raw input is dropped before anything is read.
    if (m_bInputBlockedStartup || m_bInputBlockedExit)
        return;
    CRawInput& raw = m_input.m_rawInput;
    HANDLE device = nullptr;
    {
        // The header names the device.
        UINT size = sizeof(RAWINPUTHEADER);
        RAWINPUTHEADER header{};
        // If the header cannot be read, device stays null, so the usage check below fails and the
        // input is not treated as a touch screen.
        if (raw.m_bAvailable && raw.m_fn.getRawInputData &&
            raw.m_fn.getRawInputData(input, RID_HEADER, &header, &size, sizeof(RAWINPUTHEADER)) != static_cast<UINT>(-1))
            device = header.hDevice;
    }
    USHORT page = 0, usage = 0;
    // Usage page 0x0D, usage 0x04 is the HID digitizer touch-screen usage.
    const bool touchScreen = raw.GetDeviceUsage(device, &page, &usage) && page == 0x0D && usage == 0x04;
    // 1.
    if (m_bPickPending && m_nMouseState && touchScreen)
        return;
    // 2.
    CString name;
    raw.GetDeviceName(device, name);
    bool rawTouch = false;
    if (touchScreen) {
        // On screen 2 with an OS code above 600, touch-screen raw input is ignored and WM_TOUCH
        // carries touch instead.
        if (m_nScreen == 2 && m_nOsCode > 600)
            return;
        // Touch-screen raw input is used only from a known pen device path. Once WM_TOUCH has been
        // seen first, raw touch stays ignored until OnTimerTouchWatchdog clears both seen-flags,
        // so one source owns touch at a time.
        if (!IsKnownPenDevicePath(name))
            return;
        if (!m_bRawTouchSeen && m_bWmTouchSeen)
            return;
        m_bRawTouchSeen = 1;
        rawTouch = true;
    }
    // 3.
    if (m_bPickPending && m_nMouseState) {
        // In pick mode the right-click mark follows the system cursor. A capture loss reported
        // earlier cancels the pick: the flags are cleared, the pick cursor is hidden and capture
        // is released.
        MoveRightClickMark();
        if (m_bPickCaptureLost) {
            m_bPickCapture = m_bPickCaptureLost = 0;
            m_bPickPending = 0;
            if (m_dlgPickCursor.GetSafeHwnd())
                m_dlgPickCursor.ShowWindow(SW_HIDE);
            ::ReleaseCapture();
        }
    }
    // 4.
    if (!(m_dlgSlideShow.GetSafeHwnd() && m_dlgSlideShow.IsWindowVisible())) {
        CDeviceInputData data;
        if (m_input.ReadRawInput(input, data)) {
            // Rekeying raw touch under kTouchDeviceKey makes ProcessDeviceInput treat it as touch.
            // data.device stays non-null, which is how raw touch is told apart from WM_TOUCH.
            if (rawTouch)
                data.name = kTouchDeviceKey;
            // With the mouse buttons swapped, down and up codes trade places: 1↔4 and 2↔8, taken
            // from the low 16 bits. Any other value, including a combination such as 1|2, becomes
            // 0, which step 9 of OnDeviceContact treats as a move.
            if (data.type == RIM_TYPEMOUSE && ::GetSystemMetrics(SM_SWAPBUTTON))
                for (CMouseData& p : data.points) {
                    const int f = p.flags & 0xFFFF;
                    p.flags = f == 1 ? 4 : f == 4 ? 1 : f == 2 ? 8 : f == 8 ? 2 : 0;
                }
            ProcessDeviceInput(data);
        }
    }
    // 5.
    if (rawTouch)
        SetTimer(kTimerRawWatchdog, 500);
}

LRESULT CSLW300Dlg::OnTouch(WPARAM count, HTOUCHINPUT input)
{
    // The low word of wParam is the number of contacts in the message.
    const UINT n = static_cast<UINT>(count & 0xFFFF);
    // 1.
    if (m_bInputBlockedStartup || m_bInputBlockedExit) {
        // The touch handle is still closed when the message is dropped.
        m_input.CloseTouchInput(input);
        return 0;
    }
    // 2. Touch from anything but a touch screen is not used; its handle is closed all the same.
    HANDLE source = nullptr;
    CString name;
    USHORT page = 0, usage = 0;
    if (!m_input.m_wmTouch.GetTouchSource(input, n, &source) ||
        !m_input.m_rawInput.GetDeviceUsage(source, &page, &usage) || page != 0x0D || usage != 0x04) {
        m_input.CloseTouchInput(input);
        return 0;
    }
    m_input.m_rawInput.GetDeviceName(source, name);
    // 3.
    if (!(m_nScreen == 2 && m_nOsCode >= 601)) {
        if (IsKnownPenDevicePath(name) || (m_bRawTouchSeen && !m_bWmTouchSeen))
            return CDialog::WindowProc(WM_TOUCH, count, reinterpret_cast<LPARAM>(input));
    }
    // 4.
    m_bWmTouchSeen = 1;
    if (m_bPickPending && m_nMouseState)
        MoveRightClickMark();
    // 5.
    if (m_dlgSlideShow.GetSafeHwnd() && m_dlgSlideShow.IsWindowVisible()) {
        m_input.CloseTouchInput(input);
        // Each message restarts the 500 ms watchdog, so it fires only after 500 ms with no touch.
        // The watchdog then lifts any contact still marked down.
        SetTimer(kTimerTouchWatchdog, 500);
        return 0;
    }
    CDeviceInputData data;
    // If reading fails, the message goes to the default procedure and the handle is not closed
    // here.
    if (!m_input.ReadTouchInput(n, input, data)) {
        SetTimer(kTimerTouchWatchdog, 500);
        return CDialog::WindowProc(WM_TOUCH, count, reinterpret_cast<LPARAM>(input));
    }
    // A null device tells ProcessDeviceInput that this is WM_TOUCH rather than raw touch, so its
    // points are taken as screen pixels.
    data.device = nullptr;
    data.name = kTouchDeviceKey;
    data.type = 2;
    ProcessDeviceInput(data);
    m_input.CloseTouchInput(input);
    SetTimer(kTimerTouchWatchdog, 500);
    return 0;
}

// ---- one input record ----

void CSLW300Dlg::ProcessDeviceInput(CDeviceInputData& data)
{
    // 1.
    CString key = data.name;
    CString path = data.path;
    const CString upper = Upper(key);
    bool nullDevice = false, wmTouch = false, rawTouch = false, unit5A4B = false;
    // Empty names and the null device's path both collapse into kNullDeviceKey for the key and the
    // path, so all such input shares one record.
    if (key.IsEmpty() || upper.Find(L"?\\HID#VID_3A9C&PID_5A61") >= 0) {
        key = path = kNullDeviceKey;
        nullDevice = true;
    } else if (upper.Find(kTouchDeviceKey) >= 0) {
        (data.device ? rawTouch : wmTouch) = true;
    } else if (upper.Find(L"?\\HID#VID3A9C_PID5A4B") >= 0) {
        unit5A4B = true;
    }
    // 2.
    if (nullDevice && m_bSuppressNullDevice)
        return;
    // 3.
    if (wmTouch || rawTouch || data.type == 2) {
        // The first touch after a quiet period lifts a contact still held by the null device. It
        // sends an up (flags 2, absolute, type 2) at the top-left of its mark, or at (-1,-1)
        // without a mark, so that no stroke stays open.
        if (!m_bNullDeviceLifted) {
            for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
                CShellDeviceInfo* r = m_arrDevices[i];
                if (r && r->m_strKey == kNullDeviceKey) {
                    POINT corner{-1, -1};
                    if (CDlgCursor* c = r->Cursor()) {
                        RECT wr;
                        c->GetWindowRect(&wr);
                        corner = POINT{wr.left, wr.top};
                    }
                    OnDeviceContact(r->m_strKey, r->m_strPath, corner, 2, 1, 2, -1);
                    SetTimer(kTimerNullPointer, 500);
                    break;
                }
            }
        }
        // Both flags stay set until kTimerRecentInput fires 500 ms after the last touch.
        // OnInputTimer then clears them, and null-device input flows again.
        m_bSuppressNullDevice = m_bNullDeviceLifted = 1;
        SetTimer(kTimerRecentInput, 500);
    }
    // 4.
    if (nullDevice)
        SetTimer(kTimerNullPointer, 500);
    // 5.-6.
    const RECT screen = m_rcScreen;
    // W and H are long long so that W * p.x cannot overflow int before the division.
    const long long W = screen.right - screen.left;
    const long long H = screen.bottom - screen.top;
    for (const CMouseData& p : data.points) {
        POINT pt{p.x, p.y};
        bool shift = false;
        // Relative movement and WM_TOUCH points are passed on unchanged. Only absolute points from
        // other sources are scaled to the screen.
        if (!p.absolute || wmTouch) {
            // relative movement, or screen pixels already
        } else if (p.maxX <= 0 || p.maxY <= 0) {
            // A device whose maxima are missing (0) or unreadable (-1) gives no place on the screen.
            continue;
        } else if (unit5A4B) {
            if (m_nBuildWorkaround > 0) {
                pt.x = m_desktopArea.MapDeviceX(p.x, GetUsedMonitorCount() > 1 ? 0 : m_nDisplaySelection);
                pt.y = m_desktopArea.MapDeviceY(p.y);
            } else {
                // Without the workaround the device range spans two columns when
                // m_nDisplaySelection is 0. For example, with W = 3840 and p.x = maxX / 2, x =
                // 3840 * 0.5 / 2 = 960. When r exceeds 1 with fewer than two monitors, x = W * (r
                // - 1); with r = 1.25 and W = 1920, that gives 480.
                const double r = static_cast<double>(p.x) / p.maxX;
                const int columns = m_nDisplaySelection == 0 ? 2 : 1;
                if (r <= 1.0 || m_arrMonitors.GetSize() >= 2)
                    pt.x = static_cast<int>(W * p.x / (static_cast<long long>(p.maxX) * columns));
                else
                    pt.x = static_cast<int>(W * (r - 1.0));
                pt.y = static_cast<int>(H * p.y / p.maxY);
            }
        } else if (data.type == 0 && m_nBuildWorkaround > 0) {
            pt.x = m_desktopArea.MapDeviceX(p.x, -1);
            pt.y = m_desktopArea.MapDeviceY(p.y);
            shift = true;
        } else {
            // Plain linear scaling. With W = 1920, p.x = 16384 and maxX = 32767, x = 959 using
            // integer division.
            pt.x = static_cast<int>(W * p.x / p.maxX);
            pt.y = static_cast<int>(H * p.y / p.maxY);
            shift = true;
        }
        // Only scaled points are shifted by the screen's left edge, and only when
        // m_nDisplaySelection is 2. Relative and WM_TOUCH points never are.
        if (shift && m_nDisplaySelection == 2)
            pt.x += screen.left;
        // A device reporting fewer than two contacts uses its own key. Otherwise each contact gets
        // its slot key (key + "_NN" from p.id), so each finger drives a separate record.
        const CString contactKey = data.contacts < 2 ? key : SlotKey(key, p.id);
        OnDeviceContact(contactKey, path, pt, p.flags, p.absolute, data.type, data.reportId);
    }
}

// ---- records ----

void CSLW300Dlg::EnsureMouseDevice()
{
    // Record 0 is the default mouse record. OnDeviceContact calls this first, and
    // RefreshInputDevices starts at index 1, so this record is never removed there.
    if (m_arrDevices.GetSize() > 0)
        return;
    if (!m_bMagnifiersPrepared)
        PrepareMagnifiers();
    auto* r = new CShellDeviceInfo;
    r->Init(kDefaultDeviceKey, kDefaultDeviceKey, m_bLupeExInUse && m_pLupeEx ? static_cast<CWnd*>(m_pLupeEx)
                                                                               : static_cast<CWnd*>(&m_dlgLupe));
    // Starts at the middle of the screen rectangle, with its mark hidden.
    r->m_ptPosition = POINT{m_rcScreen.left + m_nScreenWidth / 2, m_rcScreen.top + m_nScreenHeight / 2};
    if (CDlgCursor* c = r->Cursor())
        c->ShowWindow(SW_HIDE);
    if (m_pLupeEx && r->m_hPointerWindow)
        m_pLupeEx->AddExcludedWindow(r->m_hPointerWindow);
    m_arrDevices.Add(r);
}

CShellDeviceInfo* CSLW300Dlg::CreateDeviceRecord(const CString& key, const CString& path)
{
    // The three kinds are judged from the key, not the path.
    const int known = IsKnownPenDevicePath(key);
    const int touch = IsTouchDeviceName(key);
    const int null = key == kNullDeviceKey;
    // 1.
    if (m_arrDevices.GetSize() >= kMaxRecords)
        return nullptr;
    // Touch records count against kMaxTouch. Other records count against kMaxNonTouch in total,
    // and also against kMaxForeign when their path is not known.
    if (touch ? m_nTouchCount >= kMaxTouch
              : (m_nKnownUnitCount + m_nOtherCount >= kMaxNonTouch || (!known && m_nOtherCount >= kMaxForeign)))
        return nullptr;
    // 2.-3.
    if (!m_bMagnifiersPrepared)
        PrepareMagnifiers();
    auto* r = new CShellDeviceInfo;
    r->Init(key, path, m_bLupeExInUse && m_pLupeEx ? static_cast<CWnd*>(m_pLupeEx) : static_cast<CWnd*>(&m_dlgLupe));
    r->m_bKnownUnit = known;
    r->m_bTouch = r->m_isTouch = touch;
    r->m_bNullDevice = null;
    // 4. All touch contacts share one tool state; the first erases.
    if (touch) {
        CShellDeviceInfo* first = nullptr;
        for (int i = 0; i < m_arrDevices.GetSize() && !first; ++i)
            if (m_arrDevices[i] && m_arrDevices[i]->m_bTouch)
                first = m_arrDevices[i];
        if (first) {
            r->m_penCurrent = first->m_penCurrent;
            r->m_penEraser = first->m_penEraser;
            r->m_penHighlighter = first->m_penHighlighter;
            r->m_penSaved = first->m_penSaved;
            r->m_penPen = first->m_penPen;
            r->m_penShape = first->m_penShape;
            r->SetCursorForKind(r->m_penCurrent.nKind);
        } else {
            // With no touch record yet, touch starts as an eraser of kind 9. Later touch records
            // copy every pen slot of the first touch record, so all fingers share its tools.
            r->m_penEraser = _PEN_INFO{9, 0xFF000000, 0, 35};
            r->m_penCurrent = r->m_penEraser;
            r->SetEraserCursor();
        }
    }
    // 5.
    r->m_ptPosition = POINT{m_rcScreen.left + (m_rcScreen.right - m_rcScreen.left) / 2,
                            m_rcScreen.top + (m_rcScreen.bottom - m_rcScreen.top) / 2};
    // 6.
    if (CDlgCursor* c = r->Cursor()) {
        // Marks stay hidden while the system cursor is shown. A touch record's mark appears only
        // for the eraser kind 9 or on screen 2.
        if (m_nMouseState)
            c->ShowWindow(SW_HIDE);
        else if (!touch || r->m_penCurrent.nKind == 9 || m_nScreen == 2)
            c->ShowWindow(SW_SHOWNOACTIVATE);
        if (m_pLupeEx)
            m_pLupeEx->AddExcludedWindow(c->m_hWnd);
    }
    // 7.
    m_arrDevices.Add(r);
    // Counting is in the order known, touch, other. RecountDevices recomputes these three counts
    // from the records' flags after removals.
    if (known)
        ++m_nKnownUnitCount;
    else if (touch)
        ++m_nTouchCount;
    else
        ++m_nOtherCount;
    return r;
}

void CSLW300Dlg::RecountDevices()
{
    m_nKnownUnitCount = m_nTouchCount = m_nOtherCount = 0;
    for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
        const CShellDeviceInfo* r = m_arrDevices[i];
        if (!r)
            continue;
        if (r->m_bTouch)
            ++m_nTouchCount;
        else if (r->m_bKnownUnit)
            ++m_nKnownUnitCount;
        else
            ++m_nOtherCount;
    }
}

CWnd* CSLW300Dlg::PressedButtonOf(int device)
{
    // A stale button handle is rejected with IsWindow. FromHandlePermanent yields null for a
    // window that has no permanent MFC object.
    if (device < 0 || device >= m_arrDevices.GetSize() || !m_arrDevices[device])
        return nullptr;
    HWND h = m_arrDevices[device]->m_hPressedButton;
    if (!h || !::IsWindow(h))
        return nullptr;
    return CWnd::FromHandlePermanent(h);
}

// ---- the state machine ----

void CSLW300Dlg::OnDeviceContact(const CString& key, const CString& path, POINT point, int flags, int absolute,
                                 int type, int)
{
    // 1.
    EnsureMouseDevice();
    // Records are looked up by exact key. A new key appends a record, so its index is the last
    // one. If CreateDeviceRecord hits a cap, the contact is dropped.
    int device = -1;
    for (int i = 0; i < m_arrDevices.GetSize(); ++i)
        if (m_arrDevices[i] && m_arrDevices[i]->m_strKey == key) {
            device = i;
            break;
        }
    if (device < 0) {
        if (!CreateDeviceRecord(key, path))
            return;
        device = m_arrDevices.GetSize() - 1;
    }
    CShellDeviceInfo* r = m_arrDevices[device];
    // 2.
    CShellDeviceInfo* first = m_arrDevices[0];
    // Rebuilds every pointer window under the current magnifier owner when record 0 has no mark.
    // Each mark ends hidden, and the system cursor state is reapplied afterwards.
    if (first && !first->Cursor() && !(m_bMagnifiersPrepared && !m_bLupeExInUse)) {
        PrepareMagnifiers();
        CWnd* owner = m_bLupeExInUse && m_pLupeEx ? static_cast<CWnd*>(m_pLupeEx) : static_cast<CWnd*>(&m_dlgLupe);
        for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
            CShellDeviceInfo* d = m_arrDevices[i];
            if (!d)
                continue;
            d->RecreatePointerWindow(owner);
            d->UpdateCursorShape(FALSE, FALSE, nullptr, TRUE);
            if (CDlgCursor* c = d->Cursor()) {
                if (!d->m_bTouch || d->m_penCurrent.nKind == 9 || m_nScreen == 2)
                    c->ShowWindow(SW_SHOWNOACTIVATE);
                if (m_pLupeEx)
                    m_pLupeEx->AddExcludedWindow(c->m_hWnd);
                c->ShowWindow(SW_HIDE);
            }
        }
        ShowSystemCursor(m_nMouseState);
    }
    // On screen 2 in mode 2, marks keep their z-order instead of being raised.
    const BOOL keepZ = m_nScreen == 2 && m_nMode == 2;
    // 3.
    bool cursorMoved = false;
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    // With the system cursor outside the screen, input is dropped unless some record's tip is
    // down, which lets a running stroke continue. Over one of this program's own windows, the mark
    // jumps to the cursor instead, and clamping is skipped.
    if (cursor.x < m_rcScreen.left || cursor.x >= m_rcScreen.right || cursor.y < m_rcScreen.top ||
        cursor.y >= m_rcScreen.bottom) {
        if (!IsOwnWindowAt(cursor)) {
            bool anyDown = false;
            for (int i = 0; i < m_arrDevices.GetSize(); ++i)
                anyDown = anyDown || (m_arrDevices[i] && m_arrDevices[i]->m_nTipState);
            if (!anyDown)
                return;
        } else {
            r->MoveCursorWindow(cursor, keepZ, m_nScreen);
            cursorMoved = true;
        }
    }
    // 4.
    POINT pos = absolute ? point : POINT{r->m_ptPosition.x + point.x, r->m_ptPosition.y + point.y};
    if (m_nScreen != 2 && !cursorMoved) {
        // x is clamped to [left, right-1] and y to [0, height-1]. For example, with a height of
        // 1080, y = 1200 becomes 1079.
        pos.x = std::clamp<LONG>(pos.x, m_rcScreen.left, m_rcScreen.right - 1);
        pos.y = std::clamp<LONG>(pos.y, 0, std::max(0, m_nScreenHeight - 1));
    }
    r->m_ptPosition = pos;
    // 5.
    if (!m_nMouseState && !(r->m_bNullDevice && (flags & 2))) {
        CDlgCursor* c = r->Cursor();
        if ((!c || !c->IsWindowVisible()) && (!r->m_bTouch || r->m_penCurrent.nKind == 9 || m_nScreen == 2)) {
            if (!c)
                r->RecreatePointerWindow(m_bLupeExInUse && m_pLupeEx ? static_cast<CWnd*>(m_pLupeEx)
                                                                     : static_cast<CWnd*>(&m_dlgLupe));
            if ((c = r->Cursor()))
                c->ShowWindow(SW_SHOWNOACTIVATE);
        }
    }
    // 6.
    m_nLastInputDevice = device;
    // Tick differences below use unsigned DWORD subtraction, so they stay correct when
    // GetTickCount wraps around.
    const DWORD now = ::GetTickCount();
    // 8. With the system cursor shown, presses count only on the framed window with its text entry hidden.
    const bool gateOpen = !m_nMouseState || (m_nScreen == 2 && IsWhiteboardTextEntryHidden());
    // 7. Press-and-hold.
    CShellDeviceInfo::HoldState& hold = m_nScreen == 2 ? m_framedHold : r->m_hold;
    // For touch (type 2) with hold enabled, a down starts the hold. An up within kNear after
    // holdTime turns into a right click: OnPenUp runs, then flags becomes 4 so step 9 calls
    // OnPenButton. For example, with holdTime 800, a down at tick 1000 and an up at 1900 that is
    // 15 px away converts.
    if (type == 2) {
        BOOL enabled = FALSE;
        int holdTime = 0;
        auto reader = r->m_bTouch ? m_pfnReadTouchHold : m_pfnReadPenHold;
        if (reader)
            reader(&enabled, &holdTime);
        if (enabled) {
            if (flags & 1) {
                if (gateOpen)
                    hold = CShellDeviceInfo::HoldState{1, now, pos};
            } else if (flags & (2 | 8)) {
                if (gateOpen) {
                    const bool held = hold.state == 1 && Distance(pos, hold.point) <= kNear &&
                                      now - hold.tick >= static_cast<DWORD>(holdTime);
                    hold.state = 0;
                    if (held) {
                        OnPenUp(device, pos);
                        r->m_nTipState = 0;
                        flags = 4;
                    }
                }
            } else if (hold.state == 1 && Distance(pos, hold.point) > kNear) {
                hold.state = 0;
            }
        }
    } else if (type == 0 && r->m_bKnownUnit && !r->m_bNullDevice) {
        const bool moved = pos.x != hold.point.x || pos.y != hold.point.y;
        if (flags & 1)
            hold = CShellDeviceInfo::HoldState{1, now, pos};
        else if (flags & (2 | 8)) {
            if (moved && (!m_nMouseState || gateOpen))
                hold.state = 0;
        } else if (flags & 4)
            hold.state = 0;
        else if (moved)
            hold.state = 0;
    }
    r->m_pressAndHold = hold.state;
    // 9.
    const bool press = (flags & (1 | 2 | 4 | 8)) != 0;
    // A press arriving with the gate closed is dropped; only moves get past.
    if (press && !gateOpen) {
        // skipped
    } else if (flags & 1) {
        // A double tap needs a first tap, a lift near it, a second down within kNear and less than
        // the double-click time after the first. For example, with a 500 ms double-click time: a
        // tap at (200,200) at t = 0, a lift at (205,200), then a down at (210,204) at t = 300,
        // which is 14 px away. The flags are cleared afterwards, so a third tap starts over.
        if (r->m_nTipState == 0) {
            int doubleTap = 0;
            if (r->m_bFirstTap && r->m_bLiftedNear && Distance(pos, r->m_ptFirstTap) <= kNear &&
                now - r->m_dwFirstTapTick < static_cast<DWORD>(m_nDoubleClickTime)) {
                doubleTap = 1;
                r->m_bFirstTap = r->m_bLiftedNear = 0;
            } else {
                r->m_bFirstTap = 1;
                r->m_dwFirstTapTick = now;
                r->m_ptFirstTap = pos;
                r->m_bLiftedNear = 0;
            }
            OnPenDown(device, pos, doubleTap, absolute);
            // The tip is recorded as down only while the system cursor is hidden.
            if (!m_nMouseState)
                r->m_nTipState = flags;
        }
    } else if (flags & (2 | 8)) {
        // Only flag 2 updates the double-tap bookkeeping. Flag 8 just ends the contact.
        if ((flags & 2) && r->m_bFirstTap) {
            if (Distance(pos, r->m_ptFirstTap) <= kNear)
                r->m_bLiftedNear = 1;
            else
                r->m_bFirstTap = r->m_bLiftedNear = 0;
        }
        OnPenUp(device, pos);
        r->m_nTipState = 0;
        if (r->m_bTouch)
            if (CDlgCursor* c = r->Cursor())
                c->ShowWindow(SW_HIDE);
    } else if (flags & 4) {
        if (r->m_nTipState == 0)
            OnPenButton(device, pos);
    } else if (m_nMouseState && !gateOpen) {
        // With the system cursor up for a tool, it is hidden again once the cursor leaves both the
        // magnifier and the camera window.
        if (m_nMouseStateOverTool) {
            CDlgCamera* camera = GetCameraWindowOfScreen();
            const bool overTool = (m_dlgLupe.GetSafeHwnd() && m_dlgLupe.IsWindowVisible() && PointIn(m_dlgLupe, cursor)) ||
                                  (camera && camera->GetSafeHwnd() && camera->IsWindowVisible() &&
                                   PointIn(*camera, cursor));
            if (!overTool) {
                m_nMouseStateOverTool = 0;
                ShowSystemCursor(0);
            }
        }
    } else {
        // Moving more than kNear from the first tap cancels a pending double tap.
        if (r->m_bFirstTap && Distance(pos, r->m_ptFirstTap) > kNear)
            r->m_bFirstTap = r->m_bLiftedNear = 0;
        OnPenMove(device, pos);
    }
    // 10.
    if ((m_bOverCanvas || m_bPressedOnOwnWindow) && !m_nMouseState && device < m_arrDevices.GetSize() &&
        m_arrDevices[device])
        m_arrDevices[device]->MoveCursorWindow(m_arrDevices[device]->m_ptPosition, keepZ, m_nScreen);
}

// ---- device refresh ----

void CSLW300Dlg::RefreshInputDevices()
{
    // 1.
    for (CDlgCanvas* c : {&m_dlgDesktopCanvas, &m_dlgWhiteboardCanvas, &m_dlgCameraCanvas})
        if (c->GetSafeHwnd())
            c->EndEditing(FALSE);
    // Edits and drags are ended before any record can be freed, so no state keeps a removed index.
    CancelPointerStates();
    CloseQuickToolBars(-1);
    // 2.
    m_input.m_rawInput.RefreshHidList();
    std::vector<CDeviceInputData> list;
    const BOOL haveList = m_input.GetDeviceList(list);
    // 3.
    for (int i = 1; i < m_arrDevices.GetSize(); ++i) {
        CShellDeviceInfo* r = m_arrDevices[i];
        if (!r || r->m_bTouch)
            continue;
        bool present = false;
        if (haveList) {
            // The null device counts as present when the list holds either of the two paths
            // checked below.
            if (r->m_strKey == kNullDeviceKey)
                for (const CDeviceInputData& d : list) {
                    const CString u = Upper(d.name);
                    present = present || (d.type == 2 && u.Find(L"?\\HID#VID_3A9C&PID_5A30") >= 0) ||
                              (d.type == 0 && u.Find(L"?\\HID#VID_3A9C&PID_5A61") >= 0);
                }
            // Matching is by prefix, so a slot key such as name + "_02" still matches its device
            // name.
            for (const CDeviceInputData& d : list)
                present = present || ((d.type == 0 || d.type == 2) && !d.name.IsEmpty() && r->m_strKey.Find(d.name) == 0);
        }
        r->m_bRemove = present ? 0 : 1;
    }
    // 4.
    for (int i = m_arrDevices.GetSize() - 1; i >= 1; --i)
        if (m_arrDevices[i] && m_arrDevices[i]->m_bRemove) {
            CShellDeviceInfo* r = m_arrDevices[i];
            m_arrDevices.RemoveAt(i);
            FreeDeviceRecord(r);
        }
    RecountDevices();
    // 5.
    if (CheckPenUnits() == 0)
        for (int i = 0; i < m_arrDevices.GetSize(); ++i)
            if (m_arrDevices[i] && Upper(m_arrDevices[i]->m_strPath).Find(L"?\\HID#VID3A9C_PID5A4B") >= 0)
                m_arrDevices[i]->ResetTools();
}

int CSLW300Dlg::CheckPenUnits()
{
    std::vector<CDeviceInputData> list;
    m_input.GetDeviceList(list);
    bool penUnit = false;
    for (const CDeviceInputData& d : list) {
        // Entries whose path is not a known pen device, or whose report id is -1, are skipped. The
        // loop stops at the first pen unit found. m_bPenUnit changes only when a 5A21 path
        // appears.
        if (!IsKnownPenDevicePath(d.path) || d.reportId == -1)
            continue;
        const CString u = Upper(d.path);
        if (u.Find(L"?\\HID#VID_3A9C&PID_5A21") >= 0) {
            m_bPenUnit = (m_input.CheckPenUnitInterfaces() & 2) ? 1 : 0;
            penUnit = m_bPenUnit != 0;
        } else if (u.Find(L"?\\HID#VID_3A9C&PID_5A42") >= 0 || u.Find(L"?\\HID#VID_3A9C&PID_5A43") >= 0 ||
                   u.Find(L"?\\HID#VID_3A9C&PID_5A44") >= 0) {
            penUnit = true;
        }
        if (penUnit)
            break;
    }
    int result = 0;
    // Returns 0 as soon as an entry identified as 5A4B is seen with no pen unit. Otherwise it
    // returns 1 if any entry has a known pen device path.
    for (const CDeviceInputData& d : list) {
        int is5A4B = 0;
        IdentifyPenUnit(d.name, d.path, d.reportId, &is5A4B);
        if (is5A4B && !penUnit)
            return 0;
        if (IsKnownPenDevicePath(d.path))
            result = 1;
    }
    return result;
}

// ---- timers ----

void CSLW300Dlg::OnInputTimer(UINT_PTR id)
{
    // Fires 500 ms after the last touch and lets null-device input through again.
    if (id == kTimerRecentInput) {
        m_bSuppressNullDevice = m_bNullDeviceLifted = 0;
    } else if (id == kTimerNullPointer) {
        for (int i = 0; i < m_arrDevices.GetSize(); ++i)
            if (CShellDeviceInfo* r = m_arrDevices[i]; r && r->m_bNullDevice)
                if (CDlgCursor* c = r->Cursor())
                    c->ShowWindow(SW_HIDE);
    }
}

void CSLW300Dlg::OnTimerTouchWatchdog(int id)
{
    const int* slots = id == static_cast<int>(kTimerTouchWatchdog) ? m_input.m_wmTouch.m_slots
                                                                   : m_input.m_rawInput.m_slots;
    // Every one of the six slots still in use gets its record lifted at its mark's top-left
    // corner, or at (-1,-1) without a mark.
    for (int slot = 0; slot < 6; ++slot) {
        if (slots[slot] == -1)
            continue;
        const CString key = SlotKey(kTouchDeviceKey, slot);
        for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
            CShellDeviceInfo* r = m_arrDevices[i];
            if (!r || r->m_strKey != key)
                continue;
            POINT corner{-1, -1};
            if (CDlgCursor* c = r->Cursor()) {
                RECT wr;
                c->GetWindowRect(&wr);
                corner = POINT{wr.left, wr.top};
            }
            OnPenUp(i, corner);
            r->m_nTipState = 0;
            if (CDlgCursor* c = r->Cursor())
                c->ShowWindow(SW_HIDE);
        }
    }
    // Both slot tables and both seen-flags are cleared whichever timer fired, so the next touch
    // source to arrive owns touch again.
    m_input.m_wmTouch.FreeContactSlots();
    m_input.m_rawInput.FreeContactSlots();
    m_bRawTouchSeen = m_bWmTouchSeen = 0;
}

// ---- pointer windows and the system cursor ----

void CSLW300Dlg::ShowSystemCursor(int show)
{
    // The state is set before the marks are updated, because UpdateDeviceCursors reads it.
    m_nMouseState = show;
    UpdateDeviceCursors();
    if (show) {
        m_input.m_wmTouch.FreeContactSlots();
        m_input.m_rawInput.FreeContactSlots();
        // ShowCursor keeps a counter. This loop raises it to at least 0; from -3 it takes three
        // calls. The hide loop below drives it under -10; from 0 it takes eleven calls. Each loop
        // stops after 64 calls.
        for (int guard = 0; ::ShowCursor(TRUE) < 0 && guard < 64; ++guard) {
        }
    } else {
        for (int guard = 0; ::ShowCursor(FALSE) >= -10 && guard < 64; ++guard) {
        }
        SetTimer(kTimerCursors, 100);
    }
}

void CSLW300Dlg::UpdateDeviceCursors()
{
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    const BOOL keepZ = m_nScreen == 2 && m_nMode == 2;
    // What is under each position, asked once per position: records often share one (devices that rest where
    // they were last), and nothing this pass changes takes part in hit tests (pointer marks let every hit through).
    struct Under {
        enum Place { Nothing, Camera, Main, Own, Other };
        POINT point;
        Place place;
        BOOL arrow;
    };
    std::vector<Under> seen;
    // Returns the cached answer for a point already asked about. Otherwise it classifies the
    // window under the point. An arrow is chosen over foreign windows, and over the main canvas
    // where WindowToPage fails.
    auto UnderOf = [&](POINT point) {
        for (const Under& u : seen)
            if (u.point.x == point.x && u.point.y == point.y)
                return u;
        Under u{point, Under::Nothing, FALSE};
        CDlgCanvas& main = MainCanvas();
        if (HWND under = ::WindowFromPoint(point); !under) {
        } else if (under == m_dlgCameraCanvas.GetSafeHwnd()) {
            u.place = Under::Camera;
        } else if (under == main.GetSafeHwnd()) {
            u.place = Under::Main;
            POINT page = point;
            u.arrow = !main.WindowToPage(page, TRUE, FALSE);
        } else if (under == m_dlgWhiteboard.GetSafeHwnd() || under == m_dlgLupe.GetSafeHwnd() ||
                   (m_pLupeEx && under == m_pLupeEx->GetSafeHwnd())) {
            u.place = Under::Own;
        } else {
            u.place = Under::Other;
            u.arrow = TRUE;
        }
        seen.push_back(u);
        return u;
    };
    for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
        CShellDeviceInfo* r = m_arrDevices[i];
        if (!r)
            continue;
        CDlgCursor* c = r->Cursor();
        if (!m_nMouseState) {
            // With the system cursor hidden, touch records whose tip is up lose their mark. A
            // hidden mark is moved into place: the last input device goes to the system cursor,
            // every other record to its own position.
            if (r->m_bTouch && r->m_nTipState == 0) {
                if (c && c->IsWindowVisible())
                    c->ShowWindow(SW_HIDE);
                continue;
            }
            if (!c || !c->IsWindowVisible())
                r->MoveCursorWindow(i == m_nLastInputDevice ? cursor : r->m_ptPosition, keepZ, m_nScreen);
        } else if (c && !(m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd() && m_dlgWhiteboard.IsWindowVisible())) {
            c->ShowWindow(SW_HIDE);
        }
        // The mark: the window under the device decides.
        const Under at = UnderOf(r->m_ptPosition);
        BOOL useSaved = FALSE;
        // The saved shape is used only for kind 15 over the camera canvas and kind 16 over the
        // main canvas.
        if (at.place == Under::Camera)
            useSaved = r->m_penCurrent.nKind == 15;
        else if (at.place == Under::Main)
            useSaved = r->m_penCurrent.nKind == 16;
        r->UpdateCursorShape(at.arrow, useSaved, nullptr, FALSE);
    }
}

void CSLW300Dlg::ShowDeviceCursors(int show)
{
    for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
        CShellDeviceInfo* r = m_arrDevices[i];
        if (!r)
            continue;
        CDlgCursor* c = r->Cursor();
        // Only SW_SHOW restores. Any other value, such as the 0 from BeginModalInterlude, hides
        // the marks and remembers which ones were visible, so a later SW_SHOW brings back just
        // those, under the same touch and system-cursor rules used elsewhere.
        if (show == SW_SHOW) {
            if (r->m_nRememberedVisibility == 5 && c && !m_nMouseState &&
                (!r->m_bTouch || r->m_penCurrent.nKind == 9 || m_nScreen == 2))
                c->ShowWindow(SW_SHOWNOACTIVATE);
        } else {
            r->m_nRememberedVisibility = c && c->IsWindowVisible() ? 5 : 0;
            if (c)
                c->ShowWindow(SW_HIDE);
        }
    }
}

void CSLW300Dlg::MoveRightClickMark()
{
    if (!m_dlgPickCursor.GetSafeHwnd())
        return;
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    const BOOL keepZ = m_nScreen == 2 && m_nMode == 2;
    ::SetWindowPos(m_dlgPickCursor.m_hWnd, nullptr, cursor.x - 12, cursor.y - 12, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    // The mark is raised to topmost except on screen 2 in mode 2.
    if (!keepZ)
        ::SetWindowPos(m_dlgPickCursor.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// ---- resets ----

void CSLW300Dlg::CancelPointerStates()
{
    for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
        CShellDeviceInfo* r = m_arrDevices[i];
        if (!r)
            continue;
        // Only the dragging record ends its drag, in the way that fits the dragged window's kind.
        // The drag globals are then cleared.
        if (i == m_nDragDevice) {
            CWnd* dragged = m_hDraggedWindow && ::IsWindow(m_hDraggedWindow) ? CWnd::FromHandlePermanent(m_hDraggedWindow)
                                                                            : nullptr;
            if (dragged == &m_dlgToolBox)
                ::ReleaseCapture();
            else if (auto* bar = dynamic_cast<CDlgQuickToolBar*>(dragged))
                bar->PenUp(i);
            else if (dragged && (dragged == m_pSpotlight || dragged == m_pShade))
                static_cast<CDlgSpotShade*>(dragged)->EndDrag(r->m_ptPosition);
            else if (dragged == &m_dlgCaptureRange)
                m_dlgCaptureRange.EndDrag(i);
            else if (dragged)
                DeliverDragEnd(dragged, i, r->m_ptPosition);
            m_nDragDevice = -1;
            m_hDraggedWindow = nullptr;
            m_bDirectMove = 0;
            m_bPressedOnOwnWindow = 0;
        }
        // Every record loses its tap, hold, tip and target state and its pressed buttons. Touch
        // marks are hidden.
        r->m_bFirstTap = r->m_bLiftedNear = 0;
        r->m_hold = CShellDeviceInfo::HoldState{};
        r->m_pressAndHold = 0;
        r->m_nTipState = 0;
        r->m_nTarget = 0;
        ReleasePressedButtons(i);
        if (r->m_bTouch)
            if (CDlgCursor* c = r->Cursor())
                c->ShowWindow(SW_HIDE);
    }
}

void CSLW300Dlg::ReleaseAllContacts()
{
    for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
        CShellDeviceInfo* r = m_arrDevices[i];
        // Only records with the tip down are lifted, at the top-left of their mark or at (-1,-1).
        // BeginModalInterlude calls this first, so no stroke stays open under a modal dialog.
        if (!r || !r->m_nTipState)
            continue;
        POINT corner{-1, -1};
        if (CDlgCursor* c = r->Cursor()) {
            RECT wr;
            c->GetWindowRect(&wr);
            corner = POINT{wr.left, wr.top};
        }
        OnPenUp(i, corner);
        r->m_nTipState = 0;
    }
}
