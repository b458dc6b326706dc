/*
 * Builds and runs the camera dialog: its in-memory template, camera list, layout, frame painting,
 * sizing and message routing. The constructor registers the template once per process.
 * OnInitDialog fills the combo box with cameras, where each item's data owns a heap-allocated
 * device path that ClearCameraList frees. It then sizes the window from the aspect setting, sets
 * up the button row from kCameraButtonTable, creates the recording indicator, picks a canvas and
 * starts the timers. Size and move handlers shift the children by the change in client size and
 * re-place the view, indicator and canvas, while OnTimer and WindowProc hand ids and messages on
 * to the class's other handlers.
 */
#include "board/camera/DlgCamera.h"

#include "board/camera/CameraModel.h"
#include "board/panels/CameraCanvas.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/DIB.h"
#include "board/services/DpiPlacement.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "board/services/WindowLangText.h"
#include "platform/camera/DeviceMonitor.h"
#include "platform/camera/SleepEvents.h"
#include "platform/gdi/AfxGdi.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/Graph.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/SessionNotify.h"

#include <vector>

// The last two entries, pan/tilt and drawing, have negative x values and are 64 wide, so they sit
// at a fixed distance from the picture's right edge. With an 800-wide picture, -114 gives 686 and
// -50 gives 750. Every other entry is 32 wide at a fixed left edge.
const CameraButtonEntry kCameraButtonTable[kCameraButtons] = {
    {1104, 408, 190, 811, 812, 810, 14, 32},   {1096, 409, 103, 829, 830, 828, 46, 32},
    {1094, 403, 188, 790, 791, 789, 78, 32},   {1095, 404, 189, 796, 797, 795, 110, 32},
    {1105, 413, 427, 825, 826, 824, 142, 32},  {1097, 407, 191, 808, 809, 927, 174, 32},
    {1106, 412, 428, 802, 800, 801, 206, 32},  {1107, 411, 429, 835, 836, 834, 238, 32},
    {1099, 400, 335, 832, 833, 831, 275, 32},  {1108, 410, 430, 814, 815, 813, 307, 32},
    {1100, 401, 336, 805, 803, 804, 339, 32},  {1109, 414, 431, 838, 839, 837, 376, 32},
    {1098, 406, 194, 819, 820, 818, 408, 32},  {1101, 402, 337, 822, 823, 821, 440, 32},
    {1111, 415, 432, 798, 799, 926, -114, 64}, {1110, 416, 433, 816, 817, 928, -50, 64},
};

namespace {

// These are the table indices of the two toggle buttons. They are also the only buttons that
// OnSize moves sideways (i >= kPanTiltIndex).
constexpr int kPanTiltIndex = 14;
constexpr int kDrawingIndex = 15;

// A negative x counts back from the picture's right edge. For example, x = -50 with a 640-wide
// picture gives 590, while a non-negative x is used as is.
int ButtonX(const CameraButtonEntry& entry, int pictureWidth)
{
    return entry.x < 0 ? pictureWidth + entry.x : entry.x;
}

// The video input devices as the enumerator lists them: {name, path} in enumeration order.
std::vector<camera::CameraListEntry> EnumerateVideoInputs(std::vector<std::shared_ptr<IMoniker>>* monikers)
{
    std::vector<camera::CameraListEntry> devices;
    std::vector<std::shared_ptr<IMoniker>> entries;
    // When enumeration fails, the result is empty and `monikers` is left untouched.
    if (CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &entries) != S_OK)
        return devices;
    for (const auto& entry : entries) {
        std::wstring name;
        std::wstring path;
        IPropertyBag* bag = entry->BindToStorage();
        bag->Read(L"FriendlyName", &name);
        bag->Read(L"DevicePath", &path);
        devices.push_back({name, path, 0});
        // The monikers are pushed in the same order as the devices, so monikers[i] binds
        // devices[i]. ClassifyCameraDevice relies on this pairing.
        if (monikers)
            monikers->push_back(entry);
    }
    return devices;
}

} // namespace

