// The size a picture file declares in its header, read without decoding it: lets a caller weigh what a decode
// would cost (a few hundred bytes of PNG can declare half a gigabyte of pixels) before paying for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::gdi {

// PNG, JPEG and BMP. False when the format is not one of these or the header is cut short or has no size.
bool DeclaredPictureSize(const uint8_t* data, size_t size, int& width, int& height);

} // namespace platform::gdi
