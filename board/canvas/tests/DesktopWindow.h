// A window standing for the desktop under the overlay in X11 tests: one known colour, and it counts the presses
// that reach it (those the overlay let through).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/window/AfxWnd.h"

namespace slwtest {

constexpr uint32_t kDesktop = 0x2050A0;  // 0xRRGGBB

class CDesktop : public CWnd {
public:
    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT rc;
        GetClientRect(&rc);
        HBRUSH brush = ::CreateSolidBrush(RGB(0x20, 0x50, 0xA0));
        ::FillRect(dc, &rc, brush);
        ::DeleteObject(brush);
        ::EndPaint(m_hWnd, &ps);
    }
    void OnLButtonDown(UINT, POINT) override { ++m_presses; }
    std::atomic<int> m_presses{0};
};

}  // namespace slwtest
