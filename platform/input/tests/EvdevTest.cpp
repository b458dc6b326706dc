// The /dev/input source: which nodes it takes, how their event frames become reports of the device table, and
// nodes coming and going in a folder of the test's own. Devices are described through libevdev itself; their
// events come from pipes, since virtual kernel devices need /dev/uinput.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/PrivateDir.h"
#include "platform/input/Evdev.h"
#include "platform/window/Testing.h"
#include "platform/window/WinUser.h"

namespace {

namespace pi = platform::input;
namespace fs = std::filesystem;
namespace wt = platform::window::testing;

// ---- device descriptions ----

struct Description {
    // Owns one libevdev description, which the destructor frees. Copying is deleted so two
    // Descriptions never free the same pointer.
    libevdev* dev = libevdev_new();
    Description() = default;
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
    ~Description() { libevdev_free(dev); }

    // Each setter returns *this, so a device is described in one chained expression, as the
    // builders below do.
    Description& Ids(int vendor, int product)
    {
        libevdev_set_id_vendor(dev, vendor);
        libevdev_set_id_product(dev, product);
        return *this;
    }
    // Only minimum and maximum are set, and every other absinfo field stays zero. The decoder
    // reports values relative to the minimum, so the minimum matters as much as the span.
    Description& Axis(unsigned code, int minimum, int maximum)
    {
        input_absinfo a{};
        a.minimum = minimum;
        a.maximum = maximum;
        libevdev_enable_event_code(dev, EV_ABS, code, &a);
        return *this;
    }
    Description& Key(unsigned code)
    {
        libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
        return *this;
    }
    Description& Rel(unsigned code)
    {
        libevdev_enable_event_code(dev, EV_REL, code, nullptr);
        return *this;
    }
    Description& Property(unsigned prop)
    {
        libevdev_enable_property(dev, prop);
        return *this;
    }
};

using Builder = std::function<void(Description&)>;

// X spans 100..32867 and Y spans -50..20000, so the layout's maxima come out as 32767 and 20050. A
// raw X of 1100 is reported as 1000. BTN_STYLUS gives the layout a barrel.
void Pen(Description& d)
{
    d.Ids(0x3A9C, 0x5A21).Axis(ABS_X, 100, 32867).Axis(ABS_Y, -50, 20000).Axis(ABS_PRESSURE, 0, 1023);
    d.Key(BTN_TOOL_PEN).Key(BTN_TOUCH).Key(BTN_STYLUS).Property(INPUT_PROP_DIRECT);
}

// A pen that tells its tip by pressure alone, without barrel.
void PressurePen(Description& d)
{
    d.Ids(0x1234, 0x0002).Axis(ABS_X, 0, 9999).Axis(ABS_Y, 0, 9999).Axis(ABS_PRESSURE, 0, 255).Key(BTN_TOOL_PEN);
}

// The slot axis runs from 0 to slots-1, so slots is the number of contacts the device can track.
// The multi-touch position axes share the ranges of the single-touch ones.
void TouchScreen(Description& d, int slots)
{
    d.Ids(0x1234, 0x0003).Axis(ABS_X, 0, 4095).Axis(ABS_Y, 0, 2047).Key(BTN_TOUCH).Property(INPUT_PROP_DIRECT);
    d.Axis(ABS_MT_SLOT, 0, slots - 1).Axis(ABS_MT_TRACKING_ID, 0, 65535);
    d.Axis(ABS_MT_POSITION_X, 0, 4095).Axis(ABS_MT_POSITION_Y, 0, 2047);
}

void SingleTouchScreen(Description& d)
{
    d.Ids(0x1234, 0x0004).Axis(ABS_X, 10, 1033).Axis(ABS_Y, 10, 777).Key(BTN_TOUCH).Property(INPUT_PROP_DIRECT);
}

// Same axes as a five-slot touch screen, but marked as a pointer instead of a direct device and
// given a left button. The classifier counts this as Other.
void TouchPad(Description& d)
{
    TouchScreen(d, 5);
    libevdev_disable_property(d.dev, INPUT_PROP_DIRECT);
    d.Property(INPUT_PROP_POINTER).Key(BTN_LEFT);
}

void Mouse(Description& d)
{
    d.Rel(REL_X).Rel(REL_Y).Key(BTN_LEFT).Key(BTN_RIGHT);
}

void Keyboard(Description& d)
{
    d.Key(KEY_A).Key(KEY_Z).Key(KEY_ENTER);
}

// ---- reading reports back as the product does ----

std::vector<std::pair<UINT, LPARAM>> g_messages;

// Keeps only WM_INPUT and WM_DEVICECHANGE with their lParam, which for WM_INPUT is the HRAWINPUT
// that Decode reads. g_messages is global, so SetUp, TearDown and Reports each clear it.
LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INPUT || msg == WM_DEVICECHANGE)
        g_messages.emplace_back(msg, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Fields run tip, barrel, x, y, id, the order the brace-initialised expectations follow. The
// defaulted == compares all five.
struct Contact {
    bool tip, barrel;
    ULONG x, y, id;
    bool operator==(const Contact&) const = default;
};

// Printed by gtest when an expectation fails, for example {10 1000,1000 #0} for a touching pen
// without barrel.
std::ostream& operator<<(std::ostream& o, const Contact& c)
{
    return o << "{" << c.tip << c.barrel << " " << c.x << "," << c.y << " #" << c.id << "}";
}

// Asks for the size with a null buffer, then fills the vector. It returns an empty vector on zero
// size or a short copy, which AsLayout then rejects.
std::vector<BYTE> Preparsed(HANDLE device)
{
    UINT size = 0;
    GetRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, nullptr, &size);
    std::vector<BYTE> bytes(size);
    if (size == 0 || GetRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, bytes.data(), &size) != size)
        return {};
    return bytes;
}

