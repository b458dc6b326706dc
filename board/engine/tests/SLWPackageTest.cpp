// The .slw package end to end through the engine client: saving a data folder, what an independent zip reader
// sees in the package, loading it back, and failing or hostile cases.
#include "board/engine/KEXEngineClient.h"
#include "platform/base/testing/TestFiles.h"
#include "board/engine/SLWConverter.h"
#include "board/engine/tests/EngineTestSupport.h"
#include "platform/base/FaultInjection.h"
#include "platform/zip/ZipReader.h"
#include "platform/zip/ZipWriter.h"

#include <gtest/gtest.h>
#include <set>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// The document the package tests save. It mixes parts the save copies, such as root attributes,
// shape geometry, colours and picture paths written with either slash, with parts that kSaved
// shows are dropped: the comment, whitespace between elements, dash, cap, join and line-end
// attributes, the video element, unknown children and text, the sticker's kind, and the trailer.
const char* const kContent =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<slw version=\"1.0\" xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" application=\"Slatewise Ver.5.20\" "
    "file-type=\"slw-data\" os=\"Linux\" date=\"2024/01/02 03:04:05\" width=\"1920\" height=\"1080\" screen=\"1\">\n"
    "  <!-- written by hand -->\n"
    "  <slw:page bg-color=\"#FFFFFFFF\" bg-type=\"\" bg-image=\".\\images\\bg1.png\" bg-image2=\"./images/bg2.png\">\n"
    "    <slw:polyline points=\"1,2,3,4,\" stroke=\"#FF0000FF\" stroke-width=\"3.000000\" stroke-dasharray=\"4,2\" "
    "stroke-linecap=\"round\" stroke-lineshape-start=\"none\" stroke-lineshape-end=\"arrow\" transform=\"\" "
    "infinity=\"0\"/>\n"
    "    <slw:line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"#FF000000\" stroke-linejoin=\"round\"/>\n"
    "    <slw:ellipse x=\"1\" y=\"2\" width=\"3\" height=\"4\" ellipse-type=\"circle\" fill=\"none\"/>\n"
    "    <slw:rectangle x=\"1\" y=\"2\" width=\"3\" height=\"4\" "
    "rectangle-type=\"square\"><junk/>text</slw:rectangle>\n"
    "    <slw:triangle x=\"0\" y=\"0\" width=\"2\" height=\"2\" triangle-type=\"upper\"/>\n"
    "    <slw:image x=\"0\" y=\"0\" width=\"10\" height=\"10\" image=\".\\images\\image0001.png\" transform=\"\"/>\n"
    "    <slw:image x=\"5\" y=\"5\" width=\"1\" height=\"1\" image=\"./images/missing.png\"/>\n"
    "    <slw:text x=\"0\" y=\"0\" width=\"9\" height=\"9\" text=\"e1xydGYxIEEgJiBCfQ==\" fill=\"#FF000000\" "
    "bg-color=\"#00000000\" note=\"caf\xC3\xA9 &amp; &lt;x&gt;\"/>\n"
    "    <slw:link x=\"1\" y=\"1\" width=\"1\" height=\"1\" link=\"http://x\" text=\"\" image=\"\"/>\n"
    "    <slw:video x=\"1\" y=\"1\" width=\"1\" height=\"1\" link=\"movies\\a.wmv\"/>\n"
    "    <slw:g transform=\"rotate(10.000000)\" stroke-dasharray=\"1\">\n"
    "      <slw:g stroke-linecap=\"flat\"><slw:polyline points=\"0,0,\" stroke-lineshape-end=\"arrow\"/></slw:g>\n"
    "      <slw:image image=\"images/image0002.png\"/>\n"
    "    </slw:g>\n"
    "    <slw:sticker kind=\"star\"><inner/></slw:sticker>\n"
    "  </slw:page>\n"
    "  <slw:page bg-color=\"#FF000000\"/>\n"
    "  <trailer/>\n"
    "</slw>\n";

