// Whole .kwf2 packages through the converter and the engine client: page files and their order, passwords,
// background pictures, names leading out of the package, the save steps with a writer factory of page trees,
// and packages that kwfconv wrote.
#include "Kwf2ClientFixture.h"
#include "Kwf2TestHarness.h"

#include "board/engine/KEXEngine.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXToolsWin.h"
#include "board/engine/XmlFile.h"
#include "platform/base/FaultInjection.h"
#include "platform/gdi/Gdiplus.h"
#include "testsupport/KwfTestUtil.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace kwf2harness;
using kwftest::ReadFile;
using kwftest::WriteFile;

namespace {

// One page whose only item is a polyline starting at x = `marker`, so the page order can be read back.
std::string MarkedPage(int marker, const std::string& size = "width=\"1280pt\" height=\"720pt\"")
{
    // The marker is the first point's x. A second point follows so that the stroke has two points
    // to convert.
    return Page("<polyline points=\"" + std::to_string(marker) + ",0 1,1\"/>", size);
}

std::string Background(const std::string& href)
{
    // An image element shaped like a page background: the id "background00001", the full 1280 x
    // 720 box and an identity matrix. Only the picture name changes between calls.
    return "<image id=\"background00001\" x=\"0\" y=\"0\" width=\"1280\" height=\"720\" xlink:href=\"" + href +
           "\" transform=\"matrix(1,0,0,1,0,0)\"/>";
}

// The tools need a result callback. These tests check return values and files instead, so the
// results are ignored.
void OnResult(int, KEXResultMap, void*) {}

KEXTree ReadTree(const fs::path& file)
{
    KEXTree tree;
    ReadXmlFile(boost::filesystem::path(file.string()), tree);
    return tree;
}

// The element names of every page's items, and the pages' attributes.
struct Pages {
    std::vector<std::vector<std::wstring>> items;
    std::vector<KEXAttributeMap> attributes;
};

// Walks only the "slw:page" children of the root. Each page's "<xmlattr>" node is left out of the
// item names, while attributesToMap turns that same node into the page's attributes.
Pages PagesOf(const KEXTree& content)
{
    Pages pages;
    for (const auto& [name, page] : content.get_child(L"slw")) {
        if (name != L"slw:page") {
            continue;
        }
        pages.items.emplace_back();
        pages.attributes.push_back(attributesToMap(page));
        for (const auto& [item, tree] : page) {
            if (item != L"<xmlattr>") {
                pages.items.back().push_back(item);
            }
        }
    }
    return pages;
}

class Kwf2Package : public testing::Test {
  protected:
    // The tools are installed globally, with Work() as their working path, so every load's data
    // and process folders lie under the temporary root. TearDown clears the global slot again.
    void SetUp() override
    {
        KEXDisableLogging();
        m_tools.setWorkingPath(PathToWide(Work()));
        m_tools.setResultCallback(&OnResult);
        KEXSetTools(&m_tools);
        fs::create_directories(Source());
    }
    void TearDown() override { KEXSetTools(nullptr); }

    fs::path Work() const { return m_root.path() / "w"; }
    fs::path Source() const { return m_root.path() / "src"; }
    // The converter unpacks into this folder; content.xml and images/ appear here after a
    // successful load.
    fs::path Data() const { return Work() / "data"; }

    // Writes the files into a fresh source folder and zips them with the zip program.
    fs::path Package(const std::vector<std::pair<std::string, std::string>>& files, const std::string& name,
                     const std::string& password = "")
    {
        // Starting from an empty source folder keeps an earlier package's files out of this one.
        // Only the listed names are zipped, so "sub/page_001.svg" keeps its folder inside the
        // archive.
        fs::remove_all(Source());
        std::vector<std::string> names;
        for (const auto& [file, content] : files) {
            WriteFile(Source() / file, content);
            names.push_back(file);
        }
        const fs::path archive = m_root.path() / name;
        // An archive left by an earlier call under the same name is removed, so the zip program
        // starts a new archive instead of adding to the old one.
        fs::remove(archive);
        kwftest::ZipWithTool(Source(), names, archive, password);
        return archive;
    }