// Uses a fixed 128-character buffer. A failed lookup gives an empty string.
std::wstring NameOf(HANDLE device)
{
    wchar_t buf[128] = {};
    UINT size = 128;
    return GetRawInputDeviceInfoW(device, RIDI_DEVICENAME, buf, &size) == static_cast<UINT>(-1) ? L"" : buf;
}

// With a null list the call only writes the number of entries, so this counts the device table.
UINT DeviceCount()
{
    UINT count = 0;
    GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST));
    return count;
}

// The contacts of one WM_INPUT report, read with the digitizer queries.
std::vector<Contact> Decode(HRAWINPUT h, HANDLE* device = nullptr)
{
    // The first call only sizes the record and must return zero. An unknown or released handle
    // yields no contacts.
    UINT size = 0;
    if (GetRawInputData(h, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0)
        return {};
    std::vector<BYTE> bytes(size);
    GetRawInputData(h, RID_INPUT, bytes.data(), &size, sizeof(RAWINPUTHEADER));
    const auto* raw = reinterpret_cast<const RAWINPUT*>(bytes.data());
    if (device)
        *device = raw->header.hDevice;
    // The report is read through the device's preparsed layout, with the same HidP queries the
    // product uses.
    const std::vector<BYTE> pre = Preparsed(raw->header.hDevice);
    pi::PDIGITIZER_PREPARSED layout = pi::AsLayout(pre.data(), pre.size());
    if (!layout)
        return {};
    const BYTE* report = raw->data.hid.bRawData;
    const ULONG length = raw->data.hid.dwSizeHid;
    // A layout without a count usage, such as a pen's, holds one contact. Otherwise the value of
    // usage 0x54 on page 0x0D in the report decides how many collections are read.
    ULONG count = 1;
    if (layout->hasCount)
        pi::HidP_GetUsageValue(HidP_Input, 0x0D, 0, 0x54, &count, layout, report, length);
    std::vector<Contact> out;
    // Also bounded by collectionCount, so a count larger than the layout never reads past its
    // collections.
    for (ULONG i = 0; i < count && i < layout->collectionCount; ++i) {
        // Each contact lives in its own link collection, and every query below takes that link to
        // read only this contact.
        const USHORT link = layout->collections[i].link;
        Contact c{};
        USHORT usages[4];
        // n goes in as the buffer size and comes back as the number of usages set. A set 0x42
        // marks the tip and a set 0x44 marks the barrel.
        ULONG n = 4;
        pi::HidP_GetUsages(HidP_Input, 0x0D, link, usages, &n, layout, report, length);
        for (ULONG u = 0; u < n; ++u) {
            c.tip |= usages[u] == 0x42;
            c.barrel |= usages[u] == 0x44;
        }
        pi::HidP_GetUsageValue(HidP_Input, 0x01, link, 0x30, &c.x, layout, report, length);
        pi::HidP_GetUsageValue(HidP_Input, 0x01, link, 0x31, &c.y, layout, report, length);
        pi::HidP_GetUsageValue(HidP_Input, 0x0D, link, 0x51, &c.id, layout, report, length);
        out.push_back(c);
    }
    return out;
}

// Builds one event with a zero timestamp; the decoder is fed these directly.
input_event Ev(unsigned type, unsigned code, int value)
{
    input_event e{};
    e.type = static_cast<__u16>(type);
    e.code = static_cast<__u16>(code);
    e.value = value;
    return e;
}
// A SYN_REPORT ends a frame, and the decoder posts a report only when one arrives.
const input_event kSyn = Ev(EV_SYN, SYN_REPORT, 0);

// Pumps until the condition holds, at most a few seconds: the source runs on a thread of its own.
bool PumpUntil(const std::function<bool()>& done)
{
    // Returns false at the deadline, so an ASSERT fails instead of the test hanging. Each turn
    // pumps, so posted messages reach RecordProc.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wt::PumpMessages();
        std::this_thread::yield();
    }
    return true;
}

