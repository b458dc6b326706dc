// PNG, JPEG and BMP decoding and encoding into straight ARGB words.
#include "platform/gdi/detail/Codecs.h"
#include "platform/gdi/PictureSize.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <memory>
#include <new>
#include <png.h>

namespace platform::gdi::codec {
namespace {

// Sides up to 32767 pixels, the largest a drawing surface takes.
bool SizeOk(long long w, long long h)
{
    // Everything is computed in long long, so a width times height near the limits can't overflow
    // before it is compared with kMaxPixels. A zero or negative side fails.
    return w > 0 && h > 0 && w <= 32767 && h <= 32767 && w * h <= kMaxPixels;
}

// Little-endian reads of 2 and 4 bytes from an unaligned pointer; the caller checks that the bytes
// are there.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened before shifting, so p[3] << 24 can't overflow a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Little-endian writes, low byte first, as the BMP headers need.
void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(x & 0xFF);
    v.push_back(x >> 8);
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back((x >> (8 * i)) & 0xFF);
}

// ---- JPEG error handling: libjpeg reports by calling error_exit, which must not return ----------------------

struct JpegError {
    // mgr comes first, so the pointer libjpeg keeps in cinfo->err can be cast back to the whole
    // JpegError to reach `jump`.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg treats a return from error_exit as fatal. This jumps back to the setjmp in the decode or
// encode function, which destroys the object and returns false.
void JpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Drops libjpeg's warnings and trace messages instead of printing them.
void JpegSilence(j_common_ptr, int) {}

// Decodes into `out`, which the caller has constructed; no object with a destructor lives in this frame across
// the jump.
bool JpegDecodeInto(const uint8_t* data, size_t size, Picture& out)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilence;
    // setjmp returns nonzero only when JpegErrorExit jumps here. cinfo must still be destroyed,
    // and `out` may already hold a size and part of the rows.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Reads straight from the caller's buffer, which must outlive the decode.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // The header is read before any pixels are allocated, so a picture over the size limit is
    // turned down without reserving room for it.
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !SizeOk(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Four output bytes per pixel in blue, green, red, alpha order, which on a little-endian
    // machine is one 0xAARRGGBB word. Each scanline therefore lands directly in out.pixels.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.hasAlpha = false;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // A row starts at output_scanline times width words, since the rows carry no padding.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&out.pixels[static_cast<size_t>(cinfo.output_scanline) * out.width]);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // JPEG has no transparency: every pixel is opaque.
    for (uint32_t& p : out.pixels)
        p |= 0xFF000000u;
    return true;
}

// jpeg_mem_dest allocates the stream buffer and passes it back through `buffer` and `size`. The
// caller frees it, also after a failure.
bool JpegEncodeInto(const Picture& pic, int quality, unsigned char** buffer, unsigned long* size)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(pic.width);
    cinfo.image_height = static_cast<JDIMENSION>(pic.height);
    cinfo.input_components = 4;
    // The fourth byte of each pixel word is ignored, so alpha never reaches the stream.
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t*>(&pic.pixels[static_cast<size_t>(cinfo.next_scanline) * pic.width]));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// ---- BMP ------------------------------------------------------------------------------------------------------

struct MaskBits {
    int shift = 0;
    int bits = 0;
};
// Finds a channel mask's lowest run of ones: 0x03E0 gives shift 5 and 5 bits, and a zero mask
// gives 0 bits.
MaskBits Bits(uint32_t mask)
{
    MaskBits m;
    if (!mask)
        return m;
    while (!(mask & 1)) {
        mask >>= 1;
        ++m.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++m.bits;
    }
    return m;
}
// Scales a channel to 8 bits. A wider channel keeps its top 8 bits; a narrower one is shifted up
// and its bits repeated below, so full scale stays full scale. A 5-bit 31 gives 248 | 7 = 255, and
// a 5-bit 16 gives 128 | 4 = 132.
uint32_t Channel(uint32_t v, const MaskBits& m)
{
    if (m.bits == 0)
        return 0;
    // A 32-bit field would make 1u << 32 undefined, so it takes a full mask instead.
    uint32_t x = (v >> m.shift) & ((m.bits >= 32) ? 0xFFFFFFFFu : ((1u << m.bits) - 1));
    if (m.bits >= 8)
        return x >> (m.bits - 8);
    uint32_t o = x << (8 - m.bits);
    for (int s = m.bits; s < 8; s += m.bits)
        o |= o >> m.bits;
    return o & 0xFF;
}

} // namespace

