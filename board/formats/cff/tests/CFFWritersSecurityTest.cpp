// Native pages the .iwb writers used to refuse while the native and .kwf2 writers save them.
#include "board/engine/KEXLog.h"
#include "board/formats/cff/tests/CFFTestSupport.h"

#include <gtest/gtest.h>

using namespace cfftest;

// A page without "bg-color" (or with an empty one) has the native default, white, as its background rectangle.
TEST(CFFWritersDefaults, APageWithoutColourGetsTheNativeDefault)
{
    KEXDisableLogging();
    for (const char* page : {"<slw:page/>", "<slw:page bg-color=\"\"/>"}) {
        WriterRun run("<slw version=\"1.0\" width=\"1920\" height=\"1080\">" + std::string(page) + "</slw>");
        ASSERT_TRUE(run.Convert()) << page;
        const std::string text = run.Generate();
        EXPECT_NE(std::string::npos,
                  text.find("<svg:rect id=\"page0.svg_BG_Rect\" x=\"0\" y=\"0\" width=\"1920\" height=\"1080\" "
                            "fill=\"#FFFFFF\"/>"))
            << text;
    }
    deleteGlobalFactories();
}
