#include "platform/system/FontFamilies.h"

#include "platform/base/StrConv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <iterator>
#include <map>

namespace platform {

namespace {

constexpr BYTE kSymbolCharset = 2;
constexpr size_t kFaceNameMax = 31; // a face name field holds 32 characters with its terminator
constexpr LONG kRegularWeight = 400;

// Which character sets a family is reported for, in the order they are reported: a language the font covers
// stands for the character set of that language's legacy code page.
struct CharsetByLanguage {
    const char* language;
    BYTE charset;
    bool territoryMatters; // zh-cn and zh-tw tell GB2312 from Big5
};
constexpr CharsetByLanguage kCharsets[] = {
    {"en", 0, false},   {"pl", 238, false}, {"ru", 204, false},   {"el", 161, false},   {"tr", 162, false},
    {"he", 177, false}, {"ar", 178, false}, {"lt", 186, false},   {"vi", 163, false},   {"th", 222, false},
    {"ja", 128, false}, {"ko", 129, false}, {"zh-cn", 134, true}, {"zh-tw", 136, true},
};

size_t CharsetRank(BYTE charset)
{
    for (size_t i = 0; i < std::size(kCharsets); ++i) {
        if (kCharsets[i].charset == charset)
            return i;
    }
    return std::size(kCharsets);
}

std::vector<BYTE> CharsetsOf(FcPattern* font)
{
    std::vector<BYTE> out;
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch && langs) {
        for (const CharsetByLanguage& c : kCharsets) {
            const FcLangResult r = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(c.language));
            if (r == FcLangEqual || (!c.territoryMatters && r == FcLangDifferentTerritory))
                out.push_back(c.charset);
        }
    }
    return out;
}

// The family names a font is listed under: those given for English, or the first when none is.
std::vector<std::wstring> FamilyNamesOf(FcPattern* font)
{
    std::vector<std::wstring> names;
    FcChar8* first = nullptr;
    for (int i = 0;; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, i, &family) != FcResultMatch)
            break;
        if (i == 0)
            first = family;
        FcChar8* lang = nullptr;
        const bool hasLang = FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch;
        if (!hasLang || std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0)
            names.push_back(Utf8ToWide(reinterpret_cast<const char*>(family)));
    }
    if (names.empty() && first)
        names.push_back(Utf8ToWide(reinterpret_cast<const char*>(first)));
    for (std::wstring& n : names) {
        if (n.size() > kFaceNameMax)
            n.resize(kFaceNameMax);
    }
    return names;
}

struct Candidate {
    FontFamily family;
    int styleDistance = 1 << 30; // how far the style that gave weight and slant is from the regular one
};

} // namespace

std::vector<FontFamily> ListFontFamilies()
{
    // A configuration of its own for each listing: fonts installed while the program runs are seen, and the
    // configuration is freed whole afterwards (the shared default one keeps parts of itself until exit).
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_OUTLINE, FC_SCALABLE, FC_WEIGHT, FC_SLANT,
                                            FC_SPACING, FC_LANG, static_cast<char*>(nullptr));
    FcFontSet* fonts = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
    std::map<std::wstring, Candidate> faces;
    for (int f = 0; fonts && f < fonts->nfont; ++f) {
        FcPattern* font = fonts->fonts[f];
        FcBool outline = FcFalse, scalable = FcFalse;
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
        FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
        int fcWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &fcWeight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        const int weight = FcWeightToOpenType(fcWeight);
        const int distance = std::abs(weight - kRegularWeight) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
        const std::vector<BYTE> charsets = CharsetsOf(font);

        for (const std::wstring& name : FamilyNamesOf(font)) {
            Candidate& c = faces[name];
            c.family.faceName = name;
            c.family.outline = c.family.outline || (outline && scalable);
            for (BYTE cs : charsets) {
                if (std::find(c.family.charsets.begin(), c.family.charsets.end(), cs) == c.family.charsets.end())
                    c.family.charsets.push_back(cs);
            }
            if (distance < c.styleDistance) {
                c.styleDistance = distance;
                c.family.weight = weight > 0 ? weight : kRegularWeight;
                c.family.italic = slant != FC_SLANT_ROMAN;
                c.family.fixedPitch = spacing == FC_MONO || spacing == FC_CHARCELL;
            }
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);

    std::vector<FontFamily> out;
    out.reserve(faces.size());
    for (auto& [name, c] : faces) {
        if (c.family.charsets.empty())
            c.family.charsets.push_back(kSymbolCharset);
        std::sort(c.family.charsets.begin(), c.family.charsets.end(),
                  [](BYTE a, BYTE b) { return CharsetRank(a) < CharsetRank(b); });
        out.push_back(std::move(c.family));
    }
    return out;
}

} // namespace platform
