/*
 * Tests small board services: the file-type table, the object clipboard format,
 * MakeNumberedFileName and the media player version helpers. MakeNumberedFileName writes into its
 * first argument the smallest free number of at least four digits for a prefix and extension in a
 * folder. The NumberedFileName fixture gives each test its own empty TempFolder. Files adds empty
 * files to that folder, and Next asks for the number for that folder.
 */
#include "board/services/FileTypeConstants.h"
#include "board/services/MediaPlayerVersion.h"
#include "board/services/NumberedFileName.h"
#include "board/services/ObjectClipboardFormat.h"
#include "platform/system/Clipboard.h"
#include "platform/system/tests/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(FileTypeConstants, TheEightTypes)
{
    // One row per type in table order: extension, MIME type, format tag. Only the three image
    // types have a MIME type; the rest expect an empty string.
    const wchar_t* expected[FileTypeCount][3] = {
        {L".jpg", L"image/jpeg", L"JPG"}, {L".bmp", L"image/bmp", L"BMP"}, {L".png", L"image/png", L"PNG"},
        {L".pdf", L"", L"PDF"},           {L".slw", L"", L"SLW"},          {L".iwb", L"", L"CFF"},
        {L".kwf", L"", L"KWF"},           {L".kwf2", L"", L"KWF2"},
    };
    for (int i = 0; i < FileTypeCount; ++i) {
        EXPECT_STREQ(FileTypeConstants[i].extension, expected[i][0]) << i;
        EXPECT_STREQ(FileTypeConstants[i].mimeType, expected[i][1]) << i;
        EXPECT_STREQ(FileTypeConstants[i].formatTag, expected[i][2]) << i;
    }
}

TEST(ObjectClipboardFormat, RegisteredBeforeTheProgramStarts)
{
    // Registered clipboard formats get ids from 0xC000 up, so this holds only if registration
    // already ran before the test body.
    EXPECT_GE(g_ObjectClipboardFormat, 0xC000u);
    // Registering a name that is already registered returns its existing id, which ties the global
    // to this name.
    EXPECT_EQ(RegisterClipboardFormatW(L"SLW300_OBJECT_DATA"), g_ObjectClipboardFormat);
    const UINT before = g_ObjectClipboardFormat;
    // A second registration call must leave the stored id unchanged.
    RegisterObjectClipboardFormat();
    EXPECT_EQ(g_ObjectClipboardFormat, before);
}

class NumberedFileName : public testing::Test {
  protected:
    CString Next(const CString& prefix, const CString& extension)
    {
        // Seeded with a marker, so a call that never writes the output fails every comparison.
        CString number = L"unset";
        MakeNumberedFileName(number, m_dir.WidePath().c_str(), prefix, extension);
        return number;
    }
    void Files(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_dir.Write(name, "");
    }
    TempFolder m_dir;
};

TEST_F(NumberedFileName, SmallestFreeNumber)
{
    EXPECT_EQ(Next(L"Shot", L".jpg"), L"0001") << "empty folder";
    // Shot0003.png has another extension and Other0003.jpg another prefix, so neither takes 3. The
    // result is the lowest gap (0003), not one past the highest (0005).
    Files({"Shot0001.jpg", "Shot0002.jpg", "Shot0004.jpg", "Shot0003.png", "Other0003.jpg"});
    EXPECT_EQ(Next(L"Shot", L".jpg"), L"0003");
    EXPECT_EQ(Next(L"Shot", L".png"), L"0001");
    // With an empty prefix a name must begin with its digits.
    EXPECT_EQ(Next(L"", L".jpg"), L"0001") << "'Shot0001.jpg' does not start with digits";
}

