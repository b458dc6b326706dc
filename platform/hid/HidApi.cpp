/*
 * Implements the Win32-style HID calls on top of the IHidSystem in use. CreateFileW turns an
 * interface path into a node name, opens that node through CurrentHidSystem, and returns a heap
 * DeviceHandle that owns the device; the HidD_ calls reach the device through that handle, and
 * CloseHandle deletes it. HidD_GetPreparsedData reads the report descriptor and parses it into a
 * PreparsedData that the caller owns until HidD_FreePreparsedData. The HidP_ calls only read that
 * parsed data.
 */
#include "platform/hid/Hid.h"

#include <algorithm>
#include <memory>

#include "platform/hid/HidSystem.h"
#include "platform/hid/ReportDescriptor.h"

// The class GUID matched by SetupDiGetClassDevsW and stamped into device notices.
const GUID GUID_DEVINTERFACE_HID = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

namespace platform::hid {
namespace {

// The HANDLE of an open interface.
struct DeviceHandle {
    // Deleting the DeviceHandle destroys the device through this pointer.
    std::unique_ptr<IHidDevice> device;
};

// Null and INVALID_HANDLE_VALUE map to null. Any other value is taken as a DeviceHandle without a
// check, so only handles from this CreateFileW may be passed.
DeviceHandle* AsDevice(HANDLE h)
{
    return h && h != INVALID_HANDLE_VALUE ? static_cast<DeviceHandle*>(h) : nullptr;
}

// The null-preparsed check comes first, then a bad type or null length. With caps null it copies
// nothing, sets *length to 0 and reports BUFFER_TOO_SMALL whenever the list is non-empty. For
// example, with 5 capabilities and *length 3, it copies 3, leaves *length at 3 and returns
// BUFFER_TOO_SMALL.
NTSTATUS CopyCaps(const std::vector<HIDP_CAPS_ITEM>* lists, HIDP_REPORT_TYPE type, HIDP_CAPS_ITEM* caps,
                  USHORT* length, PHIDP_PREPARSED_DATA preparsed)
{
    if (!preparsed)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (type < HidP_Input || type > HidP_Feature || !length)
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    const std::vector<HIDP_CAPS_ITEM>& list = lists[type];
    const size_t n = caps ? std::min<size_t>(*length, list.size()) : 0;
    std::copy_n(list.begin(), n, caps);
    *length = static_cast<USHORT>(n);
    return n < list.size() ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

}  // namespace

// Only OPEN_EXISTING is accepted; the share mode, flags, security and template are ignored.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE)
{
    if (!path || disposition != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    // This is empty for any path that does not end in "&hidraw" followed by digits.
    const std::string node = NodeOfInterfacePath(path);
    if (node.empty())
        return INVALID_HANDLE_VALUE;
    // hidraw nodes are opened read-write whatever was asked; the interface list is the only source of paths.
    (void)access;
    std::unique_ptr<IHidDevice> device = CurrentHidSystem().Open(node);
    if (!device)
        return INVALID_HANDLE_VALUE;
    return new DeviceHandle{std::move(device)};
}

// Returns FALSE for null or INVALID_HANDLE_VALUE; otherwise it frees the handle and closes the
// device.
BOOL CloseHandle(HANDLE handle)
{
    DeviceHandle* d = AsDevice(handle);
    if (!d)
        return FALSE;
    delete d;
    return TRUE;
}

}  // namespace platform::hid

using platform::hid::AsDevice;

void HidD_GetHidGuid(GUID* hidGuid)
{
    if (hidGuid)
        *hidGuid = GUID_DEVINTERFACE_HID;
}

BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes)
{
    auto* d = AsDevice(device);
    uint16_t vendor = 0, product = 0;
    if (!d || !attributes || !d->device->GetRawInfo(vendor, product))
        return FALSE;
    attributes->Size = sizeof(HIDD_ATTRIBUTES);
    attributes->VendorID = vendor;
    attributes->ProductID = product;
    // Size is set by the call, so the caller's Size field is not checked.
    attributes->VersionNumber = 0;  // hidraw does not tell the release number
    return TRUE;
}

// On any failure *preparsed is left untouched, and the unique_ptr frees a partly filled result.
BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsed)
{
    auto* d = AsDevice(device);
    if (!d || !preparsed)
        return FALSE;
    std::vector<uint8_t> descriptor;
    if (!d->device->GetReportDescriptor(descriptor))
        return FALSE;
    auto parsed = std::make_unique<platform::hid::PreparsedData>();
    if (!platform::hid::ParseReportDescriptor(descriptor.data(), descriptor.size(), *parsed))
        return FALSE;
    *preparsed = parsed.release();
    return TRUE;
}

BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsed)
{
    if (!preparsed)
        return FALSE;
    delete preparsed;
    return TRUE;
}

// The report buffer begins with its report id byte; the device layer sees the same bytes and
// length.
BOOLEAN HidD_SetFeature(HANDLE device, void* report, ULONG length)
{
    auto* d = AsDevice(device);
    if (!d || !report || length == 0)
        return FALSE;
    return d->device->SetFeature(static_cast<const uint8_t*>(report), length) ? TRUE : FALSE;
}

// Both null cases return INVALID_PREPARSED_DATA. The data-index counts stay zero from the reset.
// The parser caps each list at 0xFFFF, so the USHORT counts cannot wrap.
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed, HIDP_CAPS* caps)
{
    if (!preparsed || !caps)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    *caps = HIDP_CAPS{};
    caps->UsagePage = preparsed->usagePage;
    caps->Usage = preparsed->usage;
    caps->InputReportByteLength = preparsed->reportByteLength[HidP_Input];
    caps->OutputReportByteLength = preparsed->reportByteLength[HidP_Output];
    caps->FeatureReportByteLength = preparsed->reportByteLength[HidP_Feature];
    caps->NumberLinkCollectionNodes = preparsed->collectionCount;
    caps->NumberInputButtonCaps = static_cast<USHORT>(preparsed->buttonCaps[HidP_Input].size());
    caps->NumberInputValueCaps = static_cast<USHORT>(preparsed->valueCaps[HidP_Input].size());
    caps->NumberOutputButtonCaps = static_cast<USHORT>(preparsed->buttonCaps[HidP_Output].size());
    caps->NumberOutputValueCaps = static_cast<USHORT>(preparsed->valueCaps[HidP_Output].size());
    caps->NumberFeatureButtonCaps = static_cast<USHORT>(preparsed->buttonCaps[HidP_Feature].size());
    caps->NumberFeatureValueCaps = static_cast<USHORT>(preparsed->valueCaps[HidP_Feature].size());
    return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE type, HIDP_BUTTON_CAPS* caps, USHORT* length, PHIDP_PREPARSED_DATA preparsed)
{
    // A null preparsed passes null lists, and CopyCaps rejects it before indexing them.
    return platform::hid::CopyCaps(preparsed ? preparsed->buttonCaps : nullptr, type, caps, length, preparsed);
}

NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE type, HIDP_VALUE_CAPS* caps, USHORT* length, PHIDP_PREPARSED_DATA preparsed)
{
    return platform::hid::CopyCaps(preparsed ? preparsed->valueCaps : nullptr, type, caps, length, preparsed);
}
