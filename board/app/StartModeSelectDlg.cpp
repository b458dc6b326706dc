/*
 * Shows the first-start chooser between desktop annotation and whiteboard from a dialog template
 * built in memory. The constructor registers that template, once per process, before the dialog
 * can be created. OnInitDialog then fills in the language texts, scales the controls and the
 * window, builds the fonts, and pins the hint to the bottom. Each choice button stores 1 or 2 in
 * m_nChoice and ends with IDOK. Other commands go to the base class, which leaves m_nChoice at 0.
 */
#include "board/app/StartModeSelectDlg.h"

#include "board/services/DpiPlacement.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"

void RegisterStartModeTemplate()
{
    // The static is initialised once, so later calls do not register the template again. The
    // coordinates below are dialog units.
    static const bool done = [] {
        platform::window::DialogTemplateDesc d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        d.cx = 366;
        d.cy = 150;
        auto item = [&](LPCWSTR cls, int id, DWORD style, short x, short y, short cx, short cy) {
            d.items.push_back(platform::window::ChildItem(cls, id, style, x, y, cx, cy));
        };
        item(L"Static", CStartModeSelectDlg::kTitleText, SS_CENTER, 10, 14, 346, 20);
        item(L"Button", CStartModeSelectDlg::kDesktopButton, BS_PUSHBUTTON | WS_TABSTOP, 30, 50, 145, 50);
        item(L"Button", CStartModeSelectDlg::kWhiteboardButton, BS_PUSHBUTTON | WS_TABSTOP, 191, 50, 145, 50);
        item(L"Static", CStartModeSelectDlg::kHintText, SS_CENTER, 10, 118, 346, 20);
        platform::window::RegisterDialogTemplate(CStartModeSelectDlg::kTemplateId, d);
        return true;
    }();
    (void)done;
}

CStartModeSelectDlg::CStartModeSelectDlg(CWnd* parent) : CDialogEx(kTemplateId, parent)
{
    RegisterStartModeTemplate();
    m_hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(128));
}

int CStartModeSelectDlg::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialogEx::OnCreate(cs);
    if (result == -1)
        return -1;
    // The layout is mirrored at creation for right-to-left UI languages, before the controls are
    // filled in.
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return 0;
}

BOOL CStartModeSelectDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // WPARAM 1 sets the big icon and 0 sets the small one.
    SendMessage(WM_SETICON, 1, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(m_hIcon));
    const CMgrLanguage* language = GetUiLanguage();
    // Without a UI language every text is empty, so the dialog still opens.
    auto text = [&](TextId id) { return language ? GetLangText(*language, id) : CString(); };
    SetWindowText(text(517));
    SetDlgItemText(kDesktopButton, text(584).Str().c_str());
    SetDlgItemText(kWhiteboardButton, text(475).Str().c_str());
    SetDlgItemText(kTitleText, text(585).Str().c_str());
    SetDlgItemText(kHintText, text(586).Str().c_str());
    for (int id : {kTitleText, kDesktopButton, kWhiteboardButton, kHintText})
        if (CWnd* c = GetDlgItem(id))
            ScaleChildWindowToDpi(c->m_hWnd);
    // The size is in pixels and is applied after the controls are scaled. The window keeps its
    // position.
    SetWindowPos(nullptr, 0, 0, 550, 280, SWP_NOMOVE | SWP_NOZORDER);
    HDC screen = ::GetDC(nullptr);
    // If the screen DC cannot be had, 96 dpi is assumed.
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    // CreatePointFont takes tenths of a point. At 96 dpi the big font is 150/3*2.2 = 110 (11 pt)
    // and the small one is 88. At 144 dpi the scale is 0.667, so the big font becomes 73.
    double scale = 96.0 / (dpi ? dpi : 96);
    if (scale <= 0)
        scale = 1;
    m_fontBig.CreatePointFont(static_cast<int>(scale * 150 / 3 * 2.2), L"Yu Gothic UI");
    m_fontSmall.CreatePointFont(static_cast<int>(scale * 120 / 3 * 2.2), L"Yu Gothic UI");
    for (int id : {kTitleText, kDesktopButton, kWhiteboardButton})
        if (CWnd* c = GetDlgItem(id))
            c->SetFont(static_cast<HFONT>(m_fontBig.GetSafeHandle()));
    if (CWnd* hint = GetDlgItem(kHintText)) {
        hint->SetFont(static_cast<HFONT>(m_fontSmall.GetSafeHandle()));
        RECT client;
        GetClientRect(&client);
        RECT r;
        hint->GetWindowRect(&r);
        ScreenToClient(&r);
        // The hint keeps its height and left edge, and its top is set to client.bottom − height so
        // it sits on the bottom edge.
        const int h = r.bottom - r.top;
        hint->SetWindowPos(nullptr, r.left, client.bottom - h, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return TRUE;
}

BOOL CStartModeSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the control id.
    switch (LOWORD(wParam)) {
    case kDesktopButton:
        OnDesktopAnnotation();
        return TRUE;
    case kWhiteboardButton:
        OnWhiteboard();
        return TRUE;
    default:
        return CDialogEx::OnCommand(wParam, lParam);
    }
}

void CStartModeSelectDlg::OnDesktopAnnotation()
{
    m_nChoice = 1;
    EndDialog(IDOK);
}

void CStartModeSelectDlg::OnWhiteboard()
{
    m_nChoice = 2;
    EndDialog(IDOK);
}