TEST_F(NumberedFileName, WhatCountsAsUsed)
{
    struct Case {
        std::vector<const char*> files;
        const char* dirs;
        const wchar_t* expected;
    };
    // Each case gets a fresh folder and asks for prefix Shot and .jpg. In the fifth case 1, 02, "
    // 3" and "+4" all count as used, so 1 to 4 are taken and 0005 results. In the last case the
    // oversized number does not block 0002.
    const Case cases[] = {
        {{"Shot0001-1.jpg"}, nullptr, L"0002"},                       // text after the number is allowed
        {{"Shot-5.jpg", "Shot.jpg", "Shotx1.jpg"}, nullptr, L"0001"}, // negative, no digits
        {{}, "Shot0001.jpg", L"0001"},                                // a folder does not count
        {{"Shot0001.jpg.bak", "XShot0001.jpg"}, nullptr, L"0001"},
        {{"Shot1.jpg", "Shot02.jpg", "Shot 3.jpg", "Shot+4.jpg"}, nullptr, L"0005"},
        {{"Shot99999999999999.jpg", "Shot0001.jpg"}, nullptr, L"0002"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        for (const char* f : c.files)
            dir.Write(f, "");
        if (c.dirs)
            std::filesystem::create_directory(dir.Path() / c.dirs);
        CString number;
        MakeNumberedFileName(number, dir.WidePath().c_str(), L"Shot", L".jpg");
        // The failure message names the case by its first file, or by its folder when it has no
        // files.
        EXPECT_EQ(number, c.expected) << (c.files.empty() ? c.dirs : c.files[0]);
    }
}

TEST_F(NumberedFileName, ManyNumbersGiveFiveDigits)
{
    // 1.avi to 10000.avi use every number up to 10000, so the next is 10001. Four digits is a
    // minimum width, not a limit.
    for (int i = 1; i <= 10000; ++i)
        m_dir.Write(std::to_string(i) + ".avi", "");
    EXPECT_EQ(Next(L"", L".avi"), L"10001");
}

TEST_F(NumberedFileName, PrefixAndExtensionArePlainTextInAnyLetterCase)
{
    // Names in use in another letter case count: on a folder that ignores case they are the same file.
    Files({"shot0001.JPG", "SHOT0002.Jpg", "Shot0004.jpg"});
    EXPECT_EQ(Next(L"Shot", L".jpg"), L"0003");
    Files({"\u00C4rger0001.jpg"});
    // The letter-case match also covers non-ASCII letters: Ärger0001 blocks 0001 for the prefix
    // ärger.
    EXPECT_EQ(Next(L"\u00E4rger", L".jpg"), L"0002");

    // Format characters in a prefix or extension are just characters.
    Files({"100%d0001.jpg", "100%d0002.jpg", "%s%n0001.%d", "a%%b0001.jpg"});
    // Matched as plain text, so 100%d0001 and 100%d0002 are used, giving 0003.
    EXPECT_EQ(Next(L"100%d", L".jpg"), L"0003");
    EXPECT_EQ(Next(L"%s%n", L".%d"), L"0002");
    EXPECT_EQ(Next(L"a%%b", L".jpg"), L"0002");
    // a%b is a different prefix from a%%b, so a%%b0001.jpg does not take its 0001.
    EXPECT_EQ(Next(L"a%b", L".jpg"), L"0001");
}

TEST(NumberedFileNameFolder, MissingFolderAndStoredSeparators)
{
    CString number;
    // A folder that does not exist is treated as empty.
    MakeNumberedFileName(number, L"/nonexistent/slatewise/folder", L"Shot", L".jpg");
    EXPECT_EQ(number, L"0001");

    TempFolder dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    dir.Write("sub/Shot0001.jpg", "");
    // The folder path ends in a backslash-joined part, and the file inside it is still found.
    MakeNumberedFileName(number, (dir.WidePath() + L"\\sub").c_str(), L"Shot", L".jpg");
    EXPECT_EQ(number, L"0002");
}

TEST(MediaPlayerVersion, NoPlayerOnThisSystem)
{
    // Seeded, so the test shows a failed lookup leaves the output untouched.
    int major = 77;
    EXPECT_FALSE(GetMediaPlayerVersion(major));
    EXPECT_EQ(major, 77);
}

TEST(MediaPlayerVersion, MajorNumberOfAVersionText)
{
    // Only text that starts with digits followed by a dot gives a major number; everything else
    // gives 0. A number too large for int gives INT_MAX.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"12.0.19041.1", 12},          {L"9.00.00.4503", 9}, {L"12", 0}, {L"", 0}, {L"v12.0", 0}, {L".5", 0},
        {L"99999999999.1", 2147483647},
    };
    for (const auto& [text, major] : cases)
        EXPECT_EQ(MediaPlayerMajorVersion(text), major) << WideToUtf8(text);
}

} // namespace
