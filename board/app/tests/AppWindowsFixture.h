// Shared set-up of the whiteboard-window and check-message tests: the manual clock, two side-by-side displays, a
// private settings store, and a stand-in main dialog with a display selection and a screen area.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "board/panels/testing/FakeMainDialog.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "platform/base/PrivateDir.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace slwtest {

// A fake main dialog whose display selection comes from a plain field that tests may change; it
// starts at 1, the second display.
class CShellFakeMain : public CFakeMainDialog {
public:
    int GetDisplaySelection() const override { return m_nSelection; }
    int m_nSelection = 1;
};

class AppWindowsTest : public ::testing::Test {
protected:
    static constexpr int kDisplayWidth = 1024;
    static constexpr int kDisplayHeight = 768;

    void SetUp() override
    {
        // The clock is made manual, starting at 1000, so timing in the tests does not depend on
        // real time.
        platform::clock::UseManualClock(1000);
        std::vector<platform::display::DisplayDesc> displays;
        for (int i = 0; i < 2; ++i) {
            platform::display::DisplayDesc d;
            // The displays sit side by side: i = 1 gives {1024, 0, 2048, 768}. The work area is
            // the whole display.
            d.rect = RECT{i * kDisplayWidth, 0, (i + 1) * kDisplayWidth, kDisplayHeight};
            d.work = d.rect;
            d.primary = i == 0;
            displays.push_back(d);
        }
        platform::display::SetDisplays(displays);
        platform::window::testing::ResetInputState();
        // The settings and machine registry are pointed into the private directory, so each test
        // starts with its own empty store.
        m_dir = MakePrivateTempDir("app-windows-test");
        ::setenv("SLW_REGISTRY_DIR", (m_dir / "config").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir / "machine-registry").c_str(), 1);
        main_ = std::make_unique<CShellFakeMain>();
        main_->m_rcScreen = RECT{0, 0, kDisplayWidth, kDisplayHeight};
    }
    void TearDown() override
    {
        // Pending messages are handled before the main dialog is destroyed, and the shared state
        // is then reset in reverse order.
        platform::window::testing::PumpMessages();
        main_.reset();
        platform::window::testing::ResetInputState();
        platform::display::ResetDisplays();
        platform::clock::UseRealClock();
        RemoveTreeNoFollow(m_dir);
    }

    static CRegistryAccess Settings() { return CRegistryAccess(HKEY_CURRENT_USER, SLW_SETTINGS_KEY); }
    // ASSERT_TRUE here ends only this helper, not the calling test, but the failure is still
    // recorded.
    static void Put(LPCWSTR name, int value) { ASSERT_TRUE(Settings().WriteDWord(name, value)); }
    // An unreadable or missing value gives nullopt, so it is not confused with a stored 0.
    static std::optional<int> Get(LPCWSTR name)
    {
        int value = 0;
        if (!Settings().ReadDWord(name, value))
            return std::nullopt;
        return value;
    }
    static void Pump() { platform::window::testing::PumpMessages(); }

    std::filesystem::path m_dir;
    std::unique_ptr<CShellFakeMain> main_;
};

}  // namespace slwtest
