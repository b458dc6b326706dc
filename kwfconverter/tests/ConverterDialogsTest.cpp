// KWFConverter's small dialogs headless: the folder box's OK follows its text, Restore Defaults and Cancel change
// nothing, OK with a missing folder stores the default; the password prompt's wordings and its three outcomes.
#include "kwfconverter/ConverterDialogs.h"

#include "board/options/tests/UsageTestEnv.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "kwfconverter/ConverterSettings.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace usagetest {
namespace {

namespace fs = std::filesystem;
using platform::window::testing::PumpMessages;

class ConverterDialogsTest : public UsageTest {
  protected:
    void SetUp() override
    {
        UsageTest::SetUp();
        platform::display::ResetDisplays();
        m_language.LoadDefaultTexts();
        SetUiLanguage(&m_language);
    }
    void TearDown() override
    {
        SetUiLanguage(nullptr);
        UsageTest::TearDown();
    }
    static CString Text(HWND dialog, int id)
    {
        wchar_t buffer[512] = {};
        ::GetDlgItemTextW(dialog, id, buffer, 512);
        return CString(buffer);
    }
    static void Command(HWND dialog, int id, int code = BN_CLICKED)
    {
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    static void SetText(HWND dialog, int id, const wchar_t* text)
    {
        ::SetDlgItemTextW(dialog, id, text);
        Command(dialog, id, EN_CHANGE);
    }
    // Keeps a picture of the screen when SLW_KEEP_CONVERTER_PNG names a file prefix.
    static void KeepPng(const char* suffix)
    {
        if (const char* keep = std::getenv("SLW_KEEP_CONVERTER_PNG"))
            platform::screen::WritePng(std::string(keep) + suffix);
    }

    CMgrLanguage m_language;
};

TEST_F(ConverterDialogsTest, TheFolderBoxStoresOnlyWhatOkConfirms)
{
    CMgrConverterSettingData settings;
    settings.Load();
    const CString kwf2(PathToWide(Documents() / "Slatewise" / "KWF2"));
    const fs::path chosen = m_dir.path() / "chosen";
    fs::create_directories(chosen);
    settings.SetSaveFolder(CString(PathToWide(chosen)));

    {
        kwfconverter::CDlgOutputSetting dialog(settings);
        ASSERT_TRUE(dialog.Create(kwfconverter::IDD_OUTPUT_SETTING, nullptr));
        const HWND h = dialog.m_hWnd;
        EXPECT_EQ(Text(h, kwfconverter::IDC_SAVE_FOLDER), CString(PathToWide(chosen)));
        EXPECT_EQ(Text(h, kwfconverter::IDC_OUTPUT_RESTORE_DEFAULTS), CString(L"Restore Defaults"));
        SetText(h, kwfconverter::IDC_SAVE_FOLDER, L"");
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(h, IDOK)));
        SetText(h, kwfconverter::IDC_SAVE_FOLDER, L"x");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(h, IDOK)));
        Command(h, kwfconverter::IDC_OUTPUT_RESTORE_DEFAULTS);
        EXPECT_EQ(Text(h, kwfconverter::IDC_SAVE_FOLDER), kwf2);
        ::ShowWindow(h, SW_SHOW);
        PumpMessages();
        KeepPng("-output.png");
        Command(h, IDCANCEL);
        EXPECT_EQ(settings.SaveFolder, CString(PathToWide(chosen))) << "Cancel changes nothing";
        dialog.DestroyWindow();
    }
    {
        kwfconverter::CDlgOutputSetting dialog(settings);
        ASSERT_TRUE(dialog.Create(kwfconverter::IDD_OUTPUT_SETTING, nullptr));
        fs::remove_all(Documents() / "Slatewise");
        SetText(dialog.m_hWnd, kwfconverter::IDC_SAVE_FOLDER, PathToWide(m_dir.path() / "missing").c_str());
        Command(dialog.m_hWnd, IDOK);
        EXPECT_EQ(settings.SaveFolder, kwf2) << "a missing folder gives the default, created";
        EXPECT_TRUE(fs::is_directory(Documents() / "Slatewise" / "KWF2"));
        dialog.DestroyWindow();
    }
}

TEST_F(ConverterDialogsTest, ThePasswordPromptSaysWhichFileAndEndsInOneOfThreeWays)
{
    struct Case {
        bool wrong;
        int button;
        const wchar_t* typed;
        int outcome;
        const wchar_t* password;
    } cases[] = {
        {false, IDOK, L"p \"w \u00e9", kwfconverter::CDlgPassword::kOk, L"p \"w \u00e9"},
        {false, IDOK, L"", kwfconverter::CDlgPassword::kOk, L""},
        {true, IDCANCEL, L"typed", kwfconverter::CDlgPassword::kSkip, L""},
        {true, kwfconverter::IDC_PASSWORD_EXIT, L"typed", kwfconverter::CDlgPassword::kStop, L""},
    };
    for (const Case& c : cases) {
        kwfconverter::CDlgPassword dialog(L"/home/user/lessons/b.kwf", c.wrong);
        ASSERT_TRUE(dialog.Create(kwfconverter::IDD_PASSWORD, nullptr));
        const HWND h = dialog.m_hWnd;
        EXPECT_EQ(Text(h, kwfconverter::IDC_PASSWORD_FILE), CString(L"The following file is encrypted.\nb.kwf"));
        const CString instructions = Text(h, kwfconverter::IDC_PASSWORD_TEXT);
        if (c.wrong) {
            EXPECT_EQ(instructions, CString(L"Password is incorrect. Enter the password again."));
        } else {
            EXPECT_EQ(instructions.Str().find(L"Enter the password and then click [OK]"), 0u) << instructions.Str();
            EXPECT_NE(instructions.Str().find(L"\nTo stop the conversion process"), std::wstring::npos);
        }
        if (!c.wrong && c.button == IDOK && *c.typed) {
            ::ShowWindow(h, SW_SHOW);
            PumpMessages();
            KeepPng("-password.png");
        }
        ::SetDlgItemTextW(h, kwfconverter::IDC_PASSWORD, c.typed);
        Command(h, c.button);
        EXPECT_EQ(dialog.m_outcome, c.outcome) << c.button;
        EXPECT_EQ(dialog.m_password, std::wstring(c.password)) << c.button;
        dialog.DestroyWindow();
    }
}

} // namespace
} // namespace usagetest
