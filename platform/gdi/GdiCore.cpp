// Handles, bitmaps, device contexts and the screen.
#include "platform/gdi/detail/GdiCore.h"
#include "platform/gdi/detail/TextEngine.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace platform::gdi::detail {
namespace {

// Keeps the handle tables and the core of a GDI-style API drawn through cairo image surfaces. A
// handle is the raw address of a GdiObject or DcObject, and it is trusted only after a lookup in
// one of two pointer sets under g_tableMutex. DCs reference their pen, brush, font and bitmap
// through holders counts. DeleteObject marks an object deletePending and frees it at once only
// when nothing holds it; otherwise the last ReleaseHold frees it. Each DC has a current DcState
// and a stack of saved ones, each with its own holds, and a memory DC claims its bitmap through
// selectedInto. Bitmaps own DIB-layout pixels and wrap them in a cairo surface on demand; the
// screen is a bitmap sized from ScreenCaps, guarded by g_screenMutex and retired when the screen
// size changes.
std::mutex g_tableMutex;
// Objects and Dcs are heap sets that are never freed, so they outlive static destruction; every
// read and change of them happens under g_tableMutex.
std::unordered_set<GdiObject*>& Objects()
{
    static auto* set = new std::unordered_set<GdiObject*>();
    return *set;
}
std::unordered_set<DcObject*>& Dcs()
{
    static auto* set = new std::unordered_set<DcObject*>();
    return *set;
}

// Only the address of this key matters: it names the cairo user-data slot that ties a surface to
// its pixel memory.
const cairo_user_data_key_t kMemoryKey{};

// The destroy callback cairo runs when a surface dies; it deletes the PixelMemory copy attached in
// Surface.
void ReleaseMemoryHolder(void* p)
{
    delete static_cast<PixelMemory*>(p);
}

// DIB row size in bytes, with bits rounded up to a whole 32-bit word. Example: width 3 at 24 bpp
// is 72 bits, (72 + 31) / 32 = 3 words, so 12 bytes; width 5 at 1 bpp is 36 / 32 = 1 word, so 4
// bytes.
int DibStride(int width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

// Channel layout of a 16-bit pixel from its colour masks.
struct MaskChannel {
    int shift = 0;
    int bits = 0;
};
// Finds the position and width of the lowest run of set bits. Example 0x07E0: five zeros are
// skipped (shift 5), then six ones are counted (bits 6). A zero mask gives shift 0 and bits 0, so
// that channel reads and writes as 0.
MaskChannel Channel(DWORD mask)
{
    MaskChannel c;
    if (mask == 0)
        return c;
    while (!(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}
// Extracts the channel and scales it to 8 bits. With 5 bits, x = 31 becomes 248 | 7 = 255 and x =
// 16 becomes 128 | 4 = 132; channels of 8 or more bits keep only their top 8 bits.
uint32_t Expand(uint32_t v, const MaskChannel& c)
{
    if (c.bits == 0)
        return 0;
    uint32_t x = (v >> c.shift) & ((1u << c.bits) - 1);
    if (c.bits >= 8)
        return x >> (c.bits - 8);
    // Replicate the top bits into the low ones so full intensity maps to 255.
    uint32_t out = x << (8 - c.bits);
    out |= out >> c.bits;
    return out & 0xFF;
}
// Inverse of Expand: keeps the top c.bits of an 8-bit value and moves them into place. Example:
// 255 into the 0xF800 channel (shift 11, bits 5) gives 255 >> 3 = 31, shifted up to 0xF800.
uint32_t Pack(uint32_t v8, const MaskChannel& c)
{
    if (c.bits == 0)
        return 0;
    return ((v8 >> (8 - std::min(8, c.bits))) & ((1u << c.bits) - 1)) << c.shift;
}

void ReleaseHold(GdiObject* obj);

// A hold is one reference from a DC's current or saved state, or a brief one taken while a DC is
// being built. A null slot is skipped.
void Hold(GdiObject* obj)
{
    if (obj)
        obj->holders.fetch_add(1);
}

void HoldState(const DcState& s)
{
    Hold(s.bitmap);
    Hold(s.pen);
    Hold(s.brush);
    Hold(s.font);
}

void ReleaseState(const DcState& s)
{
    ReleaseHold(s.bitmap);
    ReleaseHold(s.pen);
    ReleaseHold(s.brush);
    ReleaseHold(s.font);
}

void ReleaseHold(GdiObject* obj)
{
    if (!obj)
        return;
    // Decided under the table lock, as DeleteObject decides: a thread deleting the object while this one lets go of
    // it must not free it too, nor may either touch it once the other has.
    bool destroy;
    {
        std::lock_guard lock(g_tableMutex);
        // fetch_sub returns the old count, so 1 means this was the last hold. The object is freed
        // only when a delete was already asked for, it is not stock, and this thread is the one
        // whose erase removed it, so it can be freed just once.
        destroy = obj->holders.fetch_sub(1) == 1 && obj->deletePending.load() && !obj->stock &&
                  Objects().erase(obj) == 1;
    }
    if (destroy)
        delete obj;
}

// The current screen bitmap, swapped out by SetScreenCaps. It is read and written only under
// g_screenMutex.
BitmapObject*& ScreenBitmapSlot()
{
    static BitmapObject* bmp = nullptr;
    return bmp;
}

std::mutex g_screenMutex;
// The screen capabilities last given to SetScreenCaps, guarded by g_screenMutex.
ScreenCaps& Caps()
{
    static ScreenCaps caps;
    return caps;
}

// Must run with g_screenMutex held. Builds the screen bitmap lazily at the current screen size.
// stock keeps DeleteObject from freeing it, and dibSection lets GetObjectW hand out its bits.
// Register takes g_tableMutex inside g_screenMutex, which is the one order in which the two locks
// nest.
BitmapObject* ScreenBitmapLocked()
{
    BitmapObject*& slot = ScreenBitmapSlot();
    if (!slot) {
        slot = NewBitmap(Caps().width, Caps().height, 32, true, BI_RGB, nullptr);
        slot->stock = true;
        slot->dibSection = true;
        Register(slot);
    }
    return slot;
}

BitmapObject* ScreenBitmap()
{
    std::lock_guard lock(g_screenMutex);
    return ScreenBitmapLocked();
}

// The screen bitmap with a hold taken before a display change on another thread can retire it.
BitmapObject* HoldScreenBitmap()
{
    std::lock_guard lock(g_screenMutex);
    BitmapObject* b = ScreenBitmapLocked();
    Hold(b);
    return b;
}

// Window DCs come from these hooks, set by SetWindowDcHooks. Without them GetDC returns nullptr
// and ReleaseDC returns 0 for a window.
WindowDcProvider g_windowDcProvider = nullptr;
WindowDcReleaser g_windowDcReleaser = nullptr;

// Builds an unregistered DC on bitmap with the stock black pen, white brush and system font, and
// takes a hold on each of them and on the bitmap. A caller that held the bitmap to get here
// releases its own hold afterwards. Only a memory DC claims its bitmap through selectedInto.
DcObject* NewDc(DcKind kind, BitmapObject* bitmap)
{
    auto* dc = new DcObject();
    dc->kind = kind;
    dc->s.bitmap = bitmap;
    if (kind == DcKind::Memory && bitmap)
        bitmap->selectedInto = dc;
    dc->s.pen = StockPen(BLACK_PEN);
    dc->s.brush = StockBrush(WHITE_BRUSH);
    dc->s.font = StockFont(SYSTEM_FONT);
    HoldState(dc->s);
    return dc;
}

// The handle leaves the table first, so ToDc on other threads stops finding it. Then the memory
// DC's claim on its bitmap is dropped, along with every hold in the saved states and the current
// one. An object DeleteObject left pending may be freed here.
void DestroyDc(DcObject* dc)
{
    {
        std::lock_guard lock(g_tableMutex);
        Dcs().erase(dc);
    }
    if (dc->kind == DcKind::Memory && dc->s.bitmap && dc->s.bitmap->selectedInto == dc)
        dc->s.bitmap->selectedInto = nullptr;
    for (const auto& st : dc->saved)
        ReleaseState(st);
    ReleaseState(dc->s);
    delete dc;
}

} // namespace

BitmapObject::~BitmapObject()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

// Wraps the pixels in a cairo image surface on first use and caches it until the bitmap dies. Only
// 32-bit bitmaps and 16-bit 5-6-5 bitmaps whose stride matches cairo's can be wrapped. Other
// bitmaps return nullptr, so GetDcTarget fails for them.
cairo_surface_t* BitmapObject::Surface()
{
    if (m_surface)
        return m_surface;
    cairo_format_t format;
    if (bitCount == 32)
        format = CAIRO_FORMAT_ARGB32;
    else if (bitCount == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        format = CAIRO_FORMAT_RGB16_565;
    else
        return nullptr;
    if (cairo_format_stride_for_width(format, width) != stride)
        return nullptr;
    // A bottom-up bitmap is the same memory read from its last row with a negative stride.
    uint8_t* origin = topDown ? bits : bits + static_cast<ptrdiff_t>(height - 1) * stride;
    cairo_surface_t* s = cairo_image_surface_create_for_data(origin, format, width, height, topDown ? stride : -stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Attaches a heap copy of the bitmap's PixelMemory to the surface. Cairo deletes it through
    // ReleaseMemoryHolder when the last surface reference goes, which can be after the bitmap,
    // because GetDcTarget hands out extra references.
    cairo_surface_set_user_data(s, &kMemoryKey, new PixelMemory(memory), ReleaseMemoryHolder);
    m_surface = s;
    return m_surface;
}

// Makes cairo finish pending drawing into the memory before the pixels are read directly, as
// GetDIBits does.
void BitmapObject::FlushSurface()
{
    if (m_surface)
        cairo_surface_flush(m_surface);
}

// Tells cairo that the memory changed outside it after direct writes, so cached surface data is
// not reused.
void BitmapObject::MarkDirty()
{
    if (m_surface)
        cairo_surface_mark_dirty(m_surface);
}

// Returns pixel (x, y) as 0x00RRGGBB for 24-, 16- and 1-bit bitmaps; a 32-bit bitmap returns its
// stored word as it is. x and y must lie inside the bitmap, and depths other than these give 0.
uint32_t BitmapObject::ReadPixel(int x, int y) const
{
    const uint8_t* row = Row(y);
    switch (bitCount) {
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v;
    }
    case 24:
        return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    case 16: {
        uint16_t v;
        std::memcpy(&v, row + x * 2, 2);
        return (Expand(v, Channel(masks[0])) << 16) | (Expand(v, Channel(masks[1])) << 8) |
               Expand(v, Channel(masks[2]));
    }
    // Bit 7 of each byte is the leftmost pixel; a set bit reads as white and a clear one as black.
    // Example: x = 10 is byte 1, bit 7 - 2 = 5.
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1 ? 0x00FFFFFF : 0;
    default:
        return 0;
    }
}

// Inverse of ReadPixel for each depth. The 32-bit case stores the value unchanged, alpha included.
void BitmapObject::WritePixel(int x, int y, uint32_t argb)
{
    uint8_t* row = Row(y);
    switch (bitCount) {
    case 32:
        std::memcpy(row + x * 4, &argb, 4);
        break;
    case 24:
        row[x * 3] = argb & 0xFF;
        row[x * 3 + 1] = (argb >> 8) & 0xFF;
        row[x * 3 + 2] = (argb >> 16) & 0xFF;
        break;
    case 16: {
        uint16_t v =
            static_cast<uint16_t>(Pack((argb >> 16) & 0xFF, Channel(masks[0])) |
                                  Pack((argb >> 8) & 0xFF, Channel(masks[1])) | Pack(argb & 0xFF, Channel(masks[2])));
        std::memcpy(row + x * 2, &v, 2);
        break;
    }
    case 1: {
        // A 1-bit pixel turns white when the channel sum reaches 384, an average of 128. 0x808080
        // sums to 384 and sets the bit; 0x7F7F7F sums to 381 and clears it.
        const int lum = ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF);
        if (lum >= 3 * 128)
            row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        else
            row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        break;
    }
    default:
        break;
    }
}

// Allocates zeroed pixel memory and returns an unregistered bitmap with no holds. Returns nullptr
// for non-positive or oversized dimensions, an unsupported depth or a failed allocation. A 16-bit
// bitmap takes the caller's masks only for BI_BITFIELDS and otherwise gets 5-5-5.
BitmapObject* NewBitmap(int width, int height, int bitCount, bool topDown, DWORD compression, const DWORD* masks)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    if (bitCount != 1 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return nullptr;
    const long long stride = DibStride(width, bitCount);
    // The sizes are long long so the check below sees the true byte count. Example: 32768 x 32768
    // at 32 bpp is a stride of 131072 and 2^32 bytes, over the 2^31 limit.
    const long long bytes = stride * height;
    // Beyond this a picture is a mistake or an attack, not a page.
    if (width > 32768 || height > 32768 || bytes > (1LL << 31))
        return nullptr;
    void* mem = std::calloc(static_cast<size_t>(bytes), 1);
    if (!mem)
        return nullptr;
    auto* b = new BitmapObject();
    b->width = width;
    b->height = height;
    b->bitCount = bitCount;
    b->topDown = topDown;
    b->stride = static_cast<int>(stride);
    b->compression = compression;
    // b->memory owns the allocation and releases it with free(); bits points into it.
    b->memory = PixelMemory(static_cast<uint8_t*>(mem), [](uint8_t* p) { std::free(p); });
    b->bits = b->memory.get();
    if (bitCount == 16) {
        if (compression == BI_BITFIELDS && masks) {
            b->masks[0] = masks[0];
            b->masks[1] = masks[1];
            b->masks[2] = masks[2];
        } else {
            b->masks[0] = 0x7C00;
            b->masks[1] = 0x03E0;
            b->masks[2] = 0x001F;
        }
    }
    return b;
}

RegionObject::RegionObject() : GdiObject(ObjKind::Region), region(cairo_region_create()) {}
RegionObject::~RegionObject()
{
    cairo_region_destroy(region);
}

// Returns a new region that the caller must destroy. It is the bitmap's bounds, cut to baseClip
// (already in bitmap pixels) and to the selected clip. With no bitmap the starting rectangle is
// empty.
cairo_region_t* DcObject::EffectiveClip() const
{
    cairo_rectangle_int_t all{0, 0, 0, 0};
    if (s.bitmap) {
        all.width = s.bitmap->width;
        all.height = s.bitmap->height;
    }
    cairo_region_t* r = cairo_region_create_rectangle(&all);
    if (baseClip) {
        cairo_rectangle_int_t b{baseClip->left, baseClip->top, baseClip->right - baseClip->left,
                                baseClip->bottom - baseClip->top};
        cairo_region_intersect_rectangle(r, &b);
    }
    if (s.clip) {
        // The application clip is in device units: shift it into bitmap pixels.
        cairo_region_t* c = cairo_region_copy(s.clip.get());
        // Example: baseOrigin (100, 50) moves a clip of (0,0)-(10,10) to the bitmap pixels
        // (100,50)-(110,60).
        cairo_region_translate(c, baseOrigin.x, baseOrigin.y);
        cairo_region_intersect(r, c);
        cairo_region_destroy(c);
    }
    return r;
}

// A handle is the DcObject's address, trusted only while it is still in the DC table, so a
// destroyed or made-up handle yields nullptr without being dereferenced. The result carries no
// hold.
DcObject* ToDc(HDC hdc)
{
    auto* dc = reinterpret_cast<DcObject*>(hdc);
    std::lock_guard lock(g_tableMutex);
    return Dcs().count(dc) ? dc : nullptr;
}

// Works like ToDc, but an object whose deletion is pending also counts as gone, so it can no
// longer be selected, queried or deleted again.
GdiObject* ToObject(HGDIOBJ obj)
{
    auto* o = static_cast<GdiObject*>(obj);
    std::lock_guard lock(g_tableMutex);
    if (!Objects().count(o) || o->deletePending.load())
        return nullptr;
    return o;
}

// Returns nullptr for an unknown handle or for one of another kind.
template <class T> static T* ToKind(HGDIOBJ obj, ObjKind kind)
{
    GdiObject* o = ToObject(obj);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}

BitmapObject* ToBitmap(HGDIOBJ obj)
{
    return ToKind<BitmapObject>(obj, ObjKind::Bitmap);
}
PenObject* ToPen(HGDIOBJ obj)
{
    return ToKind<PenObject>(obj, ObjKind::Pen);
}
BrushObject* ToBrush(HGDIOBJ obj)
{
    return ToKind<BrushObject>(obj, ObjKind::Brush);
}
FontObject* ToFont(HGDIOBJ obj)
{
    return ToKind<FontObject>(obj, ObjKind::Font);
}
RegionObject* ToRegion(HGDIOBJ obj)
{
    return ToKind<RegionObject>(obj, ObjKind::Region);
}

// The handle is the object's own address. nullptr passes through, so Register(NewBitmap(...))
// returns nullptr when creation fails.
HGDIOBJ Register(GdiObject* obj)
{
    if (!obj)
        return nullptr;
    std::lock_guard lock(g_tableMutex);
    Objects().insert(obj);
    return obj;
}

HDC RegisterDc(DcObject* dc)
{
    std::lock_guard lock(g_tableMutex);
    Dcs().insert(dc);
    return reinterpret_cast<HDC>(dc);
}

// Builds the white, black and null stock pens once, on any thread, indexed from WHITE_PEN. DC_PEN
// gets a separate pen with dcPen set, and other indices return nullptr. All of them are stock, so
// neither DeleteObject nor ReleaseHold frees them.
PenObject* StockPen(int index)
{
    static PenObject* pens[3] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        const COLORREF colors[3] = {RGB(255, 255, 255), RGB(0, 0, 0), 0};
        for (int i = 0; i < 3; ++i) {
            pens[i] = new PenObject();
            pens[i]->stock = true;
            pens[i]->color = colors[i];
            pens[i]->style = i == 2 ? PS_NULL : PS_SOLID;
            Register(pens[i]);
        }
    });
    if (index == DC_PEN) {
        static PenObject* dcPen = [] {
            auto* p = new PenObject();
            p->stock = true;
            p->dcPen = true;
            Register(p);
            return p;
        }();
        return dcPen;
    }
    if (index < WHITE_PEN || index > NULL_PEN)
        return nullptr;
    return pens[index - WHITE_PEN];
}

// Five solid brushes from white to black in grey steps, plus a null brush, built once and indexed
// by the stock index itself. DC_BRUSH is a separate stock brush with dcBrush set.
BrushObject* StockBrush(int index)
{
    static BrushObject* brushes[6] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        const COLORREF colors[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                    RGB(0, 0, 0)};
        for (int i = 0; i < 6; ++i) {
            brushes[i] = new BrushObject();
            brushes[i]->stock = true;
            if (i < 5)
                brushes[i]->color = colors[i];
            else
                brushes[i]->style = BS_NULL;
            Register(brushes[i]);
        }
    });
    if (index == DC_BRUSH) {
        static BrushObject* dcBrush = [] {
            auto* b = new BrushObject();
            b->stock = true;
            b->dcBrush = true;
            Register(b);
            return b;
        }();
        return dcBrush;
    }
    if (index < WHITE_BRUSH || index > NULL_BRUSH)
        return nullptr;
    return brushes[index];
}

