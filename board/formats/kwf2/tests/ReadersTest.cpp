// The KWF2 page readers on page texts: the document's page size, the page attributes and every shape kind with
// the edge cases that change what a load gives.
#include "Kwf2TestHarness.h"

#include "board/engine/FileCreators.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kwf2harness;

namespace {

// Runs f and returns the what() text of the std::exception it throws, or an empty string when f
// returns normally. The tests compare this text exactly, so an empty result means the call did not
// throw. Exceptions not derived from std::exception are not caught and escape to the test.
std::string WhatOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Casts every registered file creator to CBGFixedImageCreator with static_pointer_cast, which does
// no type check. It is only valid where the pages register nothing but background images, as in
// the test that uses it. The result keeps the converter's registration order.
std::vector<std::shared_ptr<CBGFixedImageCreator>> Backgrounds(const Conversion& c)
{
    std::vector<std::shared_ptr<CBGFixedImageCreator>> out;
    for (const auto& entry : c.converter.fileCreators()) {
        out.push_back(std::static_pointer_cast<CBGFixedImageCreator>(entry.creator));
    }
    return out;
}

} // namespace

// Every case is a two-page document whose second page declares 800x600. The expected document size
// always comes from the first page. A "pt" suffix is stripped and a bare number is kept, but
// "1280px" stays as written while its "720pt" height becomes 720.
TEST(Kwf2Document, TheFirstPageGivesVersionAndSizeOfEveryPage)
{
    // Each row holds the size attributes as written on the first page and the width and height the
    // document must report.
    const struct {
        std::string size;
        std::wstring width, height;
    } sizes[] = {
        {"width=\"1280pt\" height=\"720pt\"", L"1280", L"720"},
        {"width=\"1280\" height=\"720\"", L"1280", L"720"},
        {"width=\"1280px\" height=\"720pt\"", L"1280px", L"720"},
    };
    for (const auto& s : sizes) {
        Conversion c;
        Convert(c, {Page("<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>", s.size),
                    Page("", "width=\"800pt\" height=\"600pt\"")});
        // The whole attribute map is compared, so the document may carry no keys beyond these
        // five.
        EXPECT_EQ(c.document->m_attributes, (KEXAttributeMap{{L"version", L"1.0"},
                                                             {L"date", L""},
                                                             {L"screen", L"1"},
                                                             {L"width", s.width},
                                                             {L"height", s.height}}))
            << s.size;
        // The second page still becomes a page, even though its declared size is ignored.
        ASSERT_EQ(c.document->m_pages.size(), 2u);
        // A page without children has the ground colour only.
        EXPECT_EQ(c.page(1)->m_attributes, (KEXAttributeMap{{L"bg-color", L"#FFFFFFFF"}}));
        EXPECT_TRUE(c.page(1)->m_items.empty());
    }

    // What the first page lacks fails the document, whatever the later pages say.
    for (const std::string& first : {Page("", "width=\"1280pt\" height=\"720pt\"", ""),
                                     Page("", "width=\"1280pt\" height=\"720pt\"", "version=\"\""),
                                     Page("", "height=\"720pt\""), Page("", "width=\"1280pt\""),
                                     Page("", "width=\"\" height=\"720pt\""), std::string("<svg/>"),
                                     std::string("<other version=\"1\"/>")}) {
        // Each first page here is missing something: the version is absent or empty, width or
        // height is missing, width is empty, or the root is a bare svg or not svg at all. Each
        // must fail with the same message, however valid the second page is.
        Conversion c;
        EXPECT_EQ(WhatOf([&] { Convert(c, {first, Page("")}); }), "document parse error") << first;
    }
    // After any failed load the global reader factory must be cleared again, so a failure leaves
    // no factory for the next load.
    EXPECT_EQ(KEXGetReaderFactory(), nullptr);
}

