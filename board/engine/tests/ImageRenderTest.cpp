/*
 * Renders real PNGs with CKEXToolsWin through GDI+ and reads them back pixel by pixel. The checks
 * cover sizes, colours, cropping, placement, and which inputs fail without leaving a file.
 * WritePicture makes two-colour source pictures, and Read loads a result into a Picture whose At
 * returns one pixel's ARGB value. ImageRender gives each test a private directory.
 * RenderingCreators also installs its renderer and acts as the creators' delegate, so creators run
 * end to end through real drawing. The last test covers rich-text conversion, which depends on a
 * text entry control pointer being given.
 */
#include "board/engine/FileCreators.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXToolsWin.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"

#include <cmath>
#include <cwchar>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;
using namespace Gdiplus;

namespace {

// ARGB with alpha in the top byte; many checks compare only alpha through >> 24 where a
// see-through pixel's colour does not matter.
constexpr ARGB kTransparent = 0x00000000;
constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kGreen = 0xFF00FF00;
constexpr ARGB kBlue = 0xFF0000FF;

// Finds the PNG encoder by MIME type. The first call gives the encoder count and total byte size,
// and the second fills a byte buffer holding the ImageCodecInfo array followed by the strings it
// points into.
CLSID PngClsid()
{
    UINT count = 0, size = 0;
    GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            return codecs[i].Clsid;
        }
    }
    // The empty CLSID returned after recording the failure makes the caller's Save fail its own
    // assertion.
    ADD_FAILURE() << "no PNG encoder";
    return {};
}

// A PNG whose left and right halves have the given colours.
void WritePicture(const fs::path& path, int width, int height, ARGB left, ARGB right)
{
    Bitmap picture(width, height, PixelFormat32bppARGB);
    Graphics g(&picture);
    SolidBrush l{Color(left)};
    SolidBrush r{Color(right)};
    g.FillRectangle(&l, 0, 0, width / 2, height);
    // The right half starts at width / 2 and takes width - width / 2 columns, so an odd width
    // gives the extra column to the right; width 2 gives one column each.
    g.FillRectangle(&r, width / 2, 0, width - width / 2, height);
    const CLSID png = PngClsid();
    // ASSERT in a void function returns early; the caller goes on and fails when it reads the
    // missing picture.
    ASSERT_EQ(picture.Save(PathToWide(path).c_str(), &png), Ok);
}

struct Picture {
    std::unique_ptr<Bitmap> bitmap;
    INT Width() const { return static_cast<INT>(bitmap->GetWidth()); }
    INT Height() const { return static_cast<INT>(bitmap->GetHeight()); }
    // GetPixel's status is checked so an out-of-range probe reports its coordinates instead of a
    // meaningless colour.
    ARGB At(INT x, INT y) const
    {
        Color c;
        EXPECT_EQ(bitmap->GetPixel(x, y, &c), Ok) << x << "," << y;
        return c.GetValue();
    }
};

Picture Read(const fs::path& path)
{
    Picture p;
    p.bitmap.reset(Bitmap::FromFile(PathToWide(path).c_str()));
    // A load failure is recorded here with the path; the Picture is returned either way.
    EXPECT_TRUE(p.bitmap && p.bitmap->GetLastStatus() == Ok) << path;
    return p;
}

KEXAttributeMap PolygonAttributes(const std::wstring& points)
{
    // Every key the polygon renderer reads, for a red 1-pixel outline with no fill.
    // stroke-linejoin must be present even when empty, as the failure test shows.
    return {{L"stroke", L"#FF0000"},   {L"stroke-opacity", L"1"}, {L"stroke-width", L"1"}, {L"stroke-dasharray", L""},
            {L"stroke-linejoin", L""}, {L"fill", L"none"},        {L"fill-opacity", L""},  {L"points", points}};
}

KEXAttributeMap EllipseAttributes()
{
    // An ellipse whose width and height act as radii 10 and 5 at the origin, red outline and blue
    // fill; the ellipse test derives its pixel numbers from these.
    return {{L"x", L"0"},
            {L"y", L"0"},
            {L"width", L"10"},
            {L"height", L"5"},
            {L"stroke", L"#FF0000"},
            {L"stroke-opacity", L"1"},
            {L"stroke-width", L"1"},
            {L"stroke-dasharray", L""},
            {L"fill", L"#0000FF"},
            {L"fill-opacity", L""}};
}

