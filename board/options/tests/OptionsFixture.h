// Shared set-up of the options tests: a private home with its settings store and documents folder, the manual
// clock, one 96-dpi display, the built-in English texts as the UI language, the program's pictures, a stand-in
// main dialog, and dialogs that run a test's script from inside their modal loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "board/options/DlgOptMainSheet.h"
#include "board/options/DlgUserConsentConfirmation.h"
#include "board/options/GAUsageSituation.h"
#include "board/options/OptionTemplates.h"
#include "board/options/VersionInfoDlg.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/audio/CaptureDevices.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/gdi/Resources.h"
#include "platform/registry/Registry.h"
#include "platform/system/LanguageId.h"
#include "platform/window/Clock.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace optionstest {

// A private message id in the application range that each Scripted dialog posts to itself; it must
// not clash with any other WM_APP message the wrapped dialogs handle.
constexpr UINT kRunScript = WM_APP + 0x77;

// A dialog that runs `script` once its modal loop is going; the script ends the dialog.
template <class Base>
class Scripted : public Base {
public:
    using Base::Base;
    // Called once with the dialog from inside its modal loop; it must end the dialog (a press of
    // OK or Cancel, or a close), or the loop keeps running. When empty, the posted message is
    // swallowed and nothing happens.
    std::function<void(Scripted&)> script;

    BOOL OnInitDialog() override
    {
        const BOOL result = Base::OnInitDialog();
        // Posting instead of calling defers the script until OnInitDialog has returned and the
        // modal loop pumps messages, so the script sees the dialog shown, with its first page
        // created.
        this->PostMessage(kRunScript, 0, 0);
        return result;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The script message is consumed here and never reaches the wrapped dialog's own
        // WindowProc.
        if (message == kRunScript) {
            if (script)
                script(*this);
            return 0;
        }
        return Base::WindowProc(message, wParam, lParam);
    }
    // A button of the dialog or of a page pressed as the user does.
    static void Press(CWnd& parent, int id)
    {
        // A missing id is silently ignored in this form. BM_CLICK is sent, not posted, so the
        // button's handler has run by the time Press returns.
        if (CWnd* button = parent.GetDlgItem(id))
            button->SendMessage(BM_CLICK, 0, 0);
    }
    void Press(int id)
    {
        // The member form fails the test and ends the dialog with IDABORT, so a wrong id cannot
        // leave the modal loop waiting for a script that already returned.
        if (!this->GetDlgItem(id)) {
            ADD_FAILURE() << "no button " << id;
            this->EndDialog(IDABORT);
            return;
        }
        Press(*this, id);
    }
};

using ScriptedSheet = Scripted<CDlgOptMainSheet>;
using ScriptedConsent = Scripted<CDlgUserConsentConfirmation>;
using ScriptedVersion = Scripted<CVersionInfoDlg>;

inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes; an unreadable or missing file yields an empty string.
    // Tests compare these bytes before and after to prove nothing was written.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OptionsTest : public ::testing::Test {
protected:
    // Every path the settings code reads is pointed into the per-test temporary folder, so each
    // test starts with an empty store and documents folder. The language texts are set as the UI
    // language before any settings or dialogs are made, because the dialogs load their texts when
    // they are created.
    void SetUp() override
    {
        ::setenv("HOME", (dir_.path() / "home").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (dir_.path() / "docs").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("SLW_REGISTRY_DIR", (dir_.path() / "config").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (dir_.path() / "machine-registry").c_str(), 1);
        // The four save folders below point here, so it must exist before a page checks them.
        std::filesystem::create_directories(dir_.path() / "docs");
        // The manual clock starts at 1000 and only moves when a test moves it.
        platform::clock::UseManualClock(1000);
        platform::display::ResetDisplays();
        platform::window::testing::ResetInputState();
        platform::window::testing::ClearMessageBoxLog();
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        platform::langid::SetSystemDefaultLangID(0x0409);
        language_.LoadDefaultTexts();
        SetUiLanguage(&language_);
        settings_ = std::make_unique<CMgrSettingData>();
        settings_->Language = L"EN";
        settings_->LanguageDefault = L"EN";
        for (CString* folder : {&settings_->SaveFilePathAnnotation, &settings_->SaveFilePathWhiteBoard,
                                &settings_->RecordSaveFilePath, &settings_->CameraImageSaveFilePath})
            *folder = (dir_.path() / "docs").wstring().c_str();
        main_ = std::make_unique<CFakeMainDialog>();
        main_->m_pSettings = settings_.get();
        // Registers the page templates after the main dialog exists, so every sheet a test creates
        // finds them.
        RegisterOptionTemplates();
    }
    void TearDown() override
    {
        // Pending posted messages are handled first, while the main dialog they may target still
        // exists; the global state set in SetUp is then undone.
        platform::window::testing::PumpMessages();
        main_.reset();
        SetUiLanguage(nullptr);
        platform::langid::SetSystemDefaultLangID(0);
        platform::window::testing::ResetInputState();
        platform::clock::UseRealClock();
    }

    std::filesystem::path StoreFile() const { return platform::registry::UserStorePath(); }
    // The settings as a fresh start reads them from the store.
    std::unique_ptr<CMgrSettingData> Reload() const
    {
        // A new object loading from the store, independent of settings_, so a test sees what was
        // actually persisted rather than what is in memory.
        auto fresh = std::make_unique<CMgrSettingData>();
        fresh->Load();
        return fresh;
    }
    int StoredDword(LPCWSTR name, int missing = -1) const
    {
        // The value starts as `missing` and comes back unchanged when ReadDWord does not set it,
        // so -1 by default marks an absent name.
        int value = missing;
        CRegistryAccess(HKEY_CURRENT_USER, SLW_SETTINGS_KEY).ReadDWord(name, value);
        return value;
    }
    static std::filesystem::path PngDir()
    {
        // The directory is created on each call so a test can write pictures there without
        // checking first.
        std::filesystem::create_directories(SLW_OPTIONS_PNG_DIR);
        return SLW_OPTIONS_PNG_DIR;
    }
    static RECT ScreenRectOf(HWND h)
    {
        RECT r{};
        ::GetWindowRect(h, &r);
        return r;
    }

    // Declared first, so it is destroyed last, after main_ and settings_ have let go of anything
    // inside the folder.
    slwtest::TempFolder dir_;
    CMgrLanguage language_;
    std::unique_ptr<CMgrSettingData> settings_;
    std::unique_ptr<CFakeMainDialog> main_;
};

}  // namespace optionstest
