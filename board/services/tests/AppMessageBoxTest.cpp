// The localised message box: caption, reading direction, relabelled buttons, centring, and the helpers.
#include <gtest/gtest.h>

#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/window/AfxWinApp.h"
#include "platform/window/Display.h"
#include "platform/window/OsVersion.h"
#include "platform/window/Testing.h"

namespace {

using platform::window::testing::MessageBoxRecord;

// Each test puts in its own language, displays, version profile and canned answers, and removes
// them all again afterwards.
class AppMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::window::testing::ResetInputState();
        // The box reads its texts through the registered UI language, so the fixture's table must
        // be registered before any box is shown.
        SetUiLanguage(&language_);
    }
    void TearDown() override
    {
        // Registration is cleared before language_ goes away with the fixture, so no later test
        // sees a pointer to it.
        SetUiLanguage(nullptr);
        platform::window::testing::ResetInputState();
        platform::display::ResetDisplays();
        platform::os::SetVersionProfile({});
    }
    void UseTexts(std::map<TextId, CString> texts, bool rtl)
    {
        language_.Texts = std::move(texts);
        language_.RightToLeft = rtl;
        // The button captions are loaded from the table here, so they must be reloaded after every
        // change of texts, or the box keeps the old words.
        LoadMessageBoxButtonCaptions(language_);
    }
    // Shows a box answered with `answer` and returns what it showed; also checks the state fields inside.
    MessageBoxRecord Show(UINT style, int force, int answer, int* result = nullptr)
    {
        // The responder runs while the box is open. That is the only time MessageBoxShowing must
        // be 1 and MessageBoxWindow must be the box itself.
        platform::window::testing::SetMessageBoxResponder([&, answer](const MessageBoxRecord& r) {
            EXPECT_EQ(app_.MessageBoxShowing, 1);
            EXPECT_EQ(app_.MessageBoxWindow, r.box);
            return answer;
        });
        const int got = app_.ShowMessageBox(nullptr, L"Message", style, force);
        if (result)
            *result = got;
        // After the box closes, both fields must be back to their idle values.
        EXPECT_EQ(app_.MessageBoxShowing, 0);
        EXPECT_EQ(app_.MessageBoxWindow, nullptr);
        auto log = platform::window::testing::MessageBoxLog();
        EXPECT_FALSE(log.empty());
        return log.empty() ? MessageBoxRecord{} : log.back();
    }
    static std::wstring Label(const MessageBoxRecord& r, int id)
    {
        for (const auto& [bid, text] : r.buttons)
            if (bid == id)
                return text;
        return L"<none>";
    }

    CMgrLanguage language_;
    CAppMessageBox app_;
};

// Right-to-left texts for the caption id 517 and the button ids 205 to 208 (Yes, No, OK, Cancel in
// the English table).
const std::map<TextId, CString> kHebrewLike = {
    {517, L"\x05E1\x05DC\x05D9\x05D9\x05D8"}, {205, L"\x05DB\x05DF"}, {206, L"\x05DC\x05D0"},
    {207, L"\x05D0\x05D9\x05E9\x05D5\x05E8"}, {208, L"\x05D1\x05D9\x05D8\x05D5\x05DC"}};

TEST_F(AppMessageBoxTest, RightToLeftQuestionShowsMirroredTextAndTheLanguagesWords)
{
    UseTexts(kHebrewLike, true);
    int result = 0;
    const MessageBoxRecord r = Show(MB_YESNO | MB_ICONQUESTION, 0, IDNO, &result);
    EXPECT_EQ(result, IDNO);
    EXPECT_EQ(r.caption, std::wstring(kHebrewLike.at(517)));
    // Both the right-to-left reading flag and right alignment must be set, not just one of them.
    EXPECT_EQ(r.type & (MB_RTLREADING | MB_RIGHT), static_cast<UINT>(MB_RTLREADING | MB_RIGHT));
    EXPECT_TRUE(r.exStyle & WS_EX_RTLREADING);
    EXPECT_EQ(Label(r, IDYES), std::wstring(kHebrewLike.at(205)));
    EXPECT_EQ(Label(r, IDNO), std::wstring(kHebrewLike.at(206)));
    // A Yes/No box has no OK button at all.
    EXPECT_EQ(Label(r, IDOK), L"<none>");
}

