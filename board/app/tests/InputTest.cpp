// Input devices of the main dialog: reading reports into contacts, the per-device records and their limits, the
// per-device state machine on the manual clock, and the routing of device events to panels and canvases. Devices
// are synthetic: the tests declare them and feed exact reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/base/PrivateDir.h"
#include "platform/gdi/Resources.h"
#include "platform/input/Sources.h"
#include "platform/input/UsbTree.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace {

namespace fs = std::filesystem;
namespace pi = platform::input;
namespace wt = platform::window::testing;

// One pen callback as the dialog received it, logged by the InputDialog overrides so tests can
// compare both the order and the contents of events. Only the down override passes a real
// doubleTap value; move, up and button events store 0 there.
struct Event {
    char kind;  // d, m, u, b
    int device;
    POINT point;
    int doubleTap;
};

// Dialog that records its input instead of acting on it. Tool commands are stored and never
// executed. Each pen callback is logged first, and it reaches the base handler only when `route`
// is set. Reading and state-machine tests therefore see the raw event stream with no panel side
// effects, while routing tests turn `route` on to reach tool boxes and canvases.
class InputDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    // The command is copied and the base is never called, so no tool command runs in any of these
    // tests.
    void DispatchToolCommand(COMMAND_DATA* command) override { commands.push_back(*command); }
    // Every request is counted. Clearing realRefresh keeps the count but skips the base rescan of
    // devices.
    void RefreshInputDevices() override
    {
        ++refreshes;
        if (realRefresh)
            CSLW300Dlg::RefreshInputDevices();
    }
    // `absolute` is not logged; it only travels on to the base handler when routing is on.
    void OnPenDown(int device, POINT point, int doubleTap, int absolute) override
    {
        events.push_back({'d', device, point, doubleTap});
        if (route)
            CSLW300Dlg::OnPenDown(device, point, doubleTap, absolute);
    }
    void OnPenMove(int device, POINT point) override
    {
        events.push_back({'m', device, point, 0});
        if (route)
            CSLW300Dlg::OnPenMove(device, point);
    }
    void OnPenUp(int device, POINT point) override
    {
        events.push_back({'u', device, point, 0});
        if (route)
            CSLW300Dlg::OnPenUp(device, point);
    }
    void OnPenButton(int device, POINT point) override
    {
        events.push_back({'b', device, point, 0});
        if (route)
            CSLW300Dlg::OnPenButton(device, point);
    }
    // Concatenates the kinds in arrival order, so down, up, button compares as "dub". With no
    // events it returns an empty string.
    std::string Kinds() const
    {
        std::string s;
        for (const Event& e : events)
            s += e.kind;
        return s;
    }
    std::vector<Event> events;
    std::vector<COMMAND_DATA> commands;
    // Counts calls to RefreshInputDevices, whether or not the real refresh ran.
    int refreshes = 0;
    bool realRefresh = true;
    // Off by default, so the base handlers run only in tests that opt in.
    bool route = false;
};

// Builds a touch slot key fragment: slot 3 gives L"WM_TOUCH_DEVICE_03". The single literal zero
// yields two digits only for slots 0 to 9, which covers every slot used here.
std::wstring SlotKey_(int slot)
{
    return L"WM_TOUCH_DEVICE_0" + std::to_wstring(slot);
}

// Hold settings handed to the dialog through PenHold and TouchHold. Both readers share the enabled
// flag. SetUp restores enabled and 500 ms before each test, so a case that changes them cannot
// leak into the next test.
BOOL g_holdEnabled = TRUE;
int g_penHold = 500;
int g_touchHold = 500;
// Fills both outputs from the globals at the moment of the call. The dialog therefore sees
// whatever the test stored last, including changes made between cases.
void PenHold(BOOL* enabled, int* time)
{
    *enabled = g_holdEnabled;
    *time = g_penHold;
}
void TouchHold(BOOL* enabled, int* time)
{
    *enabled = g_holdEnabled;
    *time = g_touchHold;
}

