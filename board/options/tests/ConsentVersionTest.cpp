// The start-up consent questions, the version box, and what the sheet, the consent dialog and the version box
// look like on the virtual screen.
#include "board/options/tests/OptionsFixture.h"

#include <sys/stat.h>

#include <vector>

#include "platform/base/FaultInjection.h"

using namespace optionstest;

namespace {

// Returns an empty string for a null window, so a lookup of a missing control ends in a failed
// text comparison, not a null dereference.
CString TextOf(CWnd* w)
{
    CString text;
    if (w)
        w->GetWindowText(text);
    return text;
}

// A recording opener first on PATH: every call appends its arguments to a log.
class RecordingOpener {
public:
    // The script prints each argument on its own line, so opening one URL appends exactly "url\n"
    // to the log, which is what the Log comparisons expect.
    explicit RecordingOpener(const std::filesystem::path& dir) : m_log(dir / "opened.log")
    {
        const auto bin = dir / "bin";
        std::filesystem::create_directories(bin);
        const auto script = bin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_log.string() << "'\n";
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        // An unset PATH is remembered as empty, so the destructor sets PATH to an empty string
        // rather than unsetting it.
        m_oldPath = path ? path : "";
        ::setenv("PATH", (bin.string() + ":" + m_oldPath).c_str(), 1);
    }
    // Restoring PATH keeps later tests from reaching the recording script; the script and its log
    // stay in dir.
    ~RecordingOpener() { ::setenv("PATH", m_oldPath.c_str(), 1); }
    std::string Log() const { return ReadBytes(m_log); }

private:
    std::filesystem::path m_log;
    std::string m_oldPath;
};

// Answers dialogs of the thread as they are activated: the next answer is posted to the dialog, its caption kept.
struct DialogAnswers {
    // The hook procedure is a plain static callback with no user pointer, so the live instance is
    // reached through this one static pointer. Each constructor overwrites it and each destructor
    // clears it, so only one DialogAnswers may be alive at a time.
    static DialogAnswers*& Current()
    {
        static DialogAnswers* current = nullptr;
        return current;
    }
    // The hook is installed for the current thread only, so only windows activated on the test's
    // own thread are seen.
    DialogAnswers() : hook(SetWindowsHookExW(WH_CBT, &Proc, nullptr, GetCurrentThreadId())) { Current() = this; }
    ~DialogAnswers()
    {
        UnhookWindowsHookEx(hook);
        Current() = nullptr;
    }
    // On every activation the caption is recorded, even when no answers are left. That is how an
    // empty captions list proves no dialog opened. Answers are used in order: with {IDOK,
    // IDCANCEL}, the first dialog activated gets IDOK and the second gets IDCANCEL. Posting puts
    // the command in the queue, so it is handled by the dialog's message loop after activation.
    static LRESULT Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        DialogAnswers* self = Current();
        if (self && code == HCBT_ACTIVATE) {
            auto h = reinterpret_cast<HWND>(wParam);
            wchar_t title[256] = {};
            GetWindowTextW(h, title, 256);
            self->captions.push_back(title);
            if (!self->answers.empty()) {
                PostMessageW(h, WM_COMMAND, static_cast<WPARAM>(self->answers.front()), 0);
                self->answers.erase(self->answers.begin());
            }
        }
        // With no current instance there is no hook handle to chain through, so 0 is returned.
        return self ? CallNextHookEx(self->hook, code, wParam, lParam) : 0;
    }
    HHOOK hook;
    std::vector<int> answers;
    std::vector<std::wstring> captions;
};

}  // namespace

// ---- consent ------------------------------------------------------------------------------------------------