FontObject* StockFont(int index)
{
    static FontObject* fonts[8] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 8; ++i) {
            fonts[i] = new FontObject();
            fonts[i]->stock = true;
            LOGFONTW& lf = fonts[i]->lf;
            // Slot i belongs to stock index OEM_FIXED_FONT + i. DEFAULT_GUI_FONT gets height -11
            // and the others 16, and only SYSTEM_FONT is bold.
            lf.lfHeight = i == DEFAULT_GUI_FONT - OEM_FIXED_FONT ? -11 : 16;
            lf.lfWeight = (i == SYSTEM_FONT - OEM_FIXED_FONT) ? FW_BOLD : FW_NORMAL;
            const bool fixed = i == OEM_FIXED_FONT - OEM_FIXED_FONT || i == ANSI_FIXED_FONT - OEM_FIXED_FONT ||
                               i == SYSTEM_FIXED_FONT - OEM_FIXED_FONT;
            // The faces fontconfig picks for the general names, so the stock fonts name installed faces.
            const std::wstring face = text::ResolveGeneric(fixed ? "monospace" : "sans-serif");
            std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
            lf.lfPitchAndFamily = fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
            Register(fonts[i]);
        }
    });
    if (index < OEM_FIXED_FONT || index > DEFAULT_GUI_FONT || index == 15)
        return nullptr;
    return fonts[index - OEM_FIXED_FONT];
}