    // Loads through the converter alone: "" on success, else the error's text.
    std::string Load(const fs::path& package, const std::string& password = "")
    {
        std::string error;
        {
            CKWF2Converter converter;
            converter.readSrcPath = PathToWide(package);
            converter.readDstPath = PathToWide(Data());
            converter.password = password;
            try {
                // A false return and a thrown error are both turned into text. "false" marks the
                // first, so a test can tell either apart from success, which is "".
                if (!converter.readProcess()) {
                    error = "false";
                }
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(KEXGetReaderFactory(), nullptr);
        EXPECT_EQ(KEXGetWriterFactory(), nullptr);
        return error;
    }

    KEXTree Content() const { return ReadTree(Data() / "content.xml"); }

    // The x of each page's first polyline, in page order.
    std::vector<std::wstring> PageMarkers() const
    {
        std::vector<std::wstring> markers;
        const KEXTree content = Content();
        for (const auto& [name, page] : content.get_child(L"slw")) {
            if (name == L"slw:page") {
                const std::wstring points = page.get<std::wstring>(L"slw:polyline.<xmlattr>.points");
                // Only the text before the first '.' is kept, so a marker written with decimals,
                // such as 10.0, still reads back as "10".
                markers.push_back(points.substr(0, points.find(L'.')));
            }
        }
        return markers;
    }

    kwftest::TempFolder m_root;
    CKEXToolsWin m_tools;
};

TEST_F(Kwf2Package, PagesAreTheTopLevelSvgFilesInCodeOrder)
{
    // Only top-level ".svg" names count as pages. "sub/page_001.svg" and the "bgInfoPage_001" text
    // are skipped, which leaves two pages.
    ASSERT_EQ(Load(Package({{"page_010.svg", MarkedPage(10, "width=\"800pt\" height=\"500pt\"")},
                            {"page_002.svg", MarkedPage(2, "width=\"1000pt\" height=\"600pt\"")},
                            {"sub/page_001.svg", MarkedPage(1)},
                            {"bgInfoPage_001", "BackgroundId:6\r\n"}},
                           "doc.kwf2")),
              "");
    // Pages are sorted by name, so "page_002" comes before "page_010". The document size is that
    // first page's, 1000 x 600 from "1000pt" x "600pt", not the size of the first file listed.
    EXPECT_EQ(PageMarkers(), (std::vector<std::wstring>{L"2", L"10"}));
    const KEXTree root = Content().get_child(L"slw");
    EXPECT_EQ(root.get<std::wstring>(L"<xmlattr>.width"), L"1000");
    EXPECT_EQ(root.get<std::wstring>(L"<xmlattr>.height"), L"600");

    // The order goes by characters, not by numbers: "10.svg" sorts before "2.svg" because '1'
    // comes before '2'.
    ASSERT_EQ(Load(Package({{"2.svg", MarkedPage(2)}, {"10.svg", MarkedPage(10)}}, "numbers.kwf2")), "");
    EXPECT_EQ(PageMarkers(), (std::vector<std::wstring>{L"10", L"2"}));

    // The engine routes ".KWF2" here; the converter takes it too.
    ASSERT_EQ(Load(Package({{"page_001.svg", MarkedPage(5)}}, "UPPER.KWF2")), "");
    EXPECT_EQ(PageMarkers(), (std::vector<std::wstring>{L"5"}));
}

TEST_F(Kwf2Package, PackagesWithoutReadablePagesFailAndLeaveTheDataFolder)
{
    const std::string process1 = (Work() / "process1").generic_string();
    // Each case pairs a package with the text Load returns. A page without a declaration fails XML
    // reading. A second page with another root lacks the "svg" node. A page without a width fails
    // the document parse. An ellipse with only a centre fails shape conversion. A ".kwf" name is
    // refused by its extension. An upper-case ".SVG" or a page in a subfolder counts as no page,
    // and the error then names the unpack folder, Work()/process1.
    const struct {
        fs::path package;
        std::string error;
    } cases[] = {
        {Package({{"page_001.SVG", MarkedPage(1)}}, "upper.kwf2"), "file not exists:" + process1},
        {Package({{"sub/page_001.svg", MarkedPage(1)}}, "sub.kwf2"), "file not exists:" + process1},
        {Package({{"page_001.svg", "<svg version=\"1.2\" width=\"1\" height=\"1\"/>"}}, "nodecl.kwf2"),
         "xml file error"},
        {Package({{"page_001.svg", MarkedPage(1)}, {"page_002.svg", "<?xml version=\"1.0\"?><other/>"}}, "noroot.kwf2"),
         "No such node (svg)"},
        {Package({{"page_001.svg", Page("", "height=\"720pt\"")}}, "nowidth.kwf2"), "document parse error"},
        {Package({{"page_001.svg", Page("<ellipse cx=\"1\" cy=\"1\"/>")}}, "shape.kwf2"), "shape convert error"},
        {Package({{"page_001.svg", MarkedPage(1)}}, "doc.kwf"),
         "invalid file extension:\"" + (m_root.path() / "doc.kwf").string() + "\""},
    };
    // This stale content.xml must be gone afterwards. It shows that the data folder is emptied
    // even when the load then fails and writes no new one.
    WriteFile(Data() / "content.xml", "old");
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.package), c.error) << c.package;
    }
    // A failed load stops before the data folder is replaced. (readSetup empties it first.)
    EXPECT_FALSE(fs::exists(Data() / "content.xml"));
}

