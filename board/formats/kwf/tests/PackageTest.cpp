// Whole packages through the converter and through the engine client: pages and their order, passwords, unsafe
// names, failures that must not reach the data folder, and the .kwf2 packing the KWF2 saves use.
#include "KwfTestHarness.h"

#include "board/engine/FileCreators.h"
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXToolsWin.h"
#include "board/engine/XmlFile.h"
#include "platform/base/FaultInjection.h"
#include "platform/gdi/Gdiplus.h"
#include "testsupport/KwfTestUtil.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace kwfharness;
using kwftest::ReadFile;
using kwftest::WriteFile;

namespace {

// A stroke-only style, which the converter turns into an slw:polyline.
const std::string kBlue = "fill:none;stroke-width:2;stroke:rgb(0%,0%,100%);stroke-opacity:1;";

// One page whose only item is a polyline starting at x = `marker`, so the page order can be read back.
std::string MarkedPage(int marker)
{
    return Page("", Path(kBlue, "M " + std::to_string(marker) + " 0 L 1 1"));
}

// Ignores every result. SetUp hands it to the tools object as the result callback.
void OnResult(int, KEXResultMap, void*) {}

// Installs a fresh tools object globally for each test, with its working folder at w under a
// temporary root. TearDown uninstalls it before m_tools is destroyed. The tests expect the
// converter to work in w/process1, with its data folder below it.
class KwfPackage : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXDisableLogging();
        m_tools.setWorkingPath(PathToWide(Work()));
        m_tools.setResultCallback(&OnResult);
        KEXSetTools(&m_tools);
        // The source folder must exist before Package writes files into it or runs zip there.
        fs::create_directories(Source());
    }
    // Clears the global pointer so no later test sees this fixture's destroyed tools object.
    void TearDown() override { KEXSetTools(nullptr); }

    fs::path Work() const { return m_root.path() / "w"; }
    fs::path Source() const { return m_root.path() / "src"; }
    fs::path Data() const { return Work() / "data"; }

    // Writes the files into the source folder and zips them with the zip program.
    fs::path Package(const std::vector<std::pair<std::string, std::string>>& files, const std::string& password = "",
                     const std::string& name = "doc.kwf", bool stored = false)
    {
        std::vector<std::string> names;
        for (const auto& [file, content] : files) {
            WriteFile(Source() / file, content);
            names.push_back(file);
        }
        const fs::path archive = m_root.path() / name;
        // Without this, zip would add to an older archive of the same name and keep entries from
        // an earlier call.
        fs::remove(archive);
        std::string options = stored ? "-0 " : "";
        if (!password.empty()) {
            // The password is single-quoted so the shell passes it to zip as one argument.
            options += "-P '" + password + "' ";
        }
        std::string list;
        for (const auto& n : names) {
            list += " '" + n + "'";
        }
        // Runs zip from the source folder so entry names are relative. -X leaves out extra file
        // attributes.
        EXPECT_EQ(kwftest::Shell("cd '" + Source().string() + "' && zip -q -X " + options + "'" + archive.string() +
                                 "'" + list),
                  0);
        return archive;
    }

    // Loads through the converter alone: "" on success, else the error's text.
    std::string Load(const fs::path& package, const std::string& password = "")
    {
        // Uses a new converter for every call. All calls write into the same data folder.
        CKWFConverter converter;
        converter.readSrcPath = PathToWide(package);
        converter.readDstPath = PathToWide(Data());
        converter.password = password;
        std::string error;
        try {
            // A false return becomes the text "false" and an exception becomes its message, so
            // each test compares plain strings.
            if (!converter.readProcess()) {
                error = "false";
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Both factories must be uninstalled after every load, whether it succeeded or failed.
        EXPECT_EQ(KEXGetReaderFactory(), nullptr);
        EXPECT_EQ(KEXGetWriterFactory(), nullptr);
        return error;
    }

    KEXTree Content() const
    {
        KEXTree tree;
        ReadXmlFile(boost::filesystem::path((Data() / "content.xml").string()), tree);
        return tree;
    }

    // The x of each page's first polyline, in page order.
    std::vector<std::wstring> PageMarkers() const
    {
        std::vector<std::wstring> markers;
        const KEXTree content = Content();
        for (const auto& page : content.get_child(L"slw")) {
            if (page.first == L"slw:page") {
                // Takes the first slw:polyline of the page. get throws if the page has none.
                const std::wstring points = page.second.get<std::wstring>(L"slw:polyline.<xmlattr>.points");
                // Keeps the text before the first '.', so "66.000000,0.000000,…" becomes "66".
                markers.push_back(points.substr(0, points.find(L'.')));
            }
        }
        return markers;
    }

    // Everything of the test folder but the working folder, the source files and the packages.
    std::vector<std::pair<std::string, std::string>> Outside() const
    {
        auto files = kwftest::Snapshot(m_root.path());
        std::erase_if(files, [](const auto& e) {
            const std::string top = fs::path(e.first).begin()->string();
            // Drops the working folder, the source folder and every .kwf archive, leaving only
            // what a load should never touch.
            return top == "w" || top == "src" || fs::path(e.first).extension() == ".kwf";
        });
        return files;
    }

    kwftest::TempFolder m_root;
    CKEXToolsWin m_tools;
};

TEST_F(KwfPackage, PagesAreTheTopLevelSvgFilesInNameOrder)
{
    ASSERT_EQ(Load(Package({{"page1.svg", MarkedPage(1)}, {"page10.svg", MarkedPage(10)}, {"page2.svg", MarkedPage(2)},
                            {"B.svg", MarkedPage(66)}, {"a.svg", MarkedPage(97)}, {"notes.txt", "x"}})),
              "");
    // Names sort by byte value: "B" (0x42) before "a" (0x61) before "page…", and "page1" <
    // "page10" < "page2". notes.txt is not a page.
    EXPECT_EQ(PageMarkers(), (std::vector<std::wstring>{L"66", L"97", L"1", L"10", L"2"}));
    const KEXTree root = Content().get_child(L"slw");
    EXPECT_EQ(root.get<std::wstring>(L"<xmlattr>.width"), L"1280");
    EXPECT_EQ(root.get<std::wstring>(L"<xmlattr>.height"), L"800");

    // Each successful load replaces content.xml, so only the new package's single page is read
    // back.
    ASSERT_EQ(Load(Package({{"only.svg", MarkedPage(5)}}, "", "one.kwf")), "");
    EXPECT_EQ(PageMarkers(), (std::vector<std::wstring>{L"5"}));

    // The engine routes ".KWF" here; the converter takes it too.
    ASSERT_EQ(Load(Package({{"only.svg", MarkedPage(5)}}, "", "UPPER.KWF")), "");
    EXPECT_EQ(PageMarkers(), (std::vector<std::wstring>{L"5"}));
}

TEST_F(KwfPackage, PackagesWithoutReadablePagesFail)
{
    // The three packages below with no top-level lower-case .svg file all fail with the same
    // message naming this folder.
    const std::string process1 = (Work() / "process1").generic_string();
    WriteFile(m_root.path() / "plain.kwf", "not a zip archive");
    const struct {
        fs::path package;
        std::string error;
    } cases[] = {
        {m_root.path() / "plain.kwf", "Unzip() returns invalid -103"},
        {Package({{"sub/page1.svg", MarkedPage(1)}}, "", "sub.kwf"), "file not exists:" + process1},
        {Package({{"PAGE1.SVG", MarkedPage(1)}}, "", "upper.kwf"), "file not exists:" + process1},
        {Package({{"x.svg/inside.txt", "x"}}, "", "folder.kwf"), "file not exists:" + process1},
        {Package({{"p1.svg", "<svg version=\"1.1\"/>"}}, "", "nodecl.kwf"), "xml file error"},
        {Package({{"p1.svg", MarkedPage(1)}, {"p2.svg", "<?xml version=\"1.0\"?><other/>"}}, "", "noroot.kwf"),
         "No such node (svg)"},
        {Package({{"p1.svg", "<?xml version=\"1.0\"?><svg width=\"1\"/>"}}, "", "nover.kwf"), "document parse error"},
        {Package({{"p1.svg", MarkedPage(1)}}, "", "doc.txt"), "invalid file extension:\"" + (m_root.path() / "doc.txt").string() + "\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.package), c.error) << c.package;
        EXPECT_FALSE(fs::exists(Data() / "content.xml")) << c.package;
        // Each failed load still leaves the process1 folder behind, but never content.xml.
        EXPECT_TRUE(fs::is_directory(Work() / "process1"));
    }
}

TEST_F(KwfPackage, PasswordsDecideBetweenAnotherPromptAndAFailure)
{
    // Runs once with a deflated encrypted entry and once with a stored one.
    for (const bool stored : {false, true}) {
        const fs::path locked = Package({{"page1.svg", MarkedPage(3)}}, "secret", "locked.kwf", stored);
        // Both a missing and a wrong password must give "Z_DATA_ERROR", and only the right one
        // succeeds.
        EXPECT_EQ(Load(locked), "Z_DATA_ERROR") << stored;
        EXPECT_EQ(Load(locked, "wrong"), "Z_DATA_ERROR") << stored;
        EXPECT_EQ(Load(locked, "secret"), "") << stored;
        EXPECT_EQ(PageMarkers(), (std::vector<std::wstring>{L"3"}));
    }
    // A damaged package without a password is a damaged file, not a locked one.
    const fs::path plain = Package({{"page1.svg", MarkedPage(3) + std::string(4000, ' ')}}, "", "damaged.kwf");
    std::string bytes = ReadFile(plain);
    // Byte 60 lies in the entry's compressed data: 30 header bytes plus the 9-byte name make it
    // start at 39.
    bytes[60] = static_cast<char>(bytes[60] ^ 0x55);
    WriteFile(plain, bytes);
    const std::string error = Load(plain);
    EXPECT_NE(error, "Z_DATA_ERROR");
    // The error must still come from the unzip step, just not the password text.
    EXPECT_EQ(error.rfind("Unzip() returns invalid ", 0), 0u) << error;
}

TEST_F(KwfPackage, NamesLeadingOutOfThePackageTouchNothingOutside)
{
    WriteFile(m_root.path() / "x.png", kwftest::TinyPng());
    const auto before = Outside();
    // Entry names that climb out of the extraction folder or are absolute. ZipRaw writes them
    // verbatim into the archive.
    for (const std::string entry : {"../x", "a/../../x", "/abs"}) {
        const fs::path archive = m_root.path() / "evil.kwf";
        kwftest::ZipRaw(archive, {{"page1.svg", MarkedPage(1)}, {entry, "escaped"}});
        // Every such package must fail, with nothing written at w/x or /abs.
        EXPECT_NE(Load(archive), "") << entry;
        fs::remove(archive);
        EXPECT_FALSE(fs::exists(Work() / "x")) << entry;
        EXPECT_FALSE(fs::exists("/abs")) << entry;
    }
    // Image references that climb out of the package or point at absolute paths, both plainly and
    // after a "cache_" prefix. Each is used through a pattern fill, and i1 and i2 are also used
    // directly.
    const std::string defs = "<image id=\"i1\" width=\"10\" height=\"10\" xlink:href=\"../../x.png\"/>"
                             "<image id=\"i2\" width=\"10\" height=\"10\" xlink:href=\"/etc/passwd\"/>"
                             "<image id=\"i3\" width=\"10\" height=\"10\" xlink:href=\"cache_../../x.png\"/>"
                             "<image id=\"i4\" width=\"10\" height=\"10\" xlink:href=\"cache_/etc/passwd\"/>"
                             "<pattern id=\"p1\"><use xlink:href=\"#i1\"/></pattern>"
                             "<pattern id=\"p2\"><use xlink:href=\"#i2\"/></pattern>"
                             "<pattern id=\"p3\"><use xlink:href=\"#i3\"/></pattern>"
                             "<pattern id=\"p4\"><use xlink:href=\"#i4\"/></pattern>";
    std::string body;
    for (int i = 1; i <= 4; ++i) {
        body += Path("fill-rule:nonzero;fill:url(#p" + std::to_string(i) + ");", "M 0 0 L 9 0 L 9 9 L 0 9 Z");
    }
    body += "<use xlink:href=\"#i1\"/><use xlink:href=\"#i2\"/>";
    // These references do not fail the load. They must just never bring in the outside file.
    ASSERT_EQ(Load(Package({{"page1.svg", Page(defs, body)}}, "", "refs.kwf")), "");
    std::set<std::string> images;
    for (const auto& e : fs::directory_iterator(Data() / "images")) {
        images.insert(e.path().filename().string());
        // No produced image may be a byte-for-byte copy of x.png.
        EXPECT_NE(ReadFile(e.path()), kwftest::TinyPng());
    }
    EXPECT_EQ(images, (std::set<std::string>{"bgImage_1.png", "bgImage_2.png", "bgImage_3.png", "bgImage_4.png"}));
    EXPECT_EQ(ReadFile(m_root.path() / "x.png"), kwftest::TinyPng());
    // Nothing outside the working folder, sources and packages changed.
    EXPECT_EQ(Outside(), before);
}

// Pages are read, converted and written on several threads; what comes out must not show it.
TEST_F(KwfPackage, ManyPagesKeepTheirOrderAndNumberTheirPicturesInPageOrder)
{
    // Only these three of the 60 pages carry a picture.
    const std::set<int> pictured{7, 23, 41};
    const std::string defs = "<image id=\"t\" width=\"10\" height=\"10\" xlink:href=\"cache_T1.png\"/>";
    std::vector<std::pair<std::string, std::string>> files{{"cache_T1.png", kwftest::TinyPng()}};
    std::vector<std::wstring> expected;
    for (int i = 1; i <= 60; ++i) {
        char name[16];
        // Zero-padded names (p001 … p060) make name order equal to numeric order.
        std::snprintf(name, sizeof name, "p%03d.svg", i);
        std::string body = Path(kBlue, "M " + std::to_string(i) + " 0 L 1 1");
        if (pictured.count(i)) {
            body += "<use xlink:href=\"#t\"/>";
        }
        // Only pictured pages get the image definition and its use.
        files.emplace_back(name, Page(pictured.count(i) ? defs : "", body));
        expected.push_back(std::to_wstring(i));
    }
    ASSERT_EQ(Load(Package(files)), "");
    EXPECT_EQ(PageMarkers(), expected);
    std::vector<std::wstring> backgrounds;
    const KEXTree content = Content();
    for (const auto& page : content.get_child(L"slw")) {
        if (page.first == L"slw:page") {
            // Pages without a picture have no bg-image and read back as "-".
            backgrounds.push_back(page.second.get<std::wstring>(L"<xmlattr>.bg-image", L"-"));
        }
    }
    ASSERT_EQ(backgrounds.size(), 60u);
    // n grows only on pictured pages, so pages 7, 23 and 41 expect bgImage_1, _2 and _3, whatever
    // order the threads finished in.
    for (int i = 1, n = 0; i <= 60; ++i) {
        const std::wstring want =
            pictured.count(i) ? L"./images/bgImage_" + std::to_wstring(++n) + L".png" : std::wstring(L"-");
        EXPECT_EQ(backgrounds[static_cast<size_t>(i - 1)], want) << i;
    }
}

TEST_F(KwfPackage, TheFirstFailureIsTheOnePagesTakenInTurnWouldMeet)
{
    // Every page is read before any is converted: a later page that cannot be read wins over an earlier page
    // that cannot be converted.
    const std::string badCoordinate = Page("", Path(kBlue, "M - 0 L 1 1"));
    // badCoordinate and badColour both read as XML but fail during conversion. The cases show
    // badCoordinate fails with "invalid stof argument" and badColour with "invalid stod argument".
    const std::string badColour = Page("", Path("stroke:rgb(x%,0%,0%)", "M 0 0 L 1 1"));
    const std::string noDeclaration = "<svg version=\"1.1\"/>";
    const std::string noRoot = "<?xml version=\"1.0\"?><other/>";
    const struct {
        // Keyed by page number, so each case replaces just those pages of the 40.
        std::map<int, std::string> broken; // page number -> its text
        std::string error;
    } cases[] = {
        {{{5, badColour}, {30, noDeclaration}}, "xml file error"},
        {{{8, badCoordinate}, {20, badColour}}, "invalid stof argument"},
        {{{8, badColour}, {20, badCoordinate}}, "invalid stod argument"},
        {{{10, noRoot}, {25, noDeclaration}}, "No such node (svg)"},
        {{{10, noDeclaration}, {25, noRoot}}, "xml file error"},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 1; i <= 40; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "p%03d.svg", i);
            const auto broken = c.broken.find(i);
            files.emplace_back(name, broken == c.broken.end() ? MarkedPage(i) : broken->second);
        }
        EXPECT_EQ(Load(Package(files)), c.error) << c.error;
        // No failure at any stage may leave content.xml behind.
        EXPECT_FALSE(fs::exists(Data() / "content.xml"));
    }
}

