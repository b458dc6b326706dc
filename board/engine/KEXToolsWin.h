// The platform services of this system: the settings of CKEXTools, plus the rendering of shapes and page
// backgrounds into PNG files and the rich-text conversions.
//
// Every rendering operation reads its parameters from attribute maps in the converters' vocabulary, treats
// every key it reads as required (a missing key fails; an empty value is accepted), never throws and answers
// false on any failure, including a picture that could not be written: a creator then fails instead of
// referring to a file that is not there.
#pragma once

#include "board/engine/KEXRichText.h"
#include "board/engine/KEXTools.h"
#include "platform/base/GdiplusTypes.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

class CCustomRichEditCtrl;

// Paints a page-background pattern over the whole bitmap: `kind` is a PageBackgroundType (1-15 patterns, 19
// plain white), `columns` the number of screen columns that carry the pattern and `divisor` the number the
// width is divided into. The program installs the document model's background painter; until it does, the
// pattern's ground colour is painted (what a converted page needs: the whole picture painted).
using KEXPatternPainter = void (*)(Gdiplus::Bitmap& target, int kind, Gdiplus::ARGB color, int columns, int divisor);
void KEXSetPatternPainter(KEXPatternPainter painter);
void KEXPaintPatternGround(Gdiplus::Bitmap& target, int kind, Gdiplus::ARGB color, int columns, int divisor);

class CKEXToolsWin : public CKEXTools {
  public:
    // The control is that of the canvas's text entry (it only tells that rich text is wanted: the conversions
    // run on the engine's task thread and so work in an engine of their own, never in the control, which
    // belongs to the user-interface thread). Of the font, only face, character set and pitch-and-family count.
    CKEXToolsWin(CCustomRichEditCtrl* richEdit = nullptr, const LOGFONTW* defaultFont = nullptr,
                 float defaultFontSize = 0);

    std::wstring getTimeStamp() const override;

    bool createPolygonImage(const std::wstring& path, const KEXAttributeMap& attributes,
                            KEXAttributeMap& placement) override;
    bool createEllipseImage(const std::wstring& path, const KEXAttributeMap& attributes) override;
    std::wstring createRichText(const KEXAttributeList& spans) override;
    KEXAttributeList splitRichText(const std::wstring& text) override;
    bool createBGLineupImage(const std::wstring& path, const KEXAttributeMap& attributes,
                             const std::vector<std::wstring>& imagePaths) override;
    bool createBGImage(const std::wstring& path, const KEXAttributeMap& pageAttributes,
                       const KEXAttributeMap& placement) override;
    bool createBGRepeatedImage(const std::wstring& path, const KEXAttributeMap& attributes) override;
    bool createBGPatternImage(const std::wstring& path, const KEXAttributeMap& attributes, std::int32_t columnCount,
                              const std::wstring& patternName) override;

    CCustomRichEditCtrl* m_pRichEdit = nullptr; // not owned
    bool m_richTextWithoutControl = false;      // convert rich text even without a control
    LOGFONTW m_defaultFont{};
    float m_defaultFontSize = 0;

  private:
    KEXRichTextDefaults RichTextDefaults() const;
};

// Makes the services for a new engine client; the program installs it with KEXSetToolsMaker.
CKEXTools* KEXMakeToolsWin(CCustomRichEditCtrl* richEdit, const LOGFONTW* defaultFont, float defaultFontSize);
// Clients made from now on convert rich text without a text-entry control. For programs without a canvas (the
// developer tools), whose texts would otherwise convert to nothing.
void KEXSetRichTextWithoutControl(bool enabled);

// The page-background kind of a pattern name ("ruled-paper-white" 1 ... "music-score-darkgreen" 15, "white"
// 19); 0 for a name that is none of them.
int patternKindFromName(const std::wstring& name);