// Background images are registered with the converter as creators rather than read as shapes.
// There is one per background element, including a second one on the same page, and each creator
// is tied to its page.
TEST(Kwf2Document, BackgroundsAreRegisteredPerPageWithTheDocumentSize)
{
    Conversion c;
    // The second page has a background drawn at half size with a scaling transform, plus a second
    // element whose id starts with "background" but has no geometry. Both still register.
    Convert(c, {Page("<image id=\"background00001\" x=\"0\" y=\"0\" width=\"1280\" height=\"720\" "
                     "xlink:href=\"page_001.svg_BG_Image.png\" transform=\"matrix(1,0,0,1,0,0)\"/>"),
                Page("<image id=\"background00001\" x=\"0\" y=\"0\" width=\"640\" height=\"360\" "
                     "xlink:href=\"a.png\" transform=\"matrix(2,0,0,2,10,20)\"/>"
                     "<image id=\"background7\" xlink:href=\"b.png\"/>")});
    const auto creators = Backgrounds(c);
    // One creator comes from the first page and two come from the second.
    ASSERT_EQ(creators.size(), 3u);
    // The image size given to every creator is the document size, not the element's own width and
    // height (640x360 on the second page).
    const KEXAttributeMap size{{L"imageWidth", L"1280"}, {L"imageHeight", L"720"}};
    EXPECT_EQ(creators[0]->sourceImage, L"page_001.svg_BG_Image.png");
    EXPECT_EQ(creators[0]->imageAttributes, size);
    // The placement is the element box mapped through the transform and printed with six decimals.
    // For matrix(2,0,0,2,10,20) on x=0 y=0 width=640 height=360, x becomes 2*0+10 = 10, y becomes
    // 20, and the size becomes 1280x720.
    EXPECT_EQ(creators[0]->placementAttributes,
              (KEXAttributeMap{{L"x", L"0.000000"}, {L"y", L"0.000000"}, {L"width", L"1280.000000"},
                               {L"height", L"720.000000"}}));
    // The delegate is the page reader the image was found on, seen here as its
    // CFileCreatorDelegate base.
    EXPECT_EQ(creators[0]->delegate, static_cast<CFileCreatorDelegate*>(c.page(0)));
    EXPECT_EQ(creators[1]->sourceImage, L"a.png");
    EXPECT_EQ(creators[1]->imageAttributes, size);
    EXPECT_EQ(creators[1]->placementAttributes,
              (KEXAttributeMap{{L"x", L"10.000000"}, {L"y", L"20.000000"}, {L"width", L"1280.000000"},
                               {L"height", L"720.000000"}}));
    EXPECT_EQ(creators[2]->delegate, static_cast<CFileCreatorDelegate*>(c.page(1)));
    // A background still leaves an item in the page, but that item has no element name, so it is
    // not a native shape.
    for (const auto& item : c.page(1)->m_items) {
        EXPECT_TRUE(static_cast<CXMLShape*>(item.get())->m_elementName.empty());
    }
    // Background pictures are produced by the creators, never by the copy list.
    EXPECT_TRUE(c.converter.copyList().empty());

    // Outside a KWF2 page the creator has nobody to tell.
    CKWF2ReaderFactory factory;
    CKWF2Converter converter;
    factory.m_converter = &converter;
    CKWF2ImageReader loose;
    factory.registerFixedImageCreator(&loose, L"x.png", size, {});
    ASSERT_EQ(converter.fileCreators().size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<CBGFixedImageCreator>(converter.fileCreators()[0].creator)->delegate, nullptr);
}

