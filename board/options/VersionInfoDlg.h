// The "Version information" box: product name and version beside the application's picture, links to the
// licence in the user's language and to the privacy statement, on white with fonts of fixed pixel size.
#pragma once

#include <array>

#include "board/panels/CustomControls.h"
#include "platform/gdi/AfxGdi.h"
#include "platform/window/AfxDialog.h"

class CMgrSettingData;

namespace Gdiplus {
class Bitmap;
}

class CVersionInfoDlg : public CDialogEx {
public:
    // `settings` gives the language; without it the main dialog's settings do.
    explicit CVersionInfoDlg(CWnd* parent, CMgrSettingData* settings = nullptr);
    ~CVersionInfoDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    // Point sizes in tenths of title, copyright, version and button fonts for a screen of `dpi` (0 counts as 96):
    // they shrink as the dpi grows, so the texts keep their pixel size in the fixed-pixel box.
    static std::array<int, 4> FontPointSizes(int dpi);
    // "file:" + the licence text of the language under the program folder.
    static CString LicenceUrl(const CString& programFolder, const CString& language);

    // Set by the main dialog before DoModal: centre on the tool box's monitor.
    int m_nCenter = 0;
    // Ends in a separator; the program's folder unless a test sets another.
    CString m_strProgramFolder;
    CCustomMFCLinkCtrl m_lnkLicence;
    CCustomMFCLinkCtrl m_lnkOpenSource;
    CCustomMFCLinkCtrl m_lnkPrivacy;
    CFont m_fontTitle, m_fontCopyright, m_fontVersion, m_fontButton, m_fontLink;

protected:
    void OnPaint() override;
    void OnDestroy() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    HCURSOR OnQueryDragIcon() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    Gdiplus::Bitmap* m_pImage = nullptr;
    Gdiplus::Bitmap* m_pIcon = nullptr;
    CBrush m_brWhite;
    CMgrSettingData* m_pSettings;
};
