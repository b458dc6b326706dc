// KWFConverter's small dialogs headless: the folder box's OK follows its text, Restore Defaults and Cancel change
// nothing, OK with a missing folder stores the default; the password prompt's wordings and its three outcomes.
#include <algorithm>
#include "board/services/AppMessageBox.h"
#include "kwfconverter/ConverterDialogs.h"

#include "board/options/tests/UsageTestEnv.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "kwfconverter/ConverterSettings.h"
#include "platform/window/FileDialogs.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace usagetest {
namespace {

namespace fs = std::filesystem;
using platform::window::testing::PumpMessages;

// SetUp resets the displays and installs freshly loaded default texts as the UI language. TearDown
// removes that language first, so nothing keeps pointing at m_language after the test.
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
    // Reads at most 511 characters plus the terminator; longer text would come back cut.
    static CString Text(HWND dialog, int id)
    {
        wchar_t buffer[512] = {};
        ::GetDlgItemTextW(dialog, id, buffer, 512);
        return CString(buffer);
    }
    // Sends WM_COMMAND as the control itself would notify its parent, with the control's window as
    // LPARAM; the default code is a click.
    static void Command(HWND dialog, int id, int code = BN_CLICKED)
    {
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    // After setting the text it sends EN_CHANGE itself, so the dialog reacts as it would to
    // typing.
    static void SetText(HWND dialog, int id, const wchar_t* text)
    {
        ::SetDlgItemTextW(dialog, id, text);
        Command(dialog, id, EN_CHANGE);
    }
    // Keeps a picture of the screen when SLW_KEEP_CONVERTER_PNG names a file prefix.
    static void KeepPng(const char* suffix)
    {
        // Only writes a picture when the variable is set; the suffix is appended to its value.
        if (const char* keep = std::getenv("SLW_KEEP_CONVERTER_PNG"))
            platform::screen::WritePng(std::string(keep) + suffix);
    }

    CMgrLanguage m_language;
};

TEST_F(ConverterDialogsTest, TheFolderBoxStoresOnlyWhatOkConfirms)
{
    // The stored folder is set to an existing folder, so the dialog opens with a value other than
    // the default.
    CMgrConverterSettingData settings;
    settings.Load();
    // The default folder that Restore Defaults must put into the box.
    const CString kwf2(PathToWide(Documents() / "Slatewise" / "KWF2"));
    const fs::path chosen = m_dir.path() / "chosen";
    fs::create_directories(chosen);
    settings.SetSaveFolder(CString(PathToWide(chosen)));

    {
        kwfconverter::CDlgOutputSetting dialog(settings);
        ASSERT_TRUE(dialog.Create(kwfconverter::IDD_OUTPUT_SETTING, nullptr));
        const HWND h = dialog.m_hWnd;
        // The box opens with the stored folder.
        EXPECT_EQ(Text(h, kwfconverter::IDC_SAVE_FOLDER), CString(PathToWide(chosen)));
        EXPECT_EQ(Text(h, kwfconverter::IDC_OUTPUT_RESTORE_DEFAULTS), CString(L"Restore Defaults"));
        // An empty box disables OK, and any text, even one letter, enables it again.
        SetText(h, kwfconverter::IDC_SAVE_FOLDER, L"");
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(h, IDOK)));
        SetText(h, kwfconverter::IDC_SAVE_FOLDER, L"x");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(h, IDOK)));
        // Restore Defaults only changes the box; the Cancel check below shows the settings stay
        // untouched.
        Command(h, kwfconverter::IDC_OUTPUT_RESTORE_DEFAULTS);
        EXPECT_EQ(Text(h, kwfconverter::IDC_SAVE_FOLDER), kwf2);
        ::ShowWindow(h, SW_SHOW);
        PumpMessages();
        KeepPng("-output.png");

        // The browse button picks a folder in place of the text; a cancelled browse leaves the text alone.
        using Step = platform::window::testing::FileDialogStep;
        // The button is the box's next sibling.
        const HWND browse = ::GetWindow(::GetDlgItem(h, kwfconverter::IDC_SAVE_FOLDER), GW_HWNDNEXT);
        wchar_t caption[8] = {};
        ::GetWindowTextW(browse, caption, 8);
        ASSERT_STREQ(caption, L"...");
        RECT button{}, box{};
        ::GetWindowRect(browse, &button);
        ::GetWindowRect(::GetDlgItem(h, kwfconverter::IDC_SAVE_FOLDER), &box);
        // The box's right edge must not reach past the button's left edge.
        EXPECT_LE(box.right, button.left) << "the box makes room for its button";
        // Clicks the button's centre through the platform's mouse input, e.g. left 300 and right
        // 330 give x 315, then pumps messages so the click and the scripted file dialog are
        // handled.
        const auto clickBrowse = [&] {
            platform::window::testing::Click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
            PumpMessages();
        };
        // A cancelled browse must leave the restored default in the box.
        platform::window::testing::PushFileDialogScript({{Step::Cancel, L""}});
        clickBrowse();
        EXPECT_EQ(Text(h, kwfconverter::IDC_SAVE_FOLDER), kwf2);
        // The script opens m_dir, types "chosen" and confirms, optionally taking a picture before
        // OK.
        std::vector<Step> steps{{Step::Folder, m_dir.path().wstring()}, {Step::Name, L"chosen"}};
        if (const char* keep = std::getenv("SLW_KEEP_CONVERTER_PNG"))
            steps.push_back({Step::Png, PathToWide(std::string(keep) + "-browse.png")});
        steps.push_back({Step::Ok, L""});
        platform::window::testing::PushFileDialogScript(steps);
        clickBrowse();
        EXPECT_EQ(Text(h, kwfconverter::IDC_SAVE_FOLDER), CString(PathToWide(chosen)));
        // The box now shows the chosen folder, but the settings are only stored on OK, so Cancel
        // leaves them as they were.
        Command(h, IDCANCEL);
        EXPECT_EQ(settings.SaveFolder, CString(PathToWide(chosen))) << "Cancel changes nothing";
        dialog.DestroyWindow();
    }
    {
        kwfconverter::CDlgOutputSetting dialog(settings);
        ASSERT_TRUE(dialog.Create(kwfconverter::IDD_OUTPUT_SETTING, nullptr));
        // With the documents folder removed, the default must be created again.
        fs::remove_all(Documents() / "Slatewise");
        // OK with a folder that does not exist stores the default and creates it on disk.
        SetText(dialog.m_hWnd, kwfconverter::IDC_SAVE_FOLDER, PathToWide(m_dir.path() / "missing").c_str());
        Command(dialog.m_hWnd, IDOK);
        EXPECT_EQ(settings.SaveFolder, kwf2) << "a missing folder gives the default, created";
        EXPECT_TRUE(fs::is_directory(Documents() / "Slatewise" / "KWF2"));
        dialog.DestroyWindow();
    }
}

