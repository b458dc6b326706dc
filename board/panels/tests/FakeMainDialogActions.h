// A stand-in for the main dialog's actions: every call logged, nothing done.
#pragma once

#include <string>
#include <vector>

#include <functional>
#include <map>

#include "board/panels/MainDialogActions.h"
#include "board/panels/PenInfo.h"

namespace slwtest {

// Registers itself through SetMainDialogActions for its whole lifetime and clears the registration
// when destroyed. Copying is deleted, so a copy's destructor cannot clear a registration the
// original still holds.
class CFakeMainDialogActions : public IMainDialogActions {
public:
    CFakeMainDialogActions() { SetMainDialogActions(this); }
    ~CFakeMainDialogActions() override { SetMainDialogActions(nullptr); }
    CFakeMainDialogActions(const CFakeMainDialogActions&) = delete;
    CFakeMainDialogActions& operator=(const CFakeMainDialogActions&) = delete;

    void ShowToolBoxMenu(int kind, int source) override
    {
        m_calls.push_back("ShowToolBoxMenu " + std::to_string(kind) + " " + std::to_string(source));
    }
    // The log line names the device only. The keep window goes to the optional hook, which lets a
    // test react inside the call.
    void CloseQuickToolBars(int device, HWND keep) override
    {
        m_calls.push_back("CloseQuickToolBars " + std::to_string(device));
        if (m_onCloseQuickToolBars)
            m_onCloseQuickToolBars(device, keep);
    }
    // An unknown device returns FALSE and leaves *tools untouched. A known one copies the stored
    // DEVICE_TOOLS into it.
    BOOL GetDeviceInfo(int device, DEVICE_TOOLS* tools) const override
    {
        const auto it = m_devices.find(device);
        if (it == m_devices.end())
            return FALSE;
        *tools = it->second;
        return TRUE;
    }
    void HideSubPanels() override { m_calls.push_back("HideSubPanels"); }
    void StartDocument(const CString& path, int kind) override
    {
        // Documents are kept with their path and kind, in addition to the logged line, so tests
        // can check the path.
        m_documents.push_back({path.Str(), kind});
        m_calls.push_back("StartDocument " + std::to_string(kind));
    }
    void ApplyBackgroundChoice(CWnd*, int kind, DWORD color) override { m_backgrounds.push_back({kind, color}); }
    // Always reports failure and moves nothing.
    BOOL CenterWindowOnToolBoxMonitor(HWND) override { return FALSE; }
    int GetLastInputDevice() const override { return m_nLastDevice; }
    int GetCurrentScreen() const override { return m_nScreen; }

    struct Document {
        std::wstring path;
        int kind;
    };
    struct Background {
        int kind;
        DWORD color;
    };
    std::vector<std::string> m_calls;
    std::vector<Document> m_documents;
    std::vector<Background> m_backgrounds;
    // Per-device answers for GetDeviceInfo, filled by the test beforehand.
    std::map<int, DEVICE_TOOLS> m_devices;
    std::function<void(int, HWND)> m_onCloseQuickToolBars;
    int m_nLastDevice = 0;
    int m_nScreen = 0;
};

}  // namespace slwtest
