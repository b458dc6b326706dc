// Layered windows, window surfaces and DCs, and the compositor of the virtual screen.
#include "platform/window/Screen.h"
#include "platform/window/PixelBlend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/base/AtomicFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PixelFill.h"
#include "platform/gdi/detail/Codecs.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/window/Backend.h"
#include "platform/window/Display.h"
#include "platform/window/LayeredExtras.h"
#include "platform/window/Caption.h"
#include "platform/window/MenuBar.h"
#include "platform/window/WindowCore.h"

namespace platform::window::detail {
namespace {

struct Surface {
    HBITMAP bitmap = nullptr;
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    RECT damage{};  // window coordinates; empty when the display has every pixel
};

struct ScreenState {
    std::mutex mx;
    std::vector<uint32_t> pixels;
    RECT bounds;
    uint32_t desktop = 0xFF000000;
    std::unordered_map<uintptr_t, Surface> surfaces;  // per top-level window: its whole window rectangle
    struct DcTarget {
        HWND root;
        RECT rc;  // what the DC may draw on, in window coordinates
    };
    std::unordered_map<HDC, DcTarget> dcs;
};

ScreenState& Scr()
{
    static ScreenState* s = new ScreenState;
    return *s;
}

using platform::window::detail::BlendOver;
using platform::window::detail::BlendRowOver;

inline uint32_t Scale(uint32_t px, uint32_t alpha)
{
    if (alpha == 255)
        return px;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((px >> shift) & 0xFF) * alpha + 127) / 255 << shift;
    return out;
}

Surface* SurfaceLocked(HWND root, const RECT& wr)
{
    auto& sc = Scr();
    const int w = std::max<LONG>(1, wr.right - wr.left), h = std::max<LONG>(1, wr.bottom - wr.top);
    Surface& sf = sc.surfaces[reinterpret_cast<uintptr_t>(root)];
    if (sf.bitmap && sf.width == w && sf.height == h)
        return &sf;
    // Room for three colour masks after the header: the drawing layer reads them whatever the compression.
    struct {
        BITMAPINFO info;
        RGBQUAD more[2];
    } bix{};
    BITMAPINFO& bi = bix.info;
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = nullptr;
    // On a display the surface lives where the display reads it from.
    if (Backend* b = ActiveBackend()) {
        if (auto memory = b->SurfaceMemory(w, h)) {
            bits = memory.get();
            bm = platform::gdi::CreateDibOnMemory(w, h, std::move(memory));
        }
    }
    if (!bm)
        bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm)
        return nullptr;
    // A fresh surface shows the dialog face colour until the window draws.
    platform::gdi::FillPixels(static_cast<uint32_t*>(bits), static_cast<size_t>(w) * h, 0xFFF0F0F0u);
    // A resized window keeps what it had drawn in the part that is still inside.
    if (sf.bitmap) {
        for (int y = 0; y < std::min(h, sf.height); ++y)
            std::memcpy(static_cast<uint32_t*>(bits) + static_cast<size_t>(y) * w,
                        sf.bits + static_cast<size_t>(y) * sf.width, sizeof(uint32_t) * std::min(w, sf.width));
        DeleteObject(sf.bitmap);
    }
    sf.bitmap = bm;
    sf.bits = static_cast<uint32_t*>(bits);
    sf.width = w;
    sf.height = h;
    sf.damage = RECT{0, 0, w, h};
    return &sf;
}

HDC ProvideWindowDc(HWND hwnd, bool client)
{
    HWND root;
    RECT rootRect, target;
    {
        auto& s = S();
        std::unique_lock<std::mutex> lock(s.mx);
        if (hwnd && hwnd == s.desktop) {
            // The desktop window's DC is the screen's.
            lock.unlock();
            return GetDC(nullptr);
        }
        Wnd* w = Find(hwnd);
        if (!w)
            return nullptr;
        root = RootLocked(hwnd);
        rootRect = ScreenRectLocked(*Find(root));
        target = client ? ClientScreenRectLocked(*w) : ScreenRectLocked(*w);
    }
    HBITMAP bm;
    {
        std::lock_guard<std::mutex> lock(Scr().mx);
        Surface* sf = SurfaceLocked(root, rootRect);
        if (!sf)
            return nullptr;
        bm = sf->bitmap;
    }
    const POINT origin{target.left - rootRect.left, target.top - rootRect.top};
    RECT clip{origin.x, origin.y, origin.x + (target.right - target.left), origin.y + (target.bottom - target.top)};
    HDC dc = platform::gdi::CreateDcOnBitmap(bm, origin, &clip);
    if (dc) {
        std::lock_guard<std::mutex> lock(Scr().mx);
        Scr().dcs[dc] = ScreenState::DcTarget{root, clip};
    }
    return dc;
}

