/*
 * Tests the slide-show bar and its control object on the SlideShowTest fixture. Each test builds a
 * bar with MakeBar, usually over a fake show window, drives it by direct calls, messages or
 * synthetic mouse input, and then pumps messages or advances the test clock. Results are read from
 * window rectangles, screen pixels, the settings registry and the calls logged by the fixture's
 * fake library, slwlang and keyboard. Library commands run on the bar's worker thread in real
 * time, so tests wait for them with WaitForCalls or FinishWorker.
 */
#include "board/slideshow/tests/SlideShowFixture.h"

#include "board/slideshow/SlideShowEvents.h"
#include "platform/window/Screen.h"

namespace slwtest {
namespace {

using platform::window::testing::AdvanceAndPump;
using platform::window::testing::PumpMessages;

// An 800 by 600 show window at (100,100); it is used both to open the fake show window and as the
// main dialog's bar area.
constexpr RECT kShow{100, 100, 900, 700};

// Pixels of the rectangle that differ clearly from the reference colour.
int InkPixels(const RECT& r, uint32_t reference)
{
    // For each pixel, the absolute differences of the three low bytes against the reference are
    // summed; a pixel counts only when the sum exceeds 90, so a grey that differs by 30 in every
    // channel (sum 90) does not count.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = platform::screen::GetPixel(x, y);
            int diff = 0;
            for (int s = 0; s < 24; s += 8)
                diff += std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((reference >> s) & 0xFF));
            n += diff > 90;
        }
    return n;
}

// Writes the composed screen to "<value>-<name>.png" only when SLW_KEEP_PANEL_PNG is set;
// otherwise it does nothing.
void KeepPng(const std::string& name)
{
    if (const char* k = std::getenv("SLW_KEEP_PANEL_PNG")) {
        ASSERT_TRUE(platform::screen::WritePng(std::string(k) + "-" + name + ".png"));
    }
}

TEST_F(SlideShowTest, BothBarFormsShowTheirButtonsOverTheShowWindow)
{
    struct Case {
        int storedSize;  // OfficeToolBarSize
        SIZE bar;
        std::vector<std::pair<int, LONG>> buttons;  // id and left edge in the bar
    };
    // The simple form is 154 by 40 with four buttons and the full form 310 by 40 with eight; left
    // edges step by 39 px, except that the last button sits 20 px after the one before it (90 to
    // 110, 246 to 266).
    const Case cases[] = {
        {0, {154, 40}, {{350, 12}, {351, 51}, {356, 90}, {357, 110}}},
        {1, {310, 40}, {{350, 12}, {351, 51}, {352, 90}, {353, 129}, {354, 168}, {355, 207}, {356, 246}, {357, 266}}},
    };
    OpenShowWindow(kShow, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedSize);
        settings_->Registry->WriteDWord(L"OfficeToolBarSize", c.storedSize);
        CDlgSlideShow& bar = MakeBar();
        // The bar area the bar is pulled into when shown.
        main_->m_rcSlideShowBar = kShow;
        ShowSlideShowBar(bar, SW_SHOW);
        PumpMessages();
        RECT r;
        bar.GetWindowRect(&r);
        EXPECT_EQ(r.right - r.left, c.bar.cx);
        EXPECT_EQ(r.bottom - r.top, c.bar.cy);
        // Stored nowhere yet: the screen's bottom-right corner, then pulled into the show window.
        EXPECT_EQ(r.right, kShow.right);
        EXPECT_EQ(r.bottom, kShow.bottom);
        KeepPng("slideshowbar" + std::to_string(c.storedSize));
        // The screen is composed before pixels are read; the plate colour is sampled 4 px in from
        // the bar's left edge, which is left of the first button at 12, so it is the bar's ground.
        platform::screen::Compose();
        const uint32_t plate = platform::screen::GetPixel(r.left + 4, r.top + 20);
        // The bar must hold exactly the buttons listed for this form, no more.
        ASSERT_EQ(static_cast<int>(bar.m_arrButtons.GetSize()), static_cast<int>(c.buttons.size()));
        for (const auto& [id, left] : c.buttons) {
            SCOPED_TRACE(id);
            CToolBoxButton* button = bar.FindButton(id);
            ASSERT_TRUE(button);
            RECT b;
            button->GetWindowRect(&b);
            EXPECT_EQ(b.left - r.left, left);
            // Every button sits 4 px below the bar's top edge.
            EXPECT_EQ(b.top - r.top, 4);
            EXPECT_GT(InkPixels(b, plate), 12) << "the button's picture shows";
        }
        // Between Back and Next lies only the bar's ground.
        EXPECT_EQ(InkPixels(RECT{r.left + 45, r.top + 6, r.left + 50, r.top + 34}, plate), 0);
        // Destroys the bar so the next case builds a fresh one that reads the newly stored size.
        bar_.reset();
    }
}

