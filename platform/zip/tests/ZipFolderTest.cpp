// Folder packaging: round trips, hostile entry names, damaged entries and failing writes.
#include "platform/zip/ZipFolder.h"
#include "platform/base/testing/TestFiles.h"

#include "platform/base/FaultInjection.h"
#include "platform/zip/tests/ZipTestUtil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::zip;
using ziptest::Quote;
using ziptest::ReadFile;
using ziptest::RunShell;
using ziptest::TempFolder;
using ziptest::WriteFile;

namespace {

using slwtest::ListTree;

// Sets only the modification time: the first timespec (access time) carries UTIME_OMIT so that
// time is left as it is, and the second sets the modification time to t whole seconds. The ASSERT
// inside this void helper returns only from the helper, so a failure here does not stop the
// calling test by itself.
void SetMTime(const fs::path& p, std::time_t t)
{
    struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, p.c_str(), times, 0));
}

std::time_t MTime(const fs::path& p)
{
    struct stat st {};
    // The result of stat is not checked: for a missing path st stays zero-filled and 0 is
    // returned, so a later time comparison fails instead of reading garbage.
    stat(p.c_str(), &st);
    return st.st_mtime;
}

// Turns calendar fields into a time_t read as local time: months are given 1-based and years in
// full, and are shifted to the 0-based month and years-since-1900 that struct tm uses; tm_isdst of
// -1 lets mktime decide whether daylight saving applies on that date.
std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s)
{
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

// Stops adding entries after the first failure but still closes the writer, so a partly written
// archive is always finished. Create or the first failing AddEntry wins over the Close result. An
// empty entry list gives a valid archive with no entries, which EmptyAndMissingArchives relies on.
int WriteArchive(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries,
                 const ZipEntryOptions& options = {})
{
    ZipWriter writer;
    int rc = writer.Create(archive);
    for (const auto& [name, data] : entries) {
        if (rc == kZipOk) {
            rc = writer.AddEntry(name, options, data.data(), data.size());
        }
    }
    const int closeRc = writer.Close();
    return rc != kZipOk ? rc : closeRc;
}

// A Create failure is reported as kZipInternalError and the writer is not closed; otherwise an
// addFolderToZip error takes precedence over the result of Close.
int PackFolder(const fs::path& root, const std::string& relative, const fs::path& archive, int level,
               int* counter = nullptr)
{
    ZipWriter writer;
    if (writer.Create(archive) != kZipOk) {
        return kZipInternalError;
    }
    const int rc = addFolderToZip(root, relative, &writer, counter, true, level);
    const int closeRc = writer.Close();
    return rc != kZipOk ? rc : closeRc;
}

// Offset of the first entry's data: the local header is 30 bytes plus its name and extra field.
std::size_t FirstEntryDataOffset(const std::string& bytes)
{
    // Reads an unsigned little-endian 16-bit value. Offset 26 of the local header holds the name
    // length and offset 28 the extra-field length, so "page.txt" with no extra field gives 30 + 8
    // + 0 = 38.
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    return 30 + u16(26) + u16(28);
}

} // namespace

