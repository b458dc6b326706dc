// The main dialog's links to slide shows: the presentation program's begin and end messages, the slide-show
// bar's commands from the dispatcher, and the projector link with its device-interface notices.
#include "board/app/SLW300Dlg.h"

#include "board/services/MgrSettingData.h"
#include "board/slideshow/SlideShowEvents.h"
#include "platform/hid/DeviceNotify.h"

// Call only once the dialog window exists, because both links are aimed at m_hWnd. StopShellLinks
// undoes each step here.
void CSLW300Dlg::StartShellLinks()
{
    // The presentation program's events come to this window from now on.
    if (m_pPresentationLink && m_pPresentationLink->m_pSink)
        m_pPresentationLink->m_pSink->m_hWnd = m_hWnd;
    // The projector link hears of HID interfaces arriving and leaving through this window.
    m_pjLink.m_notifyWindow = m_hWnd;
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID{0xF18A0E88, 0xC30C, 0x11D0, {0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8}};
    // The handle is kept on the projector link so StopShellLinks can unregister it. With
    // DEVICE_NOTIFY_ALL_INTERFACE_CLASSES the window gets arrivals and removals of every interface
    // class, so the class in the filter does not narrow them.
    m_pjLink.m_notifyHandle = ::RegisterDeviceNotificationW(
        m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    // The link is started last, after its notify window and handle are in place.
    m_pjLink.Start();
}

void CSLW300Dlg::StopShellLinks()
{
    // The sink is detached only if it still points at this window, so a sink already aimed at
    // another window is left alone.
    if (m_pPresentationLink && m_pPresentationLink->m_pSink && m_pPresentationLink->m_pSink->m_hWnd == m_hWnd)
        m_pPresentationLink->m_pSink->m_hWnd = nullptr;
    // The link is stopped before its device notification is unregistered and its window cleared.
    m_pjLink.Stop();
    if (m_pjLink.m_notifyHandle) {
        ::UnregisterDeviceNotification(m_pjLink.m_notifyHandle);
        m_pjLink.m_notifyHandle = nullptr;
    }
    m_pjLink.m_notifyWindow = nullptr;
}

LRESULT CSLW300Dlg::OnSlideShowMessage(UINT message)
{
    // The handler's return value becomes the message result. Any other message gives 0.
    if (message == WM_SLIDESHOW_BEGIN)
        return ::OnSlideShowBegin(*this, m_dlgSlideShow);
    if (message == WM_SLIDESHOW_END)
        return ::OnSlideShowEnd(*this, m_dlgSlideShow);
    return 0;
}

void CSLW300Dlg::OnSlideShowCommand(COMMAND_DATA* command)
{
    // Commands are dropped when null or when the slide-show window has not been created.
    if (!command || !m_dlgSlideShow.GetSafeHwnd())
        return;
    switch (command->nID) {
    case CDlgSlideShow::kBack:
    case CDlgSlideShow::kNext:
    case CDlgSlideShow::kEndShow:
        // Back, next and end-show go to the show's control as their own command id.
        m_dlgSlideShow.m_control.OnSlideCommand(command->nID);
        break;
    case CDlgSlideShow::kArrow:
        m_dlgSlideShow.SetPointerType(1);
        break;
    case CDlgSlideShow::kPen:
        m_dlgSlideShow.SetPointerType(2);
        break;
    case CDlgSlideShow::kEraser:
        m_dlgSlideShow.SetPointerType(5);
        break;
    case CDlgSlideShow::kColor:
        m_dlgSlideShow.ApplyPenColor();
        break;
    default:  // 356: the bar opens its own menu
        break;
    }
}

// ---- the windows a show hides and brings back ----

void CSLW300Dlg::CloseCameraWindowForShow()
{
    // With no camera window there is nothing to close.
    if (!m_dlgCamera.GetSafeHwnd())
        return;
    // The flag is 1 only while OnCancel runs and goes back to 0 right after.
    m_dlgCamera.m_bClosingByApplication = 1;
    m_dlgCamera.OnCancel();
    m_dlgCamera.m_bClosingByApplication = 0;
}

void CSLW300Dlg::ShowMainDialogWindow(int showCommand)
{
    ShowWindow(showCommand);
}

void CSLW300Dlg::ShowToolBoxForShow(int show)
{
    if (!m_dlgToolBox.GetSafeHwnd())
        return;
    m_dlgToolBox.ShowWindow(show);
    // The buttons are invalidated after every show or hide so they repaint in the new state.
    m_dlgToolBox.InvalidateButtons();
}

void CSLW300Dlg::SetToolBoxLayout(int layout, int size, int orientation)
{
    if (m_dlgToolBox.GetSafeHwnd())
        m_dlgToolBox.SetLayout(layout, size, orientation);
}

void CSLW300Dlg::ShowWhiteboardWindow(int showCommand)
{
    if (m_dlgWhiteboard.GetSafeHwnd())
        m_dlgWhiteboard.ShowWindow(showCommand);
}

void CSLW300Dlg::EndOverlayEditing()
{
    if (m_dlgDesktopCanvas.GetSafeHwnd())
        m_dlgDesktopCanvas.EndEditing(0);
}

void CSLW300Dlg::SetOverlayPaintSuspended(int suspended)
{
    // Unlike its neighbours, this writes the field without checking for a window, so it also takes
    // effect before the canvas exists.
    m_dlgDesktopCanvas.m_paintSuspended = suspended;
}

void CSLW300Dlg::ClearOverlay()
{
    if (m_dlgDesktopCanvas.GetSafeHwnd())
        m_dlgDesktopCanvas.ClearOverlay();
}

void CSLW300Dlg::ShowOverlay(int showCommand)
{
    if (m_dlgDesktopCanvas.GetSafeHwnd())
        m_dlgDesktopCanvas.ShowWindow(showCommand);
}

void CSLW300Dlg::RenderOverlayObjects()
{
    if (m_dlgDesktopCanvas.GetSafeHwnd())
        m_dlgDesktopCanvas.RenderObjects();
}

void CSLW300Dlg::InvalidateOverlay()
{
    if (m_dlgDesktopCanvas.GetSafeHwnd())
        m_dlgDesktopCanvas.Invalidate(TRUE);
}
