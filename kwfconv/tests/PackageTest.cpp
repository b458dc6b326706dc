// Reading the legacy package and writing .kwf2 packages.
#include "testsupport/KwfTestUtil.h"
#include "kwfconv/ExitCodes.h"
#include "kwfconv/PackageIo.h"
#include "platform/base/FaultInjection.h"
#include "platform/zip/ZipWriter.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kwfconv;
namespace fs = std::filesystem;

// The fixture's source folder holds one page and one PNG. Zip packs both with an external tool,
// encrypted when the password is not empty, into a file named by its second argument, so one test
// can hold several archives.
class Extract : public ::testing::Test {
  protected:
    Extract()
    {
        kwftest::WriteFile(dir.path() / "src" / "page001.svg", kwftest::SimplePage(1));
        kwftest::WriteFile(dir.path() / "src" / "photo.png", kwftest::TinyPng());
    }
    fs::path Zip(const std::string& password, const std::string& name = "doc.kwf")
    {
        const fs::path archive = dir.path() / name;
        kwftest::ZipWithTool(dir.path() / "src", {"page001.svg", "photo.png"}, archive, password);
        return archive;
    }

    kwftest::TempFolder dir;
    // target is built from dir, so dir must be declared first, since members initialise in
    // declaration order. The folder itself only appears once ExtractPackage writes into it.
    fs::path target = dir.path() / "expand";
};

TEST_F(Extract, PasswordMatrix)
{
    const fs::path plain = Zip("", "plain.kwf");
    const fs::path locked = Zip("pw", "locked.kwf");
    struct Case {
        fs::path archive;
        const char* password;
        int expected;
    };
    // Success is 1, not 0. A password given for a plain archive is refused as kPasswordNotNeeded
    // rather than ignored, and a wrong one shows as an entry data error.
    const Case cases[] = {
        {plain, "", 1},
        {plain, "pw", kPasswordNotNeeded},
        {locked, "", kPasswordMissing},
        {locked, "wrong", kEntryDataError},
        {locked, "pw", 1},
    };
    for (const Case& c : cases) {
        // Cleared so that files from an earlier successful case cannot satisfy the content checks.
        fs::remove_all(target);
        EXPECT_EQ(ExtractPackage(c.archive, target, c.password), c.expected)
            << c.archive.filename() << " with \"" << c.password << "\"";
        if (c.expected == 1) {
            EXPECT_EQ(kwftest::ReadFile(target / "page001.svg"), kwftest::SimplePage(1));
            EXPECT_EQ(kwftest::ReadFile(target / "photo.png"), kwftest::TinyPng());
        }
    }
}

TEST_F(Extract, RefusesWhatIsNoZip)
{
    kwftest::WriteFile(dir.path() / "text.kwf", "just some text, no archive\n");
    EXPECT_EQ(ExtractPackage(dir.path() / "text.kwf", target, ""), kNotAZip);
    EXPECT_EQ(ExtractPackage(dir.path() / "none.kwf", target, ""), kNotAZip);
    // Empty paths give kExtractArguments even though text.kwf exists and would otherwise give
    // kNotAZip, so the arguments are checked first.
    EXPECT_EQ(ExtractPackage("", target, ""), kExtractArguments);
    EXPECT_EQ(ExtractPackage(dir.path() / "text.kwf", "", ""), kExtractArguments);
}