TEST_F(AppMessageBoxTest, RelabellingFollowsStyleAndForce)
{
    struct Case {
        const char* name;
        std::map<TextId, CString> texts;
        UINT style;
        int force;
        std::wstring okLabel;
    };
    const std::map<TextId, CString> english = {{517, L"Slatewise"}, {207, L"Okay"}, {208, L"Stop"}};
    const std::map<TextId, CString> without207 = {{517, L"Slatewise"}, {208, L"Stop"}};
    // The OK label stays the system's word only for a plain box that is not forced. An icon or
    // force=1 relabels it from id 207. When 207 is missing, the label is empty rather than falling
    // back to the system word.
    const std::vector<Case> cases = {
        {"plain box keeps the system word", english, MB_OK, 0, L"OK"},
        {"an icon relabels", english, MB_OK | MB_ICONWARNING, 0, L"Okay"},
        {"force relabels a plain box", english, MB_OK, 1, L"Okay"},
        {"a missing text gives an empty label", without207, MB_OK | MB_ICONERROR, 0, L""},
    };
    for (const auto& c : cases) {
        UseTexts(c.texts, false);
        const MessageBoxRecord r = Show(c.style, c.force, IDOK);
        EXPECT_EQ(Label(r, IDOK), c.okLabel) << c.name;
        EXPECT_EQ(r.caption, L"Slatewise") << c.name;
        EXPECT_EQ(r.type & MB_RTLREADING, 0u) << c.name;
    }
    // The Cancel button takes id 208, and the answer is passed through unchanged.
    UseTexts(english, false);
    const MessageBoxRecord r = Show(MB_OKCANCEL | MB_ICONWARNING, 0, IDCANCEL);
    EXPECT_EQ(Label(r, IDCANCEL), L"Stop");
    EXPECT_EQ(r.result, IDCANCEL);
}

TEST_F(AppMessageBoxTest, BoxIsCentredOnThePrimaryScreenBeforeTheMainWindowExists)
{
    platform::display::DisplayDesc left, primary;
    // A second display to the left, at negative coordinates, must not affect the centring.
    left.rect = RECT{-1280, 0, 0, 1024};
    primary.rect = RECT{0, 0, 1600, 900};
    primary.primary = true;
    platform::display::SetDisplays({left, primary});
    UseTexts({{517, L"Slatewise"}}, false);
    const MessageBoxRecord r = Show(MB_OK | MB_ICONERROR, 0, IDOK);
    const int w = r.rect.right - r.rect.left, h = r.rect.bottom - r.rect.top;
    // Centred on the primary display alone: with a box 400 wide, the left edge is (1600 - 400) / 2
    // = 600.
    EXPECT_EQ(r.rect.left, (1600 - w) / 2);
    EXPECT_EQ(r.rect.top, (900 - h) / 2);
}

TEST_F(AppMessageBoxTest, WithAMainWindowTheBoxGoesToTheToolBoxMonitor)
{
    CWinApp app;
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    app.m_pMainWnd = &main;
    HWND centred = nullptr;
    app_.CenterWindowOnToolBoxMonitor = [&](HWND box) {
        centred = box;
        RECT r;
        GetWindowRect(box, &r);
        // The tool box stands on a monitor left of the primary one.
        MoveWindow(box, -1000, 100, r.right - r.left, r.bottom - r.top, TRUE);
        return TRUE;
    };
    UseTexts({{517, L"Slatewise"}}, false);
    const MessageBoxRecord r = Show(MB_OK | MB_ICONWARNING, 0, IDOK);
    EXPECT_EQ(centred, r.box);
    EXPECT_EQ(r.rect.left, -1000);
    // The pointer is cleared because main is destroyed before app (locals go in reverse order), so
    // app never keeps a pointer to a destroyed window.
    app.m_pMainWnd = nullptr;
}

