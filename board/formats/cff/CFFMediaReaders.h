// Pictures and videos of an .iwb page: svg:image as a native picture or the page background in one of four
// placements, svg:video as a native video; both copy their file from the package.
#pragma once

#include "board/formats/cff/CFFReaderFactory.h"

class CCFFImageReader : public CCFFShapeReader {
  public:
    bool convertToNative() override;
    // Background pictures drawn after the conversion; the page that owns the picture is told the file. A
    // repeated background needs the picture in the unpacked package.
    bool makeRepeatedBackground(const std::wstring& image);
    bool makeFixedBackground(const std::wstring& image, const KEXAttributeMap& placement);

  private:
    KEXAttributeMap documentSize() const;
};

class CCFFVideoReader : public CCFFShapeReader {
  public:
    bool convertToNative() override;
};