TEST_F(SlideShowTest, TheMenuSwitchesFormsAndWritesTheSizeOnlyWhenItChanges)
{
    OpenShowWindow(kShow, false);
    CDlgSlideShow& bar = MakeBar();
    main_->m_rcSlideShowBar = kShow;
    ShowSlideShowBar(bar, SW_SHOW);
    // With no size stored, the bar starts in form index 1, which is the full 310 px form.
    EXPECT_EQ(bar.m_nSizeIndex, 1);
    EXPECT_EQ(StoredDword(L"OfficeToolBarSize"), -1) << "reading the size writes nothing";

    struct Step {
        UINT choice;
        SIZE size;
        int stored;
    };
    // Each step gives a menu choice, the bar size it must produce, and the stored
    // OfficeToolBarSize afterwards, where -1 means nothing stored.
    const Step steps[] = {{CDlgSlideShow::kMenuSimple, {154, 40}, -1},
                          {CDlgSlideShow::kMenuFull, {310, 40}, 1},
                          {CDlgSlideShow::kMenuFull, {310, 40}, 1},
                          {CDlgSlideShow::kMenuSimple, {154, 40}, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.choice);
        platform::window::testing::ClearMenuLog();
        // Every choice must report the menu as opened and then closed to the main dialog, giving
        // the log {1, 0}.
        main_->m_barMenuOpenSeen.clear();
        platform::window::testing::PushMenuChoice(s.choice);
        // A click on the bar's menu button with device -1; the pushed choice answers the menu it
        // opens.
        COMMAND_DATA menu{CDlgSlideShow::kMenu, kCommandValueClick, -1};
        bar.OnButtonCommand(&menu);
        PumpMessages();
        RECT r;
        bar.GetWindowRect(&r);
        EXPECT_EQ(r.right - r.left, s.size.cx);
        EXPECT_EQ(r.bottom - r.top, s.size.cy);
        EXPECT_EQ(StoredDword(L"OfficeToolBarSize"), s.stored);
        EXPECT_EQ(main_->m_barMenuOpenSeen, (std::vector<int>{1, 0}));
        const auto log = platform::window::testing::MenuLog();
        ASSERT_EQ(log.size(), 1u);
        // The menu must show exactly two items, Simple and Full.
        ASSERT_EQ(log[0].items.size(), 2u) << "the camera item is removed";
        EXPECT_EQ(log[0].items[0].second, L"Simple");
        EXPECT_EQ(log[0].items[1].second, L"Full");
        EXPECT_TRUE(main_->m_commands.empty()) << "the menu button stays inside the bar";
        // A step that stores nothing has no value to guard, so the marker check is skipped.
        if (s.stored == -1)
            continue;
        // The same size again must not be written: a marker value survives the choice.
        settings_->Registry->WriteDWord(L"OfficeToolBarSize", 7);
        platform::window::testing::PushMenuChoice(s.choice);
        bar.OnButtonCommand(&menu);
        PumpMessages();
        EXPECT_EQ(StoredDword(L"OfficeToolBarSize"), 7);
        // Puts the real value back, so the next step starts from the size this step stored.
        settings_->Registry->WriteDWord(L"OfficeToolBarSize", s.stored);
    }
}

