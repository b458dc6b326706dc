// Hostile legacy packages: entries on shared data and sizes over the extraction budget write nothing.
#include "testsupport/KwfTestUtil.h"
#include "kwfconv/ExitCodes.h"
#include "kwfconv/PackageIo.h"
#include "kwfconv/PageConverter.h"
#include "platform/zip/ZipWriter.h"

#include <gtest/gtest.h>
#include <string>

using namespace kwfconv;
namespace fs = std::filesystem;

namespace {

std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

void Put(std::string& bytes, std::size_t at, std::uint32_t v, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
}

// A package of one entry "a" (8 MiB of zeros, about 8 KB stored), with `copies` more directory records named "b",
// "c", ... on the same stored data.
std::string SharedDataPackage(const fs::path& scratch, int copies)
{
    const std::string zeros(8 << 20, '\0');
    platform::zip::ZipWriter writer;
    EXPECT_EQ(platform::zip::kZipOk, writer.Create(scratch));
    EXPECT_EQ(platform::zip::kZipOk, writer.AddEntry("a", {}, zeros.data(), zeros.size()));
    EXPECT_EQ(platform::zip::kZipOk, writer.Close());
    std::string bytes = kwftest::ReadFile(scratch);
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
    Put(bytes, moved + 8, static_cast<std::uint32_t>(1 + copies), 2);
    Put(bytes, moved + 10, static_cast<std::uint32_t>(1 + copies), 2);
    Put(bytes, moved + 12, static_cast<std::uint32_t>(record.size() * static_cast<std::size_t>(1 + copies)), 4);
    return bytes;
}

} // namespace

// Four records on one stream would write four times what the stream holds (on a 1 GiB stream, 4 GiB from a 1 MB
// file): refused as damaged before anything is written. The package itself is a few KB.
TEST(ExtractBudget, EntriesOnSharedDataAreRefusedAsDamagedBeforeAnythingIsWritten)
{
    kwftest::TempFolder dir;
    const fs::path package = dir.path() / "shared.kwf";
    kwftest::WriteFile(package, SharedDataPackage(dir.path() / "one.zip", 3));
    ASSERT_LT(fs::file_size(package), 16u << 10);
    const fs::path target = dir.path() / "expand";
    EXPECT_EQ(ExtractPackage(package, target, ""), kEntryRead);
    EXPECT_FALSE(fs::exists(target));
    // The same stream under one record is a good package.
    EXPECT_EQ(ExtractPackage(dir.path() / "one.zip", target, ""), 1);
    EXPECT_EQ(fs::file_size(target / "a"), 8u << 20);
}

// A picture used 100 times is 100 copies of its file: their bytes stop at the batch's budget (here 10 MiB against
// 1 MiB files, so the test writes little), the uses beyond it left out like missing pictures.
TEST(ExtractBudget, PictureCopiesOfABatchStopAtTheByteBudget)
{
    kwftest::TempFolder root;
    const fs::path expand = root.path() / "expand";
    const fs::path convert = root.path() / "convert";
    fs::create_directories(expand);
    fs::create_directories(convert);
    kwftest::WriteFile(expand / "a.png", kwftest::TinyPng() + std::string(1 << 20, 'x'));
    const std::string picture = kwftest::ImageDef(5, 640, 480, "a.png") + "\n" +
                                kwftest::PatternDef(0, 640, 480, "1,0,0,1,0,0") + "\n" +
                                kwftest::FillOnlyPath("M 0 0 L 1 0 L 1 1 Z ", "url(#pattern0)");
    kwftest::WriteFile(expand / "page001.svg", kwftest::CairoPage({}, std::vector<std::string>(100, picture)));
    PageConverter pc;
    pc.pictureByteBudget = 10 << 20;
    ASSERT_EQ(pc.ConvertPageSvg(expand, convert, 1), 0);
    std::uintmax_t copied = 0;
    int copies = 0;
    for (const auto& e : fs::directory_iterator(convert)) {
        if (e.path().extension() == ".png" && e.path().filename() != "background.png") {
            copied += e.file_size();
            ++copies;
        }
    }
    EXPECT_EQ(copies, 9);
    EXPECT_LE(copied, pc.pictureByteBudget);
    EXPECT_TRUE(fs::exists(convert / "a.png"));
}
