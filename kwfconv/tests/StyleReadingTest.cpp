// Reading a legacy element's style, path data and transform, and composing the output transform.
#include "kwfconv/PageConverter.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kwfconv;

TEST(ParseStyle, GivesDefaultsForAnElementWithoutStyle)
{
    StyleRecord r;
    EXPECT_EQ(ParseStyle(R"~(<path d="M 1 2 L 3 4 "/>)~", r), 0);
    EXPECT_EQ(r.fill, "none");
    EXPECT_EQ(r.stroke, "rgb(0%,0%,0%)");
    EXPECT_EQ(r.strokeWidth, "10");
    EXPECT_EQ(r.strokeLinecap, "round");
    EXPECT_EQ(r.strokeLinejoin, "round");
    EXPECT_EQ(r.strokeOpacity, "1.0");
    EXPECT_EQ(r.strokeMiterlimit, "");
    EXPECT_EQ(r.d, "M 1 2 L 3 4");
    EXPECT_EQ(r.transform, "");
}

TEST(ParseStyle, FindsKeysByPlainSubstringSearch)
{
    struct Case {
        const char* text;
        std::string StyleRecord::*field;
        const char* expected;
    };
    const Case cases[] = {
        // "fill-rule:" does not contain "fill:", "stroke-width:" does not contain "stroke:".
        {R"~(<path style="fill-rule:nonzero;fill:rgb(50%,0%,0%);" d="M 0 0 "/>)~", &StyleRecord::fill,
         "rgb(50%,0%,0%)"},
        {R"~(<path style="stroke-width:3;stroke:rgb(1%,2%,3%);" d="M 0 0 "/>)~", &StyleRecord::stroke, "rgb(1%,2%,3%)"},
        {R"~(<path style="fill:url(#pattern3);" d="M 0 0 "/>)~", &StyleRecord::fill, "url(#pattern3)"},
        {R"~(<path style="stroke-miterlimit:10;" d="M 0 0 "/>)~", &StyleRecord::strokeMiterlimit, "10"},
        // The last property without ";" runs to the next ";" anywhere later; with none the default applies.
        {R"~(<path style="stroke-width:4" d="M 0 0 " data="x;"/>)~", &StyleRecord::strokeWidth,
         "4\" d=\"M 0 0 \" data=\"x"},
        {R"~(<path style="stroke-width:4" d="M 0 0 "/>)~", &StyleRecord::strokeWidth, "10"},
        // The d key is also found inside an id attribute that stands before the path data.
        {R"~(<path id="grid" d="M 0 0 "/>)~", &StyleRecord::d, "grid\" d=\"M 0 0"},
        // Path data whose closing quote has no blank before it runs on to the next blank and quote.
        {R"~(<path d="M 0 0" style="a" transform="b"/>)~", &StyleRecord::d, ""},
        {R"~(<path d="M 1 2" style="x " t="y"/>)~", &StyleRecord::d, "M 1 2\" style=\"x"},
        {R"~(<path d="M 0 0 " transform="matrix(1,0,0,1,10,20)"/>)~", &StyleRecord::transform, "matrix(1,0,0,1,10,20)"},
        // The transform runs up to a quote followed by "/>", so it is read whole only as the last attribute.
        {R"~(<path transform="matrix(1,0,0,1,10,20)" d="M 0 0 ">)~", &StyleRecord::transform, ""},
        {R"~(<path transform="matrix(1,0,0,1,10,20)" d="M 0 0 "/>)~", &StyleRecord::transform,
         "matrix(1,0,0,1,10,20)\" d=\"M 0 0 "},
    };
    for (const Case& c : cases) {
        StyleRecord r;
        ParseStyle(c.text, r);
        EXPECT_EQ(r.*c.field, c.expected) << c.text;
    }
}

TEST(ComposeTransform, ScalesOnlyTheRoundedTranslation)
{
    const PageConverter pc;
    struct Case {
        const char* transform;
        Matrix6 parent;
        const char* expected;
    };
    const Case cases[] = {
        {"matrix(1,0,0,1,10,20)", IdentityMatrix(), "1.000000,0.000000,0.000000,1.000000,13.500000,27.000000"},
        {"", {2, 0, 0, 2, 5, 5}, "2.000000,0.000000,0.000000,2.000000,6.750000,6.750000"},
        {"matrix(1,0,0,1,10)", IdentityMatrix(), "1.000000,0.000000,0.000000,1.000000,0.000000,0.000000"},
        {"translate(4,4)", IdentityMatrix(), "1.000000,0.000000,0.000000,1.000000,0.000000,0.000000"},
        {"matrix(2,0,0,2,1,1)", {1, 0, 0, 1, 10, 20}, "2.000000,0.000000,0.000000,2.000000,14.850000,28.350000"},
        // Rounded to six decimals before scaling: 0.0000004 is 0.000000 and stays 0.
        {"matrix(1,0,0,1,0.0000004,0)", IdentityMatrix(), "1.000000,0.000000,0.000000,1.000000,0.000000,0.000000"},
    };
    for (const Case& c : cases) {
        StyleRecord r;
        r.transform = c.transform;
        EXPECT_EQ(pc.ComposeTransform(r, c.parent), c.expected) << c.transform;
    }
    StyleRecord bad;
    bad.transform = "matrix(a,0,0,1,0,0)";
    EXPECT_THROW(pc.ComposeTransform(bad, IdentityMatrix()), std::invalid_argument);
    bad.transform = "matrix(1e999,0,0,1,0,0)";
    EXPECT_THROW(pc.ComposeTransform(bad, IdentityMatrix()), std::out_of_range);
}