TEST_F(SlideShowTest, PositionIsStoredOnFirstStartClampedAndSavedOnHide)
{
    struct Case {
        int storedX, storedY;  // -1: none stored
        POINT expected;
        POINT stored;
    };
    // With nothing stored, the bar goes to the bottom-right of the 1024 by 768 screen, (870, 728),
    // and that position is written; (2000, -30) is clamped to (870, 0); (300, 200) is kept as it
    // is.
    const Case cases[] = {
        {-1, -1, {1024 - 154, 768 - 40}, {1024 - 154, 768 - 40}},
        {2000, -30, {1024 - 154, 0}, {1024 - 154, 0}},
        {300, 200, {300, 200}, {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedX);
        // The second clause adds nothing, since 2000 is already >= 0; only the first case, with
        // -1, leaves the registry empty.
        if (c.storedX >= 0 || c.storedX == 2000) {
            settings_->Registry->WriteDWord(L"OfficeToolBarPositionX", c.storedX);
            settings_->Registry->WriteDWord(L"OfficeToolBarPositionY", c.storedY);
        }
        CDlgSlideShow& bar = MakeBar();
        RECT r;
        bar.GetWindowRect(&r);
        EXPECT_EQ(r.left, c.expected.x);
        EXPECT_EQ(r.top, c.expected.y);
        // The position is written back at creation, including the clamped one.
        EXPECT_EQ(StoredDword(L"OfficeToolBarPositionX"), c.stored.x);
        EXPECT_EQ(StoredDword(L"OfficeToolBarPositionY"), c.stored.y);
        bar_.reset();
    }
    // A bar moved to (111, 222) and then hidden must save that position.
    CDlgSlideShow& bar = MakeBar();
    bar.ShowWindow(SW_SHOWNOACTIVATE);
    bar.MoveWindow(111, 222, 154, 40);
    bar.ShowWindow(SW_HIDE);
    EXPECT_EQ(StoredDword(L"OfficeToolBarPositionX"), 111);
    EXPECT_EQ(StoredDword(L"OfficeToolBarPositionY"), 222);
}

TEST_F(SlideShowTest, AColourChosenUnderTheArrowSwitchesToThePenThenSendsTheColour)
{
    struct Case {
        int version;
        COLORREF sent;
    };
    // The same green swatch must send a different colour value depending on the version the
    // library reports, as given per case.
    const Case cases[] = {{16, 0x50B000}, {11, 0x00FF00}};
    OpenShowWindow(kShow, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        library_.version = c.version;
        settings_->Registry->WriteDWord(L"OfficeToolBarSize", 1);
        CDlgSlideShow& bar = MakeBar();
        main_->m_rcSlideShowBar = kShow;
        ShowSlideShowBar(bar, SW_SHOW);
        // Clears the commands and notes the library's call count, so only calls made after the
        // swatch choice are checked.
        main_->m_commands.clear();
        const size_t before = library_.Calls().size();

        // Green (swatch 74) chosen while the arrow is the pointer.
        COMMAND_DATA swatch{74, kCommandValueClick, 3};
        bar.SendMessage(WM_COLORPICKER_CHOSEN, reinterpret_cast<WPARAM>(bar.m_picker.m_hWnd),
                        reinterpret_cast<LPARAM>(&swatch));
        // Choosing a swatch must not send the colour at once: it issues command 354 from the
        // swatch's device 3 and keeps the colour as pending.
        ASSERT_EQ(main_->m_commands.size(), 1u);
        EXPECT_EQ(main_->m_commands[0].nID, 354);
        EXPECT_EQ(main_->m_commands[0].nDevice, 3);
        EXPECT_EQ(bar.m_crPendingColor, c.sent);

        // The dispatcher's answer to 354: the pen first, held busy; the colour waits in 200 ms steps.
        library_.Hold();
        // With the library held, the pen command (3, pointer type 2) blocks inside the worker; two
        // 200 ms steps leave the colour waiting because the worker stays busy.
        bar.ApplyPenColor();
        AdvanceAndPump(200, 200);
        AdvanceAndPump(200, 200);
        // The worker runs in real time, so its first call is awaited rather than assumed after the
        // clock steps.
        ASSERT_TRUE(library_.WaitForCalls(before + 1));
        std::vector<ControlCall> calls = library_.Calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().command, 3);
        EXPECT_EQ(calls.back().pointerType, 2);
        // Releasing the gate lets the pen command return; after the worker finishes, another 200
        // ms step sends command 5 with pointer type 2 and the pending colour.
        library_.Release();
        FinishWorker();
        AdvanceAndPump(200, 200);
        FinishWorker();
        calls = library_.Calls();
        ASSERT_EQ(calls.size(), before + 2);
        EXPECT_EQ(calls.back().command, 5);
        EXPECT_EQ(calls.back().pointerType, 2);
        EXPECT_EQ(calls.back().color, c.sent);
        EXPECT_EQ(bar.m_nPointerType, 2);
        EXPECT_EQ(bar.m_picker.m_nSelectedId, 74) << "the green swatch stays selected";
        bar_.reset();
    }
    // Each of the two cases must add four slwlang entries, alternating "4 1" and "4 0".
    EXPECT_EQ(lang_.Log(), (std::vector<std::string>{"4 1", "4 0", "4 1", "4 0", "4 1", "4 0", "4 1", "4 0"}));
}

