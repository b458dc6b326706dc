// HID interfaces as the product asks for them: the HID interface class, an interface's attributes, its
// capabilities (decoded from the report descriptor) and feature reports. Backed by Linux hidraw; the interfaces
// themselves are listed by SetupAPI.h.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"
#include "platform/gdi/Guid.h"

typedef unsigned char UCHAR;
typedef BYTE BOOLEAN;
typedef LONG NTSTATUS;
#define HIDP_STATUS_SUCCESS ((NTSTATUS)0x00110000L)
#define HIDP_STATUS_INVALID_PREPARSED_DATA ((NTSTATUS)0xC0110001L)
#define HIDP_STATUS_INVALID_REPORT_TYPE ((NTSTATUS)0xC0110002L)
#define HIDP_STATUS_BUFFER_TOO_SMALL ((NTSTATUS)0xC0110007L)

#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#endif
#ifndef FILE_SHARE_READ
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#endif
#ifndef OPEN_EXISTING
#define OPEN_EXISTING 3
#endif
#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#endif

enum HIDP_REPORT_TYPE { HidP_Input = 0, HidP_Output = 1, HidP_Feature = 2 };

struct HIDD_ATTRIBUTES {
    ULONG Size;
    USHORT VendorID;
    USHORT ProductID;
    USHORT VersionNumber;
};

struct HIDP_CAPS {
    USHORT Usage;
    USHORT UsagePage;
    USHORT InputReportByteLength;
    USHORT OutputReportByteLength;
    USHORT FeatureReportByteLength;
    USHORT Reserved[17];
    USHORT NumberLinkCollectionNodes;
    USHORT NumberInputButtonCaps;
    USHORT NumberInputValueCaps;
    USHORT NumberInputDataIndices;
    USHORT NumberOutputButtonCaps;
    USHORT NumberOutputValueCaps;
    USHORT NumberOutputDataIndices;
    USHORT NumberFeatureButtonCaps;
    USHORT NumberFeatureValueCaps;
    USHORT NumberFeatureDataIndices;
};

// One button or value capability: a data main item of the descriptor.
struct HIDP_CAPS_ITEM {
    USHORT UsagePage;
    UCHAR ReportID;
    USHORT BitField;        // the main item's flags
    USHORT LinkCollection;  // index of the collection it belongs to
    USHORT BitSize;         // report size
    USHORT ReportCount;
    LONG LogicalMin;
    LONG LogicalMax;
    BOOLEAN IsRange;
    USHORT UsageMin;  // the usage when not a range
    USHORT UsageMax;
};
typedef HIDP_CAPS_ITEM HIDP_BUTTON_CAPS;
typedef HIDP_CAPS_ITEM HIDP_VALUE_CAPS;

namespace platform::hid {
struct PreparsedData;
}
typedef platform::hid::PreparsedData* PHIDP_PREPARSED_DATA;

// {4D1E55B2-F16F-11CF-88CB-001111000030}
extern const GUID GUID_DEVINTERFACE_HID;

void HidD_GetHidGuid(GUID* hidGuid);
BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes);
// The capabilities come from the interface's report descriptor; free them with HidD_FreePreparsedData.
BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsed);
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsed);
BOOLEAN HidD_SetFeature(HANDLE device, void* report, ULONG length);
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed, HIDP_CAPS* caps);
// Copies up to *length capabilities of the report type and sets *length to the number copied.
NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE type, HIDP_BUTTON_CAPS* caps, USHORT* length, PHIDP_PREPARSED_DATA preparsed);
NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE type, HIDP_VALUE_CAPS* caps, USHORT* length, PHIDP_PREPARSED_DATA preparsed);

namespace platform::hid {

// Device files of HID interfaces: a path from the interface list ("\\?\hid#vid_3a9c&pid_5a21&hidraw3") opens the
// hidraw node read-write. Any other path fails. Kept in this namespace so a general file layer can take the names.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);

}  // namespace platform::hid
