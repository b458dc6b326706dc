// A stand-in for the main dialog in tests of panels and controls: settable state, a log of the calls panels make,
// a window that collects what is posted to the main dialog, the command callback, and routing helpers that press
// and release buttons for an input device the way the main dialog does for pen and touch input.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "board/panels/DeviceInfo.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "platform/window/AfxWnd.h"

class CDlgToolBoxBase;

class CFakeMainDialog : public IMainDialogServices {
public:
    // Registers itself as the main dialog; the destructor unregisters it.
    CFakeMainDialog();
    ~CFakeMainDialog() override;
    CFakeMainDialog(const CFakeMainDialog&) = delete;
    CFakeMainDialog& operator=(const CFakeMainDialog&) = delete;

    int GetMode() const override;
    int GetScreenKind() const override;
    int GetMouseState() const override;
    HWND GetMainWindow() const override;
    void GetScreenRect(RECT* rect) const override;

    // The tool box's calls, logged as "Name arg arg"; the device table, settings and eraser panel are the test's.
    void HideSubPanels() override;
    void ResetPanelButtons() override;
    void CloseQuickToolBars(int device) override;
    void ShowToolBoxMenu(int kind, int show) override;
    void SetCommandDeviceToLastInput() override;
    CMouseInfo* GetDeviceInfo(int device) override;
    BOOL GetDeviceToolButtons(int device, int* group, int* button) override;
    BOOL GetWhiteboardWindowRect(RECT* rect) const override;
    CWnd* GetEraserPanel() override;
    void RerenderCanvas() override;
    CMgrSettingData* GetSettings() override;
    // The canvases' and bars' questions, answered from the members below; calls logged.
    int GetColorDepth() const override { return m_nColorDepth; }
    BOOL HasTouchSupport() const override { return m_bTouchSupport; }
    BOOL IsCameraWindowOpened() const override { return m_bCameraOpened; }
    BOOL GetCameraImageSize(SIZE* size) const override;
    void SetActiveCanvas(int which) override;
    int GetLatestInputDevice() const override { return m_nLastInputDevice; }
    void SetPanelCommandDevice(int device) override { m_nCommandDevice = device; }
    int GetToolBoxMonitor() const override { return m_nToolBoxMonitor; }
    void SetToolWindowsTopMost() override;
    void UpdateDeviceCursors() override;
    HWND GetDevicePointerWindow(int device) const override { return device == 0 ? m_hPointer0 : nullptr; }
    void MoveDevicePointer(int device, POINT screen, BOOL fullScreen) override;
    void SetDevicePointerArrow(int device) override;
    void UpdateDevicePointerShape(int device) override;
    HWND m_hPointer0 = nullptr;
    int m_nColorDepth = 32;
    BOOL m_bTouchSupport = FALSE;
    BOOL m_bCameraOpened = FALSE;
    SIZE m_szCameraImage{0, 0};  // 0 x 0: no camera window
    int m_nActiveCanvas = 0;
    int m_nToolBoxMonitor = 1;

    // How many calls named so are in the log.
    int CountCalls(const std::string& name) const;

    // Installs the command callback with this dialog as context, as the main dialog does for every panel.
    void InstallIn(CDlgToolBoxBase& panel);
    static void PanelCommandCallback(void* context, COMMAND_DATA* command);

    // Routed input of a device at a screen point: the button under the point (or the given window) is pressed
    // with its routed flag set; the release goes to the button that device pressed; then the device's pressed
    // buttons are let go.
    void OnPenDown(int device, POINT screen);
    void OnPenDown(int device, CWnd* target, POINT screen);
    // Only the routed release of the button the device pressed, without letting go of it.
    void RouteRelease(int device, POINT screen);
    void OnPenUp(int device, POINT screen);
    // Lets go of the buttons the device (every device for -1) left pressed, and forgets them.
    void ReleasePressedButtons(int device);

    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    int m_nMode = 0;
    int m_nScreenKind = 0;
    int m_nMouseState = 1;
    RECT m_rcScreen{0, 0, 1024, 768};
    mutable std::vector<std::string> m_calls;
    std::vector<COMMAND_DATA> m_commands;
    std::vector<Posted> m_received;
    std::vector<CMouseInfo> m_devices;
    int m_nLastInputDevice = 0;
    int m_nCommandDevice = -1;
    RECT m_rcWhiteboard{0, 0, 0, 0};  // empty: the whiteboard has no window
    CWnd* m_pEraserPanel = nullptr;
    CMgrSettingData* m_pSettings = nullptr;

private:
    class Window;
    Window* m_pWindow = nullptr;
    std::map<int, HWND> m_pressed;  // device -> button it pressed
};