class EvdevTest : public ::testing::Test {
protected:
    // Registers page 0x0D usages 2 and 4, the usages the pen and touch-screen layouts carry.
    // RIDEV_INPUTSINK is set so the hidden popup still receives their input.
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = L"EvdevRecorder";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, L"EvdevRecorder", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        RAWINPUTDEVICE regs[2] = {{0x0D, 0x02, RIDEV_INPUTSINK, window}, {0x0D, 0x04, RIDEV_INPUTSINK, window}};
        ASSERT_TRUE(RegisterRawInputDevices(regs, 2, sizeof(RAWINPUTDEVICE)));
        // Drops anything an earlier test left in the global record.
        g_messages.clear();
    }
    // The window is destroyed and pending messages pumped before ResetDevices empties the device
    // table. The next test then starts at a DeviceCount of 0.
    void TearDown() override
    {
        DestroyWindow(window);
        wt::PumpMessages();
        pi::ResetDevices();
        g_messages.clear();
    }

    // The reports posted since the last call, decoded.
    std::vector<std::vector<Contact>> Reports()
    {
        // Pumps first so every report posted so far has been delivered. Device changes are
        // skipped; only WM_INPUT is decoded.
        wt::PumpMessages();
        std::vector<std::vector<Contact>> out;
        for (const auto& [msg, lParam] : g_messages)
            if (msg == WM_INPUT)
                out.push_back(Decode(reinterpret_cast<HRAWINPUT>(lParam)));
        // Clearing makes each call see only what came since the previous one, which the per-frame
        // comparisons rely on.
        g_messages.clear();
        return out;
    }

    HWND window = nullptr;
};

// ---- which nodes are read ----

TEST_F(EvdevTest, OnlyPensAndTouchScreensAreTaken)
{
    const struct {
        const char* what;
        Builder build;
        pi::EvdevKind kind;
    } cases[] = {
        {"pen", Pen, pi::EvdevKind::Pen},
        {"pressure pen", PressurePen, pi::EvdevKind::Pen},
        {"multi-touch screen", [](Description& d) { TouchScreen(d, 10); }, pi::EvdevKind::TouchScreen},
        {"single-touch screen", SingleTouchScreen, pi::EvdevKind::TouchScreen},
        {"touch pad", TouchPad, pi::EvdevKind::Other},
        {"mouse", Mouse, pi::EvdevKind::Other},
        {"keyboard", Keyboard, pi::EvdevKind::Other},
    };
    // For each case the classifier and the decoder must agree. A decoder adds one table entry only
    // for a pen or touch screen, and removes it when it leaves the inner scope.
    for (const auto& c : cases) {
        Description d;
        c.build(d);
        EXPECT_EQ(pi::ClassifyEvdev(d.dev), c.kind) << c.what;
        {
            pi::EvdevDecoder decoder(d.dev, 3);
            EXPECT_EQ(decoder.Device() != nullptr, c.kind != pi::EvdevKind::Other) << c.what;
            EXPECT_EQ(DeviceCount(), c.kind != pi::EvdevKind::Other ? 1u : 0u) << c.what;
        }
        EXPECT_EQ(DeviceCount(), 0u) << c.what << ": removed with its decoder";
    }
    // A null description is classified as Other rather than failing.
    EXPECT_EQ(pi::ClassifyEvdev(nullptr), pi::EvdevKind::Other);
}

