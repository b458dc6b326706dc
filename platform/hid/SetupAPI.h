// Device interface lists as SetupAPI hands them out. Only the HID interface class is listed so far: one
// interface per /sys/class/hidraw node, with a path built from the node's HID_ID. The roots of sysfs and /dev can
// be moved, so tests list a tree of their own.
#pragma once

#include <string>

#include "platform/hid/Hid.h"
#include "platform/hid/HidSystem.h"

typedef void* HDEVINFO;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};

struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    DWORD cbSize;
    WCHAR DevicePath[1];
};

// INVALID_HANDLE_VALUE when the class is not one this layer lists or the list cannot be read.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR enumerator, void* parent, DWORD flags);
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* info);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* info, const GUID* interfaceClass, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data);
// With too small a buffer (or none) FALSE and *requiredSize the size the detail needs.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA* info);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

namespace platform::hid {

// The system's device lists: sysfs for what is attached, /dev for the nodes.
class CSetupAPI : public IHidSystem {
public:
    static CSetupAPI& Instance();
    // Tests point these at a tree of their own ("/sys" and "/dev" by default).
    void SetRoots(const std::string& sysRoot, const std::string& devRoot);
    std::string SysRoot() const;
    std::string DevRoot() const;

    std::vector<HidInterface> ListInterfaces() override;
    std::unique_ptr<IHidDevice> Open(const std::string& node) override;
    // The interface of one node, read from its sysfs entry; false when the node has none.
    bool ReadInterface(const std::string& node, HidInterface& out);

private:
    CSetupAPI() = default;
};

}  // namespace platform::hid
