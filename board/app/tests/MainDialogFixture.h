// The main dialog headless for a test: a private home and registry, the manual clock, one 1280 x 800 display, the
// built-in texts, and settings that skip the first-start questions. Start creates the dialog modeless.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "board/app/SLW300Dlg.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/base/PrivateDir.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Testing.h"

// Parametrised by the dialog subclass so a test can override its virtuals. Dialog must be
// constructible from a MainDialogContext and offer CreateModeless. Each test gets a fresh folder,
// environment, clock and display list in SetUp, and TearDown undoes them.
template <class Dialog>
class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HOME and the machine registry are pointed into the private folder before anything can
        // read them, so whatever the dialog saves lands there and is removed in TearDown.
        m_dir = MakePrivateTempDir(TempPrefix());
        ::setenv("HOME", (m_dir / "home").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir / "machine-registry").c_str(), 1);
        ::unsetenv("SLW_REGISTRY_DIR");
        std::filesystem::create_directories(m_dir / "home");
        // Under the manual clock, timers fire only when a test calls platform::clock::Advance;
        // time starts at 1000.
        platform::clock::UseManualClock(1000);
        std::vector<platform::display::DisplayDesc> displays(1);
        // Work area and full rect are the same, so nothing is taken off for a task bar.
        displays[0].rect = displays[0].work = RECT{0, 0, 1280, 800};
        displays[0].primary = true;
        platform::display::SetDisplays(displays);
        platform::window::testing::ResetInputState();
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        m_language.LoadDefaultTexts();
        // The global language points at the fixture's member; TearDown sets it back to nullptr
        // before that member is destroyed.
        SetUiLanguage(&m_language);
        m_settings.LastCheckedPrivacyStatementVersion = 1;
        m_settings.LastReserachUsageSituationVersion = 1;
        m_settings.LaunchMode = 0;
        // The context holds raw pointers to the fixture's members, so the dialog must not outlive
        // the fixture.
        m_context.settings = &m_settings;
        m_context.language = &m_language;
        m_context.messageBox = &m_box;
    }
    void TearDown() override
    {
        // The window is destroyed while the object still exists to handle its last messages.
        // GetSafeHwnd guards tests that never called Start or whose creation failed.
        if (m_dialog && m_dialog->GetSafeHwnd())
            m_dialog->DestroyWindow();
        m_dialog.reset();
        // Drains messages posted during destruction before the input state, displays and clock
        // they might use are reset.
        platform::window::testing::PumpMessages();
        platform::window::testing::ResetInputState();
        platform::display::ResetDisplays();
        platform::clock::UseRealClock();
        SetUiLanguage(nullptr);
        RemoveTreeNoFollow(m_dir);
    }
    // The private folder's name prefix.
    virtual const char* TempPrefix() const { return "main-dialog-test"; }
    // What a test sets on the dialog object before its window exists.
    virtual void BeforeCreate(Dialog& dialog) { (void)dialog; }
    // BeforeCreate runs between construction and CreateModeless, the only point where fields read
    // during window creation can be set. EXPECT rather than ASSERT lets the function still return
    // the reference when creation fails.
    Dialog& Start()
    {
        m_dialog = std::make_unique<Dialog>(m_context);
        BeforeCreate(*m_dialog);
        EXPECT_TRUE(m_dialog->CreateModeless());
        // Runs the messages that window creation posted, so the dialog is fully laid out when the
        // test gets it.
        platform::window::testing::PumpMessages();
        return *m_dialog;
    }

    std::filesystem::path m_dir;
    CMgrSettingData m_settings;
    CMgrLanguage m_language;
    CAppMessageBox m_box;
    MainDialogContext m_context;
    // Declared last, so it is destroyed before the context, message box, language and settings it
    // points to.
    std::unique_ptr<Dialog> m_dialog;
};