TEST_F(SlideShowTest, ThePickerOpensBelowTheColorButtonOrAboveItNearTheShowsBottom)
{
    settings_->Registry->WriteDWord(L"OfficeToolBarSize", 1);
    OpenShowWindow(kShow, false);
    CDlgSlideShow& bar = MakeBar();
    main_->m_rcSlideShowBar = kShow;
    ShowSlideShowBar(bar, SW_SHOW);
    struct Case {
        int barTop;
        bool below;
    };
    // A bar at y=150 has room below; a bar at the show's bottom minus 40 (y=660) has no room for
    // the 173 px picker below, so the picker must open above.
    for (const Case& c : {Case{150, true}, Case{kShow.bottom - 40, false}}) {
        SCOPED_TRACE(c.barTop);
        // 310 by 40 is the full form, which holds the colour button.
        bar.MoveWindow(200, c.barTop, 310, 40);
        COMMAND_DATA color{CDlgSlideShow::kColor, kCommandValueClick, -1};
        bar.OnButtonCommand(&color);
        PumpMessages();
        RECT b, p;
        bar.FindButton(CDlgSlideShow::kColor)->GetWindowRect(&b);
        bar.m_picker.GetWindowRect(&p);
        EXPECT_TRUE(bar.m_picker.IsWindowVisible());
        EXPECT_EQ(p.left, b.left);
        EXPECT_EQ(p.right - p.left, 56);
        EXPECT_EQ(p.bottom - p.top, 173);
        // Below: the picker's top meets the button's bottom. Above: the picker's bottom meets the
        // button's top.
        EXPECT_EQ(c.below ? p.top : p.bottom, c.below ? b.bottom : b.top);
        EXPECT_TRUE(main_->m_commands.empty()) << "the colour command comes from the swatch";
        // WM_COLORPICKER_INACTIVE must hide the picker again before the next case.
        bar.SendMessage(WM_COLORPICKER_INACTIVE, 0, 0);
        EXPECT_FALSE(bar.m_picker.IsWindowVisible());
    }
}