TEST_F(ConverterDialogsTest, MessagesSpeakTheLanguageOnEveryButtonWhereverTheSystemPutsThem)
{
    // Texts 517, 205, 206 and 207 get right-to-left strings. The cases below read them as the
    // caption and the Yes, No and OK captions.
    m_language.Texts[517] = L"\x05E1\x05DC\x05D9\x05D9\x05D8";
    m_language.Texts[205] = L"\x05DB\x05DF";
    m_language.Texts[206] = L"\x05DC\x05D0";
    m_language.Texts[207] = L"\x05D0\x05D9\x05E9\x05D5\x05E8";
    m_language.RightToLeft = true;
    // The button captions are taken from the language here, after the texts were replaced.
    LoadMessageBoxButtonCaptions(m_language);
    namespace t = platform::window::testing;
    const struct {
        UINT type;
        std::vector<std::pair<int, TextId>> buttons;
    } cases[] = {
        {MB_OK, {{IDOK, 207}}},  // even a plain box
        {MB_YESNO | MB_ICONQUESTION, {{IDYES, 205}, {IDNO, 206}}},
    };
    for (const auto& c : cases) {
        // The log is cleared so that it holds exactly the two boxes of this case.
        t::ClearMessageBoxLog();
        // log[0] is the converter's box and log[1] the same box straight from the system, shown
        // second.
        kwfconverter::ShowMessageBox(nullptr, L"Message", c.type);
        // The same box straight from the system, for where it stands.
        ::MessageBoxW(nullptr, L"Message", L"", c.type);
        const auto log = t::MessageBoxLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].caption, std::wstring(m_language.Texts[517]));
        // A right-to-left language adds both MB_RTLREADING and MB_RIGHT.
        EXPECT_EQ(log[0].type & (MB_RTLREADING | MB_RIGHT), UINT(MB_RTLREADING | MB_RIGHT));
        for (const auto& [id, text] : c.buttons) {
            // The lambda copies id, because a structured binding cannot be captured directly in
            // C++17.
            const auto found = std::find_if(log[0].buttons.begin(), log[0].buttons.end(),
                                            [id = id](const auto& b) { return b.first == id; });
            ASSERT_NE(found, log[0].buttons.end());
            EXPECT_EQ(found->second, std::wstring(m_language.Texts[text]));
        }
        // The converter's box must stand exactly where the system puts its own.
        EXPECT_EQ(log[0].rect.left, log[1].rect.left);
        EXPECT_EQ(log[0].rect.top, log[1].rect.top);
    }
}

// OK returns whatever was typed, even an empty password. Cancel gives kSkip and Exit gives kStop,
// both with an empty password, even when text was typed.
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
        // The label shows only the file's name, b.kwf, after a fixed first line.
        kwfconverter::CDlgPassword dialog(L"/home/user/lessons/b.kwf", c.wrong);
        ASSERT_TRUE(dialog.Create(kwfconverter::IDD_PASSWORD, nullptr));
        const HWND h = dialog.m_hWnd;
        EXPECT_EQ(Text(h, kwfconverter::IDC_PASSWORD_FILE), CString(L"The following file is encrypted.\nb.kwf"));
        const CString instructions = Text(h, kwfconverter::IDC_PASSWORD_TEXT);
        // A wrong password shows a single sentence. The first prompt starts with its entry
        // instruction and also explains how to stop.
        if (c.wrong) {
            EXPECT_EQ(instructions, CString(L"Password is incorrect. Enter the password again."));
        } else {
            EXPECT_EQ(instructions.Str().find(L"Enter the password and then click [OK]"), 0u) << instructions.Str();
            EXPECT_NE(instructions.Str().find(L"\nTo stop the conversion process"), std::wstring::npos);
        }
        // Only the first case, OK with a password, is pictured.
        if (!c.wrong && c.button == IDOK && *c.typed) {
            ::ShowWindow(h, SW_SHOW);
            PumpMessages();
            KeepPng("-password.png");
        }
        ::SetDlgItemTextW(h, kwfconverter::IDC_PASSWORD, c.typed);
        Command(h, c.button);
        // The outcome and password are read from the dialog's members after the button was
        // handled.
        EXPECT_EQ(dialog.m_outcome, c.outcome) << c.button;
        EXPECT_EQ(dialog.m_password, std::wstring(c.password)) << c.button;
        dialog.DestroyWindow();
    }
}

} // namespace
} // namespace usagetest
