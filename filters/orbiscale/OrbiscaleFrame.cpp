// The pixel work of Orbiscale: the 180-degree turn, then the zoom and pan from the turned frame. All zoom
// arithmetic is single precision with truncation towards zero, so a picture matches the camera's original
// filter pixel for pixel.
#include "filters/orbiscale/Orbiscale.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// These four bytes are written wherever a YUY2 output macropixel has no source; the tests look for
// this exact pattern.
constexpr uint8_t kOutsideYuy2[4] = {0x00, 0x7F, 0x00, 0x7F};

// Truncation towards zero that stays defined for any float a stored pan can produce.
int Trunc(float v)
{
    // Converting a float beyond int's range is undefined, so magnitudes of a billion or more are
    // pinned first.
    if (v >= 1e9f)
        return 1000000000;
    if (v <= -1e9f)
        return -1000000000;
    return static_cast<int>(v);
}

void TurnRgb24(const uint8_t* in, long inLength, uint8_t* out, long outSize, size_t pixels)
{
    const size_t frameBytes = pixels * 3;
    // Because rows are unpadded, reversing the whole frame pixel by pixel turns it by 180 degrees:
    // the last pixel of the last stored row becomes the first.
    if (static_cast<size_t>(inLength) >= frameBytes && static_cast<size_t>(outSize) >= frameBytes) {
        const uint8_t* src = in + frameBytes - 3;
        for (size_t k = 0; k < pixels; ++k, src -= 3, out += 3) {
            out[0] = src[0];
            out[1] = src[1];
            out[2] = src[2];
        }
        return;
    }
    // A short input or output buffer: every pixel checked against both.
    for (size_t k = 0; k < pixels && (k + 1) * 3 <= static_cast<size_t>(outSize); ++k) {
        // Output pixel k takes input pixel pixels-1-k; a pixel lying past inLength is written as
        // zeros.
        const size_t src = (pixels - 1 - k) * 3;
        if (src + 3 <= static_cast<size_t>(inLength))
            std::memcpy(out + k * 3, in + src, 3);
        else
            std::memset(out + k * 3, 0, 3);
    }
}

void TurnYuy2(const uint8_t* in, long inLength, uint8_t* out, long outSize, size_t macropixels)
{
    // The loop stops at the last whole macropixel that fits in the output.
    for (size_t k = 0; k < macropixels && (k + 1) * 4 <= static_cast<size_t>(outSize); ++k) {
        const size_t src = (macropixels - 1 - k) * 4;
        uint8_t* o = out + k * 4;
        // A source beyond the data length gives the outside macropixel instead of stale bytes.
        if (src + 4 > static_cast<size_t>(inLength)) {
            std::memcpy(o, kOutsideYuy2, 4);
            continue;
        }
        // Turning a macropixel round exchanges its two pixels; the chroma they share stays.
        const uint8_t* m = in + src;
        o[0] = m[2];
        o[1] = m[1];
        o[2] = m[0];
        o[3] = m[3];
    }
}

// f is the zoom factor, x0 and y0 are the top-left of the centred window in frame pixels, and the
// pan steps are the pan converted to source pixels.
struct ZoomGeometry {
    float f;
    int x0;
    int y0;
    float panStepX;
    float panStepY;
};

ZoomGeometry Geometry(int width, int height, const OrbiscaleSettings& s)
{
    ZoomGeometry g{};
    g.f = static_cast<float>(s.zoom) / 1000.0f;
    // For width 640 at zoom 2000, f = 2 and x0 = (640-320)·0.5 = 160; at zoom 4000, x0 =
    // (640-160)·0.5 = 240.
    g.x0 = Trunc((static_cast<float>(width) - static_cast<float>(width) / g.f) * 0.5f);
    g.y0 = Trunc((static_cast<float>(height) - static_cast<float>(height) / g.f) * 0.5f);
    // Dividing by the factor turns the stored pan into source pixels, so pan 320 at zoom 2000
    // moves the window by 160.
    g.panStepX = static_cast<float>(s.panX) * 1000.0f / static_cast<float>(s.zoom);
    g.panStepY = static_cast<float>(s.panY) * 1000.0f / static_cast<float>(s.zoom);
    return g;
}

void ZoomRgb24(int width, int height, const OrbiscaleSettings& s, const uint8_t* src, size_t srcValid, uint8_t* out,
               size_t outSize)
{
    const ZoomGeometry g = Geometry(width, height, s);
    const int offX = Trunc(static_cast<float>(g.x0) - g.panStepX);
    // The vertical pan is added here but subtracted in ZoomYuy2, because RGB24 rows are stored
    // bottom-up and YUY2 rows top-down.
    const int offY = Trunc(static_cast<float>(g.y0) + g.panStepY);
    // Kept across frames: the table only grows with the width.
    thread_local std::vector<int> columns;
    if (columns.size() < static_cast<size_t>(width))
        columns.resize(static_cast<size_t>(width));
    // A pan stored for a larger frame would reach outside this one: sample the nearest edge instead.
    for (int c = 0; c < width; ++c)
        columns[static_cast<size_t>(c)] = std::clamp(Trunc(static_cast<float>(c) / g.f) + offX, 0, width - 1) * 3;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int r = 0; r < height; ++r) {
        const size_t outRow = static_cast<size_t>(r) * rowBytes;
        // An output that ends before this row's start ends the picture here.
        if (outRow >= outSize)
            break;
        const int sy = std::clamp(Trunc(static_cast<float>(r) / g.f) + offY, 0, height - 1);
        const size_t srcRow = static_cast<size_t>(sy) * rowBytes;
        uint8_t* o = out + outRow;
        // This fast path runs only when the whole source row lies in the valid data and the whole
        // output row fits. Otherwise each pixel is checked, and missing source becomes zeros.
        if (srcRow + rowBytes <= srcValid && outRow + rowBytes <= outSize) {
            const uint8_t* row = src + srcRow;
            for (int c = 0; c < width; ++c, o += 3) {
                const uint8_t* p = row + columns[static_cast<size_t>(c)];
                o[0] = p[0];
                o[1] = p[1];
                o[2] = p[2];
            }
            continue;
        }
        for (int c = 0; c < width && outRow + (static_cast<size_t>(c) + 1) * 3 <= outSize; ++c, o += 3) {
            const size_t at = srcRow + static_cast<size_t>(columns[static_cast<size_t>(c)]);
            if (at + 3 <= srcValid)
                std::memcpy(o, src + at, 3);
            else
                std::memset(o, 0, 3);
        }
    }
}