HRESULT FindUnconnectedPin(IBaseFilter* filter, PIN_DIRECTION direction, const WCHAR* name, IPin** pin)
{
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    if (!filter)
        return E_POINTER;
    for (int i = 0; i < filter->GetPinCount(); ++i) {
        IPin* candidate = filter->GetPin(i);
        PIN_INFO info{};
        // A pin whose info can't be read is skipped rather than ending the search.
        if (!candidate || FAILED(candidate->QueryPinInfo(&info)))
            continue;
        if (name && std::wstring(info.achName) != name)
            continue;
        if (info.dir != direction)
            continue;
        // A pin that already has a connection is passed over, so repeated calls walk on to the
        // next free pin of that direction.
        if (!candidate->ConnectedTo()) {
            *pin = candidate;
            return S_OK;
        }
    }
    return E_FAIL;
}

void RegisterCameraTemplates()
{
    // The lambda in this static initialiser runs once per process, and C++ makes that first run
    // thread-safe. Later calls only read the flag.
    static const bool registered = [] {
        using platform::window::DialogItemDesc;
        using platform::window::DialogTemplateDesc;
        DialogTemplateDesc t;
        // The sizes that follow are dialog units of the template. ResetLayout later replaces them
        // with pixel positions.
        t.style = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                  WS_MAXIMIZEBOX | DS_SHELLFONT;
        t.cx = 407;
        t.cy = 205;
        t.caption = L"Camera";
        auto add = [&t](const wchar_t* cls, const wchar_t* text, int id, DWORD style, short x, short y, short cx,
                        short cy) {
            DialogItemDesc item;
            item.className = cls;
            item.text = text;
            item.id = id;
            item.style = WS_CHILD | style;
            item.x = x;
            item.y = y;
            item.cx = cx;
            item.cy = cy;
            t.items.push_back(item);
        };
        // OK and Cancel are created without WS_VISIBLE, so they exist for the dialog's default
        // handling but are never shown.
        add(L"Button", L"OK", IDOK, 0, 0, 0, 50, 14);
        add(L"Button", L"CANCEL", IDCANCEL, 0, 0, 0, 50, 14);
        add(L"Static", L"", IDC_CAMERA_VIEW, WS_VISIBLE | SS_LEFT, 7, 7, 308, 116);
        add(L"ComboBox", L"", IDC_CAMERA_LIST, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 8, 128, 141, 65);
        add(L"Static", L"00:00", IDC_CAMERA_TIME, WS_VISIBLE | SS_LEFT, 160, 132, 48, 8);
        // Each table entry gets one owner-drawn button with a placeholder position. ResetLayout
        // moves it to its real place, and DoDataExchange binds it by the same control id.
        for (const CameraButtonEntry& b : kCameraButtonTable)
            add(L"Button", L"", b.control, WS_VISIBLE | BS_OWNERDRAW, 0, 140, 20, 20);
        add(L"Button", L"", 1102, 0, 0, 0, 20, 20);
        platform::window::RegisterDialogTemplate(IDD_CAMERA, t);
        return true;
    }();
    (void)registered;
}

CDlgCamera::CDlgCamera() : CDialog(IDD_CAMERA, nullptr)
{
    // The template must be registered before the dialog is created or run modally from IDD_CAMERA,
    // and doing it here covers every instance.
    RegisterCameraTemplates();
    // This grey brush paints the dialog background in OnCtlColor and is deleted in the destructor.
    m_hBackBrush = ::CreateSolidBrush(RGB(220, 220, 220));
}

CDlgCamera::~CDlgCamera()
{
    // Only the modal instance owns a canvas. Its window is destroyed before the object is deleted.
    if (m_pOwnCanvas) {
        if (CWnd* window = m_pOwnCanvas->GetWindow())
            window->DestroyWindow();
        delete m_pOwnCanvas;
        m_pOwnCanvas = nullptr;
    }
    m_pSleepWatcher.reset();
    m_pDeviceMonitor.reset();
    // The streaming threads end before the frame path's members go.
    if (m_pGraph)
        m_pGraph->Stop();
    m_pGraph.reset();
    m_pCaptureFilter.reset();
    // This frees the list's strings only if the combo window still exists. After OnDestroy has
    // emptied the list, it does nothing.
    ClearCameraList();
    if (m_hBackBrush)
        ::DeleteObject(m_hBackBrush);
}