TEST_F(Extract, EntryNamesThatLeaveTheTargetAreRefused)
{
    const std::string outside = (dir.path() / "outside.svg").string();
    // Parent steps with either separator, an absolute path and both drive-letter forms are
    // refused, while a leading ./ extracts normally. The good entry comes first, so a refusal made
    // after it is written must still leave everything outside the target untouched.
    const std::pair<std::string, int> cases[] = {
        {"../evil.svg", kEntryNameUnsafe},  {"sub/../../evil.svg", kEntryNameUnsafe},
        {"..\\evil.svg", kEntryNameUnsafe}, {outside, kEntryNameUnsafe},
        {"C:evil.svg", kEntryNameUnsafe},   {"C:\\evil.svg", kEntryNameUnsafe},
        {"../", kEntryNameUnsafe},          {"./page.svg", 1},
    };
    for (const auto& [name, expected] : cases) {
        fs::remove_all(target);
        const fs::path archive = dir.path() / "crafted.kwf";
        kwftest::ZipRaw(archive, {{"page001.svg", "first"}, {name, "evil"}});
        const auto before = kwftest::Snapshot(dir.path());
        EXPECT_EQ(ExtractPackage(archive, target, ""), expected) << name;
        // Nothing appears or changes outside the target folder.
        auto after = kwftest::Snapshot(dir.path());
        // Names starting with expand are dropped, so partial output inside the target is allowed.
        // The rest of the scratch folder, including the archive, must match.
        after.erase(
            std::remove_if(after.begin(), after.end(), [](const auto& f) { return f.first.rfind("expand", 0) == 0; }),
            after.end());
        EXPECT_EQ(after, before) << name;
    }
}

TEST_F(Extract, FoldersDuplicatesAndDamage)
{
    const fs::path archive = dir.path() / "tree.kwf";
    // Folder entries create nested folders, and a second entry of the same name appends to the
    // first file's data instead of replacing it.
    kwftest::ZipRaw(
        archive, {{"sub/", ""}, {"sub/deeper/", ""}, {"sub/a.txt", "A"}, {"twice.svg", "one"}, {"twice.svg", "two"}});
    ASSERT_EQ(ExtractPackage(archive, target, ""), 1);
    EXPECT_TRUE(fs::is_directory(target / "sub" / "deeper"));
    EXPECT_EQ(kwftest::ReadFile(target / "sub" / "a.txt"), "A");
    EXPECT_EQ(kwftest::ReadFile(target / "twice.svg"), "onetwo");

    // A file in a sub-folder needs the folder entry before it.
    fs::remove_all(target);
    kwftest::ZipRaw(archive, {{"pages/page001.svg", "x"}});
    EXPECT_EQ(ExtractPackage(archive, target, ""), kEntryTargetWrite);

    // A stored entry whose data was damaged fails its CRC check at close.
    fs::remove_all(target);
    {
        platform::zip::ZipWriter zip;
        ASSERT_EQ(zip.Create(archive), platform::zip::kZipOk);
        platform::zip::ZipEntryOptions stored;
        // Level 0 stores the bytes as they are, so the text can be found in the archive and one
        // byte changed.
        stored.level = 0;
        const std::string data = "PAGE-DATA-PAGE-DATA";
        ASSERT_EQ(zip.AddEntry("page001.svg", stored, data.data(), data.size()), platform::zip::kZipOk);
        ASSERT_EQ(zip.Close(), platform::zip::kZipOk);
    }
    std::string bytes = kwftest::ReadFile(archive);
    const std::size_t at = bytes.find("PAGE-DATA");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    kwftest::WriteFile(archive, bytes);
    EXPECT_EQ(ExtractPackage(archive, target, ""), kEntryRead);

    // A write that fails (a full disk) is reported, never passed over.
    fs::remove_all(target);
    kwftest::ZipRaw(archive, {{"page001.svg", "x"}});
    platform::fault::ScopedFault full("kwfconv-extract-write");
    EXPECT_EQ(ExtractPackage(archive, target, ""), kEntryTargetWrite);
}

TEST_F(Extract, AnEmptyArchiveHoldsNoPages)
{
    const fs::path archive = dir.path() / "empty.kwf";
    kwftest::ZipRaw(archive, {});
    // An archive without entries still counts as success, but no target folder is created.
    EXPECT_EQ(ExtractPackage(archive, target, ""), 1);
    EXPECT_FALSE(fs::exists(target));
}

