// libFuzzer target for the RTF reader: text pasted from other programs and rich text inside documents.
#include "platform/richtext/RtfReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<richtext::RichTextRun> runs;
    richtext::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size), runs);
    return 0;
}