// The copy rule applied to kContent by hand.
const char* const kSaved =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<slw version=\"1.0\" xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" application=\"Slatewise Ver.5.20\" "
    "file-type=\"slw-data\" os=\"Linux\" date=\"2024/01/02 03:04:05\" width=\"1920\" height=\"1080\" screen=\"1\">"
    "<slw:page bg-color=\"#FFFFFFFF\" bg-type=\"\" bg-image=\".\\images\\bg1.png\" bg-image2=\"./images/bg2.png\">"
    "<slw:polyline points=\"1,2,3,4,\" stroke=\"#FF0000FF\" stroke-width=\"3.000000\" transform=\"\" infinity=\"0\"/>"
    "<slw:line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" stroke=\"#FF000000\"/>"
    "<slw:ellipse x=\"1\" y=\"2\" width=\"3\" height=\"4\" ellipse-type=\"circle\" fill=\"none\"/>"
    "<slw:rectangle x=\"1\" y=\"2\" width=\"3\" height=\"4\" rectangle-type=\"square\"/>"
    "<slw:triangle x=\"0\" y=\"0\" width=\"2\" height=\"2\" triangle-type=\"upper\"/>"
    "<slw:image x=\"0\" y=\"0\" width=\"10\" height=\"10\" image=\".\\images\\image0001.png\" transform=\"\"/>"
    "<slw:image x=\"5\" y=\"5\" width=\"1\" height=\"1\" image=\"./images/missing.png\"/>"
    "<slw:text x=\"0\" y=\"0\" width=\"9\" height=\"9\" text=\"e1xydGYxIEEgJiBCfQ==\" fill=\"#FF000000\" "
    "bg-color=\"#00000000\" note=\"caf\xC3\xA9 &amp; &lt;x&gt;\"/>"
    "<slw:link x=\"1\" y=\"1\" width=\"1\" height=\"1\" link=\"http://x\" text=\"\" image=\"\"/>"
    "<slw:g transform=\"rotate(10.000000)\"><slw:g><slw:polyline points=\"0,0,\"/></slw:g>"
    "<slw:image image=\"images/image0002.png\"/></slw:g>"
    "<slw:sticker/>"
    "</slw:page>"
    "<slw:page bg-color=\"#FF000000\"/>"
    "</slw>";

// Eight signature bytes, 300 seed bytes, a zero byte and 0xFF make 310 bytes, the size the listing
// expects; the seed tells the pictures apart when they are read back.
std::string Png(char seed)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, seed) + std::string("\0\xff", 2);
}

// Writes five pictures: the four the document names, plus unused.png, which no element names and
// so must stay out of the package. missing.png is named but never written.
void WriteFixture(const fs::path& data)
{
    WriteFile(data / "content.xml", kContent);
    WriteFile(data / "images" / "image0001.png", Png('1'));
    WriteFile(data / "images" / "image0002.png", Png('2'));
    WriteFile(data / "images" / "bg1.png", Png('b'));
    WriteFile(data / "images" / "bg2.png", Png('c'));
    WriteFile(data / "images" / "unused.png", Png('u'));
}

using slwtest::ListTree;

class SLWPackageTest : public testing::Test {
  protected:
    // The converter is registered before the client is initialised; TearDown deletes the client's
    // working folder, removing what each test wrote there.
    void SetUp() override
    {
        KEXRegisterNativeConverter();
        ASSERT_TRUE(m_client.Initialize(nullptr, nullptr, nullptr, 0));
    }
    void TearDown() override { m_client.DeleteWorkingFolder(); }
    // The client's data folder, where the document and its pictures are written before a save and
    // unpacked by a load.
    fs::path DataPath() { return WideToPath(m_client.getDataPath()); }
    int Save(const fs::path& target) { return m_client.SaveFile(PathToWide(target), 1920, 1080); }
    // The kind that LoadFile reports is not checked.
    int Load(const fs::path& package)
    {
        int kind = 0;
        return m_client.LoadFile(PathToWide(package), 1920, 1080, kind);
    }

    // Holds targets and helper output apart from the data folder, so a directory count sees only
    // what a save left there.
    Scratch m_scratch;
    CKEXEngineClient m_client;
};

} // namespace

