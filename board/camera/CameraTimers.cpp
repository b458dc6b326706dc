// The camera window's timers: the preview start, the zoom buttons of the maker's cameras (extension unit,
// button property, button helper) and their repeat, the device re-scan, resume, the adjustment panel check and
// the pan / tilt follow; the device-change message and the maker's viewer.
#include "board/camera/DlgCamera.h"

#include "board/panels/CameraCanvas.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrSettingData.h"
#include "filters/orbiscale/Orbiscale.h"
#include "platform/base/StrConv.h"
#include "platform/camera/HelperApps.h"
#include "platform/media/CameraControls.h"

#include <cstring>

namespace {

// The button unit of model 1 and the button property of model 6.
const GUID kModel1Unit = {0x5A215226, 0x3289, 0x4156, {0x89, 0x4A, 0x5C, 0x55, 0x7C, 0xDF, 0x96, 0x64}};
const GUID kModel6Buttons = {0x74183E0A, 0x5482, 0x481A, {0xB4, 0x02, 0x48, 0xB8, 0xB8, 0xC4, 0x9C, 0xC8}};

// ReadModel6Buttons maps its own bits onto these two values, so both readers feed timer 1 one bit
// layout.
constexpr int kButtonZoomIn = 0x02;
constexpr int kButtonZoomOut = 0x40;

// Gives the topology interface only when QueryInterface returns S_OK, and null for a null filter.
IKsTopologyInfo* TopologyOf(IBaseFilter* filter)
{
    void* p = nullptr;
    return filter && filter->QueryInterface(IID_IKsTopologyInfo, &p) == S_OK ? static_cast<IKsTopologyInfo*>(p)
                                                                              : nullptr;
}

// Wraps one node property call. The count of bytes returned is discarded, so only the HRESULT
// reports the outcome.
HRESULT Request(IKsControl* node, const GUID& set, ULONG id, ULONG flags, DWORD nodeId, void* data, ULONG length)
{
    KSP_NODE request{set, id, flags, nodeId, 0};
    ULONG returned = 0;
    return node->KsProperty(&request, sizeof(request), data, length, &returned);
}

} // namespace

BOOL CDlgCamera::OnDeviceChange(UINT, DWORD_PTR)
{
    // SetTimer with an existing id restarts it, so a burst of device-change messages leads to one
    // re-scan 50 ms after the last one.
    SetTimer(4, 50);
    return TRUE;
}

// Returns 0 when there is no running preview, no topology or a failed exchange. Returns -1 when no
// node supports the unit's set; timer 1 then turns to the button helper. Otherwise it returns the
// mask byte (0 to 255).
int CDlgCamera::ReadExtensionUnitButtons()
{
    IKsTopologyInfo* topology = m_bPreviewRunning ? TopologyOf(m_pCaptureFilter.get()) : nullptr;
    if (!topology)
        return 0;
    DWORD count = 0;
    topology->get_NumNodes(&count);
    std::shared_ptr<IKsControl> selected;
    DWORD node = 0;
    // The scan stops at the first node whose SETSUPPORT query succeeds.
    for (DWORD i = 0; i < count && !selected; ++i) {
        std::shared_ptr<IKsControl> control;
        if (topology->CreateNodeInstance(i, &control) != S_OK || !control)
            continue;
        if (Request(control.get(), kModel1Unit, 0, KSPROPERTY_TYPE_SETSUPPORT | KSPROPERTY_TYPE_TOPOLOGY, i, nullptr,
                    0) >= 0) {
            selected = control;
            node = i;
        }
    }
    if (!selected)
        return -1;
    BYTE select = 0x02;
    BYTE address[2] = {0x84, 0x01};
    BYTE mask = 0;
    const ULONG set = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
    const ULONG get = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    // Two writes and a read, in that order on the same node. Any step that does not return S_OK
    // gives 0, not -1.
    if (Request(selected.get(), kModel1Unit, 1, set, node, &select, 1) != S_OK ||
        Request(selected.get(), kModel1Unit, 2, set, node, address, 2) != S_OK ||
        Request(selected.get(), kModel1Unit, 2, get, node, &mask, 1) != S_OK)
        return 0;
    return mask;
}

// Always asks node 2 and never returns -1, so the helper fallback in timer 1 is reached only from
// the model 1 reader.
int CDlgCamera::ReadModel6Buttons()
{
    IKsTopologyInfo* topology = TopologyOf(m_pCaptureFilter.get());
    std::shared_ptr<IKsControl> control;
    if (!topology || topology->CreateNodeInstance(2, &control) != S_OK || !control)
        return 0;
    BYTE data[16] = {};
    if (Request(control.get(), kModel6Buttons, 10, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY, 2, data,
                sizeof(data)) != S_OK)
        return 0;
    // The zoom-in bit is tested first, so with both bits set only zoom in is reported.
    if (data[0] & 0x02)
        return kButtonZoomIn;
    if (data[0] & 0x04)
        return kButtonZoomOut;
    return 0;
}