// A 1x1 monochrome stock bitmap that each new memory DC starts on. Being stock, it is never freed.
BitmapObject* DefaultDcBitmap()
{
    static BitmapObject* bmp = [] {
        BitmapObject* b = NewBitmap(1, 1, 1, true, BI_RGB, nullptr);
        b->stock = true;
        Register(b);
        return b;
    }();
    return bmp;
}

// The DC is ignored: every DC reports the screen's DPI.
void GetDcDpi(HDC, int& dpiX, int& dpiY)
{
    std::lock_guard lock(g_screenMutex);
    dpiX = Caps().dpiX;
    dpiY = Caps().dpiY;
}

DcTarget::~DcTarget()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// Fills out with what a drawing routine needs: a new cairo reference to the bitmap's surface, the
// DC's device offset, the effective clip and the screen DPI. Any surface out already held is
// dropped first. Fails for an unknown DC, a DC without a bitmap, or a bitmap cairo cannot wrap.
// The clip is only the region's extents, so a complex clip widens to its enclosing rectangle.
bool GetDcTarget(HDC hdc, DcTarget& out)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !dc->s.bitmap)
        return false;
    cairo_surface_t* s = dc->s.bitmap->Surface();
    if (!s)
        return false;
    if (out.surface)
        cairo_surface_destroy(out.surface);
    out.surface = cairo_surface_reference(s);
    out.originX = dc->OffsetX();
    out.originY = dc->OffsetY();
    cairo_region_t* clip = dc->EffectiveClip();
    cairo_rectangle_int_t ext;
    cairo_region_get_extents(clip, &ext);
    cairo_region_destroy(clip);
    out.clip = RECT{ext.x, ext.y, ext.x + ext.width, ext.y + ext.height};
    GetDcDpi(hdc, out.dpiX, out.dpiY);
    // Tells cairo the pixels may have changed outside it, for example through WritePixel or a DIB
    // section's bits pointer.
    cairo_surface_mark_dirty(s);
    return true;
}