HDC WindowDcProvider(HWND hwnd) { return ProvideWindowDc(hwnd, true); }

int WindowDcReleaser(HWND hwnd, HDC hdc)
{
    if (hwnd && hwnd == GetDesktopWindow())
        return ReleaseDC(nullptr, hdc);
    HWND root = nullptr;
    RECT reach{};
    {
        // What the DC could reach is what the display has to be sent again.
        std::lock_guard<std::mutex> lock(Scr().mx);
        auto it = Scr().dcs.find(hdc);
        if (it != Scr().dcs.end()) {
            auto sf = Scr().surfaces.find(reinterpret_cast<uintptr_t>(it->second.root));
            if (sf != Scr().surfaces.end())
                UnionRect(&sf->second.damage, &sf->second.damage, &it->second.rc);
            root = it->second.root;
            reach = it->second.rc;
            Scr().dcs.erase(it);
        }
    }
    DeleteDC(hdc);
    if (!root) {
        ScreenChanged();
        return 1;
    }
    // On the screen the DC reached its part of the window, or nothing while the window shows a layer.
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        if (Wnd* w = Find(root)) {
            if ((w->exStyle & WS_EX_LAYERED) && (w->hasLayer || w->lwaSet == false))
                reach = RECT{};
            else
                OffsetRect(&reach, w->rc.left, w->rc.top);
        } else {
            reach = RECT{};
        }
    }
    ScreenChangedIn(reach);
    return 1;
}

// The drawing layer's screen follows the primary display.
void SyncScreenCaps()
{
    platform::gdi::ScreenCaps caps;
    const RECT p = platform::display::PrimaryRect();
    caps.width = std::max<LONG>(1, p.right - p.left);
    caps.height = std::max<LONG>(1, p.bottom - p.top);
    caps.dpiX = caps.dpiY = platform::display::ScreenDpi();
    caps.bitsPerPixel = platform::display::ScreenBitsPerPixel();
    const auto cur = platform::gdi::GetScreenCaps();
    if (cur.width != caps.width || cur.height != caps.height || cur.dpiX != caps.dpiX ||
        cur.bitsPerPixel != caps.bitsPerPixel)
        platform::gdi::SetScreenCaps(caps);
}

}  // namespace

void InstallGdiHooks()
{
    static bool done = [] {
        platform::gdi::SetWindowDcHooks(&WindowDcProvider, &WindowDcReleaser);
        return true;
    }();
    (void)done;
    SyncScreenCaps();
}

namespace {
std::atomic<bool> g_dirty{true};
// What changed on screen since the last composition: everything, or only `g_damage` (screen coordinates).
std::mutex g_damageMx;
bool g_damageWhole = true;
RECT g_damage{};
}  // namespace

void ScreenChanged()
{
    std::lock_guard<std::mutex> lock(g_damageMx);
    g_damageWhole = true;
    g_dirty = true;
}

void ScreenChangedIn(const RECT& area)
{
    std::lock_guard<std::mutex> lock(g_damageMx);
    if (!g_damageWhole && area.right > area.left && area.bottom > area.top)
        UnionRect(&g_damage, &g_damage, &area);
    g_dirty = true;
}

// Takes what changed since the last composition and starts counting again; false when it was everything.
bool TakeScreenDamage(RECT& area)
{
    std::lock_guard<std::mutex> lock(g_damageMx);
    const bool part = !g_damageWhole;
    area = g_damage;
    g_damageWhole = false;
    g_damage = RECT{};
    g_dirty = false;
    return part;
}

// The picture no longer follows the windows (a display was read instead): the next composition is whole.
void ForgetScreenPicture()
{
    std::lock_guard<std::mutex> lock(g_damageMx);
    g_damageWhole = true;
    g_damage = RECT{};
    g_dirty = false;
}

void ScreenIdle()
{
    if (Backend* b = ActiveBackend()) {
        ForgetScreenPicture();
        b->Sync();
        return;
    }
    platform::screen::ComposeIfChanged();
}

bool ScreenDirty() { return g_dirty.load(); }

bool SurfacePixel(HWND root, int x, int y, uint32_t& px)
{
    std::lock_guard<std::mutex> lock(Scr().mx);
    auto it = Scr().surfaces.find(reinterpret_cast<uintptr_t>(root));
    if (it == Scr().surfaces.end() || !it->second.bits || x < 0 || y < 0 || x >= it->second.width ||
        y >= it->second.height)
        return false;
    GdiFlush();
    px = it->second.bits[static_cast<size_t>(y) * it->second.width + x];
    return true;
}

