/*
 * Checks camera enumeration over a fake sysfs tree: which V4L2 nodes count as capture devices, the
 * order they come back in, and the device paths built from USB vendor, product, port and interface
 * or from a platform node's name. It also checks the provider that exposes the devices as video
 * input monikers, which bind to capture filters carrying the node name.
 */
#include "platform/camera/CameraDevices.h"

#include "platform/media/FilterRegistry.h"

#include <gtest/gtest.h>

using namespace platform::camera;

namespace {

// Builds a USB-backed fake node. Interface and index default to 0, which appear as mi_00 and the
// trailing #0 in the expected paths.
FakeCameraNode Usb(std::string node, std::string card, int vendor, int product, std::string port, int index = 0,
                   int iface = 0)
{
    FakeCameraNode n;
    n.node = std::move(node);
    n.card = std::move(card);
    n.usbVendor = vendor;
    n.usbProduct = product;
    n.usbPort = std::move(port);
    n.index = index;
    n.usbInterface = iface;
    return n;
}

} // namespace

TEST(CameraDevices, CaptureNodesInNodeOrderWithPathsFromTheUsbTopology)
{
    FakeCameraNode meta = Usb("video1", "Camlo-A", 0x3a9c, 0x0f01, "1-2", 1);
    meta.deviceCaps = 0x00800000; // metadata only
    FakeCameraNode platformNode;
    platformNode.node = "video10";
    platformNode.card = "vivid";
    platformNode.sysName = "vivid-000-vid-cap";
    // The nodes are given out of order and come back as video0, video2, video10, so video10 sorts
    // after video2 by number. The metadata-only video1 is dropped. The upper-case hex literal
    // gives the same lower-case path as its lower-case twin.
    ScopedFakeCameraDevices fake({Usb("video2", "Other", 0x046d, 0x0825, "1-3"), meta, platformNode,
                                  Usb("video0", "Camlo-A", 0x3A9C, 0x0F01, "1-2")});
    const auto devices = ListCameraDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].node, "video0");
    EXPECT_EQ(devices[0].friendlyName, L"Camlo-A");
    EXPECT_EQ(devices[0].devicePath, L"\\\\?\\usb#vid_3a9c&pid_0f01#1-2&mi_00#0");
    EXPECT_EQ(devices[1].devicePath, L"\\\\?\\usb#vid_046d&pid_0825#1-3&mi_00#0");
    EXPECT_EQ(devices[2].node, "video10");
    EXPECT_EQ(devices[2].devicePath, L"\\\\?\\v4l#vivid-000-vid-cap#0");
}

TEST(CameraDevices, ReplugOnAnotherNodeKeepsThePath)
{
    ScopedFakeCameraDevices fake({Usb("video0", "Cam", 0x3a9c, 0x0c08, "2-1.4")});
    const auto before = ListCameraDevices();
    fake.Replace({});
    EXPECT_TRUE(ListCameraDevices().empty());
    // Only the node name changes while vendor, product and port stay the same, so the path must
    // equal the earlier one.
    fake.Replace({Usb("video4", "Cam", 0x3a9c, 0x0c08, "2-1.4")});
    const auto after = ListCameraDevices();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].node, "video4");
    EXPECT_EQ(after[0].devicePath, before[0].devicePath);
}

TEST(CameraDevices, MissingTreeOrUnansweredNodeGivesNothing)
{
    EXPECT_TRUE(ListCameraDevices("/nonexistent-sysfs-root").empty());
    // An empty fake whose tree is then written by hand, so the node exists in sysfs only.
    ScopedFakeCameraDevices fake;
    WriteFakeSysfsTree(fake.Root(), {Usb("video0", "Cam", 1, 2, "1-1")}); // no QUERYCAP answer for it
    EXPECT_TRUE(ListCameraDevices().empty());
}

TEST(CameraDevices, ProviderListsTheVideoInputCategoryAndBinds)
{
    ScopedFakeCameraDevices fake({Usb("video0", "Camlo-A", 0x3a9c, 0x0f01, "1-2")});
    RegisterCameraDeviceProvider();
    std::vector<std::shared_ptr<IMoniker>> entries;
    ASSERT_EQ(CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &entries), S_OK);
    ASSERT_EQ(entries.size(), 1u);
    std::wstring name;
    std::wstring path;
    EXPECT_EQ(entries[0]->Read(L"FriendlyName", &name), S_OK);
    EXPECT_EQ(entries[0]->Read(L"DevicePath", &path), S_OK);
    EXPECT_EQ(name, L"Camlo-A");
    EXPECT_EQ(path, L"\\\\?\\usb#vid_3a9c&pid_0f01#1-2&mi_00#0");
    std::shared_ptr<IBaseFilter> filter;
    ASSERT_EQ(entries[0]->BindToObject(&filter), S_OK);
    auto* info = dynamic_cast<CCameraCaptureInfo*>(filter.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Node(), "video0");
    // Clears the provider so this registration does not carry over into other tests.
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, {});
}