namespace {

// Finds a bitmap and takes a hold on it in one step under the table lock, so that a thread deleting it meanwhile
// either finds it held or is found first.
BitmapObject* FindAndHoldBitmap(HBITMAP bitmap)
{
    // An HBITMAP is the object's address, reinterpreted through void*.
    auto* o = static_cast<GdiObject*>(static_cast<void*>(bitmap));
    std::lock_guard lock(g_tableMutex);
    if (!Objects().count(o) || o->deletePending.load() || o->kind != ObjKind::Bitmap)
        return nullptr;
    Hold(o);
    return static_cast<BitmapObject*>(o);
}

} // namespace

} // namespace platform::gdi::detail

using namespace platform::gdi::detail;

// ---- Screen and hooks ---------------------------------------------------------------------------------------

namespace platform::gdi {

// Stores the new caps. On a size change the current screen bitmap is detached, so the next request
// builds one at the new size; a change of DPI alone keeps it. The detached bitmap stops being
// stock and is marked for deletion. It is freed here if no DC holds it, otherwise by the last
// ReleaseHold.
void SetScreenCaps(const ScreenCaps& caps)
{
    BitmapObject* retired = nullptr;
    {
        std::lock_guard lock(g_screenMutex);
        const bool resized = caps.width != Caps().width || caps.height != Caps().height;
        Caps() = caps;
        if (resized && ScreenBitmapSlot()) {
            retired = ScreenBitmapSlot();
            ScreenBitmapSlot() = nullptr;
        }
    }
    if (retired) {
        // DCs still drawing on the old screen keep it until they are released.
        bool destroy;
        {
            std::lock_guard lock(g_tableMutex);
            retired->stock = false;
            retired->deletePending = true;
            destroy = retired->holders.load() == 0 && Objects().erase(retired) == 1;
        }
        if (destroy)
            delete retired;
    }
}

ScreenCaps GetScreenCaps()
{
    std::lock_guard lock(g_screenMutex);
    return Caps();
}

HBITMAP GetScreenBitmap()
{
    return reinterpret_cast<HBITMAP>(ScreenBitmap());
}

// Plain stores without a lock, so the hooks must be set before other threads call GetDC or
// ReleaseDC with a window.
void SetWindowDcHooks(WindowDcProvider provider, WindowDcReleaser releaser)
{
    g_windowDcProvider = provider;
    g_windowDcReleaser = releaser;
}

// Makes a Fixed DC on a window-layer bitmap at origin, with an optional clip in bitmap pixels. A
// Fixed DC cannot select another bitmap, and ReleaseDC with a null window refuses it; DeleteDC
// destroys it. Returns nullptr when the bitmap is unknown or being deleted.
HDC CreateDcOnBitmap(HBITMAP bitmap, POINT origin, const RECT* clip)
{
    // The window layer may retire this bitmap on another thread at any moment (a resized surface).
    BitmapObject* b = FindAndHoldBitmap(bitmap);
    if (!b)
        return nullptr;
    DcObject* dc = NewDc(DcKind::Fixed, b);
    ReleaseHold(b); // the DC holds it now
    dc->baseOrigin = origin;
    if (clip)
        dc->baseClip = *clip;
    return RegisterDc(dc);
}

} // namespace platform::gdi