// Fixture for the main dialog with the recording subclass. Each test calls Start, declares
// synthetic devices, pumps messages so their arrival is handled, and then feeds reports.
class InputTest : public MainDialogTest<InputDialog> {
protected:
    const char* TempPrefix() const override { return "input-test"; }
    // The message box hook is cleared and the synthetic device list is emptied. Devices declared
    // by an earlier test cannot then produce records or reports in this one.
    void SetUp() override
    {
        MainDialogTest::SetUp();
        m_context.messageBox = nullptr;
        pi::ResetDevices();
        g_holdEnabled = TRUE;
        g_penHold = g_touchHold = 500;
    }
    // The base teardown runs first. The device list is then emptied again and the sysfs root
    // replaced, so the fake USB trees written by PenUnitBitsFromTheUsbTree are not read by later
    // tests.
    void TearDown() override
    {
        MainDialogTest::TearDown();
        pi::ResetDevices();
        pi::SetSysfsRoot("");
    }
    // Installed before the dialog is created, so the very first hold read already goes through the
    // test readers.
    void BeforeCreate(InputDialog& dialog) override
    {
        dialog.m_pfnReadPenHold = &PenHold;
        dialog.m_pfnReadTouchHold = &TouchHold;
    }
    // Resets the dialog fields that gate or shape input to known values. The 500 ms double-click
    // time is the limit the double-tap cases test against. Events logged during creation are
    // dropped so that each test starts from an empty log.
    InputDialog& Start()
    {
        InputDialog& d = MainDialogTest::Start();
        d.m_bInputBlockedStartup = 0;
        d.m_nMouseState = 0;
        d.m_nMode = 0;
        d.m_nScreen = 0;
        d.m_nDoubleClickTime = 500;
        d.events.clear();
        // The cursor inside the screen area: contacts are used.
        ::SetCursorPos(640, 400);
        return d;
    }
    // Synthetic pen with the same maximum on both axes. Tests that pass 1280 treat reported x
    // values as screen pixels, and the canvas test scales y to match.
    static HANDLE Pen(uint16_t vendor, uint16_t product, LONG max = 10000)
    {
        pi::DeviceDesc pen;
        pen.kind = pi::DeviceKind::Pen;
        pen.vendor = vendor;
        pen.product = product;
        pen.maxX = pen.maxY = max;
        return pi::AddSyntheticDevice(pen);
    }
    // Synthetic touch screen with `contacts` report slots, a contact count and axes from 0 to
    // 1000. The default of 6 equals the number of slots the dialog hands out in
    // TouchContactsGetSlotsAndUnknownOnesNoPoint.
    static HANDLE Touch(int contacts = 6)
    {
        pi::DeviceDesc t;
        t.kind = pi::DeviceKind::TouchScreen;
        t.vendor = 0x3A9C;
        t.product = 0x5A35;
        t.contacts = contacts;
        t.hasCount = true;
        t.maxX = t.maxY = 1000;
        return pi::AddSyntheticDevice(t);
    }
    // Feeds a report and handles its WM_INPUT.
    void Feed(HRAWINPUT h)
    {
        // A null handle means the report could not be queued. Otherwise pumping delivers its
        // WM_INPUT, so the events can be checked as soon as Feed returns.
        ASSERT_NE(h, nullptr);
        wt::PumpMessages();
    }
    int DeviceOf(const wchar_t* keyPart)
    {
        // Linear search by substring of the record key. It returns the first matching index, or -1
        // when no record matches.
        for (int i = 0; i < m_dialog->m_arrDevices.GetSize(); ++i)
            if (m_dialog->m_arrDevices[i]->m_strKey.Find(keyPart) >= 0)
                return i;
        return -1;
    }

};

// ---- reading ----

TEST_F(InputTest, PenContactStatesBecomeOneEventEach)
{
    InputDialog& d = Start();
    HANDLE pen = Pen(0x3A9C, 0x5A21);
    // Pumping first lets the pen's arrival be handled. Clearing the log removes anything that
    // arrival produced before the first report.
    wt::PumpMessages();
    d.events.clear();
    struct Step {
        bool tip, barrel;
        const char* expected;
    } steps[] = {
        {true, true, "b"},    // barrel beats tip from idle: barrel down only
        {true, false, "u"},   // barrel up under the held tip: 8, an up
        {true, false, "d"},   // the tip that came with the barrel counts only now
        {true, true, "m"},    // a second press while down: no event
        {false, false, "u"},
    };
    // Each step is one report with the log cleared first, so `expected` is what that report alone
    // produced. Order matters because each step starts from the state the previous one left.
    for (const Step& s : steps) {
        d.events.clear();
        Feed(pi::FeedPen(pen, s.tip, s.barrel, 5000, 5000));
        EXPECT_EQ(d.Kinds(), s.expected) << s.tip << s.barrel;
    }
}

TEST_F(InputTest, TouchContactsGetSlotsAndUnknownOnesNoPoint)
{
    InputDialog& d = Start();
    // Seven contacts are declared so that the report can carry one more contact than there are
    // slots.
    HANDLE t = Touch(7);
    wt::PumpMessages();
    d.events.clear();
    // A contact that was never down gives no point.
    Feed(pi::FeedContacts(t, {{false, false, 100, 100, 40}}));
    EXPECT_EQ(d.Kinds(), "");
    // Seven contacts down: six slots, the seventh gives no point.
    std::vector<pi::ContactValues> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back({true, false, 100 + 50 * i, 100, 10 + i});
    Feed(pi::FeedContacts(t, seven));
    EXPECT_EQ(d.Kinds(), "dddddd");
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_GE(DeviceOf(SlotKey_(slot).c_str()), 0) << slot;
}

