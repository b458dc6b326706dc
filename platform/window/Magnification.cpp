// The magnification control over the screen's pixels: each paint reads the source rectangle (without the listed
// windows) and scales it by the transform with cairo into the client area.
#include "platform/window/Magnification.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/Screen.h"

namespace {

struct MagnifierData {
    RECT source{0, 0, 0, 0};
    MAGTRANSFORM transform{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::vector<HWND> excluded;
    std::vector<uint32_t> pixels;  // the last frame's source, kept to spare an allocation per frame
};

std::mutex g_lookupMx;
bool g_libraryPresent = true;
std::string g_missingEntry;
std::atomic<int> g_initialized{0};
int g_moduleToken = 0;

MagnifierData* DataOf(HWND h)
{
    wchar_t cls[32] = {};
    if (!h || !GetClassNameW(h, cls, 32) || std::wstring(cls) != WC_MAGNIFIERW)
        return nullptr;
    return reinterpret_cast<MagnifierData*>(GetWindowLongPtrW(h, 0));
}

void Paint(HWND h, MagnifierData* m)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc{};
    GetClientRect(h, &rc);
    const int sw = m->source.right - m->source.left, sh = m->source.bottom - m->source.top;
    const float zx = m->transform.v[0][0] > 0 ? m->transform.v[0][0] : 1.0f;
    const float zy = m->transform.v[1][1] > 0 ? m->transform.v[1][1] : 1.0f;
    RECT covered{0, 0, 0, 0};
    if (dc && sw > 0 && sh > 0 && platform::screen::ReadArea(m->source, m->excluded, m->pixels)) {
        // Scaled straight onto the window, so a frame costs the read and the scaling.
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = sw;
        bmi.bmiHeader.biHeight = -sh;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        Gdiplus::Bitmap picture(&bmi, m->pixels.data());
        Gdiplus::Graphics g(dc);
        g.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.DrawImage(&picture, 0.0f, 0.0f, sw * zx, sh * zy);
        covered = RECT{0, 0, static_cast<LONG>(sw * zx), static_cast<LONG>(sh * zy)};
    }
    if (dc) {
        // What the source does not reach stays black.
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        const RECT right{covered.right, 0, rc.right, rc.bottom}, below{0, covered.bottom, covered.right, rc.bottom};
        for (const RECT& r : {right, below})
            if (r.right > r.left && r.bottom > r.top)
                FillRect(dc, &r, black);
        DeleteObject(black);
    }
    EndPaint(h, &ps);
}

LRESULT MagnifierProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(new MagnifierData));
        return DefWindowProcW(h, msg, wp, lp);
    case WM_NCDESTROY:
        delete reinterpret_cast<MagnifierData*>(GetWindowLongPtrW(h, 0));
        SetWindowLongPtrW(h, 0, 0);
        return DefWindowProcW(h, msg, wp, lp);
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTTRANSPARENT;  // the pointer belongs to the window below the view
    case WM_PAINT:
        if (auto* m = reinterpret_cast<MagnifierData*>(GetWindowLongPtrW(h, 0))) {
            Paint(h, m);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

bool Missing(const char* entry)
{
    std::lock_guard<std::mutex> lock(g_lookupMx);
    return !g_libraryPresent || (entry && g_missingEntry == entry);
}

}  // namespace

BOOL MagInitialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = MagnifierProc;
        wc.cbWndExtra = sizeof(void*);
        wc.lpszClassName = WC_MAGNIFIERW;
        RegisterClassExW(&wc);
    });
    ++g_initialized;
    return TRUE;
}

BOOL MagUninitialize()
{
    int n = g_initialized.load();
    while (n > 0 && !g_initialized.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? TRUE : FALSE;
}

BOOL MagSetWindowSource(HWND hwnd, RECT source)
{
    MagnifierData* m = DataOf(hwnd);
    if (!m)
        return FALSE;
    m->source = source;
    InvalidateRect(hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL MagSetWindowTransform(HWND hwnd, MAGTRANSFORM* transform)
{
    MagnifierData* m = DataOf(hwnd);
    if (!m || !transform)
        return FALSE;
    m->transform = *transform;
    InvalidateRect(hwnd, nullptr, FALSE);
    return TRUE;
}

BOOL MagSetWindowFilterList(HWND hwnd, DWORD filterMode, int count, HWND* list)
{
    MagnifierData* m = DataOf(hwnd);
    if (!m || filterMode != MW_FILTERMODE_EXCLUDE || count < 0 || (count > 0 && !list))
        return FALSE;
    m->excluded.assign(list, list + count);
    InvalidateRect(hwnd, nullptr, FALSE);
    return TRUE;
}

HMODULE LoadLibraryW(LPCWSTR name)
{
    if (!name || Missing(nullptr))
        return nullptr;
    std::wstring n(name);
    std::transform(n.begin(), n.end(), n.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (n != L"magnification.dll")
        return nullptr;
    return reinterpret_cast<HMODULE>(&g_moduleToken);
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (module != reinterpret_cast<HMODULE>(&g_moduleToken) || !name || Missing(name))
        return nullptr;
    const std::string n(name);
    if (n == "MagInitialize")
        return reinterpret_cast<FARPROC>(&MagInitialize);
    if (n == "MagUninitialize")
        return reinterpret_cast<FARPROC>(&MagUninitialize);
    if (n == "MagSetWindowSource")
        return reinterpret_cast<FARPROC>(&MagSetWindowSource);
    if (n == "MagSetWindowTransform")
        return reinterpret_cast<FARPROC>(&MagSetWindowTransform);
    if (n == "MagSetWindowFilterList")
        return reinterpret_cast<FARPROC>(&MagSetWindowFilterList);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) { return module == reinterpret_cast<HMODULE>(&g_moduleToken) ? TRUE : FALSE; }

namespace platform::window {

void SetMagnificationLookup(bool libraryPresent, const char* missingEntry)
{
    std::lock_guard<std::mutex> lock(g_lookupMx);
    g_libraryPresent = libraryPresent;
    g_missingEntry = missingEntry ? missingEntry : "";
}

bool GetMagnifierState(HWND hwnd, MagnifierState* state)
{
    MagnifierData* m = DataOf(hwnd);
    if (!m || !state)
        return false;
    state->source = m->source;
    state->transform = m->transform;
    state->excluded = m->excluded;
    return true;
}

}  // namespace platform::window