class ImageRender : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXDisableLogging(); // failures leave trace records; the engine keeps them off, so do the tests
        m_dir = MakePrivateTempDir("render");
    }
    void TearDown() override { RemoveTreeNoFollow(m_dir); }
    std::wstring PathOf(const char* name) const { return PathToWide(m_dir / name); }

    // stod of the attribute; at() throws when the renderer did not write the key, failing the
    // test.
    double Number(const KEXAttributeMap& map, const wchar_t* key) const { return std::stod(map.at(key)); }

    fs::path m_dir;
    CKEXToolsWin m_tools;
};

TEST_F(ImageRender, PolygonIsCroppedToItsPixelsAndPlacedWhereTheyLie)
{
    // A key the renderer does not write must survive, so placement is added to, not replaced.
    KEXAttributeMap placement{{L"keep", L"me"}};
    ASSERT_TRUE(m_tools.createPolygonImage(PathOf("tri.png"), PolygonAttributes(L"0,0 10,0 10,10"), placement));
    const Picture p = Read(m_dir / "tri.png");
    // The 22 x 22 canvas holds the shape from (5, 5); the crop keeps only the outline's pixels.
    EXPECT_NEAR(p.Width(), 11, 1);
    EXPECT_NEAR(p.Height(), 11, 1);
    EXPECT_EQ(Number(placement, L"width"), p.Width());
    EXPECT_EQ(Number(placement, L"height"), p.Height());
    EXPECT_NEAR(Number(placement, L"x"), 0, 1);
    EXPECT_NEAR(Number(placement, L"y"), 0, 1);
    // A '.' followed by exactly six digits: for "0.000000" the '.' is at 1 and 1 + 7 is the size
    // 8.
    EXPECT_EQ(placement.at(L"x").find(L'.') + 7, placement.at(L"x").size()) << "written with %f";
    EXPECT_EQ(placement.at(L"keep"), L"me");
    // The corner at the document's origin is outline; the far side of the diagonal is empty.
    const INT ox = static_cast<INT>(-Number(placement, L"x"));
    const INT oy = static_cast<INT>(-Number(placement, L"y"));
    EXPECT_EQ(p.At(ox, oy), kRed);
    // (2, 8) from the origin has y above x, outside the triangle 0,0 10,0 10,10, so it stays
    // transparent.
    EXPECT_EQ(p.At(ox + 2, oy + 8) >> 24, 0u);
}

TEST_F(ImageRender, PolygonFillStrokeAndOpacityRules)
{
    struct Case {
        const char* name;
        KEXAttributeMap changes;
        ARGB inside;  // probe inside the square, away from the outline
        ARGB outline; // probe on the outline
    };
    // Only #RRGGBB values give colour; stroke none and colour names both draw black. An empty
    // stroke-opacity hides the outline, leaving the fill colour on its pixels. 0x7F00FF00 is green
    // at alpha 0x7F for opacity 0.5.
    const Case cases[] = {
        {"opaque fill when fill-opacity is empty", {{L"fill", L"#00FF00"}}, kGreen, kRed},
        {"half fill-opacity", {{L"fill", L"#00FF00"}, {L"fill-opacity", L"0.5"}}, 0x7F00FF00, kRed},
        {"empty stroke-opacity hides the outline", {{L"fill", L"#00FF00"}, {L"stroke-opacity", L""}}, kGreen, kGreen},
        {"stroke none is drawn black", {{L"stroke", L"none"}}, kTransparent, 0xFF000000},
        {"colour names are black", {{L"stroke", L"red"}}, kTransparent, 0xFF000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KEXAttributeMap attributes = PolygonAttributes(L"0,0 20,0 20,20 0,20");
        for (const auto& [k, v] : c.changes) {
            attributes[k] = v;
        }
        KEXAttributeMap placement;
        ASSERT_TRUE(m_tools.createPolygonImage(PathOf("square.png"), attributes, placement));
        const Picture p = Read(m_dir / "square.png");
        // lround, since the placement is written as decimals that need not be whole.
        const INT ox = static_cast<INT>(std::lround(-Number(placement, L"x")));
        const INT oy = static_cast<INT>(std::lround(-Number(placement, L"y")));
        const ARGB inside = p.At(ox + 10, oy + 10);
        // For a transparent expectation only alpha is compared.
        if (c.inside == kTransparent) {
            EXPECT_EQ(inside >> 24, 0u);
        } else {
            EXPECT_EQ(inside, c.inside);
        }
        // (10, 0) from the origin lies on the square's top edge.
        EXPECT_EQ(p.At(ox + 10, oy), c.outline);
    }
}

TEST_F(ImageRender, DashesAreMeasuredInPenWidths)
{
    // A square with a 3-wide outline: "6,3" gives dashes of 2 and gaps of 1 pen width; a single value and an
    // empty list give a solid line.
    const struct {
        const wchar_t* dashes;
        bool gaps;
    } cases[] = {{L"6,3", true}, {L"6", false}, {L"", false}, {L"x,y", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.dashes));
        KEXAttributeMap attributes = PolygonAttributes(L"0,0 90,0 90,90 0,90");
        attributes[L"stroke-width"] = L"3";
        attributes[L"stroke-dasharray"] = c.dashes;
        KEXAttributeMap placement;
        ASSERT_TRUE(m_tools.createPolygonImage(PathOf("dash.png"), attributes, placement));
        const Picture p = Read(m_dir / "dash.png");
        const INT ox = static_cast<INT>(std::lround(-Number(placement, L"x")));
        const INT oy = static_cast<INT>(std::lround(-Number(placement, L"y")));
        int empty = 0;
        // Counts transparent pixels along the top edge from 20 to 70, away from the corners, where
        // the dash pattern restarts or joins.
        for (INT x = ox + 20; x < ox + 70; ++x) {
            empty += (p.At(x, oy) >> 24) == 0 ? 1 : 0;
        }
        if (c.gaps) {
            // Over 50 pixels a 9-pixel period leaves about 15 pixels of gap.
            EXPECT_GE(empty, 10);
            EXPECT_LE(empty, 22);
        } else {
            EXPECT_EQ(empty, 0);
        }
    }
}

