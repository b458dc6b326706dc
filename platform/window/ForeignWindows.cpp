#include "platform/window/ForeignWindows.h"

#include "platform/base/StrConv.h"
#include "platform/window/Backend.h"

namespace platform::window {

namespace {

unsigned long Native(HWND window)
{
    return detail::ForeignWindowOf(window);
}

}  // namespace

bool IsOnDisplay()
{
    return detail::ActiveBackend() != nullptr;
}

HWND FindForeignWindowByClass(LPCWSTR className)
{
    detail::Backend* b = detail::ActiveBackend();
    if (!b || !className || !*className)
        return nullptr;
    return detail::ForeignWindowHandle(b->FindForeignWindowByClass(WideToUtf8(className)));
}

BOOL IsForeignWindowVisible(HWND window)
{
    detail::Backend* b = detail::ActiveBackend();
    return b && Native(window) && b->ForeignWindowViewable(Native(window)) ? TRUE : FALSE;
}

BOOL ShowForeignWindow(HWND window)
{
    detail::Backend* b = detail::ActiveBackend();
    return b && Native(window) && b->ShowForeignWindow(Native(window)) ? TRUE : FALSE;
}

BOOL CloseForeignWindow(HWND window)
{
    detail::Backend* b = detail::ActiveBackend();
    return b && Native(window) && b->CloseForeignWindow(Native(window)) ? TRUE : FALSE;
}

}  // namespace platform::window