INT_PTR CDlgCamera::DoModal()
{
    // The flag must be set before the base DoModal runs, because OnInitDialog reads it to choose
    // the modal canvas and the preview start.
    m_bModal = 1;
    return CDialog::DoModal();
}

void CDlgCamera::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CAMERA_VIEW, m_view);
    DDX_Control(dx, IDC_CAMERA_LIST, m_cmbCamera);
    DDX_Control(dx, IDC_CAMERA_TIME, m_stcTime);
    // Binding in table order makes m_buttons[i] the button of kCameraButtonTable[i]. The layout,
    // setup and FindCommandButton all assume this pairing.
    for (int i = 0; i < kCameraButtons; ++i)
        DDX_Control(dx, kCameraButtonTable[i].control, m_buttons[i]);
}

int CDlgCamera::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    // Under a right-to-left UI language the whole dialog is mirrored.
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

// The list's device records go with the window, however it is destroyed.
void CDlgCamera::OnDestroy()
{
    m_pDeviceMonitor.reset();
    if (m_pGraph)
        m_pGraph->Stop();
    // The combo box still has its window here, so each item's path string can be freed before the
    // children go.
    ClearCameraList();
    CDialog::OnDestroy();
}

BOOL CDlgCamera::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A dialog made from a template is attached after its WM_CREATE, so the mirroring is applied here too.
    if (UiLanguageIsRightToLeft() && !(GetExStyle() & WS_EX_LAYOUTRTL))
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    IMainDialogServices* main = GetMainDialog();
    // The picture is never mirrored.
    if (m_view.GetExStyle() & WS_EX_LAYOUTRTL)
        m_view.ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
    m_view.ModifyStyle(0, WS_CLIPCHILDREN);
    // A modal window on screen kind 1 loses its minimise box.
    if (m_bModal && main && main->GetScreenKind() == 1)
        ModifyStyle(WS_MINIMIZEBOX, 0);

    // This keeps the entry matching m_strDevicePath selected, but the next line then selects the
    // first entry whenever the list is not empty.
    EnumCameraDevices();
    if (m_cmbCamera.GetCount() > 0)
        m_cmbCamera.SetCurSel(0);
    if (main && main->GetSettings())
        m_nAspect = main->GetSettings()->CameraAspectRatio;
    ResetLayout();

    for (int i = 0; i < kCameraButtons; ++i) {
        const CameraButtonEntry& entry = kCameraButtonTable[i];
        CCustomButton& button = m_buttons[i];
        button.m_nCommandValue = entry.command;
        button.m_bCommandMode = TRUE;
        const CString tip = PanelText(static_cast<TextId>(entry.text));
        if (!tip.IsEmpty())
            button.SetTooltip(tip);
        button.m_nFlatStyle = CMFCButton::BUTTONSTYLE_NOBORDERS;
        // Only the pan/tilt and drawing buttons toggle, and both start untoggled.
        button.m_bToggle = i == kPanTiltIndex || i == kDrawingIndex;
        button.m_bToggled = FALSE;
        button.m_nImageId = entry.normal;
        button.m_nPressedImageId = entry.pressed;
        button.m_nDisabledImageId = entry.disabled;
        LoadPngResource(entry.normal, &button.m_pImage);
        LoadPngResource(entry.pressed, &button.m_pPressedImage);
        LoadPngResource(entry.disabled, &button.m_pDisabledImage);
    }

    // The recording indicator: a layered pop-up owned by the view, hidden until a recording runs.
    RECT client;
    GetClientRect(&client);
    // The indicator is a layered pop-up owned by the view, created hidden because it lacks
    // WS_VISIBLE.
    m_indicator.CreateEx(WS_EX_LAYERED, AfxWndClassName(), L"", WS_POPUP, client, &m_view, 0);
    // The 150×50 layer matches the 150×50 rectangle that PlaceIndicator gives the window.
    m_indicator.m_layer.Create(150, 50, 32);
    PlaceIndicator();

    // A modal window uses its own hidden canvas, while the non-modal one borrows the main dialog's
    // camera drawing canvas. Only the own canvas is deleted by the destructor.
    if (m_bModal && main) {
        m_pOwnCanvas = main->CreateCameraCanvas(this);
        if (m_pOwnCanvas) {
            if (CWnd* window = m_pOwnCanvas->GetWindow())
                window->ShowWindow(SW_HIDE);
            m_pCanvas = m_pOwnCanvas;
        }
    }
    if (m_bModal == 0 && main && !m_pCanvas)
        m_pCanvas = main->GetCameraDrawingCanvas();

    m_view.m_pOwner = this;
    m_view.m_bRunning = 1;
    m_view.InvalidateRect(nullptr, FALSE);
    m_view.m_bBusy = 0;
    m_view.InvalidateRect(nullptr, FALSE);

    ApplyFontsAndTitle();
    // OnSize and OnMove ignore events until this flag is set, so the resizes during setup
    // (ResetLayout's SetWindowPos) don't shift the children.
    m_bInitialised = 1;
    LayoutView();
    SetTimer(1, 100);
    if (m_bModal) {
        OnCbnSelchangeCamera();
        // Only a modal window starts the preview. It first applies the current selection, then
        // uses a zero-delay timer 0 to run OnPreviewStartTimer on the next timer message.
        SetTimer(0, 0);
    }
    ResetToolStates(0);
    m_stcTime.ShowWindow(SW_HIDE);
    m_view.m_bPanDragAllowed = 1;
    // The watcher posts suspend and resume to this window, where WindowProc routes them to
    // OnPowerBroadcast.
    m_pSleepWatcher = std::make_unique<platform::camera::SleepWatcher>(m_hWnd);
    m_pDeviceMonitor = std::make_unique<platform::camera::DeviceMonitor>();
    // 16. Session lock and unlock (logind's, where a system bus is there).
    ::WTSRegisterSessionNotification(m_hWnd, NOTIFY_FOR_THIS_SESSION);
    return TRUE;
}