bool TakeSurfaceDamage(HWND root, bool all, SurfaceUse use, void* ctx)
{
    std::lock_guard<std::mutex> lock(Scr().mx);
    auto it = Scr().surfaces.find(reinterpret_cast<uintptr_t>(root));
    if (it == Scr().surfaces.end() || !it->second.bits)
        return false;
    Surface& sf = it->second;
    if (all)
        sf.damage = RECT{0, 0, sf.width, sf.height};
    const RECT whole{0, 0, sf.width, sf.height};
    RECT d;
    if (IntersectRect(&d, &sf.damage, &whole)) {
        GdiFlush();
        use(ctx, sf.bits, sf.width, sf.height, d);
    }
    sf.damage = RECT{};
    return true;
}

void DamageSurface(HWND root, const RECT& r)
{
    std::lock_guard<std::mutex> lock(Scr().mx);
    auto it = Scr().surfaces.find(reinterpret_cast<uintptr_t>(root));
    if (it != Scr().surfaces.end())
        UnionRect(&it->second.damage, &it->second.damage, &r);
}

void DropSurface(HWND h)
{
    std::lock_guard<std::mutex> lock(Scr().mx);
    auto it = Scr().surfaces.find(reinterpret_cast<uintptr_t>(h));
    if (it == Scr().surfaces.end())
        return;
    if (it->second.bitmap)
        DeleteObject(it->second.bitmap);
    Scr().surfaces.erase(it);
}

}  // namespace platform::window::detail

using namespace platform::window::detail;

namespace platform::screen {

namespace {
// `only`, when given, limits the copy to that area of the screen (already inside `vb`).
void CopyToScreenBitmapLocked(const std::vector<uint32_t>& pixels, const RECT& vb, const RECT* only = nullptr)
{
    const int W = vb.right - vb.left, H = vb.bottom - vb.top;
    HDC screenDc = GetDC(nullptr);
    HBITMAP screen = screenDc ? static_cast<HBITMAP>(GetCurrentObject(screenDc, OBJ_BITMAP)) : nullptr;
    DIBSECTION ds;
    if (screen && GetObjectW(screen, sizeof(ds), &ds) == sizeof(ds) && ds.dsBm.bmBits && ds.dsBm.bmBitsPixel == 32) {
        const RECT p = platform::display::PrimaryRect();
        const bool topDown = ds.dsBmih.biHeight < 0;
        GdiFlush();
        int yFrom = 0, yTo = ds.dsBm.bmHeight;
        if (only) {
            yFrom = std::max<int>(0, only->top - p.top);
            yTo = std::min<int>(yTo, only->bottom - p.top);
        }
        for (int y = yFrom; y < yTo; ++y) {
            const int sy = p.top + y - vb.top;
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(ds.dsBm.bmBits) +
                                                    static_cast<ptrdiff_t>(topDown ? y : ds.dsBm.bmHeight - 1 - y) *
                                                        ds.dsBm.bmWidthBytes);
            const int x0 = std::max(0, vb.left - p.left);
            const int x1 = std::min<int>(ds.dsBm.bmWidth, vb.right - p.left);
            if (only) {
                // Inside the picture by the caller's word: the part of the row in the area only.
                const int ox0 = std::max<int>(x0, only->left - p.left);
                const int ox1 = std::min<int>(x1, only->right - p.left);
                if (sy >= 0 && sy < H && ox0 < ox1)
                    std::memcpy(row + ox0, &pixels[static_cast<size_t>(sy) * W + (p.left + ox0 - vb.left)],
                                sizeof(uint32_t) * static_cast<size_t>(ox1 - ox0));
                continue;
            }
            if (sy < 0 || sy >= H || x0 >= x1) {
                std::fill_n(row, ds.dsBm.bmWidth, 0xFF000000u);
                continue;
            }
            std::fill_n(row, x0, 0xFF000000u);
            std::memcpy(row + x0, &pixels[static_cast<size_t>(sy) * W + (p.left + x0 - vb.left)],
                        sizeof(uint32_t) * static_cast<size_t>(x1 - x0));
            std::fill_n(row + x1, ds.dsBm.bmWidth - x1, 0xFF000000u);
        }
    }
    if (screenDc)
        ReleaseDC(nullptr, screenDc);
}
void CopyToScreenBitmap(const std::vector<uint32_t>& pixels, const RECT& vb) { CopyToScreenBitmapLocked(pixels, vb); }
}  // namespace