TEST(ZipFolderTest, FolderRoundTripKeepsNamesFlagsFolderEntriesAndTimes)
{
    TempFolder tmp;
    const fs::path src = tmp.path() / "src";
    WriteFile(src / "data" / "content.xml", "<slw/>");
    WriteFile(src / "data" / "images" / "image0001.png", std::string(5000, '\x89'));
    WriteFile(src / "data" / "images" / "b\xC3\xA4r \xE2\x82\xAC.png", "unicode name");
    WriteFile(src / "data" / "zero.bin", "");
    // Dot-named files and folders (.hidden, .thumbs and the whole .git folder) are expected to be
    // left out of the archive, the listing and the counter.
    WriteFile(src / "data" / ".hidden", "skip");
    WriteFile(src / "data" / "images" / ".thumbs", "skip");
    WriteFile(src / "data" / ".git" / "config", "skip");
    fs::create_directories(src / "data" / "empty");
    // An even second is used because the zip format's DOS time field stores seconds in steps of
    // two, so this stamp can survive the round trip exactly.
    const std::time_t stamp = LocalTime(2021, 3, 4, 5, 6, 8);
    for (const char* f : {"content.xml", "images/image0001.png", "zero.bin"}) {
        SetMTime(src / "data" / f, stamp);
    }

    const fs::path archive = tmp.path() / "doc.slw";
    int counter = 0;
    ASSERT_EQ(kZipOk, PackFolder(src, "data/", archive, -1, &counter));
    EXPECT_EQ(7, counter); // every folder walked (data/, empty/, images/) and every file

    // An independent reader sees folder entries before their contents, UTF-8 flags, no hidden files.
    std::string listing;
    // The python zipfile reader lists entries in archive order, so the expected text pins down the
    // order as well: by name bytes, with each folder entry before its contents. flag_bits 0x800 is
    // the UTF-8 name flag and compress_type 8 is deflate, which even the folder entries and the
    // empty file carry here.
    ASSERT_EQ(0, RunShell("python3 -c \"import zipfile,sys\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
                          "print(i.filename, hex(i.flag_bits), i.compress_type, sep='|')\" " +
                              Quote(archive),
                          &listing));
    EXPECT_EQ("data/|0x800|8\n"
              "data/content.xml|0x800|8\n"
              "data/empty/|0x800|8\n"
              "data/images/|0x800|8\n"
              "data/images/b\xC3\xA4r \xE2\x82\xAC.png|0x800|8\n"
              "data/images/image0001.png|0x800|8\n"
              "data/zero.bin|0x800|8\n",
              listing);

    const fs::path out = tmp.path() / "out";
    fs::create_directories(out);
    // A null password is passed because none of the entries is encrypted.
    ASSERT_EQ(kZipOk, unzipToFolder(archive, out, nullptr));
    // ListTree gives paths relative to its root, with folders ending in a slash, so the empty
    // folder has to come back as "data/empty/".
    EXPECT_EQ((std::set<std::string>{"data/", "data/content.xml", "data/empty/", "data/images/",
                                     "data/images/b\xC3\xA4r \xE2\x82\xAC.png", "data/images/image0001.png",
                                     "data/zero.bin"}),
              ListTree(out));
    EXPECT_EQ("<slw/>", ReadFile(out / "data" / "content.xml"));
    EXPECT_EQ(std::string(5000, '\x89'), ReadFile(out / "data" / "images" / "image0001.png"));
    EXPECT_EQ("", ReadFile(out / "data" / "zero.bin"));
    // Only two of the three stamped files are checked, since both the empty file and a deflated
    // file have to keep their times.
    EXPECT_EQ(stamp, MTime(out / "data" / "content.xml"));
    EXPECT_EQ(stamp, MTime(out / "data" / "zero.bin"));
}

TEST(ZipFolderTest, LevelSetsTheGeneralPurposeBits)
{
    TempFolder tmp;
    WriteFile(tmp.path() / "pkg" / "a.txt", "aaaaaaaaaaaaaaaaaaaaaaaa");
    const struct {
        int level;
        std::uint16_t flag;
    } cases[] = {{-1, 0x0800}, {1, 0x0806}, {2, 0x0804}, {6, 0x0800}, {8, 0x0802}, {9, 0x0802}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const fs::path archive = tmp.path() / "l.zip";
        ZipWriter writer;
        ASSERT_EQ(kZipOk, writer.Create(archive));
        // With an empty relative prefix the only entry is the bare file name, and no folder entry
        // is written for the root, as the entry count of 1 shows.
        ASSERT_EQ(kZipOk, addFolderToZip(tmp.path() / "pkg", "", &writer, nullptr, false, c.level));
        ASSERT_EQ(kZipOk, writer.Close());
        ZipReader reader;
        ASSERT_EQ(kZipOk, reader.Open(archive));
        EXPECT_EQ(1u, reader.EntryCount());
        ZipEntryInfo info;
        ASSERT_EQ(kZipOk, reader.GetEntryInfo(info));
        EXPECT_EQ("a.txt", info.rawName);
        EXPECT_EQ(c.flag, info.flag);
    }
}

