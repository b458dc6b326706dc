/*
 * Exercises the file creators against FakeTools, so no real drawing happens. Each test gets fresh
 * source and target folders under a private temp directory. It runs creators through create or
 * createWithoutImageFolder, then checks three things: the paths FakeTools was asked to render, the
 * files left on disk, and what RecordingDelegate received. SetUp installs the fake with
 * KEXSetTools and TearDown removes it, so every creator in a test renders through one recording
 * object. The order of its paths vector is therefore the order of rendering calls across creators.
 */
#include "board/engine/FileCreators.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXTools.h"
#include "board/engine/tests/EngineTestSupport.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;
using enginetest::FakeTools;

namespace {

// Counts onFileCreated calls and merges each creator's resultAttributes into one map rather than
// replacing it. A key keeps the value from the latest call that set it, and keys only earlier
// calls gave stay behind.
class RecordingDelegate : public CFileCreatorDelegate {
  public:
    void onFileCreated(CFileCreator* creator) override
    {
        ++calls;
        for (const auto& [k, v] : creator->resultAttributes) {
            attributes[k] = v;
        }
    }
    int calls = 0;
    KEXAttributeMap attributes;
};

class FileCreators : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXDisableLogging(); // failures leave trace records; the engine keeps them off, so do the tests
        m_root = MakePrivateTempDir("creators");
        m_source = m_root / "source";
        m_target = m_root / "target";
        fs::create_directories(m_source);
        fs::create_directories(m_target);
        // Installed after the folders exist; TearDown uninstalls it before removing the tree,
        // because m_tools dies with the fixture while the tools pointer would otherwise outlive
        // it.
        KEXSetTools(&m_tools);
    }
    void TearDown() override
    {
        KEXSetTools(nullptr);
        RemoveTreeNoFollow(m_root);
    }

    void Touch(const fs::path& p)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    // Passes the fixture's source and target folders as wide paths; the creator's bool result is
    // what the tests assert.
    bool Run(CFileCreator& creator) { return creator.create(PathToWide(m_source), PathToWide(m_target)); }
    fs::path Images() const { return m_target / "images"; }
    // File name alone of the path given to the call-th rendering call, counted from 0. at() throws
    // when fewer calls were made, which fails the test instead of reading past the vector.
    std::wstring Name(size_t call) const { return PathToWide(WideToPath(m_tools.paths.at(call)).filename()); }

    // Creators are made shared and wired to the recording delegate; tests that need a null
    // delegate or a plain object build the creator directly.
    template <class Creator> std::shared_ptr<Creator> Make()
    {
        auto c = std::make_shared<Creator>();
        c->delegate = &m_delegate;
        return c;
    }

    fs::path m_root, m_source, m_target;
    FakeTools m_tools;
    RecordingDelegate m_delegate;
};

// Polygon and ellipse share the diagram_ sequence, and repeated and fixed backgrounds share
// bgImage_. With diagram_1, diagram_2 and bgImage_1 present, the next numbers are diagram 3 and 4,
// then bgImage 2 and 3.
TEST_F(FileCreators, NumberedNamesFollowExistingFilesAndShareTheirSequence)
{
    Touch(Images() / "diagram_1.png");
    Touch(Images() / "diagram_2.png");
    Touch(Images() / "bgImage_1.png");

    ASSERT_TRUE(Run(*Make<CPolygonImageCreator>()));
    ASSERT_TRUE(Run(*Make<CEllipseImageCreator>()));
    ASSERT_TRUE(Run(*Make<CBGRepeatedImageCreator>()));
    ASSERT_TRUE(Run(*Make<CBGFixedImageCreator>()));
    EXPECT_EQ(Name(0), L"diagram_3.png");
    EXPECT_EQ(Name(1), L"diagram_4.png");
    EXPECT_EQ(Name(2), L"bgImage_2.png");
    EXPECT_EQ(Name(3), L"bgImage_3.png");
    EXPECT_EQ(m_delegate.calls, 4);
}