bool DecodePng(const uint8_t* data, size_t size, Picture& out)
{
    png_image img;
    // The simplified libpng API needs a zeroed png_image with only its version set before reading.
    std::memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size))
        return false;
    if (!SizeOk(img.width, img.height)) {
        png_image_free(&img);
        return false;
    }
    // hasAlpha follows what the file declares. The output format is then switched to four bytes in
    // blue, green, red, alpha order, one ARGB word per pixel on a little-endian machine, and
    // libpng converts to it.
    out.hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    img.format = PNG_FORMAT_BGRA;
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    try {
        // A picture within the size limit can still be too large to allocate. Catching that lets
        // the image be freed and the call fail instead of throwing.
        out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    } catch (const std::bad_alloc&) {
        png_image_free(&img);
        return false;
    }
    // A row stride of 0 lets libpng work it out from the width, and a null colormap suits a format
    // without one.
    if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    return true;
}

bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out)
{
    return JpegDecodeInto(data, size, out);
}

// Reads uncompressed BMP files of 1, 4, 8, 16, 24 and 32 bits, plus the bit-field variants of 16
// and 32 bits. The 14-byte file header gives the pixel offset. The info header after it is either
// the 12-byte core form with 16-bit sizes, or a form of at least 40 bytes with 32-bit sizes,
// compression and palette count.
bool DecodeBmp(const uint8_t* data, size_t size, Picture& out)
{
    // 26 bytes cover the file header and the smallest, 12-byte info header.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t offBits = Le32(data + 10);
    const uint32_t hdrSize = Le32(data + 14);
    if (hdrSize < 12 || 14 + static_cast<size_t>(hdrSize) > size)
        return false;
    const uint8_t* h = data + 14;
    long long width, height;
    int bitCount;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    // In the core header the width is unsigned 16 bits and the height signed 16 bits, so a
    // negative height still marks top-down rows.
    if (hdrSize == 12) {
        width = Le16(h + 4);
        height = static_cast<int16_t>(Le16(h + 6));
        bitCount = Le16(h + 10);
    } else {
        if (hdrSize < 40)
            return false;
        width = static_cast<int32_t>(Le32(h + 4));
        height = static_cast<int32_t>(Le32(h + 8));
        bitCount = Le16(h + 14);
        compression = Le32(h + 16);
        clrUsed = Le32(h + 32);
        if (compression == 3 /* BI_BITFIELDS */ || compression == 6 /* BI_ALPHABITFIELDS */) {
            // Masks follow a 40-byte header, or are part of a larger one.
            const size_t at = 14 + 40;
            // A 40-byte header is followed by 3 masks, or 4 with BI_ALPHABITFIELDS. A header of 56
            // bytes or more holds all 4, alpha included, at the same offset.
            const int n = compression == 6 || hdrSize >= 56 ? 4 : 3;
            if (at + 4 * n > size)
                return false;
            for (int i = 0; i < n; ++i)
                masks[i] = Le32(data + at + 4 * i);
        }
    }
    // A negative height means rows are stored top to bottom; its absolute value is the height.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (!SizeOk(width, height))
        return false;
    const bool fields = compression == 3 || compression == 6;
    if (compression != 0 && !fields)
        return false; // run-length and embedded formats are not read
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    // Bit fields describe only 16- and 32-bit pixels.
    if (fields && bitCount != 16 && bitCount != 32)
        return false;
    // Colour table for palette pictures.
    std::vector<uint32_t> palette;
    if (bitCount <= 8) {
        // A palette count of 0 means the full 2^bitCount entries: 256 for 8 bits, 16 for 4, 2 for
        // 1. Core-header entries are 3 bytes; the others are 4, with an unused fourth byte.
        const size_t entries = clrUsed ? clrUsed : (1u << bitCount);
        const size_t entrySize = hdrSize == 12 ? 3 : 4;
        const size_t at = 14 + hdrSize;
        // More than 256 entries, or a table running past the data, fails.
        if (entries > 256 || at + entries * entrySize > size)
            return false;
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* e = data + at + i * entrySize;
            // Entries are stored blue, green, red, and each becomes an opaque ARGB word.
            palette.push_back(0xFF000000u | (e[2] << 16) | (e[1] << 8) | e[0]);
        }
    }
    // Rows are padded to whole 4-byte words: 3 pixels at 24 bits is 72 bits, and (72 + 31) / 32 *
    // 4 = 12 bytes.
    const long long stride = ((width * bitCount + 31) / 32) * 4;
    // All rows must lie between the pixel offset and the end of the data before any is read.
    if (offBits > size || static_cast<long long>(size - offBits) < stride * height)
        return false;
    // Without bit fields, a 16-bit pixel is 5-5-5 and a 32-bit one is 8-8-8 with the top byte
    // unused, and masks[3] stays 0.
    if (!fields) {
        if (bitCount == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bitCount == 32) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
        }
    }
    // Only an explicit alpha mask makes the picture transparent; plain 32-bit pictures ignore the fourth byte,
    // as the system ignores it.
    out.hasAlpha = masks[3] != 0;
    const MaskBits mr = Bits(masks[0]), mg = Bits(masks[1]), mb = Bits(masks[2]), ma = Bits(masks[3]);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    try {
        out.pixels.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (long long y = 0; y < height; ++y) {
        // Row y of the picture is file row y when top-down, else file row height - 1 - y, since
        // bottom-up files store the last row first.
        const uint8_t* row = data + offBits + (topDown ? y : height - 1 - y) * stride;
        uint32_t* dst = &out.pixels[static_cast<size_t>(y * width)];
        for (long long x = 0; x < width; ++x) {
            uint32_t p = 0;
            switch (bitCount) {
            case 1:
            case 4:
            case 8: {
                const long long bit = x * bitCount;
                // Sub-byte pixels fill each byte from its high bits. At 4 bits, x = 0 uses shift 4
                // (high nibble) and x = 1 uses shift 0; at 1 bit, x = 3 uses shift 4.
                const int shift = 8 - bitCount - static_cast<int>(bit % 8);
                const uint32_t idx = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
                // An index past the palette gives opaque black.
                p = idx < palette.size() ? palette[idx] : 0xFF000000u;
                break;
            }
            case 24:
                // 24-bit pixels are stored blue, green, red.
                p = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
                break;
            case 16:
            case 32: {
                const uint32_t v = bitCount == 16 ? Le16(row + x * 2) : Le32(row + x * 4);
                // Without an alpha mask the pixel is opaque, whatever its spare bits hold.
                const uint32_t a = out.hasAlpha ? Channel(v, ma) : 0xFF;
                p = (a << 24) | (Channel(v, mr) << 16) | (Channel(v, mg) << 8) | Channel(v, mb);
                break;
            }
            }
            dst[x] = p;
        }
    }
    return true;
}

