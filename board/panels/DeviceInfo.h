// The per-device tool records as the panels read them from the main dialog's device table, and the mapping from
// a device's tool to the tool-box buttons that show it.
#pragma once

#include "platform/base/WinTypes.h"

// One tool of a device: kind (1 free line, 2 line, 3/4 oval, 5/6 rectangle, 7 triangle, 9 eraser, 11 select,
// 14 text, 15/16 the temporary enlarge-area tools), ARGB colour, ARGB fill (0: not filled) and width.
struct _PEN_INFO {
    int nKind;
    DWORD crColor;
    DWORD crFill;
    int nWidth;
};

// The fields of a device record the panels read; the shell's record carries more.
class CMouseInfo {
public:
    _PEN_INFO m_penCurrent{1, 0xFF3C3C3C, 0, 2};
    _PEN_INFO m_penPen{1, 0xFF3C3C3C, 0, 2};
    _PEN_INFO m_penHighlighter{1, 0x80FFFF00, 0, 20};
    _PEN_INFO m_penShape{2, 0xFF3C3C3C, 0, 10};
    _PEN_INFO m_penEraser{9, 0xFF000000, 0, 35};
    // The real tool while the current one is an enlarge-area tool (15, 16).
    _PEN_INFO m_penSaved{1, 0xFF3C3C3C, 0, 2};
    // 1 for a touch contact's record; 1 while a press-and-hold (right click by holding) is pending.
    int m_isTouch = 0;
    int m_pressAndHold = 0;

    virtual ~CMouseInfo() = default;
    // The device's pointer window. Only the shell's records have one; the panels' own records ignore these.
    // Moves it with its hot spot to a screen point (keepZOrder: without raising it).
    virtual void MoveCursorWindow(POINT point, BOOL keepZOrder, int screen)
    {
        (void)point, (void)keepZOrder, (void)screen;
    }
    // Shows it without activation, or hides it when it is visible.
    virtual void ShowPointerWindow(BOOL show) { (void)show; }
    // Gives it the arrow mark.
    virtual void SetSelectCursor() {}
};

inline constexpr int kToolMagnifier = 15;
inline constexpr int kToolCameraDrawing = 16;

// The shape button of a shape tool kind: line 229, oval 230 (filled 233), rectangle 231 (234), triangle 232 (235).
int ShapeKindToButtonId(int kind, DWORD fill);

// A device's tool group (0 pen, 1 highlighter, 2 shapes, 3 eraser, 4 text, 5 select) and the tool-box button to
// show checked: the colour button of the tool's colour (0 when none matches), 223, 203 or 206.
void GetToolButtonsOfDevice(const CMouseInfo& device, int* group, int* button);