void ComposeIfChanged()
{
    // A real display changes without telling us (other programs): it is read again for every look.
    if (platform::window::detail::ScreenDirty() || ActiveBackend())
        Compose();
}

namespace {
// The drawing layer's screen bitmap gets the primary display's part of the picture, held through a screen DC
// while it is written: a display change seen by another thread's loop retires that bitmap.
void CopyToScreenBitmap(const std::vector<uint32_t>& pixels, const RECT& vb);

// On a real display the picture is what the display shows, read back after our windows were brought up to date.
void ComposeFromDisplay(Backend* b)
{
    platform::window::detail::ForgetScreenPicture();
    InstallGdiHooks();
    b->Sync();
    const RECT vb = platform::display::VirtualScreenRect();
    const int W = std::max<LONG>(0, vb.right - vb.left), H = std::max<LONG>(0, vb.bottom - vb.top);
    std::vector<uint32_t> px(static_cast<size_t>(W) * static_cast<size_t>(H), 0xFF000000u);
    if (W && H && !b->ReadScreen(vb, px.data()))
        std::fill(px.begin(), px.end(), 0xFF000000u);
    CopyToScreenBitmap(px, vb);
    auto& sc = Scr();
    std::lock_guard<std::mutex> lock(sc.mx);
    sc.bounds = vb;
    sc.pixels = std::move(px);
}
}  // namespace