// ---- Device contexts ----------------------------------------------------------------------------------------

HDC GetDC(HWND hwnd)
{
    // A window goes to the provider hook. A null window gets a new DC on the screen bitmap, which
    // is held before the DC exists so SetScreenCaps cannot free it in between.
    if (hwnd)
        return g_windowDcProvider ? g_windowDcProvider(hwnd) : nullptr;
    BitmapObject* screen = HoldScreenBitmap();
    HDC dc = RegisterDc(NewDc(DcKind::Screen, screen));
    ReleaseHold(screen); // the DC holds it now
    return dc;
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    // Window DCs go back through the releaser hook. Otherwise only screen DCs from GetDC or
    // CreateDCW are destroyed here, returning 1; anything else returns 0.
    if (hwnd)
        return g_windowDcReleaser ? g_windowDcReleaser(hwnd, hdc) : 0;
    DcObject* dc = ToDc(hdc);
    if (!dc || dc->kind != DcKind::Screen)
        return 0;
    DestroyDc(dc);
    return 1;
}

HDC CreateCompatibleDC(HDC hdc)
{
    // The reference DC is only validated. The new memory DC always starts on the shared 1x1
    // default bitmap, whatever the reference DC draws on.
    if (hdc && !ToDc(hdc))
        return nullptr;
    DcObject* dc = NewDc(DcKind::Memory, DefaultDcBitmap());
    return RegisterDc(dc);
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*)
{
    // Only the DISPLAY driver name is accepted, and it yields a screen DC like GetDC(nullptr).
    if (!driver || std::wcscmp(driver, L"DISPLAY") != 0)
        return nullptr;
    BitmapObject* screen = HoldScreenBitmap();
    HDC dc = RegisterDc(NewDc(DcKind::Screen, screen));
    ReleaseHold(screen);
    return dc;
}

