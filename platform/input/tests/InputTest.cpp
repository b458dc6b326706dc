// The raw-input and touch functions over the device table, the digitizer queries, and the USB tree read from a
// sysfs tree of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/base/PrivateDir.h"
#include "platform/input/Sources.h"
#include "platform/input/UsbTree.h"
#include "platform/window/Testing.h"
#include "platform/window/WinUser.h"

namespace {

namespace pi = platform::input;
namespace fs = std::filesystem;

// The first call sizes the record and must return 0. The second copies it and must return that
// same size, otherwise the result is an empty vector.
std::vector<BYTE> ReadInput(HRAWINPUT h)
{
    UINT size = 0;
    if (GetRawInputData(h, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0)
        return {};
    std::vector<BYTE> bytes(size);
    if (GetRawInputData(h, RID_INPUT, bytes.data(), &size, sizeof(RAWINPUTHEADER)) != size)
        return {};
    return bytes;
}

// Uses the same two-call pattern as ReadInput, here for the device's preparsed layout.
std::vector<BYTE> Preparsed(HANDLE device)
{
    UINT size = 0;
    GetRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, nullptr, &size);
    std::vector<BYTE> bytes(size);
    if (size == 0 || GetRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, bytes.data(), &size) != size)
        return {};
    return bytes;
}

class InputDevicesTest : public ::testing::Test {
protected:
    // Empties the device table after each test, since synthetic devices stay until removed.
    void TearDown() override { pi::ResetDevices(); }
};

TEST_F(InputDevicesTest, DevicesAreListedNamedAndDescribed)
{
    // pen and unit differ only in product id. mouse keeps the default description with named
    // cleared.
    pi::DeviceDesc pen;
    pen.kind = pi::DeviceKind::Pen;
    pen.vendor = 0x3A9C;
    pen.product = 0x5A21;
    pen.maxX = 32767;
    pen.maxY = 20000;
    pi::DeviceDesc unit = pen;
    unit.product = 0x5A4B;
    pi::DeviceDesc mouse;
    mouse.named = false;
    HANDLE a = pi::AddSyntheticDevice(pen);
    HANDLE b = pi::AddSyntheticDevice(unit);
    HANDLE c = pi::AddSyntheticDevice(mouse);

    UINT count = 0;
    // The null-buffer call returns 0 and sets the count; the filling call returns how many entries
    // it wrote.
    ASSERT_EQ(GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)), 0u);
    ASSERT_EQ(count, 3u);
    std::vector<RAWINPUTDEVICELIST> list(count);
    ASSERT_EQ(GetRawInputDeviceList(list.data(), &count, sizeof(RAWINPUTDEVICELIST)), 3u);
    // Entries come in the order the devices were added.
    EXPECT_EQ(list[0].hDevice, a);
    EXPECT_EQ(list[0].dwType, static_cast<DWORD>(RIM_TYPEHID));
    // The default description lists as a mouse.
    EXPECT_EQ(list[2].dwType, static_cast<DWORD>(RIM_TYPEMOUSE));

    // Gives "-" when the lookup fails, so an unnamed device is told apart from an empty name.
    auto name = [](HANDLE h) {
        wchar_t buf[128] = {};
        UINT size = 128;
        return GetRawInputDeviceInfoW(h, RIDI_DEVICENAME, buf, &size) == static_cast<UINT>(-1) ? std::wstring(L"-")
                                                                                               : std::wstring(buf);
    };
    // The two products are expected under different name forms, VID_3A9C&PID_5A21 and
    // VID3A9C_PID5A4B, each followed by synthetic-.
    EXPECT_EQ(name(a).rfind(L"\\\\?\\HID#VID_3A9C&PID_5A21#synthetic-", 0), 0u) << name(a).size();
    EXPECT_EQ(name(b).rfind(L"\\\\?\\HID#VID3A9C_PID5A4B#synthetic-", 0), 0u);
    EXPECT_EQ(name(c), L"-");  // the device that names nothing

    RID_DEVICE_INFO info{};
    UINT size = sizeof info;
    // The call returns the bytes written; a pen lists as page 0x0D, usage 2.
    ASSERT_EQ(GetRawInputDeviceInfoW(a, RIDI_DEVICEINFO, &info, &size), sizeof info);
    EXPECT_EQ(info.hid.usUsagePage, 0x0D);
    EXPECT_EQ(info.hid.usUsage, 2);

    // After removal the list shrinks to 2, and the removed handle no longer gives a name.
    pi::RemoveDevice(b);
    count = 0;
    GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(name(b), L"-");
}

