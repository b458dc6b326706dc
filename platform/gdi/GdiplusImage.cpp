// Pictures: storage in two views, decoding, encoding, pixel locks and copies.
#include "platform/base/StrConv.h"
#include "platform/gdi/LastError.h"
#include "platform/gdi/detail/Codecs.h"
#include "platform/gdi/detail/GdiCore.h"
#include "platform/gdi/detail/GdiplusInternal.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace Gdiplus {
namespace {

namespace codec = platform::gdi::codec;

// Rounded product of two 0–255 values scaled back to 0–255. For example, 200 and 128 give (25600 +
// 127) / 255 = 100.
uint32_t Mul255(uint32_t a, uint32_t b)
{
    return (a * b + 127) / 255;
}

// Scales each colour channel by alpha and keeps alpha. The alpha 255 case returns the pixel
// unchanged, and alpha 0 collapses to 0, dropping colour. For example, 0x80FF0000 turns into
// 0x80800000, because red becomes (32640 + 127) / 255 = 128.
uint32_t Premultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    return (a << 24) | (Mul255((p >> 16) & 0xFF, a) << 16) | (Mul255((p >> 8) & 0xFF, a) << 8) | Mul255(p & 0xFF, a);
}

// Inverse of Premultiply with rounding. For example, 0x80800000 gives red (128·255 + 64) / 128 =
// 255 and so returns 0x80FF0000. The clamp keeps a channel larger than its alpha within 255.
uint32_t Unpremultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    auto ch = [&](int shift) { return std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// The six formats an ImageData can hold. ImageData::Create rejects every other format.
bool SupportedFormat(PixelFormat f)
{
    return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB ||
           f == PixelFormat24bppRGB || f == PixelFormat16bppRGB565 || f == PixelFormat16bppRGB555;
}

// ---- encoder list -------------------------------------------------------------------------------------------

struct CodecEntry {
    // The key FindCodec matches against a caller's encoder CLSID.
    CLSID clsid;
    GUID format;
    // The name, description, extension and MIME strings are copied into the caller's buffer by
    // FillCodecList.
    const wchar_t* name;
    const wchar_t* description;
    const wchar_t* extension;
    const wchar_t* mime;
    // Selects the encoder that codec::Encode runs for this entry.
    codec::Format kind;
};

// The table order sets the order of entries in the lists handed out by the encoder and decoder
// queries.
const CodecEntry kCodecs[] = {
    {{0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     L"Built-in BMP Codec",
     L"BMP",
     L"*.BMP;*.DIB;*.RLE",
     L"image/bmp",
     codec::Format::Bmp},
    {{0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     L"Built-in JPEG Codec",
     L"JPEG",
     L"*.JPG;*.JPEG;*.JPE;*.JFIF",
     L"image/jpeg",
     codec::Format::Jpeg},
    {{0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     L"Built-in PNG Codec",
     L"PNG",
     L"*.PNG",
     L"image/png",
     codec::Format::Png},
};
constexpr UINT kCodecCount = sizeof(kCodecs) / sizeof(kCodecs[0]);

// Byte count of a wide string including its terminating zero. L"PNG" takes four wide characters.
size_t WideBytes(const wchar_t* s)
{
    return (std::wcslen(s) + 1) * sizeof(wchar_t);
}

// The caller's buffer layout is kCodecCount ImageCodecInfo records followed by every string packed
// back to back. Each entry contributes five strings, one of them the empty DllName.
UINT CodecListSize()
{
    size_t total = kCodecCount * sizeof(ImageCodecInfo);
    for (const auto& c : kCodecs)
        total +=
            WideBytes(c.name) + WideBytes(L"") + WideBytes(c.description) + WideBytes(c.extension) + WideBytes(c.mime);
    return static_cast<UINT>(total);
}

// Fills the caller's buffer in the layout CodecListSize measures. num must be exactly kCodecCount
// and size at least that total, otherwise nothing is written. The string pointers point into the
// caller's own buffer.
Status FillCodecList(UINT num, UINT size, ImageCodecInfo* out, DWORD flags)
{
    if (!out || num != kCodecCount || size < CodecListSize())
        return InvalidParameter;
    // Strings start right after the last record.
    auto* strings = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(out) + kCodecCount * sizeof(ImageCodecInfo));
    // Copies one string to the write position, advances past its terminator, and returns where the
    // string begins.
    auto put = [&](const wchar_t* s) {
        const wchar_t* at = strings;
        std::wcscpy(strings, s);
        strings += std::wcslen(s) + 1;
        return at;
    };
    for (UINT i = 0; i < kCodecCount; ++i) {
        ImageCodecInfo& e = out[i];
        e.Clsid = kCodecs[i].clsid;
        e.FormatID = kCodecs[i].format;
        e.CodecName = put(kCodecs[i].name);
        e.DllName = put(L"");
        e.FormatDescription = put(kCodecs[i].description);
        e.FilenameExtension = put(kCodecs[i].extension);
        e.MimeType = put(kCodecs[i].mime);
        // The caller's encoder or decoder flag is combined with the flags every entry shares.
        e.Flags = flags | ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin;
        e.Version = 1;
        // No signature patterns are supplied.
        e.SigCount = 0;
        e.SigSize = 0;
        e.SigPattern = nullptr;
        e.SigMask = nullptr;
    }
    return Ok;
}

// Returns null both for a null CLSID and for one that matches no table entry.
const CodecEntry* FindCodec(const CLSID* clsid)
{
    if (!clsid)
        return nullptr;
    for (const auto& c : kCodecs)
        if (c.clsid == *clsid)
            return &c;
    return nullptr;
}

// A decoded picture fills only the straight view. surfaceValid stays false, so the drawing surface
// is built from the straight view on first use.
std::unique_ptr<ImageData> FromPicture(codec::Picture&& pic)
{
    auto d = std::make_unique<ImageData>();
    d->width = pic.width;
    d->height = pic.height;
    // Only decoders that report alpha yield an ARGB bitmap. Everything else is treated as 24-bit
    // RGB.
    d->format = pic.hasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    d->straight = std::move(pic.pixels);
    // Without alpha the top byte is forced to 255, so the pixels are opaque whatever the decoder
    // left there.
    if (!pic.hasAlpha)
        for (uint32_t& p : d->straight)
            p |= 0xFF000000u;
    d->straightValid = true;
    d->surfaceValid = false;
    return d;
}

std::unique_ptr<ImageData> DecodeBytes(const std::vector<uint8_t>& bytes, Status& status)
{
    codec::Picture pic;
    // Any decode failure, an empty input included, comes out as UnknownImageFormat.
    if (!codec::Decode(bytes.data(), bytes.size(), pic)) {
        status = UnknownImageFormat;
        return nullptr;
    }
    status = Ok;
    return FromPicture(std::move(pic));
}

std::unique_ptr<ImageData> DecodeFile(const WCHAR* filename, Status& status)
{
    if (!filename) {
        status = InvalidParameter;
        return nullptr;
    }
    // The whole file is read into memory before decoding. A failed open sets the last error from
    // errno: EACCES becomes access denied, and anything else becomes file not found.
    std::ifstream in(WideToPath(filename), std::ios::binary);
    if (!in) {
        platform::gdi::SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        status = Win32Error;
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeBytes(bytes, status);
}

std::unique_ptr<ImageData> DecodeStream(IStream* stream, Status& status)
{
    if (!stream) {
        status = InvalidParameter;
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    // Read in 64 KiB pieces. A read returning fewer bytes than asked ends the loop, so a stream
    // whose length is an exact multiple needs one extra read that returns zero.
    uint8_t buf[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(buf, sizeof(buf), &got);
        // Bytes of the current read are appended before hr is checked. On failure they are
        // discarded along with the rest.
        bytes.insert(bytes.end(), buf, buf + got);
        if (FAILED(hr)) {
            status = Win32Error;
            return nullptr;
        }
        if (got < sizeof(buf))
            break;
        // The total is checked only after a full piece, so input past 1 GiB stops with
        // OutOfMemory.
        if (bytes.size() > (1u << 30)) {
            status = OutOfMemory;
            return nullptr;
        }
    }
    return DecodeBytes(bytes, status);
}

// Reads a device-independent bitmap into straight pixels.
std::unique_ptr<ImageData> FromDib(const BITMAPINFO* info, const void* bits)
{
    if (!info || !bits)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int w = h.biWidth;
    // A negative biHeight marks top-down rows. The height is made positive here and the sign is
    // read again when picking rows.
    const int ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (w <= 0 || ht <= 0 || static_cast<long long>(w) * ht > codec::kMaxPixels)
        return nullptr;
    const int bpp = h.biBitCount;
    // Only 16, 24 and 32 bits per pixel are read. Palette formats are refused.
    if (bpp != 16 && bpp != 24 && bpp != 32)
        return nullptr;
    // The defaults are the 5-5-5 layout. BI_BITFIELDS replaces them with the three masks stored
    // after the header.
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bpp == 16 && h.biCompression == BI_BITFIELDS)
        std::memcpy(masks, info->bmiColors, sizeof(masks));
    // A green mask of 0x07E0 marks 5-6-5. Every other 16-bit mask set is recorded as 5-5-5 while
    // still being read through its actual masks.
    auto d = ImageData::Create(w, ht,
                               bpp == 16   ? (masks[1] == 0x07E0 ? PixelFormat16bppRGB565 : PixelFormat16bppRGB555)
                               : bpp == 24 ? PixelFormat24bppRGB
                                           : PixelFormat32bppRGB);
    if (!d)
        return nullptr;
    // Create also made a surface, but it is rebuilt from this straight view because surfaceValid
    // is false below.
    d->straight.assign(static_cast<size_t>(w) * ht, 0);
    // Rows are padded to four bytes. For example, 3 pixels at 24 bits take (72 + 31) / 32 · 4 = 12
    // bytes.
    const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    const auto* base = static_cast<const uint8_t*>(bits);
    // Finds a mask's shift and width. For example, 0x7C00 gives shift 10 and width 5, and 0x07E0
    // gives shift 5 and width 6. A zero mask yields 0.
    auto channel = [](uint32_t v, DWORD mask) {
        int shift = 0, n = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++n;
        }
        if (!n)
            return 0u;
        const uint32_t x = (v >> shift) & (n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1);
        // Masks wider than a byte keep their top eight bits; narrower ones repeat their bits down to the last.
        if (n >= 8)
            return (x >> (n - 8)) & 0xFFu;
        // For example, at width 5 the value 31 turns into 248 | 7 = 255 and 16 into 128 | 4 = 132.
        // At width 1 the value 1 fills all eight bits.
        uint32_t o = x << (8 - n);
        for (int s = n; s < 8; s += n)
            o |= o >> n;
        return o & 0xFF;
    };
    for (int y = 0; y < ht; ++y) {
        // Bottom-up DIBs keep the last picture row first in memory.
        const uint8_t* row = base + (h.biHeight < 0 ? y : ht - 1 - y) * stride;
        uint32_t* out = &d->straight[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            uint32_t p;
            if (bpp == 32) {
                std::memcpy(&p, row + x * 4, 4);
            } else if (bpp == 24) {
                // The first byte is blue and lands in the low byte, matching the 0xAARRGGBB order
                // of the straight view.
                p = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
            } else {
                const uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
                p = (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
            }
            // The fourth byte of a DIB pixel is not alpha to the system: the picture is opaque.
            out[x] = p | 0xFF000000u;
        }
    }
    d->straightValid = true;
    d->surfaceValid = false;
    return d;
}

// Guards the two counters below. Startup and shutdown may be called from any thread.
std::mutex g_startupMutex;
int g_startups = 0;
// Tokens start at 1, so 0 is never handed out and GdiplusShutdown ignores it.
ULONG_PTR g_nextToken = 1;

} // namespace

// ---- startup ------------------------------------------------------------------------------------------------

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input)
        return InvalidParameter;
    // Only version 1 of the startup input is accepted.
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    std::lock_guard lock(g_startupMutex);
    ++g_startups;
    *token = g_nextToken++;
    // The output, when given, is reset to a default-constructed value.
    if (output)
        *output = GdiplusStartupOutput();
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    std::lock_guard lock(g_startupMutex);
    // Any nonzero token lowers the count while it is above zero.
    if (token && g_startups > 0)
        --g_startups;
}

// ---- ImageData ------------------------------------------------------------------------------------------------

ImageData::~ImageData()
{
    // The ImageData owns its cairo surface and destroys it with itself.
    if (surface)
        cairo_surface_destroy(surface);
}

// Makes a bitmap whose only valid view is the cairo surface. Opaque formats get an RGB24 surface
// and the others ARGB32. The size must be positive and within codec::kMaxPixels.
std::unique_ptr<ImageData> ImageData::Create(int width, int height, PixelFormat format)
{
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > codec::kMaxPixels ||
        !SupportedFormat(format))
        return nullptr;
    auto d = std::make_unique<ImageData>();
    d->width = width;
    d->height = height;
    d->format = format;
    d->surface = cairo_image_surface_create(d->Opaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    // On failure the object still holds cairo's error surface, which the destructor releases as
    // the unique_ptr goes away.
    if (cairo_surface_status(d->surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    d->surfaceValid = true;
    d->straightValid = false;
    if (d->Opaque()) {
        // A new opaque bitmap is black, not clear.
        cairo_t* cr = cairo_create(d->surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return d;
}

// Only the straight view and resolution are copied. The copy builds its own surface on first
// drawing, and it starts unlocked.
std::unique_ptr<ImageData> ImageData::Copy() const
{
    auto d = std::make_unique<ImageData>();
    d->width = width;
    d->height = height;
    d->format = format;
    d->dpiX = dpiX;
    d->dpiY = dpiY;
    auto* self = const_cast<ImageData*>(this);
    // May convert the source's surface into its straight view, which changes the cached view of
    // this const object.
    self->EnsureStraight();
    d->straight = straight;
    d->straightValid = true;
    d->surfaceValid = false;
    return d;
}

// Brings the straight view up to date. It is read from the surface when the surface is valid, and
// otherwise filled with opaque black or transparent zero according to the format.
void ImageData::EnsureStraight()
{
    if (straightValid)
        return;
    straight.resize(static_cast<size_t>(width) * height);
    if (surface && surfaceValid) {
        // The flush comes before the pixel memory is read directly.
        cairo_surface_flush(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        // Cairo's stride may exceed width · 4, so rows are addressed through it.
        const int stride = cairo_image_surface_get_stride(surface);
        const bool opaque = Opaque();
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            uint32_t* out = &straight[static_cast<size_t>(y) * width];
            for (int x = 0; x < width; ++x)
                out[x] = opaque ? (row[x] | 0xFF000000u) : Unpremultiply(row[x]);
        }
    } else {
        std::fill(straight.begin(), straight.end(), Opaque() ? 0xFF000000u : 0u);
    }
    straightValid = true;
}

// Returns the surface in sync with the straight view, creating it on first use. Returns null when
// cairo cannot create it, and the straight view is then left untouched.
cairo_surface_t* ImageData::EnsureSurface()
{
    if (!surface) {
        surface = cairo_image_surface_create(Opaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
        surfaceValid = false;
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            // Too large to draw with (or no memory): the picture can still be read and saved.
            cairo_surface_destroy(surface);
            surface = nullptr;
            return nullptr;
        }
    }
    if (!surfaceValid) {
        cairo_surface_flush(surface);
        uint8_t* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // With no valid straight view the surface keeps its contents, yet is still marked valid.
        if (straightValid && !straight.empty()) {
            const bool opaque = Opaque();
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
                const uint32_t* in = &straight[static_cast<size_t>(y) * width];
                for (int x = 0; x < width; ++x)
                    row[x] = opaque ? (in[x] | 0xFF000000u) : Premultiply(in[x]);
            }
        }
        // Cairo is told about the direct writes.
        cairo_surface_mark_dirty(surface);
        surfaceValid = true;
    }
    return surface;
}

// ---- Image --------------------------------------------------------------------------------------------------

Image::Image() = default;
Image::Image(std::unique_ptr<ImageData> data) : m_data(std::move(data)) {}
Image::~Image() = default;

// Records only failures, so an Ok doesn't erase an earlier error. It returns s so that callers can
// write return SetStatus(x).
Status Image::SetStatus(Status s) const
{
    if (s != Ok)
        m_lastStatus = s;
    return s;
}

// Read-and-clear: a second call returns Ok until another failure is recorded.
Status Image::GetLastStatus() const
{
    const Status s = m_lastStatus;
    m_lastStatus = Ok;
    return s;
}

// The flag is ignored. Every picture is decoded into a Bitmap.
Image* Image::FromFile(const WCHAR* filename, BOOL)
{
    return Bitmap::FromFile(filename);
}
Image* Image::FromStream(IStream* stream, BOOL)
{
    return Bitmap::FromStream(stream);
}

// Even with no data a Bitmap object is returned, carrying InvalidParameter, so callers have to
// check its status rather than test for null.
Image* Image::Clone() const
{
    if (!m_data) {
        auto* b = GdiplusAccess::NewBitmap(nullptr);
        b->SetStatus(InvalidParameter);
        return b;
    }
    return GdiplusAccess::NewBitmap(m_data->Copy());
}

UINT Image::GetWidth() const
{
    // Every getter returns zero, undefined or unknown when the image has no data.
    return m_data ? static_cast<UINT>(m_data->width) : 0;
}
UINT Image::GetHeight() const
{
    return m_data ? static_cast<UINT>(m_data->height) : 0;
}
PixelFormat Image::GetPixelFormat() const
{
    return m_data ? m_data->format : PixelFormatUndefined;
}
ImageType Image::GetType() const
{
    return m_data ? ImageTypeBitmap : ImageTypeUnknown;
}
REAL Image::GetHorizontalResolution() const
{
    return m_data ? m_data->dpiX : 0;
}
REAL Image::GetVerticalResolution() const
{
    return m_data ? m_data->dpiY : 0;
}

// The bounds always start at the origin in pixels.
Status Image::GetBounds(RectF* bounds, Unit* unit) const
{
    if (!bounds || !unit || !m_data)
        return SetStatus(InvalidParameter);
    *bounds = RectF(0, 0, static_cast<REAL>(m_data->width), static_cast<REAL>(m_data->height));
    *unit = UnitPixel;
    return Ok;
}

namespace {

Status EncodeImage(ImageData* d, const CLSID* clsid, const EncoderParameters* params, std::vector<uint8_t>& out)
{
    // An unknown or null CLSID yields FileNotFound whatever the data. A known codec with no data
    // yields InvalidParameter.
    const CodecEntry* c = FindCodec(clsid);
    if (!d || !c)
        return c ? InvalidParameter : FileNotFound;
    // Encoding is refused while LockBits is active, because the straight view may hold
    // half-written pixels.
    if (d->lock.active)
        return WrongState;
    // The default quality is 75. Only an EncoderQuality parameter carrying exactly one value
    // changes it, and a later one overrides an earlier one.
    int quality = 75;
    if (params) {
        for (UINT i = 0; i < params->Count; ++i) {
            const EncoderParameter& p = params->Parameter[i];
            if (p.Guid == EncoderQuality && p.NumberOfValues == 1 && p.Value)
                quality = static_cast<int>(*static_cast<const ULONG*>(p.Value));
        }
    }
    d->EnsureStraight();
    codec::Picture pic;
    pic.width = d->width;
    pic.height = d->height;
    pic.pixels = d->straight;
    // Alpha is written only for formats that carry it.
    const bool alpha = IsAlphaPixelFormat(d->format);
    if (!codec::Encode(c->kind, pic, alpha, quality, out))
        return GenericError;
    return Ok;
}

// Writes in pieces of up to 1 MiB. A short write counts as failure, and what was already written
// stays in the stream. A full medium maps to ERROR_DISK_FULL, and anything else to
// ERROR_WRITE_FAULT.
Status WriteAll(IStream* stream, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 20));
        ULONG written = 0;
        const HRESULT hr = stream->Write(bytes.data() + done, chunk, &written);
        if (FAILED(hr) || written != chunk) {
            platform::gdi::SetLastError(hr == STG_E_MEDIUMFULL ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
            return Win32Error;
        }
        done += chunk;
    }
    return Ok;
}

} // namespace

Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* params)
{
    if (!filename)
        return SetStatus(InvalidParameter);
    std::vector<uint8_t> bytes;
    // Encoding comes before the file is opened, so a failed encode leaves no file created or
    // truncated.
    Status s = EncodeImage(m_data.get(), clsidEncoder, params, bytes);
    if (s != Ok)
        return SetStatus(s);
    IStream* stream = nullptr;
    // STGM_CREATE creates the file or replaces an existing one.
    const HRESULT hr = SHCreateStreamOnFileW(filename, STGM_CREATE | STGM_WRITE, &stream);
    if (FAILED(hr)) {
        platform::gdi::SetLastError(hr == STG_E_ACCESSDENIED ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return SetStatus(Win32Error);
    }
    s = WriteAll(stream, bytes);
    // The stream is released whether or not the write succeeded.
    stream->Release();
    return SetStatus(s);
}

Status Image::Save(IStream* stream, const CLSID* clsidEncoder, const EncoderParameters* params)
{
    if (!stream)
        return SetStatus(InvalidParameter);
    std::vector<uint8_t> bytes;
    const Status s = EncodeImage(m_data.get(), clsidEncoder, params, bytes);
    if (s != Ok)
        return SetStatus(s);
    // Bytes go to the stream at its current position.
    return SetStatus(WriteAll(stream, bytes));
}

// ---- Bitmap -------------------------------------------------------------------------------------------------

Bitmap::Bitmap(std::unique_ptr<ImageData> data) : Image(std::move(data)) {}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) : Image(ImageData::Create(width, height, format))
{
    // An unsupported format or a non-positive size reports InvalidParameter. A supported format
    // with a positive size that Create still refuses, including a size beyond codec::kMaxPixels,
    // reports OutOfMemory.
    if (!GdiplusAccess::Data(this))
        SetStatus(SupportedFormat(format) ? (width > 0 && height > 0 ? OutOfMemory : InvalidParameter)
                                          : InvalidParameter);
}

Bitmap::Bitmap(const WCHAR* filename, BOOL)
{
    Status s = Ok;
    // The image starts empty and takes the decoded data. On failure m_data stays null, and s
    // carries the reason.
    ResetData(DecodeFile(filename, s));
    SetStatus(s);
}

Bitmap::Bitmap(IStream* stream, BOOL)
{
    Status s = Ok;
    ResetData(DecodeStream(stream, s));
    SetStatus(s);
}

Bitmap::Bitmap(const BITMAPINFO* info, void* bits) : Image(FromDib(info, bits))
{
    // Any refusal by FromDib, whether null input, bad size or bit depth, reports InvalidParameter.
    if (!GdiplusAccess::Data(this))
        SetStatus(InvalidParameter);
}

// The palette argument is ignored. The result is always 32bppRGB with alpha forced to 255.
Bitmap::Bitmap(HBITMAP hbm, HPALETTE)
{
    using namespace platform::gdi::detail;
    BitmapObject* b = ToBitmap(hbm);
    if (!b || (b->bitCount != 16 && b->bitCount != 24 && b->bitCount != 32)) {
        SetStatus(InvalidParameter);
        return;
    }
    // Flushed before ReadPixel reads the pixels.
    b->FlushSurface();
    auto d = ImageData::Create(b->width, b->height, PixelFormat32bppRGB);
    if (!d) {
        SetStatus(OutOfMemory);
        return;
    }
    d->straight.resize(static_cast<size_t>(b->width) * b->height);
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
            d->straight[static_cast<size_t>(y) * b->width + x] = b->ReadPixel(x, y) | 0xFF000000u;
    d->straightValid = true;
    d->surfaceValid = false;
    ResetData(std::move(d));
}

// Replaces the data, destroying the previous ImageData.
void Image::ResetData(std::unique_ptr<ImageData> data)
{
    m_data = std::move(data);
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL icm)
{
    // Each factory returns a new object the caller deletes, even when decoding failed, so check
    // its status.
    return new Bitmap(filename, icm);
}
Bitmap* Bitmap::FromStream(IStream* stream, BOOL icm)
{
    return new Bitmap(stream, icm);
}
Bitmap* Bitmap::FromBITMAPINFO(const BITMAPINFO* info, void* bits)
{
    return new Bitmap(info, bits);
}
Bitmap* Bitmap::FromHBITMAP(HBITMAP bitmap, HPALETTE palette)
{
    return new Bitmap(bitmap, palette);
}

// Unlike the Bitmap constructor, this writes null to the output and returns the error instead of a
// Bitmap carrying a status. A null output pointer returns InvalidParameter without writing
// anything.
Status GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits, Bitmap** bitmap)
{
    if (!bitmap || !info || !bits)
        return InvalidParameter;
    auto d = FromDib(info, bits);
    if (!d) {
        *bitmap = nullptr;
        return InvalidParameter;
    }
    *bitmap = GdiplusAccess::NewBitmap(std::move(d));
    return Ok;
}

