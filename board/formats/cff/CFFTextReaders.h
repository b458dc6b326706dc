// The text of an .iwb page: svg:textarea with its svg:tspan and svg:tbreak spans as a native "slw:text" whose
// rich text the platform services build from the span list.
#pragma once

#include "board/formats/cff/CFFReaderFactory.h"

#include <memory>
#include <vector>

// One svg:tspan (and the spans nested in it) or one svg:tbreak (a line break).
class CCFFTspanReader : public CXMLPageItem {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element);
    // Snaps the font sizes of this span and the nested ones.
    bool convertToNative();
    // The spans in text order: this span's own text first, then the nested spans completed with this span's
    // format where they set none.
    KEXAttributeList collectSpans() const;

    KEXAttributeMap attributes; // span keys ("fontFamily", "fontSize", ..., "CDATA")
    std::vector<std::shared_ptr<CCFFTspanReader>> children;
};

class CCFFTextAreaReader : public CCFFShapeReader {
  public:
    void clear() override;
    // Text standing directly in the text area becomes its first span.
    bool parse(CXMLPage* owner, const KEXElement& element) override;
    bool convertToNative() override;

    std::vector<std::shared_ptr<CCFFTspanReader>> spans;
};

// The span keys of the text attributes of SVG: "font-family" -> "fontFamily" and so on; others keep their name.
std::wstring spanKey(const std::wstring& attribute);
