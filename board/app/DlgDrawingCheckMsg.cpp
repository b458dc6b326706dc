#include "board/app/DlgDrawingCheckMsg.h"

#include <algorithm>

#include "board/app/DlgDrawingWindow.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "board/services/UiLanguage.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/Display.h"
#include "platform/window/MenuBar.h"

namespace {

// The space between the centre and each of the Yes and No buttons.
constexpr int kButtonGap = 30;
constexpr POINT kIconPosition{20, 15};

struct KindTexts {
    TextId message;  // 0: the caller's text
    TextId ok;
};

KindTexts TextsOf(int kind)
{
    switch (kind) {
    case CDlgDrawingCheckMsg::kMultiUserOff: return {397, 207};
    case CDlgDrawingCheckMsg::kRecordingCompleted: return {0, 207};
    case CDlgDrawingCheckMsg::kAudioNotSupported: return {452, 207};
    case CDlgDrawingCheckMsg::kDisplayChanged: return {466, 207};
    default: return {235, 205};
    }
}

LPCWSTR IconOf(int kind)
{
    switch (kind) {
    case CDlgDrawingCheckMsg::kMultiUserOff:
    case CDlgDrawingCheckMsg::kRecordingCompleted: return IDI_INFORMATION;
    case CDlgDrawingCheckMsg::kDisplayChanged: return IDI_WARNING;
    default: return IDI_QUESTION;
    }
}

}  // namespace

CDlgDrawingCheckMsg::CDlgDrawingCheckMsg(CWnd* parent) : CDialog(kTemplateId, parent)
{
    RegisterDrawingWindowResources();
}

CDlgDrawingCheckMsg::~CDlgDrawingCheckMsg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgDrawingCheckMsg::Create(CWnd* parent)
{
    return CDialog::Create(kTemplateId, parent);
}

void CDlgDrawingCheckMsg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kCheckBoxId, m_chkDontShow);
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, kNoButtonId, m_btnNo);
}

int CDlgDrawingCheckMsg::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialog::OnCreate(cs);
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

LPCWSTR CDlgDrawingCheckMsg::RegistryValueName(int kind)
{
    switch (kind) {
    case kMultiUserOff: return L"ShowMultiUserOffMessage";
    case kAutoScreenClear: return L"ShowAutoScreenClearOffMessage";
    case kRecordingCompleted: return L"ShowScreenRecordedCompletionMessage";
    case kAudioNotSupported: return L"AudioNotSupportMessage";
    case kDisplayChanged: return L"MultiDisplayChangeMessage";
    default: return L"ShowScreenClearOffMessage";
    }
}

bool CDlgDrawingCheckMsg::IsQuestion(int kind)
{
    return kind != kMultiUserOff && kind != kRecordingCompleted && kind != kAudioNotSupported &&
           kind != kDisplayChanged;
}

BOOL CDlgDrawingCheckMsg::IsStoredOff()
{
    int value = 0;
    return ReadStoredValue(value) && value == 1;
}

BOOL CDlgDrawingCheckMsg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hIcon = ::LoadIconW(nullptr, IconOf(m_nKind));
    if (IsQuestion(m_nKind))
        ::EnableMenuItem(::GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    if (IsStoredOff()) {
        // Asked not to show it again: it ends unseen.
        m_bSuppressed = TRUE;
        EndDialog(0);
        return TRUE;
    }
    SetTexts();
    return TRUE;
}

void CDlgDrawingCheckMsg::SetTexts()
{
    m_bTextsSet = TRUE;
    if (const CMgrLanguage* language = GetUiLanguage(); language && language->UiFont.GetSafeHandle()) {
        SetFont(language->UiFont.GetSafeHandle(), FALSE);
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(language->UiFont.GetSafeHandle()), FALSE);
    }
    SetWindowText(PanelText(517).GetString());
    const KindTexts texts = TextsOf(m_nKind);
    CString message;
    if (m_nKind == kRecordingCompleted)
        message = m_strMessage;
    else if (m_nKind == kDisplayChanged)
        message = PanelText(466) + L"\r\n" + PanelText(467);
    else
        message = PanelText(texts.message);
    SetDlgItemText(kMessageId, message.GetString());
    m_chkDontShow.SetWindowText(PanelText(234).GetString());
    m_btnOK.SetWindowText(PanelText(texts.ok).GetString());
    m_btnNo.SetWindowText(PanelText(206).GetString());
    m_chkDontShow.SetCheck(BST_UNCHECKED);
    LayoutButtons();
    PlaceDialog();
    m_btnCancel.ShowWindow(SW_HIDE);
    ForceForeground(this);
}

