// The batch dialog headless with the real kwfconv: what a selection adds to the list, a batch with a converted
// file, a password prompt and a failed file, the end message, and the buttons while a batch runs.
#include "kwfconverter/KWFConverterDlg.h"

#include "board/options/tests/UsageTestEnv.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "kwfconverter/ConvToolUsage.h"
#include "kwfconverter/ConverterSettings.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"
#include "platform/window/FileDialogs.h"
#include "platform/window/MenuBar.h"
#include "platform/window/Screen.h"
#include "platform/window/SingleInstance.h"
#include "platform/window/Testing.h"
#include "testsupport/KwfTestUtil.h"

#include <atomic>
#include <thread>

namespace usagetest {
namespace {

namespace fs = std::filesystem;
using kwfconverter::CKWFConverterDlg;
using platform::window::testing::PumpMessages;

// SetUp prepares a private runtime root as the worker tests do, plus the UI language and an empty
// message-box log. m_settings is loaded here, so its output folder exists before any dialog is
// built.
class BatchDialogTest : public UsageTest {
  protected:
    void SetUp() override
    {
        UsageTest::SetUp();
        fs::create_directories(m_runtime);
        ::chmod(m_runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        ::setenv("LANG", "C.UTF-8", 1);
        platform::display::ResetDisplays();
        platform::window::testing::ClearMessageBoxLog();
        m_language.LoadDefaultTexts();
        SetUiLanguage(&m_language);
        m_settings.Load();
    }
    void TearDown() override
    {
        SetUiLanguage(nullptr);
        ::unsetenv("XDG_RUNTIME_DIR");
        UsageTest::TearDown();
    }
    // A one-page package, optionally encrypted with the given password.
    fs::path Package(const std::string& name, const std::string& password = "")
    {
        const fs::path src = m_dir.path() / ("src-" + name);
        kwftest::WriteFile(src / "page001.svg", kwftest::SimplePage(1));
        const fs::path archive = m_dir.path() / name;
        kwftest::ZipWithTool(src, {"page001.svg"}, archive, password);
        return archive;
    }
    // Serves the dialog's messages until its batch has ended, as its modal loop would.
    static void RunUntilIdle(CKWFConverterDlg& dialog)
    {
        while (dialog.Busy()) {
            MSG msg;
            if (::GetMessageW(&msg, nullptr, 0, 0) <= 0)
                break;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }

    fs::path m_runtime = m_dir.path() / "runtime";
    CMgrLanguage m_language;
    CMgrConverterSettingData m_settings;
};

TEST_F(BatchDialogTest, ASelectionAddsTenWholePathsAtMostOnceEach)
{
    // OK starts disabled while the list is empty.
    CKWFConverterDlg dialog(m_settings, nullptr, KWFCONV_PROGRAM, false);
    ASSERT_TRUE(dialog.Create(kwfconverter::IDD_KWFCONVERTER, nullptr));
    using namespace std::string_literals;
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDOK))) << "nothing to convert";

