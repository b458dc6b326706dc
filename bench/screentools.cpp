// Screen tools on the headless screen.
// Live magnifier: one frame of the magnification control (the source read from the composed screen without the
// listed windows, scaled into the view and put on the window) for 640 x 360 pixels shown in the 85% view of a
// 1920 x 1080 screen (1632 x 918, zoom 2.55), against cairo scaling the same pixels alone (BM_CairoScale).
// Goal: the ratio BM_MagnifierFrame / BM_CairoScale at most 1.5.
// Rich edit: DrawContent of a 300-character text box with per-pixel alpha against the opaque render of the same
// box. Goal: BM_DrawContentTransparent / BM_DrawContentOpaque at most 3.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/panels/CustomRichEditCtrl.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxWnd.h"
#include "platform/window/Magnification.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace {

constexpr RECT kSource{0, 0, 640, 360};
constexpr float kZoom = 2.55f;
constexpr int kViewW = 1632, kViewH = 918;

// A window of coloured stripes under the source, so the frame reads real pixels.
class CStripes : public CWnd {
public:
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        for (int x = 0; x < 1920; x += 16) {
            HBRUSH b = ::CreateSolidBrush(RGB(x % 256, (x * 7) % 256, 255 - x % 256));
            RECT r{x, 0, x + 16, 1080};
            ::FillRect(dc, &r, b);
            ::DeleteObject(b);
        }
        ::EndPaint(m_hWnd, &ps);
    }
};

std::vector<uint32_t> SourcePixels()
{
    std::vector<uint32_t> px;
    platform::screen::ReadArea(kSource, {}, px);
    return px;
}

void BM_CairoScale(benchmark::State& state)
{
    CStripes stripes;
    stripes.CreateEx(0, AfxWndClassName(), L"stripes", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr);
    platform::window::testing::PumpMessages();
    std::vector<uint32_t> px = SourcePixels();
    const int sw = kSource.right - kSource.left, sh = kSource.bottom - kSource.top;
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kViewW, kViewH);
    for (auto _ : state) {
        cairo_surface_t* src = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()), CAIRO_FORMAT_RGB24, sw, sh, sw * 4);
        cairo_t* cr = cairo_create(dst);
        cairo_scale(cr, kZoom, kZoom);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(src);
        cairo_surface_flush(dst);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(dst));
    }
    cairo_surface_destroy(dst);
    stripes.DestroyWindow();
}

void BM_MagnifierFrame(benchmark::State& state)
{
    CStripes stripes;
    stripes.CreateEx(0, AfxWndClassName(), L"stripes", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr);
    MagInitialize();
    CWnd host;
    host.CreateEx(0, AfxWndClassName(), L"host", WS_POPUP | WS_VISIBLE, 144, 81, kViewW, kViewH, nullptr, nullptr);
    HWND control = ::CreateWindowExW(0, WC_MAGNIFIERW, L"MagnifierWindow", WS_CHILD | WS_VISIBLE | MS_CLIPAROUNDCURSOR, 0, 0,
                                     kViewW, kViewH, host.m_hWnd, nullptr, nullptr, nullptr);
    MAGTRANSFORM transform{{{kZoom, 0, 0}, {0, kZoom, 0}, {0, 0, 1}}};
    MagSetWindowTransform(control, &transform);
    HWND excluded[] = {host.m_hWnd};
    MagSetWindowFilterList(control, MW_FILTERMODE_EXCLUDE, 1, excluded);
    MagSetWindowSource(control, kSource);
    platform::window::testing::PumpMessages();
    for (auto _ : state) {
        ::InvalidateRect(control, nullptr, FALSE);
        ::UpdateWindow(control);
    }
    ::DestroyWindow(control);
    host.DestroyWindow();
    stripes.DestroyWindow();
    MagUninitialize();
}

// A text box of 300 characters in a few colours and sizes.
struct TextBox {
    CWnd host;
    CCustomRichEditCtrl edit;
    TextBox()
    {
        host.CreateEx(0, AfxWndClassName(), L"host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr);
        edit.Create(WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 420, 200}, &host, 1);
        const std::wstring words = L"Whiteboard notes with colours and sizes ";
        std::wstring text;
        while (text.size() < 300)
            text += words;
        text.resize(300);
        edit.SetWindowText(text.c_str());
        const COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 90, 200), RGB(127, 127, 127)};
        for (int i = 0; i < 4; ++i) {
            edit.SetSel(i * 75, i * 75 + 75);
            edit.SetTextColor(colours[i], FALSE);
            edit.SetFontSize(14.0f + 2 * i, FALSE);
        }
        edit.SetSel(0, 0);
    }
    ~TextBox() { host.DestroyWindow(); }
};

void DrawContent(benchmark::State& state, BOOL transparent)
{
    TextBox box;
    Gdiplus::Bitmap target(420, 200, PixelFormat32bppARGB);
    for (auto _ : state) {
        Gdiplus::Graphics g(&target);
        box.edit.DrawContent(&g, RGB(255, 255, 255), transparent);
    }
}

void BM_DrawContentOpaque(benchmark::State& state) { DrawContent(state, FALSE); }
void BM_DrawContentTransparent(benchmark::State& state) { DrawContent(state, TRUE); }

BENCHMARK(BM_CairoScale)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MagnifierFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawContentOpaque)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawContentTransparent)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    setenv("SLW_BACKEND", "headless", 1);  // the headless screen, whatever display the shell has
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