TEST_F(OptionsTest, RefusingThePrivacyStatementStoresNothing)
{
    // Saving first makes the store file exist, so its bytes can be compared after each refusal.
    settings_->Save();
    const std::string before = ReadBytes(StoreFile());
    // There are two refusal routes: the Disagree button, and Escape pressed while focus sits on
    // the accept button. Both must end as IDCANCEL.
    const struct {
        const char* name;
        std::function<void(ScriptedConsent&)> refuse;
    } ways[] = {
        {"Disagree", [](ScriptedConsent& d) { d.Press(IDCANCEL); }},
        {"Escape", [](ScriptedConsent& d) {
             d.GetDlgItem(IDOK)->SetFocus();
             platform::window::testing::KeyDown(VK_ESCAPE);
             platform::window::testing::KeyUp(VK_ESCAPE);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ScriptedConsent dialog(settings_.get());
        dialog.m_nMode = 0;
        CString caption, accept, refuse;
        dialog.script = [&](ScriptedConsent& d) {
            caption = TextOf(&d);
            accept = TextOf(d.GetDlgItem(IDOK));
            refuse = TextOf(d.GetDlgItem(IDCANCEL));
            way.refuse(d);
        };
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(caption, L"Privacy Statement");
        EXPECT_EQ(accept, L"Agree");
        EXPECT_EQ(refuse, L"Disagree");
        // A refusal must leave both the in-memory version and the store file's bytes untouched.
        EXPECT_EQ(settings_->LastCheckedPrivacyStatementVersion, 0);
        EXPECT_EQ(ReadBytes(StoreFile()), before);
    }
}

TEST_F(OptionsTest, SurveyAnswersAreStoredAndReachTheCollector)
{
    // Each case pairs the button pressed with the consent value it must store and the result
    // DoModal must return.
    const struct {
        int press;
        int consent;
        INT_PTR result;
    } cases[] = {{IDOK, 1, IDOK}, {IDCANCEL, 0, IDCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        // Deleting the store file makes StoredDword see only what this case writes.
        std::filesystem::remove(StoreFile());
        settings_->LastReserachUsageSituationVersion = 0;
        // Consent starts at the opposite of the expected value, so an answer that is not stored
        // fails the check. For IDOK it starts at 0 and must become 1.
        settings_->ReserachUsageSituation = 1 - c.consent;
        CGAUsageSituation usage(settings_.get());
        // One queued event gives a nonzero count to compare against; a declined survey must bring
        // it to 0.
        usage.AddEvent(L"Func_Test", L"1");
        const size_t queued = usage.QueuedEventCount();
        ScriptedConsent dialog(settings_.get(), IDD_USER_CONSENT, &usage);
        dialog.m_nMode = 1;
        CString caption, upper;
        dialog.script = [&](ScriptedConsent& d) {
            caption = TextOf(&d);
            upper = TextOf(d.GetDlgItem(1053));
            d.Press(c.press);
        };
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(caption, L"Usage Survey");
        EXPECT_TRUE(upper.Find(L"Privacy Statement outlines") >= 0);
        // Both answers set the survey version to 1, so a refusal still counts as an answered
        // survey.
        EXPECT_EQ(settings_->LastReserachUsageSituationVersion, 1);
        EXPECT_EQ(settings_->ReserachUsageSituation, c.consent);
        EXPECT_EQ(StoredDword(L"LastReserachUsageSituationVersion"), 1);
        EXPECT_EQ(StoredDword(L"ReserachUsageSituation"), c.consent);
        EXPECT_EQ(usage.QueuedEventCount(), c.consent ? queued : 0u) << "a declined survey empties the queue";
    }
}

TEST_F(OptionsTest, UnwritableStoreKeepsTheAnswersForTheRunOnly)
{
    // The fault stays active for the whole test, so every store write in both modes fails.
    platform::fault::ScopedFault fault("registry-write");
    for (int mode : {0, 1}) {
        ScriptedConsent dialog(settings_.get());
        dialog.m_nMode = mode;
        dialog.script = [](ScriptedConsent& d) { d.Press(IDOK); };
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    // The answers still hold in memory, but a reload from the store shows neither version
    // recorded.
    EXPECT_EQ(settings_->LastCheckedPrivacyStatementVersion, 1);
    EXPECT_EQ(settings_->ReserachUsageSituation, 1);
    const auto fresh = Reload();
    EXPECT_EQ(fresh->LastCheckedPrivacyStatementVersion, 0);
    EXPECT_EQ(fresh->LastReserachUsageSituationVersion, 0);
}

TEST_F(OptionsTest, PrivacyLinkOpensTheStatementOfExactlyJapaneseAndTheDialogStays)
{
    // One opener serves all cases, so the log collects one line per click in case order.
    RecordingOpener opener(dir_.path());
    // Only the upper-case "JA" selects the Japanese file; the lower-case "ja" and "EN" both expect
    // the English one.
    const struct {
        const wchar_t* language;
        const char* file;
    } cases[] = {{L"JA", "Slatewise_PrivacyStatement_ja.html"}, {L"ja", "Slatewise_PrivacyStatement_en.html"},
                 {L"EN", "Slatewise_PrivacyStatement_en.html"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        settings_->Language = c.language;
        ScriptedConsent dialog(settings_.get());
        // The URL is the folder joined directly to the file name, so the trailing slash is part of
        // the expected path.
        dialog.m_strProgramFolder = L"/opt/slatewise/";
        bool stayed = false;
        dialog.script = [&](ScriptedConsent& d) {
            EXPECT_EQ(d.m_lnkPrivacy.GetURL(), CString(L"/opt/slatewise/") + CString(c.file));
            const RECT r = ScreenRectOf(d.m_lnkPrivacy.m_hWnd);
            // The click lands 5 pixels in from the link's left edge at half its height, so it
            // falls on the link itself.
            platform::window::testing::Click(r.left + 5, (r.top + r.bottom) / 2);
            platform::window::testing::PumpMessages();
            // The dialog must still exist and not be ended after the click; only then is it
            // cancelled.
            stayed = ::IsWindow(d.m_hWnd) && !platform::window::IsDialogEnded(d.m_hWnd);
            d.Press(IDCANCEL);
        };
        dialog.DoModal();
        EXPECT_TRUE(stayed);
    }
    EXPECT_EQ(opener.Log(), "/opt/slatewise/Slatewise_PrivacyStatement_ja.html\n"
                            "/opt/slatewise/Slatewise_PrivacyStatement_en.html\n"
                            "/opt/slatewise/Slatewise_PrivacyStatement_en.html\n");
}

TEST_F(OptionsTest, FirstStartAsksPrivacyThenSurveyAndARefusalEndsIt)
{
    {
        // The four blocks share settings_ and run in order. Each DialogAnswers is destroyed before
        // the next one is created, as the single Current pointer requires.
        DialogAnswers answers;
        answers.answers = {IDOK, IDCANCEL};
        // Accepting the statement and refusing the survey still returns true, with survey consent
        // stored as 0.
        EXPECT_TRUE(AskStartupConsent(settings_.get()));
        EXPECT_EQ(answers.captions, (std::vector<std::wstring>{L"Privacy Statement", L"Usage Survey"}));
        EXPECT_EQ(settings_->ReserachUsageSituation, 0);
    }
    {
        DialogAnswers answers;
        // No answers are queued here; a dialog would still be recorded, so an empty captions list
        // shows both were skipped.
        EXPECT_TRUE(AskStartupConsent(settings_.get()));
        EXPECT_TRUE(answers.captions.empty()) << "both answered: nothing is asked again";
    }
    {
        // An upgrade: the statement accepted, the survey pending.
        settings_->LastReserachUsageSituationVersion = 0;
        // Only the survey version is reset, so only the survey is asked.
        DialogAnswers answers;
        answers.answers = {IDOK};
        EXPECT_TRUE(AskStartupConsent(settings_.get()));
        EXPECT_EQ(answers.captions, (std::vector<std::wstring>{L"Usage Survey"}));
    }
    // A fresh settings object has no accepted statement. Refusing the first dialog returns false
    // and the survey is never shown.
    auto fresh = std::make_unique<CMgrSettingData>();
    DialogAnswers answers;
    answers.answers = {IDCANCEL};
    EXPECT_FALSE(AskStartupConsent(fresh.get()));
    EXPECT_EQ(answers.captions, (std::vector<std::wstring>{L"Privacy Statement"}));
}

// ---- version box --------------------------------------------------------------------------------------------

TEST_F(OptionsTest, VersionFontsKeepTheirPixelSize)
{
    // Each entry for 144 equals the entry for 96 times 96/144, rounded down: 161 becomes 107 and
    // 73 becomes 48. A DPI of 0 yields the same sizes as 96.
    EXPECT_EQ(CVersionInfoDlg::FontPointSizes(96), (std::array<int, 4>{161, 73, 102, 88}));
    EXPECT_EQ(CVersionInfoDlg::FontPointSizes(144), (std::array<int, 4>{107, 48, 68, 58}));
    EXPECT_EQ(CVersionInfoDlg::FontPointSizes(0), CVersionInfoDlg::FontPointSizes(96));
}

TEST_F(OptionsTest, VersionLinksFollowTheLanguage)
{
    // Only the licence link is clicked, so the log holds licence URLs alone; the privacy URL is
    // checked through GetURL.
    RecordingOpener opener(dir_.path());
    const struct {
        const wchar_t* language;
        const wchar_t* licence;
        const wchar_t* privacy;
    } cases[] = {
        {L"JA", L"file:/opt/slw/License/JA/License.txt", L"/opt/slw/Slatewise_PrivacyStatement_ja.html"},
        {L"EN", L"file:/opt/slw/License/EN/License.txt", L"/opt/slw/Slatewise_PrivacyStatement_en.html"},
    };
    for (const auto& c : cases) {
        settings_->Language = c.language;
        ScriptedVersion dialog(nullptr, settings_.get());
        dialog.m_strProgramFolder = L"/opt/slw/";
        RECT outer{};
        dialog.script = [&](ScriptedVersion& d) {
            outer = ScreenRectOf(d.m_hWnd);
            const RECT r = ScreenRectOf(d.m_lnkLicence.m_hWnd);
            platform::window::testing::Click(r.left + 5, r.top + 5);
            platform::window::testing::PumpMessages();
            EXPECT_EQ(d.m_lnkPrivacy.GetURL(), c.privacy);
            EXPECT_EQ(TextOf(&d), L"Version information");
            // The test expects pressing control 2482 to end the dialog with IDOK.
            d.Press(2482);
        };
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // The dialog's outer size must stay at 660 by 360 whatever the language.
        EXPECT_EQ(outer.right - outer.left, 660);
        EXPECT_EQ(outer.bottom - outer.top, 360);
    }
    EXPECT_EQ(opener.Log(), "file:/opt/slw/License/JA/License.txt\nfile:/opt/slw/License/EN/License.txt\n");
}

TEST_F(OptionsTest, VersionBoxIsCentredOnlyWhenTheMainDialogAsks)
{
    main_->m_rcScreen = RECT{0, 0, 1920, 1080};
    for (int centre : {0, 1}) {
        ScriptedVersion dialog(nullptr, settings_.get());
        dialog.m_nCenter = centre;
        RECT r{};
        dialog.script = [&](ScriptedVersion& d) {
            r = ScreenRectOf(d.m_hWnd);
            // The close box is reached through a system command, the same route the exit path
            // uses.
            d.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
        };
        dialog.DoModal();
        RECT monitor{};
        main_->GetToolBoxMonitorRect(&monitor);
        // Centred means the left and top edges sit at half the spare space. On a 1920 by 1080
        // monitor at the origin, that is (1920-660)/2 = 630 and (1080-360)/2 = 360.
        const bool centred = r.left == (monitor.right - monitor.left - 660) / 2 &&
                             r.top == (monitor.bottom - monitor.top - 360) / 2;
        EXPECT_EQ(centred, centre == 1);
    }
}

TEST_F(OptionsTest, ExitPathClosesTheVersionBoxThenTheSheet)
{
    // The main dialog's exit path, run from its own window: the version box, then the sheet, by class.
    class ExitPath : public CWnd {
    public:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // The exit sequence first closes the window of the version dialog class, then closes
            // the first top-level window that holds a child of the option page class. Each close
            // is recorded, so the order can be checked.
            if (message == WM_APP + 1) {
                if (HWND version = FindWindowW(SLW_VERSION_DIALOG_CLASS, nullptr)) {
                    closed.push_back("version");
                    ::SendMessageW(version, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
                HWND sheet = nullptr;
                // FindWindowExW searches direct children only. Returning FALSE stops the
                // enumeration at the first match.
                EnumWindows(
                    [](HWND top, LPARAM out) -> BOOL {
                        if (!FindWindowExW(top, nullptr, SLW_OPTION_PAGE_CLASS, nullptr))
                            return TRUE;
                        *reinterpret_cast<HWND*>(out) = top;
                        return FALSE;
                    },
                    reinterpret_cast<LPARAM>(&sheet));
                if (sheet) {
                    closed.push_back("sheet");
                    ::SendMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
        std::vector<std::string> closed;
    } exitPath;
    // A 1 by 1 popup gives the posted exit message a window on the test thread, to be handled
    // while a modal loop is pumping.
    ASSERT_TRUE(exitPath.CreateEx(0, L"Static", L"", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
    // ToolBarSize starts at 1, so the final check can tell whether the sheet applied a change.
    settings_->ToolBarSize = 1;
    ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
    sheet.script = [&](ScriptedSheet& s) {
        ScriptedSheet::Press(s.m_pageGeneral, 1032);
        // The message is posted, not sent, so it waits in the queue until pressing 1044 opens the
        // version box and its modal loop dispatches it.
        exitPath.PostMessage(WM_APP + 1, 0, 0);
        ScriptedSheet::Press(s.m_pageGeneral, 1044);  // the version box runs until the exit path closes it
    };
    sheet.ShowAndApply(0);
    EXPECT_EQ(exitPath.closed, (std::vector<std::string>{"version", "sheet"}));
    EXPECT_EQ(settings_->ToolBarSize, 1) << "the sheet ended as Cancel";
    // The main dialog must see exactly one registration and one clearing of the open version box,
    // and hold no pointer afterwards.
    EXPECT_EQ(main_->CountCalls("SetOpenVersionDialog set"), 1);
    EXPECT_EQ(main_->CountCalls("SetOpenVersionDialog none"), 1);
    EXPECT_EQ(main_->m_pOpenVersionDialog, nullptr);
    exitPath.DestroyWindow();
}

// ---- on the virtual screen ----------------------------------------------------------------------------------

namespace {

// A window's client area as the screen shows it, read once.
struct ClientPixels {
    explicit ClientPixels(HWND h)
    {
        RECT client;
        ::GetClientRect(h, &client);
        ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
        // In a mirrored window, the mapped left and right can come out swapped; min and max
        // restore a left-to-right rectangle.
        area = RECT{std::min(client.left, client.right), client.top, std::max(client.left, client.right),
                    client.bottom};
        // The screen is composed before reading, so the pixels reflect the latest drawing.
        platform::screen::Compose();
        platform::screen::ReadArea(area, {}, pixels);
    }
    // Coordinates are relative to the client area. Anything outside it reads as 0, which IsDark
    // treats as dark. The top byte is dropped, so values compare as 0xRRGGBB.
    uint32_t At(int x, int y) const
    {
        const int w = area.right - area.left;
        if (x < 0 || y < 0 || x >= w || y >= area.bottom - area.top)
            return 0;
        return pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFF;
    }
    RECT area{};
    std::vector<uint32_t> pixels;
};

// A colour is dark only when all three channels are below 0x80.
bool IsDark(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80 && (rgb & 0xFF) < 0x80;
}

// A radio button's box shows its dot only when checked.
bool ShowsMark(CWnd& radio)
{
    RECT client;
    radio.GetClientRect(&client);
    const ClientPixels shown(radio.m_hWnd);
    // The box is taken as 12 pixels tall and vertically centred; the 4 by 4 square at offsets 4 to
    // 7 is its middle. For a client height of 20, top is 4 and rows 8 to 11 are scanned.
    const int top = (client.bottom - 12) / 2;
    for (int y = top + 4; y < top + 8; ++y)
        for (int x = 4; x < 8; ++x)
            if (IsDark(shown.At(x, y)))
                return true;
    return false;
}

// A small screen, so that the pictures show the dialogs at their size.
void UseSmallScreen()
{
    // An 800 by 700 primary display with an empty work area.
    platform::display::DisplayDesc display;
    display.rect = RECT{0, 0, 800, 700};
    display.work = RECT{0, 0, 0, 0};
    display.primary = true;
    platform::display::SetDisplays({display});
}

}  // namespace

TEST_F(OptionsTest, GeneralPageOnScreenShowsTheMarksOfTheSettings)
{
    UseSmallScreen();
    // The values are chosen so that exactly one control of each pair in the list below shows its
    // mark.
    settings_->ToolBarSize = 0;
    settings_->ToolBarOrientation = 1;
    settings_->UseSlideshowTool = 1;
    settings_->AutoClearScreen = 1;
    settings_->LaunchMode = 0;
    ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
    sheet.script = [&](ScriptedSheet& s) {
        platform::window::testing::PumpMessages();
        platform::screen::Compose();
        EXPECT_TRUE(platform::screen::WritePng(PngDir() / "options-general.png"));
        const struct {
            int id;
            bool marked;
        } marks[] = {{1032, true}, {1033, false}, {1138, false}, {1139, true}, {1041, false}, {1042, true},
                     {1053, true}, {1054, false}, {1162, true}, {1163, false}};
        for (const auto& m : marks)
            EXPECT_EQ(ShowsMark(*s.m_pageGeneral.GetDlgItem(m.id)), m.marked) << m.id;
        // The remaining tabs are captured as pictures only; their content is not checked.
        for (int tab : {1, 2, 3, 4, 5}) {
            s.SetActivePage(tab);
            platform::window::testing::PumpMessages();
            platform::screen::Compose();
            EXPECT_TRUE(platform::screen::WritePng(PngDir() / ("options-tab" + std::to_string(tab) + ".png")));
        }
        s.Press(IDCANCEL);
    };
    sheet.ShowAndApply(0);
}

TEST_F(OptionsTest, ConsentDialogOnScreenHasRefuseLeftOfAccept)
{
    UseSmallScreen();
    ScriptedConsent dialog(settings_.get());
    // Mode 1 is the survey, as the picture name says.
    dialog.m_nMode = 1;
    RECT accept{}, refuse{};
    dialog.script = [&](ScriptedConsent& d) {
        platform::window::testing::PumpMessages();
        platform::screen::Compose();
        EXPECT_TRUE(platform::screen::WritePng(PngDir() / "consent-survey.png"));
        accept = ScreenRectOf(d.GetDlgItem(IDOK)->m_hWnd);
        refuse = ScreenRectOf(d.GetDlgItem(IDCANCEL)->m_hWnd);
        // The dialog must lack a system menu, so a close box cannot answer it.
        EXPECT_EQ(::GetWindowLongW(d.m_hWnd, GWL_STYLE) & WS_SYSMENU, 0) << "no close box";
        d.Press(IDCANCEL);
    };
    dialog.DoModal();
    // The refuse button must lie entirely to the left of the accept button.
    EXPECT_LT(refuse.right, accept.left);
}

TEST_F(OptionsTest, VersionBoxOnScreenIsWhiteWithThePictureFlippedForRightToLeft)
{
    UseSmallScreen();
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        // RightToLeft is reset after the loop, so later tests run left-to-right.
        language_.RightToLeft = rtl;
        ScriptedVersion dialog(nullptr, settings_.get());
        dialog.script = [&](ScriptedVersion& d) {
            platform::window::testing::PumpMessages();
            platform::screen::Compose();
            EXPECT_TRUE(platform::screen::WritePng(PngDir() / (rtl ? "version-rtl.png" : "version.png")));
            // The picture's board is blue, its pen orange at the right; mirrored, the pen is at the left.
            const ClientPixels shown(d.m_hWnd);
            // Orange here means a red above 0xC0, a green between 0x50 and 0xA0, and a blue below
            // 0x60.
            auto orange = [](uint32_t c) {
                return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0x50 && ((c >> 8) & 0xFF) < 0xA0 &&
                       (c & 0xFF) < 0x60;
            };
            EXPECT_EQ(shown.At(10, 10), 0xFFFFFFu) << "white ground";
            // Client pixel column 29 is expected to be white, as nothing is drawn left of the
            // picture.
            EXPECT_EQ(shown.At(29, 60), 0xFFFFFFu) << "nothing left of the picture";
            int orangeLeft = 0, orangeRight = 0;
            // Rows 46 to 93 are scanned in two strips 24 pixels wide, x 30 to 53 and x 54 to 77.
            // The orange pixels found in each strip show which side the pen is on.
            for (int y = 46; y < 94; ++y) {
                for (int x = 30; x < 54; ++x)
                    orangeLeft += orange(shown.At(x, y));
                for (int x = 54; x < 78; ++x)
                    orangeRight += orange(shown.At(x, y));
            }
            if (rtl) {
                EXPECT_GT(orangeLeft, 0);
                EXPECT_EQ(orangeRight, 0);
            } else {
                EXPECT_EQ(orangeLeft, 0);
                EXPECT_GT(orangeRight, 0);
            }
            d.Press(2482);
        };
        dialog.DoModal();
    }
    language_.RightToLeft = false;
}
