// A page background made from a picture file of a few kilobytes that declares the largest surface (32767 x 4096):
// the picture is left out, as an unreadable one, and the page is made in its colour without decoding it. Before,
// the decode alone took half a gigabyte. Bound: well under 256 MB more than the process's peak so far.
#include "board/engine/KEXLog.h"
#include "board/engine/KEXToolsWin.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/testing/TinyHugePng.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

namespace fs = std::filesystem;

TEST(RenderSecurity, ABackgroundPictureDeclaringTheLargestSurfaceIsLeftOut)
{
    KEXDisableLogging();
    const fs::path dir = MakePrivateTempDir("render-security");
    const fs::path file = dir / "bg.png";
    std::ofstream(file, std::ios::binary) << slwtest::TinyHugePng(32767, 4096);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);

    CKEXToolsWin tools;
    ASSERT_TRUE(tools.createBGImage(PathToWide(file),
                                    {{L"imageWidth", L"64"}, {L"imageHeight", L"32"}, {L"bg-color", L"#ff00c000"}},
                                    {{L"x", L"0"}, {L"y", L"0"}, {L"width", L"64"}, {L"height", L"32"}}));
    std::unique_ptr<Gdiplus::Bitmap> page(Gdiplus::Bitmap::FromFile(PathToWide(file).c_str()));
    ASSERT_TRUE(page && page->GetLastStatus() == Gdiplus::Ok);
    EXPECT_EQ(page->GetWidth(), 64u);
    Gdiplus::Color pixel;
    ASSERT_EQ(page->GetPixel(10, 10, &pixel), Gdiplus::Ok);
    EXPECT_EQ(pixel.GetValue(), 0xFF00C000u) << "the page's own colour, without the picture";

    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);
    RemoveTreeNoFollow(dir);
}