BOOL DeleteDC(HDC hdc)
{
    // Works for every DC kind, screen and Fixed DCs included.
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    platform::gdi::detail::ForgetPrinterDC(hdc);
    DestroyDc(dc);
    return TRUE;
}

// Pushes a copy of the current state that takes its own holds, so the saved objects stay alive
// even after they are deselected and deleted. Returns the new depth: 1 after the first save, 2
// after the next.
int SaveDC(HDC hdc)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return 0;
    HoldState(dc->s);
    dc->saved.push_back(dc->s);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDc)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    const int n = static_cast<int>(dc->saved.size());
    // Positive numbers are 1-based save depths, and negative ones count back from the latest.
    // Example with three saves: savedDc 2 gives index 1, and -1 gives index 2, the latest.
    const int index = savedDc < 0 ? n + savedDc : savedDc - 1;
    if (index < 0 || index >= n)
        return FALSE;
    // Copied out because the resize below destroys the entry.
    DcState restored = dc->saved[index];
    // A memory DC can only take its saved bitmap back if nobody else holds it now.
    if (dc->kind == DcKind::Memory && restored.bitmap != dc->s.bitmap) {
        // The current bitmap gives up its claim and the restored bitmap takes one for this DC.
        if (restored.bitmap->selectedInto && restored.bitmap->selectedInto != dc)
            return FALSE;
        if (dc->s.bitmap->selectedInto == dc)
            dc->s.bitmap->selectedInto = nullptr;
        restored.bitmap->selectedInto = dc;
    }
    ReleaseState(dc->s);
    dc->s = restored; // the saved entry's hold passes to the current state
    // Entries after the restored one are dropped along with their holds. The restored entry's own
    // holds move to the current state, so nothing is held twice.
    for (int i = index + 1; i < n; ++i)
        ReleaseState(dc->saved[i]);
    dc->saved.resize(index);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    if (!ToDc(hdc))
        return 0;
    // A printer DC answers from PrinterDeviceCaps first; every other DC reports the screen.
    if (int value = 0; platform::gdi::detail::PrinterDeviceCaps(hdc, index, value))
        return value;
    const platform::gdi::ScreenCaps caps = platform::gdi::GetScreenCaps();
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Physical size in millimetres, rounded to nearest. Example: 1920 pixels at 96 dpi give
        // 1920 * 25.4 / 96 = 508.
        return static_cast<int>(caps.width * 25.4 / caps.dpiX + 0.5);
    case VERTSIZE:
        return static_cast<int>(caps.height * 25.4 / caps.dpiY + 0.5);
    case HORZRES:
    case DESKTOPHORZRES:
        return caps.width;
    case VERTRES:
    case DESKTOPVERTRES:
        return caps.height;
    case BITSPIXEL:
        return caps.bitsPerPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case LOGPIXELSX:
        return caps.dpiX;
    case LOGPIXELSY:
        return caps.dpiY;
    case VREFRESH:
        return caps.refreshRate;
    case SHADEBLENDCAPS:
        return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default:
        return 0;
    }
}

DWORD SetLayout(HDC hdc, DWORD layout)
{
    // Returns GDI_ERROR for an unknown DC, otherwise the previous layout. The value is stored as
    // given.
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return GDI_ERROR;
    const DWORD old = dc->s.layout;
    dc->s.layout = layout;
    return old;
}

DWORD GetLayout(HDC hdc)
{
    DcObject* dc = ToDc(hdc);
    return dc ? dc->s.layout : GDI_ERROR;
}

// The origins live in the current state, so SaveDC and RestoreDC bring them back too.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->s.viewportOrg;
    dc->s.viewportOrg = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !origin)
        return FALSE;
    *origin = dc->s.viewportOrg;
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->s.windowOrg;
    dc->s.windowOrg = POINT{x, y};
    return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin)
{
    DcObject* dc = ToDc(hdc);
    if (!dc || !origin)
        return FALSE;
    *origin = dc->s.windowOrg;
    return TRUE;
}

BOOL GdiFlush()
{
    return TRUE;
}

// ---- Objects --------------------------------------------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    DcObject* dc = ToDc(hdc);
    // An object whose deletion is pending is not found, so it cannot be selected.
    GdiObject* o = ToObject(obj);
    if (!dc || !o)
        return nullptr;
    // Holds next before releasing old, so reselecting the object already in the slot never lets
    // its count reach zero. Returns the object that was selected before.
    auto swap = [](auto*& slot, auto* next) -> HGDIOBJ {
        auto* old = slot;
        Hold(next);
        slot = next;
        ReleaseHold(old);
        return old;
    };
    switch (o->kind) {
    case ObjKind::Bitmap: {
        auto* b = static_cast<BitmapObject*>(o);
        // Only memory DCs change bitmaps; screen and Fixed DCs keep theirs and get nullptr. A
        // bitmap already claimed by another memory DC is refused.
        if (dc->kind != DcKind::Memory)
            return nullptr;
        if (b->selectedInto && b->selectedInto != dc)
            return nullptr;
        // A bitmap that is someone's screen or window surface is never selected into a memory DC.
        if (b == ScreenBitmap())
            return nullptr;
        BitmapObject* old = dc->s.bitmap;
        if (old && old->selectedInto == dc)
            old->selectedInto = nullptr;
        b->selectedInto = dc;
        Hold(b);
        dc->s.bitmap = b;
        // The returned handle stays valid until the caller deletes it, so release the hold after handing it out.
        HGDIOBJ ret = old;
        ReleaseHold(old);
        return ret;
    }
    case ObjKind::Pen:
        return swap(dc->s.pen, static_cast<PenObject*>(o));
    case ObjKind::Brush:
        return swap(dc->s.brush, static_cast<BrushObject*>(o));
    case ObjKind::Font:
        return swap(dc->s.font, static_cast<FontObject*>(o));
    case ObjKind::Region: {
        // Selecting a region sets the clip to a copy of it and returns the region's complexity.
        auto* r = static_cast<RegionObject*>(o);
        SelectClipRgn(hdc, reinterpret_cast<HRGN>(r));
        const int n = cairo_region_num_rectangles(r->region);
        // Zero rectangles map to NULLREGION, one to SIMPLEREGION and more to COMPLEXREGION. The
        // value is a code, not an object handle.
        return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(n == 0   ? NULLREGION
                                                               : n == 1 ? SIMPLEREGION
                                                                        : COMPLEXREGION));
    }
    }
    return nullptr;
}