TEST_F(ImageRender, PolygonInputThatFailsWritesNothing)
{
    // Every other key is present, so the failure comes from the missing stroke-linejoin alone.
    KEXAttributeMap noJoin = PolygonAttributes(L"0,0 10,0 10,10");
    noJoin.erase(L"stroke-linejoin");
    const struct {
        const char* name;
        KEXAttributeMap attributes;
    } cases[] = {
        {"two points", PolygonAttributes(L"0,0 10,10")},
        {"no points", PolygonAttributes(L"")},
        {"missing stroke-linejoin", noJoin},
        {"pairs with a blank after the comma", PolygonAttributes(L"0, 0 10, 0 10, 10")},
        {"a stroke too wide for any picture",
         [] {
             auto a = PolygonAttributes(L"0,0 10,0 10,10");
             a[L"stroke-width"] = L"1e9";
             return a;
         }()},
    };
    // Each case must fail, leave no file and keep placement exactly as it was, so a failure writes
    // nothing there either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KEXAttributeMap placement{{L"x", L"old"}};
        EXPECT_FALSE(m_tools.createPolygonImage(PathOf("bad.png"), c.attributes, placement));
        EXPECT_FALSE(fs::exists(m_dir / "bad.png"));
        EXPECT_EQ(placement, (KEXAttributeMap{{L"x", L"old"}}));
    }
    // An unreadable piece among four is skipped: three points remain.
    KEXAttributeMap placement;
    EXPECT_TRUE(m_tools.createPolygonImage(PathOf("ok.png"), PolygonAttributes(L"0,0 x 10,0 10,10"), placement));
}

