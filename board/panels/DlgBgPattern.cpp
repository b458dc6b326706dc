/*
 * Builds the background-choice dialog in memory and runs it. One fixed table ties each button's
 * control id to a PNG resource, a background kind, a plain-page colour and a tooltip text. That
 * same table lays out the template, loads the pictures, sets the tooltips and resolves a click.
 * The template is registered by the first construction; OnInitDialog then re-places every button
 * in pixels, sizes the window and centres it. A click hands the entry's kind and colour to the
 * main dialog, which applies them.
 */
#include "board/panels/DlgBgPattern.h"

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"

namespace {

// The rows come in table order: three rows of six, each starting with its plain-colour entry, then
// the row of three source buttons. The layout code starts a new row at pictures 885, 873 and 865,
// so reordering the table changes the grid.
constexpr CDlgBgPattern::Entry kEntries[] = {
    {1001, 879, 0, 0xFFFFFFFF, 178}, {1002, 878, 1, 0, 497},  {1003, 880, 2, 0, 500},
    {1004, 877, 3, 0, 503},          {1005, 875, 4, 0, 506},  {1011, 876, 5, 0, 509},
    {1012, 885, 0, 0xFF000000, 179}, {1013, 884, 6, 0, 498},  {1014, 886, 7, 0, 501},
    {1015, 883, 8, 0, 504},          {1016, 881, 9, 0, 507},  {1017, 882, 10, 0, 510},
    {1140, 873, 0, 0xFF05300A, 180}, {1141, 872, 11, 0, 499}, {1142, 874, 12, 0, 502},
    {1143, 871, 13, 0, 505},         {1144, 869, 14, 0, 508}, {1145, 870, 15, 0, 511},
    {1146, 865, 16, 0, 183},         {1147, 867, 17, 0, 126}, {1148, 863, 18, 0, 127},
};

// These are the three source buttons, drawn wider than the pattern buttons.
bool IsSource(int picture) { return picture == 865 || picture == 867 || picture == 863; }

void RegisterBgPatternTemplate()
{
    // The static lambda runs only on the first call, so later constructions register nothing
    // again.
    static const bool registered = [] {
        using platform::window::DialogItemDesc;
        using platform::window::DialogTemplateDesc;
        DialogTemplateDesc box;
        box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
        box.caption = L"Whiteboard bg pattern select";
        box.cx = 302;
        box.cy = 240;
        // The template's grid in dialog units; OnInitDialog places the buttons in pixels.
        short x = 28;
        short y = 26;
        for (const CDlgBgPattern::Entry& e : kEntries) {
            // In dialog units, the rows start at y 26, 64 and 102 and the source row at 176, each
            // back at x 28. A pattern button advances x by 42 and a source button by 82.
            if (e.picture == 885 || e.picture == 873) {
                x = 28;
                y = static_cast<short>(y + 38);
            } else if (e.picture == 865) {
                x = 28;
                y = static_cast<short>(y + 74);
            }
            DialogItemDesc button;
            button.className = L"Button";
            button.id = e.control;
            button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_BITMAP;
            button.x = x;
            button.y = y;
            button.cx = IsSource(e.picture) ? 81 : 36;
            button.cy = IsSource(e.picture) ? 32 : 33;
            box.items.push_back(button);
            x = static_cast<short>(x + (IsSource(e.picture) ? 82 : 42));
        }
        DialogItemDesc label;
        label.className = L"Static";
        label.id = IDC_BG_PATTERN_LABEL;
        label.style = WS_CHILD | WS_VISIBLE;
        label.x = 28;
        label.y = 162;
        label.cx = 242;
        label.cy = 9;
        box.items.push_back(label);
        platform::window::RegisterDialogTemplate(IDD_BG_PATTERN, box);
        return true;
    }();
    (void)registered;
}

}  // namespace

CDlgBgPattern::CDlgBgPattern(CWnd* parent) : CDialog(IDD_BG_PATTERN, parent) { RegisterBgPatternTemplate(); }

// The window is destroyed before the bitmaps, so no button still shows a picture when it is
// deleted.
CDlgBgPattern::~CDlgBgPattern()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    for (HBITMAP bitmap : m_bitmaps)
        ::DeleteObject(bitmap);
}

const CDlgBgPattern::Entry* CDlgBgPattern::FindEntry(int control)
{
    for (const Entry& e : kEntries)
        if (e.control == control)
            return &e;
    return nullptr;
}