// ---- pens ----

TEST_F(EvdevTest, PenFramesBecomeReportsFromTheAxisMinimum)
{
    Description d;
    Pen(d);
    // The 7 is the node's number and shows up as the evdev-7 suffix of the name. Vendor and
    // product come from the description's ids in upper-case hex.
    pi::EvdevDecoder decoder(d.dev, 7);
    ASSERT_NE(decoder.Device(), nullptr);
    EXPECT_EQ(NameOf(decoder.Device()), L"\\\\?\\HID#VID_3A9C&PID_5A21#evdev-7");
    const std::vector<BYTE> pre = Preparsed(decoder.Device());
    pi::PDIGITIZER_PREPARSED layout = pi::AsLayout(pre.data(), pre.size());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->usage, 2);
    // The maxima are the axis spans: 32867 - 100 = 32767 and 20000 - (-50) = 20050.
    EXPECT_EQ(layout->collections[0].maxX, 32767);
    EXPECT_EQ(layout->collections[0].maxY, 20050);
    // BTN_STYLUS gives the pen's layout a barrel; PressurePen lacks it and gets 0.
    EXPECT_EQ(layout->collections[0].barrel, 1);
    // Drains what the decoder's creation posted, so the first frame's comparison sees only its own
    // report.
    Reports();  // the device change

    using C = Contact;
    const struct {
        const char* what;
        std::vector<input_event> events;
        std::vector<std::vector<Contact>> reports;
    } frames[] = {
        {"hover",
         {Ev(EV_KEY, BTN_TOOL_PEN, 1), Ev(EV_ABS, ABS_X, 1100), Ev(EV_ABS, ABS_Y, 950), kSyn},
         {{C{false, false, 1000, 1000, 0}}}},
        {"tip down", {Ev(EV_ABS, ABS_PRESSURE, 300), Ev(EV_KEY, BTN_TOUCH, 1), kSyn}, {{C{true, false, 1000, 1000, 0}}}},
        {"a frame comes out only at its end", {Ev(EV_ABS, ABS_X, 1200)}, {}},
        {"barrel under the tip", {Ev(EV_KEY, BTN_STYLUS, 1), kSyn}, {{C{true, true, 1100, 1000, 0}}}},
        {"an empty frame", {kSyn}, {}},
        {"both up", {Ev(EV_KEY, BTN_STYLUS, 0), Ev(EV_KEY, BTN_TOUCH, 0), kSyn}, {{C{false, false, 1100, 1000, 0}}}},
        {"out of range", {Ev(EV_KEY, BTN_TOOL_PEN, 0), kSyn}, {{C{false, false, 1100, 1000, 0}}}},
    };
    // State carries from frame to frame, so order matters. The hover frame gives 1100 - 100 = 1000
    // and 950 - (-50) = 1000. The X of 1200 fed without a SYN shows up as 1100 in the next frame's
    // report. A bare SYN emits nothing. Going out of range still emits one report with the tip up.
    for (const auto& f : frames) {
        for (const input_event& e : f.events)
            decoder.Feed(e);
        EXPECT_EQ(Reports(), f.reports) << f.what;
    }
}

