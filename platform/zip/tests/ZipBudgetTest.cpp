// Hostile archives against the extraction budget: declared sizes, entry counts, ratios and shared data.
#include "platform/zip/ZipFolder.h"
#include "platform/zip/tests/ZipTestUtil.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::zip;
using ziptest::ReadFile;
using ziptest::TempFolder;
using ziptest::WriteFile;

namespace {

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

} // namespace

namespace {

std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

void PutU32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
}

void PutU16(std::string& bytes, std::size_t at, std::uint16_t v)
{
    bytes[at] = static_cast<char>(v);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

// The archive of one one-letter entry with `copies` more directory records on the same stored data, named "b",
// "c", ...: each record is extracted as a file of its own by a reader that does not look.
std::string WithSharedRecords(std::string bytes, int copies)
{
    const std::size_t end = bytes.rfind("PK\x05\x06");
    const std::size_t directory = U32(bytes, end + 16);
    const std::string record = bytes.substr(directory, end - directory);
    std::string extra;
    for (int i = 0; i < copies; ++i) {
        std::string copy = record;
        copy[46] = static_cast<char>('b' + i);
        extra += copy;
    }
    bytes.insert(end, extra);
    const std::size_t moved = end + extra.size();
    PutU16(bytes, moved + 8, static_cast<std::uint16_t>(1 + copies));
    PutU16(bytes, moved + 10, static_cast<std::uint16_t>(1 + copies));
    PutU32(bytes, moved + 12, static_cast<std::uint32_t>(record.size() * static_cast<std::size_t>(1 + copies)));
    return bytes;
}

} // namespace

// A package costs at most its budget to extract: the declared sizes, entries and ratio are checked before anything
// is written, and records on shared data are refused (four records on one 8 MiB zero stream of 8 KB would write
// 32 MiB; on a 1 GiB stream, 4 GiB). The hostile archives here are a few KB; nothing of them reaches the disk.
TEST(ZipFolderTest, ArchivesOverTheExtractionBudgetOrOnSharedDataAreRefusedBeforeAnythingIsWritten)
{
    TempFolder tmp;
    const std::string zeros(8 << 20, '\0');
    const fs::path plain = tmp.path() / "plain.zip";
    ASSERT_EQ(kZipOk, WriteArchive(plain, {{"a", zeros}}));
    const fs::path shared = tmp.path() / "shared.zip";
    WriteFile(shared, WithSharedRecords(ReadFile(plain), 3));
    ASSERT_LT(fs::file_size(shared), 16u << 10);

    // A declared size beyond the default budget, in the directory and the local header alike.
    const fs::path huge = tmp.path() / "huge.zip";
    ASSERT_EQ(kZipOk, WriteArchive(huge, {{"a", "x"}}, ZipEntryOptions{.level = 0}));
    std::string bytes = ReadFile(huge);
    PutU32(bytes, 22, 0xFFFFFFF0u);
    PutU32(bytes, bytes.rfind("PK\x01\x02") + 24, 0xFFFFFFF0u);
    WriteFile(huge, bytes);

    for (const fs::path& archive : {shared, huge}) {
        SCOPED_TRACE(archive.filename());
        const fs::path out = tmp.path() / "out";
        EXPECT_EQ(kZipBadZipFile, unzipToFolder(archive, out, nullptr));
        EXPECT_EQ(kZipBadZipFile, unzipToFolderInParallel(archive, out, nullptr, 4));
        EXPECT_FALSE(fs::exists(out));
    }

    // Each limit of a budget, against an archive of three 1 MiB zero entries (about 1000:1 each).
    const fs::path three = tmp.path() / "three.zip";
    const std::string mebibyte(1 << 20, '\0');
    ASSERT_EQ(kZipOk, WriteArchive(three, {{"a", mebibyte}, {"b", mebibyte}, {"c", mebibyte + "x"}}));
    struct Case {
        const char* what;
        ExtractionBudget budget;
        int expected;
    };
    const Case cases[] = {
        {"within", {.bytes = 4 << 20, .entries = 3, .ratio = 1100, .ratioFloor = 1 << 20}, kZipOk},
        {"bytes", {.bytes = (3 << 20) - 1, .entries = 3, .ratio = 1100, .ratioFloor = 1 << 20}, kZipBadZipFile},
        {"entries", {.bytes = 4 << 20, .entries = 2, .ratio = 1100, .ratioFloor = 1 << 20}, kZipBadZipFile},
        {"ratio", {.bytes = 4 << 20, .entries = 3, .ratio = 100, .ratioFloor = 1 << 20}, kZipBadZipFile},
        {"ratio below its floor", {.bytes = 4 << 20, .entries = 3, .ratio = 100, .ratioFloor = 2 << 20}, kZipOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipReader reader;
        ASSERT_EQ(kZipOk, reader.Open(three));
        EXPECT_EQ(c.expected, CheckExtractionBudget(reader, c.budget));
    }
    EXPECT_EQ(kZipOk, unzipToFolder(three, tmp.path() / "three", nullptr));
    EXPECT_EQ(kZipOk, unzipToFolder(plain, tmp.path() / "plain", nullptr));
    EXPECT_EQ(zeros.size(), fs::file_size(tmp.path() / "plain" / "a"));
}
