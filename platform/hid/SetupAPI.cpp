/*
 * Provides the default IHidSystem over sysfs and /dev, plus the SetupDi calls that enumerate HID
 * interfaces. CSetupAPI lists hidraw nodes under <sysRoot>/class/hidraw, reads each node's vendor
 * and product from its device uevent to build an interface path, and opens <devRoot>/<node> as a
 * HidrawDevice that issues hidraw ioctls. The two roots sit in globals behind a mutex so SetRoots
 * can redirect them, and an atomically installed IHidSystem can replace CSetupAPI for the whole
 * layer. SetupDiGetClassDevsW snapshots the current interface list into a heap DeviceInfoSet. The
 * enumeration and detail calls index into that snapshot, with devices and interfaces sharing one
 * index, until SetupDiDestroyDeviceInfoList frees it.
 */
#include "platform/hid/SetupAPI.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::hid {
namespace {

// Guards both roots; readers take a copy of the string under the lock.
std::mutex g_rootsMx;
std::string g_sysRoot = "/sys";
std::string g_devRoot = "/dev";
// Null means CSetupAPI is the system in use.
std::atomic<IHidSystem*> g_installed{nullptr};

// Accepts "hidraw" followed by 1 to 10 digits. Names with slashes, dots or anything else fail, so
// only such plain names are joined into sysfs and /dev paths.
bool IsHidrawNode(const std::string& name)
{
    if (name.size() <= 6 || name.compare(0, 6, "hidraw") != 0 || name.size() > 16)
        return false;
    return std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "HID_ID=0003:00003A9C:00005A21" of the node's device uevent.
bool ReadHidId(const std::string& ueventPath, uint32_t& vendor, uint32_t& product)
{
    // Only the first HID_ID line counts, and a malformed one fails without searching further. An
    // unreadable file yields no lines and returns false.
    std::ifstream in(ueventPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 7, "HID_ID=") != 0)
            continue;
        // The bus number is parsed but not used.
        unsigned bus = 0, v = 0, p = 0;
        if (std::sscanf(line.c_str() + 7, "%x:%x:%x", &bus, &v, &p) != 3)
            return false;
        vendor = v;
        product = p;
        return true;
    }
    return false;
}

class HidrawDevice : public IHidDevice {
public:
    // Takes ownership of the descriptor, which the destructor closes.
    explicit HidrawDevice(int fd) : m_fd(fd) {}
    ~HidrawDevice() override { ::close(m_fd); }

    bool GetRawInfo(uint16_t& vendor, uint16_t& product) override
    {
        hidraw_devinfo info{};
        if (::ioctl(m_fd, HIDIOCGRAWINFO, &info) < 0)
            return false;
        // The kernel struct holds these ids as signed 16-bit values, and the cast keeps their
        // bits.
        vendor = static_cast<uint16_t>(info.vendor);
        product = static_cast<uint16_t>(info.product);
        return true;
    }
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor) override
    {
        int size = 0;
        // The size must fit the fixed value array of hidraw_report_descriptor, which holds
        // HID_MAX_DESCRIPTOR_SIZE bytes.
        if (::ioctl(m_fd, HIDIOCGRDESCSIZE, &size) < 0 || size < 0 || size > HID_MAX_DESCRIPTOR_SIZE)
            return false;
        hidraw_report_descriptor d{};
        d.size = static_cast<uint32_t>(size);
        if (::ioctl(m_fd, HIDIOCGRDESC, &d) < 0)
            return false;
        descriptor.assign(d.value, d.value + d.size);
        return true;
    }
    bool SetFeature(const uint8_t* report, size_t length) override
    {
        if (!report || length == 0 || length > 0x3FFF)  // the ioctl's length field holds 14 bits
            return false;
        std::vector<uint8_t> copy(report, report + length);  // the call may write the buffer back
        // Succeeds only when the ioctl reports the whole length as sent.
        return ::ioctl(m_fd, HIDIOCSFEATURE(length), copy.data()) == static_cast<int>(length);
    }

private:
    int m_fd;
};

// A snapshot of the interfaces of one class, the HDEVINFO of this layer.
struct DeviceInfoSet {
    GUID classGuid;
    std::vector<HidInterface> interfaces;
};

// Null and INVALID_HANDLE_VALUE map to null; any other value is taken as a DeviceInfoSet.
DeviceInfoSet* AsSet(HDEVINFO set)
{
    return set && set != INVALID_HANDLE_VALUE ? static_cast<DeviceInfoSet*>(set) : nullptr;
}

}  // namespace

// Ids are printed as lower-case hex of at least 4 digits; for example, 0x3A9C, 0x5A21 and
// "hidraw3" give "\\?\hid#vid_3a9c&pid_5a21&hidraw3".
std::wstring MakeInterfacePath(uint32_t vendor, uint32_t product, const std::string& node)
{
    wchar_t text[96];
    std::swprintf(text, 96, L"\\\\?\\hid#vid_%04x&pid_%04x&", vendor, product);
    return text + std::wstring(node.begin(), node.end());
}

// Only the text after the last '&' matters, and the prefix is not checked; for example,
// "x&hidraw7" yields "hidraw7". A non-ASCII character yields an empty result.
std::string NodeOfInterfacePath(const std::wstring& path)
{
    const size_t amp = path.rfind(L'&');
    if (amp == std::wstring::npos)
        return {};
    std::string node;
    for (size_t i = amp + 1; i < path.size(); ++i) {
        if (path[i] > 0x7F)
            return {};
        node += static_cast<char>(path[i]);
    }
    return IsHidrawNode(node) ? node : std::string();
}