TEST_F(SlideShowTest, TheKeepOnTopTimerIdlesWhileTheMenuIsOpen)
{
    OpenShowWindow(kShow, false);
    CDlgSlideShow& bar = MakeBar();
    main_->m_rcSlideShowBar = kShow;
    ShowSlideShowBar(bar, SW_SHOW);
    RECT r;
    bar.GetWindowRect(&r);
    // Another program's topmost window comes over the bar.
    HWND other = platform::window::testing::CreateForeignWindow(L"OtherTopmost", L"", r, true);
    // Which of the two comes first from the top of the z-order.
    auto barOnTop = [&] {
        // Walks the z-order from the top; whichever of the two windows comes first decides the
        // result.
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            if (h == other || h == bar.m_hWnd)
                return h == bar.m_hWnd;
        return false;
    };
    ASSERT_FALSE(barOnTop());
    // While m_nBarMenuOpen is nonzero, a second of timer ticks must leave the other window above
    // the bar; once it is cleared, the timer must raise the bar.
    main_->m_nBarMenuOpen = 1;
    AdvanceAndPump(1000, 100);
    EXPECT_FALSE(barOnTop());
    main_->m_nBarMenuOpen = 0;
    AdvanceAndPump(1000, 100);
    EXPECT_TRUE(barOnTop());
    DestroyWindow(other);
}

TEST_F(SlideShowTest, DraggingKeepsTheBarInsideTheShowWindow)
{
    OpenShowWindow(kShow, false);
    CDlgSlideShow& bar = MakeBar();
    main_->m_rcSlideShowBar = kShow;
    ShowSlideShowBar(bar, SW_SHOW);
    // Places a simple-form bar at (400, 300), well inside the show window.
    bar.MoveWindow(400, 300, 154, 40);
    PumpMessages();
    using platform::window::testing::Button;
    // The press lands 4 px into the bar, left of the first button at 12, so it starts a drag
    // rather than a button press.
    platform::window::testing::MouseDown(Button::Left, 404, 320);
    PumpMessages();  // the bar's ground left of Back
    // A move of (50, 30) must move the bar by the same amount, to (450, 330).
    platform::window::testing::MouseMove(454, 350);
    PumpMessages();
    RECT r;
    bar.GetWindowRect(&r);
    EXPECT_EQ(r.left, 450);
    EXPECT_EQ(r.top, 330);
    // A move far to the upper right must stop the bar at the show window's right and top edges.
    platform::window::testing::MouseMove(5000, -5000);
    PumpMessages();
    bar.GetWindowRect(&r);
    EXPECT_EQ(r.right, kShow.right);
    EXPECT_EQ(r.top, kShow.top);
    platform::window::testing::MouseUp(Button::Left, 5000, -5000);
    PumpMessages();
    // After the button is released, a further mouse move must not move the bar.
    platform::window::testing::MouseMove(200, 200);
    PumpMessages();
    RECT after;
    bar.GetWindowRect(&after);
    EXPECT_EQ(after.left, r.left) << "the drag ends with the release";
}

TEST_F(SlideShowTest, PointerButtonsWithoutAShowOnlyChangeTheBar)
{
    CDlgSlideShow& bar = MakeBar();
    // Without a show window, SetPointerType changes only the bar's pointer type and makes no
    // library call.
    bar.SetPointerType(5);
    EXPECT_EQ(bar.m_nPointerType, 5);
    EXPECT_TRUE(library_.Calls().empty());
    bar.SetPointerType(2);
    // Choosing pointer type 2 must select the red pen swatch in the picker.
    EXPECT_EQ(bar.m_picker.m_nSelectedId, bar.m_picker.FindColorId(0, 0xFFFF0000)) << "the red pen";
}

