// Traditional encryption against Info-ZIP's zip and unzip, the reference readers and writers of the format.
#include "platform/zip/ZipFolder.h"
#include "platform/zip/ZipReader.h"
#include "platform/zip/ZipWriter.h"
#include "platform/zip/tests/ZipTestUtil.h"

#include <gtest/gtest.h>
#include <string>

using namespace platform::zip;
using ziptest::Quote;
using ziptest::ReadFile;
using ziptest::RunShell;
using ziptest::TempFolder;
using ziptest::WriteFile;

namespace {

// About 33 KB of repetitive text, which gives deflate real work to do under the cipher.
std::string SampleText()
{
    std::string s;
    for (int i = 0; i < 2000; ++i) {
        s += "<item n=\"" + std::to_string(i) + "\"/>\n";
    }
    return s;
}

} // namespace

TEST(ZipCryptoTest, EntryWrittenByInfoZipReadsWithRightPasswordOnly)
{
    if (RunShell("command -v zip >/dev/null") != 0) {
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    }
    TempFolder tmp;
    const std::string text = SampleText();
    WriteFile(tmp.path() / "in" / "page.xml", text);
    // The stored entry holds a zero byte and 0xff, so no string or text handling can pass
    // unnoticed.
    WriteFile(tmp.path() / "in" / "raw.bin", std::string("\x00\x01\x02\xff", 4));
    const auto archive = tmp.path() / "legacy.zip";
    // -0 for one stored entry so both methods meet the cipher; Info-ZIP marks its encrypted entries with a data
    // descriptor, so the check byte is the time byte there.
    ASSERT_EQ(0, RunShell("cd " + Quote(tmp.path() / "in") + " && zip -q -P s3cret " + Quote(archive) +
                          " page.xml && zip -q -0 -P s3cret " + Quote(archive) + " raw.bin"));

    struct Case {
        const char* entry;
        const char* password;
        int expected;
        std::string content;
    };
    // A wrong password, a missing one and a change of letter case each fail with kZipDataError and
    // leave the output empty, so the password is compared byte for byte.
    const Case cases[] = {
        {"page.xml", "s3cret", kZipOk, text},     {"page.xml", "wrong", kZipDataError, ""},
        {"page.xml", nullptr, kZipDataError, ""}, {"raw.bin", "s3cret", kZipOk, std::string("\x00\x01\x02\xff", 4)},
        {"raw.bin", "S3CRET", kZipDataError, ""}, {"raw.bin", nullptr, kZipDataError, ""},
    };
    ZipReader reader;
    ASSERT_EQ(kZipOk, reader.Open(archive));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " / " + (c.password ? c.password : "(none)"));
        // ReadEntryToString opens, reads and closes the entry each time, so every case starts with
        // no entry open.
        ASSERT_EQ(kZipOk, reader.LocateEntry(c.entry));
        ZipEntryInfo info;
        ASSERT_EQ(kZipOk, reader.GetEntryInfo(info));
        EXPECT_TRUE(info.IsEncrypted());
        std::string out;
        EXPECT_EQ(c.expected, reader.ReadEntryToString(out, c.password));
        EXPECT_EQ(c.content, out);
    }
    reader.Close();

    // The same through folder extraction, as a legacy package is unpacked.
    EXPECT_EQ(kZipDataError, unzipToFolder(archive, tmp.path() / "wrong", "nope"));
    EXPECT_EQ(kZipDataError, unzipToFolder(archive, tmp.path() / "none", nullptr));
    ASSERT_EQ(kZipOk, unzipToFolder(archive, tmp.path() / "right", "s3cret"));
    EXPECT_EQ(text, ReadFile(tmp.path() / "right" / "page.xml"));
}

TEST(ZipCryptoTest, ArchiveWrittenWithPasswordReadsInInfoZipUnzip)
{
    if (RunShell("command -v unzip >/dev/null") != 0) {
        GTEST_SKIP() << "Info-ZIP unzip is not installed";
    }
    TempFolder tmp;
    const auto archive = tmp.path() / "out.kwf2";
    const std::string text = SampleText();
    {
        ZipWriter writer;
        ASSERT_EQ(kZipOk, writer.Create(archive));
        ZipEntryOptions deflated;
        deflated.level = 1;
        // The space in the password tests shell quoting and checks that the password is not
        // trimmed.
        deflated.password = "pa ss";
        ZipEntryOptions stored = deflated;
        stored.level = 0;
        ASSERT_EQ(kZipOk, writer.AddEntry("content.xml", deflated, text.data(), text.size()));
        ASSERT_EQ(kZipOk, writer.AddEntry("images/a.bin", stored, "abc", 3));
        // An empty encrypted deflated entry still gets a crypt header and a finished deflate
        // stream; unzip -t tests it with the others.
        ASSERT_EQ(kZipOk, writer.AddEntry("empty.txt", deflated, "", 0));
        ASSERT_EQ(kZipOk, writer.Close("version2.0_0.0"));
    }
    std::string out;
    EXPECT_EQ(0, RunShell("unzip -tq -P 'pa ss' " + Quote(archive) + " >/dev/null 2>&1"));
    EXPECT_EQ(0, RunShell("unzip -p -P 'pa ss' " + Quote(archive) + " content.xml", &out));
    EXPECT_EQ(text, out);
    EXPECT_EQ(0, RunShell("unzip -p -P 'pa ss' " + Quote(archive) + " images/a.bin", &out));
    EXPECT_EQ("abc", out);
    // The wrong password must make unzip exit non-zero.
    EXPECT_NE(0, RunShell("unzip -p -P wrong " + Quote(archive) + " content.xml 2>/dev/null", &out));

    // A whole folder packed with a password.
    WriteFile(tmp.path() / "pkg" / "content.xml", text);
    WriteFile(tmp.path() / "pkg" / "images" / "a.png", "png bytes");
    const auto packed = tmp.path() / "packed.kwf2";
    {
        ZipWriter writer;
        ASSERT_EQ(kZipOk, writer.Create(packed));
        ASSERT_EQ(kZipOk, addFolderToZip(tmp.path() / "pkg", "", &writer, nullptr, false, 1, "folder pw"));
        ASSERT_EQ(kZipOk, writer.Close("version2.0_0.0"));
    }
    EXPECT_EQ(0, RunShell("unzip -p -P 'folder pw' " + Quote(packed) + " images/a.png", &out));
    EXPECT_EQ("png bytes", out);

    // And our own reader agrees, comment included.
    ZipReader reader;
    ASSERT_EQ(kZipOk, reader.Open(archive));
    EXPECT_EQ("version2.0_0.0", reader.GlobalComment());
    ASSERT_EQ(kZipOk, reader.LocateEntry("content.xml"));
    ZipEntryInfo info;
    ASSERT_EQ(kZipOk, reader.GetEntryInfo(info));
    // The UTF-8 bit comes from flagBase and bit 0 from the password. 0x0006 holds minizip's level
    // bits for level 1, and there is no data-descriptor bit.
    EXPECT_EQ(kFlagUtf8Name | kFlagEncrypted | 0x0006, info.flag);
    EXPECT_EQ(kZipOk, reader.ReadEntryToString(out, "pa ss"));
    EXPECT_EQ(text, out);
    // The same entry without a password fails with kZipDataError.
    EXPECT_EQ(kZipDataError, reader.ReadEntryToString(out, nullptr));
}
