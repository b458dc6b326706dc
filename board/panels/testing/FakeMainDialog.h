// A stand-in for the main dialog in tests of panels and controls: settable state, a log of the calls panels make,
// a window that collects what is posted to the main dialog, the command callback, and routing helpers that press
// and release buttons for an input device the way the main dialog does for pen and touch input.
#pragma once

#include <functional>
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

    // ---- the camera window's calls, logged like the tool box's ----
    ICameraCanvas* GetCameraDrawingCanvas() override { return m_pCameraCanvas; }
    ICameraCanvas* CreateCameraCanvas(CWnd* owner) override
    {
        m_calls.emplace_back("CreateCameraCanvas");
        return m_makeCameraCanvas ? m_makeCameraCanvas(owner) : nullptr;
    }
    int GetActiveCanvas() const override { return m_nActiveCanvas; }
    void SetActiveCanvas(int which) override
    {
        m_calls.push_back("SetActiveCanvas " + std::to_string(which));
        m_nActiveCanvas = which;
    }
    void UpdateUndoRedoButtons() override { m_calls.emplace_back("UpdateUndoRedoButtons"); }
    BOOL AreToolWindowsDisabled() const override { return m_bToolWindowsDisabled; }
    int ShowMessageBox(HWND owner, LPCWSTR text, UINT flags) override
    {
        m_calls.emplace_back("ShowMessageBox");
        return ::MessageBoxW(owner, text, L"", flags);
    }
    void CancelPointerStates() override { m_calls.emplace_back("CancelPointerStates"); }
    void EndScreenCanvasEditing() override { m_calls.emplace_back("EndScreenCanvasEditing"); }
    BOOL CenterWindowOnToolBoxMonitor(CWnd* window) override
    {
        m_calls.emplace_back("CenterWindowOnToolBoxMonitor");
        return window ? (window->CenterWindow(), TRUE) : FALSE;
    }
    void HideMagnifier(BOOL onlyCamera) override { m_calls.push_back("HideMagnifier " + std::to_string(onlyCamera)); }
    BOOL TakeTemporarySystemCursor() override
    {
        const BOOL was = m_bTemporarySystemCursor;
        m_bTemporarySystemCursor = FALSE;
        return was;
    }
    void HideSystemCursor(int device) override { m_calls.push_back("HideSystemCursor " + std::to_string(device)); }
    BOOL IsModalCameraRunning() const override { return m_bModalCameraRunning; }
    void BringToForeground() override { m_calls.emplace_back("BringToForeground"); }
    void ShowRememberedPanels() override { m_calls.emplace_back("ShowRememberedPanels"); }
    ICameraCanvas* m_pCameraCanvas = nullptr;
    std::function<ICameraCanvas*(CWnd*)> m_makeCameraCanvas;
    int m_nActiveCanvas = 0;
    BOOL m_bToolWindowsDisabled = FALSE;
    BOOL m_bTemporarySystemCursor = FALSE;
    BOOL m_bModalCameraRunning = FALSE;

private:
    class Window;
    Window* m_pWindow = nullptr;
    std::map<int, HWND> m_pressed;  // device -> button it pressed
};
