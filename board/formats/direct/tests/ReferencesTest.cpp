// Picture references of a page never reach outside the working folders: not through an image item, a pattern's
// picture or a page background, and not through the converters' own picture copy.
#include "board/formats/cff/CFFConverter.h"
#include "board/formats/direct/tests/DirectTestSupport.h"
#include "board/formats/kwf2/KWF2Converter.h"

#include <set>

using namespace directtest;

namespace {

// Every file below the scratch folder with its content.
std::set<std::pair<std::string, std::string>> Files(const std::filesystem::path& root)
{
    std::set<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.emplace(std::filesystem::relative(entry.path(), root).string(), slwtest::ReadFile(entry.path()));
        }
    }
    return files;
}

const wchar_t* const kEscapes[] = {L"../x.png", L"a/../../x.png", L"C:\\x.png", L"/etc/passwd", L"../../../etc/passwd"};

class DirectReferences : public testing::Test {
  protected:
    void SetUp() override
    {
        // Tempting targets beside process1: in the working folder and in the scratch folder above it.
        slwtest::WriteFile(w.Work() / "x.png", "work");
        slwtest::WriteFile(w.scratch.path() / "x.png", "scratch");
        w.Put("a/keep.png", "inside");
        std::filesystem::create_directories(w.Work() / "process2" / "images");
        before = Files(w.scratch.path());
    }
    // Nothing was copied, rendered or changed anywhere below the scratch folder.
    void ExpectNothingTouched(const std::wstring& reference)
    {
        EXPECT_EQ(Files(w.scratch.path()), before) << WideToUtf8(reference);
        EXPECT_TRUE(w.tools.paths.empty()) << WideToUtf8(reference);
    }

    Workspace<RecordingTools> w;
    std::set<std::pair<std::string, std::string>> before;
};

TEST_F(DirectReferences, ImageItemsAndBackgroundsRefuseThem)
{
    for (const wchar_t* reference : kEscapes) {
        CKWF2Converter c;
        c.pageWidth = L"40";
        c.pageHeight = L"20";
        KEXTree page;
        for (const std::wstring id : {L"picture", L"background00001"}) {
            const std::wstring image =
                L"<image id='" + id + L"' xlink:href='" + reference + L"' x='0' y='0' width='10' height='10'/>";
            EXPECT_FALSE(c.convertToImageOrBGImage(Element(image), page)) << WideToUtf8(image);
        }
        EXPECT_TRUE(page.empty());
        ExpectNothingTouched(reference);
    }
}

TEST_F(DirectReferences, PatternPicturesAndTemplateBackgroundsRefuseThem)
{
    for (const wchar_t* reference : kEscapes) {
        for (const std::wstring prefix : {L"", L"cache_"}) { // a plain picture, then a template background
            CKWFConverter c;
            KEXTree page;
            c.parserForElementSvgSub(Svg(L"<svg><defs><image id='img' xlink:href='" + prefix + reference +
                                         L"'/>"
                                         L"<pattern id='pat'><use xlink:href='#img'/></pattern></defs></svg>"),
                                     page);
            EXPECT_FALSE(c.convertPathToRectangle(L"fill:url(#pat)",
                                                  {L"0", L"0", L"10", L"0", L"10", L"10", L"0", L"10"}, L"", page))
                << WideToUtf8(prefix + reference);
            EXPECT_FALSE(c.makeBackgroundImage(reference, L"0", L"0", L"1", L"1", page));
            EXPECT_TRUE(page.empty());
            ExpectNothingTouched(reference);
        }
    }
}

TEST_F(DirectReferences, PictureCopiesRefuseThem)
{
    CKWFConverter base;
    CCFFConverter cff;
    for (const wchar_t* reference : kEscapes) {
        EXPECT_FALSE(base.copyImageToOutput(reference)) << WideToUtf8(reference);
        EXPECT_FALSE(cff.copyImageToOutput(reference)) << WideToUtf8(reference);
        ExpectNothingTouched(reference);
    }
    // A name with a folder inside process1 stays allowed.
    EXPECT_TRUE(base.copyImageToOutput(L"a/keep.png"));
    EXPECT_EQ(w.Output("images/a/keep.png"), "inside");
}

TEST_F(DirectReferences, ALeadingSlashNamesTheUnpackedPackage)
{
    w.Put("bg.png", "bg");
    CKWFConverter c;
    KEXTree page;
    EXPECT_TRUE(c.makeBackgroundImage(L"/bg.png", L"0", L"0", L"1", L"1", page));
    EXPECT_EQ(w.Output("images/bgImage_1.png"), "bgpng");
}

} // namespace