TEST_F(FileCreators, NumberedNamesHaveNoLimit)
{
    fs::create_directories(Images());
    // With 2000 existing names, the next free number is 2001, so numbering has no cap at some
    // count.
    for (int n = 1; n <= 2000; ++n) {
        std::ofstream(Images() / ("diagram_" + std::to_string(n) + ".png"));
    }
    ASSERT_TRUE(Run(*Make<CPolygonImageCreator>()));
    ASSERT_TRUE(Run(*Make<CEllipseImageCreator>()));
    EXPECT_EQ(Name(0), L"diagram_2001.png");
    EXPECT_EQ(Name(1), L"diagram_2002.png");

    // A folder made anew numbers from 1 again.
    RemoveTreeNoFollow(Images());
    ASSERT_TRUE(Run(*Make<CPolygonImageCreator>()));
    EXPECT_EQ(Name(2), L"diagram_1.png");

    // The background id files stop after forty.
    for (int n = 1; n <= 40; ++n) {
        // %03d gives three-digit numbers, bgInfoPage_001 to bgInfoPage_040; with all forty taken
        // the next id file is refused rather than written as bgInfoPage_041.
        char name[32];
        std::snprintf(name, sizeof(name), "bgInfoPage_%03d", n);
        Touch(m_target / name);
    }
    auto id = Make<CBGIDTextfileCreator>();
    id->idText = L"bg";
    EXPECT_FALSE(id->createWithoutImageFolder(PathToWide(m_source), PathToWide(m_target)));
    EXPECT_FALSE(fs::exists(m_target / "bgInfoPage_041"));
}

TEST_F(FileCreators, NamedCreatorsTryTheirTargetNameFirst)
{
    // The same target name three times: the first run uses it as given, and later runs insert 2
    // and 3 before the extension.
    for (int round = 0; round < 3; ++round) {
        auto c = Make<CBGPatternImageCreator>();
        c->targetName = L"page0.svg_BG_Image.png";
        c->patternName = L"squared-paper";
        c->screenCount = 2;
        ASSERT_TRUE(Run(*c));
    }
    EXPECT_EQ(Name(0), L"page0.svg_BG_Image.png");
    EXPECT_EQ(Name(1), L"page0.svg_BG_Image2.png");
    EXPECT_EQ(Name(2), L"page0.svg_BG_Image3.png");
    EXPECT_EQ(m_tools.columns, 2);
    EXPECT_EQ(m_tools.pattern, L"squared-paper");
    // The delegate map holds the last run's reference, relative to the target folder and under
    // xlink:href.
    EXPECT_EQ(m_delegate.attributes.at(L"xlink:href"), L"images/page0.svg_BG_Image3.png");

    // A target name that would leave the folder is never used.
    auto escaping = Make<CBGPatternImageCreator>();
    // A leading ../ would put the file beside the target folder; the creator refuses and nothing
    // is rendered there.
    escaping->targetName = L"../outside.png";
    EXPECT_FALSE(Run(*escaping));
    EXPECT_FALSE(fs::exists(m_target / "outside.png"));
}

TEST_F(FileCreators, IdTextFileHoldsTheIdAndALineEnd)
{
    auto c = Make<CBGIDTextfileCreator>();
    c->idText = L"background-7";
    ASSERT_TRUE(c->createWithoutImageFolder(PathToWide(m_source), PathToWide(m_target)));
    std::ifstream in(m_target / "bgInfoPage_001", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is read in binary so the CR LF is seen as written; id files hand the delegate no
    // attributes.
    EXPECT_EQ(content, "background-7\r\n");
    EXPECT_TRUE(m_delegate.attributes.empty());
    // A second run takes the next number, 002.
    ASSERT_TRUE(c->createWithoutImageFolder(PathToWide(m_source), PathToWide(m_target)));
    EXPECT_TRUE(fs::exists(m_target / "bgInfoPage_002"));
}

TEST_F(FileCreators, MakesTheImagesFolderAndRefersToTheFileFromIt)
{
    auto ellipse = Make<CEllipseImageCreator>();
    ASSERT_FALSE(fs::exists(Images()));
    ASSERT_TRUE(Run(*ellipse));
    EXPECT_TRUE(fs::is_regular_file(Images() / "diagram_1.png"));
    // Ellipses report their file under image with a ./ prefix, while the lineup below reports
    // xlink:href without it.
    EXPECT_EQ(m_delegate.attributes.at(L"image"), L"./images/diagram_1.png");

    auto lineup = Make<CBGLineupImagesCreator>();
    lineup->targetName = L"bg.png";
    // createWithoutImageFolder writes straight into the target folder, yet the reference it
    // reports still names images/.
    ASSERT_TRUE(lineup->createWithoutImageFolder(PathToWide(m_source), PathToWide(m_target)));
    EXPECT_TRUE(fs::is_regular_file(m_target / "bg.png"));
    EXPECT_EQ(m_delegate.attributes.at(L"xlink:href"), L"images/bg.png");
}

TEST_F(FileCreators, PolygonAlwaysHandsOverItsPlacement)
{
    // Stale values for the four placement keys; a polygon run overwrites all four, with empty
    // values here because FakeTools gave no placement.
    m_delegate.attributes = {{L"x", L"old"}, {L"y", L"old"}, {L"width", L"old"}, {L"height", L"old"}};
    ASSERT_TRUE(Run(*Make<CPolygonImageCreator>()));
    for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
        EXPECT_EQ(m_delegate.attributes.at(key), L"") << "rendering gave none";
    }
    m_tools.placementToGive = {
        {L"x", L"4.000000"}, {L"y", L"5.000000"}, {L"width", L"12.000000"}, {L"height", L"13.000000"}};
    ASSERT_TRUE(Run(*Make<CPolygonImageCreator>()));
    EXPECT_EQ(m_delegate.attributes.at(L"x"), L"4.000000");
    EXPECT_EQ(m_delegate.attributes.at(L"height"), L"13.000000");
    EXPECT_EQ(m_delegate.attributes.at(L"image"), L"./images/diagram_2.png");
}

