// Digitizer reports in decoded form: what a pen, a multi-contact digitizer or a touch screen reports, laid out
// by collection, and the HidP_-shaped queries that read them. The "preparsed data" of a device is a
// `DigitizerLayout` copied as bytes; a report is a `DigitizerReport` encoded by `EncodeReport`. Every query checks
// the report's length and id against the layout before it reads.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/hid/Hid.h"

#define HIDP_STATUS_USAGE_NOT_FOUND ((NTSTATUS)0xC0110004L)
#define HIDP_STATUS_INCOMPATIBLE_REPORT_ID ((NTSTATUS)0xC0110010L)
#define HIDP_STATUS_INVALID_REPORT_LENGTH ((NTSTATUS)0xC0110003L)

namespace platform::input {

constexpr USHORT kPageGeneric = 0x01;
constexpr USHORT kPageDigitizer = 0x0D;
constexpr USHORT kUsageX = 0x30;
constexpr USHORT kUsageY = 0x31;
constexpr USHORT kUsageTipSwitch = 0x42;
constexpr USHORT kUsageBarrelSwitch = 0x44;
constexpr USHORT kUsageContactId = 0x51;
constexpr USHORT kUsageContactCount = 0x54;
constexpr int kMaxCollections = 16;

// One contact collection of a device.
struct DigitizerCollection {
    USHORT link = 0;      // link collection number
    BYTE tip = 1;         // has a tip switch
    BYTE barrel = 0;      // has a barrel switch
    BYTE contactId = 0;   // has a contact identifier
    BYTE absolute = 1;    // X and Y are absolute
    BYTE tipUsage = 0;    // 0: the tip switch is usage 0x42; else the usage given (a device that names another)
    BYTE xyReadable = 1;  // X and Y can be read
    BYTE maxReadable = 1; // their value capabilities (logical maxima) can be read
    BYTE pad = 0;
    LONG maxX = 0;
    LONG maxY = 0;
};

// The preparsed data: a fixed header and the collections, as plain bytes.
struct DigitizerLayout {
    DWORD magic = 0x44474954;  // "DGIT"
    USHORT usagePage = kPageDigitizer;
    USHORT usage = 2;     // 1 digitizer, 2 pen, 4 touch screen
    BYTE reportId = 1;
    BYTE hasCount = 0;    // the report carries a contact count (0x54)
    USHORT collectionCount = 0;
    DigitizerCollection collections[kMaxCollections];
};

struct ContactValues {
    bool tip = false;
    bool barrel = false;
    LONG x = 0;
    LONG y = 0;
    LONG id = 0;
};

struct DigitizerReport {
    BYTE reportId = 1;
    BYTE count = 0;  // contact count when the layout has one
    std::vector<ContactValues> contacts;  // by collection, in the layout's order
};

// Report bytes: id, count, then per collection a button byte (bit 0 tip, bit 1 barrel) and x, y, id as 32 bits.
std::vector<BYTE> EncodeReport(const DigitizerLayout& layout, const DigitizerReport& report);
size_t ReportLength(const DigitizerLayout& layout);

typedef const DigitizerLayout* PDIGITIZER_PREPARSED;

struct HIDP_CAPS {
    USHORT Usage;
    USHORT UsagePage;
    USHORT InputReportByteLength;
    USHORT NumberLinkCollectionNodes;
    USHORT NumberInputButtonCaps;
    USHORT NumberInputValueCaps;
};

struct HIDP_BUTTON_CAPS {
    USHORT UsagePage;
    UCHAR ReportID;
    BOOLEAN IsAbsolute;
    USHORT LinkCollection;
    BOOLEAN IsRange;
    USHORT UsageMin;  // the usage when not a range
    USHORT UsageMax;
};

struct HIDP_VALUE_CAPS {
    USHORT UsagePage;
    UCHAR ReportID;
    BOOLEAN IsAbsolute;
    USHORT LinkCollection;
    USHORT Usage;
    LONG LogicalMin;
    LONG LogicalMax;
};

NTSTATUS HidP_GetCaps(PDIGITIZER_PREPARSED preparsed, HIDP_CAPS* caps);
NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE type, HIDP_BUTTON_CAPS* caps, USHORT* length,
                            PDIGITIZER_PREPARSED preparsed);
NTSTATUS HidP_GetSpecificButtonCaps(HIDP_REPORT_TYPE type, USHORT page, USHORT link, USHORT usage,
                                    HIDP_BUTTON_CAPS* caps, USHORT* length, PDIGITIZER_PREPARSED preparsed);
NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE type, HIDP_VALUE_CAPS* caps, USHORT* length,
                           PDIGITIZER_PREPARSED preparsed);
ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE type, USHORT page, PDIGITIZER_PREPARSED preparsed);
// The pressed usages of the page in the link collection.
NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE type, USHORT page, USHORT link, USHORT* usages, ULONG* length,
                        PDIGITIZER_PREPARSED preparsed, const BYTE* report, ULONG reportLength);
// X and Y (page 1) and the contact id (0x51) of a collection; the contact count (0x54) of any collection.
NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE type, USHORT page, USHORT link, USHORT usage, ULONG* value,
                            PDIGITIZER_PREPARSED preparsed, const BYTE* report, ULONG reportLength);
// The layout in a preparsed-data buffer, or null when the buffer does not hold one.
PDIGITIZER_PREPARSED AsLayout(const void* data, size_t size);

}  // namespace platform::input
