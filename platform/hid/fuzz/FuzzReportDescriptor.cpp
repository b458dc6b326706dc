// Report descriptors come from whatever device is plugged in: the reader must refuse or decode any bytes.
#include <cstddef>
#include <cstdint>

#include "platform/hid/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::hid::PreparsedData parsed;
    platform::hid::ParseReportDescriptor(data, size, parsed);
    return 0;
}
