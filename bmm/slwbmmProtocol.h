// The records slwbmm exchanges over its Unix-domain socket, all fields little-endian 32-bit:
//   request: opcode (1 = RegistryDeleteNodeInterfacesKey, the method's dispatch id)
//   reply:   HRESULT, plRetVal (meaningful only with S_OK)
// A connection is one client object: it may carry any number of requests, each answered in turn.
#pragma once

#include <cstddef>
#include <cstdint>

namespace slwbmm {

inline constexpr uint32_t kOpRegistryDeleteNodeInterfacesKey = 1;
inline constexpr size_t kRequestSize = 4;
inline constexpr size_t kReplySize = 8;

inline void PutLE32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t GetLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace slwbmm
