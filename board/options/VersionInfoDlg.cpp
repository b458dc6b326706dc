/*
 * Runs the version box. The constructor makes sure the template is registered. OnInitDialog fills
 * in the texts, scales the child controls, fixes the window at 660 by 360 pixels, and sets the
 * fonts and link targets. OnPaint paints white around the controls and draws the picture. Fonts
 * made in OnInitDialog are released in OnDestroy and the two bitmaps in the destructor. Close
 * requests reach OnCancel through OnSysCommand when sent and through PreTranslateMessage when
 * posted, and the one push button ends the box through OnCommand.
 */
#include "board/options/VersionInfoDlg.h"

#include <cmath>

#include "board/options/DlgOptPages.h"
#include "board/options/DlgUserConsentConfirmation.h"
#include "board/options/OptionTemplates.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AppMessageBox.h"
#include "board/services/DpiPlacement.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/AfxWindowDC.h"

namespace {

// The screen's vertical logical dpi, or 96 when no screen device context can be had.
int ScreenDpi()
{
    HDC dc = ::GetDC(nullptr);
    const int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ::ReleaseDC(nullptr, dc);
    return dpi;
}

// The settings passed in win, then the main dialog's settings; with neither, the language is "EN".
CString CurrentLanguage(CMgrSettingData* settings)
{
    IMainDialogServices* main = GetMainDialog();
    if (!settings && main)
        settings = main->GetSettings();
    return settings ? settings->Language : CString(L"EN");
}

}  // namespace

// Registering here, before DoModal looks up IDD_VERSION_INFO, ensures the template exists
// whichever code opens the box first. The icon from resource 128 is drawn only while the box is
// minimised.
CVersionInfoDlg::CVersionInfoDlg(CWnd* parent, CMgrSettingData* settings)
    : CDialogEx(IDD_VERSION_INFO, parent), m_pSettings(settings)
{
    RegisterOptionTemplates();
    GetModuleFolder(m_strProgramFolder);
    LoadPngResource(128, &m_pIcon);
}

CVersionInfoDlg::~CVersionInfoDlg()
{
    delete m_pImage;
    delete m_pIcon;
}

// At 96 dpi f is 1, so 220 gives floor(220 / 3 * 2.2) = 161, 100 gives 73, 140 gives 102 and 120
// gives 88. At 192 dpi f is 0.5 and the title size becomes 80. A negative dpi would make f
// negative, so f falls back to 1.
std::array<int, 4> CVersionInfoDlg::FontPointSizes(int dpi)
{
    double f = 96.0 / (dpi == 0 ? 96 : dpi);
    if (f <= 0)
        f = 1.0;
    std::array<int, 4> sizes{};
    const int n[4] = {220, 100, 140, 120};
    for (int i = 0; i < 4; ++i)
        sizes[static_cast<size_t>(i)] = static_cast<int>(std::floor(f * n[i] / 3 * 2.2));
    return sizes;
}

// For a folder F and language "JA" the result is "file:" + F + "License/JA/License.txt"; F has to
// end in its own separator.
CString CVersionInfoDlg::LicenceUrl(const CString& programFolder, const CString& language)
{
    return CString(L"file:") + programFolder + L"License/" + language + L"/License.txt";
}

void CVersionInfoDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    // 2484 is created hidden, but binding it still makes it a link control that the dialog can
    // reach.
    DDX_Control(dx, 2485, m_lnkLicence);
    DDX_Control(dx, 2484, m_lnkOpenSource);
    DDX_Control(dx, 2483, m_lnkPrivacy);
}

void CVersionInfoDlg::PreSubclassWindow()
{
    CDialogEx::PreSubclassWindow();
    // The same mirroring as in OnCreate, applied on whichever of the two calls the window passes
    // through.
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
}

