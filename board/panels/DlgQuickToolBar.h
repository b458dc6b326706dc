// A small floating tool bar one input device opens at the pointer: modes, six colours, a width (or shape, or
// eraser size) row, Add Text, Select, Undo, Redo, Clear screen and Close. It shows the device's tools and sends
// every choice to the main dialog; it never changes a tool itself. It can be dragged by its surface.
#pragma once

#include "board/panels/DlgToolBoxBase.h"
#include "board/panels/PenInfo.h"

class CDlgQuickToolBar : public CDlgToolBoxBase {
public:
    static constexpr int kClose = 434;
    static constexpr int kPenMode = 435;
    static constexpr int kHighlighterMode = 436;
    static constexpr int kShapesMode = 437;
    static constexpr int kEraserMode = 438;
    static constexpr int kAddText = 439;
    static constexpr int kSelect = 440;
    static constexpr int kUndo = 441;
    static constexpr int kRedo = 442;
    static constexpr int kClearScreen = 443;
    static constexpr int kFirstColor = 444;
    static constexpr int kFirstWidth = 450;
    static constexpr int kFirstEraser = 457;
    // Commands sent for a colour or width-row click, per mode (pen, highlighter, shapes).
    static constexpr int kColorCommands[3] = {461, 463, 465};
    static constexpr int kWidthCommands[3] = {460, 462, 464};
    // Posted to the main dialog when Close hides the bar (wParam: the bar's window).
    static constexpr UINT WM_QUICKTOOLBAR_CLOSED = WM_APP + 610;

    struct SLOT {
        int nID;
        Gdiplus::Bitmap* pIcon;
        Gdiplus::Bitmap* pPressedIcon;
    };

    CDlgQuickToolBar();
    ~CDlgQuickToolBar() override;

    BOOL OnInitDialog() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;

    // What the main dialog does once after creating a bar: size, buttons at the normal size, mode 0.
    void SetUpButtons();
    void LoadDeviceTools(const DEVICE_TOOLS& tools, int device);
    void SetMode(int mode);
    void EnableUndoRedo(BOOL undo, BOOL redo);
    void PenDown(int device, UINT flags, POINT point);
    void PenUp(int device);

    void SetupColorButtons();
    void SetupWidthButtons();
    void CheckModeButtons();
    void CheckColorButton(int index);
    void CheckWidthButton(int index);
    void CheckEraserButton(int width);
    void CheckTextSelectButton(int id);
    void UncheckColorButtons();
    void UncheckWidthButtons();
    void UncheckEraserButtons();

    static int WidthToIndex(int width);
    static int PenColorToIndex(DWORD color);
    static int HighlighterColorToIndex(DWORD color);
    static int ShapeKindToIndex(int kind, BOOL fill);

    int m_bInitialized = 0;
    CButtonInfoArray m_arrButtonInfo;
    SIZE m_sizePanel{228, 188};
    Gdiplus::Bitmap* m_pBackground = nullptr;
    int m_nRoutedDevice = -1;
    int m_bRouted = 0;
    int m_bDragging = 0;
    POINT m_ptPressScreen{0, 0};
    POINT m_ptPressClient{0, 0};
    int m_nDevice = -1;
    _PEN_INFO m_toolCurrent{1, 0xFF3C3C3C, 0, 2};
    _PEN_INFO m_toolPen{1, 0xFF3C3C3C, 0, 2};
    _PEN_INFO m_toolHighlighter{1, 0x80FFFF00, 0, 20};
    _PEN_INFO m_toolShape{2, 0xFF3C3C3C, 0, 10};
    _PEN_INFO m_toolEraser{9, 0xFF000000, 0, 35};
    SLOT m_colorSlots[6]{};
    SLOT m_widthSlots[7]{};
    int m_nMode = 0;
    int m_nColorCount = 6;
    int m_nWidthCount = 6;

private:
    void BuildTable();
    void CopyTools(const DEVICE_TOOLS& tools);
    // The device a press belongs to: the framed whiteboard's input is all device 0, and a press without a device
    // is the last input's.
    int ResolveDevice(int device) const;
    // Closes the other bars of a device that is not this bar's.
    void CloseBarsOfOtherDevice(int device);
    // The five tool records of a device from the main dialog's table; FALSE when it has no such device.
    static BOOL DeviceToolsOf(int device, DEVICE_TOOLS* tools);
    void SetChecked(int id, int checked);
    void FillSlot(SLOT& slot, int id, int icon, int tooltip);
    void ForgetSlotImages(SLOT& slot);
};