TEST_F(SLWPackageTest, SavedPackageHoldsTheCopiedDocumentAndOnlyItsPictures)
{
    WriteFixture(DataPath());
    const fs::path target = m_scratch / "doc.slw";
    ASSERT_EQ(0, Save(target));

    std::string listing;
    // Python's zipfile serves as an independent reader: it prints the archive comment, then the
    // name, flag bits, method and size of each entry, one per line.
    ASSERT_EQ(0, std::system(("python3 -c \"import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
                              "print(z.comment)\nfor i in z.infolist(): print(i.filename, hex(i.flag_bits), "
                              "i.compress_type, i.file_size, sep='|')\" '" +
                              target.string() + "' > '" + (m_scratch / "listing.txt").string() + "'")
                                 .c_str()));
    listing = ReadFile(m_scratch / "listing.txt");
    const std::string savedSize = std::to_string(std::string(kSaved).size());
    // The comment is empty. Every entry has flag 0x800, the zip flag for UTF-8 names, and method
    // 8, deflate; folders have size 0. Only the four named pictures are packed: unused.png is left
    // out, and missing.png, never written, is absent.
    EXPECT_EQ("b''\n"
              "data/|0x800|8|0\n"
              "data/content.xml|0x800|8|" +
                  savedSize +
                  "\n"
                  "data/images/|0x800|8|0\n"
                  "data/images/bg1.png|0x800|8|310\n"
                  "data/images/bg2.png|0x800|8|310\n"
                  "data/images/image0001.png|0x800|8|310\n"
                  "data/images/image0002.png|0x800|8|310\n",
              listing);

    // Back through a load: the data folder is the package's, byte for byte.
    WriteFile(DataPath() / "stale.txt", "from before");
    ASSERT_EQ(0, Load(target));
    EXPECT_EQ((std::set<std::string>{"content.xml", "images/", "images/bg1.png", "images/bg2.png",
                                     "images/image0001.png", "images/image0002.png"}),
              ListTree(DataPath()));
    EXPECT_EQ(kSaved, ReadFile(DataPath() / "content.xml"));
    // The pictures come back with their own seeds, so each entry holds the right file.
    EXPECT_EQ(Png('1'), ReadFile(DataPath() / "images" / "image0001.png"));
    EXPECT_EQ(Png('c'), ReadFile(DataPath() / "images" / "bg2.png"));
}

TEST_F(SLWPackageTest, DocumentWithoutPicturesHasNoImagesEntry)
{
    // A document that names no picture, while images holds only a file nothing needs.
    WriteFile(DataPath() / "content.xml", "<slw version=\"1.0\"><slw:page/></slw>");
    WriteFile(DataPath() / "images" / "unused.png", Png('u'));
    const fs::path target = m_scratch / "plain.SLW"; // capitals are the same package kind
    ASSERT_EQ(0, Save(target));
    platform::zip::ZipReader reader;
    ASSERT_EQ(platform::zip::kZipOk, reader.Open(target));
    // Only two entries, so there is no images folder entry although images exists on disk.
    EXPECT_EQ(2u, reader.EntryCount());
    ASSERT_EQ(0, Load(target));
    // After the save and reload, the document has an XML declaration and a line break before the
    // root.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<slw version=\"1.0\"><slw:page/></slw>",
              ReadFile(DataPath() / "content.xml"));
}