class Pack : public ::testing::Test {
  protected:
    // The page ends in CRLF and one file is zero bytes. package points into an out folder that
    // each test creates itself.
    Pack()
    {
        kwftest::WriteFile(source / "page_001.svg", "<svg/>\r\n");
        kwftest::WriteFile(source / "background.png", kwftest::TinyPng());
        kwftest::WriteFile(source / "empty", "");
    }
    kwftest::TempFolder dir;
    fs::path source = dir.path() / "convert";
    fs::path package = dir.path() / "out" / "doc.kwf2";
};

TEST_F(Pack, EntriesCarryTheFixedLayout)
{
    fs::create_directories(package.parent_path());
    // The second pass replaces the first package at the same path. Method 8 is deflate, and flag
    // bit 0 marks an encrypted entry.
    for (const std::string password : {"", "pw"}) {
        ASSERT_EQ(WritePackage(source, package, password), 1);
        const auto entries = kwftest::ListZip(package);
        ASSERT_EQ(entries.size(), 2U) << "the empty file is not stored";
        for (const auto& e : entries) {
            EXPECT_TRUE(e.name == "page_001.svg" || e.name == "background.png") << e.name;
            EXPECT_EQ(e.method, 8);
            EXPECT_EQ(e.versionNeeded, 20);
            EXPECT_EQ(e.flag, password.empty() ? 0 : 1);
            EXPECT_EQ(e.dosDate, 0x00200000UL) << "time 0 and the date of an all-zero record";
            EXPECT_EQ(e.externalAttributes, 0UL);
            EXPECT_EQ(e.extraSize, 0UL);
            EXPECT_EQ(e.commentSize, 0UL);
        }
        const char* pw = password.empty() ? nullptr : password.c_str();
        // The CRLF comes back unchanged, so no line-end conversion happens on packing.
        EXPECT_EQ(kwftest::ReadZipEntry(package, "page_001.svg", pw), "<svg/>\r\n");
        if (!password.empty()) {
            // Another implementation of the cipher accepts it too.
            EXPECT_EQ(kwftest::Shell("unzip -qq -t -P pw '" + package.string() + "' >/dev/null"), 0);
        }
    }
    // Nothing but the package is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(package.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(Pack, EmptyFolderGivesAnEmptyPackage)
{
    fs::create_directories(package.parent_path());
    const fs::path empty = dir.path() / "nothing";
    fs::create_directories(empty);
    ASSERT_EQ(WritePackage(empty, package, ""), 1);
    EXPECT_TRUE(kwftest::ListZip(package).empty());
    EXPECT_TRUE(fs::exists(package));
}

TEST_F(Pack, FailuresLeaveTheOldFileAndNoTemporary)
{
    fs::create_directories(package.parent_path());
    kwftest::WriteFile(package, "the user's earlier package");
    struct Case {
        const char* fault;
        int expected;
    };
    // A close failure gives kEntryWrite and a commit failure gives kPackageCreate. In both cases
    // the earlier package keeps its content.
    const Case cases[] = {
        {"zip-archive-close", kEntryWrite},
        {"atomic-commit", kPackageCreate},
    };
    for (const Case& c : cases) {
        platform::fault::ScopedFault fail(c.fault);
        EXPECT_EQ(WritePackage(source, package, ""), c.expected) << c.fault;
    }
    EXPECT_EQ(WritePackage(dir.path() / "none", package, ""), kSourceMissing);
    fs::create_directories(source / "sub");
    // A sub-folder in the source fails the whole write instead of being skipped. It is still there
    // in the next call, which reports kPackageCreate, so the package is created before any source
    // is opened.
    EXPECT_EQ(WritePackage(source, package, ""), kSourceFileOpen);
    EXPECT_EQ(WritePackage(source, dir.path() / "no-folder" / "x.kwf2", ""), kPackageCreate);
    EXPECT_EQ(WritePackage("", package, ""), kWriteArguments);
    // After every failure above the old content is intact and the folder holds only the package,
    // so no temporary file was left behind.
    EXPECT_EQ(kwftest::ReadFile(package), "the user's earlier package");
    EXPECT_EQ(std::distance(fs::directory_iterator(package.parent_path()), fs::directory_iterator()), 1);
}