IHidSystem& CurrentHidSystem()
{
    IHidSystem* s = g_installed.load();
    // The pointer is read on each call, so an installation takes effect on the next call.
    return s ? *s : CSetupAPI::Instance();
}

void InstallHidSystem(IHidSystem* system) { g_installed = system; }

CSetupAPI& CSetupAPI::Instance()
{
    static CSetupAPI instance;
    return instance;
}

void CSetupAPI::SetRoots(const std::string& sysRoot, const std::string& devRoot)
{
    std::lock_guard<std::mutex> lock(g_rootsMx);
    g_sysRoot = sysRoot;
    g_devRoot = devRoot;
}

std::string CSetupAPI::SysRoot() const
{
    std::lock_guard<std::mutex> lock(g_rootsMx);
    return g_sysRoot;
}

std::string CSetupAPI::DevRoot() const
{
    std::lock_guard<std::mutex> lock(g_rootsMx);
    return g_devRoot;
}

// Shared by ListInterfaces and by the notice watcher on arrival. It fails for names that are not
// hidraw nodes and for nodes whose uevent has no HID_ID.
bool CSetupAPI::ReadInterface(const std::string& node, HidInterface& out)
{
    if (!IsHidrawNode(node))
        return false;
    uint32_t vendor = 0, product = 0;
    if (!ReadHidId(SysRoot() + "/class/hidraw/" + node + "/device/uevent", vendor, product))
        return false;
    out.node = node;
    out.path = MakeInterfacePath(vendor, product, node);
    return true;
}

// A missing directory gives an empty list, and nodes that ReadInterface rejects are left out.
std::vector<HidInterface> CSetupAPI::ListInterfaces()
{
    std::vector<std::string> nodes;
    const std::string dir = SysRoot() + "/class/hidraw";
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (IsHidrawNode(e->d_name))
                nodes.push_back(e->d_name);
        ::closedir(d);
    }
    // In node order, so the list is the same from call to call.
    std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
        // Sorting by length first puts "hidraw2" before "hidraw10".
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<HidInterface> out;
    for (const std::string& node : nodes) {
        HidInterface i;
        if (ReadInterface(node, i))
            out.push_back(std::move(i));
    }
    return out;
}

std::unique_ptr<IHidDevice> CSetupAPI::Open(const std::string& node)
{
    if (!IsHidrawNode(node))
        return nullptr;
    const std::string path = DevRoot() + "/" + node;
    // O_NOFOLLOW refuses a symlink as the final path component.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    return std::make_unique<HidrawDevice>(fd);
}

}  // namespace platform::hid

using platform::hid::AsSet;
using platform::hid::DeviceInfoSet;

// Only the HID class with DIGCF_DEVICEINTERFACE is accepted; the enumerator, the parent window and
// other flags are ignored. The list is read once here, so later arrivals are not seen by this set.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR, void*, DWORD flags)
{
    if (!classGuid || !(flags & DIGCF_DEVICEINTERFACE) || !IsEqualGUID(*classGuid, GUID_DEVINTERFACE_HID))
        return INVALID_HANDLE_VALUE;
    auto* set = new DeviceInfoSet{*classGuid, platform::hid::CurrentHidSystem().ListInterfaces()};
    return set;
}

// DevInst is the index plus 1, which keeps it nonzero; the other calls decode it as DevInst - 1.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* info)
{
    DeviceInfoSet* s = AsSet(set);
    if (!s || !info || info->cbSize != sizeof(SP_DEVINFO_DATA) || index >= s->interfaces.size())
        return FALSE;
    info->ClassGuid = s->classGuid;
    info->DevInst = index + 1;
    return TRUE;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* info, const GUID* interfaceClass, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data)
{
    DeviceInfoSet* s = AsSet(set);
    if (!s || !interfaceClass || !data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        !IsEqualGUID(*interfaceClass, s->classGuid))
        return FALSE;
    // Each device of this list has exactly one interface: with a device, only its own index counts.
    const DWORD i = info ? info->DevInst - 1 + index : index;
    if (i >= s->interfaces.size() || (info && index != 0))
        return FALSE;
    data->InterfaceClassGuid = s->classGuid;
    data->Flags = 1;  // SPINT_ACTIVE
    // Reserved carries the interface index to SetupDiGetDeviceInterfaceDetailW.
    data->Reserved = i;
    return TRUE;
}

// *requiredSize is set before the buffer checks, so a first call with a null detail returns FALSE
// with the size to allocate. detail->cbSize must be the fixed struct size, while detailSize covers
// the whole buffer.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA* info)
{
    DeviceInfoSet* s = AsSet(set);
    if (!s || !data || data->Reserved >= s->interfaces.size())
        return FALSE;
    const std::wstring& path = s->interfaces[data->Reserved].path;
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                            (path.size() + 1) * sizeof(WCHAR));
    if (requiredSize)
        *requiredSize = needed;
    if (!detail || detailSize < needed || detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
        return FALSE;
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    // An info struct with the wrong cbSize is ignored, and the call still succeeds.
    if (info && info->cbSize == sizeof(SP_DEVINFO_DATA)) {
        info->ClassGuid = s->classGuid;
        info->DevInst = static_cast<DWORD>(data->Reserved + 1);
    }
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set)
{
    DeviceInfoSet* s = AsSet(set);
    if (!s)
        return FALSE;
    delete s;
    return TRUE;
}
