/*
 * Checks that KEXInstallProgramServices changes how backgrounds are painted. A CKEXToolsWin made
 * directly paints a ruled pattern as bare ground colour. The tools the maker returns after
 * installation draw its lines and frame, which the test reads back as pixels from the PNGs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXTools.h"
#include "board/engine/KEXToolsWin.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"

namespace {

// Returns the pixel's ARGB value, or 0x12345678 when the file cannot be loaded or the pixel read,
// so a comparison fails instead of crashing.
Gdiplus::ARGB PixelOf(const std::wstring& png, int x, int y)
{
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(png.c_str()));
    Gdiplus::Color c;
    if (!bitmap || bitmap->GetPixel(x, y, &c) != Gdiplus::Ok)
        return 0x12345678;
    return c.GetValue();
}

}  // namespace

TEST(ProgramServices, PatternBackgroundsOfConvertedPagesCarryTheirLines)
{
    const auto dir = MakePrivateTempDir("services-");
    const std::wstring before = PathToWide(dir / "before.png"), after = PathToWide(dir / "after.png");
    const KEXAttributeMap size = {{L"imageWidth", L"200"}, {L"imageHeight", L"100"}};

    // Without the program's painter the engine paints only the ground colour.
    ASSERT_TRUE(CKEXToolsWin().createBGPatternImage(before, size, 1, L"ruled-paper-white"));
    EXPECT_EQ(PixelOf(before, 50, 31), 0xFFFFFFFFu);

    KEXInstallProgramServices();
    std::unique_ptr<CKEXTools> tools(KEXGetToolsMaker()(nullptr, nullptr, 0));
    ASSERT_NE(dynamic_cast<CKEXToolsWin*>(tools.get()), nullptr);
    ASSERT_TRUE(tools->createBGPatternImage(after, size, 1, L"ruled-paper-white"));
    // Row 31 lies on a line and row 30 lies between lines; column 0 lies on the frame, which is
    // drawn in the same colour as the lines.
    EXPECT_EQ(PixelOf(after, 50, 31), 0xFFC0C0C0u);
    EXPECT_EQ(PixelOf(after, 50, 30), 0xFFFFFFFFu);
    EXPECT_EQ(PixelOf(after, 0, 50), 0xFFC0C0C0u);  // the frame

    RemoveTreeNoFollow(dir);
}