    // A single path is listed whole, even one ending in .kwf.kwf.
    dialog.AddSelection(L"/d/a.kwf.kwf"s);
    dialog.AddSelection(L"/d/a.kwf"s);
    // The s suffix keeps the embedded NULs. The selection is a folder followed by names, ended by
    // a double NUL, and a.kwf joins the list only once.
    dialog.AddSelection(L"/d/\0a.kwf\0b.kwf\0\0"s);
    dialog.UpdateControls();
    EXPECT_EQ(dialog.ListedFiles(), (std::vector<std::wstring>{L"/d/a.kwf.kwf", L"/d/a.kwf", L"/d/b.kwf"}));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDOK)));
    // Adding entries widens ListExtent beyond its empty value of 15, shown below after Clear.
    EXPECT_GT(dialog.ListExtent(), 15);

    // Twelve names in one selection; only the first ten, f1 to f10, are listed.
    std::wstring twelve = L"/e";
    twelve += L'\0';
    for (int i = 1; i <= 12; ++i) {
        twelve += L"f" + std::to_wstring(i) + L".kwf";
        twelve += L'\0';
    }
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kwfconverter::IDC_CLEAR_LIST, BN_CLICKED), 0);
    EXPECT_EQ(dialog.ListExtent(), 15);
    dialog.AddSelection(twelve);
    const std::vector<std::wstring> listed = dialog.ListedFiles();
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed.front(), L"/e/f1.kwf");
    EXPECT_EQ(listed.back(), L"/e/f10.kwf");

    // Select File through the open-file dialog, as a person would pick a file there.
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kwfconverter::IDC_CLEAR_LIST, BN_CLICKED), 0);
    kwftest::WriteFile(m_dir.path() / "lesson.kwf", "x");
    using Step = platform::window::testing::FileDialogStep;
    // The scripted open-file dialog opens m_dir, names lesson.kwf and confirms.
    platform::window::testing::PushFileDialogScript(
        {{Step::Folder, m_dir.path().wstring()}, {Step::Name, L"lesson.kwf"}, {Step::Ok, L""}});
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kwfconverter::IDC_SELECT_FILE, BN_CLICKED), 0);
    EXPECT_EQ(dialog.ListedFiles(), (std::vector<std::wstring>{(m_dir.path() / "lesson.kwf").wstring()}));

    // Several files picked at once join the list in the dialog's order.
    kwftest::WriteFile(m_dir.path() / "plan.kwf", "x");
    // lesson.kwf is already listed and stays once; plan.kwf is appended after it.
    platform::window::testing::PushFileDialogScript(
        {{Step::Folder, m_dir.path().wstring()}, {Step::Name, L"\"plan.kwf\" \"lesson.kwf\""}, {Step::Ok, L""}});
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kwfconverter::IDC_SELECT_FILE, BN_CLICKED), 0);
    EXPECT_EQ(dialog.ListedFiles(), (std::vector<std::wstring>{(m_dir.path() / "lesson.kwf").wstring(),
                                                               (m_dir.path() / "plan.kwf").wstring()}));

    // A choice too long for the 1,024-character result adds nothing.
    std::wstring many;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "a-rather-long-lesson-name-for-the-buffer-" + std::to_string(i) + ".kwf";
        kwftest::WriteFile(m_dir.path() / name, "x");
        many += L"\"" + fs::path(name).wstring() + L"\" ";
    }
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kwfconverter::IDC_CLEAR_LIST, BN_CLICKED), 0);
    platform::window::testing::PushFileDialogScript(
        {{Step::Folder, m_dir.path().wstring()}, {Step::Name, many}, {Step::Ok, L""}});
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kwfconverter::IDC_SELECT_FILE, BN_CLICKED), 0);
    EXPECT_TRUE(dialog.ListedFiles().empty());
    dialog.DestroyWindow();
}

TEST_F(BatchDialogTest, TheFileMenuSitsAboveTheWholeTemplateAndRunsItsCommands)
{
    CKWFConverterDlg dialog(m_settings, nullptr, KWFCONV_PROGRAM, false);
    ASSERT_TRUE(dialog.Create(kwfconverter::IDD_KWFCONVERTER, nullptr));
    HMENU bar = ::GetMenu(dialog.m_hWnd);
    ASSERT_NE(bar, nullptr);
    wchar_t text[64] = {};
    ::GetMenuStringW(bar, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"File");
    HMENU file = ::GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    const std::pair<UINT, const wchar_t*> items[] = {{kwfconverter::ID_FILE_SELECT, L"Select File..."},
                                                      {kwfconverter::ID_FILE_VERSION, L"Version information..."},
                                                      {kwfconverter::ID_FILE_EXIT, L"Exit"}};
    // Each File item has its id and text, and none is grayed while no batch runs.
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(::GetMenuItemID(file, static_cast<int>(i)), items[i].first);
        ::GetMenuStringW(file, i, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, items[i].second);
        EXPECT_EQ(::GetMenuState(file, i, MF_BYPOSITION) & MF_GRAYED, 0u);
    }
    // The bar takes room above the template: the lowest buttons still lie inside the client area.
    RECT client{}, exitButton{};
    ::GetClientRect(dialog.m_hWnd, &client);
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, IDCANCEL), &exitButton);
    ::MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&exitButton), 2);
    EXPECT_LE(exitButton.bottom, client.bottom);

    // File > Exit ends the dialog as the Exit button does.
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(kwfconverter::ID_FILE_EXIT, 0), 0);
    INT_PTR result = 0;
    EXPECT_TRUE(platform::window::IsDialogEnded(dialog.m_hWnd, &result));
    EXPECT_EQ(result, IDCANCEL);
    dialog.DestroyWindow();
}