TEST_F(ImageRender, EllipseFillsItsWholeCanvasWithoutCropping)
{
    ASSERT_TRUE(m_tools.createEllipseImage(PathOf("e.png"), EllipseAttributes()));
    const Picture p = Read(m_dir / "e.png");
    // Radii 10 and 5 with a pen of 2 (twice the stroke width): 24 x 14, outline box (2, 2, 20, 10).
    EXPECT_EQ(p.Width(), 24);
    EXPECT_EQ(p.Height(), 14);
    // (12, 7) is the centre of the box (2, 2, 20, 10), inside the blue fill.
    EXPECT_EQ(p.At(12, 7), kBlue);
    // The corners lie outside the ellipse and stay transparent, which shows the canvas is not
    // cropped to the outline.
    EXPECT_EQ(p.At(0, 0) >> 24, 0u);
    EXPECT_EQ(p.At(23, 13) >> 24, 0u);
    EXPECT_EQ(p.At(12, 2), kRed) << "top of the outline";
    EXPECT_EQ(p.At(2, 7), kRed) << "left end of the outline";

    KEXAttributeMap noFill = EllipseAttributes();
    noFill[L"fill"] = L"none";
    ASSERT_TRUE(m_tools.createEllipseImage(PathOf("e2.png"), noFill));
    // With fill none the centre is transparent.
    EXPECT_EQ(Read(m_dir / "e2.png").At(12, 7) >> 24, 0u);

    KEXAttributeMap missing = EllipseAttributes();
    missing.erase(L"y");
    // A missing y fails the render, and no file appears.
    EXPECT_FALSE(m_tools.createEllipseImage(PathOf("e3.png"), missing));
    EXPECT_FALSE(fs::exists(m_dir / "e3.png"));
}

TEST_F(ImageRender, PatternPagesTakeTheirSizeAndKindFromTheAttributes)
{
    ASSERT_TRUE(m_tools.createBGPatternImage(PathOf("w.png"), {{L"imageWidth", L"99.2"}, {L"imageHeight", L"40"}}, 1,
                                             L"white"));
    const Picture white = Read(m_dir / "w.png");
    // 99.2 gives 100 pixels, so pattern sizes are rounded, not truncated.
    EXPECT_EQ(white.Width(), 100);
    EXPECT_EQ(white.Height(), 40);
    EXPECT_EQ(white.At(50, 20), kWhite);

    ASSERT_TRUE(m_tools.createBGPatternImage(PathOf("g.png"), {{L"imageWidth", L"64"}, {L"imageHeight", L"48"}}, 2,
                                             L"squared-paper-darkgreen"));
    const Picture green = Read(m_dir / "g.png");
    EXPECT_EQ(green.Width(), 64);
    EXPECT_EQ(green.At(3, 3), 0xFF05300Au) << "dark green ground";

    const struct {
        const char* name;
        KEXAttributeMap size;
        const wchar_t* pattern;
    } failing[] = {
        {"unknown name", {{L"imageWidth", L"10"}, {L"imageHeight", L"10"}}, L"squared-paper-white"},
        {"empty name", {{L"imageWidth", L"10"}, {L"imageHeight", L"10"}}, L""},
        {"case differs", {{L"imageWidth", L"10"}, {L"imageHeight", L"10"}}, L"White"},
        {"width rounds to 0", {{L"imageWidth", L"0.05"}, {L"imageHeight", L"10"}}, L"white"},
        {"height missing", {{L"imageWidth", L"10"}}, L"white"},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_tools.createBGPatternImage(PathOf("bad.png"), c.size, 1, c.pattern));
        EXPECT_FALSE(fs::exists(m_dir / "bad.png"));
    }
}

TEST_F(ImageRender, LineupStretchesEachPictureIntoItsStrip)
{
    WritePicture(m_dir / "a.png", 10, 10, kRed, kRed);
    WritePicture(m_dir / "b.png", 10, 10, kGreen, kGreen);
    WritePicture(m_dir / "c.png", 10, 10, kBlue, kBlue);
    const KEXAttributeMap size{{L"imageWidth", L"300"}, {L"imageHeight", L"60"}};
    ASSERT_TRUE(
        m_tools.createBGLineupImage(PathOf("l.png"), size, {PathOf("a.png"), PathOf("b.png"), PathOf("c.png")}));
    const Picture p = Read(m_dir / "l.png");
    // 300 split over three pictures gives 100-pixel strips. Each probe sits a few pixels inside
    // its strip's left or right edge and at the top, middle and bottom.
    EXPECT_EQ(p.Width(), 300);
    EXPECT_EQ(p.Height(), 60);
    for (INT y : {1, 30, 58}) {
        EXPECT_EQ(p.At(2, y), kRed);
        EXPECT_EQ(p.At(97, y), kRed);
        EXPECT_EQ(p.At(103, y), kGreen);
        EXPECT_EQ(p.At(197, y), kGreen);
        EXPECT_EQ(p.At(203, y), kBlue);
        EXPECT_EQ(p.At(297, y), kBlue);
    }

    // A picture that cannot be read leaves its strip white; no pictures give a white page.
    ASSERT_TRUE(m_tools.createBGLineupImage(PathOf("m.png"), size, {PathOf("a.png"), PathOf("missing.png"), L""}));
    const Picture m = Read(m_dir / "m.png");
    EXPECT_EQ(m.At(50, 30), kRed);
    EXPECT_EQ(m.At(150, 30), kWhite);
    EXPECT_EQ(m.At(250, 30), kWhite);
    ASSERT_TRUE(m_tools.createBGLineupImage(PathOf("e.png"), size, {}));
    EXPECT_EQ(Read(m_dir / "e.png").At(150, 30), kWhite);
    // A zero page width fails even with no pictures.
    EXPECT_FALSE(m_tools.createBGLineupImage(PathOf("z.png"), {{L"imageWidth", L"0"}, {L"imageHeight", L"60"}}, {}));
}