TEST_F(AppMessageBoxTest, CenterWindowWithoutWindowFails)
{
    EXPECT_FALSE(app_.CenterWindow(nullptr));
}

TEST_F(AppMessageBoxTest, OsVersionCodeTable)
{
    struct Case {
        DWORD major, minor;
        bool fails;
        int code;
    };
    // The code is major * 100 + minor, except 5.2, which gives 500, and 6.3 and above, which give
    // 10000. A failed version query gives -1.
    const Case cases[] = {{4, 0, false, 400}, {5, 0, false, 500}, {5, 1, false, 501}, {5, 2, false, 500},
                          {6, 0, false, 600}, {6, 1, false, 601}, {6, 2, false, 602}, {6, 3, false, 10000},
                          {10, 0, false, 10000}, {10, 0, true, -1}};
    for (const auto& c : cases) {
        platform::os::SetVersionProfile({c.major, c.minor, 1000, c.fails});
        EXPECT_EQ(GetOSVersionCode(), c.code) << c.major << "." << c.minor;
    }
}

TEST_F(AppMessageBoxTest, ModuleFolderTable)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;  // "keep" = output left as it was
    };
    // A drive path with backslashes, or a path with forward slashes, yields everything up to and
    // including its last separator. A UNC path, a drive-relative path and a bare name leave the
    // output as it was. The call returns TRUE in every case.
    const Case cases[] = {
        {L"C:\\Program Files\\Slatewise\\slwboard.exe", L"C:\\Program Files\\Slatewise\\"},
        {L"\\\\server\\share\\slwboard.exe", L"keep"},
        {L"C:slwboard.exe", L"keep"},
        {L"slwboard", L"keep"},
        {L"/opt/slatewise/bin/slwboard", L"/opt/slatewise/bin/"},
    };
    for (const auto& c : cases) {
        CString out(L"keep");
        EXPECT_TRUE(GetModuleFolderFromPath(CString(c.path), out));
        EXPECT_EQ(out, CString(c.expected)) << c.path;
    }
    CString folder;
    EXPECT_TRUE(GetModuleFolder(folder));
    EXPECT_FALSE(folder.IsEmpty());
    // The folder of the running module ends with a forward slash.
    EXPECT_EQ(folder.Right(1), CString(L"/"));
}

// A window procedure that passes every message to the default handling.
LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(AppMessageBoxTest, ForceForegroundRestoresAndActivatesTheLastPopup)
{
    WNDCLASSEXW wc;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = L"ForegroundTest";
    RegisterClassExW(&wc);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, L"ForegroundTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    HWND popup = CreateWindowExW(0, L"ForegroundTest", L"", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner.m_hWnd,
                                 nullptr, nullptr, nullptr);
    HWND foreign = platform::window::testing::CreateForeignWindow(L"OtherApp", L"", RECT{0, 0, 10, 10});
    // Another application takes the foreground and the owner is minimised, so ForceForeground must
    // both restore it and take the focus back.
    platform::window::testing::ActivateForeignApplication(foreign);
    owner.ShowWindow(SW_MINIMIZE);
    ForceForeground(&owner);
    EXPECT_FALSE(owner.IsIconic());
    // Activation goes to the owner's last active popup, not to the owner.
    EXPECT_EQ(GetForegroundWindow(), popup);
    DWORD timeout = 0;
    SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    EXPECT_EQ(timeout, 200000u) << "the lock time-out is put back";
    DestroyWindow(foreign);
    // A null window must be accepted; the test asks only that the call returns.
    ForceForeground(nullptr);
}

}  // namespace
