// A program with a window and a message loop on the display named by DISPLAY: says "ready" once the window is
// on the display, then runs its loop until it is told to quit. With "copy" it first copies an object record and
// a large picture, as another instance of the program would.
#include <cstdio>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/system/Clipboard.h"
#include "platform/window/Testing.h"
#include "platform/window/WinUser.h"

namespace {
void CopyObjectsAndPicture(HWND h)
{
    struct {
        BITMAPINFO info;
        RGBQUAD more[2];
    } bix{};
    bix.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bix.info.bmiHeader.biWidth = 400;
    bix.info.bmiHeader.biHeight = -300;
    bix.info.bmiHeader.biPlanes = 1;
    bix.info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bix.info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    uint32_t v = 777;
    for (int i = 0; i < 400 * 300; ++i) {
        v = v * 1103515245u + 12345u;
        px[i] = 0xFF000000u | (v >> 8);
    }
    const char record[] = "record from another instance";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof record);
    std::memcpy(GlobalLock(block), record, sizeof record);
    GlobalUnlock(block);
    OpenClipboard(h);
    EmptyClipboard();
    SetClipboardData(RegisterClipboardFormatW(L"SLW300_OBJECT_DATA"), block);
    SetClipboardData(CF_BITMAP, bm);
    CloseClipboard();
}
}  // namespace

int main(int argc, char** argv)
{
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"SlwLoopHelper";
    RegisterClassExW(&wc);
    HWND h = CreateWindowExW(0, L"SlwLoopHelper", L"loop", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    platform::window::testing::PumpMessages();
    if (!h || !platform::window::testing::DisplayWindowOf(h))
        return 2;
    if (argc > 1 && std::strcmp(argv[1], "copy") == 0)
        CopyObjectsAndPicture(h);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