TEST_F(BatchDialogTest, ABatchTakesConvertedFilesOffTheListAndEndsWithOneMessage)
{
    const fs::path plain = Package("plain.kwf");
    const fs::path locked = Package("locked.kwf", "pw");
    const fs::path broken = m_dir.path() / "broken.kwf";
    kwftest::WriteFile(broken, "no zip");

    CConvToolUsage usage([] { return 1; });
    // Unlike the other tests, this dialog gets a usage record and true as its last argument.
    CKWFConverterDlg dialog(m_settings, &usage, KWFCONV_PROGRAM, true);
    std::vector<bool> asked;
    std::vector<std::wstring> answers{L"wrong", L"pw"};
    // Replaces the password dialog. During the batch it checks that Clear List, Select File and
    // Version information are disabled while Exit stays active. It records whether the password
    // was called wrong, and answers "wrong", then "pw", both with kOk.
    dialog.m_passwordPrompt = [&](HWND, const std::wstring& path, bool wrong) {
        EXPECT_EQ(path, locked.wstring());
        EXPECT_TRUE(dialog.Busy());
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, kwfconverter::IDC_CLEAR_LIST)));
        HMENU file = ::GetSubMenu(::GetMenu(dialog.m_hWnd), 0);
        EXPECT_EQ(::GetMenuState(file, 0, MF_BYPOSITION) & MF_GRAYED, UINT(MF_GRAYED)) << "Select File...";
        EXPECT_EQ(::GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED, UINT(MF_GRAYED)) << "Version information...";
        EXPECT_EQ(::GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED, 0u) << "Exit";
        asked.push_back(wrong);
        const std::wstring answer = answers.front();
        answers.erase(answers.begin());
        return std::make_pair(int(kwfconverter::CDlgPassword::kOk), answer);
    };
    ASSERT_TRUE(dialog.Create(kwfconverter::IDD_KWFCONVERTER, nullptr));
    ::ShowWindow(dialog.m_hWnd, SW_SHOW);
    // The selection is the folder followed by three names, each after a NUL, ended by a final NUL.
    std::wstring selection = m_dir.path().wstring();
    for (const char* name : {"plain.kwf", "locked.kwf", "broken.kwf"}) {
        selection += L'\0';
        selection += fs::path(name).wstring();
    }
    selection += L'\0';
    dialog.AddSelection(selection);
    dialog.UpdateControls();
    // Away from the screen's corner, so that the frame's menu bar is in the picture too.
    ::SetWindowPos(dialog.m_hWnd, nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpMessages();
    if (const char* keep = std::getenv("SLW_KEEP_CONVERTER_PNG"))
        platform::screen::WritePng(std::string(keep) + "-batch.png");
    RECT title{};
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, kwfconverter::IDC_TITLE), &title);
    // Counts title pixels whose colour, with the top byte masked off, equals 0x033AA0; more than
    // 50 must match.
    int titlePixels = 0;
    for (int y = title.top; y < title.bottom; ++y)
        for (int x = title.left; x < title.right; ++x)
            titlePixels += (platform::screen::GetPixel(x, y) & 0xFFFFFF) == 0x033AA0;
    EXPECT_GT(titlePixels, 50) << "the title is drawn in its own blue";

    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(dialog.Busy());
    RunUntilIdle(dialog);

    // The prompt is shown twice: first as a plain request, then after the wrong password.
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    // Converted files leave the list; the broken file stays.
    EXPECT_EQ(dialog.ListedFiles(), (std::vector<std::wstring>{broken.wstring()})) << "the failed file stays";
    const auto boxes = platform::window::testing::MessageBoxLog();
    // The batch ends with a single warning box for the failure.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Failed to convert some files.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
    // Each output is named after its input, in the stored folder.
    EXPECT_TRUE(fs::exists(fs::path(m_settings.SaveFolder.Str()) / "plain.kwf2"));
    EXPECT_TRUE(fs::exists(fs::path(m_settings.SaveFolder.Str()) / "locked.kwf2"));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDOK)));
    dialog.DestroyWindow();
}

} // namespace
} // namespace usagetest