TEST_F(SlideShowTest, EndShowEndsTheShowThroughSlwshowAndNothingRunsWhileBusy)
{
    OpenShowWindow(kShow, false);
    CDlgSlideShow& bar = MakeBar();
    // End Show must make exactly one library call, command 6, send no keys, and leave the show
    // window in the foreground.
    bar.m_control.OnSlideCommand(CDlgSlideShow::kEndShow);
    FinishWorker();
    ASSERT_EQ(library_.Calls().size(), 1u);
    EXPECT_EQ(library_.Calls()[0].command, 6);
    EXPECT_TRUE(keys_.keys.empty()) << "no key is typed into the show's program";
    EXPECT_EQ(GetForegroundWindow(), show_);

    keys_.keys.clear();
    // While m_nBusy is set, every slide command and a pointer change must do nothing at all.
    bar.m_control.m_nBusy = 1;
    for (int id : {CDlgSlideShow::kEndShow, CDlgSlideShow::kNext, CDlgSlideShow::kBack})
        bar.m_control.OnSlideCommand(id);
    bar.SetPointerType(5);
    EXPECT_TRUE(keys_.keys.empty());
    EXPECT_EQ(library_.Calls().size(), 1u);
    bar.m_control.m_nBusy = 0;

    // Next and Back go through slwshow without slwlang.
    const size_t langCalls = lang_.Log().size();
    // Next must map to command 1 and Back to command 2, each waited out by FinishWorker.
    bar.m_control.OnSlideCommand(CDlgSlideShow::kNext);
    FinishWorker();
    bar.m_control.OnSlideCommand(CDlgSlideShow::kBack);
    FinishWorker();
    const auto calls = library_.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].command, 1);
    EXPECT_EQ(calls[2].command, 2);
    EXPECT_EQ(lang_.Log().size(), langCalls);
    // The bar must be enabled again after the worker finishes.
    EXPECT_TRUE(IsWindowEnabled(bar.m_hWnd)) << "the worker gives the bar back";

    DestroyWindow(show_);
    show_ = nullptr;
    // With the show window gone, End Show must not reach the library.
    bar.m_control.OnSlideCommand(CDlgSlideShow::kEndShow);
    EXPECT_EQ(library_.Calls().size(), 3u) << "no show, no command";
}

TEST_F(SlideShowTest, OlderVersionsNeedTheSlidePaneToCountAsAShow)
{
    struct Case {
        int version;
        bool pane;
        BOOL running;
    };
    // Versions 11, 12 and 14 count as running only when the slide pane exists; 13, 16 and the
    // unknown version 0 count as running without it.
    const Case cases[] = {{11, false, FALSE}, {12, false, FALSE}, {14, false, FALSE}, {11, true, TRUE},
                          {12, true, TRUE},   {14, true, TRUE},   {13, false, TRUE},  {16, false, TRUE},
                          {0, false, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << (c.pane ? " with pane" : ""));
        library_.version = c.version;
        OpenShowWindow(kShow, c.pane);
        CSlideShowControl control;
        EXPECT_EQ(control.IsShowRunning(), c.running);
        RECT r{};
        // The rectangle is found in every case: with a pane it is the pane's, 10 px in from the
        // show window's left edge.
        EXPECT_TRUE(control.GetShowWindowRect(&r));
        EXPECT_EQ(r.left, c.pane ? kShow.left + 10 : kShow.left);
        DestroyWindow(show_);
        show_ = nullptr;
        // Destroying the show window must end the running state whatever the version.
        EXPECT_FALSE(control.IsShowRunning());
    }
    // An unknown version (0) is asked again; a known one is kept.
    library_.version = 0;
    CSlideShowControl control;
    const int asked = library_.versionAsked;
    control.GetOfficeVersion();
    control.GetOfficeVersion();
    // Version 0 is asked again on every call, so two calls add two asks; 15 is kept after the
    // first ask, so two calls add one ask.
    EXPECT_EQ(library_.versionAsked, asked + 2);
    library_.version = 15;
    control.GetOfficeVersion();
    control.GetOfficeVersion();
    EXPECT_EQ(library_.versionAsked, asked + 3);
}

}  // namespace
}  // namespace slwtest
