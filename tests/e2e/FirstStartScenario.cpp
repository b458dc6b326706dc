// A new user's first start, answered with the mouse: the privacy question, the usage survey and the launch-mode
// choice, each found by its window's name and clicked where its layout puts the button, ending in the chosen
// mode with the answers kept. Then the Settings sheet a person opens next.
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "tests/e2e/UserSession.h"

namespace {

using namespace slwe2e;

// Dialog units to pixels at the screen's 96 dpi: the layer's base units are 6 x 13 pixels.
int DluX(int x) { return (x * 6 + 2) / 4; }
int DluY(int y) { return (y * 13 + 4) / 8; }

// The consent dialog's client area and its two buttons (the refusing one left, the accepting one right).
constexpr int kConsentCx = 309, kConsentCy = 109;
constexpr Point kRefuseCentre{155 + 35, 86 + 8}, kAcceptCentre{232 + 35, 86 + 8};
// The launch-mode choice: its two big buttons, the window sized to 550 x 280 pixels.
constexpr Point kDesktopCentre{30 + 72, 50 + 25}, kWhiteboardCentre{191 + 72, 50 + 25};

// Where the client area starts inside a dialog's window: the frame's side width and the caption above it.
struct Insets {
    int side = 0, top = 0;
};

Insets ConsentInsets(const Rect& r)
{
    const int side = (r.Width() - DluX(kConsentCx)) / 2;
    return {side, r.Height() - DluY(kConsentCy) - side};
}

Point At(const Rect& window, const Insets& in, Point dlu)
{
    return {window.left + in.side + DluX(dlu.x), window.top + in.top + DluY(dlu.y)};
}

struct Answers {
    const char* name;
    bool allowSurvey;
    LaunchMode mode;
};

const Answers kAnswers[] = {
    {"DeclineThenWhiteboard", false, LaunchMode::Whiteboard},
    {"AllowThenDesktop", true, LaunchMode::Desktop},
};

void PrintTo(const Answers& a, std::ostream* os) { *os << a.name; }

class FirstStart : public ::testing::TestWithParam<std::tuple<bool, Answers>> {};

TEST_P(FirstStart, AnsweredByClickingReachesTheChosenMode)
{
    const auto& [wm, answers] = GetParam();
    SessionOptions o;
    o.windowManager = wm;
    o.firstStart = true;
    UserSession s(o);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());