TEST_F(EvdevTest, APenWithoutTouchButtonTellsItsTipByPressure)
{
    Description d;
    PressurePen(d);
    pi::EvdevDecoder decoder(d.dev, 0);
    Reports();
    decoder.Feed(Ev(EV_ABS, ABS_X, 50));
    decoder.Feed(kSyn);
    // A pressure of 30 counts as touching and 0 as lifted. The X of 50, on an axis starting at 0,
    // stays 50; Y was never set and stays 0.
    decoder.Feed(Ev(EV_ABS, ABS_PRESSURE, 30));
    decoder.Feed(kSyn);
    decoder.Feed(Ev(EV_ABS, ABS_PRESSURE, 0));
    decoder.Feed(kSyn);
    const std::vector<std::vector<Contact>> want = {
        {{false, false, 50, 0, 0}}, {{true, false, 50, 0, 0}}, {{false, false, 50, 0, 0}}};
    EXPECT_EQ(Reports(), want);
    const std::vector<BYTE> pre = Preparsed(decoder.Device());
    EXPECT_EQ(pi::AsLayout(pre.data(), pre.size())->collections[0].barrel, 0);
}

TEST_F(EvdevTest, AxisValuesFarFromTheMinimumAreHeldInRange)
{
    Description d;
    // The X span, INT32_MAX - INT32_MIN, does not fit an int, and the layout's maxX is held at
    // INT32_MAX.
    d.Axis(ABS_X, INT32_MIN, INT32_MAX).Axis(ABS_Y, 0, 100).Key(BTN_TOOL_PEN).Key(BTN_TOUCH);
    pi::EvdevDecoder decoder(d.dev, 0);
    const std::vector<BYTE> pre = Preparsed(decoder.Device());
    EXPECT_EQ(pi::AsLayout(pre.data(), pre.size())->collections[0].maxX, INT32_MAX);
    Reports();
    // An X at its declared maximum comes out as INT32_MAX. A Y below its minimum of 0 comes out as
    // INT32_MIN read as ULONG, that is 2147483648.
    decoder.Feed(Ev(EV_ABS, ABS_X, INT32_MAX));
    decoder.Feed(Ev(EV_ABS, ABS_Y, INT32_MIN));  // outside the declared range
    decoder.Feed(kSyn);
    const std::vector<std::vector<Contact>> want = {{{false, false, ULONG(INT32_MAX), ULONG(INT32_MIN), 0}}};
    EXPECT_EQ(Reports(), want);
}

// ---- touch screens ----

TEST_F(EvdevTest, TouchSlotsBecomeContactsAndLiftsAreReportedOnce)
{
    Description d;
    // Twenty slots are more than the layout holds, so collectionCount stops at kMaxCollections.
    TouchScreen(d, 20);
    pi::EvdevDecoder decoder(d.dev, 12);
    ASSERT_NE(decoder.Device(), nullptr);
    const std::vector<BYTE> pre = Preparsed(decoder.Device());
    pi::PDIGITIZER_PREPARSED layout = pi::AsLayout(pre.data(), pre.size());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->usage, 4);
    EXPECT_EQ(layout->collectionCount, pi::kMaxCollections) << "slots beyond the collections are not read";
    // Touch screens carry a count usage, so Decode reads the report's own contact count.
    EXPECT_EQ(layout->hasCount, 1);
    EXPECT_EQ(layout->collections[0].maxX, 4095);
    Reports();

    // ABS_MT_SLOT picks the slot that later events in the frame change, and a tracking id of -1
    // lifts that slot's contact.
    auto abs = [](unsigned code, int v) { return Ev(EV_ABS, code, v); };
    using C = Contact;
    const struct {
        const char* what;
        std::vector<input_event> events;
        std::vector<std::vector<Contact>> reports;
    } frames[] = {
        {"two down",
         {abs(ABS_MT_SLOT, 0), abs(ABS_MT_TRACKING_ID, 40), abs(ABS_MT_POSITION_X, 100), abs(ABS_MT_POSITION_Y, 200),
          abs(ABS_MT_SLOT, 1), abs(ABS_MT_TRACKING_ID, 41), abs(ABS_MT_POSITION_X, 300), abs(ABS_MT_POSITION_Y, 400),
          Ev(EV_KEY, BTN_TOUCH, 1), kSyn},
         {{C{true, false, 100, 200, 40}, C{true, false, 300, 400, 41}}}},
        {"the current slot moves",
         {abs(ABS_MT_POSITION_X, 310), kSyn},
         {{C{true, false, 100, 200, 40}, C{true, false, 310, 400, 41}}}},
        {"a lift is reported with the tip up",
         {abs(ABS_MT_SLOT, 0), abs(ABS_MT_TRACKING_ID, -1), kSyn},
         {{C{false, false, 100, 200, 40}, C{true, false, 310, 400, 41}}}},
        {"and then no more", {abs(ABS_MT_SLOT, 1), abs(ABS_MT_POSITION_X, 320), kSyn}, {{C{true, false, 320, 400, 41}}}},
        {"a lift and a new contact in one slot and frame",
         {abs(ABS_MT_TRACKING_ID, -1), abs(ABS_MT_TRACKING_ID, 42), abs(ABS_MT_POSITION_X, 500), kSyn},
         {{C{false, false, 320, 400, 41}, C{true, false, 500, 400, 42}}}},
        {"a slot beyond the collections", {abs(ABS_MT_SLOT, 17), abs(ABS_MT_TRACKING_ID, 50), kSyn}, {}},
        {"the last lift", {abs(ABS_MT_SLOT, 1), abs(ABS_MT_TRACKING_ID, -1), kSyn}, {{C{false, false, 500, 400, 42}}}},
        {"nothing down", {Ev(EV_KEY, BTN_TOUCH, 0), kSyn}, {}},
    };
    // A lifted contact is reported once, with its tip up and last position, and then left out. A
    // slot lifted and reused in one frame reports the old contact up and the new one down, keeping
    // Y 400 from the slot. Slot 17 reports nothing. A frame with no contact down reports nothing.
    for (const auto& f : frames) {
        for (const input_event& e : f.events)
            decoder.Feed(e);
        EXPECT_EQ(Reports(), f.reports) << f.what;
    }
}

