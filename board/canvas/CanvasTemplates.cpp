#include "board/canvas/CanvasTemplates.h"

#include "board/panels/PanelTypes.h"
#include "platform/window/AfxWnd.h"
#include "platform/window/DialogTemplate.h"

void RegisterCanvasTemplates()
{
    static const bool registered = [] {
        RegisterPanelTemplates();
        using platform::window::DialogTemplateDesc;
        // The canvas: an empty layered window; its size comes from the display area.
        DialogTemplateDesc canvas;
        canvas.style = WS_POPUP | WS_CLIPCHILDREN | DS_SETFONT | DS_FIXEDSYS;
        canvas.exStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT;
        canvas.cx = 320;
        canvas.cy = 200;
        platform::window::RegisterDialogTemplate(150, canvas);
        // The pointer mark: a small layered window that never takes activation.
        DialogTemplateDesc mark;
        mark.style = WS_POPUP | DS_SETFONT | DS_FIXEDSYS;
        mark.exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
        mark.cx = 20;
        mark.cy = 20;
        platform::window::RegisterDialogTemplate(160, mark);
        // The whiteboard's page-list strip: a plain child dialog; its place comes from the canvas.
        DialogTemplateDesc strip;
        strip.style = WS_CHILD | WS_CLIPCHILDREN | DS_SETFONT | DS_FIXEDSYS;
        strip.cx = 100;
        strip.cy = 200;
        platform::window::RegisterDialogTemplate(146, strip);
        return true;
    }();
    (void)registered;
}

LPCWSTR CanvasSubClassName()
{
    static const LPCWSTR name = [] {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.lpszClassName = L"SlwCanvasSub";
        ::RegisterClassW(&wc);
        return L"SlwCanvasSub";
    }();
    return name;
}