namespace {
// How one window takes part in the picture, its pixels aside. A composition of part of the screen is sound only
// while every window keeps its own since the last whole one.
struct Placement {
    HWND h;
    RECT rc;
    bool layer;
    int pw, ph;
    BYTE alpha;
    bool perPixel;
    bool keyed;
    COLORREF key;
    bool operator==(const Placement& o) const
    {
        return h == o.h && EqualRect(&rc, &o.rc) && layer == o.layer && pw == o.pw && ph == o.ph &&
               alpha == o.alpha && perPixel == o.perPixel && keyed == o.keyed && key == o.key;
    }
};

// Placements of the last whole composition of the screen, and the desktop colour and bounds it was made with.
struct Composed {
    std::vector<Placement> placements;
    uint32_t desktop = 0;
    uint32_t face = 0;
    RECT bounds{};
};
Composed& LastComposed()
{
    static Composed* c = new Composed;
    return *c;
}

// `pixels` as `w` x `h` pixels of the desktop colour, set at memory speed (a composition starts from it).
void SetToDesktop(std::vector<uint32_t>& pixels, int w, int h, uint32_t desktop)
{
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (pixels.size() == count) {
        platform::gdi::FillPixels(pixels.data(), count, desktop);
        return;
    }
    pixels.resize(count);
    platform::gdi::FillPixels(pixels.data(), count, desktop);
}

// Composes the visible windows but those in `leaveOut` over the area `vb` (screen coordinates) into `pixels`;
// `placements`, when given, gets how each window took part. Called with the screen state's lock held.
void ComposeAreaLocked(const RECT& vb, const std::vector<HWND>& leaveOut, std::vector<uint32_t>& pixels,
                       std::vector<Placement>* placements = nullptr)
{
    struct Item {
        Placement at;
        // A layer's pixels inside the area (rows lx0..lx1 of ly0..ly1), left unset until copied: a screen-sized
        // layer is copied at every composition.
        std::unique_ptr<uint32_t[]> px;
        int lx0 = 0, ly0 = 0, lw = 0;
    };
    std::vector<Item> items;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        for (auto it = s.top.rbegin(); it != s.top.rend(); ++it) {
            Wnd* w = Find(*it);
            if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))
                continue;
            if (std::find(leaveOut.begin(), leaveOut.end(), w->h) != leaveOut.end())
                continue;
            Item item{Placement{w->h, w->rc, false, 0, 0, 255, false, false, 0}, {}};
            Placement& at = item.at;
            if (w->exStyle & WS_EX_LAYERED) {
                if (w->hasLayer) {
                    at.layer = true;
                    at.pw = w->layerW;
                    at.ph = w->layerH;
                    at.alpha = w->layerAlpha;
                    at.perPixel = w->layerPerPixel;
                    at.keyed = w->layerKeyed;
                    at.key = w->layerKey;
                    // Only the part of the layer inside the area is copied out.
                    const int y0 = std::max<int>(0, vb.top - w->rc.top);
                    const int y1 = std::min<int>(at.ph, vb.bottom - w->rc.top);
                    const int x0 = std::max<int>(0, vb.left - w->rc.left);
                    const int x1 = std::min<int>(at.pw, vb.right - w->rc.left);
                    if (y1 > y0 && x1 > x0 && w->layer.size() >= static_cast<size_t>(at.pw) * at.ph) {
                        item.lx0 = x0;
                        item.ly0 = y0;
                        item.lw = x1 - x0;
                        item.px.reset(new uint32_t[static_cast<size_t>(item.lw) * (y1 - y0)]);
                        for (int y = y0; y < y1; ++y)
                            std::memcpy(item.px.get() + static_cast<size_t>(y - y0) * item.lw,
                                        w->layer.data() + static_cast<size_t>(y) * at.pw + x0,
                                        sizeof(uint32_t) * item.lw);
                    }
                } else if (w->lwaSet) {
                    at.alpha = (w->lwaFlags & LWA_ALPHA) ? w->lwaAlpha : 255;
                    at.keyed = (w->lwaFlags & LWA_COLORKEY) != 0;
                    at.key = w->lwaKey;
                } else {
                    continue;  // a layered window shows nothing until it gets content
                }
            }
            if (placements)
                placements->push_back(at);
            items.push_back(std::move(item));
        }
    }
    auto& sc = Scr();
    const int W = vb.right - vb.left, H = vb.bottom - vb.top;
    SetToDesktop(pixels, std::max(W, 0), std::max(H, 0), sc.desktop);
    for (auto& item : items) {
        const Placement& it = item.at;
        const uint32_t* src;
        int sw, sh;
        uint32_t fill = 0;
        if (it.layer) {
            if (!item.px)
                continue;
            sw = it.pw;
            sh = it.ph;
            src = nullptr;
        } else {
            auto f = sc.surfaces.find(reinterpret_cast<uintptr_t>(it.h));
            sw = it.rc.right - it.rc.left;
            sh = it.rc.bottom - it.rc.top;
            if (f != sc.surfaces.end() && f->second.bits) {
                GdiFlush();
                src = f->second.bits;
                sw = std::min(sw, f->second.width);
                sh = std::min(sh, f->second.height);
            } else {
                src = nullptr;  // never drawn: shows the dialog face colour
                const COLORREF c = GetSysColor(COLOR_BTNFACE);
                fill = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
        }
        // Only the rows and columns that fall inside the area.
        const int y0 = std::max<int>(0, vb.top - it.rc.top), y1 = std::min<int>(sh, vb.bottom - it.rc.top);
        const int x0 = std::max<int>(0, vb.left - it.rc.left), x1 = std::min<int>(sw, vb.right - it.rc.left);
        if (x1 <= x0)
            continue;
        for (int y = y0; y < y1; ++y) {
            const int sy = it.rc.top + y - vb.top;
            const uint32_t* row = it.layer ? item.px.get() + static_cast<size_t>(y - item.ly0) * item.lw - item.lx0
                                  : src    ? src + static_cast<size_t>(y) * sw
                                           : nullptr;
            uint32_t* out = pixels.data() + static_cast<size_t>(sy) * W + (it.rc.left - vb.left);
            if (!it.keyed && it.alpha == 255) {
                // The common cases a row at a time: pixels with their own alpha, or an opaque window.
                if (row && it.perPixel)
                    BlendRowOver(row + x0, out + x0, x1 - x0);
                else if (row)
                    std::transform(row + x0, row + x1, out + x0, [](uint32_t px) { return px | 0xFF000000u; });
                else
                    platform::gdi::FillPixels(out + x0, static_cast<size_t>(x1 - x0), fill | 0xFF000000u);
                continue;
            }
            for (int x = x0; x < x1; ++x) {
                uint32_t px = row ? row[x] : fill;
                if (it.keyed) {
                    const COLORREF c = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
                    if (c == it.key)
                        continue;
                }
                if (!it.perPixel)
                    px |= 0xFF000000u;  // without AC_SRC_ALPHA the source counts as opaque
                px = Scale(px, it.alpha);
                out[x] = BlendOver(px, out[x]);
            }
        }
    }
}

uint32_t FaceColour()
{
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
}  // namespace

