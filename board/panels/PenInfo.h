// A device's five tool records as the quick tool bars copy them: current tool, pen, highlighter, shape and eraser
// presets.
#pragma once

#include "board/panels/DeviceInfo.h"

struct DEVICE_TOOLS {
    _PEN_INFO current;
    _PEN_INFO pen;
    _PEN_INFO highlighter;
    _PEN_INFO shape;
    _PEN_INFO eraser;
};
