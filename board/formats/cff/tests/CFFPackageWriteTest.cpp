// .iwb packages saved through the engine client, checked with outside readers (unzip, xmllint), and the saves
// and loads that must fail without touching anything.
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXTools.h"
#include "board/engine/KEXToolsWin.h"
#include "board/formats/cff/CFFConverter.h"
#include "board/formats/cff/tests/CFFTestSupport.h"
#include "platform/base/FaultInjection.h"
#include "platform/zip/ZipWriter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>

using namespace cfftest;
namespace fs = std::filesystem;

namespace {

// Counts the password prompts. SetUp resets it and the load tests expect it to stay 0.
std::atomic<int> g_prompts{0};

// Records every call, fills in the request's dialog result and returns 1.
unsigned char CountingPrompt(void*, int, _PASSWORD_REQUEST* request)
{
    ++g_prompts;
    request->dialogResult = 2;
    return 1;
}

// A fake PNG file of 44 bytes. The first 16 bytes are the signature, the chunk length and "IHDR".
// Width and height follow big-endian at offsets 16 and 20, then 20 zero bytes. Png(64, 48) gives
// 00 00 00 40 and 00 00 00 30.
std::string Png(int width, int height)
{
    // Signature and header chunk are all the package checks look at.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (int v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
    }
    return png + std::string(20, '\0');
}

// Both values stay -1 when the data is shorter than 24 bytes or lacks the signature. Otherwise
// they are read at the offsets where Png writes them.
void PngSize(const std::string& png, int& width, int& height)
{
    width = height = -1;
    if (png.size() < 24 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        return;
    }
    auto be32 = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i) {
            v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        }
        return v;
    };
    width = be32(16);
    height = be32(20);
}

class CFFPackageWriteTest : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXInstallProgramServices();
        KEXSetRichTextWithoutControl(true);
        g_prompts = 0;
        // The counting prompt is installed before Initialize, so no prompt can go past it.
        m_client.SetPasswordCallback(&CountingPrompt);
        ASSERT_TRUE(m_client.Initialize(nullptr, nullptr, nullptr, 0));
    }
    void TearDown() override
    {
        m_client.DeleteWorkingFolder();
        KEXSetRichTextWithoutControl(false);
    }
    fs::path Data() { return WideToPath(m_client.getDataPath()); }
    int Save(const fs::path& target) { return m_client.SaveFile(PathToWide(target), 64, 48); }
    int Load(const fs::path& package)
    {
        int kind = 0;
        return m_client.LoadFile(PathToWide(package), 64, 48, kind);
    }
    // A data folder as the canvas leaves it before a save: one page of each background kind.
    void WriteDocument(const std::string& firstPage = "<slw:page bg-color=\"#FF336699\" bg-type=\"\" bg-image=\"\"/>")
    {
        slwtest::WriteFile(
            Data() / "content.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<slw version=\"1.0\" width=\"64.000000\" "
            "height=\"48.000000\" screen=\"1.000000\">" +
                firstPage +
                "<slw:page bg-color=\"#FFFFFFFF\" bg-type=\"squared-paper\" bg-image=\"\" bg-image2=\"\"/>"
                "<slw:page bg-color=\"#FFFFFFFF\" bg-type=\"\" bg-image=\".\\images\\bg.png\" bg-image2=\"\"/>"
                "<slw:page bg-color=\"#FFFFFFFF\" bg-image=\"./images/bg.png\" bg-image2=\"./images/bg2.png\"/>"
                "<slw:page bg-color=\"#FF000000\"><slw:g transform=\"rotate(10.000000)\"/></slw:page>"
                "</slw>");
        slwtest::WriteFile(Data() / "images" / "bg.png", Png(64, 48));
        slwtest::WriteFile(Data() / "images" / "bg2.png", Png(32, 48));
        slwtest::WriteFile(Data() / "images" / "unused.png", Png(1, 1));
    }

    slwtest::TempFolder m_folder;
    CKEXEngineClient m_client;
};

} // namespace

TEST_F(CFFPackageWriteTest, SavedPackageIsAnIwbDocumentWithItsFiles)
{
    WriteDocument();
    const fs::path package = m_folder.path() / "doc.iwb";
    ASSERT_EQ(0, Save(package));

    const std::set<std::string> entries = ZipEntries(package);
    // unused.png must stay out of the package. No background of the first or last page is a
    // picture.
    EXPECT_EQ((std::set<std::string>{"content.xml", "images/page1.svg_BG_Image.png", "images/page2.svg_BG_Image.png",
                                     "images/page3.svg_BG_Image.png"}),
              entries);

    const fs::path unpacked = m_folder.path() / "unpacked";
    const fs::path content = CheckIwbPackage(package, unpacked, 5, 5, 1);
    // One href for each of the three background pictures.
    EXPECT_EQ("3", XPath(content, "count(//@*[local-name()='href'])"));
    int width = 0, height = 0;
    PngSize(slwtest::ReadFile(unpacked / "images" / "page1.svg_BG_Image.png"), width, height);
    EXPECT_EQ(64, width);
    EXPECT_EQ(48, height);
    // The picture background named with backslashes is copied byte for byte.
    EXPECT_EQ(Png(64, 48), slwtest::ReadFile(unpacked / "images" / "page2.svg_BG_Image.png"));
    PngSize(slwtest::ReadFile(unpacked / "images" / "page3.svg_BG_Image.png"), width, height);
    // The background laid out from two pictures keeps the width of the first, 64.
    EXPECT_EQ(64, width);

    // The save clears both factories again.
    EXPECT_EQ(nullptr, KEXGetReaderFactory());
    EXPECT_EQ(nullptr, KEXGetWriterFactory());
}

