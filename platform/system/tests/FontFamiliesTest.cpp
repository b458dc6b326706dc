/*
 * Checks the list from ListFontFamilies: every entry needs a non-empty face name of at most 31
 * characters, no name may appear twice, and each has at least one charset, with 0 ahead of any
 * nonzero one. It then finds the DejaVu faces and expects a regular, upright, proportional Sans
 * with charset 0 first, a fixed-pitch Mono and a Condensed face listed on its own.
 */
#include "platform/system/FontFamilies.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

// fonts-dejavu-core is installed with the build dependencies.
TEST(FontFamilies, InstalledOutlineFamiliesAreListedOnceEach)
{
    const std::vector<platform::FontFamily> families = platform::ListFontFamilies();
    std::set<std::wstring> names;
    for (const auto& f : families) {
        SCOPED_TRACE(testing::Message() << f.faceName.size());
        EXPECT_FALSE(f.faceName.empty());
        EXPECT_LE(f.faceName.size(), 31u);
        EXPECT_TRUE(names.insert(f.faceName).second) << "listed twice";
        EXPECT_FALSE(f.charsets.empty());
        // is_sorted fails only where a 0 follows a nonzero charset: {0, 2} passes, {2, 0} fails,
        // and the order among nonzero values is not checked.
        EXPECT_TRUE(std::is_sorted(f.charsets.begin(), f.charsets.end(), [](BYTE a, BYTE b) {
            return a == 0 && b != 0; // ANSI, when present, comes first
        }));
    }
    const auto find = [&](const wchar_t* name) {
        return std::find_if(families.begin(), families.end(), [&](const auto& f) { return f.faceName == name; });
    };
    const auto sans = find(L"DejaVu Sans");
    ASSERT_NE(sans, families.end());
    EXPECT_TRUE(sans->outline);
    EXPECT_EQ(sans->weight, 400) << "the regular style describes the family";
    EXPECT_FALSE(sans->italic);
    EXPECT_FALSE(sans->fixedPitch);
    ASSERT_FALSE(sans->charsets.empty());
    EXPECT_EQ(sans->charsets.front(), 0) << "covers Latin";
    const auto mono = find(L"DejaVu Sans Mono");
    ASSERT_NE(mono, families.end());
    EXPECT_TRUE(mono->fixedPitch);
    EXPECT_NE(find(L"DejaVu Sans Condensed"), families.end()) << "each legacy family name is a face";
}

} // namespace
