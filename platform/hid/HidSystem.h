// Where the HID functions find their interfaces: the system's hidraw nodes, or a fake set in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::hid {

struct HidInterface {
    std::string node;         // "hidraw3"
    std::wstring path;        // "\\?\hid#vid_3a9c&pid_5a21&hidraw3"
};

// One open interface.
class IHidDevice {
public:
    virtual ~IHidDevice() = default;
    virtual bool GetRawInfo(uint16_t& vendor, uint16_t& product) = 0;
    virtual bool GetReportDescriptor(std::vector<uint8_t>& descriptor) = 0;
    // The report starts with its id byte.
    virtual bool SetFeature(const uint8_t* report, size_t length) = 0;
};

class IHidSystem {
public:
    virtual ~IHidSystem() = default;
    virtual std::vector<HidInterface> ListInterfaces() = 0;
    // The node of a listed interface, opened read-write; null when it cannot be opened.
    virtual std::unique_ptr<IHidDevice> Open(const std::string& node) = 0;
};

// The interface path of a node from its ids: lower-case hexadecimal ids, each ended by "&".
std::wstring MakeInterfacePath(uint32_t vendor, uint32_t product, const std::string& node);
// The node named at the end of an interface path ("hidraw" and digits only), empty when it names none.
std::string NodeOfInterfacePath(const std::wstring& path);

// The system in use: the sysfs and /dev one of SetupAPI.h unless a test installed another (null restores it).
IHidSystem& CurrentHidSystem();
void InstallHidSystem(IHidSystem* system);

}  // namespace platform::hid