void Compose()
{
    if (Backend* b = ActiveBackend()) {
        ComposeFromDisplay(b);
        return;
    }
    RECT damage;
    const bool part = platform::window::detail::TakeScreenDamage(damage);
    InstallGdiHooks();
    const RECT vb = platform::display::VirtualScreenRect();
    const int W = vb.right - vb.left, H = vb.bottom - vb.top;
    auto& sc = Scr();
    std::lock_guard<std::mutex> lock(sc.mx);
    Composed& last = LastComposed();
    const uint32_t face = FaceColour();
    // Only the changed area is composed again while the windows keep their places, sizes and blending and the
    // picture still covers the same desktop; anything else composes the whole screen.
    if (part && EqualRect(&sc.bounds, &vb) && EqualRect(&last.bounds, &vb) && W > 0 && H > 0 &&
        sc.pixels.size() == static_cast<size_t>(W) * H && last.desktop == sc.desktop && last.face == face) {
        RECT area;
        if (!IntersectRect(&area, &damage, &vb))
            return;
        std::vector<Placement> placements;
        std::vector<uint32_t> px;
        ComposeAreaLocked(area, {}, px, &placements);
        // A window that changed place, size or blending while keeping its place in the z-order is sound here
        // when the area covers where it was and where it is.
        bool sound = placements.size() == last.placements.size();
        for (size_t i = 0; sound && i < placements.size(); ++i) {
            const Placement& now = placements[i];
            const Placement& was = last.placements[i];
            if (now == was)
                continue;
            RECT in;
            sound = now.h == was.h && IntersectRect(&in, &now.rc, &area) && EqualRect(&in, &now.rc) &&
                    IntersectRect(&in, &was.rc, &area) && EqualRect(&in, &was.rc);
        }
        if (sound) {
            last.placements = std::move(placements);
            const int aw = area.right - area.left;
            for (int y = area.top; y < area.bottom; ++y)
                std::memcpy(&sc.pixels[static_cast<size_t>(y - vb.top) * W + (area.left - vb.left)],
                            px.data() + static_cast<size_t>(y - area.top) * aw, sizeof(uint32_t) * aw);
            CopyToScreenBitmapLocked(sc.pixels, vb, &area);
            return;
        }
    }
    sc.bounds = vb;
    last.placements.clear();
    ComposeAreaLocked(vb, {}, sc.pixels, &last.placements);
    last.desktop = sc.desktop;
    last.face = face;
    last.bounds = vb;
    CopyToScreenBitmapLocked(sc.pixels, vb);
}

bool ReadArea(const RECT& area, const std::vector<HWND>& leaveOut, std::vector<uint32_t>& out)
{
    const int W = std::max<LONG>(0, area.right - area.left), H = std::max<LONG>(0, area.bottom - area.top);
    if (!W || !H) {
        out.clear();
        return false;
    }
    if (Backend* b = ActiveBackend()) {
        out.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0xFF000000u);
        // The display shows every window; only the part on the desktop can be read.
        b->Sync();
        const RECT vb = platform::display::VirtualScreenRect();
        RECT in{};
        if (!IntersectRect(&in, &area, &vb))
            return true;
        const int iw = in.right - in.left, ih = in.bottom - in.top;
        std::vector<uint32_t> px(static_cast<size_t>(iw) * static_cast<size_t>(ih));
        if (!b->ReadScreen(in, px.data()))
            return false;
        for (int y = 0; y < ih; ++y)
            std::copy_n(px.begin() + static_cast<ptrdiff_t>(y) * iw, iw,
                        out.begin() + static_cast<ptrdiff_t>(in.top - area.top + y) * W + (in.left - area.left));
        return true;
    }
    InstallGdiHooks();
    auto& sc = Scr();
    std::lock_guard<std::mutex> lock(sc.mx);
    ComposeAreaLocked(area, leaveOut, out);
    return true;
}

RECT Bounds() { return platform::display::VirtualScreenRect(); }

uint32_t GetPixel(int x, int y)
{
    if (Backend* b = ActiveBackend()) {
        b->Sync();
        uint32_t px = 0;
        const RECT vb = platform::display::VirtualScreenRect();
        const POINT pt{x, y};
        return PtInRect(&vb, pt) && b->ReadScreen(RECT{x, y, x + 1, y + 1}, &px) ? px : 0;
    }
    ComposeIfChanged();
    auto& sc = Scr();
    std::lock_guard<std::mutex> lock(sc.mx);
    const RECT& b = sc.bounds;
    const POINT pt{x, y};
    if (!PtInRect(&b, pt))
        return 0;
    const int W = b.right - b.left;
    return sc.pixels[static_cast<size_t>(y - b.top) * W + (x - b.left)];
}