// Each case is one element on an otherwise default page. The expected values are traced in the
// table: ellipse cx=100 rx=20 gives x=80 and width=40. Opacity 0.5 gives alpha 0x80. Stroke "none"
// becomes opaque black. A rect without fill-rule, or with fill "none", is unfilled. A polyline
// keeps only complete x,y pairs, so "0,0 5 7,8,9 2,2" keeps 0,0 and 2,2.
TEST(Kwf2Shapes, EveryKindReadsItsAttributes)
{
    // Native transforms carry only a rotation in degrees. Translation and scale are folded into
    // the coordinates instead, so matrix(1,0,0,1,5,6) moves the point 10,20 to 15,26, and
    // matrix(0,1,-1,0,0,0) becomes rotate(90.000000).
    const std::wstring rot0 = L"rotate(0.000000)";
    // Expected is a subset check: the listed attributes must have these values, and others may
    // also be present. An empty name means the reader still leaves one item, but with no name and
    // no attributes, as for a two-point polygon, a picture path leaving the folder, or a
    // background.
    const struct {
        const char* what;
        std::string element;
        std::wstring name;       // empty: the reader gives no item
        KEXAttributeMap expected; // the native attributes that must be there with these values
    } cases[] = {
        {"polyline", "<polyline points=\"10,20 30,40\" stroke=\"rgb(0%,0%,100%)\" stroke-width=\"3\" "
                     "stroke-linecap=\"round\"/>",
         L"slw:polyline",
         {{L"points", L"10.000000,20.000000,30.000000,40.000000"}, {L"transform", rot0}, {L"stroke", L"#ff0000ff"},
          {L"stroke-width", L"3"}, {L"stroke-linecap", L"round"}, {L"infinity", L"0"}, {L"isNative", L"1"}}},
        {"polyline moved", "<polyline points=\"10,20 30,40\" transform=\"matrix(1,0,0,1,5,6)\"/>", L"slw:polyline",
         {{L"points", L"15.000000,26.000000,35.000000,46.000000"}, {L"transform", rot0}}},
        {"polyline opacity", "<polyline points=\"0,0 1,1\" opacity=\"0.5\" stroke=\"rgb(100%,0%,0%)\"/>",
         L"slw:polyline", {{L"stroke", L"#80ff0000"}}},
        {"polyline opaque", "<polyline points=\"0,0 1,1\" stroke=\"rgb(100%,0%,0%)\"/>", L"slw:polyline",
         {{L"stroke", L"#ffff0000"}}},
        {"polyline unpaired", "<polyline points=\"0,0 5 7,8,9 2,2\"/>", L"slw:polyline",
         {{L"points", L"0.000000,0.000000,2.000000,2.000000"}}},
        {"polyline empty", "<polyline points=\"\" stroke=\"none\"/>", L"slw:polyline",
         {{L"points", L""}, {L"stroke", L"#ff000000"}}},
        {"line", "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"none\" stroke-width=\"2\" opacity=\"0.5\"/>",
         L"slw:line",
         {{L"x1", L"1.000000"}, {L"y1", L"2.000000"}, {L"x2", L"3.000000"}, {L"y2", L"4.000000"},
          {L"stroke", L"#ff000000"}, {L"stroke-width", L"2"}, {L"transform", rot0}, {L"isNative", L"1"}}},
        {"line turned", "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\" transform=\"matrix(0,1,-1,0,0,0)\"/>", L"slw:line",
         {{L"transform", L"rotate(90.000000)"}}},
        {"rect without fill rule", "<rect x=\"1\" y=\"2\" width=\"30\" height=\"40\" fill=\"rgb(0%,0%,100%)\"/>",
         L"slw:rectangle",
         {{L"x", L"1.000000"}, {L"y", L"2.000000"}, {L"width", L"30.000000"}, {L"height", L"40.000000"},
          {L"fill", L"none"}, {L"rectangle-type", L"rectangle"}, {L"stroke", L"#ff000000"}, {L"transform", rot0},
          {L"infinity", L"0"}}},
        {"rect nonzero", "<rect width=\"30\" height=\"30\" fill=\"rgb(0%,0%,100%)\" fill-rule=\"nonzero\"/>",
         L"slw:rectangle",
         {{L"x", L"0.000000"}, {L"y", L"0.000000"}, {L"fill", L"#ff0000ff"}, {L"rectangle-type", L"rectangle"}}},
        {"rect fill none", "<rect width=\"3\" height=\"3\" fill=\"none\" fill-rule=\"nonzero\"/>", L"slw:rectangle",
         {{L"fill", L"none"}}},
        {"rect scaled", "<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\" transform=\"matrix(2,0,0,2,0,0)\"/>",
         L"slw:rectangle", {{L"width", L"20.000000"}, {L"height", L"20.000000"}}},
        {"rgb over 100", "<rect width=\"3\" height=\"3\" stroke=\"rgb(255,0,0)\"/>", L"slw:rectangle",
         {{L"stroke", L"#ffff0000"}}},
        {"ellipse", "<ellipse cx=\"100\" cy=\"50\" rx=\"20\" ry=\"10\" fill=\"rgb(0%,100%,0%)\" fill-rule=\"nonzero\"/>",
         L"slw:ellipse",
         {{L"x", L"80.000000"}, {L"y", L"40.000000"}, {L"width", L"40.000000"}, {L"height", L"20.000000"},
          {L"fill", L"#ff00ff00"}, {L"ellipse-type", L"ellipse"}, {L"stroke-linecap", L""}, {L"transform", rot0},
          {L"isNative", L"1"}}},
        {"circle is an ellipse", "<ellipse cx=\"10\" cy=\"10\" rx=\"5\" ry=\"5\"/>", L"slw:ellipse",
         {{L"ellipse-type", L"ellipse"}}},
        {"polygon upper", "<polygon points=\"0,100 50,0 100,100\" stroke=\"rgb(0%,0%,0%)\"/>", L"slw:triangle",
         {{L"x", L"0.000000"}, {L"y", L"0.000000"}, {L"width", L"100.000000"}, {L"height", L"100.000000"},
          {L"triangle-type", L"upper"}, {L"fill", L"none"}, {L"transform", rot0}}},
        {"polygon lower", "<polygon points=\"0,0 100,0 50,100\"/>", L"slw:triangle", {{L"triangle-type", L"lower"}}},
        {"polygon of four", "<polygon points=\"0,0 100,0 50,100 200,300\"/>", L"slw:triangle",
         {{L"width", L"200.000000"}, {L"height", L"300.000000"}}},
        {"polygon of two points", "<polygon points=\"0,0 100,0\"/>", L"", {}},
        {"picture", "<image id=\"item00003\" x=\"5\" y=\"6\" width=\"40\" height=\"30\" xlink:href=\"image0001.png\"/>",
         L"slw:image",
         {{L"x", L"5.000000"}, {L"y", L"6.000000"}, {L"width", L"40.000000"}, {L"height", L"30.000000"},
          {L"transform", rot0}, {L"infinity", L"0"}, {L"image", L"./images/image0001.png"}}},
        {"picture without id", "<image width=\"4\" height=\"3\" xlink:href=\"p.png\"/>", L"slw:image",
         {{L"image", L"./images/p.png"}}},
        {"picture outside", "<image id=\"item1\" xlink:href=\"../../secret.png\"/>", L"", {}},
        {"picture absolute", "<image id=\"item1\" xlink:href=\"/etc/passwd\"/>", L"", {}},
        {"background", "<image id=\"background00001\" width=\"1280\" height=\"720\" xlink:href=\"bg.png\"/>", L"", {}},
    };
    // Every case is a separate conversion, so copy lists and factories never carry over from one
    // case to the next.
    for (const auto& c : cases) {
        Conversion conversion;
        Convert(conversion, {Page(c.element)});
        // Even elements that are not read leave exactly one item behind.
        ASSERT_EQ(conversion.page(0)->m_items.size(), 1u) << c.what;
        // Every item produced by these readers is a CXMLShape.
        const auto* shape = dynamic_cast<CXMLShape*>(conversion.page(0)->m_items[0].get());
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->m_elementName, c.name) << c.what;
        // On a mismatch the message prints the actual value, or "(none)" when the key is absent.
        for (const auto& [key, value] : c.expected) {
            const auto it = shape->m_attributes.find(key);
            EXPECT_TRUE(it != shape->m_attributes.end() && it->second == value)
                << c.what << ": " << WideToUtf8(key) << " = "
                << (it == shape->m_attributes.end() ? "(none)" : WideToUtf8(it->second));
        }
        // An unnamed item must carry no attributes at all, so it has nothing to draw.
        if (c.name.empty()) {
            EXPECT_TRUE(shape->m_attributes.empty()) << c.what;
        }
        // Exactly the picture items copy their file, to the native images folder.
        const bool picture = c.name == L"slw:image";
        EXPECT_EQ(conversion.converter.copyList().size(), picture ? 1u : 0u) << c.what;
        if (picture) {
            // substr(9) removes the nine characters of "./images/" and leaves the href as written
            // on the page. The copy pair maps that package-relative name to the same name under
            // "images/" in the native folder.
            const std::wstring href = c.expected.at(L"image").substr(9);
            EXPECT_EQ(conversion.converter.copyList()[0],
                      (std::pair<std::wstring, std::wstring>{href, L"images/" + href}));
        }
    }
}

