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

// The text of a link: its svg:textarea (attributes under the span keys, "text-decoration" under its own name).
class CCFFLinkTextAreaItemReader : public CXMLPageItem {
  public:
    void clear() override;
    bool parse(CXMLPage* owner, const KEXElement& element);
    // Snaps the text area's own font size (the spans keep theirs).
    bool convertToNative();
    // The text area's own text first, then its spans completed with its format; spans without text are left out.
    KEXAttributeList collectSpans() const;

    KEXAttributeMap attributes;
    std::vector<std::shared_ptr<CCFFTspanReader>> children;
};

// The span keys of the text attributes of SVG: "font-family" -> "fontFamily" and so on; others keep their name.
std::wstring spanKey(const std::wstring& attribute);
// The rich text of a span list (texts and faces handed over as byte-widened UTF-8).
std::wstring richTextOfSpans(const KEXAttributeList& spans);
// The box of a text: the numbers of width and height, or for one that is no number ("auto") the rest of the page's
// width after x and the height of the spans' lines.
void textBoxSize(const CXMLPage* page, const std::wstring& x, const std::wstring& width, const std::wstring& height,
                 const KEXAttributeList& spans, double& boxWidth, double& boxHeight);
