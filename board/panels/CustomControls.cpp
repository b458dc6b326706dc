/*
 * Owner-drawn replacements for standard controls. CCustomButton draws one of three owned GDI+
 * bitmaps and takes its presses either as real mouse messages or as calls routed in by the main
 * dialog; IMainDialogServices::GetMouseState tells the two apart. m_bArmed carries a routed press
 * from down to up, and m_bDown carries any press so that the parent always hears of the release.
 * The combo box forwards touch input to its parent. The tooltip, link, check box and radio button
 * each draw or act on their own.
 */
#include "board/panels/CustomControls.h"

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/system/ShellOpen.h"

using namespace Gdiplus;

namespace {

// Draws the image at the origin at its own pixel size, with no scaling; a null image draws
// nothing.
void DrawAtOwnSize(Graphics& g, Bitmap* image)
{
    if (image)
        g.DrawImage(image, 0, 0, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()));
}

}  // namespace

// ---- CCustomButton ------------------------------------------------------------------------------------------

CCustomButton::CCustomButton() = default;

// The button owns all three bitmaps.
CCustomButton::~CCustomButton()
{
    delete m_pImage;
    delete m_pPressedImage;
    delete m_pDisabledImage;
    m_pImage = m_pPressedImage = m_pDisabledImage = nullptr;
}

// Touch input goes to the parent, which handles it for the whole panel. Returning 0 keeps the
// button's default handling from seeing it.
LRESULT CCustomButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TOUCH) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(message, wParam, lParam);
        return 0;
    }
    return CMFCButton::WindowProc(message, wParam, lParam);
}

// A routed call comes from the main dialog's handling of device input, not from a mouse message: the button's
// own press and release (capture, click notification) belong to real mouse messages only.
void CCustomButton::BaseDown(UINT flags, POINT point)
{
    // In the routed case only the pushed flag changes; DrawItem shows the press through m_bArmed.
    if (m_bRouted)
        m_bPushed = TRUE;
    else
        CMFCButton::OnLButtonDown(flags, point);
}

// The repaint redraws the released look, since no mouse message follows to do it.
void CCustomButton::BaseUp(UINT flags, POINT point)
{
    if (m_bRouted) {
        m_bPushed = FALSE;
        Invalidate(FALSE);
    } else {
        CMFCButton::OnLButtonUp(flags, point);
    }
}

// m_bDown is set on every press so that OnLButtonUp can tell the parent. When the main dialog
// reports mouse state 0, an unrouted button ignores the press, and a routed one is armed and
// repainted so DrawItem shows it selected. Any other state, or no main dialog, falls through to
// the ordinary press.
void CCustomButton::OnLButtonDown(UINT flags, POINT point)
{
    m_bDown = TRUE;
    IMainDialogServices* main = GetMainDialog();
    if (main && main->GetMouseState() == 0) {
        if (!m_bRouted)
            return;
        m_bArmed = TRUE;
        Invalidate(FALSE);
    }
    BaseDown(flags, point);
}

// While armed, the double click is the second half of a routed press and is ignored. Otherwise it
// counts as another press, so a quick second click is not lost.
void CCustomButton::OnLButtonDblClk(UINT flags, POINT point)
{
    if (m_bArmed)
        return;
    OnLButtonDown(flags, point);
}