BOOL CDlgCamera::ApplyFontsAndTitle()
{
    const CMgrLanguage* language = GetUiLanguage();
    if (language) {
        // The language's UI font goes to the dialog and to each child, with redraw requested.
        if (HFONT font = language->UiFont.GetSafeHandle()) {
            const LPARAM redraw = TRUE;
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
            m_view.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
            m_cmbCamera.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
            m_stcTime.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
            for (CCustomButton& b : m_buttons)
                b.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
        }
    }
    // The title's text id depends on capture mode.
    const TextId title = static_cast<TextId>(m_nCaptureMode ? 127 : 120);
    // Without a language object, the title falls back to PanelText and the call reports TRUE.
    if (language)
        return SetWindowLangText(*language, this, title);
    SetWindowText(PanelText(title));
    return TRUE;
}

// ---- devices and models -------------------------------------------------------------------------------------

void CDlgCamera::ClearCameraList()
{
    if (!m_cmbCamera.m_hWnd)
        return;
    // Each item's data is the std::wstring* allocated in EnumCameraDevices. These strings must be
    // freed before ResetContent drops the pointers.
    for (int i = 0; i < m_cmbCamera.GetCount(); ++i)
        delete reinterpret_cast<std::wstring*>(m_cmbCamera.GetItemData(i));
    m_cmbCamera.ResetContent();
}

int CDlgCamera::EnumCameraDevices()
{
    ClearCameraList();
    // The combo box shows the devices in OrderCameraList's order, each labelled by CameraListText.
    const auto list = camera::OrderCameraList(EnumerateVideoInputs(nullptr));
    int selected = -1;
    for (const auto& entry : list) {
        const int index = m_cmbCamera.AddString(camera::CameraListText(entry).c_str());
        m_cmbCamera.SetItemData(index, reinterpret_cast<DWORD_PTR>(new std::wstring(entry.path)));
        if (camera::SameDevicePath(entry.path, m_strDevicePath))
            selected = index;
    }
    // When the remembered device is no longer listed, its path is cleared, so later code sees no
    // selected camera.
    if (selected >= 0)
        m_cmbCamera.SetCurSel(selected);
    else
        m_strDevicePath.clear();
    return 0;
}