TEST_F(KwfPackage, FailuresAfterReadingNeverReachTheDataFolder)
{
    // A page with 100,001 nested g elements that are never closed. The load must fail with "xml
    // file error" and write nothing.
    std::string deep = "<?xml version=\"1.0\"?><svg version=\"1.1\" width=\"1280\" height=\"800\"><g>";
    for (int i = 0; i < 100000; ++i) {
        deep += "<g>";
    }
    const fs::path nested = Package({{"page1.svg", deep}}, "", "deep.kwf");
    EXPECT_EQ(Load(nested), "xml file error");
    EXPECT_FALSE(fs::exists(Data() / "content.xml"));

    const fs::path good = Package({{"page1.svg", MarkedPage(1)}}, "", "good.kwf");
    {
        // Makes the XML write fail while it is in scope. The error must start with "cannot write "
        // and leave no partial content.xml.
        platform::fault::ScopedFault shortWrite("write-xml-file");
        EXPECT_EQ(Load(good).rfind("cannot write ", 0), 0u);
    }
    EXPECT_FALSE(fs::exists(Data() / "content.xml"));
    // Once the fault is gone, the same package loads, so the failed write left nothing that blocks
    // a new load.
    EXPECT_EQ(Load(good), "");
}

TEST_F(KwfPackage, ZipPacksTheDataFolderForKwf2Saves)
{
    // A working folder deeper than the 1,022 characters of fixed path buffers.
    fs::path deep = m_root.path();
    // Appends 200-character components until the path is at least 1,100 characters long.
    while (deep.string().size() < 1100) {
        deep /= std::string(200, 'd');
    }
    m_tools.setWorkingPath(PathToWide(deep));
    const fs::path data = deep / "process1" / "data";
    WriteFile(data / "content.xml", "<slw/>");
    WriteFile(data / "images" / "a.png", "A");
    // Dot files and dot folders at any depth, and an empty folder, must all stay out of the
    // package.
    WriteFile(data / ".hidden", "h");
    WriteFile(data / ".dot" / "x.png", "x");
    WriteFile(data / "images" / ".thumbs", "t");
    fs::create_directories(data / "empty");

    CKWFConverter converter;
    converter.writeDstPath = PathToWide(m_root.path() / "saved.kwf2");
    ASSERT_TRUE(converter.zip());
    // zip writes the package into process2 under the working folder, named after writeDstPath's
    // file name.
    const fs::path package = deep / "process2" / "saved.kwf2";
    std::set<std::string> names;
    for (const auto& e : kwftest::ListZip(package)) {
        names.insert(e.name);
        // Method 8 is deflate: every entry must be compressed.
        EXPECT_EQ(e.method, 8) << e.name;
    }
    EXPECT_EQ(names, (std::set<std::string>{"content.xml", "images/a.png"}));
    // unzip -z prints the archive comment, which must be exactly the line version2.0_0.0.
    EXPECT_EQ(kwftest::Shell("unzip -z '" + package.string() + "' | grep -qx 'version2.0_0.0'"), 0);
    EXPECT_EQ(kwftest::Shell("unzip -l '" + package.string() + "' | grep -q 'images/a.png'"), 0);
}