// Every release that follows a press posts WM_CUSTOM_BUTTON_UP with the control ID and window. A
// release with a nonzero mouse state, or with no main dialog, clears the arm. In command mode it
// posts the command only for an enabled button released inside its client area, then lets the base
// class finish. With mouse state 0, only an armed routed button fires. It posts the command, or a
// WM_COMMAND whose high word is 0 (BN_CLICKED).
void CCustomButton::OnLButtonUp(UINT flags, POINT point)
{
    CWnd* parent = GetParent();
    if (m_bDown && parent)
        parent->PostMessage(WM_CUSTOM_BUTTON_UP, static_cast<WPARAM>(GetDlgCtrlID()),
                            reinterpret_cast<LPARAM>(m_hWnd));
    // Kept because m_bDown is cleared before the command check needs it.
    const BOOL wasDown = m_bDown;
    m_bDown = FALSE;
    IMainDialogServices* main = GetMainDialog();
    if (!main || main->GetMouseState() != 0) {
        m_bArmed = FALSE;
        if (m_bCommandMode && wasDown && parent && IsWindowEnabled()) {
            RECT client;
            GetClientRect(&client);
            if (::PtInRect(&client, point)) {
                parent->PostMessage(WM_CUSTOM_BUTTON_COMMAND, static_cast<WPARAM>(m_nCommandValue),
                                    static_cast<LPARAM>(m_nDevice));
            }
        }
        BaseUp(flags, point);
        return;
    }
    if (!m_bRouted || !m_bArmed)
        return;
    if (parent && m_bCommandMode) {
        parent->PostMessage(WM_CUSTOM_BUTTON_COMMAND, static_cast<WPARAM>(m_nCommandValue),
                            static_cast<LPARAM>(m_nDevice));
    } else if (parent)
        parent->PostMessage(WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(m_hWnd));
    m_bArmed = FALSE;
    BaseUp(flags, point);
}

// A routed press has no mouse capture, so the armed state is added as ODS_SELECTED here. A toggle
// button that is toggled on is drawn pressed as well. Enabled buttons draw the pressed or the
// normal image. Disabled ones draw the disabled image, or, when pressed, a greyed copy of the
// pressed image.
void CCustomButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis || !dis->hDC)
        return;
    UINT state = dis->itemState;
    if (IMainDialogServices* main = GetMainDialog(); m_bArmed && main && main->GetMouseState() == 0)
        state |= ODS_SELECTED;
    // Under a right-to-left layout the DC would mirror the bitmaps; layout 0 draws them as they
    // are.
    if (UiLanguageIsRightToLeft())
        ::SetLayout(dis->hDC, 0);
    const bool pressed = (state & ODS_SELECTED) || (m_bToggle && m_bToggled);
    Graphics g(dis->hDC);
    if (!(state & ODS_DISABLED)) {
        DrawAtOwnSize(g, pressed ? m_pPressedImage : m_pImage);
        return;
    }
    if (!pressed) {
        DrawAtOwnSize(g, m_pDisabledImage);
        return;
    }
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0 || !m_pPressedImage)
        return;
    // The pressed image is drawn into a client-sized ARGB bitmap and clipped to it, then greyed in
    // place.
    Bitmap grey(width, height, PixelFormat32bppARGB);
    {
        Graphics gg(&grey);
        DrawAtOwnSize(gg, m_pPressedImage);
    }
    Rect all(0, 0, width, height);
    BitmapData data;
    if (grey.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) == Ok) {
        for (int y = 0; y < height; ++y) {
            // Stride is in bytes, so the row offset is taken on a byte pointer before the cast to
            // 32-bit pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                // The weights 77, 150 and 29 add up to 256, so the shift by 8 divides by their
                // sum. White (255, 255, 255) stays 255, and pure red gives 77 * 255 >> 8 = 76.
                const BYTE v = GreyOf(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
                // Alpha is kept, so transparent parts of the image stay transparent.
                row[x] = (p & 0xFF000000u) | (uint32_t{v} << 16) | (uint32_t{v} << 8) | v;
            }
        }
        grey.UnlockBits(&data);
    }
    DrawAtOwnSize(g, &grey);
}

// ---- CCustomComboBox ----------------------------------------------------------------------------------------

LRESULT CCustomComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Forwards touch input to the parent, as the button does.
    if (message == WM_TOUCH) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(message, wParam, lParam);
        return 0;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

// ---- CTrackingToolTip ---------------------------------------------------------------------------------------