// Picks the decoder from the leading signature: the 8-byte PNG signature, FF D8 FF for JPEG, or
// "BM" for BMP. Fewer than 4 bytes, or any other start, fails.
bool Decode(const uint8_t* data, size_t size, Picture& out)
{
    if (!data || size < 4)
        return false;
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return DecodePng(data, size, out);
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return DecodeJpeg(data, size, out);
    if (data[0] == 'B' && data[1] == 'M')
        return DecodeBmp(data, size, out);
    return false;
}

// Writes `pic` as PNG, JPEG or BMP into `out`, which is cleared first. It stays empty when the
// picture has no size or its pixel count doesn't match width times height. `withAlpha` keeps
// transparency for PNG and BMP only, and `quality` matters only for JPEG.
bool Encode(Format format, const Picture& pic, bool withAlpha, int quality, std::vector<uint8_t>& out)
{
    out.clear();
    if (pic.width <= 0 || pic.height <= 0 ||
        pic.pixels.size() != static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height))
        return false;
    switch (format) {
    case Format::Png: {
        png_image img;
        std::memset(&img, 0, sizeof(img));
        img.version = PNG_IMAGE_VERSION;
        img.width = static_cast<png_uint_32>(pic.width);
        img.height = static_cast<png_uint_32>(pic.height);
        std::vector<uint8_t> packed;
        const void* src = pic.pixels.data();
        // With alpha, the pixel words go to libpng as they are. Without it, each is packed into
        // three bytes, blue, green, red, dropping the top byte.
        if (withAlpha) {
            img.format = PNG_FORMAT_BGRA;
        } else {
            img.format = PNG_FORMAT_BGR;
            packed.resize(pic.pixels.size() * 3);
            for (size_t i = 0; i < pic.pixels.size(); ++i) {
                packed[i * 3] = pic.pixels[i] & 0xFF;
                packed[i * 3 + 1] = (pic.pixels[i] >> 8) & 0xFF;
                packed[i * 3 + 2] = (pic.pixels[i] >> 16) & 0xFF;
            }
            src = packed.data();
        }
        // One pass into a buffer of the largest size the stream can have: asking for the size first would
        // compress the picture twice. Pages of the buffer that the stream does not reach are never touched.
        png_alloc_size_t bytes = PNG_IMAGE_PNG_SIZE_MAX(img);
        // nothrow new yields null instead of throwing when the largest size can't be allocated,
        // which sends the encoder to the two-pass path below.
        if (const std::unique_ptr<uint8_t[]> buffer{new (std::nothrow) uint8_t[bytes]}) {
            // On success, bytes is reduced to the size actually written, and only that much is
            // copied out.
            if (!png_image_write_to_memory(&img, buffer.get(), &bytes, 0, src, 0, nullptr))
                return false;
            out.assign(buffer.get(), buffer.get() + bytes);
            return true;
        }
        // No room for the largest stream: measure first, then write.
        bytes = 0;
        // A null buffer makes libpng only measure the stream, setting bytes to the size needed.
        if (!png_image_write_to_memory(&img, nullptr, &bytes, 0, src, 0, nullptr))
            return false;
        out.resize(bytes);
        if (!png_image_write_to_memory(&img, out.data(), &bytes, 0, src, 0, nullptr))
            return false;
        out.resize(bytes);
        return true;
    }
    case Format::Jpeg: {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // quality is clamped to 0 to 100: 150 becomes 100, and -5 becomes 0.
        const bool ok = JpegEncodeInto(pic, quality < 0 ? 0 : quality > 100 ? 100 : quality, &buffer, &size);
        if (ok && buffer)
            out.assign(buffer, buffer + size);
        // The stream buffer is freed here whether or not encoding worked; free of null does
        // nothing.
        std::free(buffer);
        return ok;
    }
    case Format::Bmp: {
        // Transparent pictures: 32 bits with an explicit alpha mask in a version-5 header, which readers honour;
        // opaque ones: plain 24 bits.
        const int bpp = withAlpha ? 32 : 24;
        // 124 bytes is the version-5 header: the 40 basic bytes, 16 of masks, 4 of colour space,
        // 36 of endpoints, 12 of gamma, and 16 for intent, profile and reserved.
        const uint32_t hdr = withAlpha ? 124 : 40;
        // Same row padding as when reading: 3 pixels give 12 bytes at both 24 and 32 bits.
        const uint32_t stride = ((static_cast<uint32_t>(pic.width) * bpp + 31) / 32) * 4;
        const uint32_t imageSize = stride * static_cast<uint32_t>(pic.height);
        const uint32_t offBits = 14 + hdr;
        out.reserve(offBits + imageSize);
        out.push_back('B');
        out.push_back('M');
        // The total file size comes first, then 4 reserved bytes of zero, then the offset to the
        // pixels.
        Put32(out, offBits + imageSize);
        Put32(out, 0);
        Put32(out, offBits);
        Put32(out, hdr);
        Put32(out, static_cast<uint32_t>(pic.width));
        Put32(out, static_cast<uint32_t>(pic.height)); // bottom-up, as most readers expect
        Put16(out, 1);
        Put16(out, static_cast<uint16_t>(bpp));
        // Compression 3 (bit fields) when the masks follow, 0 (uncompressed) otherwise.
        Put32(out, withAlpha ? 3 : 0);
        Put32(out, imageSize);
        Put32(out, 3780); // 96 dpi in pixels per metre
        Put32(out, 3780);
        // The palette count and important-colour count are 0, so there is no colour table.
        Put32(out, 0);
        Put32(out, 0);
        if (withAlpha) {
            Put32(out, 0x00FF0000);
            Put32(out, 0x0000FF00);
            Put32(out, 0x000000FF);
            Put32(out, 0xFF000000);
            Put32(out, 0x73524742); // 'sRGB'
            // Nine endpoint words and three gamma words, all zero.
            for (int i = 0; i < 9 + 3; ++i)
                Put32(out, 0); // endpoints and gamma
            Put32(out, 4);     // intent: perceptual
            Put32(out, 0);     // profile data
            Put32(out, 0);     // profile size
            Put32(out, 0);     // reserved
        }
        // The last picture row is written first, matching the positive height written above.
        for (int y = pic.height - 1; y >= 0; --y) {
            const uint32_t* row = &pic.pixels[static_cast<size_t>(y) * pic.width];
            const size_t start = out.size();
            for (int x = 0; x < pic.width; ++x) {
                out.push_back(row[x] & 0xFF);
                out.push_back((row[x] >> 8) & 0xFF);
                out.push_back((row[x] >> 16) & 0xFF);
                if (withAlpha)
                    out.push_back(row[x] >> 24);
            }
            // Pads each row with zeros up to the 4-byte stride.
            while (out.size() - start < stride)
                out.push_back(0);
        }
        return true;
    }
    }
    return false;
}

} // namespace platform::gdi::codec