TEST_F(ImageRender, RepeatedPictureTilesThePageAndTheCanvasClipsTheLastTiles)
{
    WritePicture(m_dir / "t.png", 64, 64, kRed, kBlue);
    // The target is also the tile source: t.png is read as the tile and then replaced by the page.
    ASSERT_TRUE(m_tools.createBGRepeatedImage(PathOf("t.png"), {{L"imageWidth", L"100"}, {L"imageHeight", L"100"}}));
    const Picture p = Read(m_dir / "t.png");
    EXPECT_EQ(p.Width(), 100);
    EXPECT_EQ(p.Height(), 100);
    // Tiles at 0 and 64 in both directions, each red on its left half and blue on its right.
    for (INT y : {5, 60, 70, 99}) {
        EXPECT_EQ(p.At(10, y), kRed);
        EXPECT_EQ(p.At(40, y), kBlue);
        EXPECT_EQ(p.At(70, y), kRed);
        EXPECT_EQ(p.At(99, y), kBlue);
    }

    // Many tiles of a tiny picture give the same kind of page.
    WritePicture(m_dir / "dot.png", 2, 1, kGreen, kBlue);
    ASSERT_TRUE(m_tools.createBGRepeatedImage(PathOf("dot.png"), {{L"imageWidth", L"400"}, {L"imageHeight", L"400"}}));
    const Picture d = Read(m_dir / "dot.png");
    EXPECT_EQ(d.Width(), 400);
    // In the 2 x 1 tile, even columns are green and odd columns blue, so column 200 is green and
    // 201 blue on every row.
    EXPECT_EQ(d.At(200, 399), kGreen);
    EXPECT_EQ(d.At(201, 0), kBlue);

    // With no picture at none.png there is nothing to tile, so the call fails and no file is
    // written.
    EXPECT_FALSE(m_tools.createBGRepeatedImage(PathOf("none.png"), {{L"imageWidth", L"10"}, {L"imageHeight", L"10"}}));
    EXPECT_FALSE(fs::exists(m_dir / "none.png"));
}

TEST_F(ImageRender, FixedPictureIsFittedOntoAWhitePageInItsPlace)
{
    WritePicture(m_dir / "f.png", 20, 10, kRed, kGreen);
    const KEXAttributeMap page{{L"imageWidth", L"100"}, {L"imageHeight", L"50.7"}};
    // The 20 x 10 picture is stretched into the 40 x 20 box at (10, 10), making columns 10-29 red
    // and 30-49 green; the rest stays white.
    ASSERT_TRUE(m_tools.createBGImage(PathOf("f.png"), page,
                                      {{L"x", L"10"}, {L"y", L"10"}, {L"width", L"40"}, {L"height", L"20"}}));
    const Picture p = Read(m_dir / "f.png");
    EXPECT_EQ(p.Width(), 100);
    // Height 50.7 gives 50 rows.
    EXPECT_EQ(p.Height(), 50);
    EXPECT_EQ(p.At(5, 5), kWhite);
    EXPECT_EQ(p.At(15, 20), kRed);
    EXPECT_EQ(p.At(45, 20), kGreen);
    EXPECT_EQ(p.At(80, 40), kWhite);

    // No picture at the path: a white page all the same.
    ASSERT_TRUE(m_tools.createBGImage(PathOf("new.png"), page,
                                      {{L"x", L"0"}, {L"y", L"0"}, {L"width", L"10"}, {L"height", L"10"}}));
    EXPECT_EQ(Read(m_dir / "new.png").At(5, 5), kWhite);
    // A placement without height fails, as does a negative page width.
    EXPECT_FALSE(m_tools.createBGImage(PathOf("new.png"), page, {{L"x", L"0"}, {L"y", L"0"}, {L"width", L"10"}}));
    EXPECT_FALSE(m_tools.createBGImage(PathOf("z.png"), {{L"imageWidth", L"-5"}, {L"imageHeight", L"5"}},
                                       {{L"x", L"0"}, {L"y", L"0"}, {L"width", L"1"}, {L"height", L"1"}}));
}