// Stock objects report success without being deleted. Any other object is marked pending: it is
// freed now if no DC holds it, or later by the last ReleaseHold. From then on ToObject cannot find
// it, so a second DeleteObject returns FALSE.
BOOL DeleteObject(HGDIOBJ obj)
{
    GdiObject* o = ToObject(obj);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;
    bool destroy;
    {
        std::lock_guard lock(g_tableMutex);
        if (o->deletePending.load())
            return FALSE; // another thread deleted it meanwhile
        // Still selected: it goes when the last DC lets it go.
        o->deletePending = true;
        destroy = o->holders.load() == 0 && Objects().erase(o) == 1;
    }
    if (destroy)
        delete o;
    return TRUE;
}

// Brush and pen ranges and the DC objects are tried first. Any other index is treated as a font,
// which gives nullptr when it is none.
HGDIOBJ GetStockObject(int index)
{
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
        return StockBrush(index);
    if (index == DC_BRUSH)
        return StockBrush(DC_BRUSH);
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return StockPen(index);
    if (index == DC_PEN)
        return StockPen(DC_PEN);
    return StockFont(index);
}

// Returns the selected object without taking a hold. Regions and other types give nullptr.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DcObject* dc = ToDc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->s.pen;
    case OBJ_BRUSH:
        return dc->s.brush;
    case OBJ_FONT:
        return dc->s.font;
    case OBJ_BITMAP:
        return dc->s.bitmap;
    default:
        return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ obj)
{
    // DCs are checked first because a DC handle is not in the object table and would otherwise
    // give 0.
    if (DcObject* dc = ToDc(reinterpret_cast<HDC>(obj)))
        return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    GdiObject* o = ToObject(obj);
    if (!o)
        return 0;
    switch (o->kind) {
    case ObjKind::Bitmap:
        return OBJ_BITMAP;
    case ObjKind::Pen:
        return OBJ_PEN;
    case ObjKind::Brush:
        return OBJ_BRUSH;
    case ObjKind::Font:
        return OBJ_FONT;
    case ObjKind::Region:
        return OBJ_REGION;
    }
    return 0;
}