BOOL CDlgCamera::ClassifyCameraDevice(const std::wstring& path)
{
    const std::wstring previous = m_strDevicePath;
    // The path and model are reset first, so an empty or unlisted path leaves no device selected
    // and returns FALSE.
    m_strDevicePath.clear();
    m_nModelCode = -1;
    if (path.empty())
        return FALSE;
    std::vector<std::shared_ptr<IMoniker>> monikers;
    const auto devices = EnumerateVideoInputs(&monikers);
    // The old capture filter is released before the search, so it stays null when no device
    // matches.
    m_pCaptureFilter.reset();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (!camera::SameDevicePath(devices[i].path, path))
            continue;
        std::shared_ptr<IBaseFilter> filter;
        // A failed bind leaves the filter null, but the device is still classified and selected,
        // and TRUE is returned.
        if (monikers[i]->BindToObject(&filter) == S_OK)
            m_pCaptureFilter = filter;
        m_nModelCode = camera::ClassifyCameraModel(devices[i].path, devices[i].name);
        m_strDevicePath = path;
        IMainDialogServices* main = GetMainDialog();
        CMgrSettingData* settings = main ? main->GetSettings() : nullptr;
        // The audio notice is raised only outside capture mode, on a change of camera, when audio
        // recording is on and the new model doesn't record audio.
        if (!m_nCaptureMode && previous != path && settings && settings->RecordAudioOnOff &&
            !camera::ModelRecordsAudio(m_nModelCode))
            m_bAudioNotice = 1;
        return TRUE;
    }
    return FALSE;
}

BOOL CDlgCamera::IsSelectedCameraPresent()
{
    // The device list is enumerated afresh on each call.
    for (const auto& device : EnumerateVideoInputs(nullptr))
        if (camera::SameDevicePath(device.path, m_strDevicePath))
            return TRUE;
    return FALSE;
}

// ---- layout and painting -------------------------------------------------------------------------------------

void CDlgCamera::ResetLayout()
{
    // The window size comes from the picture plus margins. At 800×450, the layout is 828×558: a
    // 14-pixel margin on each side, and 108 below and above the picture for the list and button
    // rows.
    const int w = m_nAspect ? 640 : 800;
    const int h = m_nAspect ? 480 : 450;
    m_nPictureWidth = w;
    m_nPictureHeight = h;
    m_rcLayout = RECT{0, 0, w + 28, h + 108};
    RECT frame = m_rcLayout;
    ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
    // The framed size of that layout becomes the minimum track size that OnGetMinMaxInfo reports.
    m_nMinTrackWidth = frame.right - frame.left;
    m_nMinTrackHeight = frame.bottom - frame.top;
    // The dialog is hidden while it is resized and centred on the tool box's monitor. The children
    // are then shown at their places.
    SetWindowPos(nullptr, 0, 0, m_nMinTrackWidth, m_nMinTrackHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW | SWP_NOOWNERZORDER);
    if (IMainDialogServices* main = GetMainDialog())
        main->CenterWindowOnToolBoxMonitor(m_hWnd);
    const UINT show = SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOOWNERZORDER;
    m_view.SetWindowPos(nullptr, 14, 14, w, h, show);
    // The list and time sit 28 pixels below the picture, and the 32-high buttons 62 below it. With
    // h = 480, that is 508 and 542.
    m_cmbCamera.SetWindowPos(nullptr, 14, h + 28, 250, 20, show);
    m_stcTime.SetWindowPos(nullptr, 269, h + 28, 80, 16, show);
    for (int i = 0; i < kCameraButtons; ++i) {
        const CameraButtonEntry& entry = kCameraButtonTable[i];
        m_buttons[i].SetWindowPos(nullptr, ButtonX(entry, w), h + 62, entry.width, 32, show);
    }
    m_stcTime.ShowWindow(SW_HIDE);
}

void CDlgCamera::LayoutView()
{
    RECT rc;
    GetClientRect(&rc);
    // In full screen the view fills the client area. Otherwise it keeps 14-pixel margins on the
    // left, top and right and 94 pixels at the bottom for the controls.
    if (!m_bFullScreen)
        rc = RECT{14, 14, rc.right - 14, rc.bottom - 94};
    m_view.MoveWindow(&rc, FALSE);
    // Setting timer 15 again restarts its 100 ms wait, so a run of layouts leads to one
    // OnVideoPositionTimer after the last one.
    SetTimer(15, 100);
    PlaceIndicator();
    PlaceCanvas();
    InvalidateViewFrame();
}

