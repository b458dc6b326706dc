// Where the full-screen whiteboard puts its panels and buttons on a 1920 x 1080 screen, and whether the panels
// show above the page.
#pragma once

#include <cstdint>
#include <string>

#include "tests/e2e/UserSession.h"

namespace slwe2e::whiteboard {

constexpr Point kOtherTools{702, 1044};
constexpr Point kPen{761, 1044};
constexpr Point kRed{840, 1044};
constexpr Point kText{1097, 1044};
constexpr Point kUndo{1178, 1044};
constexpr Point kRedo{1217, 1044};
constexpr Point kBack{857, 994};
constexpr Point kNext{1018, 994};
constexpr Point kAddPage{1063, 994};
constexpr Point kPageList{40, 1040};
constexpr Rect kTitleBar{0, 0, 1920, 25};
constexpr Rect kToolBox{470, 1025, 1355, 1065};
constexpr Rect kPageBar{835, 978, 1085, 1010};
constexpr Rect kBadge{890, 980, 990, 1008};
constexpr Rect kSubBar{20, 935, 60, 1060};
constexpr Rect kSubBarBesidePageList{220, 935, 260, 1060};  // where the sub bar steps aside to
constexpr Rect kPenSettings{740, 890, 1080, 1015};
constexpr uint32_t kPage = 0xFFFFFF;

// What of the panels the page shows through instead: empty when all of them are there. `subBar` is where the sub
// bar stands.
inline std::string PanelsCovered(UserSession& s, Rect subBar = kSubBar)
{
    std::string covered;
    if (s.InkIn(kTitleBar, kPage, 8) < kTitleBar.Width() * kTitleBar.Height() / 2)
        covered += " title-bar";
    if (s.InkIn(kToolBox, kPage, 24) < 2000)
        covered += " tool-box";
    if (s.InkIn(kPageBar, kPage, 24) < 300)
        covered += " page-bar";
    if (s.InkIn(subBar, kPage, 24) < 300)
        covered += " sub-bar";
    return covered;
}

// The panels are above the page (they may take a moment to be drawn again); then the step's picture.
inline void ExpectPanelsOnTop(UserSession& s, const std::string& step, Rect subBar = kSubBar)
{
    std::string covered;
    EXPECT_TRUE(s.WaitUntil([&] { return (covered = PanelsCovered(s, subBar)).empty(); }, 15000))
        << "after " << step << " the page covers:" << covered;
    s.Shot(step);
}

}  // namespace slwe2e::whiteboard
