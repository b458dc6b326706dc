// Small helpers of the object elements of the native document XML.
#pragma once

#include "board/document/SLWContentXml.h"

#include <string>
#include <string_view>

namespace slwxml {

// The worst-of sequence of an element's steps: Add returns false once the sequence must stop (a failure or a
// skipped element), so steps chain with &&.
class Steps {
  public:
    bool Add(int step)
    {
        m_result = CombineResults(m_result, step);
        return !StopsSequence(m_result);
    }
    int Result() const { return m_result; }

  private:
    int m_result = 0;
};


// The integer part of a number read from a document, held inside the int range (NaN gives 0).
int TruncToInt(float value);

// A rotation read from a document: its integer part. An angle of more than a million degrees is brought into one
// turn (it looks the same), so that later arithmetic on the stored angle cannot overflow.
int ReadAngle(float value);

// The screen's vertical resolution in dots per inch, as the screen's device context reports it; 96 when there is
// no such context.
int ScreenResolutionY();

// Text box font sizes. Documents hold the RTF sizes ("\fs" and half points) for 72 dots per inch; in memory they
// are scaled for a screen of `dpi` dots per inch. Only RTF with a font table is converted; anything before the
// first "\fonttbl" and any "\fs" without a size is left as it is.
std::string RtfFontSizesToScreen(std::string_view rtf, int dpi);
std::string RtfFontSizesToDocument(std::string_view rtf, int dpi);

} // namespace slwxml