RECT CDlgCamera::PictureRectOnScreen() const
{
    RECT r;
    m_view.GetWindowRect(&r);
    const bool ready = m_bDeviceReady && m_bPreviewRunning;
    // Until the device is ready and the preview runs, or while no video rectangle is known, the
    // default picture size is fitted into the view.
    if (!ready || ::IsRectEmpty(&m_rcVideo)) {
        RECT fit = CalcAspectFitRect(r.right - r.left, r.bottom - r.top, m_nPictureWidth, m_nPictureHeight);
        ::OffsetRect(&fit, r.left, r.top);
        return fit;
    }
    // m_rcVideo is in view coordinates, so it is offset by the view's screen origin.
    RECT video = m_rcVideo;
    ::OffsetRect(&video, r.left, r.top);
    return video;
}

void CDlgCamera::PlaceCanvas()
{
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return;
    const RECT picture = PictureRectOnScreen();
    if (!m_pCanvas)
        return;
    const bool ready = m_bDeviceReady && m_bPreviewRunning;
    int sourceW = m_nPictureWidth;
    int sourceH = m_nPictureHeight;
    // A live picture sets the source aspect. Otherwise the default picture size does.
    if (ready && !::IsRectEmpty(&picture)) {
        sourceW = picture.right - picture.left;
        sourceH = picture.bottom - picture.top;
    }
    RECT screen;
    main->GetScreenRect(&screen);
    int areaW = screen.right - screen.left;
    // Display selection 0 gives the page half the screen width.
    if (main->GetDisplaySelection() == 0)
        areaW /= 2;
    const RECT page = CalcAspectFitRect(areaW, screen.bottom - screen.top, sourceW, sourceH);
    int pageW = 0;
    int pageH = 0;
    m_pCanvas->GetPageSize(&pageW, &pageH);
    // The canvas page is resized only when its size changed, at the desktop's bit depth. The depth
    // is 0 when no screen DC is available.
    if (pageW != page.right - page.left || pageH != page.bottom - page.top) {
        HDC desktop = ::GetDC(nullptr);
        const int bits = desktop ? ::GetDeviceCaps(desktop, BITSPIXEL) : 0;
        if (desktop)
            ::ReleaseDC(nullptr, desktop);
        m_pCanvas->SetPageSize(page.right - page.left, page.bottom - page.top, bits);
    }
    // The canvas layer and window are then made to cover the picture's screen rectangle.
    m_pCanvas->ResizeLayer(picture.right - picture.left, picture.bottom - picture.top);
    if (CWnd* window = m_pCanvas->GetWindow()) {
        window->MoveWindow(&picture, TRUE);
        window->InvalidateRect(nullptr, TRUE);
    }
    InvalidateViewFrame();
}

