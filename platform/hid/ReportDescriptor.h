// A byte-level reader of HID report descriptors: it walks the items and keeps what the capability queries
// answer (report lengths and the button and value capabilities per report type). The bytes come from the device,
// so every length and count is checked; a malformed descriptor is refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hid/Hid.h"

namespace platform::hid {

struct PreparsedData {
    USHORT usagePage = 0;  // of the first top-level collection
    USHORT usage = 0;
    USHORT reportByteLength[3] = {};  // by HIDP_REPORT_TYPE, report id byte included; 0 when the type has no report
    std::vector<HIDP_CAPS_ITEM> buttonCaps[3];
    std::vector<HIDP_CAPS_ITEM> valueCaps[3];
    USHORT collectionCount = 0;
};

// False when the descriptor is malformed: a truncated item, a report id of 0, a pop without a push, an end of
// a collection that is not open, too deep nesting, or a report longer than 65535 bytes.
bool ParseReportDescriptor(const uint8_t* data, size_t size, PreparsedData& out);

}  // namespace platform::hid