TEST_F(ImageRender, FixedPictureLiesOverThePageColourWithItsTransparency)
{
    // Left half see-through red, right half clear.
    WritePicture(m_dir / "f.png", 20, 10, 0x80FF0000, 0x00000000);
    const KEXAttributeMap place{{L"x", L"10"}, {L"y", L"10"}, {L"width", L"40"}, {L"height", L"20"}};
    const struct {
        const wchar_t* colour;
        ARGB ground;
    } rows[] = {{L"#ff00c000", 0xFF00C000}, {L"#80ff0000", kWhite}, {L"none", kWhite}, {L"#ff00zz00", kWhite}};
    for (const auto& row : rows) {
        SCOPED_TRACE(WideToUtf8(row.colour));
        // Each row starts from the original picture, because createBGImage replaces the file at
        // its own path.
        fs::copy_file(m_dir / "f.png", m_dir / "g.png", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(m_tools.createBGImage(PathOf("g.png"),
                                          {{L"imageWidth", L"100"}, {L"imageHeight", L"50"}, {L"bg-color", row.colour}},
                                          place));
        const Picture p = Read(m_dir / "g.png");
        EXPECT_EQ(p.At(5, 5), row.ground);
        EXPECT_EQ(p.At(45, 20), row.ground) << "under the clear half";
        const ARGB mixed = p.At(15, 20);
        EXPECT_EQ(mixed >> 24, 0xFFu);
        // Red at alpha 0x80 over the ground gives about the midpoint of the two reds and half the
        // ground's green. Over 0xFF00C000 that is red 0xFF / 2 = 127 and green 0xC0 / 2 = 96.
        EXPECT_NEAR(static_cast<int>(mixed >> 16 & 0xFF), (0xFF + (row.ground >> 16 & 0xFF)) / 2, 2);
        EXPECT_NEAR(static_cast<int>(mixed >> 8 & 0xFF), (row.ground >> 8 & 0xFF) / 2, 2);
    }
}

TEST_F(ImageRender, APictureThatCannotBeWrittenIsAFailure)
{
    WritePicture(m_dir / "src.png", 8, 8, kRed, kRed);
    const KEXAttributeMap size{{L"imageWidth", L"20"}, {L"imageHeight", L"20"}};
    const KEXAttributeMap place{{L"x", L"0"}, {L"y", L"0"}, {L"width", L"8"}, {L"height", L"8"}};
    // A target in a folder that does not exist makes every renderer fail to write.
    const std::wstring nowhere = PathToWide(m_dir / "no-such-folder" / "x.png");
    auto all = [&](const std::wstring& target) {
        KEXAttributeMap placement;
        return std::vector<bool>{
            m_tools.createPolygonImage(target, PolygonAttributes(L"0,0 10,0 10,10"), placement),
            m_tools.createEllipseImage(target, EllipseAttributes()),
            m_tools.createBGPatternImage(target, size, 1, L"music-score"),
            m_tools.createBGLineupImage(target, size, {PathOf("src.png")}),
        };
    };
    for (bool ok : all(nowhere)) {
        EXPECT_FALSE(ok);
    }
    {
        // While this scoped failure is active, committing each written picture fails, so every
        // renderer reports failure. The fixed and repeated pages, whose target is their own
        // source, must leave src.png as it was.
        platform::fault::ScopedFault fault("atomic-commit");
        for (bool ok : all(PathOf("out.png"))) {
            EXPECT_FALSE(ok);
        }
        EXPECT_FALSE(m_tools.createBGImage(PathOf("src.png"), size, place));
        EXPECT_FALSE(m_tools.createBGRepeatedImage(PathOf("src.png"), size));
    }
    EXPECT_FALSE(fs::exists(m_dir / "out.png"));
    // The source picture of a failed fixed or repeated page is still the one that was there.
    EXPECT_EQ(Read(m_dir / "src.png").Width(), 8);
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        EXPECT_NE(entry.path().filename().string().rfind(".~", 0), 0u) << "no temporary left behind";
    }
}

