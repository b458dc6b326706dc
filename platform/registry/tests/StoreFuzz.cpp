// libFuzzer target for the settings store file: any bytes are a store or a damaged one with a reason; a store read
// writes out as text that reads back.
#include "platform/registry/RegistryTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::registry;
    RegKey root;
    std::string error;
    if (!ParseStore(std::string_view(reinterpret_cast<const char*>(data), size), root, error))
        return 0;
    RegKey again;
    if (!ParseStore(SerializeStore(root), again, error))
        __builtin_trap();
    return 0;
}
