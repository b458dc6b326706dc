// svg:polyline and svg:line of an .iwb page as native "slw:polyline" and "slw:line".
#pragma once

#include "board/formats/cff/CFFReaderFactory.h"

class CCFFPolyLineReader : public CCFFShapeReader {
  public:
    bool convertToNative() override;
};

class CCFFLineReader : public CCFFShapeReader {
  public:
    bool convertToNative() override;
};
