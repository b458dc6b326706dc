// Filling a run of 32-bit pixels with one value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::gdi {

// Sets `n` pixels at `p` to `value`. A screen-sized fill happens for every layer a window creates and every time the
// screen is composed: the first pixels are set one by one and then copied onto the rest in doubling blocks, which
// stays at memory speed in unoptimised (and sanitizer) builds too, where a per-pixel loop takes milliseconds.
inline void FillPixels(uint32_t* p, size_t n, uint32_t value)
{
    if (n == 0)
        return;
    const size_t head = n < 64 ? n : 64;
    for (size_t i = 0; i < head; ++i)
        p[i] = value;
    for (size_t done = head; done < n;) {
        const size_t chunk = done < n - done ? done : n - done;
        std::memcpy(p + done, p, chunk * sizeof(uint32_t));
        done += chunk;
    }
}

}  // namespace platform::gdi