namespace usagetest {
namespace {

TEST_F(BatchDialogTest, TheDiagnosisSwitchShowsItsTextAsAnErrorAndEnds)
{
    // Headless, an unanswered box takes its default button and prints itself on standard error.
    const kwftest::RunResult run = kwftest::RunProgram(
        "/bin/sh", {"-c", "\"$0\" /DEBUGMSG:560 2>&1", KWFCONVERTER_PROGRAM}, m_dir.path(), "",
        {"SLW_BACKEND=headless", "HOME=" + (m_dir.path() / "home").string()});
    // The text is shown, but the main dialog's title never appears in the output.
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find("Conversion complete."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Convert kwf format files"), std::string::npos) << "no dialog: " << run.output;
}

} // namespace
} // namespace usagetest

namespace usagetest {
namespace {

TEST_F(BatchDialogTest, ASecondStartBringsTheFirstDialogForwardAndEnds)
{
    // The test plays the first instance: its lock and listener, and its dialog, minimised.
    CSingleInstance first("kwfconverter");
    ASSERT_TRUE(first.Acquire());
    CKWFConverterDlg dialog(m_settings, nullptr, KWFCONV_PROGRAM, false);
    ASSERT_TRUE(dialog.Create(kwfconverter::IDD_KWFCONVERTER, nullptr));
    first.SetTarget(dialog.m_hWnd);
    ::ShowWindow(dialog.m_hWnd, SW_SHOWMINIMIZED);

    std::atomic<bool> done{false};
    kwftest::RunResult second;
    // The second start runs on another thread. When it returns, done is set and WM_NULL is posted,
    // so the blocking GetMessageW below wakes and sees done.
    std::thread start([&] {
        second = kwftest::RunProgram(KWFCONVERTER_PROGRAM, {}, m_dir.path(), "", {"SLW_BACKEND=headless"});
        done = true;
        ::PostMessageW(dialog.m_hWnd, WM_NULL, 0, 0);
    });
    // The listener's request is a message sent to this thread's dialog: serve it while the second start waits.
    while (!done) {
        MSG msg;
        if (::GetMessageW(&msg, nullptr, 0, 0) <= 0)
            break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    start.join();
    EXPECT_EQ(second.exitStatus, 0);
    // The second start exits 0 after bringing the first dialog forward and showing it.
    EXPECT_FALSE(dialog.IsIconic()) << "the first dialog came forward";
    EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
    first.Release();
    dialog.DestroyWindow();
}

} // namespace
} // namespace usagetest

namespace usagetest {
namespace {

TEST_F(BatchDialogTest, ThePrivacyStatementIsAskedFirstAndARefusalEndsTheDialog)
{
    // Privacy version 0 asks the privacy statement first, and a refusal ends the dialog with
    // IDCANCEL. Accepting, with survey version 0, also asks the survey. With privacy version 1
    // only the survey is asked, and with both at 1 nothing is.
    struct Case {
        int privacyVersion;
        int surveyVersion;
        bool accept;
        std::vector<bool> asked; // true: the privacy statement, false: the survey
        bool ended;
    } cases[] = {
        {0, 0, false, {true}, true},
        {0, 0, true, {true, false}, false},
        {1, 0, true, {false}, false},
        {1, 1, true, {}, false},
    };
    for (const Case& c : cases) {
        m_settings.PrivacyVersion = c.privacyVersion;
        m_settings.SurveyVersion = c.surveyVersion;
        CKWFConverterDlg dialog(m_settings, nullptr, KWFCONV_PROGRAM, false);
        std::vector<bool> asked;
        // Replaces both prompts; the flag tells the privacy statement (true) from the survey
        // (false).
        dialog.m_consent = [&](HWND, bool privacy) {
            asked.push_back(privacy);
            return c.accept;
        };
        // The prompts run inside Create, so the dialog's end is checked right after it returns.
        ASSERT_TRUE(dialog.Create(kwfconverter::IDD_KWFCONVERTER, nullptr));
        INT_PTR result = 0;
        EXPECT_EQ(platform::window::IsDialogEnded(dialog.m_hWnd, &result), c.ended) << c.privacyVersion;
        if (c.ended) {
            EXPECT_EQ(result, IDCANCEL);
        }
        EXPECT_EQ(asked, c.asked) << c.privacyVersion << c.surveyVersion;
        dialog.DestroyWindow();
    }
}

} // namespace
} // namespace usagetest