CTrackingToolTip::~CTrackingToolTip()
{
    // The tooltip window may already have been destroyed along with its owner.
    if (m_hTip && ::IsWindow(m_hTip))
        ::DestroyWindow(m_hTip);
}

// ICC_BAR_CLASSES registers the tooltip class. If either early return is taken, m_hTip stays null
// and TrackActivate does nothing. The tool is identified by the owner window itself
// (TTF_IDISHWND). TTF_TRACK with TTF_ABSOLUTE leaves placement to the panel, and TTF_TRANSPARENT
// lets mouse messages pass through the tip. The 800-pixel maximum width makes long text wrap onto
// several lines.
void CTrackingToolTip::Create(HWND owner, HINSTANCE instance, DWORD style)
{
    INITCOMMONCONTROLSEX icc;
    icc.dwICC = ICC_BAR_CLASSES;
    if (!::InitCommonControlsEx(&icc))
        return;
    m_hOwner = owner;
    m_hInstance = instance;
    m_hTip = ::CreateWindowExW(0, L"tooltips_class32", L"", WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!m_hTip)
        return;
    TOOLINFOW ti;
    ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
    if (UiLanguageIsRightToLeft())
        ti.uFlags |= TTF_RTLREADING;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(owner);
    ti.hinst = instance;
    ti.lpszText = const_cast<LPWSTR>(L"");
    ::SendMessageW(m_hTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    ::SendMessageW(m_hTip, TTM_SETMAXTIPWIDTH, 0, 800);
}

// Names the same tool as Create, by the owner window, to show or hide it.
void CTrackingToolTip::TrackActivate(BOOL show)
{
    if (!m_hTip)
        return;
    TOOLINFOW ti;
    ti.uFlags = TTF_IDISHWND;
    if (UiLanguageIsRightToLeft())
        ti.uFlags |= TTF_RTLREADING;
    ti.hwnd = m_hOwner;
    ti.uId = reinterpret_cast<UINT_PTR>(m_hOwner);
    ::SendMessageW(m_hTip, TTM_TRACKACTIVATE, show, reinterpret_cast<LPARAM>(&ti));
}

// ---- CCustomMFCLinkCtrl -------------------------------------------------------------------------------------

CCustomMFCLinkCtrl::CCustomMFCLinkCtrl() { m_brBack.CreateSolidBrush(RGB(255, 255, 255)); }

// Releases the white background brush made in the constructor.
CCustomMFCLinkCtrl::~CCustomMFCLinkCtrl() { m_brBack.DeleteObject(); }

void CCustomMFCLinkCtrl::SetTextFont(CFont* font) { m_pTextFont = font; }

// An empty URL falls back to the control's text; the prefix is prepended in both cases.
BOOL CCustomMFCLinkCtrl::FollowLink()
{
    CString address = m_strURL;
    if (address.IsEmpty())
        GetWindowText(address);
    return platform::shell::OpenWithDefaultApplication(m_strPrefix + address);
}

// Nothing is drawn until SetTextFont has given a font. COLORREF stores blue in its low byte, so
// 0xFF0000 draws blue text on the white brush. The previous font is put back after drawing.
void CCustomMFCLinkCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!m_pTextFont || !dis || !dis->hDC)
        return;
    RECT rc = dis->rcItem;
    ::FillRect(dis->hDC, &rc, m_brBack);
    HGDIOBJ oldFont = ::SelectObject(dis->hDC, m_pTextFont->GetSafeHandle());
    ::SetTextColor(dis->hDC, 0xFF0000);
    ::SetBkMode(dis->hDC, TRANSPARENT);
    CString text;
    GetWindowText(text);
    ::DrawTextW(dis->hDC, text, text.GetLength(), &rc, DT_WORDBREAK);
    ::SelectObject(dis->hDC, oldFont);
}

// ---- check and radio buttons --------------------------------------------------------------------------------

