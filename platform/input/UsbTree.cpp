/*
 * Builds the USB device tree from sysfs. ListUsbDevices walks <root>/bus/usb/devices in sorted
 * order and turns each device folder into a node whose hardware id, class and description come
 * from its attribute files. Its interface folders become child nodes. Below each HID interface,
 * CollectInputs searches a few levels down and adds each kernel input device as a keyboard or
 * mouse node. The root is a mutex-guarded global that ListUsbDevices copies once, so a root set
 * while a listing runs only changes later listings.
 */
#include "platform/input/UsbTree.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace platform::input {

namespace {

namespace fs = std::filesystem;

// Guards g_root only; the tree itself is read without holding it.
std::mutex g_lock;
std::string g_root = "/sys";

std::string ReadLine(const fs::path& file)
{
    // A missing or unreadable file leaves the line empty, so an absent attribute becomes empty
    // text or, through Hex, zero.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

std::wstring Wide(const std::string& s)
{
    // Each byte becomes one wide character, so text beyond ASCII is not decoded as UTF-8.
    return std::wstring(s.begin(), s.end());
}

unsigned Hex(const std::string& s)
{
    // Text that does not start with hex digits leaves v at zero: an empty line gives 0, and "0100"
    // gives 0x100.
    unsigned v = 0;
    std::sscanf(s.c_str(), "%x", &v);
    return v;
}

// Whether a key bitmap ("capabilities/key": hexadecimal longs, the highest first) has the letter keys.
bool HasLetterKeys(const std::string& bitmap)
{
    std::istringstream in(bitmap);
    std::vector<unsigned long long> words;
    for (std::string w; in >> w;)
        words.push_back(std::strtoull(w.c_str(), nullptr, 16));
    // Reversed so that words[0] holds keys 0..63; key 30, for example, is bit 30 of words[0]. An
    // empty or missing bitmap has no words, so every key reads as absent and the device is classed
    // a mouse.
    std::reverse(words.begin(), words.end());
    auto has = [&](int key) {
        const size_t word = static_cast<size_t>(key) / 64;
        return word < words.size() && (words[word] >> (key % 64) & 1ULL);
    };
    // KEY_Q..KEY_P, KEY_A..KEY_L, KEY_Z..KEY_M
    for (int k : {16, 25, 30, 38, 44, 50})
        if (!has(k))
            return false;
    return true;
}

// The input devices the kernel made below an interface: any "inputN" folder a few levels down.
void CollectInputs(const fs::path& dir, int depth, std::vector<UsbNode>& out)
{
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_directory(ec) && !e.is_symlink(ec))
            entries.push_back(e.path());
    // Sorted so the children come in a stable order, since directory_iterator's order is
    // unspecified.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) {
        const std::string name = p.filename().string();
        // Matches "input" followed by a digit. A folder like "input5" is taken and not searched
        // further, while a plain "input" folder is descended like any other.
        if (name.rfind("input", 0) == 0 && name.size() > 5 && std::isdigit(static_cast<unsigned char>(name[5]))) {
            UsbNode n;
            const bool keyboard = HasLetterKeys(ReadLine(p / "capabilities" / "key"));
            n.classGuid = keyboard ? kKeyboardClassGuid : kMouseClassGuid;
            n.description = Wide(ReadLine(p / "name"));
            n.hardwareId = L"HID\\" + Wide(name);
            n.pdoName = L"\\Device\\" + Wide(name);
            out.push_back(std::move(n));
        } else if (depth > 0 && name != "power" && name != "subsystem" && name != "driver") {
            // Each call descends with one less depth. ListUsbDevices starts at 3, so inputN
            // folders up to four levels below the interface are found. The power, subsystem and
            // driver folders are never descended.
            CollectInputs(p, depth - 1, out);
        }
    }
}

}  // namespace

void SetSysfsRoot(const std::string& root)
{
    std::lock_guard<std::mutex> g(g_lock);
    // An empty root restores /sys instead of leaving the listing on a relative path.
    g_root = root.empty() ? "/sys" : root;
}

std::string SysfsRoot()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_root;
}

bool ListUsbDevices(std::vector<UsbNode>& out)
{
    out.clear();
    // The root is copied once here, under SysfsRoot's lock.
    const fs::path bus = fs::path(SysfsRoot()) / "bus" / "usb" / "devices";
    std::error_code ec;
    if (!fs::is_directory(bus, ec))
        return false;
    std::vector<fs::path> devices;
    for (const auto& e : fs::directory_iterator(bus, ec))
        devices.push_back(e.path());
    std::sort(devices.begin(), devices.end());
    for (const fs::path& dev : devices) {
        const std::string name = dev.filename().string();
        // Interface folders such as "1-1:1.0" contain a colon and are reached through their device
        // below. Folders without idVendor are skipped.
        if (name.find(':') != std::string::npos || !fs::exists(dev / "idVendor", ec))
            continue;  // interfaces are listed below their device
        const unsigned vendor = Hex(ReadLine(dev / "idVendor"));
        const unsigned product = Hex(ReadLine(dev / "idProduct"));
        const unsigned revision = Hex(ReadLine(dev / "bcdDevice"));
        wchar_t id[64];
        // Vendor 0x3A9C, product 0x5A21 and revision 0x0100 give "USB\VID_3A9C&PID_5A21&REV_0100".
        // swprintf writes at most 64 wide characters.
        std::swprintf(id, 64, L"USB\\VID_%04X&PID_%04X&REV_%04X", vendor, product, revision);
        UsbNode node;
        node.hardwareId = id;
        node.classGuid = kUsbClassGuid;
        node.description = Wide(ReadLine(dev / "product"));
        node.pdoName = L"\\Device\\USBPDO-" + Wide(name);
        // Interfaces: "<device>:<configuration>.<interface>" folders inside the device's own folder.
        std::vector<fs::path> interfaces;
        // Only folders whose name starts with "<device>:" count as interfaces of this device.
        for (const auto& e : fs::directory_iterator(dev, ec))
            if (e.path().filename().string().rfind(name + ":", 0) == 0)
                interfaces.push_back(e.path());
        std::sort(interfaces.begin(), interfaces.end());
        for (const fs::path& in : interfaces) {
            UsbNode child;
            const unsigned cls = Hex(ReadLine(in / "bInterfaceClass"));
            const unsigned number = Hex(ReadLine(in / "bInterfaceNumber"));
            // The interface number is parsed as hex, as sysfs writes it ("00", "01"), and gives
            // MI_00, MI_01. The id buffer is reused.
            std::swprintf(id, 64, L"USB\\VID_%04X&PID_%04X&MI_%02X", vendor, product, number);
            child.hardwareId = id;
            // Class 3 is the USB HID class. Only such interfaces get the HID class guid and are
            // searched for input devices.
            child.classGuid = cls == 3 ? kHidClassGuid : kUsbClassGuid;
            child.description = Wide(ReadLine(in / "interface"));
            child.pdoName = L"\\Device\\USBPDO-" + Wide(in.filename().string());
            if (cls == 3)
                CollectInputs(in, 3, child.children);
            node.children.push_back(std::move(child));
        }
        out.push_back(std::move(node));
    }
    return true;
}

}  // namespace platform::input
