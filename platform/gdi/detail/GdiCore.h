// Inside the drawing layer: the objects behind the handles and the device contexts. Only this area's sources
// include it (it pulls in cairo); product code sees opaque handles.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"

#include <atomic>
#include <cairo.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::gdi::detail {

enum class ObjKind { Bitmap, Pen, Brush, Font, Region };

struct GdiObject {
    explicit GdiObject(ObjKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const ObjKind kind;
    bool stock = false;
    // DCs (and saved DC states) that hold the object. A delete while it is held is carried out when the last
    // holder lets go, so a DC never points at freed memory.
    std::atomic<int> holders{0};
    std::atomic<bool> deletePending{false};
};

struct DcObject;

// Pixel memory shared between the bitmap and any cairo surface made on it, so a drawing object that outlives
// the bitmap's handle never writes into freed memory.
using PixelMemory = std::shared_ptr<uint8_t>;

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(ObjKind::Bitmap) {}
    ~BitmapObject() override;

    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool topDown = true;
    int stride = 0; // bytes per memory row
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};
    bool dibSection = false;
    PixelMemory memory;
    uint8_t* bits = nullptr;
    DcObject* selectedInto = nullptr;

    // Picture row y (0 = top), whatever the memory order.
    uint8_t* Row(int y) const
    {
        return topDown ? bits + static_cast<ptrdiff_t>(y) * stride
                       : bits + static_cast<ptrdiff_t>(height - 1 - y) * stride;
    }
    // A cairo surface over the memory in picture orientation; nullptr for depths cairo cannot draw.
    // The bitmap keeps one reference; callers that keep it take their own.
    cairo_surface_t* Surface();
    // Before and after memory is touched outside cairo.
    void FlushSurface();
    void MarkDirty();

    // Pixel access in 0xAARRGGBB for any supported depth (16-bit pixels read with alpha 0).
    uint32_t ReadPixel(int x, int y) const;
    void WritePixel(int x, int y, uint32_t argb);

  private:
    cairo_surface_t* m_surface = nullptr;
};

// Allocates a zero-filled bitmap; nullptr for an unsupported depth or size.
BitmapObject* NewBitmap(int width, int height, int bitCount, bool topDown, DWORD compression, const DWORD* masks);

struct PenObject : GdiObject {
    PenObject() : GdiObject(ObjKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false; // DC_PEN: takes the DC's pen colour
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(ObjKind::Brush) {}
    int style = BS_SOLID;
    int hatch = 0;
    COLORREF color = 0;
    bool dcBrush = false; // DC_BRUSH: takes the DC's brush colour
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(ObjKind::Font) {}
    LOGFONTW lf;
};

// Device-unit region: a union of rectangles.
struct RegionObject : GdiObject {
    RegionObject();
    ~RegionObject() override;
    cairo_region_t* region;
};

enum class DcKind { Memory, Screen, Fixed };

struct DcState {
    BitmapObject* bitmap = nullptr;
    PenObject* pen = nullptr;
    BrushObject* brush = nullptr;
    FontObject* font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = 0;
    int bkMode = OPAQUE;
    int stretchMode = BLACKONWHITE;
    DWORD layout = 0;
    POINT brushOrg;
    POINT pos;
    POINT viewportOrg;
    POINT windowOrg;
    // Application clip in device units; none = everything.
    std::shared_ptr<cairo_region_t> clip;
};

struct DcObject {
    DcKind kind = DcKind::Memory;
    DcState s;
    std::vector<DcState> saved;
    // Fixed DCs: where the DC's device origin lies in the bitmap and the part of the bitmap it may touch.
    POINT baseOrigin;
    std::optional<RECT> baseClip;
    bool ownsWindowRelease = false;

    // Logical to bitmap pixel coordinates.
    int OffsetX() const { return baseOrigin.x + s.viewportOrg.x - s.windowOrg.x; }
    int OffsetY() const { return baseOrigin.y + s.viewportOrg.y - s.windowOrg.y; }
    // The region of the bitmap (bitmap pixels) that drawing may touch; empty when nothing can be drawn.
    cairo_region_t* EffectiveClip() const;
};

// Handle validation. Each returns nullptr for a handle that is not a live object of that kind.
DcObject* ToDc(HDC hdc);
GdiObject* ToObject(HGDIOBJ obj);
BitmapObject* ToBitmap(HGDIOBJ obj);
PenObject* ToPen(HGDIOBJ obj);
BrushObject* ToBrush(HGDIOBJ obj);
FontObject* ToFont(HGDIOBJ obj);
RegionObject* ToRegion(HGDIOBJ obj);

// Registers a new object or DC and returns its handle.
HGDIOBJ Register(GdiObject* obj);
HDC RegisterDc(DcObject* dc);

// Stock objects made on first use.
PenObject* StockPen(int index);
BrushObject* StockBrush(int index);
FontObject* StockFont(int index);
BitmapObject* DefaultDcBitmap();

// DPI of a DC (the screen's for every DC of this layer).
void GetDcDpi(HDC hdc, int& dpiX, int& dpiY);

// Everything a drawing engine needs to draw into a DC: the surface in bitmap pixels, the translation of logical
// coordinates and the allowed area. Holds its own reference on the surface.
struct DcTarget {
    DcTarget() = default;
    ~DcTarget();
    DcTarget(const DcTarget&) = delete;
    DcTarget& operator=(const DcTarget&) = delete;
    cairo_surface_t* surface = nullptr;
    int originX = 0;
    int originY = 0;
    RECT clip; // bitmap pixels
    int dpiX = 96;
    int dpiY = 96;
};
// False when the DC has no drawable bitmap (the default 1x1 bitmap, an unsupported depth).
bool GetDcTarget(HDC hdc, DcTarget& out);

// Composites a coverage mask (A8, `maskX`/`maskY` = its place in bitmap pixels) in one colour the way the
// system's raster drawing does: colour bytes blended by coverage, alpha byte of 32-bit pixels set to 0.
void CompositeMaskGdi(DcObject* dc, cairo_surface_t* mask, int maskX, int maskY, COLORREF color);
// Fills a rectangle in bitmap pixels with a colour, alpha byte 0, within the DC's clip.
void FillDeviceRectGdi(DcObject* dc, const RECT& rc, COLORREF color);

// Printer.cpp: the device capabilities of a printer DC (false for other DCs) and its release with the DC.
bool PrinterDeviceCaps(HDC hdc, int index, int& value);
void ForgetPrinterDC(HDC hdc);

} // namespace platform::gdi::detail