TEST_F(SLWPackageTest, AFailingPageLeavesTheOldTarget)
{
    const fs::path target = m_scratch / "doc.slw";
    const std::string old = "the previous package";
    // Ten thousand opening groups with no closing tags.
    std::string deep = "<?xml version=\"1.0\"?><slw version=\"1.0\"><slw:page>";
    for (int i = 0; i < 10000; ++i) {
        deep += "<slw:g>";
    }
    const struct {
        const char* what;
        std::string content;
        int copiesBeforeFault;
    } cases[] = {
        // The second picture copy meets a full disk: the image element and its page cannot be copied.
        {"picture copy fails", kContent, 1},
        {"no slw root", "<document/>", -1},
        {"not XML", "<slw><slw:page>", -1},
        // Refused before parsing, so the save ends at once instead of copying the nesting level by level.
        {"nested ten thousand deep", deep, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFixture(DataPath());
        WriteFile(DataPath() / "content.xml", c.content);
        WriteFile(target, old);
        // Only the picture-copy case sets a count: with 1, the first file copy succeeds and the
        // second fails; the other cases fail on their content alone.
        std::unique_ptr<platform::fault::ScopedFault> fault;
        if (c.copiesBeforeFault >= 0) {
            fault = std::make_unique<platform::fault::ScopedFault>("copy-file", c.copiesBeforeFault);
        }
        // Each case must fail with -5, keep the old target's bytes, and leave only the target in
        // the scratch folder, so no partial or temporary file remains.
        EXPECT_EQ(-5, Save(target));
        EXPECT_EQ(old, ReadFile(target));
        EXPECT_EQ(1, std::distance(fs::directory_iterator(m_scratch.path()), fs::directory_iterator()));
    }
}

TEST_F(SLWPackageTest, GroupsDeeperThanTheDocumentModelReadsAreLeftOut)
{
    std::string content = "<?xml version=\"1.0\"?><slw version=\"1.0\"><slw:page>";
    // Group i holds the line whose x1 is i, so the surviving lines show how many levels were kept.
    for (int i = 0; i < 70; ++i) {
        content += "<slw:g transform=\"rotate(0.000000)\"><slw:line x1=\"" + std::to_string(i) + "\"/>";
    }
    for (int i = 0; i < 70; ++i) {
        content += "</slw:g>";
    }
    content += "<slw:line x1=\"after\"/></slw:page></slw>";
    WriteFile(DataPath() / "content.xml", content);
    const fs::path target = m_scratch / "deep.slw";
    ASSERT_EQ(0, Save(target));
    ASSERT_EQ(0, Load(target));
    const std::string saved = ReadFile(DataPath() / "content.xml");
    size_t groups = 0;
    // Searching for "<slw:g " with a space matches opening tags only, since closing tags are
    // </slw:g>.
    for (size_t at = saved.find("<slw:g "); at != std::string::npos; at = saved.find("<slw:g ", at + 1)) {
        ++groups;
    }
    // Groups 0 to 63 are kept, 64 in all. The line with x1 64 sits in the 65th group and is gone,
    // while the line after all the groups remains.
    EXPECT_EQ(groups, 64u);
    EXPECT_NE(saved.find("x1=\"63\""), std::string::npos);
    EXPECT_EQ(saved.find("x1=\"64\""), std::string::npos);
    EXPECT_NE(saved.find("x1=\"after\""), std::string::npos);
}

TEST_F(SLWPackageTest, PictureReferencesLeadingOutsideAreNotPacked)
{
    // A file outside the data folder, which every reference below tries to reach.
    WriteFile(m_scratch / "private" / "secret.png", "secret");
    // Five routes out: a backslash climb, an absolute path, a climb after images, a name inside
    // images (which the symlink points outside), and a dot-backslash climb.
    const std::string content = "<slw><slw:page bg-image=\"..\\..\\..\\private\\secret.png\" bg-image2=\"/" +
                                (m_scratch / "private" / "secret.png").string() +
                                "\"><slw:image image=\"./images/../../private/secret.png\"/><slw:image "
                                "image=\"images/secret.png\"/><slw:image image=\".\\..\\secret.png\"/>"
                                "</slw:page></slw>";
    WriteFile(DataPath() / "content.xml", content);
    fs::create_directory_symlink(m_scratch / "private", DataPath() / "images");
    const fs::path target = m_scratch / "doc.slw";
    ASSERT_EQ(0, Save(target));
    platform::zip::ZipReader reader;
    ASSERT_EQ(platform::zip::kZipOk, reader.Open(target));
    std::set<std::string> names;
    for (int rc = reader.GoToFirstEntry(); rc == platform::zip::kZipOk; rc = reader.GoToNextEntry()) {
        platform::zip::ZipEntryInfo info;
        reader.GetEntryInfo(info);
        names.insert(info.rawName);
    }
    // No picture is packed, not even through the symlink; the package holds only the folder
    // entries and the document.
    EXPECT_EQ((std::set<std::string>{"data/", "data/content.xml", "data/images/"}), names);
}

TEST_F(SLWPackageTest, HostilePackagesLoadNothingFromOutside)
{
    const fs::path outside = m_scratch / "outside";
    fs::create_directories(outside);
    // Each case builds a zip from the listed entries and expects a load result. It is -2 for
    // entries that climb out or are absolute and for a package without content.xml, and 0 when the
    // extra entry lies beside data and is ignored.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        int result;
    } cases[] = {
        {"entry climbing out", {{"data/content.xml", "<slw/>"}, {"data/../../../outside/x", "evil"}}, -2},
        {"backslash climb", {{"data/content.xml", "<slw/>"}, {"..\\outside\\x", "evil"}}, -2},
        {"absolute entry", {{"data/content.xml", "<slw/>"}, {(outside / "x").string(), "evil"}}, -2},
        {"no content", {{"data/images/a.png", "png"}}, -2},
        {"entries beside data are not used", {{"data/content.xml", "<slw/>"}, {"other/x.txt", "other"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path package = m_scratch / "hostile.slw";
        {
            platform::zip::ZipWriter writer;
            ASSERT_EQ(platform::zip::kZipOk, writer.Create(package));
            for (const auto& [name, data] : c.entries) {
                ASSERT_EQ(platform::zip::kZipOk, writer.AddEntry(name, {}, data.data(), data.size()));
            }
            ASSERT_EQ(platform::zip::kZipOk, writer.Close());
        }
        EXPECT_EQ(c.result, Load(package));
        // Whatever the result, nothing may land in the outside folder.
        EXPECT_TRUE(fs::is_empty(outside));
        if (c.result == 0) {
            // The entry beside data does not reach the data folder.
            EXPECT_EQ((std::set<std::string>{"content.xml"}), ListTree(DataPath()));
        }
    }
    // Not a zip archive at all.
    WriteFile(m_scratch / "text.slw", "plain text");
    // A file that is not a zip archive is refused with the same -2.
    EXPECT_EQ(-2, Load(m_scratch / "text.slw"));
}