TEST_F(InputDevicesTest, ReportsReadBackThroughTheQueries)
{
    pi::DeviceDesc touch;
    touch.kind = pi::DeviceKind::TouchScreen;
    touch.vendor = 0x1234;
    touch.product = 0x0001;
    // Two contacts with a count usage. The maxima become the logical maxima of each contact's X
    // and Y.
    touch.contacts = 2;
    touch.hasCount = true;
    touch.maxX = 4095;
    touch.maxY = 2047;
    HANDLE d = pi::AddSyntheticDevice(touch);
    // The second contact has its tip up, yet the report carries both contacts and a count of 2.
    HRAWINPUT h = pi::FeedContacts(d, {{true, false, 100, 200, 7}, {false, false, 300, 400, 9}});
    ASSERT_NE(h, nullptr);
    const std::vector<BYTE> bytes = ReadInput(h);
    ASSERT_FALSE(bytes.empty());
    const auto* raw = reinterpret_cast<const RAWINPUT*>(bytes.data());
    EXPECT_EQ(raw->header.dwType, static_cast<DWORD>(RIM_TYPEHID));
    EXPECT_EQ(raw->header.hDevice, d);
    const std::vector<BYTE> pre = Preparsed(d);
    pi::PDIGITIZER_PREPARSED layout = pi::AsLayout(pre.data(), pre.size());
    ASSERT_NE(layout, nullptr);

    pi::HIDP_CAPS caps{};
    ASSERT_EQ(pi::HidP_GetCaps(layout, &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.Usage, 4);
    EXPECT_EQ(caps.UsagePage, 0x0D);

    pi::HIDP_BUTTON_CAPS tips[4];
    USHORT n = 4;
    // There is one tip button per contact collection, and the second sits in link collection 2, so
    // contacts occupy links 1 and 2.
    ASSERT_EQ(pi::HidP_GetSpecificButtonCaps(HidP_Input, 0x0D, 0, 0x42, tips, &n, layout), HIDP_STATUS_SUCCESS);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(tips[1].LinkCollection, 2);

    const BYTE* report = raw->data.hid.bRawData;
    const ULONG length = raw->data.hid.dwSizeHid;
    ULONG value = 0;
    EXPECT_EQ(pi::HidP_GetUsageValue(HidP_Input, 0x0D, 0, 0x54, &value, layout, report, length), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(value, 2u);
    // Link 2 holds the second contact: X is 300 and the id is 9.
    EXPECT_EQ(pi::HidP_GetUsageValue(HidP_Input, 0x01, 2, 0x30, &value, layout, report, length), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(value, 300u);
    EXPECT_EQ(pi::HidP_GetUsageValue(HidP_Input, 0x0D, 2, 0x51, &value, layout, report, length), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(value, 9u);
    USHORT usages[4];
    ULONG count = 4;
    // Link 1's tip is down, so its usage list holds only 0x42. Link 2's tip is up, and its list
    // comes back empty.
    ASSERT_EQ(pi::HidP_GetUsages(HidP_Input, 0x0D, 1, usages, &count, layout, report, length), HIDP_STATUS_SUCCESS);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(usages[0], 0x42);
    count = 4;
    ASSERT_EQ(pi::HidP_GetUsages(HidP_Input, 0x0D, 2, usages, &count, layout, report, length), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(count, 0u);

    pi::HIDP_VALUE_CAPS values[8];
    n = 8;
    // Link 2's X must appear among the value caps with LogicalMax 4095, taken from touch.maxX.
    ASSERT_EQ(pi::HidP_GetValueCaps(HidP_Input, values, &n, layout), HIDP_STATUS_SUCCESS);
    bool sawX = false;
    for (USHORT i = 0; i < n; ++i)
        if (values[i].Usage == 0x30 && values[i].LinkCollection == 2) {
            sawX = true;
            EXPECT_EQ(values[i].LogicalMax, 4095);
        }
    EXPECT_TRUE(sawX);

    // A short report, a wrong id, or bytes that are no layout are refused before anything is read.
    EXPECT_EQ(pi::HidP_GetUsageValue(HidP_Input, 0x01, 1, 0x30, &value, layout, report, 3),
              HIDP_STATUS_INVALID_REPORT_LENGTH);
    // The first byte is the report id, and changing it to 9 makes the report incompatible with the
    // layout.
    std::vector<BYTE> other(report, report + length);
    other[0] = 9;
    EXPECT_EQ(pi::HidP_GetUsageValue(HidP_Input, 0x01, 1, 0x30, &value, layout, other.data(), length),
              HIDP_STATUS_INCOMPATIBLE_REPORT_ID);
    // A buffer of the right size filled with 0xAB is rejected, and so is the real layout one byte
    // short.
    std::vector<BYTE> junk(sizeof(pi::DigitizerLayout), 0xAB);
    EXPECT_EQ(pi::AsLayout(junk.data(), junk.size()), nullptr);
    EXPECT_EQ(pi::AsLayout(pre.data(), pre.size() - 1), nullptr);
}

TEST_F(InputDevicesTest, ReportsStayReadableUntilMuchNewerOnesCame)
{
    pi::DeviceDesc pen;
    pen.kind = pi::DeviceKind::Pen;
    HANDLE d = pi::AddSyntheticDevice(pen);
    std::vector<HRAWINPUT> handles;
    // Feeds 1030 reports, each with X equal to its index. Handle 5 must be released while 6 is
    // still readable, so 1030 - 6 = 1024 reports stay.
    for (LONG i = 0; i < 1030; ++i)
        handles.push_back(pi::FeedPen(d, false, false, i, 0));
    UINT size = 0;
    EXPECT_EQ(GetRawInputData(handles[5], RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)), static_cast<UINT>(-1))
        << "the oldest are let go";
    for (size_t i : {size_t(6), size_t(500), size_t(1029)}) {
        const std::vector<BYTE> bytes = ReadInput(handles[i]);
        ASSERT_FALSE(bytes.empty()) << i;
        const auto* raw = reinterpret_cast<const RAWINPUT*>(bytes.data());
        ULONG x = 0;
        const std::vector<BYTE> pre = Preparsed(d);
        ASSERT_EQ(pi::HidP_GetUsageValue(HidP_Input, 0x01, 1, 0x30, &x, pi::AsLayout(pre.data(), pre.size()),
                                         raw->data.hid.bRawData, raw->data.hid.dwSizeHid),
                  HIDP_STATUS_SUCCESS);
        // X reads back as the index the report was fed with.
        EXPECT_EQ(x, i);
    }
    // A handle one past the newest, never given out, and a null handle are refused like released
    // ones.
    const auto next = reinterpret_cast<HRAWINPUT>(reinterpret_cast<uintptr_t>(handles.back()) + 1);
    EXPECT_EQ(GetRawInputData(next, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)), static_cast<UINT>(-1));
    EXPECT_EQ(GetRawInputData(nullptr, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)), static_cast<UINT>(-1));
}

// Records wParam, which for WM_TOUCH carries the number of points.
std::vector<std::pair<UINT, WPARAM>> g_messages;

LRESULT RecordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INPUT || msg == WM_TOUCH || msg == WM_DEVICECHANGE)
        g_messages.emplace_back(msg, wParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(InputDevicesTest, RegisteredWindowsGetTheirInputAndDeviceChanges)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = L"InputRecorder";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, L"InputRecorder", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    g_messages.clear();

    // Pens go to w, while the second entry removes the touch-screen registration.
    RAWINPUTDEVICE regs[2] = {{0x0D, 0x02, RIDEV_INPUTSINK, w}, {0x0D, 0x04, RIDEV_REMOVE, nullptr}};
    ASSERT_TRUE(RegisterRawInputDevices(regs, 2, sizeof(RAWINPUTDEVICE)));
    pi::DeviceDesc pen;
    pen.kind = pi::DeviceKind::Pen;
    HANDLE p = pi::AddSyntheticDevice(pen);
    pi::DeviceDesc touch;
    touch.kind = pi::DeviceKind::TouchScreen;
    HANDLE t = pi::AddSyntheticDevice(touch);
    platform::window::testing::PumpMessages();
    // Adding the two devices posts two messages, the first of them a device change.
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0].first, static_cast<UINT>(WM_DEVICECHANGE));
    g_messages.clear();

    pi::FeedPen(p, true, false, 1, 2);
    pi::FeedContacts(t, {{true, false, 1, 2, 1}});  // touch screens are not registered
    platform::window::testing::PumpMessages();
    // Only the pen's report arrives.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].first, static_cast<UINT>(WM_INPUT));
    g_messages.clear();

    // Touch reaches only windows registered for it; the points stay until the handle is closed.
    TOUCHINPUT point{};
    point.x = -150;
    point.dwID = 5;
    point.dwFlags = TOUCHEVENTF_DOWN;
    // Before RegisterTouchWindow, FeedTouch delivers nothing and returns null.
    EXPECT_EQ(pi::FeedTouch(w, {point}), nullptr);
    ASSERT_TRUE(RegisterTouchWindow(w, 0));
    HTOUCHINPUT h = pi::FeedTouch(w, {point, point});
    ASSERT_NE(h, nullptr);
    platform::window::testing::PumpMessages();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].first, static_cast<UINT>(WM_TOUCH));
    // wParam carries the two points fed.
    EXPECT_EQ(g_messages[0].second, 2u);
    TOUCHINPUT read[2] = {};
    // The points, negative x included, stay readable through the handle until
    // CloseTouchInputHandle; after that, reading fails.
    ASSERT_TRUE(GetTouchInputInfo(h, 2, read, sizeof(TOUCHINPUT)));
    EXPECT_EQ(read[0].x, -150);
    EXPECT_TRUE(CloseTouchInputHandle(h));
    EXPECT_FALSE(GetTouchInputInfo(h, 2, read, sizeof(TOUCHINPUT)));
    DestroyWindow(w);
}