TEST_F(Kwf2Package, BackgroundsAndPicturesLandInTheImagesFolder)
{
    // The photo is a valid PNG with extra bytes after it. The byte comparison below therefore
    // shows that an item picture is copied as is, not re-encoded.
    const std::string photo = kwftest::TinyPng() + "photo";
    const fs::path package = Package(
        {{"page_001.svg", Page(Background("page_001.svg_BG_Image.png") +
                               "<image id=\"item00001\" x=\"1\" y=\"2\" width=\"4\" height=\"3\" "
                               "xlink:href=\"image0001.png\"/><image id=\"item00002\" xlink:href=\"gone.png\"/>")},
         {"page_002.svg", Page(Background("page_002.svg_BG_Image.png") + Background("second.png"))},
         {"page_001.svg_BG_Image.png", kwftest::TinyPng()},
         {"page_002.svg_BG_Image.png", kwftest::TinyPng()},
         {"second.png", kwftest::TinyPng()},
         {"image0001.png", photo}},
        "pictures.kwf2");
    ASSERT_EQ(Load(package), "");
    const Pages pages = PagesOf(Content());
    ASSERT_EQ(pages.items.size(), 2u);
    // A picture whose file the package lacks stays an item.
    EXPECT_EQ(pages.items[0], (std::vector<std::wstring>{L"slw:image", L"slw:image"}));
    // The second page holds only backgrounds, and those become page attributes, not items.
    EXPECT_TRUE(pages.items[1].empty());
    EXPECT_EQ(pages.attributes[0],
              (KEXAttributeMap{{L"bg-color", L"#FFFFFFFF"}, {L"bg-image", L"./images/bgImage_1.png"}}));
    // Two backgrounds on one page: the later one's picture is the page's.
    EXPECT_EQ(pages.attributes[1],
              (KEXAttributeMap{{L"bg-color", L"#FFFFFFFF"}, {L"bg-image", L"./images/bgImage_3.png"}}));
    // Background pictures are numbered across the document, one per background element: page 1's
    // is 1, and page 2's two backgrounds take 2 and 3. Each is a full 1280 x 720 drawing, not the
    // tiny source PNG.
    for (const char* name : {"bgImage_1.png", "bgImage_2.png", "bgImage_3.png"}) {
        std::unique_ptr<Gdiplus::Bitmap> png(Gdiplus::Bitmap::FromFile(PathToWide(Data() / "images" / name).c_str()));
        ASSERT_NE(png, nullptr) << name;
        EXPECT_EQ(png->GetWidth(), 1280u) << name;
        EXPECT_EQ(png->GetHeight(), 720u) << name;
    }
    // An item picture keeps its package name. A reference to a file the package lacks copies
    // nothing.
    EXPECT_EQ(ReadFile(Data() / "images" / "image0001.png"), photo);
    EXPECT_FALSE(fs::exists(Data() / "images" / "gone.png"));
}