TEST_F(KwfPackage, SaveSideCopiesAndCreatorsLandDirectlyInTheTarget)
{
    const fs::path from = m_root.path() / "from", to = m_root.path() / "to";
    WriteFile(from / "a.png", "A");
    WriteFile(m_root.path() / "outside.png", "O");
    CKWFConverter converter;
    // Sources resolve against the from folder and destinations against the to folder, creating
    // subfolders as needed.
    converter.addCopyFile(L"a.png", L"sub/a.png");
    // A missing source is skipped without failing the call.
    converter.addCopyFile(L"missing.png", L"m.png");
    // A source that climbs out of the from folder is not copied.
    converter.addCopyFile(L"../outside.png", L"o.png");
    auto creator = std::make_shared<CBGFixedImageCreator>();
    struct Delegate : CFileCreatorDelegate {
        KEXAttributeMap got;
        // Captures the creator's result attributes when it reports that its file was created.
        void onFileCreated(CFileCreator* c) override { got = c->resultAttributes; }
    } delegate;
    creator->delegate = &delegate;
    creator->sourceImage = L"a.png";
    creator->imageAttributes = {{L"imageWidth", L"8"}, {L"imageHeight", L"4"}};
    creator->placementAttributes = {{L"x", L"0"}, {L"y", L"0"}, {L"width", L"2"}, {L"height", L"2"}};
    converter.addFileCreator(creator);
    ASSERT_TRUE(converter.convertCallbackForWriteProcess(PathToWide(from), PathToWide(to)));
    EXPECT_EQ(ReadFile(to / "sub" / "a.png"), "A");
    EXPECT_FALSE(fs::exists(to / "m.png"));
    EXPECT_FALSE(fs::exists(to / "o.png"));
    // The creator's file lands directly in the target, with no images subfolder.
    EXPECT_TRUE(fs::exists(to / "bgImage_1.png"));
    EXPECT_FALSE(fs::exists(to / "images"));

    // Given neither a delegate nor a source image, the rerun with this creator added must throw
    // "file create error".
    auto failing = std::make_shared<CBGFixedImageCreator>(); // no delegate
    converter.addFileCreator(failing);
    try {
        converter.convertCallbackForWriteProcess(PathToWide(from), PathToWide(to));
        // Reached only if no exception was thrown.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "file create error");
    }
}

} // namespace
