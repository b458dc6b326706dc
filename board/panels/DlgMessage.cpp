/*
 * A warning message box that builds its dialog template in code, applies the UI language's font
 * and texts, draws the stock warning icon and brings itself to the front. Its text comes from the
 * kind held in m_nKind. Closing, OK and Cancel only hide the window instead of ending the dialog.
 */
#include "board/panels/DlgMessage.h"

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/DialogTemplate.h"

namespace {

void RegisterMessageTemplate()
{
    // The function-local static runs the lambda only on the first call, so the template is
    // registered at most once.
    static const bool registered = [] {
        using platform::window::DialogItemDesc;
        using platform::window::DialogTemplateDesc;
        DialogTemplateDesc box;
        box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
        box.cx = 332;
        box.cy = 85;
        DialogItemDesc ok;
        ok.className = L"Button";
        ok.id = IDOK;
        ok.text = L"OK";
        ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
        ok.x = 129;
        ok.y = 64;
        ok.cx = 72;
        ok.cy = 14;
        box.items.push_back(ok);
        DialogItemDesc text;
        text.className = L"Static";
        text.id = IDC_MESSAGE_TEXT;
        text.style = WS_CHILD | WS_VISIBLE;
        // The text starts at x 59 to leave the left strip for the icon that OnPaint draws at
        // 20,15.
        text.x = 59;
        text.y = 14;
        text.cx = 246;
        text.cy = 47;
        box.items.push_back(text);
        platform::window::RegisterDialogTemplate(IDD_MESSAGE, box);
        return true;
    }();
    (void)registered;
}

}  // namespace

// Registering in the constructor makes the template exist before the dialog is created from
// IDD_MESSAGE.
CDlgMessage::CDlgMessage(CWnd* parent) : CDialog(IDD_MESSAGE, parent) { RegisterMessageTemplate(); }

CDlgMessage::~CDlgMessage() = default;

void CDlgMessage::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDC_MESSAGE_TEXT, m_stcText);
}

int CDlgMessage::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

CString CDlgMessage::TextOfKind(int kind)
{
    // Kinds 1 and 2 add string 467 as a second line; any other kind gives an empty text.
    switch (kind) {
    case 0:
        return PanelText(396);
    case 1:
        return PanelText(466) + L"\r\n" + PanelText(467);
    case 2:
        return PanelText(464) + L"\r\n" + PanelText(467);
    default:
        return CString();
    }
}

void CDlgMessage::SetTexts()
{
    const CMgrLanguage* language = GetUiLanguage();
    // The language font is applied only when one is created; otherwise the template's font stays.
    if (language && language->UiFont.GetSafeHandle()) {
        SetFont(language->UiFont);
        m_stcText.SetFont(language->UiFont);
        m_btnOK.SetFont(language->UiFont);
    }
    SetWindowText(PanelText(517));
    m_stcText.SetWindowText(TextOfKind(m_nKind));
    CString ok;
    // The button keeps the template's "OK" unless the lookup succeeds with a non-empty string.
    if (language && language->Lookup(207, ok) && !ok.IsEmpty())
        m_btnOK.SetWindowText(ok);
}

BOOL CDlgMessage::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTexts();
    m_hIcon = ::LoadIconW(nullptr, IDI_WARNING);
    IMainDialogServices* actions = GetMainDialog();
    // Falls back to CenterWindow when there is no main dialog or it cannot center the box.
    if (!actions || !actions->CenterWindowOnToolBoxMonitor(m_hWnd))
        CenterWindow();
    ForceForeground(this);
    return TRUE;
}

void CDlgMessage::OnPaint()
{
    CPaintDC dc(this);
    if (m_hIcon)
        ::DrawIcon(dc.m_hDC, 20, 15, m_hIcon);
}

BOOL CDlgMessage::PreTranslateMessage(MSG* msg)
{
    // The low four bits of wParam are used by the system, so they are masked before comparing with
    // SC_CLOSE.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// Neither handler calls the base, so the dialog is never ended, only hidden.
void CDlgMessage::OnOK() { ShowWindow(SW_HIDE); }

void CDlgMessage::OnCancel() { ShowWindow(SW_HIDE); }