TEST_F(InputTest, WmTouchSlotsTruncationAndAnUnknownContactEndingTheMessage)
{
    InputDialog& d = Start();
    HANDLE t = Touch();
    (void)t;
    CWmTouch& touch = d.m_input.m_wmTouch;
    // Bind must succeed, and the window must be registered, before FeedTouch messages can be read
    // through this object.
    touch.Bind();
    ASSERT_TRUE(touch.m_bAvailable);
    ASSERT_TRUE(touch.RegisterWindow(d.m_hWnd));
    // Builds a touch point at y 500 with the given id, x and flags. Coordinates are in hundredths
    // of a pixel.
    auto point = [](DWORD id, LONG x, DWORD flags) {
        TOUCHINPUT p{};
        p.x = x;
        p.y = 500;
        p.dwID = id;
        p.dwFlags = flags;
        return p;
    };
    HTOUCHINPUT h = pi::FeedTouch(d.m_hWnd, {point(1, -150, TOUCHEVENTF_DOWN), point(2, 1000, TOUCHEVENTF_MOVE),
                                             point(3, 2000, TOUCHEVENTF_DOWN)});
    ASSERT_NE(h, nullptr);
    CWmTouchPoints read;
    ASSERT_TRUE(touch.GetTouchPoints(h, 3, read));
    ASSERT_EQ(read.points.size(), 1u);  // the unknown, non-down second point ends the message
    EXPECT_EQ(read.points[0].x, -1);    // -150 hundredths truncate toward zero
    EXPECT_EQ(read.points[0].flags, 1);
    // A second message lifts contact 1. The flags read back change from 1 for its down to 2 for
    // this up.
    HTOUCHINPUT up = pi::FeedTouch(d.m_hWnd, {point(1, 300, TOUCHEVENTF_UP)});
    ASSERT_TRUE(touch.GetTouchPoints(up, 1, read));
    ASSERT_EQ(read.points.size(), 1u);
    EXPECT_EQ(read.points[0].flags, 2);
    EXPECT_EQ(touch.m_slots[0], -1);  // freed after the message
    // Both touch handles are closed through the input object once the test has finished reading
    // them.
    d.m_input.CloseTouchInput(h);
    d.m_input.CloseTouchInput(up);
}

TEST_F(InputTest, WhichTouchPathIsUsed)
{
    InputDialog& d = Start();
    pi::DeviceDesc foreignDesc;
    foreignDesc.kind = pi::DeviceKind::TouchScreen;
    foreignDesc.vendor = 0x2222;
    foreignDesc.product = 0x0001;
    foreignDesc.maxX = foreignDesc.maxY = 1000;
    // This touch screen has a different vendor value from Touch() and declares no contacts.
    HANDLE foreign = pi::AddSyntheticDevice(foreignDesc);
    HANDLE maker = Touch();
    wt::PumpMessages();
    // x 30000 and y 20000 are hundredths, so the delivered point is (300, 200); the check below
    // reads 300.
    auto touchMessage = [&](HANDLE source, DWORD id, DWORD flags) {
        TOUCHINPUT p{};
        p.x = 30000;
        p.y = 20000;
        p.hSource = source;
        p.dwID = id;
        p.dwFlags = flags;
        ASSERT_NE(pi::FeedTouch(d.m_hWnd, {p}), nullptr);
        wt::PumpMessages();
    };
    // A foreign touch screen: its raw input is not used, its WM_TOUCH is.
    Feed(pi::FeedContacts(foreign, {{true, false, 100, 100, 1}}));
    EXPECT_EQ(d.Kinds(), "");
    touchMessage(foreign, 5, TOUCHEVENTF_DOWN);
    ASSERT_EQ(d.Kinds(), "d");
    EXPECT_EQ(d.events[0].point.x, 300);
    EXPECT_TRUE(d.m_bWmTouchSeen);
    // While WM_TOUCH holds the touch input, the maker's raw touch is not used either.
    d.events.clear();
    Feed(pi::FeedContacts(maker, {{true, false, 100, 100, 1}}));
    EXPECT_EQ(d.Kinds(), "");
    // The watchdog gives the input back; then the maker's raw touch is used and its WM_TOUCH passed on.
    platform::clock::Advance(500);
    wt::PumpMessages();
    EXPECT_FALSE(d.m_bWmTouchSeen);
    d.events.clear();
    Feed(pi::FeedContacts(maker, {{true, false, 100, 100, 2}}));
    EXPECT_EQ(d.Kinds(), "d");
    EXPECT_TRUE(d.m_bRawTouchSeen);
    d.events.clear();
    // Once raw touch from this device has been seen, its WM_TOUCH produces no event.
    touchMessage(maker, 9, TOUCHEVENTF_DOWN);
    EXPECT_EQ(d.Kinds(), "");
}