void ZoomYuy2(int width, int height, const OrbiscaleSettings& s, const uint8_t* src, size_t srcValid, uint8_t* out,
              size_t outSize)
{
    const ZoomGeometry g = Geometry(width, height, s);
    const int offX = Trunc(static_cast<float>(g.x0) - g.panStepX);
    const int offY = Trunc(static_cast<float>(g.y0) - g.panStepY);
    const int pairs = width / 2;
    thread_local std::vector<int> first, second;
    if (first.size() < static_cast<size_t>(pairs)) {
        first.resize(static_cast<size_t>(pairs));
        second.resize(static_cast<size_t>(pairs));
    }
    for (int k = 0; k < pairs; ++k) {
        const int c = 2 * k;
        // Unlike RGB24, positions are not clamped; anything outside the frame shows the outside
        // macropixel.
        first[static_cast<size_t>(k)] = Trunc(static_cast<float>(c) / g.f + static_cast<float>(offX));
        second[static_cast<size_t>(k)] = Trunc(static_cast<float>(c + 1) / g.f + static_cast<float>(offX));
    }
    const size_t rowBytes = static_cast<size_t>(width) * 2;
    for (int r = 0; r < height; ++r) {
        const int sy = Trunc(static_cast<float>(r) / g.f + static_cast<float>(offY));
        // When rowInside is false the whole row is outside, and srcRow 0 is never read.
        const bool rowInside = sy >= 0 && sy <= height - 1;
        const size_t srcRow = rowInside ? static_cast<size_t>(sy) * rowBytes : 0;
        for (int k = 0; k < pairs; ++k) {
            const size_t at = static_cast<size_t>(r) * rowBytes + static_cast<size_t>(k) * 4;
            if (at + 4 > outSize)
                return;
            uint8_t* o = out + at;
            const int sx1 = first[static_cast<size_t>(k)];
            const int sx2 = second[static_cast<size_t>(k)];
            // If either pixel of the pair falls outside, the whole output macropixel is outside.
            if (!rowInside || sx1 < 0 || sx1 > width - 1 || sx2 < 0 || sx2 > width - 1) {
                std::memcpy(o, kOutsideYuy2, 4);
                continue;
            }
            const size_t a = srcRow + static_cast<size_t>(sx1 / 2) * 4;
            const size_t b = srcRow + static_cast<size_t>(sx2 / 2) * 4;
            if (a + 4 > srcValid || b + 4 > srcValid) {
                std::memcpy(o, kOutsideYuy2, 4);
                continue;
            }
            // Each luma byte comes from its source pixel's macropixel (byte 0 for an even
            // position, byte 2 for an odd one); both chroma bytes come from the first pixel's
            // macropixel.
            o[0] = src[a + ((sx1 & 1) ? 2 : 0)];
            o[1] = src[a + 1];
            o[2] = src[b + ((sx2 & 1) ? 2 : 0)];
            o[3] = src[a + 3];
        }
    }
}

} // namespace

void OrbiscaleFrame(bool yuy2, int width, int height, const OrbiscaleSettings& s, uint8_t* in, long inLength,
                    long inSize, uint8_t* out, long outSize)
{
    // A negative data length or an empty output leaves the output untouched.
    if (width <= 0 || height <= 0 || !in || !out || inLength < 0 || outSize <= 0)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The type check keeps the YUY2 width even, so width/2 macropixels of 4 bytes cover each row.
    const size_t frameBytes = yuy2 ? static_cast<size_t>(width / 2) * height * 4 : pixels * 3;
    // What the output holds of the frame once it is turned (or copied).
    const size_t held = std::min(frameBytes, static_cast<size_t>(outSize));

    if (s.rotationMode == 2) {
        if (yuy2)
            TurnYuy2(in, inLength, out, outSize, static_cast<size_t>(width / 2) * height);
        else
            TurnRgb24(in, inLength, out, outSize, pixels);
    } else {
        // Upright frames are copied as they are, limited by both the data length and the output.
        const size_t n = std::min(held, static_cast<size_t>(inLength));
        std::memcpy(out, in, n);
        // A short input leaves no stale bytes of an earlier frame behind it.
        if (n < held)
            std::memset(out + n, 0, held - n);
    }

    // A zoom of 1000 or below needs no resampling.
    if (s.zoom <= 1000)
        return;
    // The turned frame goes back over the input, which serves as the zoom's source.
    const size_t back = std::min(held, static_cast<size_t>(std::max(inSize, 0L)));
    std::memcpy(in, out, back);
    if (yuy2)
        ZoomYuy2(width, height, s, in, back, out, static_cast<size_t>(outSize));
    else
        ZoomRgb24(width, height, s, in, back, out, static_cast<size_t>(outSize));
}