TEST_F(FileCreators, FailuresReachNoDelegate)
{
    struct Case {
        const char* name;
        bool withDelegate;
        bool toolsInstalled;
        bool renderResult;
    };
    const Case cases[] = {
        {"no delegate", false, true, true},
        {"no platform services", true, false, true},
        {"rendering failed (a picture that could not be written)", true, true, false},
    };
    // Each case must leave the delegate uncalled and no file behind. When the render result is
    // false, FakeTools writes nothing, because Record writes only when result is true.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_delegate.calls = 0;
        m_tools.result = c.renderResult;
        // Tools are installed or removed per case; TearDown resets them to null anyway.
        KEXSetTools(c.toolsInstalled ? &m_tools : nullptr);
        CEllipseImageCreator creator;
        creator.delegate = c.withDelegate ? &m_delegate : nullptr;
        EXPECT_FALSE(Run(creator));
        EXPECT_EQ(m_delegate.calls, 0);
        EXPECT_FALSE(fs::exists(Images() / "diagram_1.png"));
    }
}

TEST_F(FileCreators, BackgroundSourcesAreCopiedOnlyFromInsideTheSourceFolder)
{
    Touch(m_source / "bg" / "pic.png");
    Touch(m_root / "secret.png");
    // A symlink inside the source folder that points at a file outside it.
    fs::create_symlink(m_root / "secret.png", m_source / "link.png");

    // copied means the source was copied to the target before rendering, seen as the target
    // already existing when FakeTools was called. Backslashes count as separators; missing files,
    // ../ paths and symlinks are not copied.
    const struct {
        const wchar_t* source;
        bool copied;
    } cases[] = {
        {L"bg/pic.png", true},     {L"bg\\pic.png", true}, {L"missing.png", false},
        {L"../secret.png", false}, {L"link.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.source));
        m_tools.paths.clear();
        m_tools.targetExistedAtCall.clear();
        auto fixed = Make<CBGFixedImageCreator>();
        fixed->sourceImage = c.source;
        ASSERT_TRUE(Run(*fixed)) << "a missing source still gives a page";
        ASSERT_EQ(m_tools.targetExistedAtCall.size(), 1u);
        EXPECT_EQ(m_tools.targetExistedAtCall[0], c.copied);
    }

    auto lineup = Make<CBGLineupImagesCreator>();
    lineup->targetName = L"both.png";
    // Lineup sources reach the renderer as full paths inside the source folder. An escaping one
    // becomes empty, and a missing one is still passed on for the renderer to handle.
    lineup->sourceImages = {L"bg/pic.png", L"../secret.png", L"missing.png"};
    ASSERT_TRUE(Run(*lineup));
    ASSERT_EQ(m_tools.lineupSources.size(), 3u);
    EXPECT_EQ(WideToPath(m_tools.lineupSources[0]), m_source / "bg/pic.png");
    EXPECT_EQ(m_tools.lineupSources[1], L"") << "its strip stays white";
    EXPECT_EQ(WideToPath(m_tools.lineupSources[2]), m_source / "missing.png");
}

TEST_F(FileCreators, EqualPicturesOfOneMemoAreDrawnOnceAndCopiedIntoEachOwnFile)
{
    // One memo shared by every creator below lets an equal request reuse an earlier drawing
    // instead of rendering again.
    const auto memo = std::make_shared<CDrawnFileMemo>();
    const auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    Touch(m_source / "bg.png");
    Touch(m_source / "other.png");
    // Runs a fixed background with the given source and x, and returns the bg-image reference.
    // m_tools.paths.size() counts only real drawings.
    const auto background = [&](const wchar_t* source, const wchar_t* x) {
        auto c = Make<CBGFixedImageCreator>();
        c->memo = memo;
        c->sourceImage = source;
        c->imageAttributes = {{L"imageWidth", L"1280"}, {L"imageHeight", L"720"}};
        c->placementAttributes = {{L"x", x}, {L"y", L"0"}, {L"width", L"1280"}, {L"height", L"720"}};
        EXPECT_TRUE(Run(*c));
        return m_delegate.attributes.at(L"bg-image");
    };
    // Drawn: the first page, another place, another picture. Copied: the same page again.
    const struct {
        const wchar_t* source;
        const wchar_t* x;
        size_t drawings;
        const wchar_t* reference;
    } rows[] = {
        {L"bg.png", L"0", 1, L"./images/bgImage_1.png"},
        {L"bg.png", L"0", 1, L"./images/bgImage_2.png"},
        {L"bg.png", L"5", 2, L"./images/bgImage_3.png"},
        {L"other.png", L"0", 3, L"./images/bgImage_4.png"},
        {L"bg.png", L"0", 3, L"./images/bgImage_5.png"},
    };
    // Row 2 repeats row 1 exactly, so drawings stays 1 and bgImage_2 is a copy. A change of x or
    // of picture draws anew, giving 2 and then 3. Row 5 matches row 1 again and stays at 3.
    for (const auto& row : rows) {
        SCOPED_TRACE(WideToUtf8(row.reference));
        EXPECT_EQ(background(row.source, row.x), row.reference);
        EXPECT_EQ(m_tools.paths.size(), row.drawings);
    }
    EXPECT_EQ(read(Images() / "bgImage_2.png"), read(Images() / "bgImage_1.png"));
    EXPECT_EQ(read(Images() / "bgImage_5.png"), read(Images() / "bgImage_1.png"));
    // A page whose earlier drawing is gone is drawn again; a picture from outside the folder is never remembered.
    fs::remove(Images() / "bgImage_1.png");
    fs::remove(Images() / "bgImage_2.png");
    fs::remove(Images() / "bgImage_5.png");
    background(L"bg.png", L"0");
    // With bgImage_1, 2 and 5 gone, the memo has no file to copy from, so drawing number 4
    // happens. Both ../outside.png runs then draw, giving 6.
    EXPECT_EQ(m_tools.paths.size(), 4u);
    background(L"../outside.png", L"0");
    background(L"../outside.png", L"0");
    EXPECT_EQ(m_tools.paths.size(), 6u);

    // Equal shapes: one drawing, each its own file, the placement handed over every time.
    m_tools.placementToGive = {{L"x", L"4.000000"}, {L"y", L"5.000000"}, {L"width", L"2"}, {L"height", L"3"}};
    const KEXAttributeMap shape{{L"points", L"0,0 10,0 10,10"}, {L"stroke", L"#ff0000"}};
    // A placement is given only for the first polygon and then cleared, yet every copy still
    // reports x 4.000000, so the memo keeps the placement with its drawing.
    for (int i = 1; i <= 3; ++i) {
        auto polygon = Make<CPolygonImageCreator>();
        polygon->memo = memo;
        polygon->shapeAttributes = shape;
        m_delegate.attributes.clear();
        ASSERT_TRUE(Run(*polygon));
        EXPECT_EQ(m_delegate.attributes.at(L"image"), L"./images/diagram_" + std::to_wstring(i) + L".png");
        EXPECT_EQ(m_delegate.attributes.at(L"x"), L"4.000000");
        m_tools.placementToGive.clear();
    }
    auto ellipse = Make<CEllipseImageCreator>();
    ellipse->memo = memo;
    ellipse->shapeAttributes = shape; // the same attributes, another kind of drawing
    ASSERT_TRUE(Run(*ellipse));
    // 6 background drawings, plus one polygon drawing and one ellipse drawing, make 8; the ellipse
    // is not matched to the polygons despite equal attributes.
    EXPECT_EQ(m_tools.paths.size(), 8u);
    // diagram_3 is the third polygon, copied from diagram_1; the ellipse took diagram_4 from the
    // shared sequence.
    EXPECT_EQ(read(Images() / "diagram_3.png"), read(Images() / "diagram_1.png"));
}

TEST_F(FileCreators, ClearResetsEveryField)
{
    CBGPatternImageCreator c;
    c.delegate = &m_delegate;
    c.targetName = L"t.png";
    c.imageAttributes[L"imageWidth"] = L"1";
    c.screenCount = 2;
    c.patternName = L"white";
    c.resultAttributes[L"xlink:href"] = L"x";
    c.clear();
    EXPECT_EQ(c.delegate, nullptr);
    EXPECT_TRUE(c.targetName.empty() && c.imageAttributes.empty() && c.patternName.empty());
    EXPECT_TRUE(c.resultAttributes.empty());
    // screenCount returns to 1, not 0.
    EXPECT_EQ(c.screenCount, 1);
}

} // namespace
