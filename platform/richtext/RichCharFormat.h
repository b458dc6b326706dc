// Character formats of the rich-text engine, in the vocabulary of the rich edit control: mask and effect bits keep
// their documented values so code written against the control's messages reads the same here.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_CHARSET = 0x08000000;
inline constexpr DWORD CFM_BACKCOLOR = 0x04000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;

inline constexpr DWORD CFE_BOLD = 0x00000001;
inline constexpr DWORD CFE_ITALIC = 0x00000002;
inline constexpr DWORD CFE_UNDERLINE = 0x00000004;
inline constexpr DWORD CFE_AUTOCOLOR = 0x40000000;
inline constexpr DWORD CFE_AUTOBACKCOLOR = CFM_BACKCOLOR;

inline constexpr DWORD SCF_DEFAULT = 0x0000;
inline constexpr DWORD SCF_SELECTION = 0x0001;

namespace richtext {

// Every attribute the engine keeps per character.
constexpr DWORD kAllFormatMask =
    CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_CHARSET | CFM_FACE | CFM_COLOR | CFM_SIZE | CFM_BACKCOLOR;
constexpr DWORD kKnownEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_AUTOCOLOR;

// The control's face field holds 31 characters and a terminator; longer names are cut there when set.
constexpr size_t kMaxFaceNameLength = 31;

struct RichCharFormat {
    std::wstring faceName = L"Sans";
    BYTE charSet = 0;        // ANSI_CHARSET
    BYTE pitchAndFamily = 0; // travels with the face, as in the control
    LONG height = 200;       // twips
    COLORREF textColor = 0;
    DWORD effects = CFE_AUTOCOLOR; // CFE_* bits except CFE_AUTOBACKCOLOR, which autoBackColor holds
    // The cell background behind the glyphs; the automatic one is the control's background. Not kept in RTF.
    COLORREF backColor = 0;
    bool autoBackColor = true;

    bool Bold() const { return (effects & CFE_BOLD) != 0; }
    bool Italic() const { return (effects & CFE_ITALIC) != 0; }
    bool Underline() const { return (effects & CFE_UNDERLINE) != 0; }
    bool AutoColor() const { return (effects & CFE_AUTOCOLOR) != 0; }

    bool operator==(const RichCharFormat&) const = default;
};

// Copies the attributes named by `mask` from `source` into `target`. CFM_FACE carries the pitch and family with
// the name; CFM_COLOR carries the automatic-colour effect with the colour.
void ApplyCharFormat(RichCharFormat& target, const RichCharFormat& source, DWORD mask);

// The mask bits of the attributes on which a and b agree.
DWORD SameAttributesMask(const RichCharFormat& a, const RichCharFormat& b);

std::wstring TruncateFaceName(std::wstring_view face);

// The colour a reader shows: the automatic colour is the window text colour, black here.
COLORREF EffectiveTextColor(const RichCharFormat& format);

// The character height that the text entry sets for a font size given in pixels at `dpi` pixels per inch:
// int(size x 20 x 72 / dpi / 10) x 10 twips, in single precision, so always a multiple of 10 (96 dpi: 8 gives
// 120, 11 gives 160; 192 dpi: 9 gives 60, 10 gives 70). A dpi of 0 or less is taken as 96.
LONG FontSizeToTwips(float size, int dpi);

struct RichTextRun {
    std::wstring text;
    RichCharFormat format;
};

} // namespace richtext