TEST_F(CFFPackageWriteTest, UpperCaseExtensionSaves)
{
    WriteDocument();
    const fs::path package = m_folder.path() / "X.IWB";
    ASSERT_EQ(0, Save(package));
    EXPECT_EQ(1u, ZipEntries(package).count("content.xml"));
}

TEST_F(CFFPackageWriteTest, FailedSavesLeaveTheTargetAndNoFactories)
{
    // fault names a fault armed for the duration of the save. firstPage swaps in a page that makes
    // the save fail, as with an unknown pattern name.
    struct Case {
        const char* name;
        const char* fault;     // armed for the save, or null
        std::string firstPage; // replaces the colour page
    };
    const Case cases[] = {
        {"rewrite of the package document fails", "cff-cdata-rewrite",
         "<slw:page bg-color=\"#FF336699\" bg-type=\"\" bg-image=\"\"/>"},
        {"background creator fails", nullptr, "<slw:page bg-color=\"#FF336699\" bg-type=\"no-such-pattern\"/>"},
        {"package cannot be closed", "zip-archive-close", "<slw:page bg-color=\"#FF336699\"/>"},
    };
    const fs::path target = m_folder.path() / "old.iwb";
    const std::string old = "the user's previous package";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slwtest::WriteFile(target, old);
        WriteDocument(c.firstPage);
        std::unique_ptr<platform::fault::ScopedFault> fault;
        if (c.fault) {
            fault = std::make_unique<platform::fault::ScopedFault>(c.fault);
        }
        EXPECT_EQ(-5, Save(target));
        // The fault is disarmed before the checks, so the next case and the final save run without
        // it.
        fault.reset();
        // A failed save must leave the earlier file exactly as it was.
        EXPECT_EQ(old, slwtest::ReadFile(target));
        EXPECT_EQ(nullptr, KEXGetReaderFactory());
        EXPECT_EQ(nullptr, KEXGetWriterFactory());
    }
    // The same data saves once nothing fails.
    WriteDocument();
    EXPECT_EQ(0, Save(target));
    EXPECT_EQ(1u, ZipEntries(target).count("content.xml"));
}

TEST_F(CFFPackageWriteTest, PackagesThatCannotBeOpenedFailWithoutAPasswordPrompt)
{
    const fs::path notZip = m_folder.path() / "text.iwb";
    slwtest::WriteFile(notZip, "not a zip archive");

    // Three packages that cannot be opened: a plain text file, a zip whose content.xml needs a
    // password, and a zip whose content.xml lies in a subfolder.
    const fs::path encrypted = m_folder.path() / "locked.IWB";
    {
        platform::zip::ZipWriter zip;
        ASSERT_EQ(0, zip.Create(encrypted));
        platform::zip::ZipEntryOptions options;
        options.password = "secret";
        const std::string content = "<?xml version=\"1.0\"?><iwb/>";
        ASSERT_EQ(0, zip.AddEntry("content.xml", options, content.data(), content.size()));
        ASSERT_EQ(0, zip.Close());
    }
    const fs::path nested = m_folder.path() / "nested.iwb";
    {
        platform::zip::ZipWriter zip;
        ASSERT_EQ(0, zip.Create(nested));
        const std::string content = "<?xml version=\"1.0\"?><iwb/>";
        ASSERT_EQ(0, zip.AddEntry("doc/content.xml", {}, content.data(), content.size()));
        ASSERT_EQ(0, zip.Close());
    }

    struct Case {
        fs::path package;
        std::string error;
    };
    const Case cases[] = {
        {notZip, "Unzip() returns invalid -103"},
        {encrypted, "Unzip() returns invalid -3"},
        {nested, "file not exists:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package.string());
        // The load fails with -2 without ever calling the prompt, even for the password-protected
        // entry.
        EXPECT_EQ(-2, Load(c.package));
        EXPECT_EQ(0, g_prompts.load());

        // Calls unzip directly to check why each package fails. The message must begin with the
        // expected text (find returns 0).
        CCFFConverter converter;
        converter.readSrcPath = PathToWide(c.package);
        try {
            converter.unzip();
            ADD_FAILURE() << "unzip succeeded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(0u, std::string(e.what()).find(c.error)) << e.what();
        }
    }
}