// Only direct children of the page named exactly polyline, line, rect, ellipse, polygon or image
// are read. Names differing in case, elements inside g or defs, and path, text, circle and
// comments give no item, no copy and no page attribute beyond the ground colour.
TEST(Kwf2Shapes, OnlyTheSixNamesAreRead)
{
    Conversion c;
    Convert(c, {Page("<g><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/><rect width=\"1\" height=\"1\"/></g>"
                     "<path d=\"M 0 0 L 1 1\"/><text x=\"1\">t</text><circle cx=\"1\" cy=\"1\" r=\"1\"/>"
                     "<Polyline points=\"0,0 1,1\"/><IMAGE id=\"item1\" xlink:href=\"a.png\"/><LINE/>"
                     "<defs><image id=\"i\" xlink:href=\"b.png\"/></defs><!-- note -->")});
    EXPECT_TRUE(c.page(0)->m_items.empty());
    EXPECT_TRUE(c.converter.copyList().empty());
    EXPECT_EQ(c.page(0)->m_attributes, (KEXAttributeMap{{L"bg-color", L"#FFFFFFFF"}}));
}

// An element with none of its attributes fails as a parse error. An element that has attributes,
// but with a required number missing or unreadable, fails as a convert error. Either way the whole
// load fails and the factory is cleared.
TEST(Kwf2Shapes, UnreadableElementsFailTheLoad)
{
    const struct {
        std::string element;
        std::string error;
    } cases[] = {
        {"<line/>", "shape parse error"},
        {"<image/>", "shape parse error"},
        {"<ellipse cx=\"100\" cy=\"50\" ry=\"10\"/>", "shape convert error"},
        {"<ellipse cx=\"a\" cy=\"50\" rx=\"1\" ry=\"10\"/>", "shape convert error"},
        {"<line x1=\"1\" y1=\"2\" x2=\"3\"/>", "shape convert error"},
        {"<polyline points=\"1,x 2,3\"/>", "shape convert error"},
        {"<polygon points=\"0,0 1,y 2,2\"/>", "shape convert error"},
        {"<rect width=\"1\" height=\"1\" stroke=\"rgb(x,0,0)\"/>", "shape convert error"},
        {"<polyline points=\"0,0 1,1\" opacity=\"half\"/>", "shape convert error"},
    };
    // A fresh conversion per case, so each case starts with no factory installed.
    for (const auto& c : cases) {
        Conversion conversion;
        EXPECT_EQ(WhatOf([&] { Convert(conversion, {Page(c.element)}); }), c.error) << c.element;
        EXPECT_EQ(KEXGetReaderFactory(), nullptr);
    }
    // Lenient numbers of rectangles and pictures read as 0.
    Conversion lenient;
    Convert(lenient, {Page("<rect x=\"a\" y=\"\" width=\"w\" height=\"3px\"/>")});
    const auto* rect = dynamic_cast<CXMLShape*>(lenient.page(0)->m_items.at(0).get());
    EXPECT_EQ(rect->m_attributes.at(L"x"), L"0.000000");
    EXPECT_EQ(rect->m_attributes.at(L"width"), L"0.000000");
    EXPECT_EQ(rect->m_attributes.at(L"height"), L"3.000000");
}