namespace {

// The focus rectangle around the text and the box rectangle, shared by both kinds.
void DrawFocusAndBox(CButton& button, CDC* dc, int boxSize, BOOL focus, const DRAWITEMSTRUCT* dis, RECT& client,
                     RECT& box, RECT& textRc)
{
    CString text;
    button.GetWindowText(text);
    // The focus rectangle is drawn only on a full redraw of a focused control that does not hide
    // focus rectangles. It frames the text from its extent. With boxSize 14, text 60x16 and a
    // window 24 high, it runs from x 17 to 81 and from y 2 to 22.
    if (!(dis->itemState & ODS_NOFOCUSRECT) && (dis->itemAction & ODA_DRAWENTIRE) && focus) {
        RECT wr;
        button.GetWindowRect(&wr);
        SIZE extent{0, 0};
        ::GetTextExtentPoint32W(dc->GetSafeHdc(), text, text.GetLength(), &extent);
        const int h = wr.bottom - wr.top;
        RECT focusRc;
        focusRc.left = boxSize + 3;
        focusRc.right = boxSize + extent.cx + 7;
        focusRc.top = (h - extent.cy) / 2 - 2;
        focusRc.bottom = focusRc.top + extent.cy + 4;
        dc->DrawFocusRect(&focusRc);
    }
    button.GetClientRect(&client);
    textRc = client;
    textRc.left = client.left + boxSize + 5;
    // The box is centred vertically in the client area: with a height of 20 and a box of 14 it
    // starts at y 3. The text starts 5 pixels to the right of the box.
    box.left = client.left;
    box.top = (client.bottom - boxSize - client.top) / 2;
    box.right = boxSize;
    box.bottom = box.top + boxSize;
}

}  // namespace

void CMyCheckButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // Drawing goes to the DC held in m_pDC, not to dis->hDC, and nothing is drawn without one.
    if (!dis || !m_pDC)
        return;
    RECT client, box, textRc;
    DrawFocusAndBox(*this, m_pDC, m_nBoxSize, m_bFocus, dis, client, box, textRc);
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    m_pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColor = 0;
    if (disabled)
        oldColor = m_pDC->SetTextColor(0x7F7F7F);
    CString text;
    GetWindowText(text);
    ::DrawTextW(m_pDC->GetSafeHdc(), text, text.GetLength(), &textRc, DT_SINGLELINE | DT_VCENTER);
    if (disabled)
        m_pDC->SetTextColor(oldColor);
    // DFCS_BUTTONCHECK is zero, so the checked and inactive combinations still draw a check box.
    UINT state = DFCS_BUTTONCHECK;
    if (m_bChecked && disabled)
        state = DFCS_CHECKED | DFCS_INACTIVE;
    else if (m_bChecked)
        state = DFCS_CHECKED;
    else if (disabled)
        state = DFCS_INACTIVE;
    m_pDC->DrawFrameControl(&box, DFC_BUTTON, state);
}

// Draws like the check box, but with no grey text for the disabled state.
void CMyRadioButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis || !m_pDC)
        return;
    RECT client, box, textRc;
    DrawFocusAndBox(*this, m_pDC, m_nBoxSize, m_bFocus, dis, client, box, textRc);
    m_pDC->SetBkMode(TRANSPARENT);
    CString text;
    GetWindowText(text);
    ::DrawTextW(m_pDC->GetSafeHdc(), text, text.GetLength(), &textRc, DT_SINGLELINE | DT_VCENTER);
    m_pDC->DrawFrameControl(&box, DFC_BUTTON, m_bChecked ? (DFCS_BUTTONRADIO | DFCS_CHECKED) : DFCS_BUTTONRADIO);
    // The tab key reaches the checked member of a group.
    if (m_bChecked)
        ModifyStyle(0, WS_TABSTOP);
    else
        ModifyStyle(WS_TABSTOP, 0);
}
