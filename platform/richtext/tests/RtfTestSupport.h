// Run expectations shared by the RTF tests.
#pragma once

#include "platform/richtext/RichCharFormat.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Expected values for one run. The defaults (no effects, automatic colour, 240 twips, face
// unchecked) let most samples list only their text.
struct ExpectRun {
    ExpectRun(std::wstring t, DWORD e = 0, std::optional<COLORREF> c = std::nullopt, LONG h = 240, std::wstring f = {})
        : text(std::move(t)), effects(e), color(c), height(h), face(std::move(f))
    {
    }
    std::wstring text;
    DWORD effects;                 // CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE
    std::optional<COLORREF> color; // nullopt: the automatic colour
    LONG height;                   // twips
    std::wstring face;             // empty: not checked
};

inline void ExpectRuns(const std::vector<richtext::RichTextRun>& runs, const std::vector<ExpectRun>& want)
{
    // A size mismatch returns from this helper only; the calling test records the failure and goes
    // on with its next case.
    ASSERT_EQ(runs.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "run " << i);
        const auto& f = runs[i].format;
        EXPECT_EQ(runs[i].text, want[i].text);
        // Only bold, italic and underline are compared here; automatic colour is checked through
        // AutoColor below.
        EXPECT_EQ(f.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), want[i].effects);
        if (want[i].color) {
            EXPECT_FALSE(f.AutoColor());
            EXPECT_EQ(f.textColor, *want[i].color);
        } else {
            EXPECT_TRUE(f.AutoColor());
        }
        EXPECT_EQ(f.height, want[i].height);
        if (!want[i].face.empty()) {
            EXPECT_EQ(f.faceName, want[i].face);
        }
    }
}