int CVersionInfoDlg::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CDialogEx::OnCreate(cs);
    if (UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

BOOL CVersionInfoDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // The picture is reloaded on every initialisation, and the one loaded earlier is dropped
    // first.
    delete m_pImage;
    m_pImage = nullptr;
    LoadPngResource(974, &m_pImage);
    const CString language = CurrentLanguage(m_pSettings);
    const CString privacy = CDlgUserConsentConfirmation::PrivacyStatementPath(m_strProgramFolder, language);

    SetWindowText(PanelText(209));
    if (CWnd* w = GetDlgItem(2486))
        w->SetWindowText(L"Slatewise");
    if (CWnd* w = GetDlgItem(2487))
        w->SetWindowText(L"Version 5.20");
    if (CWnd* w = GetDlgItem(2488))
        w->SetWindowText(L"Copyright (C) Tarsel Varno Corporation. All rights reserved.");
    m_lnkPrivacy.SetWindowText(PanelText(589));
    // The licence link shows its file name.
    m_lnkLicence.SetWindowText(L"License.txt");
    if (CWnd* w = GetDlgItem(2482))
        w->SetWindowText(PanelText(207));

    // All children are gathered before any is scaled, so the scaling never runs inside the sibling
    // walk.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children)
        ScaleChildWindowToDpi(child);
    // A fixed pixel size; this is why FontPointSizes shrinks the point sizes as the dpi grows.
    SetWindowPos(nullptr, 0, 0, 660, 360, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    const auto sizes = FontPointSizes(ScreenDpi());
    m_fontTitle.CreatePointFont(sizes[0], L"Yu Gothic UI");
    m_fontCopyright.CreatePointFont(sizes[1], L"Yu Gothic UI");
    m_fontVersion.CreatePointFont(sizes[2], L"Yu Gothic UI");
    m_fontButton.CreatePointFont(sizes[3], L"Yu Gothic UI");
    LOGFONTW lf{};
    // The link font is the version font plus underline; it is created only if the version font's
    // LOGFONT can be read.
    if (::GetObjectW(m_fontVersion.GetSafeHandle(), sizeof(lf), &lf)) {
        lf.lfUnderline = TRUE;
        m_fontLink.CreateFontIndirect(&lf);
    }
    if (CWnd* w = GetDlgItem(2486))
        w->SetFont(static_cast<HFONT>(m_fontTitle.GetSafeHandle()));
    if (CWnd* w = GetDlgItem(2487))
        w->SetFont(static_cast<HFONT>(m_fontVersion.GetSafeHandle()));
    m_lnkLicence.SetTextFont(&m_fontLink);
    m_lnkPrivacy.SetTextFont(&m_fontLink);
    // Mid(5) drops the five characters of "file:" from LicenceUrl and SetURLPrefix puts them back,
    // so the link holds the path and the scheme apart. The privacy path gets an empty prefix.
    m_lnkLicence.SetURL(LicenceUrl(m_strProgramFolder, language).Mid(5));
    m_lnkLicence.SetURLPrefix(L"file:");
    m_lnkPrivacy.SetURL(privacy);
    m_lnkPrivacy.SetURLPrefix(L"");
    if (CWnd* w = GetDlgItem(2488))
        w->SetFont(static_cast<HFONT>(m_fontCopyright.GetSafeHandle()));
    if (CWnd* w = GetDlgItem(2482))
        w->SetFont(static_cast<HFONT>(m_fontButton.GetSafeHandle()));
    m_brWhite.CreateSolidBrush(RGB(255, 255, 255));
    // A non-zero m_nCenter first tries the tool box's monitor. With no main dialog, or if that
    // call fails, the box is centred by CenterWindow.
    if (m_nCenter) {
        IMainDialogServices* main = GetMainDialog();
        if (!main || !main->CenterWindowOnToolBoxMonitor(m_hWnd))
            CenterWindow();
    }
    return TRUE;
}

void CVersionInfoDlg::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    // Minimised, the client is filled white and the 32 by 32 icon is centred; a 36 by 36 client
    // puts it at (2, 2).
    if (IsIconic()) {
        ::FillRect(dc.GetSafeHdc(), &client, m_brWhite.GetSafeHandle() ? static_cast<HBRUSH>(m_brWhite) : nullptr);
        if (m_pIcon) {
            Gdiplus::Graphics g(dc.GetSafeHdc());
            g.DrawImage(m_pIcon, (client.right - 32) / 2, (client.bottom - 32) / 2, 32, 32);
        }
        return;
    }
    if (m_brWhite.GetSafeHandle())
        FillAroundChildren(m_hWnd, dc.GetSafeHdc(), m_brWhite);
    if (m_pImage) {
        if (UiLanguageIsRightToLeft()) {
            // The mirrored window would flip the picture into place at the far side; draw it flipped into the
            // same square instead.
            ::SetLayout(dc.GetSafeHdc(), 0);
            Gdiplus::Graphics g(dc.GetSafeHdc());
            // 78 is 30 plus 48. With the DC's mirroring turned off by SetLayout(0), the negative
            // width draws leftward from the square's right edge, which mirrors the picture inside
            // x 30 to 78.
            g.DrawImage(m_pImage, 78, 46, -48, 48);
        } else {
            Gdiplus::Graphics g(dc.GetSafeHdc());
            g.DrawImage(m_pImage, 30, 46, 48, 48);
        }
    }
}

HBRUSH CVersionInfoDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // Static texts get a transparent background over the white brush so they match the white
    // painted in OnPaint; other controls, or a missing brush, fall back to the base class.
    if (ctlColor == CTLCOLOR_STATIC && m_brWhite.GetSafeHandle()) {
        if (dc)
            ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
        return m_brWhite;
    }
    return CDialogEx::OnCtlColor(dc, wnd, ctlColor);
}

HCURSOR CVersionInfoDlg::OnQueryDragIcon() { return nullptr; }

void CVersionInfoDlg::OnDestroy()
{
    // The fonts are GDI objects created in OnInitDialog; deleting them as the window goes leaves
    // the CFont members empty for a later showing.
    CDialogEx::OnDestroy();
    for (CFont* font : {&m_fontTitle, &m_fontCopyright, &m_fontVersion, &m_fontButton, &m_fontLink})
        font->DeleteObject();
}

BOOL CVersionInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // 2482 is the box's only push button, and it ends the box with OnOK.
    if (LOWORD(wParam) == 2482) {
        OnOK();
        return TRUE;
    }
    return CDialogEx::OnCommand(wParam, lParam);
}

void CVersionInfoDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // The close box and the main dialog's exit path (a sent SC_CLOSE) end the box.
    if ((id & 0xFFF0) == SC_CLOSE) {
        OnCancel();
        return;
    }
    CDialogEx::OnSysCommand(id, lParam);
}

BOOL CVersionInfoDlg::PreTranslateMessage(MSG* msg)
{
    // A posted close command reaches the message loop and is handled here before dispatch; sent
    // ones bypass the loop and arrive at OnSysCommand.
    if (msg && msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
        OnCancel();
        return TRUE;
    }
    return CDialogEx::PreTranslateMessage(msg);
}
