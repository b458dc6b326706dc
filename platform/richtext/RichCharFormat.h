// Character formats of the rich-text engine, in the vocabulary of the rich edit control: mask and effect bits keep
// their documented values so code written against the control's messages reads the same here.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_CHARSET 0x08000000
#define CFM_FACE 0x20000000
#define CFM_COLOR 0x40000000
#define CFM_SIZE 0x80000000

#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_AUTOCOLOR 0x40000000

#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif

namespace richtext {

// Every attribute the engine keeps per character.
constexpr DWORD kAllFormatMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_CHARSET | CFM_FACE | CFM_COLOR | CFM_SIZE;
constexpr DWORD kKnownEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_AUTOCOLOR;

struct RichCharFormat {
    // The control's face field holds LF_FACESIZE - 1 characters; longer names are cut there when set.
    std::wstring faceName = L"Sans";
    BYTE charSet = 0;        // ANSI_CHARSET
    BYTE pitchAndFamily = 0; // travels with the face, as in the control
    LONG height = 200;       // twips
    COLORREF textColor = 0;
    DWORD effects = CFE_AUTOCOLOR; // CFE_* bits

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

struct RichTextRun {
    std::wstring text;
    RichCharFormat format;
};

} // namespace richtext