bool WritePng(const std::filesystem::path& file)
{
    ComposeIfChanged();
    platform::gdi::codec::Picture picture;
    {
        auto& sc = Scr();
        std::lock_guard<std::mutex> lock(sc.mx);
        const int W = sc.bounds.right - sc.bounds.left;
        const int H = sc.bounds.bottom - sc.bounds.top;
        if (W <= 0 || H <= 0 || sc.pixels.size() != static_cast<size_t>(W) * H)
            return false;
        picture.width = W;
        picture.height = H;
        picture.hasAlpha = true;
        // The screen holds premultiplied pixels; files hold straight ones.
        picture.pixels.resize(sc.pixels.size());
        for (size_t i = 0; i < sc.pixels.size(); ++i) {
            const uint32_t p = sc.pixels[i];
            const uint32_t a = p >> 24;
            auto un = [&](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
            picture.pixels[i] = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
        }
    }
    std::vector<uint8_t> png;
    if (!platform::gdi::codec::Encode(platform::gdi::codec::Format::Png, picture, true, 0, png))
        return false;
    CAtomicFile out(file);
    FILE* f = std::fopen(out.TempPath().c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok && out.Commit();
}

void SetDesktopColor(COLORREF c)
{
    {
        std::lock_guard<std::mutex> lock(Scr().mx);
        Scr().desktop = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    ScreenChanged();
}

}  // namespace platform::screen

// ---- layered windows --------------------------------------------------------------------------------------

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc, COLORREF crKey,
                         BLENDFUNCTION* pblend, DWORD flags)
{
    if (platform::window::detail::LayeredUpdateFails(hwnd))
        return FALSE;
    auto& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        // The system refuses windows that are not layered or that use SetLayeredWindowAttributes.
        if (!w || !(w->exStyle & WS_EX_LAYERED) || w->lwaSet)
            return FALSE;
    }
    RECT wr;
    GetWindowRect(hwnd, &wr);
    const POINT dst = pptDst ? *pptDst : POINT{wr.left, wr.top};
    const SIZE size = psize ? *psize : SIZE{wr.right - wr.left, wr.bottom - wr.top};
    if (size.cx < 0 || size.cy < 0)
        return FALSE;
    std::vector<uint32_t> px(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy), 0);
    if (hdcSrc) {
        HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(hdcSrc, OBJ_BITMAP));
        DIBSECTION ds;
        if (!bm || GetObjectW(bm, sizeof(ds), &ds) != sizeof(ds) || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32)
            return FALSE;
        GdiFlush();
        const POINT src = pptSrc ? *pptSrc : POINT{0, 0};
        const bool topDown = ds.dsBmih.biHeight < 0;
        for (int y = 0; y < size.cy; ++y) {
            const int sy = src.y + y;
            if (sy < 0 || sy >= ds.dsBm.bmHeight)
                continue;
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                static_cast<ptrdiff_t>(topDown ? sy : ds.dsBm.bmHeight - 1 - sy) * ds.dsBm.bmWidthBytes);
            for (int x = 0; x < size.cx; ++x) {
                const int sx = src.x + x;
                if (sx >= 0 && sx < ds.dsBm.bmWidth)
                    px[static_cast<size_t>(y) * size.cx + x] = row[sx];
            }
        }
    } else if (psize) {
        return FALSE;  // a new size needs new content
    }
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        if (hdcSrc) {
            w->layer = std::move(px);
            w->layerW = size.cx;
            w->layerH = size.cy;
        }
        w->hasLayer = w->hasLayer || hdcSrc;
        w->layerAlpha = pblend ? pblend->SourceConstantAlpha : 255;
        w->layerPerPixel = (flags & ULW_ALPHA) && pblend && (pblend->AlphaFormat & AC_SRC_ALPHA);
        w->layerKeyed = (flags & ULW_COLORKEY) != 0;
        w->layerKey = crKey;
        if (flags & ULW_OPAQUE) {
            w->layerPerPixel = false;
            w->layerAlpha = 255;
        }
        ++w->layerSerial;
        // The window takes the layer's size at the destination point.
        w->rc = RECT{dst.x, dst.y, dst.x + w->layerW, dst.y + w->layerH};
    }
    CountLayeredPush(hwnd);
    ScreenChanged();
    return TRUE;
}