TEST_F(Kwf2Package, ABackgroundSharedByPagesIsDrawnOnceYetEveryPageHasItsOwnPicture)
{
    // The program's drawing, counted.
    struct CountingTools : CKEXToolsWin {
        // Counts each createBGImage call before handing it to the real drawing, so the test sees
        // how many pictures were actually rendered.
        bool createBGImage(const std::wstring& path, const KEXAttributeMap& page, const KEXAttributeMap& place) override
        {
            ++drawn;
            return CKEXToolsWin::createBGImage(path, page, place);
        }
        int drawn = 0;
    } tools;
    tools.setWorkingPath(PathToWide(Work()));
    tools.setResultCallback(&OnResult);
    KEXSetTools(&tools);
    const std::string shared = Page(Background("background.png"));
    const fs::path package = Package({{"page_001.svg", shared},
                                      {"page_002.svg", shared},
                                      {"page_003.svg", Page(Background("other.png"))},
                                      {"page_004.svg", shared},
                                      {"background.png", kwftest::TinyPng()},
                                      {"other.png", kwftest::TinyPng()}},
                                     "shared.kwf2");
    // Two loads show that the count grows by exactly two each time. background.png is drawn once
    // for pages 1, 2 and 4, and other.png once for page 3; no drawing is reused from the earlier
    // load.
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        ASSERT_EQ(Load(package), "");
        EXPECT_EQ(tools.drawn, 2 * load) << "each load draws each different page once";
        const Pages pages = PagesOf(Content());
        ASSERT_EQ(pages.attributes.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pages.attributes[i].at(L"bg-image"), L"./images/bgImage_" + std::to_wstring(i + 1) + L".png");
        }
        const std::string first = ReadFile(Data() / "images" / "bgImage_1.png");
        std::unique_ptr<Gdiplus::Bitmap> png(
            Gdiplus::Bitmap::FromFile(PathToWide(Data() / "images" / "bgImage_1.png").c_str()));
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->GetWidth(), 1280u);
        // Pages that share a background get byte-identical copies under their own names instead of
        // one shared file.
        EXPECT_EQ(ReadFile(Data() / "images" / "bgImage_2.png"), first);
        EXPECT_EQ(ReadFile(Data() / "images" / "bgImage_4.png"), first);
        EXPECT_TRUE(fs::is_regular_file(Data() / "images" / "bgImage_3.png"));
    }
    // The fixture's tools are put back so that the global slot no longer points at the local
    // CountingTools once the test ends.
    KEXSetTools(&m_tools);
}

TEST_F(Kwf2Package, NamesLeadingOutOfThePackageTouchNothingOutside)
{
    // A real picture sits beside the work folders. The references below try to reach it through
    // "../../secret.png".
    WriteFile(m_root.path() / "secret.png", kwftest::TinyPng());
    // The snapshot leaves out the work and source folders and the packages themselves, so any
    // change in it is a file a load wrote somewhere else.
    const auto outside = [&] {
        auto files = kwftest::Snapshot(m_root.path());
        std::erase_if(files, [](const auto& e) {
            const std::string top = fs::path(e.first).begin()->string();
            return top == "w" || top == "src" || fs::path(e.first).extension() == ".kwf2";
        });
        return files;
    };
    const auto before = outside();
    // Each archive carries an entry whose name climbs out of the unpack folder or is absolute.
    // Such a load must fail and create neither target.
    for (const std::string entry : {"../x", "a/../../x", "/abs"}) {
        const fs::path archive = m_root.path() / "evil.kwf2";
        kwftest::ZipRaw(archive, {{"page_001.svg", MarkedPage(1)}, {entry, "escaped"}});
        EXPECT_NE(Load(archive), "") << entry;
        fs::remove(archive);
        EXPECT_FALSE(fs::exists(Work() / "x")) << entry;
        EXPECT_FALSE(fs::exists("/abs")) << entry;
    }
    // Item and background references leading outside the package are written into the page text,
    // yet neither kind can reach the file it names.
    const std::string body = "<image id=\"item1\" xlink:href=\"../../secret.png\"/>"
                             "<image id=\"item2\" xlink:href=\"/etc/passwd\"/>" +
                             Background("../../secret.png") + Background("/etc/passwd");
    ASSERT_EQ(Load(Package({{"page_001.svg", Page(body)}}, "refs.kwf2")), "");
    // Items whose picture lies outside the package are dropped entirely.
    EXPECT_TRUE(PagesOf(Content()).items.at(0).empty());
    std::set<std::string> images;
    for (const auto& e : fs::directory_iterator(Data() / "images")) {
        images.insert(e.path().filename().string());
        // No file in images/ matches the secret picture's bytes, so nothing was copied from
        // outside.
        EXPECT_NE(ReadFile(e.path()), kwftest::TinyPng());
    }
    // The backgrounds are drawn white, without the pictures they name.
    EXPECT_EQ(images, (std::set<std::string>{"bgImage_1.png", "bgImage_2.png"}));
    EXPECT_EQ(outside(), before);
}

