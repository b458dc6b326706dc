/*
 * Tests the HID interface list and its device-change notifications against a temporary sysfs and
 * /dev tree. The fixture points the CSetupAPI singleton at the tree before each test and back at
 * /sys and /dev after it. ListPaths walks the list the way SetupAPI callers do, including the
 * query for the detail size. The tests cover which nodes are listed and in what order, how paths
 * are built from HID_ID, which paths CreateFileW refuses, and that arrival and removal reach a
 * registered window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/hid/DeviceNotify.h"
#include "platform/hid/SetupAPI.h"
#include "platform/system/tests/TempFolder.h"
#include "platform/window/WinUser.h"

namespace {

namespace fs = std::filesystem;
using platform::hid::CSetupAPI;

// A sysfs and /dev tree of hidraw nodes, made the roots of the interface list for one test.
class HidTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hidraw class folder and /dev must exist before SetRoots, even when a test adds no
        // node.
        fs::create_directories(m_root / "sys/class/hidraw");
        fs::create_directories(m_root / "dev");
        CSetupAPI::Instance().SetRoots((m_root / "sys").string(), (m_root / "dev").string());
    }
    void TearDown() override
    {
        // CSetupAPI is a process-wide singleton, so without this reset later tests would keep
        // listing the deleted temporary tree.
        CSetupAPI::Instance().SetRoots("/sys", "/dev");
    }
    // Writes a uevent with the given HID_ID; with devNode false only the sysfs entry exists and
    // /dev has no node.
    void AddNode(const std::string& node, const std::string& hidId, bool devNode = true)
    {
        fs::create_directories(m_root / "sys/class/hidraw" / node / "device");
        std::ofstream(m_root / "sys/class/hidraw" / node / "device/uevent")
            << "DRIVER=hid-generic\nHID_ID=" << hidId << "\nHID_NAME=Test\n";
        if (devNode)
            std::ofstream(m_root / "dev" / node) << "";
    }
    // Follows the SetupAPI sequence: enumerate device info by index until it fails, take the
    // interface at the same index, then ask for the detail twice.
    std::vector<std::wstring> ListPaths()
    {
        GUID hid;
        HidD_GetHidGuid(&hid);
        HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
        EXPECT_NE(set, INVALID_HANDLE_VALUE);
        std::vector<std::wstring> paths;
        for (DWORD i = 0;; ++i) {
            SP_DEVINFO_DATA info{};
            info.cbSize = sizeof info;
            if (!SetupDiEnumDeviceInfo(set, i, &info))
                break;
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            EXPECT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &data));
            DWORD needed = 0;
            // With no buffer the call must fail and report the size it needs in needed.
            EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr));
            std::vector<uint8_t> buffer(needed);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
            // cbSize is set before either call, as a caller would do.
            detail->cbSize = 8;
            // One byte short of needed must still fail, so the size reported is exactly the size
            // required.
            EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed - 1, nullptr, nullptr));
            EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr));
            paths.push_back(detail->DevicePath);
        }
        EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
        return paths;
    }
    TempFolder m_folder;
    const fs::path m_root = m_folder.Path();
};

TEST_F(HidTree, ListsEveryHidrawNodeWithItsIdsInThePath)
{
    // The HID_ID fields give the ids: "0003:00003A9C:00005A21" becomes vid_3a9c&pid_5a21, lower
    // case and four digits each.
    AddNode("hidraw10", "0003:00003A9C:00005A42");
    AddNode("hidraw3", "0003:00003A9C:00005A21");
    AddNode("hidraw4", "0005:0000046D:0000B01A");
    // A hidraw entry without uevent, and a folder whose name is not hidraw followed by a number,
    // are both left out of the list.
    fs::create_directories(m_root / "sys/class/hidraw/hidraw5/device");  // no uevent: not listed
    fs::create_directories(m_root / "sys/class/hidraw/other");
    // Expected order is by node number, so hidraw10 comes after hidraw4 even though it sorts first
    // as text.
    const std::vector<std::wstring> expected = {L"\\\\?\\hid#vid_3a9c&pid_5a21&hidraw3",
                                                L"\\\\?\\hid#vid_046d&pid_b01a&hidraw4",
                                                L"\\\\?\\hid#vid_3a9c&pid_5a42&hidraw10"};
    EXPECT_EQ(ListPaths(), expected);

    // Flipping one bit of the HID interface GUID gives a class the layer does not list.
    GUID other = GUID_DEVINTERFACE_HID;
    other.Data1 ^= 1;
    EXPECT_EQ(SetupDiGetClassDevsW(&other, nullptr, nullptr, DIGCF_DEVICEINTERFACE), INVALID_HANDLE_VALUE);
}

TEST_F(HidTree, OpensOnlyListedNodesAndFailsCleanlyOnNonDevices)
{
    AddNode("hidraw3", "0003:00003A9C:00005A21");
    // hidraw4 is known to sysfs but has no /dev node.
    AddNode("hidraw4", "0003:00003A9C:00005A21", false);
    // hidraw3's /dev node is a plain empty file, so opening it works but every later HID request
    // fails.
    HANDLE h = platform::hid::CreateFileW(L"\\\\?\\hid#vid_3a9c&pid_5a21&hidraw3", GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A plain file answers none of the hidraw requests.
    HIDD_ATTRIBUTES attributes{};
    EXPECT_FALSE(HidD_GetAttributes(h, &attributes));
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    EXPECT_FALSE(HidD_GetPreparsedData(h, &preparsed));
    uint8_t report[5] = {0x50, ':', 'K', '2', '\r'};
    EXPECT_FALSE(HidD_SetFeature(h, report, sizeof report));
    EXPECT_TRUE(platform::hid::CloseHandle(h));

    // Each of these must be refused: a listed node without a /dev entry, a node name with a path
    // step, an unknown node name, a raw /dev path and an empty path.
    for (const wchar_t* path : {L"\\\\?\\hid#vid_3a9c&pid_5a21&hidraw4", L"\\\\?\\hid#vid_1&pid_2&../hidraw3",
                                L"\\\\?\\hid#vid_1&pid_2&hidraw3x", L"/dev/hidraw3", L""})
        EXPECT_EQ(platform::hid::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << path;
}

// Records each WM_DEVICECHANGE with its wParam and interface name into the vector stored in the
// window's user data, or "?" when lParam is not a device-interface broadcast.
LRESULT RecordingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DEVICECHANGE) {
        const auto* b = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lp);
        auto* seen = reinterpret_cast<std::vector<std::pair<WPARAM, std::wstring>>*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        seen->push_back({wp, b && b->dbcc_devicetype == DBT_DEVTYP_DEVICEINTERFACE ? b->dbcc_name : L"?"});
        return TRUE;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

TEST_F(HidTree, ArrivalAndRemovalOfANodeReachRegisteredWindows)
{
    // hidraw2 exists before the registration, so only its removal is expected, not its arrival.
    AddNode("hidraw2", "0003:00003A9C:00005A43");
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"SlwHidNotifyTest";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, L"SlwHidNotifyTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    std::vector<std::pair<WPARAM, std::wstring>> seen;
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));

    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HDEVNOTIFY n = RegisterDeviceNotificationW(w, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    ASSERT_TRUE(n);

    // The arrival is written first so it is seen before the removal that follows it.
    AddNode("hidraw7", "0003:00003A9C:00005A21");  // sysfs first, then the node, as udev does
    fs::remove(m_root / "dev/hidraw2");            // known before the registration
    // The removal path still carries pid_5a43 although hidraw2's uevent is deleted here, so the
    // ids must come from what was known before the removal.
    fs::remove_all(m_root / "sys/class/hidraw/hidraw2");
    MSG msg;
    // Pumps messages until two notifications were recorded; GetMessageW has no time limit, so a
    // missing notification blocks the test here.
    while (seen.size() < 2 && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    const std::vector<std::pair<WPARAM, std::wstring>> expected = {
        {DBT_DEVICEARRIVAL, L"\\\\?\\hid#vid_3a9c&pid_5a21&hidraw7"},
        {DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\hid#vid_3a9c&pid_5a43&hidraw2"}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(UnregisterDeviceNotification(n));
    // A second unregister of the same handle must fail.
    EXPECT_FALSE(UnregisterDeviceNotification(n));
    DestroyWindow(w);
}

}  // namespace