TEST_F(EvdevTest, ASingleTouchScreenNumbersItsContacts)
{
    Description d;
    SingleTouchScreen(d);
    // Node number 1; the first Reports call drains the device change.
    pi::EvdevDecoder decoder(d.dev, 1);
    Reports();
    const std::vector<input_event> events = {
        Ev(EV_KEY, BTN_TOUCH, 1), Ev(EV_ABS, ABS_X, 110), Ev(EV_ABS, ABS_Y, 20), kSyn,
        Ev(EV_ABS, ABS_X, 120), kSyn,
        Ev(EV_KEY, BTN_TOUCH, 0), kSyn,
        Ev(EV_ABS, ABS_X, 130), kSyn,  // moving without a touch reports nothing
        Ev(EV_KEY, BTN_TOUCH, 1), kSyn,
    };
    for (const input_event& e : events)
        decoder.Feed(e);
    // Positions are relative to the axis minimum of 10, so X 110 gives 100 and Y 20 gives 10. The
    // X of 130 set while up reports nothing but shows as 120 at the next touch. That touch gets id
    // 2, one past the first.
    const std::vector<std::vector<Contact>> want = {
        {{true, false, 100, 10, 1}}, {{true, false, 110, 10, 1}}, {{false, false, 110, 10, 1}},
        {{true, false, 120, 10, 2}}};
    EXPECT_EQ(Reports(), want);
}

// ---- the source over a folder ----

// A node whose events come through a pipe the test writes; closing the pipe unplugs it.
class PipeNode : public pi::EvdevNode {
public:
    // Takes the read end, which the destructor closes. The builder fills the description the
    // source classifies.
    PipeNode(const Builder& build, int readEnd) : m_fd(readEnd) { build(m_desc); }
    ~PipeNode() override { close(m_fd); }
    int Fd() const override { return m_fd; }
    const libevdev* Description() const override { return m_desc.dev; }
    // Reads whole events until the pipe is drained. It returns true only when the non-blocking
    // read reports EAGAIN. End of file after Unplug, an error or a partial event returns false,
    // which ends the node's reads.
    bool Read(std::vector<input_event>& out) override
    {
        input_event e;
        for (;;) {
            const ssize_t n = read(m_fd, &e, sizeof e);
            if (n == static_cast<ssize_t>(sizeof e))
                out.push_back(e);
            else
                return n < 0 && errno == EAGAIN;
        }
    }

private:
    int m_fd;
    ::Description m_desc;
};