Image* Bitmap::Clone() const
{
    return Image::Clone();
}

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const
{
    ImageData* d = GdiplusAccess::Data(this);
    // The rectangle must lie wholly inside the source. For example, (2, 3, 4, 5) on a 10×10 bitmap
    // copies columns 2–5 of rows 3–7. Cloning is refused during a lock.
    if (!d || rect.Width <= 0 || rect.Height <= 0 || rect.X < 0 || rect.Y < 0 || rect.GetRight() > d->width ||
        rect.GetBottom() > d->height || d->lock.active) {
        auto* b = GdiplusAccess::NewBitmap(nullptr);
        b->SetStatus(InvalidParameter);
        return b;
    }
    // PixelFormatDontCare keeps the source format, and an unsupported target falls back to
    // 32bppARGB.
    if (format == PixelFormatDontCare)
        format = d->format;
    auto out = ImageData::Create(rect.Width, rect.Height, SupportedFormat(format) ? format : PixelFormat32bppARGB);
    if (!out) {
        auto* b = GdiplusAccess::NewBitmap(nullptr);
        b->SetStatus(OutOfMemory);
        return b;
    }
    d->EnsureStraight();
    out->dpiX = d->dpiX;
    out->dpiY = d->dpiY;
    out->straight.resize(static_cast<size_t>(rect.Width) * rect.Height);
    const bool opaque = out->Opaque();
    for (int y = 0; y < rect.Height; ++y)
        for (int x = 0; x < rect.Width; ++x) {
            uint32_t p = d->straight[static_cast<size_t>(rect.Y + y) * d->width + rect.X + x];
            // An opaque target forces alpha to 255. Otherwise pixels are copied with their alpha.
            out->straight[static_cast<size_t>(y) * rect.Width + x] = opaque ? (p | 0xFF000000u) : p;
        }
    out->straightValid = true;
    out->surfaceValid = false;
    return GdiplusAccess::NewBitmap(std::move(out));
}