namespace platform::gdi {

// Reads the width and height that a PNG, JPEG or BMP header declares, without decoding any pixels,
// so a picture's size can be checked before decoding it. Other data, a truncated header or a zero
// side gives false.
bool DeclaredPictureSize(const uint8_t* data, size_t size, int& width, int& height)
{
    if (!data || size < 4)
        return false;
    // PNG and JPEG store their numbers big-endian, unlike BMP.
    auto be16 = [data](size_t at) { return (static_cast<uint32_t>(data[at]) << 8) | data[at + 1]; };
    auto be32 = [&be16](size_t at) { return (be16(at) << 16) | be16(at + 2); };
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        // The first chunk is IHDR: width and height as 31-bit numbers.
        if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
            return false;
        // After the 8-byte signature come the chunk length and type, so IHDR's width sits at 16
        // and its height at 20.
        const uint32_t w = be32(16), h = be32(20);
        // Zero sides and values above 31 bits are refused, so both fit in an int.
        if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
            return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    if (data[0] == 0xFF && data[1] == 0xD8) {
        // Markers up to the first start of frame, which holds the height and then the width.
        size_t at = 2;
        // Walks the marker segments. Each starts with 0xFF and a marker byte, and most carry a
        // big-endian length that counts itself but not the marker.
        while (at + 4 <= size) {
            if (data[at] != 0xFF)
                return false;
            const uint8_t marker = data[at + 1];
            if (marker == 0xFF) {
                ++at; // fill byte
                continue;
            }
            // Marker 0x01 and the restart markers D0 to D7 stand alone: two bytes with no length.
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2; // no length
                continue;
            }
            const size_t length = be16(at + 2);
            if (length < 2)
                return false;
            // Start-of-frame markers are C0 to CF, apart from C4, C8 and CC, which share the range
            // but are not frames.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                // The frame header holds a precision byte at at + 4, the height at at + 5 and the
                // width at at + 7, so 9 bytes from `at` must be present.
                if (at + 9 > size || length < 7)
                    return false;
                height = static_cast<int>(be16(at + 5));
                width = static_cast<int>(be16(at + 7));
                // A zero height or width fails here.
                return width > 0 && height > 0;
            }
            // D9 ends the image and DA starts the scan data; reaching either before a frame gives
            // no size.
            if (marker == 0xD9 || marker == 0xDA)
                return false; // the end, or the data, before any frame
            // Skips the marker's two bytes and its segment.
            at += 2 + length;
        }
        return false;
    }
    if (data[0] == 'B' && data[1] == 'M') {
        if (size < 26)
            return false;
        const uint32_t header = codec::Le32(data + 14);
        long long w = 0, h = 0;
        // A 12-byte core header stores both sizes as 16 bits; the larger headers store signed
        // 32-bit values.
        if (header == 12) {
            w = codec::Le16(data + 18);
            h = codec::Le16(data + 20);
        } else {
            w = static_cast<int32_t>(codec::Le32(data + 18));
            h = static_cast<int32_t>(codec::Le32(data + 22));
        }
        // A negative height marks top-down rows; only its size counts here.
        if (h < 0)
            h = -h; // top-down rows
        if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
            return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    return false;
}

} // namespace platform::gdi
