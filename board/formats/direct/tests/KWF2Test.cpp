// .kwf2 pages: size from the page, dispatch by element name, shapes, images and the page background.
#include "board/engine/KEXToolsWin.h"
#include "board/formats/direct/tests/DirectTestSupport.h"
#include "board/formats/kwf2/KWF2Converter.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"

#include <cwchar>

using namespace directtest;

namespace {

using Keyed = std::vector<std::wstring>;

// The width and height are both needed; "1280pt" is stored as "1280". A width with no height
// returns false yet leaves the width at "1024" and the height unset. A one-character width returns
// false and sets neither value.
TEST(DirectKwf2, PageSizeComesFromThePage)
{
    struct Case {
        std::wstring svg;
        bool result;
        std::wstring width, height;
    };
    const Case cases[] = {
        {L"<svg><g/></svg>", false, L"w", L"h"},
        {L"<svg width='1280pt' height='800pt'/>", true, L"1280", L"800"},
        {L"<svg width='1024'/>", false, L"1024", L"h"},
        {L"<svg width='p' height='800'/>", false, L"w", L"h"}, // a lone unit letter cannot lose two characters
    };
    // Each case uses a fresh converter seeded with "w", "h" and scale 2, so a value left as "w" or
    // "h" was not written, and the scale must stay 2 in every case.
    for (const Case& k : cases) {
        CKWF2Converter c;
        c.pageWidth = L"w";
        c.pageHeight = L"h";
        c.pageScale = 2;
        EXPECT_EQ(c.setPageSize(Svg(k.svg)), k.result) << std::string(k.svg.begin(), k.svg.end());
        EXPECT_EQ(c.pageWidth, k.width);
        EXPECT_EQ(c.pageHeight, k.height);
        EXPECT_EQ(c.pageScale, 2);
    }
    // The inherited root check reaches this size through the virtual table.
    CKWF2Converter c;
    // Here the full parse result, with the svg element as its child, is given; "1920pt" and
    // "1080pt" are reduced to "1920" and "1080".
    EXPECT_TRUE(c.parserForElementSvg(Parse(L"<svg version='1.1' width='1920pt' height='1080pt'><g/></svg>")));
    EXPECT_EQ(c.pageWidth, L"1920");
    EXPECT_EQ(c.pageHeight, L"1080");
}

// This is the smallest rectangle that converts: without stroke-width the conversion fails (see
// FailedShapesAppendNothing).
const wchar_t* const kRect = L"<rect x='1' y='1' width='2' height='2' stroke-width='1'/>";

// Unhandled elements such as defs, g, path and circle are skipped and still give true. Names must
// match exactly, so Rect and POLYLINE are ignored. A line with no stroke-width fails, but the
// rectangle after it is still converted, and the overall result is false.
TEST(DirectKwf2, DispatchByExactNameAndGoOnAfterAFailure)
{
    struct Case {
        std::wstring children;
        bool result;
        Keyed items;
    };
    const Case cases[] = {
        {L"", true, {L"slw:existing"}},
        {L"<defs><rect x='1'/></defs><g/><path d='M 0 0 L 1 1'/><circle r='1'/>", true, {L"slw:existing"}},
        {L"<Rect x='1' stroke-width='1'/><POLYLINE points='0,0 1,1' stroke-width='1'/>", true, {L"slw:existing"}},
        {std::wstring(kRect) + L"<line x1='0' y1='0' x2='1' y2='1'/>" + kRect,
         false,
         {L"slw:existing", L"slw:rectangle", L"slw:rectangle"}},
    };
    for (const Case& k : cases) {
        CKWF2Converter c;
        KEXTree page;
        // The page is seeded with one child to show that converted items are appended after what
        // is already there.
        page.put(L"slw:existing", L"");
        EXPECT_EQ(c.parserForElementSvgSub(Svg(L"<svg>" + k.children + L"</svg>"), page), k.result);
        EXPECT_EQ(Keys(page), k.items) << std::string(k.children.begin(), k.children.end());
    }
}

// Coordinates are written with six decimals and stroke-width passes through as text. Colours
// become #aarrggbb: rgb(0%,0%,100%) becomes #ff0000ff, and opacity 0.5 gives alpha 80. The ellipse
// box is cx-rx=40, cy-ry=35, 2rx=20, 2ry=10. The line's matrix maps (0,0) and (10,0) to (0,0) and
// (0,10), whose centre is (0,5); an unturned length of 10 about that centre gives ends (-5,5) and
// (5,5) plus rotate(90). The triangle's apex at y=10 lies at the bottom of its box, so it is
// "lower".
TEST(DirectKwf2, Shapes)
{
    struct Case {
        std::wstring element, key;
        Attrs attrs;
    };
    const Case cases[] = {
        {L"<rect x='10' y='20' width='100' height='50' fill-rule='nonzero' fill='rgb(100%,0%,0%)' "
         L"stroke='rgb(0%,0%,100%)' stroke-width='2' stroke-linecap='round' id='r'/>",
         L"slw:rectangle",
         {{L"x", L"10.000000"},
          {L"y", L"20.000000"},
          {L"width", L"100.000000"},
          {L"height", L"50.000000"},
          {L"stroke", L"#ff0000ff"},
          {L"stroke-width", L"2"},
          {L"fill", L"#ffff0000"},
          {L"rectangle-type", L"rectangle"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
        // No fill-rule: unfilled; no x: 0; a "none" stroke is converted like any colour, at full opacity.
        {L"<rect y='20' width='10' height='10' fill='rgb(100%,0%,0%)' stroke='none' stroke-width='2'/>",
         L"slw:rectangle",
         {{L"x", L"0.000000"},
          {L"y", L"20.000000"},
          {L"width", L"10.000000"},
          {L"height", L"10.000000"},
          {L"stroke", L"#ff000000"},
          {L"stroke-width", L"2"},
          {L"fill", L"none"},
          {L"rectangle-type", L"rectangle"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
        {L"<ellipse cx='50' cy='40' rx='10' ry='5' fill='none' fill-rule='nonzero' stroke='rgb(0%,0%,0%)' "
         L"stroke-width='1.5'/>",
         L"slw:ellipse",
         {{L"x", L"40.000000"},
          {L"y", L"35.000000"},
          {L"width", L"20.000000"},
          {L"height", L"10.000000"},
          {L"stroke", L"#ff000000"},
          {L"stroke-width", L"1.5"},
          {L"fill", L"none"},
          {L"ellipse-type", L"ellipse"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
        {L"<polyline points='0,0 10,0 10,10' stroke='rgb(100%,0%,0%)' stroke-width='3' stroke-linecap='round'/>",
         L"slw:polyline",
         {{L"points", L"0.000000,0.000000,10.000000,0.000000,10.000000,10.000000"},
          {L"stroke", L"#ffff0000"},
          {L"stroke-width", L"3"},
          {L"stroke-linecap", L"round"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
        {L"<polyline points='0,0 10,0' stroke='rgb(100%,0%,0%)' opacity='0.5' stroke-width='3'/>",
         L"slw:polyline",
         {{L"points", L"0.000000,0.000000,10.000000,0.000000"},
          {L"stroke", L"#80ff0000"},
          {L"stroke-width", L"3"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
        // A quarter turn about the line's centre (5, 0): the ends move, the turn goes to the transform.
        {L"<line x1='0' y1='0' x2='10' y2='0' stroke='rgb(0%,0%,0%)' stroke-width='1' stroke-linecap='butt' "
         L"transform='matrix(0,1,-1,0,0,0)'/>",
         L"slw:line",
         {{L"x1", L"-5.000000"},
          {L"x2", L"5.000000"},
          {L"y1", L"5.000000"},
          {L"y2", L"5.000000"},
          {L"stroke", L"#ff000000"},
          {L"stroke-width", L"1"},
          {L"stroke-linecap", L"butt"},
          {L"transform", L"rotate(90.000000)"},
          {L"infinity", L"0"}}},
        {L"<polygon points='0,0 10,0 5,10' fill='rgb(0%,100%,0%)' fill-rule='nonzero' stroke='rgb(0%,0%,0%)' "
         L"stroke-width='4'/>",
         L"slw:triangle",
         {{L"x", L"0.000000"},
          {L"y", L"0.000000"},
          {L"width", L"10.000000"},
          {L"height", L"10.000000"},
          {L"stroke", L"#ff000000"},
          {L"stroke-width", L"4"},
          {L"fill", L"#ff00ff00"},
          {L"triangle-type", L"lower"},
          {L"transform", L"rotate(0.000000)"},
          {L"infinity", L"0"}}},
    };
    for (const Case& k : cases) {
        CKWF2Converter c;
        KEXTree page;
        EXPECT_TRUE(c.parserForElementSvgSub(Svg(L"<svg>" + k.element + L"</svg>"), page))
            << std::string(k.element.begin(), k.element.end());
        ASSERT_EQ(Keys(page), Keyed{k.key});
        EXPECT_EQ(AttrsOf(page.front().second), k.attrs) << std::string(k.element.begin(), k.element.end());
    }

    CKWF2Converter c;
    KEXTree page;
    // With the apex at y=0, at the top of the box, the same converter calls the triangle "upper".
    ASSERT_TRUE(c.convertToPolygon(Element(L"<polygon points='0,10 10,10 5,0' stroke-width='1'/>"), page));
    EXPECT_EQ(Attr(page.front().second, L"triangle-type"), L"upper");
}

// Each failing element must leave the page empty. When a record is given, the trace must contain
// it after the "CKWF2Converter::" prefix; an empty record means only the result is checked.
TEST(DirectKwf2, FailedShapesAppendNothing)
{
    struct Case {
        std::wstring element;
        std::string record;
    };
    const Case cases[] = {
        {L"<rect x='1' y='1' width='2' height='2'/>", ""}, // no stroke-width
        {L"<ellipse cx='50' cy='40' ry='5' stroke-width='1'/>", "convertToEllipse() e:invalid stod argument"},
        {L"<polyline points='0 0 10 0' stroke-width='1'/>", ""},
        {L"<polygon points='0,0 10,0' stroke-width='1'/>", ""}, // two points cannot make a triangle
        {L"<line x1='0' y1='0' x2='1' stroke-width='1'/>", "convertToLine() e:invalid stof argument"},
        {L"<rect/>", "convertToRect() e:attribute not exists"},
        {L"<rect stroke='rgb(a%,0%,0%)' stroke-width='1'/>", "convertToRect() e:invalid stod argument"},
    };
    for (const Case& k : cases) {
        // A new capture per case turns logging on only while that case converts, so records from
        // earlier cases are never seen.
        TraceCapture trace;
        CKWF2Converter c;
        KEXTree page;
        EXPECT_FALSE(c.parserForElementSvgSub(Svg(L"<svg>" + k.element + L"</svg>"), page));
        EXPECT_TRUE(page.empty()) << std::string(k.element.begin(), k.element.end());
        if (!k.record.empty()) {
            EXPECT_TRUE(trace.Has("CKWF2Converter::" + k.record)) << k.record;
        }
    }
}

// The id must start with "background" in exactly that case; a capital B, a prefix before it, or no
// id gives an ordinary image.
TEST(DirectKwf2, OnlyAnIdStartingWithBackgroundMakesTheBackground)
{
    struct Case {
        std::wstring id;
        bool background;
    };
    const Case cases[] = {
        {L"id='background00001'", true},
        {L"id='Background00001'", false},
        {L"id='mybackground'", false},
        {L"", false},
    };
    for (const Case& k : cases) {
        // A fresh workspace per case gives empty output folders and an empty list of recorded
        // backgrounds.
        Workspace<RecordingTools> w;
        w.Put("pic.png");
        CKWF2Converter c;
        c.pageWidth = L"1280";
        c.pageHeight = L"800";
        KEXTree page;
        EXPECT_TRUE(c.convertToImageOrBGImage(
            Element(L"<image " + k.id + L" xlink:href='pic.png' x='0' y='0' width='1280' height='800'/>"), page));
        // A background adds a bg-image attribute to the page itself instead of a child item, and
        // writes the rendered bgImage_1.png; an ordinary image adds slw:image and copies the
        // picture under images/.
        if (k.background) {
            EXPECT_EQ(Keys(page), Keyed{L"<xmlattr>"});
            EXPECT_EQ(Attr(page, L"bg-image"), L"./images/bgImage_1.png");
            EXPECT_TRUE(w.HasOutput("images/bgImage_1.png"));
        } else {
            ASSERT_EQ(Keys(page), Keyed{L"slw:image"}) << std::string(k.id.begin(), k.id.end());
            EXPECT_EQ(Attr(page.front().second, L"image"), L"./images/pic.png");
            EXPECT_TRUE(w.HasOutput("images/pic.png"));
        }
    }
}

// The box (0,0,20,10) has its centre at (10,5), which the matrix maps to (-5,10). An upright 20x10
// box centred there starts at (-5-10, 10-5) = (-15,5), and the turn goes to rotate(90).
TEST(DirectKwf2, AQuarterTurnedImageStaysUpright)
{
    Workspace<RecordingTools> w;
    w.Put("pic.png");
    CKWF2Converter c;
    KEXTree page;
    const std::wstring placed = L"xlink:href='pic.png' x='0' y='0' width='20' height='10' "
                                L"transform='matrix(0,1,-1,0,0,0)'/>";
    ASSERT_TRUE(c.convertToImageOrBGImage(Element(L"<image " + placed), page));
    EXPECT_EQ(AttrsOf(page.front().second), (Attrs{{L"x", L"-15.000000"},
                                                   {L"y", L"5.000000"},
                                                   {L"width", L"20.000000"},
                                                   {L"height", L"10.000000"},
                                                   {L"transform", L"rotate(90.000000)"},
                                                   {L"infinity", L"0"},
                                                   {L"image", L"./images/pic.png"}}));
    // As a background the same box is used and the turn is dropped.
    ASSERT_TRUE(c.convertToImageOrBGImage(Element(L"<image id='background1' " + placed), page));
    // The placement is recorded exactly as the upright box, with no transform entry.
    ASSERT_EQ(w.tools.backgrounds.size(), 1u);
    EXPECT_EQ(w.tools.backgrounds[0].placement,
              (KEXAttributeMap{
                  {L"x", L"-15.000000"}, {L"y", L"5.000000"}, {L"width", L"20.000000"}, {L"height", L"10.000000"}}));
}

// A PNG of one colour through the platform's picture codec.
void WriteRedPicture(const std::filesystem::path& path)
{
    using namespace Gdiplus;
    // The first call gives the size in bytes of the codec array including its strings, so the
    // buffer is sized by that and not by count alone.
    UINT count = 0, size = 0;
    GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    GetImageEncoders(count, size, codecs);
    const ImageCodecInfo* png = nullptr;
    // The PNG encoder is found by its MIME type; its CLSID is needed to save the picture.
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            png = &codecs[i];
        }
    }
    ASSERT_NE(png, nullptr);
    std::filesystem::create_directories(path.parent_path());
    // A 4x4 opaque red picture; 0xFFFF0000 is the ARGB value that the check below reads back.
    Bitmap picture(4, 4, PixelFormat32bppARGB);
    Graphics g(&picture);
    SolidBrush red{Color(0xFFFF0000)};
    g.FillRectangle(&red, 0, 0, 4, 4);
    ASSERT_EQ(picture.Save(PathToWide(path).c_str(), &png->Clsid), Ok);
}

TEST(DirectKwf2, BackgroundsAreRenderedByTheProgramServices)
{
    // The real Windows services render the background, instead of the fake tools used elsewhere.
    Workspace<CKEXToolsWin> w;
    WriteRedPicture(w.Work() / "process1" / "images" / "bg.png");
    CKWF2Converter c;
    KEXTree page;
    // No page size has been set yet, so the conversion fails and no bg-image is written.
    EXPECT_FALSE(c.convertToImageOrBGImage(
        Element(L"<image id='background00001' xlink:href='images/bg.png' x='10' y='5' width='20' height='10'/>"), page))
        << "before the page size is known there is no page to draw on";
    EXPECT_EQ(Attr(page, L"bg-image"), L"<absent>");

    ASSERT_TRUE(c.setPageSize(Svg(L"<svg width='40pt' height='20pt'/>")));
    ASSERT_TRUE(c.parserForElementSvgSub(
        Svg(L"<svg><image id='background00001' xlink:href='images/bg.png' x='10' y='5' width='20' height='10'/>"
            L"<image id='background00002' xlink:href='images/bg.png' x='0' y='0' width='40' height='20'/></svg>"),
        page));
    // The two backgrounds are written as bgImage_2 and bgImage_3, and the page attribute keeps
    // only the later name.
    EXPECT_EQ(Attr(page, L"bg-image"), L"./images/bgImage_3.png") << "the later of two backgrounds is named";

    // The first background is a canvas the size of the page (40x20), with the picture stretched
    // into the box from x 10 to 30 and y 5 to 15. The pixel (20,10) lies inside that box and
    // should be red; the pixel (2,2) lies outside it and should be white.
    std::unique_ptr<Gdiplus::Bitmap> picture(
        Gdiplus::Bitmap::FromFile(PathToWide(w.Work() / "process2" / "images" / "bgImage_2.png").c_str()));
    ASSERT_TRUE(picture && picture->GetLastStatus() == Gdiplus::Ok);
    EXPECT_EQ(picture->GetWidth(), 40u);
    EXPECT_EQ(picture->GetHeight(), 20u);
    Gdiplus::Color inside, outside;
    picture->GetPixel(20, 10, &inside);
    picture->GetPixel(2, 2, &outside);
    EXPECT_EQ(inside.GetValue(), 0xFFFF0000u);
    EXPECT_EQ(outside.GetValue(), 0xFFFFFFFFu);
}

} // namespace
