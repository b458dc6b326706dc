// The "Select background" dialog: a picture button per page background (three plain colours, five line patterns
// in each of three colours) and three for the desktop, an image file and the camera. Each press applies its
// background at once through the main dialog; Enter does not close the dialog, Esc and the system close do.
#pragma once

#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/window/AfxControls.h"
#include "platform/window/AfxDialog.h"

inline constexpr UINT IDD_BG_PATTERN = 156;
inline constexpr int IDC_BG_PATTERN_LABEL = 1149;

class CDlgBgPattern : public CDialog {
public:
    struct Entry {
        int control;
        int picture;
        int kind;
        DWORD color;  // ARGB, kind 0 only
        int text;     // tooltip
    };

    explicit CDlgBgPattern(CWnd* parent = nullptr);
    ~CDlgBgPattern() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SetTexts();
    // The table entry of a control; null when the control is not one of the dialog's buttons.
    static const Entry* FindEntry(int control);

    CToolTipCtrl m_toolTip;
    CStatic m_stcLabel;

private:
    std::vector<HBITMAP> m_bitmaps;  // the buttons' pictures, freed with the dialog
};