// ---- the save steps ---------------------------------------------------------------------------------------------

// A document writer whose generate yields one "svg" tree with one line per page, with a "defs" child between.
class TreesDocument : public CXMLDocument {
  public:
    // Holds how many page trees generate builds and which step, if any, returns failure.
    TreesDocument(int pages, std::string fail) : m_pageTrees(pages), m_fail(std::move(fail)) {}
    bool readerToWriter(CXMLDocument*) override { return true; }
    bool convertFromNative() override
    {
        // Registers one picture copy. In the successful save it shows up as "a.png" among the
        // assembled files.
        KEXGetWriterFactory()->m_converter->addCopyFile(L"images/a.png", L"a.png");
        return m_fail != "convertFromNative error";
    }
    bool generate() override
    {
        if (m_fail == "generate error") {
            return false;
        }
        KEXTree root;
        for (int i = 1; i <= m_pageTrees; ++i) {
            KEXTree svg;
            svg.put(L"<xmlattr>.version", L"1.2");
            KEXTree line;
            line.put(L"<xmlattr>.id", L"item0000" + std::to_wstring(i));
            svg.add_child(L"line", line);
            root.add_child(L"svg", svg);
            // A "defs" child after the first tree shows that only "svg" children become page
            // files; "defs" yields no file.
            if (i == 1) {
                root.add_child(L"defs", KEXTree());
            }
        }
        // Every page tree goes under one "root", the node that Save::svgs and the converter read
        // page trees from.
        m_tree.add_child(L"root", root);
        return true;
    }

  private:
    int m_pageTrees;
    std::string m_fail;
};

class TreesPage : public CXMLPage {
  public:
    bool readerToWriter(CXMLPage*) override { return true; }
};

class TreesFactory : public CXMLWriterFactory {
  public:
    TreesFactory(int pages, std::string fail) : m_pages(pages), m_fail(std::move(fail)) {}
    // Returning nullptr makes the save fail at its first step, before any writer converts.
    CXMLDocument* createDocumentWriter(CXMLDocument* source) override
    {
        return m_fail == "createDocument error" ? nullptr : CXMLWriterFactory::createDocumentWriter(source);
    }
    CXMLDocument* newDocumentWriter() override { return new TreesDocument(m_pages, m_fail); }
    CXMLPage* newPageWriter() override { return new TreesPage(); }
    bool createShape(CXMLPage*, const std::shared_ptr<CXMLPageItem>&, std::shared_ptr<CXMLPageItem>& out) override
    {
        // No item gets a writer here, and returning true keeps the save going.
        out.reset();
        return true;
    }

  private:
    int m_pages;
    std::string m_fail;
};

class TreesConverter : public CKWF2Converter {
  public:
    TreesConverter(int pages, std::string fail) : m_pages(pages), m_fail(std::move(fail)) {}

  protected:
    // Overriding the factory hook swaps in TreesFactory, while the rest of writeProcess stays the
    // converter's own.
    CXMLWriterFactory* newWriterFactory() override { return new TreesFactory(m_pages, m_fail); }

  private:
    int m_pages;
    std::string m_fail;
};

TEST_F(Kwf2Package, SaveWritesOnePageFilePerSvgTree)
{
    // There are two native pages but three trees: the page files follow the trees that generate
    // returned, not the native pages.
    WriteFile(Data() / "content.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<slw version=\"1.0\" width=\"1280\" height=\"720\">"
              "<slw:page bg-color=\"#FFFFFFFF\"/><slw:page bg-color=\"#FFFFFFFF\"/></slw>");
    WriteFile(Data() / "images" / "a.png", "A");
    const fs::path target = m_root.path() / "saved.kwf2";
    {
        TreesConverter converter(3, "");
        converter.writeSrcPath = PathToWide(Data());
        converter.writeDstPath = PathToWide(target);
        ASSERT_TRUE(converter.writeProcess());
    }
    EXPECT_EQ(KEXGetReaderFactory(), nullptr);
    EXPECT_EQ(KEXGetWriterFactory(), nullptr);
    // The save assembles the package's files in Work()/process1/data before zipping them.
    const fs::path written = Work() / "process1" / "data";
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(written)) {
        names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.png", "page_001.svg", "page_002.svg", "page_003.svg"}));
    for (int i = 1; i <= 3; ++i) {
        // Page numbers are padded to three digits, e.g. page_001.svg.
        const std::string text = ReadFile(written / ("page_00" + std::to_string(i) + ".svg"));
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
        ASSERT_EQ(text.rfind(declaration, 0), 0u) << text;
        // After the declaration the whole svg element sits on a single line, with no further line
        // break.
        EXPECT_EQ(text.find('\n', declaration.size()), std::string::npos) << text;
        const KEXTree svg = ParseSvg(text).get_child(L"svg");
        ASSERT_EQ(svg.size(), 2u) << text; // its attributes and one line
        EXPECT_EQ(svg.get<std::wstring>(L"line.<xmlattr>.id"), L"item0000" + std::to_wstring(i));
    }
    std::set<std::string> entries;
    for (const auto& e : kwftest::ListZip(target)) {
        entries.insert(e.name);
    }
    // The archive holds exactly the assembled files, with no folders or extra entries.
    EXPECT_EQ(entries, names);
}