// Shared between the test and the source's thread, which calls Open through options.open. The
// mutex guards the maps and the set.
struct Nodes {
    std::mutex lock;
    std::map<std::string, Builder> kinds;  // by file name
    std::map<std::string, int> writers;    // write ends of opened nodes
    std::set<std::string> opened;
    // Atomic because listedElsewhere reads it on the source's thread while the test sets it.
    std::atomic<bool> xListsAll{false};

    // Records every name the source tries, known or not, so the test can tell which nodes were
    // looked at. A name without a builder gives no node.
    std::unique_ptr<pi::EvdevNode> Open(const std::string& path)
    {
        const std::string name = fs::path(path).filename().string();
        std::lock_guard<std::mutex> g(lock);
        opened.insert(name);
        const auto it = kinds.find(name);
        int ends[2];
        if (it == kinds.end() || pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
            return nullptr;
        // Keeps the write end so Write and Unplug can reach the node later by its file name.
        writers[name] = ends[1];
        return std::make_unique<PipeNode>(it->second, ends[0]);
    }
    // A whole frame goes in one write, and the assertion fails if the pipe accepted less.
    void Write(const std::string& name, const std::vector<input_event>& events)
    {
        std::lock_guard<std::mutex> g(lock);
        ASSERT_EQ(write(writers.at(name), events.data(), events.size() * sizeof(input_event)),
                  static_cast<ssize_t>(events.size() * sizeof(input_event)));
    }
    // Closing the write end makes the node's reads reach end of file.
    void Unplug(const std::string& name)
    {
        std::lock_guard<std::mutex> g(lock);
        close(writers.at(name));
        writers.erase(name);
    }
    bool Opened(const std::string& name)
    {
        std::lock_guard<std::mutex> g(lock);
        return opened.count(name) != 0;
    }
    // Closes the write ends of nodes still plugged when the test ends.
    ~Nodes()
    {
        for (auto& [name, fd] : writers)
            close(fd);
    }
};

// Creates an empty file, which is enough for the source to see a node, since opening goes through
// the test's hook.
void Touch(const fs::path& file)
{
    std::ofstream(file) << "";
}

TEST_F(EvdevTest, NodesComeAndGoWithTheFolder)
{
    const fs::path root = MakePrivateTempDir("evdev-nodes");
    Nodes nodes;
    nodes.kinds["event2"] = Pen;
    nodes.kinds["event9"] = Pen;
    nodes.kinds["event5"] = Keyboard;
    nodes.kinds["event6"] = [](Description& d) { TouchScreen(d, 10); };
    nodes.kinds["event8"] = Pen;
    pi::EvdevOptions options;
    options.root = root.string();
    // The source opens nodes only through this hook, so no kernel device is needed.
    options.open = [&](const std::string& path) { return nodes.Open(path); };
    const std::string listed = (root / "event2").string();
    // event2 always counts as listed elsewhere, and every node does while xListsAll is set.
    options.listedElsewhere = [&](const std::string& path) { return path == listed || nodes.xListsAll; };
    ASSERT_TRUE(pi::StartEvdevSource(options));
    // Stops the source on every way out of the test, including a failed ASSERT.
    struct Stop {
        ~Stop() { pi::StopEvdevSource(); }
    } stop;
    wt::PumpMessages();
    EXPECT_EQ(DeviceCount(), 0u);

    // A node X lists and a keyboard come first; once the pen after them (also in name order) is in, they were
    // looked at.
    Touch(root / "event2");
    Touch(root / "event5");
    Touch(root / "readme");
    Touch(root / "event9");
    // Only event9 yields a device. event5 is opened but classified Other, while event2 and readme
    // are passed over without opening.
    ASSERT_TRUE(PumpUntil([] { return DeviceCount() == 1; }));
    EXPECT_TRUE(nodes.Opened("event5"));
    EXPECT_FALSE(nodes.Opened("event2")) << "a node X lists is not opened";
    EXPECT_FALSE(nodes.Opened("readme"));
    RAWINPUTDEVICELIST entry{};
    UINT count = 1;
    ASSERT_EQ(GetRawInputDeviceList(&entry, &count, sizeof entry), 1u);
    // The evdev-9 suffix is the node's number.
    EXPECT_EQ(NameOf(entry.hDevice), L"\\\\?\\HID#VID_3A9C&PID_5A21#evdev-9");
    // Also waits for the device change, so the clear below leaves nothing stale to mix with the
    // input.
    ASSERT_TRUE(PumpUntil([] {
        for (const auto& m : g_messages)
            if (m.first == WM_DEVICECHANGE)
                return true;
        return false;
    }));
    g_messages.clear();

    // Its events arrive as WM_INPUT, a frame at a time.
    nodes.Write("event9", {Ev(EV_ABS, ABS_X, 600), Ev(EV_ABS, ABS_Y, 450), Ev(EV_KEY, BTN_TOUCH, 1), kSyn});
    // Returns the first recorded WM_INPUT handle, or null when none has come yet.
    auto input = [] {
        for (const auto& m : g_messages)
            if (m.first == WM_INPUT)
                return reinterpret_cast<HRAWINPUT>(m.second);
        return HRAWINPUT{};
    };
    ASSERT_TRUE(PumpUntil([&] { return input() != nullptr; }));
    HANDLE from = nullptr;
    // On the Pen axes, 600 - 100 = 500 and 450 - (-50) = 500. The report must carry the handle the
    // device list gave.
    EXPECT_EQ(Decode(input(), &from),
              (std::vector<Contact>{{true, false, 500, 500, 0}}));
    EXPECT_EQ(from, entry.hDevice);
    g_messages.clear();

    // Removing the node removes the device.
    fs::remove(root / "event9");
    // Deleting the file is enough for the source to remove the device.
    ASSERT_TRUE(PumpUntil([] { return DeviceCount() == 0; }));

    // A node X starts to list is let go at the next look.
    Touch(root / "event6");
    // event6 is a ten-slot touch screen and makes one device.
    ASSERT_TRUE(PumpUntil([] { return DeviceCount() == 1; }));
    nodes.xListsAll = true;
    // The rescan looks at the folder again now and lets event6 go, since listedElsewhere now says
    // true for it.
    pi::RescanEvdevNodes();
    ASSERT_TRUE(PumpUntil([] { return DeviceCount() == 0; }));
    // With the listing off again, the next look takes event6 back, so two devices appear once
    // event8 is in.
    nodes.xListsAll = false;

    // An unplugged node (its reads end) goes too.
    Touch(root / "event8");
    ASSERT_TRUE(PumpUntil([] { return DeviceCount() == 2; })) << "event6 again and event8";
    // Only event8's reads end, so event6 stays.
    nodes.Unplug("event8");
    ASSERT_TRUE(PumpUntil([] { return DeviceCount() == 1; }));

    pi::StopEvdevSource();
    EXPECT_EQ(DeviceCount(), 0u) << "stopping lets every node go";
    RemoveTreeNoFollow(root);
}

// The kernel's side through libevdev: what is not an event device is not opened, and a folder that cannot be
// watched starts nothing.
TEST_F(EvdevTest, TheKernelOpenerRefusesWhatIsNoEventDevice)
{
    // An empty regular file, a missing path and /dev/null are each refused by OpenEvdevNode.
    const fs::path root = MakePrivateTempDir("evdev-kernel");
    Touch(root / "event1");
    EXPECT_EQ(pi::OpenEvdevNode((root / "event1").string()), nullptr);
    EXPECT_EQ(pi::OpenEvdevNode((root / "event9").string()), nullptr);
    EXPECT_EQ(pi::OpenEvdevNode("/dev/null"), nullptr);

    pi::EvdevOptions options;
    options.root = (root / "missing").string();
    // A missing folder cannot be watched, so starting fails. An existing empty folder starts with
    // no device.
    EXPECT_FALSE(pi::StartEvdevSource(options));
    options.root = root.string();
    ASSERT_TRUE(pi::StartEvdevSource(options));
    EXPECT_EQ(DeviceCount(), 0u);
    pi::StopEvdevSource();
    RemoveTreeNoFollow(root);
}

}  // namespace