// Creates the parent directories and writes the text with a trailing newline. The temporary stream
// is closed at the end of the statement, so the file is complete before SetSysfsRoot reads it.
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// The result is a bit set, as the cases show: pen-only interfaces give 2, one keyboard interface
// gives 1, and both kinds give 3. A tree with no matching unit gives 0.
TEST_F(InputTest, PenUnitBitsFromTheUsbTree)
{
    InputDialog& d = Start();
    struct Case {
        const char* name;
        std::vector<bool> keyboards;  // one HID interface each
        int expected;
    } cases[] = {
        {"no unit", {}, 0},
        {"pen interfaces only", {false, false}, 2},
        {"a keyboard interface", {true}, 1},
        {"both", {false, true}, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own root, sys0 to sys3, so files from an earlier case are never seen
        // by a later one.
        const fs::path root = m_dir / ("sys" + std::to_string(n++));
        fs::create_directories(root / "bus/usb/devices");
        if (!c.keyboards.empty()) {
            const fs::path dev = root / "bus/usb/devices/1-1";
            // The vendor and product files match the pen declared elsewhere as Pen(0x3A9C,
            // 0x5A21).
            Write(dev / "idVendor", "3a9c");
            Write(dev / "idProduct", "5a21");
            for (size_t i = 0; i < c.keyboards.size(); ++i) {
                const fs::path in = dev / ("1-1:1." + std::to_string(i));
                Write(in / "bInterfaceClass", "03");
                Write(in / "bInterfaceNumber", "0" + std::to_string(i));
                // Only the key capabilities file differs between the two kinds of interface.
                Write(in / "0003:3A9C:5A21.0001/input/input3/capabilities/key",
                      c.keyboards[i] ? "ffffffffffffffff ffffffffffffffff" : "1f0000 0 0 0");
            }
        }
        pi::SetSysfsRoot(root.string());
        EXPECT_EQ(d.m_input.CheckPenUnitInterfaces(), c.expected) << c.name;
    }
}

// ---- records ----

TEST_F(InputTest, RecordLimitsAndTheRecount)
{
    InputDialog& d = Start();
    std::vector<HANDLE> foreign;
    for (int i = 0; i < 5; ++i)
        foreign.push_back(Pen(0x1000, static_cast<uint16_t>(0x100 + i)));
    wt::PumpMessages();
    // One report from each foreign pen, so that each of them asks for a record.
    for (HANDLE f : foreign)
        Feed(pi::FeedPen(f, false, false, 10, 10));
    // The default device and four foreign ones: the fifth foreign device is refused.
    EXPECT_EQ(d.m_arrDevices.GetSize(), 5);
    EXPECT_EQ(d.m_nOtherCount, 4);
    // After a refresh the default device counts among the others, so the fourth foreign one is already refused.
    pi::RemoveDevice(foreign[3]);
    pi::RemoveDevice(foreign[4]);
    // Record 0 plus three foreign records remain. The recount gives 4 others because record 0 is
    // now included, so the next foreign pen exceeds the limit at once.
    d.RefreshInputDevices();
    EXPECT_EQ(d.m_arrDevices.GetSize(), 4);
    EXPECT_EQ(d.m_nOtherCount, 4);
    HANDLE late = Pen(0x1000, 0x200);
    wt::PumpMessages();
    Feed(pi::FeedPen(late, false, false, 10, 10));
    EXPECT_EQ(d.m_arrDevices.GetSize(), 4);
    // The maker's units still find a place.
    HANDLE unit = Pen(0x3A9C, 0x5A42);
    wt::PumpMessages();
    Feed(pi::FeedPen(unit, false, false, 10, 10));
    EXPECT_EQ(d.m_arrDevices.GetSize(), 5);
    EXPECT_EQ(d.m_nKnownUnitCount, 1);
}

TEST_F(InputTest, MultiContactDevicesGetAKeyPerContact)
{
    InputDialog& d = Start();
    pi::DeviceDesc dig;
    dig.kind = pi::DeviceKind::Digitizer;
    dig.vendor = 0x3A9C;
    dig.product = 0x5A44;
    dig.contacts = 3;
    dig.maxX = dig.maxY = 1000;
    HANDLE h = pi::AddSyntheticDevice(dig);
    wt::PumpMessages();
    Feed(pi::FeedReport(h, pi::DigitizerReport{1, 3, {{true, false, 10, 10, 0}, {true, false, 20, 20, 0},
                                                      {true, false, 30, 30, 0}}}));
    // Every contact of a digitizer is id 0: the keys are the path with _00 for each; the three share one record.
    ASSERT_GE(d.m_arrDevices.GetSize(), 2);
    // Index 1 because record 0 is the default device. The single record key begins with the device
    // path.
    const CString key = d.m_arrDevices[1]->m_strKey;
    EXPECT_EQ(key.Right(3), CString(L"_00"));
    EXPECT_EQ(key.Find(L"\\\\?\\HID#VID_3A9C&PID_5A44"), 0);
}

TEST_F(InputTest, TouchContactsShareToolsAndPathsAreRecognised)
{
    InputDialog& d = Start();
    HANDLE t = Touch();
    wt::PumpMessages();
    Feed(pi::FeedContacts(t, {{true, false, 100, 100, 1}}));
    const int first = DeviceOf(L"WM_TOUCH_DEVICE_00");
    ASSERT_GE(first, 0);
    CShellDeviceInfo* r = d.m_arrDevices[first];
    // The first contact's record starts with kind 9 and width 35.
    EXPECT_EQ(r->m_penCurrent.nKind, 9);
    EXPECT_EQ(r->m_penCurrent.nWidth, 35);
    // Changing the first contact's tool to kind 1, red, width 10 before the second contact appears
    // shows that the new record takes the shared tool: its colour is the red set here.
    r->m_penCurrent = _PEN_INFO{1, 0xFFFF0000, 0, 10};
    Feed(pi::FeedContacts(t, {{true, false, 100, 100, 1}, {true, false, 300, 300, 2}}));
    const int second = DeviceOf(L"WM_TOUCH_DEVICE_01");
    ASSERT_GE(second, 0);
    EXPECT_EQ(d.m_arrDevices[second]->m_penCurrent.crColor, 0xFFFF0000u);

    // Only the lowercase vid3a9c_pid5a4b spelling is recognised; the spelling with VID_ and &PID_
    // is rejected.
    EXPECT_FALSE(IsKnownPenDevicePath(L"\\\\?\\HID#VID_3A9C&PID_5A4B#x"));
    EXPECT_TRUE(IsKnownPenDevicePath(L"\\\\?\\hid#vid3a9c_pid5a4b#x"));
    int is5A4B = 0;
    // is5A4B is set to 1 only for the VID3A9C_PID5A4B spelling; the other spelling leaves it at 0.
    IdentifyPenUnit(L"k", L"\\\\?\\HID#VID_3A9C&PID_5A4B#x", -1, &is5A4B);
    EXPECT_EQ(is5A4B, 0);
    IdentifyPenUnit(L"k", L"\\\\?\\HID#VID3A9C_PID5A4B#x", -1, &is5A4B);
    EXPECT_EQ(is5A4B, 1);
}

TEST_F(InputTest, MarkFollowsTheToolInTheTestOrder)
{
    InputDialog& d = Start();
    // Makes sure record 0 exists with a cursor, so mark changes can be checked on it.
    d.EnsureMouseDevice();
    CShellDeviceInfo* r = d.m_arrDevices[0];
    ASSERT_NE(r->Cursor(), nullptr);
    // The hot spot is the point of the mark's picture that sits on the device: the arrow's tip, the centre of the
    // pen's dot (width 2 in a 21 px mark), the eraser's ring or a cross-hair.
    struct Case {
        int kind;
        BOOL arrow;
        int mark;
        int hot;
    } cases[] = {
        {10, TRUE, 4, 12},  // the right-click pick comes before the arrow
        {11, FALSE, 0, 6}, {1, TRUE, 0, 6},    {1, FALSE, 1, 9},  {5, FALSE, 7, 16},
        {15, FALSE, 8, 16}, {9, FALSE, 3, 1}, {14, FALSE, 6, 16},
    };
    // The expected hot spots assume the default width of 2.
    ASSERT_EQ(r->m_penCurrent.nWidth, 2);
    // The cases run in table order on the same record; each call replaces the mark left by the
    // previous one.
    for (const Case& c : cases) {
        r->m_penCurrent.nKind = c.kind;
        BOOL changed = FALSE;
        r->UpdateCursorShape(c.arrow, FALSE, &changed, FALSE);
        EXPECT_EQ(r->m_nMarkKind, c.mark) << c.kind;
        EXPECT_EQ(r->Cursor()->m_nHotX, c.hot) << c.kind;
        EXPECT_EQ(r->Cursor()->m_nHotY, c.hot) << c.kind;
    }
    // `changed` starts TRUE to prove that the call clears it. The last case already set mark 6
    // with the arrow off, so repeating that call changes nothing.
    BOOL changed = TRUE;
    r->UpdateCursorShape(FALSE, FALSE, &changed, FALSE);
    EXPECT_FALSE(changed);  // the same mark is not set again
}

// ---- the state machine ----

TEST_F(InputTest, DoubleTapWithinTwentyPixelsAndTheDoubleClickTime)
{
    InputDialog& d = Start();
    // With hold disabled, a long press cannot add a button event, so each case logs exactly
    // "dudu".
    g_holdEnabled = FALSE;
    HANDLE pen = Pen(0x3A9C, 0x5A21, 1280);
    wt::PumpMessages();
    struct Case {
        const char* name;
        int secondX;
        int waitMs;
        int expected;
    } cases[] = {{"near and soon", 620, 100, 1}, {"21 px away", 621, 100, 0}, {"too late", 600, 500, 0}};
    for (const Case& c : cases) {
        d.events.clear();
        Feed(pi::FeedPen(pen, true, false, 600, 400));
        Feed(pi::FeedPen(pen, false, false, 600, 400));
        platform::clock::Advance(c.waitMs);
        Feed(pi::FeedPen(pen, true, false, c.secondX, 400));
        Feed(pi::FeedPen(pen, false, false, c.secondX, 400));
        ASSERT_EQ(d.Kinds(), "dudu") << c.name;
        EXPECT_EQ(d.events[2].doubleTap, c.expected) << c.name;
        // After 1000 ms, well past the double-click time, an up and then a full tap at x 100 leave
        // the last tap far from 600. Those events are dropped by the next clear.
        platform::clock::Advance(1000);
        // Forget the first tap between cases.
        Feed(pi::FeedPen(pen, false, false, 100, 100));
        Feed(pi::FeedPen(pen, true, false, 100, 100));
        Feed(pi::FeedPen(pen, false, false, 200, 100));
    }
}

TEST_F(InputTest, PressAndHoldBecomesARightClick)
{
    InputDialog& d = Start();
    HANDLE pen = Pen(0x3A9C, 0x5A21, 1280);
    HANDLE touch = Touch();
    wt::PumpMessages();
    struct Case {
        const char* name;
        bool touch;
        int holdMs;
        int moveX;
        const char* expected;
    } cases[] = {
        {"pen held 700 ms", false, 700, 0, "dub"},  {"pen held 699 ms", false, 699, 0, "du"},
        {"pen moved 21 px", false, 800, 21, "dmu"}, {"touch held 500 ms", true, 500, 0, "dub"},
    };
    for (const Case& c : cases) {
        // Reset on every case; the reader returns these values when the dialog asks.
        g_penHold = 700;
        g_touchHold = 500;
        d.events.clear();
        // For touch, screen pixels are scaled to the 0 to 1000 range of Touch(): x 300 gives 234
        // and y 400 gives 500.
        auto feed = [&](bool tip, int x) {
            if (c.touch)
                Feed(pi::FeedContacts(touch, {{tip, false, x * 1000 / 1280, 400 * 1000 / 800, 1}}));
            else
                Feed(pi::FeedPen(pen, tip, false, x, 400));
        };
        feed(true, 300);
        if (c.moveX)
            feed(true, 300 + c.moveX);
        platform::clock::Advance(c.holdMs);
        // The release comes after the hold. The cases expect the button event after the up
        // ("dub"), and only when the pen hold of 700 ms or the touch hold of 500 ms is reached. A
        // 21 px move cancels the hold.
        feed(false, 300 + c.moveX);
        EXPECT_EQ(d.Kinds(), c.expected) << c.name;
        // Lets pending timers run out so they cannot fire during the next case.
        platform::clock::Advance(1000);
        wt::PumpMessages();
    }
}

TEST_F(InputTest, NullDeviceDroppedRightAfterPenInputAndSwappedButtons)
{
    InputDialog& d = Start();
    HANDLE pen = Pen(0x3A9C, 0x5A21, 1280);
    wt::PumpMessages();
    Feed(pi::FeedPen(pen, false, false, 100, 100));
    d.events.clear();
    // A mouse report with no device, straight after pen input, produces no event.
    Feed(pi::FeedMouse(nullptr, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, 30000, 30000));
    EXPECT_EQ(d.Kinds(), "");
    platform::clock::Advance(500);
    wt::PumpMessages();
    Feed(pi::FeedMouse(nullptr, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, 32767, 32767));
    ASSERT_EQ(d.Kinds(), "d");
    EXPECT_EQ(d.m_arrDevices[d.events[0].device]->m_strKey, CString(kNullDeviceKey));
    // 1280 * 32767 / 65535 is 639 in integer arithmetic.
    EXPECT_EQ(d.events[0].point.x, 1280 * 32767 / 65535);
    // The left button is released before the swap so that it is not left held.
    Feed(pi::FeedMouse(nullptr, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_UP, 32767, 32767));
    // With the buttons swapped the left button is the right one.
    platform::display::SetSwapButtons(true);
    d.events.clear();
    Feed(pi::FeedMouse(nullptr, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, 32767, 32767));
    EXPECT_EQ(d.Kinds(), "b");
    platform::display::SetSwapButtons(false);
}

TEST_F(InputTest, MappingTableAndMaximumZero)
{
    InputDialog& d = Start();
    // The second display starts at x 1280, so an absolute 0 lands on that display's left edge.
    d.m_rcScreen = RECT{1280, 0, 2560, 800};
    d.m_nScreenWidth = 1280;
    d.m_nScreenHeight = 800;
    d.m_nDisplaySelection = 2;
    CDeviceInputData mouse;
    mouse.type = 0;
    mouse.name = L"\\\\?\\HID#VID_1000&PID_0001#m";
    mouse.path = mouse.name;
    mouse.contacts = 1;
    mouse.points.push_back(CMouseData{0, 0, 400, 0xFFFF, 0xFFFF, 1, 1});
    d.ProcessDeviceInput(mouse);
    ASSERT_EQ(d.Kinds(), "d");
    EXPECT_EQ(d.events[0].point.x, 1280);  // absolute 0 at the second display's left edge
    // A device that reports its maxima as 0 or unreadable gives no point.
    for (int max : {0, -1}) {
        d.events.clear();
        CDeviceInputData bad = mouse;
        bad.type = 2;
        bad.name = bad.path = L"\\\\?\\HID#VID_1000&PID_0002#b";
        bad.points[0] = CMouseData{0, 50, 50, max, max, 1, 1};
        d.ProcessDeviceInput(bad);
        EXPECT_EQ(d.Kinds(), "") << max;
    }
    // The 5A4B unit without the workaround: x beyond the maximum is the second half.
    d.m_rcScreen = RECT{0, 0, 1280, 800};
    d.m_nDisplaySelection = 1;
    d.m_nBuildWorkaround = 0;
    CDeviceInputData unit = mouse;
    unit.type = 2;
    unit.name = unit.path = L"\\\\?\\HID#VID3A9C_PID5A4B#u";
    unit.points[0] = CMouseData{0, 15000, 500, 10000, 1000, 1, 1};
    d.events.clear();
    d.ProcessDeviceInput(unit);
    ASSERT_EQ(d.Kinds(), "d");
    EXPECT_EQ(d.events[0].point.x, 640);  // (int)(1280 * 0.5)
    EXPECT_EQ(d.events[0].point.y, 400);
}

TEST_F(InputTest, TouchWatchdogLiftsAForgottenContact)
{
    InputDialog& d = Start();
    CWmTouch& touch = d.m_input.m_wmTouch;
    touch.Bind();
    HANDLE t = Touch();
    (void)t;
    // Slot 3 is pre-filled with id 77 as if a WM_TOUCH contact were open there.
    touch.m_slots[3] = 77;
    CDeviceInputData data;
    data.type = 2;
    data.name = kTouchDeviceKey;
    data.contacts = 6;
    data.points.push_back(CMouseData{3, 100, 100, 0xFFFF, 0xFFFF, 1, 1});
    d.ProcessDeviceInput(data);
    ASSERT_EQ(d.Kinds(), "d");
    const int device = DeviceOf(L"WM_TOUCH_DEVICE_03");
    ASSERT_GE(device, 0);
    // Timer 17 is started by hand, and after 500 ms the pump lets it lift the contact: an up, tip
    // state 0 and slot 3 freed.
    d.SetTimer(17, 500);
    platform::clock::Advance(500);
    wt::PumpMessages();
    EXPECT_EQ(d.Kinds(), "du");
    EXPECT_EQ(d.m_arrDevices[device]->m_nTipState, 0);
    EXPECT_EQ(touch.m_slots[3], -1);
}

// ---- routing ----

TEST_F(InputTest, ButtonsStayWithTheDeviceThatPressedThemAndSurviveARelayout)
{
    InputDialog& d = Start();
    d.route = true;
    // Record 0 is the mouse, and the pens become records 1 and 2.
    d.EnsureMouseDevice();
    HANDLE a = Pen(0x3A9C, 0x5A21, 1280);
    HANDLE b = Pen(0x3A9C, 0x5A42, 1280);
    wt::PumpMessages();
    Feed(pi::FeedPen(a, false, false, 10, 10));
    Feed(pi::FeedPen(b, false, false, 10, 10));
    ASSERT_EQ(d.m_arrDevices.GetSize(), 3);
    d.m_dlgToolBox.ShowWindow(SW_SHOWNOACTIVATE);
    wt::PumpMessages();
    CToolBoxButton* button = nullptr;
    // Picks the first visible tool box button among the box's child windows.
    for (HWND c = ::GetWindow(d.m_dlgToolBox.m_hWnd, GW_CHILD); c && !button; c = ::GetWindow(c, GW_HWNDNEXT))
        if (auto* tb = dynamic_cast<CToolBoxButton*>(CWnd::FromHandlePermanent(c)); tb && tb->IsWindowVisible())
            button = tb;
    ASSERT_NE(button, nullptr);
    RECT r;
    button->GetWindowRect(&r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_EQ(::WindowFromPoint(at), button->m_hWnd);
    d.OnPenDown(1, at, 0, 1);
    EXPECT_EQ(d.m_arrDevices[1]->m_hPressedButton, button->m_hWnd);
    d.OnPenUp(2, at);
    EXPECT_EQ(d.m_arrDevices[1]->m_hPressedButton, button->m_hWnd);  // device 2 released nothing of device 1's
    // The tool box lays its buttons out again while device 1 holds one: the release finds the button gone.
    d.m_dlgToolBox.SetLayout(d.m_dlgToolBox.m_nLayout, d.m_dlgToolBox.m_nSize == 0 ? 1 : 0,
                             d.m_dlgToolBox.m_nOrientation);
    EXPECT_FALSE(::IsWindow(d.m_arrDevices[1]->m_hPressedButton));
    // The release by device 1 clears the stale handle.
    d.OnPenUp(1, at);
    EXPECT_EQ(d.m_arrDevices[1]->m_hPressedButton, nullptr);
}

// Flushes pending GDI drawing so the bits are current. When biHeight is positive the DIB is
// bottom-up, so y 0 is read from the last row. Reading by DWORD with a stride of m_nWidth treats
// the pixels as 32-bit.
DWORD LayerPixel(const CDIB& dib, int x, int y)
{
    ::GdiFlush();
    const bool bottomUp = dib.m_bmi.bmiHeader.biHeight > 0;
    const int row = bottomUp ? dib.m_nHeight - 1 - y : y;
    return reinterpret_cast<const DWORD*>(dib.m_pBits)[static_cast<size_t>(row) * dib.m_nWidth + x];
}

TEST_F(InputTest, TwoPensDrawTwoColoursAtOnceOnTheOverlay)
{
    InputDialog& d = Start();
    d.route = true;
    CDlgCanvas& canvas = d.m_dlgDesktopCanvas;
    // Removing WS_EX_TRANSPARENT and making the canvas topmost lets WindowFromPoint hit it, which
    // the routing needs.
    canvas.ModifyStyleEx(WS_EX_TRANSPARENT, 0);
    canvas.MoveWindow(0, 0, 1280, 800, FALSE);
    canvas.ShowWindow(SW_SHOWNOACTIVATE);
    ::SetWindowPos(canvas.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    wt::PumpMessages();
    HANDLE red = Pen(0x3A9C, 0x5A21, 1280);
    HANDLE blue = Pen(0x3A9C, 0x5A42, 1280);
    wt::PumpMessages();
    Feed(pi::FeedPen(red, false, false, 10, 10));
    Feed(pi::FeedPen(blue, false, false, 10, 10));
    ASSERT_EQ(d.m_arrDevices.GetSize(), 3);
    // ARGB colours; the checks below mask off alpha with 0xFFFFFF.
    d.m_arrDevices[1]->m_penCurrent = _PEN_INFO{1, 0xFFFF0000, 0, 8};
    d.m_arrDevices[2]->m_penCurrent = _PEN_INFO{1, 0xFF0000FF, 0, 8};
    canvas.UpdateLayered(-1, FALSE);
    wt::PumpMessages();
    RECT cr{};
    canvas.GetWindowRect(&cr);
    ASSERT_EQ(::WindowFromPoint(POINT{200, 200}), canvas.m_hWnd)
        << cr.left << "," << cr.top << "," << cr.right << "," << cr.bottom << " visible " << canvas.IsWindowVisible()
        << " ex " << std::hex << canvas.GetExStyle();
    // Interleaved reports: each pen's line goes on while the other's does. The pens report 0..1280 on both axes.
    auto y = [](int screen) { return screen * 1280 / 800; };
    Feed(pi::FeedPen(red, true, false, 200, y(200)));
    Feed(pi::FeedPen(blue, true, false, 200, y(500)));
    for (int x = 220; x <= 600; x += 20) {
        Feed(pi::FeedPen(red, true, false, x, y(200)));
        Feed(pi::FeedPen(blue, true, false, x, y(500)));
    }
    Feed(pi::FeedPen(red, false, false, 600, y(200)));
    Feed(pi::FeedPen(blue, false, false, 600, y(500)));
    // 100 ms later StrokeEndPass ends the strokes. RenderObjects and the layered update then put
    // them in the object layer that is sampled below.
    platform::clock::Advance(100);
    canvas.StrokeEndPass();
    wt::PumpMessages();
    canvas.RenderObjects();
    const fs::path png = fs::path(SLW_TEST_OUTPUT_DIR) / "input-two-pens.png";
    canvas.UpdateLayered(-1, FALSE);
    wt::PumpMessages();
    EXPECT_TRUE(platform::screen::WritePng(png));
    // Samples from 240 to 560, inside both strokes, which run from 200 to 600.
    for (int x = 240; x <= 560; x += 40) {
        EXPECT_EQ(LayerPixel(canvas.m_objectLayer, x, 200) & 0xFFFFFF, 0xFF0000u) << x;
        EXPECT_EQ(LayerPixel(canvas.m_objectLayer, x, 500) & 0xFFFFFF, 0x0000FFu) << x;
    }
}

TEST_F(InputTest, ASecondDeviceTakesTheDragOver)
{
    InputDialog& d = Start();
    d.route = true;
    d.EnsureMouseDevice();
    HANDLE a = Pen(0x3A9C, 0x5A21, 1280);
    HANDLE b = Pen(0x3A9C, 0x5A42, 1280);
    wt::PumpMessages();
    Feed(pi::FeedPen(a, false, false, 10, 10));
    Feed(pi::FeedPen(b, false, false, 10, 10));
    d.m_dlgToolBox.ShowWindow(SW_SHOWNOACTIVATE);
    wt::PumpMessages();
    RECT box;
    d.m_dlgToolBox.GetWindowRect(&box);
    // Two pixels inside the tool box's top-left corner, on the box itself rather than on a button.
    POINT grip{box.left + 2, box.top + 2};
    ASSERT_EQ(::WindowFromPoint(grip), d.m_dlgToolBox.m_hWnd);
    d.OnPenDown(1, grip, 0, 1);
    EXPECT_EQ(d.m_nDragDevice, 1);
    // A second device pressing the grip takes the drag from device 1.
    d.OnPenDown(2, grip, 0, 1);
    EXPECT_EQ(d.m_nDragDevice, 2);
    // The release by the device that holds the drag ends it, and -1 means no drag is active.
    d.OnPenUp(2, grip);
    EXPECT_EQ(d.m_nDragDevice, -1);
}

}  // namespace
