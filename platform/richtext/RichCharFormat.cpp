/*
 * Implements the attribute-level operations on RichCharFormat: copying the attributes a mask
 * selects, finding the mask on which two formats agree, the colour a reader shows, and the
 * conversion of a pixel font size to twips. ApplyCharFormat and SameAttributesMask group fields
 * under the same mask bits, so a mask from one can be passed to the other.
 */
#include "platform/richtext/RichCharFormat.h"

namespace richtext {

std::wstring TruncateFaceName(std::wstring_view face)
{
    // substr clamps the count to the string's length, so names of 31 characters or fewer pass
    // through unchanged.
    return std::wstring(face.substr(0, kMaxFaceNameLength));
}

void ApplyCharFormat(RichCharFormat& target, const RichCharFormat& source, DWORD mask)
{
    if (mask & CFM_FACE) {
        target.faceName = TruncateFaceName(source.faceName);
        target.pitchAndFamily = source.pitchAndFamily;
    }
    if (mask & CFM_CHARSET) {
        target.charSet = source.charSet;
    }
    if (mask & CFM_SIZE) {
        target.height = source.height;
    }
    if (mask & CFM_COLOR) {
        target.textColor = source.textColor;
        // Only the CFE_AUTOCOLOR bit comes from source; every other effect bit of target stays, so
        // a colour change leaves bold or italic as they were.
        target.effects = (target.effects & ~CFE_AUTOCOLOR) | (source.effects & CFE_AUTOCOLOR);
    }
    if (mask & CFM_BACKCOLOR) {
        target.backColor = source.backColor;
        target.autoBackColor = source.autoBackColor;
    }
    // For these three bits mask and effect share a value, so the masked bits double as effect
    // bits; mask bits like CFM_FACE or CFM_SIZE fall outside this filter and never touch effects.
    const DWORD effectBits = mask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE); // CFM_x == CFE_x for these three
    target.effects = (target.effects & ~effectBits) | (source.effects & effectBits);
}

DWORD SameAttributesMask(const RichCharFormat& a, const RichCharFormat& b)
{
    DWORD mask = 0;
    if (a.faceName == b.faceName && a.pitchAndFamily == b.pitchAndFamily) {
        mask |= CFM_FACE;
    }
    if (a.charSet == b.charSet) {
        mask |= CFM_CHARSET;
    }
    if (a.height == b.height) {
        mask |= CFM_SIZE;
    }
    // When both colours are automatic the stored textColor is not compared, so two automatic
    // formats with different leftover colours still agree.
    if (a.AutoColor() == b.AutoColor() && (a.AutoColor() || a.textColor == b.textColor)) {
        mask |= CFM_COLOR;
    }
    if (a.autoBackColor == b.autoBackColor && (a.autoBackColor || a.backColor == b.backColor)) {
        mask |= CFM_BACKCOLOR;
    }
    for (DWORD bit : {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE}) {
        if ((a.effects & bit) == (b.effects & bit)) {
            mask |= bit;
        }
    }
    return mask;
}

COLORREF EffectiveTextColor(const RichCharFormat& format)
{
    return format.AutoColor() ? RGB(0, 0, 0) : format.textColor;
}

LONG FontSizeToTwips(float size, int dpi)
{
    const float perInch = static_cast<float>(dpi > 0 ? dpi : 96);
    // Example at 96 dpi: size 11 gives 11 x 20 x 72 / 96 = 165, then 16.5 after dividing by 10.
    const float tens = size * 20.0f * 72.0f / perInch / 10.0f;
    // NaN fails both comparisons, so the negated test rejects it too; the upper bound keeps the
    // later multiplication by 10 below the LONG maximum.
    if (!(tens > -2147483648.0f && tens < 214748364.0f)) {
        return 0; // not a number, or no height the format can hold
    }
    // The cast truncates toward zero before multiplying, which is what makes the result a multiple
    // of 10 (16.5 becomes 16, then 160).
    return static_cast<LONG>(tens) * 10;
}

} // namespace richtext
