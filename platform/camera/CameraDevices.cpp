/*
 * Lists the machine's V4L2 capture nodes and can swap the real system for a fake one in tests.
 * ListCameraDevices walks class/video4linux below a sysfs root, keeps the "videoN" entries in
 * numeric order, asks QueryNode for each node's capabilities, drops nodes without video capture,
 * and builds a device path from the node's USB parents. One process-wide FakeState, guarded by its
 * mutex, is shared by every lookup: while a ScopedFakeCameraDevices is alive, QueryNode answers
 * from its table and CurrentRoot points at its temporary tree instead of /sys.
 * RegisterCameraDeviceProvider turns the list into device monikers whose bind makes a capture
 * filter.
 */
#include "platform/camera/CameraDevices.h"

#include "platform/camera/CameraCapture.h"

#include "platform/base/StrConv.h"
#include "platform/media/FilterRegistry.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::camera {
namespace {


// Read and written only under `lock`. `active` switches both the sysfs root and the source of
// QUERYCAP answers at once, so the two never disagree.
struct FakeState {
    std::mutex lock;
    bool active = false;
    fs::path root;
    std::map<std::string, NodeCaps> caps;
};

// Function-local static, so it is constructed on first use.
FakeState& Fake()
{
    static FakeState state;
    return state;
}

// Only the first line is returned, with trailing newline, CR and spaces trimmed; a missing or
// unreadable file gives an empty string.
std::string ReadLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (in)
        std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// At most four hex digits are accepted, so stoul cannot throw and the result stays within
// 0..0xFFFF; "1a2b" gives 6699, and anything else gives -1.
int ReadHex(const fs::path& file)
{
    const std::string text = ReadLine(file);
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return -1;
    return static_cast<int>(std::stoul(text, nullptr, 16));
}

// At most nine digits and no sign, so stoi cannot overflow; anything else returns `fallback`.
int ReadInt(const fs::path& file, int fallback)
{
    const std::string text = ReadLine(file);
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return fallback;
    return std::stoi(text);
}

// The number of "videoN"; -1 for any other name.
int NodeNumber(const std::string& name)
{
    // Size 5 is "video" with no digits; the 14-character limit keeps the digits to nine so stoi
    // fits. "video12" gives 12, while "video-1" and "videoX" give -1.
    if (name.rfind("video", 0) != 0 || name.size() == 5 || name.size() > 14)
        return -1;
    const std::string digits = name.substr(5);
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

// In fake mode a node missing from the table counts as a failed open, so it is dropped from the
// list like a real node that cannot be queried.
bool QueryNode(const std::string& node, NodeCaps* caps)
{
    {
        FakeState& fake = Fake();
        std::lock_guard<std::mutex> guard(fake.lock);
        if (fake.active) {
            auto it = fake.caps.find(node);
            if (it == fake.caps.end())
                return false;
            *caps = it->second;
            return true;
        }
    }
    const std::string dev = "/dev/" + node;
    // The node is opened only long enough for VIDIOC_QUERYCAP and is closed before the result is
    // used.
    const int fd = v4l2_open(dev.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability cap{};
    const bool ok = v4l2_ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    v4l2_close(fd);
    if (!ok)
        return false;
    // The card field need not be NUL-terminated within its array; strnlen bounds it by the array
    // size.
    caps->card.assign(reinterpret_cast<const char*>(cap.card),
                      strnlen(reinterpret_cast<const char*>(cap.card), sizeof(cap.card)));
    // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone. `capabilities` would
    // cover the whole device and would let a UVC metadata node pass the capture check.
    caps->deviceCaps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return true;
}

// The USB interface folder above a node and the USB device folder above that, when the node sits on USB.
bool FindUsbParents(const fs::path& nodeDir, fs::path* interfaceDir, fs::path* deviceDir)
{
    std::error_code ec;
    // Resolving the "device" symlink gives the real folder, so parent_path walks the actual
    // topology.
    fs::path dir = fs::canonical(nodeDir / "device", ec);
    if (ec)
        return false;
    // The device link of a UVC node names the interface; its parent is the USB device with idVendor.
    for (int depth = 0; depth < 4 && !dir.empty() && dir != dir.root_path(); ++depth) {
        if (fs::exists(dir / "bInterfaceNumber", ec) && fs::exists(dir.parent_path() / "idVendor", ec)) {
            *interfaceDir = dir;
            *deviceDir = dir.parent_path();
            return true;
        }
        dir = dir.parent_path();
    }
    return false;
}

std::wstring MakeDevicePath(const fs::path& nodeDir, const std::string& card)
{
    // A missing or malformed index counts as 0.
    const int index = ReadInt(nodeDir / "index", 0);
    fs::path interfaceDir;
    fs::path deviceDir;
    if (FindUsbParents(nodeDir, &interfaceDir, &deviceDir)) {
        const int vendor = ReadHex(deviceDir / "idVendor");
        const int product = ReadHex(deviceDir / "idProduct");
        const int iface = ReadHex(interfaceDir / "bInterfaceNumber");
        if (vendor >= 0 && product >= 0) {
            char head[64];
            std::snprintf(head, sizeof head, "\\\\?\\usb#vid_%04x&pid_%04x#", vendor, product);
            char tail[32];
            std::snprintf(tail, sizeof tail, "&mi_%02x#%d", iface < 0 ? 0 : iface, index);
            return Utf8ToWide(std::string(head) + deviceDir.filename().string() + tail);
        }
    }
    std::string name = ReadLine(nodeDir / "name");
    if (name.empty())
        name = card;
    return Utf8ToWide("\\\\?\\v4l#" + name + "#" + std::to_string(index));
}

fs::path CurrentRoot()
{
    FakeState& fake = Fake();
    std::lock_guard<std::mutex> guard(fake.lock);
    return fake.active ? fake.root : fs::path("/sys");
}


// Writes a trailing newline as sysfs files have; ReadLine strips it again.
void WriteFile(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::trunc);
    out << text << "\n";
}

} // namespace

// A directory error ends the walk silently with whatever was collected. Entries are sorted by
// number, so video10 comes after video2, which string order would not give.
std::vector<CameraDevice> ListCameraDevices(const fs::path& sysfsRoot)
{
    std::vector<std::pair<int, fs::path>> nodes;
    std::error_code ec;
    const fs::path classDir = sysfsRoot / "class" / "video4linux";
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const int number = NodeNumber(name);
        if (number >= 0)
            nodes.emplace_back(number, it->path());
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<CameraDevice> devices;
    for (const auto& [number, dir] : nodes) {
        const std::string node = dir.filename().string();
        NodeCaps caps;
        // Nodes that fail the query or lack V4L2_CAP_VIDEO_CAPTURE (UVC metadata nodes) are
        // skipped.
        if (!QueryNode(node, &caps) || !(caps.deviceCaps & V4L2_CAP_VIDEO_CAPTURE))
            continue;
        devices.push_back({Utf8ToWide(caps.card), MakeDevicePath(dir, caps.card), node});
    }
    return devices;
}

std::vector<CameraDevice> ListCameraDevices()
{
    return ListCameraDevices(CurrentRoot());
}

void RegisterCameraDeviceProvider()
{
    // The provider lists the devices again on every enumeration, so plugged and unplugged cameras
    // show at once.
    SetDeviceProvider(CLSID_VideoInputDeviceCategory, [] {
        std::vector<std::shared_ptr<IMoniker>> entries;
        for (const CameraDevice& device : ListCameraDevices()) {
            std::map<std::wstring, std::wstring> properties{{L"FriendlyName", device.friendlyName},
                                                            {L"DevicePath", device.devicePath}};
            entries.push_back(std::make_shared<CDeviceMoniker>(
                std::move(properties), [device](std::shared_ptr<IBaseFilter>* filter) -> HRESULT {
                    if (!filter)
                        return E_POINTER;
                    *filter = MakeCaptureFilter(device);
                    // A factory that returns null makes the bind fail with E_FAIL.
                    return *filter ? S_OK : E_FAIL;
                }));
        }
        return entries;
    });
}

void WriteFakeSysfsTree(const fs::path& root, const std::vector<FakeCameraNode>& nodes)
{
    std::error_code ec;
    // Earlier class and devices folders are removed first, so Replace leaves only the new cameras.
    fs::remove_all(root / "class", ec);
    fs::remove_all(root / "devices", ec);
    fs::create_directories(root / "class" / "video4linux");
    int platformDevice = 0;
    for (const FakeCameraNode& n : nodes) {
        fs::path nodeDir;
        if (n.usbVendor >= 0) {
            // USB layout: the device folder is named after the port, and its interface folder is
            // "<port>:1.<interface>", holding video4linux/<node>.
            const fs::path usbDevice = root / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / n.usbPort;
            const fs::path usbInterface = usbDevice / (n.usbPort + ":1." + std::to_string(n.usbInterface));
            fs::create_directories(usbInterface / "video4linux" / n.node);
            // Eight bytes hold four hex digits and the terminator.
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", n.usbVendor);
            WriteFile(usbDevice / "idVendor", hex);
            std::snprintf(hex, sizeof hex, "%04x", n.usbProduct);
            WriteFile(usbDevice / "idProduct", hex);
            std::snprintf(hex, sizeof hex, "%02x", n.usbInterface);
            WriteFile(usbInterface / "bInterfaceNumber", hex);
            nodeDir = usbInterface / "video4linux" / n.node;
            // Resolved from the node folder, "../.." is the interface folder, the start point
            // FindUsbParents expects.
            fs::create_directory_symlink(fs::path("../.."), nodeDir / "device", ec);
        } else {
            // Each non-USB node gets its own numbered platform device folder.
            const fs::path device = root / "devices" / "platform" / ("v4l-" + std::to_string(platformDevice++));
            nodeDir = device / "video4linux" / n.node;
            fs::create_directories(nodeDir);
            fs::create_directory_symlink(fs::path("../.."), nodeDir / "device", ec);
        }
        WriteFile(nodeDir / "name", n.sysName.empty() ? n.card : n.sysName);
        WriteFile(nodeDir / "index", std::to_string(n.index));
        // The class entry is a relative link, so the tree still resolves wherever the temporary
        // root lies.
        fs::create_directory_symlink(fs::relative(nodeDir, root / "class" / "video4linux"),
                                     root / "class" / "video4linux" / n.node, ec);
    }
}

// mkdtemp fills in the XXXXXX part and creates the folder; m_root is set only when it succeeds.
ScopedFakeCameraDevices::ScopedFakeCameraDevices(std::vector<FakeCameraNode> nodes)
{
    std::string pattern = (fs::temp_directory_path() / "slw-sysfs-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data()))
        m_root = made;
    Replace(std::move(nodes));
}

// The fake is switched off before the folder is removed, so no lookup points into a tree being
// deleted.
ScopedFakeCameraDevices::~ScopedFakeCameraDevices()
{
    {
        FakeState& fake = Fake();
        std::lock_guard<std::mutex> guard(fake.lock);
        fake.active = false;
        fake.caps.clear();
        fake.root.clear();
    }
    std::error_code ec;
    if (!m_root.empty())
        fs::remove_all(m_root, ec);
}

void ScopedFakeCameraDevices::Replace(std::vector<FakeCameraNode> nodes)
{
    // The tree is written before the flag is set, so a lookup never sees the fake active with a
    // stale tree. A node name given twice keeps the last entry's caps.
    WriteFakeSysfsTree(m_root, nodes);
    FakeState& fake = Fake();
    std::lock_guard<std::mutex> guard(fake.lock);
    fake.active = true;
    fake.root = m_root;
    fake.caps.clear();
    for (const FakeCameraNode& n : nodes)
        fake.caps[n.node] = NodeCaps{n.card, n.deviceCaps};
}

} // namespace platform::camera