// The fixture is its own delegate; m_results is replaced, not merged, so it holds only the last
// created file's attributes.
class RenderingCreators : public ImageRender, public CFileCreatorDelegate {
  protected:
    void SetUp() override
    {
        ImageRender::SetUp();
        // The creators render through the real CKEXToolsWin of ImageRender.
        KEXSetTools(&m_tools);
    }
    void TearDown() override
    {
        KEXSetTools(nullptr);
        ImageRender::TearDown();
    }
    void onFileCreated(CFileCreator* creator) override
    {
        ++m_calls;
        m_results = creator->resultAttributes;
    }
    int m_calls = 0;
    KEXAttributeMap m_results;
};

TEST_F(RenderingCreators, CreatedPicturesReadBackAndFailuresFailTheCreator)
{
    CPolygonImageCreator polygon;
    polygon.delegate = this;
    polygon.shapeAttributes = PolygonAttributes(L"5,5 25,5 25,25");
    // Source and target are the same directory, so images/ is created under m_dir.
    ASSERT_TRUE(polygon.create(PathToWide(m_dir), PathToWide(m_dir)));
    EXPECT_EQ(m_results.at(L"image"), L"./images/diagram_1.png");
    const Picture p = Read(m_dir / "images" / "diagram_1.png");
    EXPECT_EQ(std::stod(m_results.at(L"width")), p.Width());
    // The points start at 5,5, so the cropped picture's placement lies near x 5 in the document.
    EXPECT_NEAR(std::stod(m_results.at(L"x")), 5, 1);

    CBGPatternImageCreator pattern;
    pattern.delegate = this;
    pattern.targetName = L"page0.svg_BG_Image.png";
    pattern.imageAttributes = {{L"imageWidth", L"32"}, {L"imageHeight", L"16"}};
    pattern.patternName = L"ruled-paper-black";
    ASSERT_TRUE(pattern.create(PathToWide(m_dir), PathToWide(m_dir)));
    EXPECT_EQ(Read(m_dir / "images" / "page0.svg_BG_Image.png").Width(), 32);

    // A picture that cannot be written fails the creator: the converter then fails the conversion instead of
    // packing a reference to a file that is not there.
    m_calls = 0;
    platform::fault::ScopedFault fault("atomic-commit");
    CEllipseImageCreator ellipse;
    ellipse.delegate = this;
    ellipse.shapeAttributes = EllipseAttributes();
    EXPECT_FALSE(ellipse.create(PathToWide(m_dir), PathToWide(m_dir)));
    EXPECT_EQ(m_calls, 0);
    EXPECT_FALSE(fs::exists(m_dir / "images" / "diagram_2.png"));
}

TEST(KEXToolsWinRichText, NeedsTheTextEntryControlAndUsesItsFont)
{
    LOGFONTW font{};
    wcscpy(font.lfFaceName, L"Serif");
    font.lfPitchAndFamily = 0x12;
    CKEXToolsWin withoutControl(nullptr, &font, 16);
    // Without a control, conversion gives an empty value and splitting yields no spans.
    EXPECT_EQ(withoutControl.createRichText({{{L"CDATA", L"x"}}}), L"");
    EXPECT_TRUE(withoutControl.splitRichText(L"e1xydGYxIHh9").empty());

    // The control is only asked for: the conversion never touches it.
    auto* control = reinterpret_cast<CCustomRichEditCtrl*>(&font);
    CKEXToolsWin tools(control, &font, 16);
    const std::wstring value = tools.createRichText({{{L"CDATA", L"x"}}});
    // The value is base64 of an RTF text whose font table carries the LOGFONT's face name.
    const std::string rtf = base64Decode(value);
    EXPECT_NE(rtf.find("\\froman\\fprq2\\fcharset0 Serif;"), std::string::npos) << rtf;
    const KEXAttributeList spans = tools.splitRichText(value);
    ASSERT_EQ(spans.size(), 1u);
    // 16 pixels at 96 dpi is 16 * 72 / 96 = 12 points, written with six decimals.
    EXPECT_EQ(spans[0].at(L"fontSize"), L"12.000000") << "16 pixels at 96 dpi";
    EXPECT_FALSE(tools.getTimeStamp().empty());
}

} // namespace