Bitmap* Bitmap::Clone(INT x, INT y, INT w, INT h, PixelFormat format) const
{
    return Clone(Rect(x, y, w, h), format);
}

Bitmap* Bitmap::Clone(const RectF& r, PixelFormat format) const
{
    // static_cast truncates toward zero. For example, X = 1.9 turns into 1 and X = -0.5 into 0,
    // which then passes the X < 0 check.
    return Clone(
        Rect(static_cast<INT>(r.X), static_cast<INT>(r.Y), static_cast<INT>(r.Width), static_cast<INT>(r.Height)),
        format);
}

Bitmap* Bitmap::Clone(REAL x, REAL y, REAL w, REAL h, PixelFormat format) const
{
    return Clone(RectF(x, y, w, h), format);
}

// Only one lock may be active per bitmap. Until UnlockBits, SetPixel, Clone with a rectangle and
// Save are refused.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data)
{
    ImageData* d = GdiplusAccess::Data(this);
    if (!d || !data)
        return SetStatus(InvalidParameter);
    if (d->lock.active)
        return SetStatus(WrongState);
    const Rect r = rect ? *rect : Rect(0, 0, d->width, d->height);
    if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.GetRight() > d->width || r.GetBottom() > d->height)
        return SetStatus(InvalidParameter);
    if (format != PixelFormat32bppARGB && format != PixelFormat32bppPARGB && format != PixelFormat32bppRGB &&
        format != PixelFormat24bppRGB)
        return SetStatus(InvalidParameter);
    // At least one of read or write is required. Read alone still copies pixels out, but nothing
    // is taken back.
    if (!(flags & (ImageLockModeRead | ImageLockModeWrite)))
        return SetStatus(InvalidParameter);
    auto& lk = d->lock;
    // The previous lock record is cleared before the remaining checks. It is marked active only
    // once every check has passed.
    lk = ImageData::Lock();
    lk.rect = r;
    lk.flags = flags;
    lk.format = format;
    lk.userBuffer = (flags & ImageLockModeUserInputBuf) != 0;
    if (lk.userBuffer && !data->Scan0)
        return SetStatus(InvalidParameter);
    const int bpp = format == PixelFormat24bppRGB ? 3 : 4;
    // A library-owned buffer pads rows to four bytes. For example, 5 pixels at 24 bits take 16
    // bytes. A caller's buffer keeps its own stride, which may be negative.
    const int stride = lk.userBuffer ? data->Stride : ((r.Width * bpp + 3) / 4) * 4;
    if (lk.userBuffer && std::abs(stride) < r.Width * bpp)
        return SetStatus(InvalidParameter);
    d->EnsureStraight();
    // The straight view serves 32-bit ARGB directly: no copy, no rounding.
    lk.direct = !lk.userBuffer && format == PixelFormat32bppARGB && !d->Opaque();
    BYTE* base;
    if (lk.direct) {
        base = reinterpret_cast<BYTE*>(&d->straight[static_cast<size_t>(r.Y) * d->width + r.X]);
        data->Stride = d->width * 4;
    } else {
        if (!lk.userBuffer) {
            lk.buffer.assign(static_cast<size_t>(stride) * r.Height, 0);
            base = lk.buffer.data();
        } else {
            base = static_cast<BYTE*>(data->Scan0);
        }
        data->Stride = stride;
        for (int y = 0; y < r.Height; ++y) {
            BYTE* row = base + static_cast<ptrdiff_t>(y) * stride;
            const uint32_t* in = &d->straight[static_cast<size_t>(r.Y + y) * d->width + r.X];
            for (int x = 0; x < r.Width; ++x) {
                uint32_t p = in[x];
                // PARGB is premultiplied on the way out, and RGB gets alpha 255. 24-bit output
                // drops alpha entirely.
                if (format == PixelFormat32bppPARGB)
                    p = Premultiply(p);
                else if (format == PixelFormat32bppRGB)
                    p |= 0xFF000000u;
                if (bpp == 4) {
                    std::memcpy(row + x * 4, &p, 4);
                } else {
                    row[x * 3] = p & 0xFF;
                    row[x * 3 + 1] = (p >> 8) & 0xFF;
                    row[x * 3 + 2] = (p >> 16) & 0xFF;
                }
            }
        }
    }
    data->Width = static_cast<UINT>(r.Width);
    data->Height = static_cast<UINT>(r.Height);
    data->PixelFormat = format;
    data->Scan0 = base;
    data->Reserved = 0;
    // The lock's own copy of data is what UnlockBits reads, so the caller's BitmapData is only
    // checked for null there.
    lk.data = *data;
    lk.active = true;
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data)
{
    ImageData* d = GdiplusAccess::Data(this);
    if (!d || !data)
        return SetStatus(InvalidParameter);
    auto& lk = d->lock;
    if (!lk.active)
        return SetStatus(WrongState);
    // Read-only locks discard their buffer without touching the pixels.
    if (lk.flags & ImageLockModeWrite) {
        if (!lk.direct) {
            const Rect& r = lk.rect;
            const int bpp = lk.format == PixelFormat24bppRGB ? 3 : 4;
            const auto* base = static_cast<const BYTE*>(lk.data.Scan0);
            const bool opaque = d->Opaque();
            for (int y = 0; y < r.Height; ++y) {
                const BYTE* row = base + static_cast<ptrdiff_t>(y) * lk.data.Stride;
                uint32_t* out = &d->straight[static_cast<size_t>(r.Y + y) * d->width + r.X];
                for (int x = 0; x < r.Width; ++x) {
                    uint32_t p;
                    if (bpp == 4) {
                        std::memcpy(&p, row + x * 4, 4);
                    } else {
                        // 24-bit rows come back opaque.
                        p = 0xFF000000u | row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
                    }
                    if (lk.format == PixelFormat32bppPARGB)
                        p = Unpremultiply(p);
                    else if (lk.format == PixelFormat32bppRGB)
                        p |= 0xFF000000u;
                    // An opaque bitmap keeps alpha at 255 whatever was written.
                    out[x] = opaque ? (p | 0xFF000000u) : p;
                }
            }
        } else if (d->Opaque()) {
            for (uint32_t& p : d->straight)
                p |= 0xFF000000u;
        }
        // StraightWritten is called after the straight view changes.
        d->StraightWritten();
    }
    // Resetting the record drops the lock and frees any library buffer.
    lk = ImageData::Lock();
    return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    ImageData* d = GdiplusAccess::Data(this);
    // GetPixel is still allowed during a lock, and the colour it returns is straight, not
    // premultiplied.
    if (!d || !color || x < 0 || y < 0 || x >= d->width || y >= d->height)
        return SetStatus(InvalidParameter);
    d->EnsureStraight();
    *color = Color(d->straight[static_cast<size_t>(y) * d->width + x]);
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    ImageData* d = GdiplusAccess::Data(this);
    // SetPixel during a lock reports InvalidParameter, not WrongState.
    if (!d || x < 0 || y < 0 || x >= d->width || y >= d->height || d->lock.active)
        return SetStatus(InvalidParameter);
    d->EnsureStraight();
    // For opaque formats alpha is forced to 255.
    d->straight[static_cast<size_t>(y) * d->width + x] =
        d->Opaque() ? (color.GetValue() | 0xFF000000u) : color.GetValue();
    d->StraightWritten();
    return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi)
{
    ImageData* d = GdiplusAccess::Data(this);
    // The checks are written as !(x > 0), so NaN is rejected too.
    if (!d || !(xdpi > 0) || !(ydpi > 0))
        return SetStatus(InvalidParameter);
    d->dpiX = xdpi;
    d->dpiY = ydpi;
    return Ok;
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* out) const
{
    ImageData* d = GdiplusAccess::Data(this);
    if (!d || !out)
        return SetStatus(InvalidParameter);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = d->width;
    // A negative height makes a top-down 32-bit DIB.
    bmi.bmiHeader.biHeight = -d->height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP hbm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!hbm)
        return SetStatus(OutOfMemory);
    d->EnsureStraight();
    // Each pixel composed over the background colour, premultiplied as the system hands it out.
    const uint32_t ba = background.GetA();
    auto* px = static_cast<uint32_t*>(bits);
    for (size_t i = 0; i < d->straight.size(); ++i) {
        const uint32_t s = d->straight[i];
        const uint32_t a = s >> 24;
        uint32_t o = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t sc = (s >> (8 * c)) & 0xFF;
            const uint32_t bc = Mul255((background.GetValue() >> (8 * c)) & 0xFF, ba);
            o |= std::min<uint32_t>(255, Mul255(sc, a) + Mul255(bc, 255 - a)) << (8 * c);
        }
        o |= std::min<uint32_t>(255, a + Mul255(ba, 255 - a)) << 24;
        px[i] = o;
    }
    *out = hbm;
    return Ok;
}

// ---- encoder and decoder lists --------------------------------------------------------------------------------

Status GetImageEncodersSize(UINT* numEncoders, UINT* size)
{
    // Decoders report the same three entries and the same size as encoders. Only the flag passed
    // to FillCodecList differs.
    if (!numEncoders || !size)
        return InvalidParameter;
    *numEncoders = kCodecCount;
    *size = CodecListSize();
    return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders)
{
    return FillCodecList(numEncoders, size, encoders, ImageCodecFlagsEncoder);
}

Status GetImageDecodersSize(UINT* numDecoders, UINT* size)
{
    return GetImageEncodersSize(numDecoders, size);
}

Status GetImageDecoders(UINT numDecoders, UINT size, ImageCodecInfo* decoders)
{
    return FillCodecList(numDecoders, size, decoders, ImageCodecFlagsDecoder);
}

} // namespace Gdiplus