// With a null out it returns the size needed. A bitmap fills a DIBSECTION, copied whole only for a
// DIB section with room for it, and otherwise just its BITMAP part. A buffer that is too small
// returns 0, and regions always return 0.
int GetObjectW(HGDIOBJ obj, int size, LPVOID out)
{
    GdiObject* o = ToObject(obj);
    if (!o)
        return 0;
    switch (o->kind) {
    case ObjKind::Bitmap: {
        auto* b = static_cast<BitmapObject*>(o);
        DIBSECTION ds;
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        ds.dsBm.bmWidthBytes = b->stride;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bitCount);
        // bmBits is exposed only for DIB sections, which include the screen bitmap.
        ds.dsBm.bmBits = b->dibSection ? b->bits : nullptr;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b->width;
        ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = static_cast<WORD>(b->bitCount);
        ds.dsBmih.biCompression = b->compression;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(b->stride) * b->height;
        std::memcpy(ds.dsBitfields, b->masks, sizeof(ds.dsBitfields));
        if (!out)
            return b->dibSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
        if (b->dibSection && size >= static_cast<int>(sizeof(DIBSECTION))) {
            std::memcpy(out, &ds, sizeof(DIBSECTION));
            return sizeof(DIBSECTION);
        }
        if (size >= static_cast<int>(sizeof(BITMAP))) {
            std::memcpy(out, &ds.dsBm, sizeof(BITMAP));
            return sizeof(BITMAP);
        }
        return 0;
    }
    case ObjKind::Pen: {
        auto* p = static_cast<PenObject*>(o);
        LOGPEN lp;
        lp.lopnStyle = static_cast<UINT>(p->style);
        lp.lopnWidth.x = p->width;
        lp.lopnColor = p->color;
        if (!out)
            return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN)))
            return 0;
        std::memcpy(out, &lp, sizeof(lp));
        return sizeof(LOGPEN);
    }
    case ObjKind::Brush: {
        auto* br = static_cast<BrushObject*>(o);
        LOGBRUSH lb;
        lb.lbStyle = static_cast<UINT>(br->style);
        lb.lbColor = br->color;
        lb.lbHatch = static_cast<ULONG_PTR>(br->hatch);
        if (!out)
            return sizeof(LOGBRUSH);
        if (size < static_cast<int>(sizeof(LOGBRUSH)))
            return 0;
        std::memcpy(out, &lb, sizeof(lb));
        return sizeof(LOGBRUSH);
    }
    case ObjKind::Font: {
        auto* f = static_cast<FontObject*>(o);
        if (!out)
            return sizeof(LOGFONTW);
        if (size < static_cast<int>(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(out, &f->lf, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    case ObjKind::Region:
        return 0;
    }
    return 0;
}

// ---- Bitmaps --------------------------------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    // Cleared first so every failure leaves *bits null.
    if (bits)
        *bits = nullptr;
    // Accepts only DIB_RGB_COLORS, no section handle, and BI_RGB or BI_BITFIELDS at 16, 24 or 32
    // bpp. 32-bit bitfields must be the 0x00FF0000, 0x0000FF00 and 0x000000FF masks.
    if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return nullptr;
    if (hdc && !ToDc(hdc))
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biPlanes != 1 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
        return nullptr;
    if (h.biCompression == BI_BITFIELDS && h.biBitCount != 16 && h.biBitCount != 32)
        return nullptr;
    if (h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32)
        return nullptr;
    // A negative height means top-down, so biHeight -100 gives a 100-row top-down bitmap.
    // INT32_MIN is refused because it has no positive counterpart.
    if (h.biHeight == 0 || h.biHeight == INT32_MIN)
        return nullptr;
    // The three colour masks follow the header only for BI_BITFIELDS; a plain header may end right after it.
    DWORD masks[3] = {0, 0, 0};
    if (h.biCompression == BI_BITFIELDS)
        std::memcpy(masks, info->bmiColors, sizeof(masks));
    if (h.biCompression == BI_BITFIELDS && h.biBitCount == 32 &&
        !(masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF))
        return nullptr;
    BitmapObject* b = NewBitmap(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, h.biBitCount, h.biHeight < 0,
                                h.biCompression, masks);
    if (!b)
        return nullptr;
    b->dibSection = true;
    if (bits)
        *bits = b->bits;
    return static_cast<HBITMAP>(Register(b));
}

namespace platform::gdi {
// Wraps caller-owned memory as a 32-bit top-down DIB section with rows packed at width * 4 bytes,
// so the memory must hold at least width * 4 * height bytes. The bitmap keeps the passed
// shared_ptr in memory, which keeps the buffer alive for as long as the bitmap holds it.
HBITMAP CreateDibOnMemory(int width, int height, std::shared_ptr<uint8_t> memory)
{
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || !memory)
        return nullptr;
    auto* b = new BitmapObject();
    b->width = width;
    b->height = height;
    b->bitCount = 32;
    b->topDown = true;
    b->stride = width * 4;
    b->compression = BI_RGB;
    b->dibSection = true;
    b->memory = std::move(memory);
    b->bits = b->memory.get();
    return static_cast<HBITMAP>(Register(b));
}
} // namespace platform::gdi

// Always a 32-bit top-down bitmap, whatever the DC draws on; hdc is only validated.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    if (!ToDc(hdc))
        return nullptr;
    return static_cast<HBITMAP>(Register(NewBitmap(width, height, 32, true, BI_RGB, nullptr)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (planes != 1)
        return nullptr;
    BitmapObject* b = NewBitmap(width, height, static_cast<int>(bitCount), true, BI_RGB, nullptr);
    if (!b)
        return nullptr;
    if (bits) {
        // Device-dependent bitmaps take WORD-aligned rows.
        const int srcStride = ((width * static_cast<int>(bitCount) + 15) / 16) * 2;
        // Example: width 3 at 24 bpp has source rows of (72 + 15) / 16 * 2 = 10 bytes and DIB rows
        // of 12, so 10 bytes per row are copied and the padding stays zero.
        for (int y = 0; y < height; ++y)
            std::memcpy(b->Row(y), static_cast<const uint8_t*>(bits) + static_cast<ptrdiff_t>(y) * srcStride,
                        static_cast<size_t>(std::min(srcStride, b->stride)));
    }
    return static_cast<HBITMAP>(Register(b));
}

// With biBitCount 0 it fills in the header and returns 1. Otherwise only 32-bit BI_RGB at the
// bitmap's own width works: null bits returns lines without copying, and rows land packed at width
// * 4 bytes. The result is the count of rows copied.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    BitmapObject* b = ToBitmap(bitmap);
    if (!ToDc(hdc) || !b || !info || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        // Query: describe the bitmap.
        h.biWidth = b->width;
        h.biHeight = b->topDown ? -b->height : b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bitCount);
        h.biCompression = b->compression;
        h.biSizeImage = static_cast<DWORD>(b->stride) * b->height;
        return 1;
    }
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != b->width)
        return 0;
    if (!bits)
        return static_cast<int>(lines);
    // Flushed so pending cairo drawing reaches memory before ReadPixel reads it.
    b->FlushSurface();
    const bool topDown = h.biHeight < 0;
    const int total = topDown ? -h.biHeight : h.biHeight;
    int copied = 0;
    // Scan line numbers count from the bottom for bottom-up requests, from the top for top-down ones.
    for (UINT i = 0; i < lines; ++i) {
        const int scan = static_cast<int>(start + i);
        if (scan >= total || scan >= b->height)
            break;
        // Copying stops at the shorter of the request's height and the bitmap's. Example: a
        // bottom-up read of a 10-row bitmap from start 0 maps scan 0 to picture row 9, the bottom
        // row.
        const int pictureRow = topDown ? scan : b->height - 1 - scan;
        auto* dst = static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(i) * b->width * 4;
        for (int x = 0; x < b->width; ++x) {
            const uint32_t v = b->ReadPixel(x, pictureRow);
            std::memcpy(dst + x * 4, &v, 4);
        }
        ++copied;
    }
    return copied;
}