void CDlgDrawingCheckMsg::LayoutButtons()
{
    RECT client{}, ok{};
    GetClientRect(&client);
    m_btnOK.GetWindowRect(&ok);
    ScreenToClient(&ok);
    const int width = ok.right - ok.left;
    const int height = ok.bottom - ok.top;
    const int clientWidth = client.right - client.left;
    if (!IsQuestion(m_nKind)) {
        m_btnNo.ShowWindow(SW_HIDE);
        m_btnOK.MoveWindow((clientWidth - width) / 2, ok.top, width, height);
        return;
    }
    m_btnOK.MoveWindow(clientWidth / 2 - width - kButtonGap, ok.top, width, height);
    m_btnNo.MoveWindow(clientWidth / 2 + kButtonGap, ok.top, width, height);
}

void CDlgDrawingCheckMsg::PlaceDialog()
{
    IMainDialogServices* main = GetMainDialog();
    if (m_nKind == kAudioNotSupported)
        return;
    if (m_nKind == kScreenClear && m_pPosition) {
        RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        if (main)
            main->GetScreenRect(&area);
        RECT window{};
        GetWindowRect(&window);
        const int width = window.right - window.left;
        const int height = window.bottom - window.top;
        // The whole dialog inside the area; its left and top edges win when it is larger.
        const int x = std::max<int>(area.left, std::min<int>(m_pPosition->x, area.right - width));
        const int y = std::max<int>(area.top, std::min<int>(m_pPosition->y, area.bottom - height));
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (main && main->CenterWindowOnToolBoxMonitor(m_hWnd))
        return;
    RECT window{};
    GetWindowRect(&window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    SetWindowPos(nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDlgDrawingCheckMsg::ShowNotice()
{
    if (!m_hWnd)
        return FALSE;
    if (IsStoredOff()) {
        m_bSuppressed = TRUE;
        ShowWindow(SW_HIDE);
        return FALSE;
    }
    m_bSuppressed = FALSE;
    if (!m_bTextsSet)
        SetTexts();
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CDlgDrawingCheckMsg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // A modeless notice whose value says not to show it again stays hidden, however it is shown.
    if (show && !m_bModal && IsStoredOff()) {
        m_bSuppressed = TRUE;
        ShowWindow(SW_HIDE);
    } else if (show && !m_bTextsSet) {
        SetTexts();
    }
}

LRESULT CDlgDrawingCheckMsg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CDlgDrawingCheckMsg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
        EndDialog(IDNO);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CDlgDrawingCheckMsg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kNoButtonId) {
        EndDialog(IDNO);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgDrawingCheckMsg::OnOK()
{
    StoreAndEnd(IsQuestion(m_nKind) ? IDYES : IDOK);
}

void CDlgDrawingCheckMsg::OnCancel()
{
    // Esc answers a notice like OK; a question needs Yes or No.
    if (!IsQuestion(m_nKind))
        StoreAndEnd(IDOK);
}

void CDlgDrawingCheckMsg::StoreAndEnd(int result)
{
    WriteStoredValue(m_chkDontShow.m_hWnd && m_chkDontShow.GetCheck() == BST_CHECKED ? 1 : 0);
    EndDialog(result);
}

void CDlgDrawingCheckMsg::OnPaint()
{
    CPaintDC dc(this);
    if (m_hIcon)
        ::DrawIcon(dc.GetSafeHdc(), kIconPosition.x, kIconPosition.y, m_hIcon);
}

BOOL CDlgDrawingCheckMsg::OnHelpInfo(HELPINFO*)
{
    return TRUE;
}

BOOL CDlgDrawingCheckMsg::ReadStoredValue(int& value)
{
    return CRegistryAccess(HKEY_CURRENT_USER, SLW_SETTINGS_KEY).ReadDWord(RegistryValueName(m_nKind), value);
}

BOOL CDlgDrawingCheckMsg::WriteStoredValue(int value)
{
    return CRegistryAccess(HKEY_CURRENT_USER, SLW_SETTINGS_KEY).WriteDWord(RegistryValueName(m_nKind), value);
}