    // The privacy statement's question: Agree.
    const XWindow privacy = s.WaitForWindow("Privacy Statement", 60000);
    ASSERT_NE(privacy, 0u) << s.ProgramLog();
    const Rect pr = s.WindowRect(privacy);
    const Insets in = ConsentInsets(pr);
    ASSERT_GE(in.side, 0);
    ASSERT_GT(in.top, 0) << "a caption above the client area";
    const Point agree = At(pr, in, kAcceptCentre);
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{agree.x - 30, agree.y - 8, agree.x + 30, agree.y + 8}) > 20; },
                            20000))
        << "Agree is drawn" << s.Shot("privacy-no-agree");
    s.Shot("privacy");
    s.Click(agree.x, agree.y);

    // The usage survey, in the same place: Allow or Decline.
    const XWindow survey = s.WaitForWindow("Usage Survey", 20000);
    ASSERT_NE(survey, 0u) << "Agree moved on" << s.Shot("agree-did-nothing") << s.ProgramLog();
    EXPECT_EQ(s.FindWindow("Privacy Statement"), 0u);
    const Rect sr = s.WindowRect(survey);
    const Point answer = At(sr, ConsentInsets(sr), answers.allowSurvey ? kAcceptCentre : kRefuseCentre);
    ASSERT_TRUE(
        s.WaitUntil([&] { return s.InkIn(Rect{answer.x - 30, answer.y - 8, answer.x + 30, answer.y + 8}) > 20; },
                    20000))
        << s.Shot("survey-no-button");
    s.Shot("survey");
    s.Click(answer.x, answer.y);

    // The launch-mode choice.
    const XWindow chooser = s.WaitForWindow("Slatewise", 20000);
    ASSERT_NE(chooser, 0u) << "the survey's answer moved on" << s.Shot("survey-did-nothing") << s.ProgramLog();
    EXPECT_EQ(s.FindWindow("Usage Survey"), 0u);
    const Rect cr = s.WindowRect(chooser);
    EXPECT_EQ(cr.Width(), 550);
    EXPECT_EQ(cr.Height(), 280);
    const Point mode = At(cr, in, answers.mode == LaunchMode::Desktop ? kDesktopCentre : kWhiteboardCentre);
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{mode.x - 60, mode.y - 10, mode.x + 60, mode.y + 10}) > 50; },
                            20000))
        << s.Shot("chooser-no-button");
    s.Shot("launch-mode");
    s.Click(mode.x, mode.y);
    ASSERT_TRUE(s.WaitUntil([&] { return s.FindWindow("Slatewise") == 0; }, 20000))
        << "the choice moved on" << s.Shot("choice-did-nothing");

    const Rect middle{200, 200, 1700, 800};
    if (answers.mode == LaunchMode::Whiteboard) {
        ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.Shot("no-whiteboard") << s.ProgramLog();
        EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(middle, 0xFFFFFF, 24) == 0; }, 30000))
            << "the empty white page" << s.Shot("no-page");
    } else {
        // On the desktop there is no page: the tool box stands over what the screen showed (the bare root).
        EXPECT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{0, 900, 1920, 1080}, 0x000000, 24) > 5000; }, 60000))
            << s.Shot("no-tool-box");
        EXPECT_EQ(s.InkIn(middle, 0x000000, 24), 0) << "the desktop shows through";
        EXPECT_EQ(s.FindWindow("Untitled"), 0u) << "no whiteboard";
    }
    s.Shot("chosen-mode");
    EXPECT_TRUE(s.Running()) << s.ProgramLog();

    // The answers are kept: the questions do not come again.
    CMgrSettingData settings;
    settings.Load();
    EXPECT_EQ(settings.LaunchMode, answers.mode == LaunchMode::Desktop ? 0 : 1);
    CRegistryAccess store(HKEY_CURRENT_USER, SLW_SETTINGS_KEY);
    int privacyVersion = 0, surveyVersion = 0, surveyAnswer = -1;
    EXPECT_TRUE(store.ReadDWord(L"LastCheckedPrivacyStatementVersion", privacyVersion));
    EXPECT_TRUE(store.ReadDWord(L"LastReserachUsageSituationVersion", surveyVersion));
    EXPECT_TRUE(store.ReadDWord(L"ReserachUsageSituation", surveyAnswer));
    EXPECT_EQ(privacyVersion, 1);
    EXPECT_EQ(surveyVersion, 1);
    EXPECT_EQ(surveyAnswer, answers.allowSurvey ? 1 : 0);
}

// The Settings sheet from the Other tools panel: its Restore defaults button is whole, its left edge drawn inside
// the sheet instead of cut by the sheet's frame.
class SettingsSheet : public ::testing::TestWithParam<bool> {};

constexpr Point kOtherToolsButton{701, 1044};
constexpr Point kSettingsItem{744, 969};

TEST_P(SettingsSheet, RestoreDefaultsIsWholeInsideTheSheet)
{
    SessionOptions o;
    o.windowManager = GetParam();
    UserSession s(o);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.Start());
    ASSERT_NE(s.WaitForWindow("Untitled", 60000), 0u) << s.ProgramLog();
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{200, 200, 1700, 600}, 0xFFFFFF, 24) == 0; }, 30000));
    s.Click(kOtherToolsButton.x, kOtherToolsButton.y);
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(Rect{700, 940, 790, 1000}, 0xFFFFFF, 24) > 100; }, 10000))
        << "the Other tools panel" << s.Shot("no-panel");
    s.Shot("other-tools");
    s.Click(kSettingsItem.x, kSettingsItem.y);
    const XWindow sheet = s.WaitForWindow("Settings", 20000);
    ASSERT_NE(sheet, 0u) << s.Shot("no-settings");
    const Rect r = s.WindowRect(sheet);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 1920 && r.bottom <= 1080);
    // The buttons' row ends 6 dialog units above the client's bottom; its middle, just inside the left frame,
    // crosses the Restore defaults button's left border.
    const int rowBottom = r.bottom - DluY(9), rowTop = r.bottom - DluY(17);
    const Rect edge{r.left + 2, rowTop, r.left + 20, rowBottom};
    ASSERT_TRUE(s.WaitUntil([&] { return s.InkIn(edge, 0xF0F0F0, 24) >= (rowBottom - rowTop) * 8 / 10; }, 10000))
        << "the button's left border inside the sheet: " << s.InkIn(edge, 0xF0F0F0, 24) << " "
        << s.Shot("restore-clipped");
    s.Shot("settings");
    EXPECT_TRUE(s.Running());
}

INSTANTIATE_TEST_SUITE_P(, SettingsSheet, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

INSTANTIATE_TEST_SUITE_P(, FirstStart, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kAnswers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Openbox" : "NoWindowManager") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
