// One tool record of an input device: the tool kind (1 freehand, 2..7 shapes, 9 eraser, 11 select, 14 text,
// 15/16 magnifier and camera drawing), its ARGB colour, fill flag and width.
#pragma once

#include "platform/base/WinTypes.h"

struct _PEN_INFO {
    int nKind;
    DWORD crColor;
    int bFill;
    int nWidth;
};

// A device's five records: current tool, pen, highlighter, shape and eraser presets.
struct DEVICE_TOOLS {
    _PEN_INFO current;
    _PEN_INFO pen;
    _PEN_INFO highlighter;
    _PEN_INFO shape;
    _PEN_INFO eraser;
};