// ---- USB tree ----

void Write(const fs::path& file, const std::string& text)
{
    // Creates the parent folders first, and ends each value with a newline.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A USB device with one HID interface whose input devices are a keyboard or a pointer.
void AddUsbDevice(const fs::path& root, const std::string& name, const std::string& vendor, const std::string& product,
                  bool keyboard)
{
    // Builds a device folder with id files, its interface name:1.0 with class 03, the HID folder
    // 0003:vendor:product.0001, and one input node with a name and a key map.
    const fs::path dev = root / "bus/usb/devices" / name;
    Write(dev / "idVendor", vendor);
    Write(dev / "idProduct", product);
    Write(dev / "bcdDevice", "0100");
    Write(dev / "product", "Unit " + product);
    const fs::path in = dev / (name + ":1.0");
    Write(in / "bInterfaceClass", "03");
    Write(in / "bInterfaceNumber", "00");
    const fs::path input = in / ("0003:" + vendor + ":" + product + ".0001") / "input" / "input7";
    Write(input / "name", "Unit");
    // A keyboard's map has the letter keys (bits 16-25, 30-38, 44-50); a pen's only buttons above 0x100.
    Write(input / "capabilities" / "key",
          keyboard ? "1f0000 0 0 0 0 fff ffffffffffffffff fffffffffffffffe" : "1f0000 0 0 0 0 0 0 0");
}

TEST(UsbTree, DevicesInterfacesAndKeyboardsFromSysfs)
{
    const fs::path root = MakePrivateTempDir("usb-tree");
    AddUsbDevice(root, "1-1", "3a9c", "5a21", false);
    AddUsbDevice(root, "1-2", "046d", "c31c", true);
    // Points the USB tree reader at the temporary tree.
    pi::SetSysfsRoot(root.string());
    std::vector<pi::UsbNode> list;
    ASSERT_TRUE(pi::ListUsbDevices(list));
    ASSERT_EQ(list.size(), 2u);
    // The hardware id joins idVendor, idProduct and bcdDevice with ids in upper case, so 3a9c
    // becomes VID_3A9C and 0100 becomes REV_0100.
    EXPECT_EQ(list[0].hardwareId, L"USB\\VID_3A9C&PID_5A21&REV_0100");
    ASSERT_EQ(list[0].children.size(), 1u);
    // Each device holds one HID-class interface, which holds one input device classed as a mouse
    // or a keyboard by its key map.
    EXPECT_EQ(list[0].children[0].classGuid, pi::kHidClassGuid);
    ASSERT_EQ(list[0].children[0].children.size(), 1u);
    EXPECT_EQ(list[0].children[0].children[0].classGuid, pi::kMouseClassGuid);
    ASSERT_EQ(list[1].children.size(), 1u);
    ASSERT_EQ(list[1].children[0].children.size(), 1u);
    EXPECT_EQ(list[1].children[0].children[0].classGuid, pi::kKeyboardClassGuid);

    // A missing root fails and leaves the list empty, though it held two devices before.
    pi::SetSysfsRoot((root / "missing").string());
    EXPECT_FALSE(pi::ListUsbDevices(list));
    EXPECT_TRUE(list.empty());
    // Sets the root back to empty before the temporary tree is removed.
    pi::SetSysfsRoot("");
    RemoveTreeNoFollow(root);
}

}  // namespace