// The update with a dirty rectangle: when the window keeps its layer's size, position and blending, only the
// rectangle is read from the source; anything else is a whole update.
BOOL UpdateLayeredWindowIndirect(HWND hwnd, const UPDATELAYEREDWINDOWINFO* info)
{
    if (!info)
        return FALSE;
    auto whole = [&] {
        return UpdateLayeredWindow(hwnd, info->hdcDst, const_cast<POINT*>(info->pptDst), const_cast<SIZE*>(info->psize),
                                   info->hdcSrc, const_cast<POINT*>(info->pptSrc), info->crKey,
                                   const_cast<BLENDFUNCTION*>(info->pblend), info->dwFlags);
    };
    if (!info->prcDirty || !info->hdcSrc || !info->psize)
        return whole();
    if (platform::window::detail::LayeredUpdateFails(hwnd))
        return FALSE;
    HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(info->hdcSrc, OBJ_BITMAP));
    DIBSECTION ds;
    if (!bm || GetObjectW(bm, sizeof(ds), &ds) != sizeof(ds) || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32)
        return FALSE;
    const SIZE size = *info->psize;
    const POINT src = info->pptSrc ? *info->pptSrc : POINT{0, 0};
    RECT dirty = *info->prcDirty;
    dirty.left = std::max<LONG>(dirty.left, 0);
    dirty.top = std::max<LONG>(dirty.top, 0);
    dirty.right = std::min<LONG>(dirty.right, size.cx);
    dirty.bottom = std::min<LONG>(dirty.bottom, size.cy);
    auto& s = S();
    bool same = false;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w || !(w->exStyle & WS_EX_LAYERED) || w->lwaSet)
            return FALSE;
        const POINT dst = info->pptDst ? *info->pptDst : POINT{w->rc.left, w->rc.top};
        const bool perPixel = (info->dwFlags & ULW_ALPHA) && info->pblend && (info->pblend->AlphaFormat & AC_SRC_ALPHA);
        same = w->hasLayer && w->layerW == size.cx && w->layerH == size.cy && w->rc.left == dst.x &&
                          w->rc.top == dst.y && w->layerPerPixel == perPixel && !w->layerKeyed &&
                          !(info->dwFlags & (ULW_COLORKEY | ULW_OPAQUE)) &&
                          w->layerAlpha == (info->pblend ? info->pblend->SourceConstantAlpha : 255);
        if (same) {
            GdiFlush();
            const bool topDown = ds.dsBmih.biHeight < 0;
            for (int y = dirty.top; y < dirty.bottom; ++y) {
                const int sy = src.y + y;
                if (sy < 0 || sy >= ds.dsBm.bmHeight)
                    continue;
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                    static_cast<ptrdiff_t>(topDown ? sy : ds.dsBm.bmHeight - 1 - sy) * ds.dsBm.bmWidthBytes);
                uint32_t* out = w->layer.data() + static_cast<size_t>(y) * size.cx;
                for (int x = dirty.left; x < dirty.right; ++x) {
                    const int sx = src.x + x;
                    if (sx >= 0 && sx < ds.dsBm.bmWidth)
                        out[x] = row[sx];
                }
            }
            ++w->layerSerial;
        }
    }
    if (!same)
        return whole();
    CountLayeredPush(hwnd);
    // Only the rectangle changed, at the window's place on the screen.
    RECT shown = dirty;
    {
        std::lock_guard<std::mutex> lock(s.mx);
        if (Wnd* w = Find(hwnd))
            OffsetRect(&shown, w->rc.left, w->rc.top);
    }
    platform::window::detail::ScreenChangedIn(shown);
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE alpha, DWORD flags)
{
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w || !(w->exStyle & WS_EX_LAYERED))
            return FALSE;
        w->lwaSet = true;
        ++w->layerSerial;
        w->hasLayer = false;
        w->layer.clear();
        w->lwaFlags = flags;
        w->lwaAlpha = alpha;
        w->lwaKey = crKey;
    }
    ScreenChanged();
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* crKey, BYTE* alpha, DWORD* flags)
{
    auto& s = S();
    std::lock_guard<std::mutex> lock(s.mx);
    Wnd* w = Find(hwnd);
    if (!w || !w->lwaSet)
        return FALSE;
    if (crKey)
        *crKey = w->lwaKey;
    if (alpha)
        *alpha = w->lwaAlpha;
    if (flags)
        *flags = w->lwaFlags;
    return TRUE;
}

// ---- painting through DCs ---------------------------------------------------------------------------------

HDC GetWindowDC(HWND hwnd)
{
    InstallGdiHooks();
    return platform::window::detail::ProvideWindowDc(hwnd, false);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    if (!ps)
        return nullptr;
    InstallGdiHooks();
    bool erase;
    bool menuBar;
    RECT rc;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w)
            return nullptr;
        menuBar = w->menuBar && !(w->style & WS_CHILD);
        erase = w->eraseBk;
        rc = w->invalid ? w->invalidRc : RECT{};
        w->invalid = false;
        w->eraseBk = false;
        w->invalidRc = RECT{};
    }
    // The layer draws the frame: caption first, then the menu bar below it.
    platform::window::detail::PaintCaption(hwnd);
    if (menuBar)
        platform::window::detail::PaintMenuBar(hwnd);
    ps->hdc = GetDC(hwnd);
    ps->rcPaint = rc;
    ps->fErase = FALSE;
    if (erase && ps->hdc)
        ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (ps && ps->hdc)
        ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}