void CDlgBgPattern::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BG_PATTERN_LABEL, m_stcLabel);
}

int CDlgBgPattern::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

BOOL CDlgBgPattern::OnInitDialog()
{
    CDialog::OnInitDialog();
    int x = 42;
    int y = 42;
    for (const Entry& e : kEntries) {
        CWnd* button = GetDlgItem(e.control);
        if (!button)
            continue;
        Gdiplus::Bitmap* picture = nullptr;
        // A failed load may still have allocated a picture; deleting a null pointer does nothing.
        if (!LoadPngResource(e.picture, &picture) || !picture) {
            delete picture;
            continue;
        }
        HBITMAP bitmap = nullptr;
        // GDI+ composes transparent pixels over the given background colour when it makes the GDI
        // bitmap.
        picture->GetHBITMAP(Gdiplus::Color(0xFF010101), &bitmap);
        delete picture;
        if (bitmap) {
            // The bitmap is kept so the destructor can delete it; the button only displays it.
            m_bitmaps.push_back(bitmap);
            button->SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
        }
        // These are the same row breaks as the template, in pixels: rows at y 42, 105 and 168 and
        // the source row at 290. Pattern buttons are 54 by 54 and spaced 63 apart; source buttons
        // are 122 by 52 and spaced 123 apart.
        if (e.picture == 885 || e.picture == 873) {
            x = 42;
            y += 63;
        } else if (e.picture == 865) {
            x = 42;
            y += 122;
        }
        const bool source = IsSource(e.picture);
        button->SetWindowPos(nullptr, x, y, source ? 122 : 54, source ? 52 : 54, SWP_NOZORDER | SWP_NOACTIVATE);
        x += source ? 123 : 63;
    }
    if (CWnd* label = GetDlgItem(IDC_BG_PATTERN_LABEL))
        label->SetWindowPos(nullptr, 42, 264, 363, 14, SWP_NOZORDER | SWP_NOACTIVATE);
    SetTexts();
    // The client area is fixed at 453 by 386 pixels; AdjustWindowRectEx turns that into the outer
    // size for the current styles.
    RECT rc{0, 0, 453, 386};
    ::AdjustWindowRectEx(&rc, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    IMainDialogServices* actions = GetMainDialog();
    // The dialog centres itself on its parent when there is no main dialog or the monitor centring
    // fails.
    if (!actions || !actions->CenterWindowOnToolBoxMonitor(m_hWnd))
        CenterWindow();
    return TRUE;
}

void CDlgBgPattern::SetTexts()
{
    if (const CMgrLanguage* language = GetUiLanguage(); language && language->UiFont.GetSafeHandle()) {
        SetFont(language->UiFont);
        m_stcLabel.SetFont(language->UiFont);
    }
    SetWindowText(PanelText(124));
    m_stcLabel.SetWindowText(PanelText(523));
    // The tooltip control is created once; SetTexts can run again and then only adds the tools.
    if (!m_toolTip.m_hWnd)
        m_toolTip.Create(this);
    for (const Entry& e : kEntries)
        if (CWnd* button = GetDlgItem(e.control))
            m_toolTip.AddTool(button, PanelText(e.text));
}

void CDlgBgPattern::OnOK() {}

BOOL CDlgBgPattern::OnHelpInfo(HELPINFO*) { return TRUE; }

BOOL CDlgBgPattern::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // The range spans every entry's id. An id inside it that is not in the table, 1006 for
    // example, is still consumed with no action.
    if (id >= 1001 && id <= 1148) {
        if (const Entry* e = FindEntry(id))
            if (IMainDialogServices* actions = GetMainDialog())
                actions->ApplyBackgroundChoice(this, e->kind, e->color);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgBgPattern::PreTranslateMessage(MSG* msg)
{
    // The low four bits of a system command are masked off before comparing. A close this way ends
    // the dialog with IDCANCEL.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The tooltip control sees the buttons' mouse traffic only when it is relayed here.
    if ((msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP) &&
        m_toolTip.m_hWnd)
        m_toolTip.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CDlgBgPattern::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCRBUTTONDOWN || message == WM_NCRBUTTONUP) {
        // The frame's menu only on the desktop screen.
        IMainDialogServices* actions = GetMainDialog();
        // Without a main dialog the frame's right-click is swallowed as well.
        if (!actions || actions->GetScreenKind() != 0)
            return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