BOOL CDlgCamera::FindCameraViewerApp(std::string* path, std::string* folder)
{
    std::string p, f;
    // Fails unless both the path and the folder come back non-empty. Either output pointer may be
    // null.
    if (!platform::camera::ViewerApp()->Find(&p, &f) || p.empty() || f.empty())
        return FALSE;
    if (path)
        *path = p;
    if (folder)
        *folder = f;
    return TRUE;
}

void CDlgCamera::RestartCameraViewerApp()
{
    // The viewer is restarted only if HandOverCamera remembered it. Both fields are cleared either
    // way.
    if (!m_strViewerPath.empty())
        platform::camera::ViewerApp()->Restart(m_strViewerPath);
    m_strViewerPath.clear();
    m_strViewerFolder.clear();
}

void CDlgCamera::HandOverCamera(BOOL show)
{
    if (show) {
        std::string path, folder;
        // The viewer is closed and remembered only when nothing is remembered yet, so a second
        // show cannot overwrite the path that hide will restart.
        if (m_strViewerPath.empty() && FindCameraViewerApp(&path, &folder)) {
            platform::camera::ViewerApp()->Close();
            m_strViewerPath = path;
            m_strViewerFolder = folder;
        }
        return;
    }
    // On hide the button helper is closed, the viewer restarted and the device path forgotten.
    auto helper = platform::camera::ButtonHelper();
    if (helper->Find())
        helper->Close();
    RestartCameraViewerApp();
    m_strDevicePath.clear();
}

void CDlgCamera::OnPreviewStartTimer()
{
    // The timer is one-shot: it is killed first and re-armed only when a retry is wanted.
    KillTimer(0);
    bool stopped = false;
    if (m_bRecording) {
        StopRecording();
        stopped = true;
        m_bMessage = 1;
        ShowRecordingSavedMessage(0);
        m_bMessage = 0;
    }
    bool asked = false;
    // m_bMessage is held during the drawing handling, so a device re-scan that fires meanwhile
    // skips HandleLostCamera.
    m_bMessage = 1;
    if (m_pCanvas && !m_pCanvas->IsPageEmpty()) {
        if (m_bPreviewRunning && m_pCanvas->IsModified()) {
            IMainDialogServices* main = GetMainDialog();
            CMgrSettingData* settings = main ? main->GetSettings() : nullptr;
            if (!settings || !settings->RecordSaveInputSetting) {
                asked = true;
                const int answer = ShowMessage(PanelText(static_cast<TextId>(449)), MB_ICONQUESTION | MB_YESNO, FALSE);
                // Only an explicit No, or a save that went on, lets the drawing go; a question that could not
                // be shown (0) keeps it for the retry.
                if (answer == IDYES) {
                    int saved = 1;
                    SaveStillImage(&saved);
                    if (saved)
                        ClearDrawing();
                } else if (answer == IDNO) {
                    ClearDrawing();
                }
            } else {
                int saved = 1;
                SaveStillImage(&saved);
                if (saved)
                    ClearDrawing();
            }
        } else {
            ClearDrawing();
        }
    }
    m_bMessage = 0;
    // A stopped recording or a shown question retries 2 s later instead of building the graph now.
    // For example, after Yes saves and clears the page, the next tick finds the page empty and
    // goes on to build.
    if (asked || stopped) {
        SetTimer(0, 2000);
        return;
    }
    TearDownPreviewGraph();
    // A newly chosen camera that records no sound says so once, through the main dialog's check message (which
    // the user can switch off); the toolbar takes no command meanwhile.
    if (m_bAudioNotice) {
        IMainDialogServices* main = GetMainDialog();
        if (main && m_pToolbar && m_pToolbar->m_hWnd) {
            m_pToolbar->EnableWindow(FALSE);
            CWnd* canvas = m_pCanvas ? m_pCanvas->GetWindow() : nullptr;
            main->ShowRecordingCheckMessage(canvas && canvas->m_hWnd ? canvas->m_hWnd : m_hWnd, 4, CString());
            if (m_pToolbar && m_pToolbar->m_hWnd)
                m_pToolbar->EnableWindow(TRUE);
            if (m_bPreviewRunning)
                return;
        }
    }
    m_bAudioNotice = 0;
    BuildPreviewGraph();
    // When the graph could not be built, the preview commands are disabled and the view is drawn
    // as stopped.
    if (!m_bPreviewRunning) {
        for (int command : {404, 403, 408, 409, 413, 414})
            EnableCommand(command, FALSE);
        m_view.m_bRunning = 0;
        m_view.InvalidateRect(nullptr, FALSE);
    }
    // Pairs with the suspension in OnCbnSelchangeCamera.
    if (m_pCanvas)
        m_pCanvas->SetStrokesSuspended(0);
}