TEST(ZipFolderTest, NamesLeadingOutOfTheTargetAreRefusedAndNothingIsWrittenOutside)
{
    TempFolder tmp;
    const fs::path target = tmp.path() / "target";
    fs::create_directories(target);
    fs::create_directories(tmp.path() / "elsewhere");
    // The symlink points from inside the target to a sibling folder, so "link/x" would land
    // outside the target if the link were followed.
    fs::create_directory_symlink(tmp.path() / "elsewhere", target / "link");
    const std::string absolute = (tmp.path() / "abs.txt").string();
    // The names cover parent steps with both slash kinds, an absolute path, a leading backslash,
    // drive-letter forms, a path through the symlink, and "data/.." which resolves to the target
    // itself.
    const std::string hostile[] = {"../x",      "a/../../x", "..\\x", "a\\..\\..\\x", absolute,
                                   "\\abs.txt", "C:x",       "C:\\x", "link/x",       "data/.."};
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name);
        const fs::path archive = tmp.path() / "hostile.zip";
        // The harmless entry comes first, so the expected tree shows that it is extracted before
        // the hostile entry stops the run with kZipInternalError.
        ASSERT_EQ(kZipOk, WriteArchive(archive, {{"ok.txt", "fine"}, {name, "evil"}}));
        EXPECT_EQ(kZipInternalError, unzipToFolder(archive, target, nullptr));
        fs::remove(archive);
        // The link is listed without a trailing slash and "elsewhere/" stays empty, which shows
        // that nothing was written through the link.
        EXPECT_EQ((std::set<std::string>{"elsewhere/", "target/", "target/link", "target/ok.txt"}),
                  ListTree(tmp.path()));
        EXPECT_FALSE(fs::exists(absolute));
    }
}

TEST(ZipFolderTest, EntryFoldersAreCreatedOnTheWayAndNamesAreDecodedByTheirFlag)
{
    TempFolder tmp;
    const fs::path archive = tmp.path() / "a.zip";
    ZipEntryOptions legacy;
    legacy.flagBase = 0; // name bytes in the legacy code page
    {
        ZipWriter writer;
        ASSERT_EQ(kZipOk, writer.Create(archive));
        ASSERT_EQ(kZipOk, writer.AddEntry("one/two/deep.txt", {}, "deep", 4));
        ASSERT_EQ(kZipOk, writer.AddEntry("one/", {}, nullptr, 0)); // folder entry after its content
        // With flagBase 0 the UTF-8 flag is cleared, so the single byte \xE9 has to be read in the
        // legacy code page and comes back on disk as the UTF-8 é (\xC3\xA9).
        ASSERT_EQ(kZipOk, writer.AddEntry("caf\xE9.txt", legacy, "cp1252", 6));
        // A backslash in a name is treated as a folder separator, which produces "win/" and
        // "win/style.txt" below.
        ASSERT_EQ(kZipOk, writer.AddEntry("win\\style.txt", {}, "backslash", 9));
        ASSERT_EQ(kZipOk, writer.Close());
    }
    const fs::path out = tmp.path() / "out";
    // The out folder does not exist beforehand, and "one/two/" is never stored as an entry, so
    // both are created on the way. The later "one/" entry for a folder that already exists must
    // not fail.
    ASSERT_EQ(kZipOk, unzipToFolder(archive, out, nullptr));
    EXPECT_EQ(
        (std::set<std::string>{"caf\xC3\xA9.txt", "one/", "one/two/", "one/two/deep.txt", "win/", "win/style.txt"}),
        ListTree(out));
}

TEST(ZipFolderTest, EmptyAndMissingArchives)
{
    TempFolder tmp;
    const fs::path empty = tmp.path() / "empty.zip";
    ASSERT_EQ(kZipOk, WriteArchive(empty, {}));
    EXPECT_EQ(kZipOk, unzipToFolder(empty, tmp.path() / "out", nullptr));
    // A missing file and a file that is not a zip archive both give kZipBadZipFile rather than an
    // I/O error.
    EXPECT_EQ(kZipBadZipFile, unzipToFolder(tmp.path() / "missing.zip", tmp.path() / "out", nullptr));
    WriteFile(tmp.path() / "text.zip", "not a zip archive at all");
    EXPECT_EQ(kZipBadZipFile, unzipToFolder(tmp.path() / "text.zip", tmp.path() / "out", nullptr));
}