TEST_F(Kwf2Package, FailedSavesLeaveTheTargetAsItWas)
{
    WriteFile(Data() / "content.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<slw version=\"1.0\"><slw:page/></slw>");
    const fs::path target = m_root.path() / "old.kwf2";
    const std::string old = "old package bytes";
    WriteFile(target, old);
    const auto save = [&](CKWF2Converter& converter) {
        converter.writeSrcPath = PathToWide(Data());
        converter.writeDstPath = PathToWide(target);
        std::string error;
        try {
            if (!converter.writeProcess()) {
                error = "false";
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        return error;
    };
    // A failure at any step, from creating the document writer to generate, comes back as that
    // step's text. It leaves the old package bytes untouched and both global factories removed.
    for (const std::string fail : {"createDocument error", "convertFromNative error", "generate error"}) {
        {
            TreesConverter converter(2, fail);
            EXPECT_EQ(save(converter), fail);
        }
        EXPECT_EQ(KEXGetReaderFactory(), nullptr);
        EXPECT_EQ(KEXGetWriterFactory(), nullptr);
        EXPECT_EQ(ReadFile(target), old) << fail;
    }
    {
        // The fault makes closing the zip archive fail, so even a save that fails at its last step
        // keeps the target as it was.
        platform::fault::ScopedFault pack("zip-archive-close");
        TreesConverter converter(2, "");
        EXPECT_EQ(save(converter).rfind("Zip() returns invalid ", 0), 0u);
    }
    EXPECT_EQ(ReadFile(target), old);
    // The .kwf2 page writers fail a document without a size before anything is written.
    CKWF2Converter plain;
    EXPECT_EQ(save(plain), "invalid stod argument");
    EXPECT_EQ(ReadFile(target), old);
    // pageFileName pads to three digits: 20 gives page_020.svg.
    EXPECT_EQ(CKWF2Converter::pageFileName(20), L"page_020.svg");
}

// ---- through the engine client, with packages that kwfconv wrote ----------------------------------------------

struct Prompts {
    // Shared between the tests and Prompt; every access holds the mutex.
    std::mutex mutex;
    std::vector<std::string> answers; // "" cancels
    // The retry flag of each request, in order, so a test can see which prompts followed a wrong
    // password.
    std::vector<bool> retries;
};
Prompts g_prompts;

unsigned char Prompt(void*, int, _PASSWORD_REQUEST* request)
{
    std::lock_guard lock(g_prompts.mutex);
    g_prompts.retries.push_back(request->retry);
    // The n-th request takes the n-th answer. Once the answers run out, or on "", the dialog is
    // cancelled with result 2; otherwise it is answered with result 1 and the password.
    const size_t n = g_prompts.retries.size() - 1;
    if (n >= g_prompts.answers.size() || g_prompts.answers[n].empty()) {
        request->dialogResult = 2;
    } else {
        request->dialogResult = 1;
        request->password = Utf8ToWide(g_prompts.answers[n]);
    }
    return 1;
}

class Kwf2Client : public Kwf2ClientFixture {
  protected:
    // The callback is set in BeforeStart because the fixture's SetUp calls that before Initialize
    // starts the client.
    void BeforeStart() override { m_client.SetPasswordCallback(&Prompt); }

    int Load(const fs::path& package, std::vector<std::string> answers)
    {
        {
            std::lock_guard lock(g_prompts.mutex);
            g_prompts.answers = std::move(answers);
            g_prompts.retries.clear();
        }
        int kind = 0;
        return m_client.LoadFile(PathToWide(package), 0, 0, kind);
    }
    // The client chooses where its data folder is, so the folder is asked of it rather than built
    // from the root.
    fs::path Data() { return WideToPath(m_client.getDataPath()); }

    // A legacy package of the given pages (and photo.png) converted by the kwfconv program.
    fs::path Converted(const std::vector<std::string>& pages, const std::string& name,
                       const std::string& password = "")
    {
        const fs::path src = m_root.path() / ("src-" + name);
        // photo.png is always packed, so a legacy page can refer to it.
        std::vector<std::string> names{"photo.png"};
        WriteFile(src / "photo.png", kwftest::TinyPng());
        for (size_t i = 0; i < pages.size(); ++i) {
            // Legacy names are "page00" plus the page number, e.g. page001.svg for the first page.
            names.push_back("page00" + std::to_string(i + 1) + ".svg");
            WriteFile(src / names.back(), pages[i]);
        }
        const fs::path legacy = m_root.path() / (name + ".kwf");
        kwftest::ZipWithTool(src, names, legacy, password);
        const fs::path out = m_root.path() / (name + ".kwf2");
        std::vector<std::string> args{legacy.string(), out.string()};
        if (!password.empty()) {
            args.push_back(password);
        }
        // kwfconv runs with the fixture's private runtime folder as XDG_RUNTIME_DIR, and the test
        // expects exit status 1 from a successful conversion.
        const kwftest::RunResult r =
            kwftest::RunKwfConvProgram(args, m_root.path(), "", {"XDG_RUNTIME_DIR=" + m_runtime.string()});
        EXPECT_EQ(r.exitStatus, 1) << r.output;
        return out;
    }
};

TEST_F(Kwf2Client, KwfconvsGoldenPageLoadsWithEveryShape)
{
    const fs::path package = Converted({kwftest::GoldenLegacyPage(), kwftest::SimplePage(2)}, "golden");
    ASSERT_EQ(Load(package, {}), 0);
    const Pages pages = PagesOf(ReadTree(Data() / "content.xml"));
    ASSERT_EQ(pages.items.size(), 2u);
    // The golden page's shapes come back in order. The second page is checked only for its
    // background.
    EXPECT_EQ(pages.items[0], (std::vector<std::wstring>{L"slw:image", L"slw:line", L"slw:polyline", L"slw:rectangle",
                                                         L"slw:rectangle", L"slw:triangle", L"slw:ellipse",
                                                         L"slw:line"}));
    EXPECT_EQ(pages.attributes[0].at(L"bg-image"), L"./images/bgImage_1.png");
    EXPECT_EQ(pages.attributes[1].at(L"bg-image"), L"./images/bgImage_2.png");
    EXPECT_EQ(ReadFile(Data() / "images" / "photo.png"), kwftest::TinyPng());
    const KEXTree root = ReadTree(Data() / "content.xml").get_child(L"slw");
    // The document size comes from the converted pages: 1920 x 1080.
    EXPECT_EQ(root.get<std::wstring>(L"<xmlattr>.width"), L"1920");
    EXPECT_EQ(root.get<std::wstring>(L"<xmlattr>.height"), L"1080");
}

TEST_F(Kwf2Client, WrongAndMissingPasswordsBringThePromptBack)
{
    const fs::path fromKwfconv = Converted({kwftest::SimplePage(1)}, "locked", "secret");
    const fs::path src = m_root.path() / "zipped";
    WriteFile(src / "page_001.svg", MarkedPage(4));
    const fs::path fromZip = m_root.path() / "zipped.kwf2";
    kwftest::ZipWithTool(src, {"page_001.svg"}, fromZip, "secret");
    for (const fs::path& package : {fromKwfconv, fromZip}) {
        // A wrong password brings a second prompt flagged as a retry, and its answer opens the
        // package. A kwfconv package and one zipped with a password behave alike.
        EXPECT_EQ(Load(package, {"wrong", "secret"}), 0) << package;
        EXPECT_EQ(g_prompts.retries, (std::vector<bool>{false, true})) << package;
        EXPECT_TRUE(fs::exists(Data() / "content.xml"));
        // Cancelling the only prompt ends the load with -8 after a single request.
        EXPECT_EQ(Load(package, {""}), -8) << package;
        EXPECT_EQ(g_prompts.retries.size(), 1u);
    }
}

} // namespace