BOOL CDlgCamera::PlaceIndicator()
{
    if (!m_indicator.m_hWnd)
        return FALSE;
    // When no recording runs, the indicator is hidden and the result of ShowWindow is returned.
    if (!m_bRecording)
        return m_indicator.ShowWindow(SW_HIDE);
    RECT rc;
    GetClientRect(&rc);
    // The indicator's bottom edge is 60 pixels above the client bottom in full screen and 94
    // otherwise. The rectangle is 150×50, 14 pixels in from the right.
    const int bottom = rc.bottom - (m_bFullScreen ? 60 : 94);
    RECT place{rc.right - 164, bottom - 50, rc.right - 14, bottom};
    ClientToScreen(&place);
    m_indicator.MoveWindow(&place, TRUE);
    m_indicator.InvalidateRect(nullptr, FALSE);
    // The indicator is shown without activation, and only while the dialog itself is visible.
    return m_indicator.ShowWindow(IsWindowVisible() ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CDlgCamera::RestackIndicator()
{
    if (!m_bRecording || !m_pCanvas || !m_pCanvas->GetWindow())
        return;
    // This puts the indicator directly behind the canvas window in the z-order, without moving,
    // sizing or activating it.
    m_indicator.SetWindowPos(m_pCanvas->GetWindow(), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

BOOL CDlgCamera::InvalidateViewFrame()
{
    if (!m_view.m_hWnd)
        return FALSE;
    RECT rc;
    m_view.GetWindowRect(&rc);
    ScreenToClient(&rc);
    ::InflateRect(&rc, 5, 5);
    InvalidateRect(&rc, FALSE);
    return TRUE;
}

void CDlgCamera::MoveChildBy(CWnd* child, int dx, int dy)
{
    RECT rc;
    child->GetWindowRect(&rc);
    ScreenToClient(&rc);
    ::OffsetRect(&rc, dx, dy);
    child->MoveWindow(&rc, TRUE);
    // The move is repainted at once, with erase, instead of waiting for the next WM_PAINT.
    child->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

CCustomButton* CDlgCamera::FindCommandButton(int command)
{
    // This is a linear search in table order. It returns nullptr when no row button carries the
    // command.
    for (int i = 0; i < kCameraButtons; ++i)
        if (kCameraButtonTable[i].command == command)
            return &m_buttons[i];
    return nullptr;
}

void CDlgCamera::EnableCommand(int command, BOOL on)
{
    if (CCustomButton* button = FindCommandButton(command); button && button->m_hWnd) {
        button->EnableWindow(on);
        button->InvalidateRect(nullptr, TRUE);
    }
    // The floating toolbar's button for the same command is kept in step, including its own
    // disabled flag.
    if (m_pToolbar && m_pToolbar->m_hWnd) {
        if (CToolBoxButton* button = m_pToolbar->FindButton(command)) {
            button->EnableWindow(on);
            button->m_bDisabled = !on;
            button->InvalidateRect(nullptr, TRUE);
        }
    }
}

void CDlgCamera::OnPaint()
{
    // A paint DC is still made when minimised, so the update region is validated.
    if (IsIconic()) {
        CPaintDC dc(this);
        return;
    }
    IMainDialogServices* main = GetMainDialog();
    CPaintDC dc(this);
    if (main && m_view.m_hWnd) {
        RECT rc;
        m_view.GetWindowRect(&rc);
        ScreenToClient(&rc);
        if (!::IsRectEmpty(&rc)) {
            ::InflateRect(&rc, 3, 3);
            // The frame is blue when active canvas 1 is current and grey otherwise.
            const COLORREF colour = main->GetActiveCanvas() == 1 ? RGB(50, 175, 255) : RGB(127, 127, 127);
            // The outline of a 5-pixel pen centred on the rectangle, as four bands.
            HBRUSH brush = ::CreateSolidBrush(colour);
            const RECT bands[4] = {{rc.left - 2, rc.top - 2, rc.right + 2, rc.top + 3},
                                   {rc.left - 2, rc.bottom - 3, rc.right + 2, rc.bottom + 2},
                                   {rc.left - 2, rc.top - 2, rc.left + 3, rc.bottom + 2},
                                   {rc.right - 3, rc.top - 2, rc.right + 2, rc.bottom + 2}};
            for (const RECT& band : bands)
                ::FillRect(dc.m_hDC, &band, brush);
            ::DeleteObject(brush);
        }
    }
}

HBRUSH CDlgCamera::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    // Statics other than the time label get a black background, and the dialog itself gets the
    // grey brush. Anything else keeps the base class's brush.
    if (ctlColor == CTLCOLOR_STATIC && wnd && wnd->m_hWnd != m_stcTime.m_hWnd)
        return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    if (ctlColor == CTLCOLOR_DLG && wnd && wnd->m_hWnd == m_hWnd)
        return m_hBackBrush;
    return brush;
}

void CDlgCamera::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (!m_bInitialised)
        return;
    m_bMoving = 0;
    IMainDialogServices* main = GetMainDialog();
    // Minimising asks the main dialog to show its remembered panels.
    if (type == SIZE_MINIMIZED && main)
        main->ShowRememberedPanels();
    // Once the window is restored or maximised with the canvas on, timer 12 shows and places the
    // canvas after 300 ms.
    if ((type == SIZE_RESTORED || type == SIZE_MAXIMIZED) && m_bShowCanvas)
        SetTimer(12, 300);
    RECT client;
    GetClientRect(&client);
    // The shift is measured against the last client size. For example, widening the window by 100
    // moves the pan/tilt and drawing buttons right by 100, while the other children only follow
    // the height change.
    const int dx = client.right - m_rcLayout.right;
    const int dy = client.bottom - m_rcLayout.bottom;
    m_rcLayout = client;
    if (type != SIZE_MINIMIZED && (dx || dy)) {
        MoveChildBy(&m_cmbCamera, 0, dy);
        MoveChildBy(&m_stcTime, 0, dy);
        for (int i = 0; i < kCameraButtons; ++i)
            MoveChildBy(&m_buttons[i], i >= kPanTiltIndex ? dx : 0, dy);
    }
    m_nSizeType = type;
    LayoutView();
    // Only a restore puts the indicator back behind the canvas.
    if (type == SIZE_RESTORED)
        RestackIndicator();
    if (main && main->GetMainWindow())
        ::SendMessageW(main->GetMainWindow(), WM_CAMERA_SIZED, 0, 0);
    Invalidate(TRUE);
}

void CDlgCamera::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // The minimum comes from ResetLayout. The maximum is the screen size when the main dialog
    // exists.
    info->ptMinTrackSize = POINT{m_nMinTrackWidth, m_nMinTrackHeight};
    if (IMainDialogServices* main = GetMainDialog()) {
        RECT screen;
        main->GetScreenRect(&screen);
        info->ptMaxTrackSize = POINT{screen.right - screen.left, screen.bottom - screen.top};
    }
}

void CDlgCamera::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    if (!m_bInitialised)
        return;
    // This flag marks a move in progress. OnSize and OnExitSizeMove clear it.
    m_bMoving = 1;
    // A composited desktop lets the layered canvas follow a live move.
    if (m_pCanvas && m_pCanvas->GetWindow()) {
        const RECT picture = PictureRectOnScreen();
        m_pCanvas->GetWindow()->MoveWindow(&picture, TRUE);
    }
    InvalidateViewFrame();
    if (IMainDialogServices* main = GetMainDialog(); main && main->GetMainWindow())
        ::SendMessageW(main->GetMainWindow(), WM_CAMERA_MOVED, 0, 0);
}

void CDlgCamera::OnMoving(UINT side, LPRECT rect)
{
    CDialog::OnMoving(side, rect);
    // During a drag, the indicator is kept on the dialog.
    PlaceIndicator();
}

void CDlgCamera::OnExitSizeMove()
{
    m_bMoving = 0;
    CDialog::OnExitSizeMove();
}

void CDlgCamera::OnTimer(UINT_PTR idEvent)
{
    // Timers 0, 12 and 15 are handled here. Other ids go to the camera, recording and command
    // handlers in that order, and an id none of them claims reaches the base class.
    if (idEvent == 0) {
        OnPreviewStartTimer();
        return;
    }
    if (idEvent == 12) {
        // The canvas follows the window once the window is shown.
        KillTimer(12);
        if (m_bShowCanvas && IsWindowVisible()) {
            ShowCanvas(1);
            PlaceCanvas();
        }
        return;
    }
    if (idEvent == 15) {
        KillTimer(15);
        // Timer 15 is one-shot, so it is killed before its work runs.
        OnVideoPositionTimer();
        return;
    }
    if (OnCameraTimer(idEvent) || OnRecordingTimer(idEvent) || OnCommandTimer(idEvent))
        return;
    CDialog::OnTimer(idEvent);
}

BOOL CDlgCamera::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A selection change in the camera list is consumed here, so the base class never sees it.
    if (LOWORD(wParam) == IDC_CAMERA_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
        OnCbnSelchangeCamera();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CDlgCamera::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The commands' private messages are tried first. When one is claimed, its result is returned
    // and nothing below runs.
    if (LRESULT handled = 0; OnCommandMessage(message, wParam, lParam, &handled))
        return handled;
    switch (message) {
    case kWmPowerBroadcast:
        return OnPowerBroadcast(wParam, lParam);
    case WM_DEVICECHANGE:
        return OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam));
    case WM_CAMERA_VIEW_PAINT:
        RepaintVideo();
        return 0;
    case WM_CUSTOM_BUTTON_COMMAND: {
        // A custom button's command arrives as a click whose command is wParam and whose third
        // value is lParam.
        COMMAND_DATA command{static_cast<int>(wParam), kCommandValueClick, static_cast<int>(lParam)};
        OnToolCommand(&command);
        return 0;
    }
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

