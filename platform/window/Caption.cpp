// The frame of top-level windows with a caption: the layer draws it itself (displays are asked for no frames),
// a light frame with a thin outline and the window's title in the caption, grey while the window is inactive.
#include "platform/window/Caption.h"

#include <mutex>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/window/WindowCore.h"

namespace platform::window::detail {

void PaintCaption(HWND hwnd)
{
    RECT wr{}, in{};
    std::wstring title;
    bool active = false;
    bool rtl = false;
    {
        auto& s = S();
        std::lock_guard<std::mutex> lock(s.mx);
        Wnd* w = Find(hwnd);
        if (!w || (w->style & WS_CHILD) || (w->style & WS_CAPTION) != WS_CAPTION)
            return;
        wr = ScreenRectLocked(*w);
        in = InsetsLocked(*w);
        title = w->text;
        active = s.active == hwnd;
        rtl = (w->exStyle & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING)) != 0;
    }
    const int width = wr.right - wr.left;
    const int height = wr.bottom - wr.top;
    const int border = in.left;
    const int captionBottom = border + kCaptionHeight;
    if (width <= 0 || height <= 0)
        return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    HBRUSH face = ::CreateSolidBrush(kCaptionFace);
    const RECT strips[] = {
        {0, 0, width, captionBottom},                  // top edge and caption
        {0, captionBottom, border, height},            // left
        {width - border, captionBottom, width, height},  // right
        {0, height - border, width, height},           // bottom
    };
    for (const RECT& r : strips)
        if (r.right > r.left && r.bottom > r.top)
            ::FillRect(dc, &r, face);
    ::DeleteObject(face);
    HBRUSH edge = ::CreateSolidBrush(kCaptionOutline);
    const RECT outline{0, 0, width, height};
    ::FrameRect(dc, &outline, edge);
    ::DeleteObject(edge);

    RECT text{border + kCaptionTextInset, border, width - border - kCaptionTextInset, captionBottom};
    if (!title.empty() && text.right > text.left) {
        HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, active ? kCaptionText : kCaptionTextInactive);
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
        if (rtl)
            format |= DT_RIGHT | DT_RTLREADING;
        ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text, format);
        ::SelectObject(dc, oldFont);
    }
    ::ReleaseDC(hwnd, dc);
}

}  // namespace platform::window::detail
