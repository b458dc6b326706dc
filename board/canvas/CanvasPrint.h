// Printing of page pictures: the print sheet with its "Print Preview" button, the print job (one picture per
// sheet, fitted and centred), and the preview dialog that shows the pictures on paper of the printer's
// proportions. The print command of the main dialog renders the pictures and calls RunPrintDialogs.
#pragma once

#include <functional>
#include <vector>

#include "board/panels/CustomControls.h"
#include "board/services/DIB.h"
#include "platform/window/AfxDialog.h"
#include "platform/window/AfxPrintDialog.h"

// The main dialog's print members: the printer handles of the current command and the settings of the last
// Print or Apply of the run.
struct CPrintState {
    CPrintState() = default;
    ~CPrintState();
    CPrintState(const CPrintState&) = delete;
    CPrintState& operator=(const CPrintState&) = delete;
    // Frees the handles and takes new ones (either may be null).
    void Replace(HGLOBAL devMode, HGLOBAL devNames);

    HGLOBAL m_devMode = nullptr;
    HGLOBAL m_devNames = nullptr;
    DEVMODEW m_stored{};
    bool m_storedValid = false;
};

// Draws the picture into the target rectangle, as large as fits with its proportions, centred. FALSE when the
// stretch fails.
BOOL DrawPageFitted(HDC dc, CDIB& picture, RECT target);

class CSLWPrintDialog : public CPrintDialogEx {
public:
    static constexpr int kPreviewButtonId = 1448;
    static constexpr DWORD kFlags = 0x840104;

    explicit CSLWPrintDialog(CWnd* owner);
    ~CSLWPrintDialog() override;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    // Prints the chosen pages on the DC the sheet returned, then deletes the DC.
    void PrintPages();

    CWnd* m_pSheet = nullptr;
    CButton* m_pPreviewButton = nullptr;
    int m_previewRequested = 0;
    std::vector<CDIB*> m_pictures;  // not owned

    static CSLWPrintDialog* s_running;
    static WNDPROC s_previousSheetProc;
};

class CDlgPrintPreview : public CDialog {
public:
    static constexpr UINT kTemplateId = 155;
    static constexpr int kFirstButton = 1117;
    static constexpr int kButtons = 7;

    explicit CDlgPrintPreview(CWnd* parent = nullptr);

    void DoDataExchange(CDataExchange* dx) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnMoving(UINT side, LPRECT rect) override;
    void DrawPreviewPage(HDC dc, int index, RECT column, RECT paper);

    CCustomButton m_buttons[kButtons];
    CSLWPrintDialog* m_pPrintDialog = nullptr;
    int m_printableWidth = 0;
    int m_printableHeight = 0;
    RECT m_drawRect{0, 0, 0, 0};
    int m_zoomOut = 0;
    int m_firstPage = 0;
    int m_pagesPerView = 1;
    DEVMODEW m_printSettings{};
    bool m_printSettingsValid = false;
    RECT m_windowRect{0, 0, 0, 0};

private:
    int PageCount() const;
    void EnableButton(int id, BOOL enable);
};

// The printer's defaults, then the print sheet and the preview in turn until the user prints or leaves.
// `beforeEachSheet` runs before each sheet opens (the caller repaints its windows); `runPreview` runs the
// prepared preview and returns how it ended (by default DoModal).
void RunPrintDialogs(CWnd* owner, const std::vector<CDIB*>& pictures, CPrintState& state,
                     const std::function<void()>& beforeEachSheet = {},
                     const std::function<INT_PTR(CDlgPrintPreview&)>& runPreview = {});