BOOL CDlgCamera::OnCameraTimer(UINT_PTR id)
{
    // Returns TRUE for the ids handled here and FALSE for any other id.
    switch (id) {
    case 1: {
        // Only models 1 and 6 are polled. Other models keep a zero mask, so a timer 2 repeat stops
        // at its next tick.
        if (m_nModelCode != 1 && m_nModelCode != 6) {
            m_nButtonMask = 0;
            return TRUE;
        }
        // When there is no preview or the camera is gone, the last mask is left unchanged.
        if (!m_bPreviewRunning || !IsSelectedCameraPresent())
            return TRUE;
        int mask = m_nModelCode == 1 ? ReadExtensionUnitButtons() : ReadModel6Buttons();
        if (mask == -1) {
            auto helper = platform::camera::ButtonHelper();
            if (helper->Find()) {
                mask = helper->Query();
            } else if (m_strHelperStartedFor != m_strDevicePath) {
                // One start per selection, without waiting: a later poll finds its window.
                m_strHelperStartedFor = m_strDevicePath;
                CString folder = m_strProgramFolder;
                if (folder.IsEmpty())
                    GetModuleFolder(folder);
                // The helper is started with two arguments: a file under the program folder and
                // the device path, both converted to UTF-8.
                helper->Start({WideToUtf8(static_cast<const wchar_t*>(folder)) + "slwbm", WideToUtf8(m_strDevicePath)});
            }
        }
        // The mask is stored even when it is 0 or -1, because timer 2 compares it with the latched
        // mask.
        m_nButtonMask = mask;
        // The first tick of a press zooms once, latches the mask and arms timer 2 at 500 ms.
        // m_bRepeat blocks further first presses until timer 2 sees a change.
        if (mask != 0 && mask != -1 && !m_bRepeat) {
            const bool in = (mask & kButtonZoomIn) != 0, out = (mask & kButtonZoomOut) != 0;
            if (in && out)
                return TRUE; // both buttons: nothing
            m_nLatchedMask = mask;
            if (in)
                ZoomIn();
            else
                ZoomOut();
            m_bRepeat = 1;
            SetTimer(2, 500);
        }
        return TRUE;
    }
    case 2:
        // While the mask still equals the latched one, the zoom repeats every 150 ms. For example,
        // holding zoom in (0x02) gives one step, another after 500 ms, then one every 150 ms. Any
        // change, release to 0 included, ends the repeat.
        if (m_nButtonMask == m_nLatchedMask) {
            const int mask = m_nButtonMask;
            if (mask != 0) {
                if (!(mask & kButtonZoomIn))
                    ZoomOut();
                else if (!(mask & kButtonZoomOut))
                    ZoomIn();
            }
            SetTimer(2, 150);
        } else {
            m_bRepeat = 0;
            KillTimer(2);
        }
        return TRUE;
    case 4: {
        KillTimer(4);
        // While hidden, the list is only refreshed and given a selection; no lost-camera or audio
        // check runs.
        if (!IsWindowVisible()) {
            EnumCameraDevices();
            if (m_cmbCamera.GetCurSel() < 0 && m_cmbCamera.GetCount() > 0)
                m_cmbCamera.SetCurSel(0);
            return TRUE;
        }
        // The path is copied before EnumCameraDevices runs, so HandleLostCamera compares against
        // the camera that was selected.
        const std::wstring remembered = m_strDevicePath;
        EnumCameraDevices();
        // A lost camera is handled first: a camera that takes its microphone along ends the recording as a
        // camera loss (384), and the audio check after it finds nothing recording.
        HandleLostCamera(remembered);
        CheckRecordingAudioDevice();
        return TRUE;
    }
    case 9:
        CheckAdjustmentPanel();
        return TRUE;
    case 14:
        KillTimer(14);
        // Nothing is rebuilt while hidden, and m_bStoppedBySuspend then stays set.
        if (IsWindowVisible()) {
            ClassifyCameraDevice(m_strDevicePath);
            BuildPreviewGraph();
            if (m_bStoppedBySuspend) {
                m_bMessage = 1;
                ShowRecordingSavedMessage(0);
                m_bMessage = 0;
                // After a recording that suspend stopped, command 401 is disabled and 400, 410 and
                // 406 are enabled.
                EnableCommand(401, FALSE);
                for (int command : {400, 410, 406})
                    EnableCommand(command, TRUE);
            }
            m_bStoppedBySuspend = 0;
        }
        return TRUE;
    case 16: {
        long pan = 0, tilt = 0;
        // Models 7 to 9 are read and driven through camera control. Other models are only read
        // from the Orbiscale filter; without it, both axes read 0.
        const bool camera = m_nModelCode >= 7 && m_nModelCode <= 9;
        if (camera) {
            CAMERA_PROPERTY_VALUE p{}, t{};
            m_cameraControl.GetProperty(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Pan, &p);
            m_cameraControl.GetProperty(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Tilt, &t);
            pan = p.nValue, tilt = t.nValue;
        } else {
            void* q = nullptr;
            if (m_pOrbiscaleFilter && m_pOrbiscaleFilter->QueryInterface(IID_IIPOrbiscale, &q) == S_OK) {
                int32_t x = 0, y = 0;
                static_cast<IIPOrbiscale*>(q)->GetPan(&x, &y);
                pan = x, tilt = y;
            }
        }
        // One axis per tick, pan first; an axis that stopped short of its target is given up where it is.
        if (pan == m_nPanTarget) {
            if (tilt == m_nTiltTarget) {
                KillTimer(16);
                return TRUE;
            }
            // An axis that has not moved since the last tick takes its current value as its
            // target. For example, with a target of 10 and tilt reading 6 twice, the target
            // becomes 6, and the next tick matches and stops the timer once pan also matches.
            if (tilt == m_nLastTilt)
                m_nTiltTarget = tilt;
            if (camera) {
                // The target is sent again on every tick until the axis reaches it.
                const CAMERA_PROPERTY_VALUE v{static_cast<int32_t>(m_nTiltTarget), CameraControl_Flags_Manual};
                m_cameraControl.SetProperty(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Tilt, &v);
            }
            m_nLastTilt = tilt;
        } else {
            if (pan == m_nLastPan)
                m_nPanTarget = pan;
            if (camera) {
                const CAMERA_PROPERTY_VALUE v{static_cast<int32_t>(m_nPanTarget), CameraControl_Flags_Manual};
                m_cameraControl.SetProperty(m_pCaptureFilter.get(), IID_IAMCameraControl, CameraControl_Pan, &v);
            }
            m_nLastPan = pan;
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The device re-scan's handling of a selected camera that is no longer listed (skipped while a message is up).
void CDlgCamera::HandleLostCamera(const std::wstring& remembered)
{
    // Skipped while a message is up or while the selected camera is still present.
    if (m_bMessage || IsSelectedCameraPresent())
        return;
    // This is read before TearDownPreviewGraph, so the question below is asked only for a camera
    // that had a graph.
    const bool hadGraph = m_pGraph != nullptr;
    if (IMainDialogServices* main = GetMainDialog())
        main->HideMagnifier(TRUE);
    for (int command : {404, 403, 408, 409, 413, 414})
        EnableCommand(command, FALSE);
    m_view.m_bRunning = 0;
    m_view.InvalidateRect(nullptr, FALSE);
    const bool recording = m_bRecording != 0;
    StopRecording();
    TearDownPreviewGraph();
    if (recording) {
        m_bMessage = 1;
        ShowRecordingSavedMessage(0);
        m_bMessage = 0;
    }
    m_bMessage = 1;
    // AskSaveDrawing is called without Cancel and without force, so the settings may save the
    // drawing without asking.
    AskSaveDrawing(FALSE, nullptr, FALSE);
    m_bMessage = 0;
    m_nModelCode = -1;
    const int count = m_cmbCamera.GetCount();
    if (count > 0) {
        bool stillListed = false;
        for (int i = 0; i < count; ++i) {
            const auto* path = reinterpret_cast<const std::wstring*>(m_cmbCamera.GetItemData(i));
            // An item counts as listed when the remembered path begins with that item's path.
            if (path && !path->empty() && remembered.compare(0, path->size(), *path) == 0)
                stillListed = true;
        }
        if (hadGraph && !stillListed) {
            m_bMessage = 1;
            const int answer =
                ShowMessage(PanelText(static_cast<TextId>(223)), MB_ICONQUESTION | MB_YESNO, FALSE);
            m_bMessage = 0;
            // Any answer but Yes, a suppressed box (0) included, selects the first item without
            // starting it.
            if (answer != IDYES) {
                m_cmbCamera.SetCurSel(0);
                return;
            }
        }
        // Otherwise the first item is started with the re-scan flag set, so the preview timer
        // fires after 100 ms instead of 2000.
        m_view.m_bRunning = 1;
        m_view.InvalidateRect(nullptr, FALSE);
        m_cmbCamera.SetCurSel(0);
        m_bRescan = 1;
        OnCbnSelchangeCamera();
    } else if (hadGraph) {
        // With an empty list, OnCbnSelchangeCamera takes its failure path and disables the
        // commands.
        OnCbnSelchangeCamera();
    }
}
