// The tool box's panel for everything that is not a drawing tool: documents, camera, magnifier, spotlight and
// shade, settings, keyboard, paste, capture, help, and the recent-files menu. Three layouts: the whiteboard (0),
// the narrow whiteboard tool boxes with Save and Capture (1), and the desktop and mouse modes (2) without the
// document buttons but with Help.
#pragma once

#include "board/panels/CustomControls.h"
#include "board/panels/DlgToolBoxBase.h"
#include "platform/window/AfxMenu.h"

class CAppMessageBox;
class CMgrRecentData;
class CMgrSettingData;

class CDlgOtherTools : public CDlgToolBoxBase {
public:
    // Commands of the panel's buttons.
    static constexpr int kNew = 107;
    static constexpr int kOpen = 108;
    static constexpr int kSave = 109;
    static constexpr int kCamera = 118;
    static constexpr int kMagnifier = 121;
    static constexpr int kSpotlight = 122;
    static constexpr int kShade = 123;
    static constexpr int kPrint = 126;
    static constexpr int kSettings = 127;
    static constexpr int kKeyboard = 130;
    static constexpr int kCapture = 131;
    static constexpr int kPaste = 135;
    static constexpr int kHelp = 137;
    static constexpr int kExport = 139;
    static constexpr int kRecentFiles = 140;
    // Items of the recent-files menu: the placeholder, Clear History, then one per listed file.
    static constexpr UINT kMenuNone = 32773;
    static constexpr UINT kMenuClearHistory = 32774;
    static constexpr UINT kMenuFirstFile = 32775;
    static constexpr UINT kMenuLastFile = 32784;
    // A click passed on by the tray menu (wParam: the command).
    static constexpr UINT WM_OTHERTOOLS_CLICK = WM_APP + 1;

    CDlgOtherTools();
    ~CDlgOtherTools() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Grid position (column 0..3, row 0..3) of a button in a layout; FALSE when the layout has no such button.
    static BOOL GridCell(int layout, int id, int* column, int* row);
    // Where a caption goes for a grid cell at a size.
    static RECT CaptionBox(int size, int column, int row);
    // The menu text of a recent file: its name, cut to 17 characters and "..." beyond 20.
    static CString MenuTextOf(const CString& path);
    // Kind of StartDocument for a path: 1 the board's own documents, 2 a file for its own application.
    static int DocumentKindOf(const CString& path);
    void BuildRecentMenu();
    // Shows the panel in its current layout and size (as the main dialog does at each opening).
    void ApplyLayout();

    int m_bInitialized = 0;
    int m_nLayout = 0;
    int m_nSize = 1;
    CButtonInfoArray m_arrButtonInfo[3];
    SIZE m_sizePanel[6]{};
    int m_nDpi = 96;
    CMenu m_menuRecent;
    CTrackingToolTip m_toolTip;
    int m_bPasteDisabled = 0;
    int m_bMagnifierDisabled = 0;
    int m_bCaptureDisabled = 0;
    int m_bHelpDisabled = 0;
    Gdiplus::Bitmap* m_pBackground[6]{};

    // The application's objects the panel works with; set by the owner before use.
    CMgrRecentData* m_pRecent = nullptr;
    CMgrSettingData* m_pSettings = nullptr;
    CAppMessageBox* m_pMessageBox = nullptr;

private:
    void BuildTables();
    void DrawHeadings(Gdiplus::Bitmap* background, int size) const;
    void OnMenuSelect(UINT id, UINT flags);
    void OpenRecentFile(int index);
};
