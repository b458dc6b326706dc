// The root window of the test's X display written to PNG (what a person would see there). Include after
// platform/window/tests/X11Env.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/gdi/detail/Codecs.h"

namespace slwtest {

// Grabs the whole root window of the default screen in one XGetImage call, copies it into a
// picture and writes that as PNG. It returns false if the grab, the encode or the file write
// fails.
inline bool WriteRootPng(const std::filesystem::path& file)
{
    Display* d = TestDpy();
    const int w = DisplayWidth(d, DefaultScreen(d));
    const int h = DisplayHeight(d, DefaultScreen(d));
    XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!img)
        return false;
    platform::gdi::codec::Picture picture;
    picture.width = w;
    picture.height = h;
    picture.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | (XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    std::vector<uint8_t> bytes;
    if (!platform::gdi::codec::Encode(platform::gdi::codec::Format::Png, picture, false, 0, bytes))
        return false;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write is the result, so a path in a missing directory shows up
    // as false here.
    return static_cast<bool>(out);
}

}  // namespace slwtest