TEST(ZipFolderTest, DamagedEntriesFailAndOnlyEncryptedOnesLookLikeAWrongPassword)
{
    TempFolder tmp;
    std::string text;
    // The line numbers vary, giving about 30 KB of text that still deflates to well over 212
    // bytes, so the flipped byte is always inside the compressed data.
    for (int i = 0; i < 3000; ++i) {
        text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    }
    struct Case {
        const char* what;
        int level;
        const char* password;
        int expected;
    };
    // A damaged plain entry shows up as a CRC mismatch, but an encrypted one only gives
    // kZipDataError, the same result a wrong password would give.
    const Case cases[] = {
        {"stored, plain", 0, nullptr, kZipCrcError},
        {"deflated, plain", -1, nullptr, kZipCrcError},
        {"stored, encrypted", 0, "pw", kZipDataError},
        {"deflated, encrypted", -1, "pw", kZipDataError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path archive = tmp.path() / "damaged.zip";
        ZipEntryOptions options;
        options.level = c.level;
        options.password = c.password;
        ASSERT_EQ(kZipOk, WriteArchive(archive, {{"page.txt", text}}, options));
        std::string bytes = ReadFile(archive);
        // The extra 12 bytes keep the flipped byte clear of an encryption header at the start of
        // the data.
        const std::size_t at = FirstEntryDataOffset(bytes) + 12 + 200; // well inside the data, past any header
        // XOR with a non-zero mask always changes the byte, so every case really is damaged.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        WriteFile(archive, bytes);

        const fs::path out = tmp.path() / "out";
        EXPECT_EQ(c.expected, unzipToFolder(archive, out, c.password));
        // The output is removed so that each case extracts into a fresh folder.
        fs::remove_all(out);
    }
}

TEST(ZipFolderTest, ExtractionOnSeveralThreadsGivesTheFilesAndTheFirstFailureOfExtractionInTurn)
{
    TempFolder tmp;
    // Returns a list of (name, contents) pairs in ListTree's sorted order, with folders given
    // empty contents, so serial and parallel results compare the same whatever order the threads
    // write in.
    const auto contents = [](const fs::path& root) {
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : ListTree(root)) {
            files.emplace_back(name, name.back() == '/' ? "" : ReadFile(root / name));
        }
        return files;
    };
    // Entry i is "f<i>.txt" (in "d/" for odd i); `locked` is encrypted, `blocked` finds a folder in its place.
    const auto extract = [&](int locked, int blocked, bool twice, bool parallel) {
        const fs::path archive = tmp.path() / "a.zip";
        ZipWriter writer;
        EXPECT_EQ(kZipOk, writer.Create(archive));
        for (int i = 0; i < 40; ++i) {
            ZipEntryOptions options;
            options.password = i == locked ? "pw" : nullptr;
            // Entry i holds i * 97 'x' characters followed by its number, so every entry has its
            // own size and content, from "0" up to 3783 characters plus "39".
            const std::string data = std::string(static_cast<size_t>(i) * 97, 'x') + std::to_string(i);
            const std::string name = (i % 2 ? "d/f" : "f") + std::to_string(i) + ".txt";
            EXPECT_EQ(kZipOk, writer.AddEntry(name, options, data.data(), data.size()));
        }
        if (twice) { // the same name again: the later entry's bytes win
            EXPECT_EQ(kZipOk, writer.AddEntry("f0.txt", {}, "later", 5));
        }
        EXPECT_EQ(kZipOk, writer.Close());
        const fs::path out = tmp.path() / (parallel ? "parallel" : "serial");
        fs::remove_all(out);
        if (blocked >= 0) {
            // A folder is created at the file's path, so extracting that entry has to fail.
            fs::create_directories(out / ((blocked % 2 ? "d/f" : "f") + std::to_string(blocked) + ".txt"));
        }
        // The parallel run uses 4 threads and must give exactly the same result code and tree as
        // the serial one.
        const int rc = parallel ? unzipToFolderInParallel(archive, out, nullptr, 4) : unzipToFolder(archive, out, nullptr);
        // On failure the contents are replaced by an empty list, so for failing cases only the
        // result codes are compared.
        return std::make_pair(rc, rc == kZipOk ? contents(out) : decltype(contents(out))());
    };
    const struct {
        int locked, blocked;
        bool twice;
        int expected;
    } cases[] = {
        {-1, -1, false, kZipOk},
        {5, 20, false, kZipDataError},
        {20, 5, false, kZipInternalError},
        {-1, -1, true, kZipOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto serial = extract(c.locked, c.blocked, c.twice, false);
        EXPECT_EQ(serial.first, c.expected);
        EXPECT_EQ(extract(c.locked, c.blocked, c.twice, true), serial);
    }
    // The "parallel" folder still holds the last case, which added "f0.txt" twice, so the later
    // entry must have won there as well.
    EXPECT_EQ(ReadFile(tmp.path() / "parallel" / "f0.txt"), "later");
}

TEST(ZipFolderTest, ShortWriteDuringExtractionFailsTheEntry)
{
    TempFolder tmp;
    const fs::path archive = tmp.path() / "a.zip";
    // The single entry is 300000 bytes, so the data is written during extraction while the
    // injected fault is active.
    ASSERT_EQ(kZipOk, WriteArchive(archive, {{"a.txt", std::string(300000, 'a')}}));
    platform::fault::ScopedFault full("zip-extract-write", 1);
    // The write failure is reported as kZipErrno rather than as a zip-format error.
    EXPECT_EQ(kZipErrno, unzipToFolder(archive, tmp.path() / "out", nullptr));
}

TEST(ZipFolderTest, FailingCloseOfAWrittenArchiveIsReported)
{
    TempFolder tmp;
    ZipWriter writer;
    ASSERT_EQ(kZipOk, writer.Create(tmp.path() / "a.zip"));
    ASSERT_EQ(kZipOk, writer.AddEntry("a.txt", {}, "a", 1));
    // The fault is set up only after the entry is added, so it can affect only Close. Any code
    // other than kZipOk passes.
    platform::fault::ScopedFault full("zip-archive-close");
    EXPECT_NE(kZipOk, writer.Close());
}

TEST(ZipFolderTest, ArchiveThatCannotBeCreated)
{
    TempFolder tmp;
    ZipWriter writer;
    // Create fails with kZipInternalError when the parent folder does not exist.
    EXPECT_EQ(kZipInternalError, writer.Create(tmp.path() / "no" / "such" / "folder" / "a.zip"));
    // Adding to a writer whose Create failed is refused with kZipParamError.
    EXPECT_EQ(kZipParamError, addFileToZip(&writer, tmp.path(), "x", kEntryKindFile, -1));
}

TEST(ZipFolderTest, PathsLongerThanTheOldFixedBuffersRoundTrip)
{
    TempFolder tmp;
    fs::path deep = tmp.path() / "src";
    std::string relative;
    // Five 230-character segments add 5 * 231 = 1155 characters to the path, which is what the
    // size check below relies on.
    for (char c = 'a'; c <= 'e'; ++c) {
        const std::string segment(230, c);
        deep /= segment;
        relative += segment + "/";
    }
    WriteFile(deep / "leaf.txt", "deep");
    ASSERT_GT(deep.string().size(), 1100u);
    const fs::path archive = tmp.path() / "deep.zip";
    ASSERT_EQ(kZipOk, PackFolder(tmp.path() / "src", "", archive, -1));
    const fs::path out = tmp.path() / "out";
    ASSERT_EQ(kZipOk, unzipToFolder(archive, out, nullptr));
    // relative already ends with a slash, so appending "leaf.txt" gives the full path of the
    // extracted file.
    EXPECT_EQ("deep", ReadFile(out / relative / "leaf.txt"));
}
