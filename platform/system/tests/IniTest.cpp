/*
 * Exercises GetPrivateProfileStringW and GetPrivateProfileIntW on ini files written into a
 * TempFolder. ReadString wraps the string call and returns the buffer as a std::wstring. kContent
 * is written as UTF-16 and as UTF-8 with CRLF, LF and CR line ends, and every form must give the
 * same values. Further tests fix the Windows-1252 fallback, section and key matching, buffer
 * truncation, integer parsing, and that a rewritten or deleted file is read afresh.
 */
#include "platform/system/Ini.h"

#include "TempFolder.h"
#include "platform/base/StrConv.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::wstring ReadString(const std::filesystem::path& file, const wchar_t* section, const wchar_t* key,
                        const wchar_t* def = L"<default>", DWORD size = 1000, DWORD* count = nullptr)
{
    // The buffer has one slot more than the size passed to the call; the result is read up to the
    // first terminator the call writes, and count gets the call's return value.
    std::vector<wchar_t> buf(size + 1, L'#');
    const DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, PathToWide(file).c_str());
    if (count)
        *count = n;
    return std::wstring(buf.data());
}

// The same content in the encodings and line ends language files come in.
const std::wstring kContent = L"; comment line\n"
                              L"[SYSTEM]\n"
                              L"Language=Fran\u00E7ais \u65E5\u672C\n"
                              L"font = Noto Sans \n"
                              L"[MESSAGE]\n"
                              L"5=Close \uFF08x\uFF09\n"
                              L"6=\"  padded  \"\n"
                              L"7=emoji \U0001F600 end\n";

// Swaps each '\n' for eol and returns UTF-8, so "a\nb" with L"\r\n" gives the bytes a, CR, LF, b.
std::string WithLineEnds(const std::wstring& text, const std::wstring& eol)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\n')
            out += eol;
        else
            out += c;
    }
    return WideToUtf8(out);
}

TEST(PrivateProfile, EveryEncodingAndLineEndGivesTheSameTexts)
{
    TempFolder dir;
    struct Variant {
        const char* name;
        std::string bytes;
    };
    const auto utf16 = [](const std::wstring& eolText) {
        std::wstring w = Utf8ToWide(WithLineEnds(kContent, eolText));
        // FF FE is the UTF-16 little-endian byte-order mark; the text passes through UTF-8 first
        // so its line ends match the UTF-8 variants.
        return std::string("\xFF\xFE") + WideToUtf16LEBytes(w);
    };
    const std::vector<Variant> variants = {
        {"utf16-crlf.ini", utf16(L"\r\n")},
        {"utf16-lf.ini", utf16(L"\n")},
        {"utf8bom-crlf.ini", "\xEF\xBB\xBF" + WithLineEnds(kContent, L"\r\n")},
        {"utf8-lf.ini", WithLineEnds(kContent, L"\n")},
        {"utf8-cr.ini", WithLineEnds(kContent, L"\r")},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const auto file = dir.Write(v.name, v.bytes);
        EXPECT_EQ(ReadString(file, L"SYSTEM", L"Language"), L"Fran\u00E7ais \u65E5\u672C");
        // Blanks around '=' and after the value are dropped, so "font = Noto Sans " reads as key
        // font with value "Noto Sans".
        EXPECT_EQ(ReadString(file, L"SYSTEM", L"font"), L"Noto Sans");
        EXPECT_EQ(ReadString(file, L"MESSAGE", L"5"), L"Close \uFF08x\uFF09");
        EXPECT_EQ(ReadString(file, L"MESSAGE", L"6"), L"  padded  ");
        EXPECT_EQ(ReadString(file, L"MESSAGE", L"7"), L"emoji \U0001F600 end");
        EXPECT_EQ(ReadString(file, L"MESSAGE", L"8"), L"<default>");
    }
}

TEST(PrivateProfile, TextThatIsNotUtf8IsReadAsWindows1252)
{
    TempFolder dir;
    // The bytes E9 and 80 are not valid UTF-8, so the test expects them read as Windows-1252,
    // giving é and the euro sign.
    const auto file = dir.Write("ansi.ini", "[A]\r\nk=caf\xE9 \x80\r\n");
    EXPECT_EQ(ReadString(file, L"A", L"k"), L"caf\u00E9 \u20AC");
}

TEST(PrivateProfile, LookupRules)
{
    TempFolder dir;
    const auto file = dir.Write("rules.ini", "top=outside any section\n"
                                             "[First]\n"
                                             "Key=one\n"
                                             "key=second of the same name\n"
                                             "  spaced key  =  value with blanks\t \n"
                                             "quoted='single'\n"
                                             "half=\"open\n"
                                             "empty=\n"
                                             ";hidden=comment\n"
                                             "no equals sign\n"
                                             "5=five\n"
                                             "[Second]\n"
                                             "key=from second\n"
                                             "[first]\n"
                                             "late=found in a later section of the same name\n"
                                             "[Unclosed\n"
                                             "u=yes\n");
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
    };
    // Sections and keys match regardless of case, and the first line with a key wins ("Key=one").
    // Keys and values lose surrounding blanks and tabs. Single quotes are removed, while a lone
    // double quote stays. An empty value reads as empty, not as the default. Lines starting with
    // ';' and lines without '=' hold no key. "05" does not match "5". A key above every section
    // belongs to none. A repeated section name is searched too, and a header without ']' still
    // opens a section.
    const Case cases[] = {
        {L"First", L"KEY", L"one"},
        {L"FIRST", L"spaced key", L"value with blanks"},
        {L"First", L"quoted", L"single"},
        {L"First", L"half", L"\"open"},
        {L"First", L"empty", L""},
        {L"First", L";hidden", L"<default>"},
        {L"First", L"no equals sign", L"<default>"},
        {L"First", L"5", L"five"},
        {L"First", L"05", L"<default>"},
        {L"First", L"top", L"<default>"},
        {L"Second", L"key", L"from second"},
        {L"First", L"late", L"found in a later section of the same name"},
        {L"Unclosed", L"u", L"yes"},
        {L"Missing", L"key", L"<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << WideToUtf8(c.section) << "] " << WideToUtf8(c.key));
        EXPECT_EQ(ReadString(file, c.section, c.key), c.expected);
    }
    // A file that does not exist yields the default.
    EXPECT_EQ(ReadString(dir.Path() / "absent.ini", L"First", L"key"), L"<default>");
    EXPECT_EQ(ReadString(dir.Path(), L"First", L"key"), L"<default>"); // a folder is no file
}

TEST(PrivateProfile, BufferBoundsAndDefaults)
{
    TempFolder dir;
    const auto file = dir.Write("long.ini", "[S]\nlong=" + std::string(1200, 'x') + "\n");
    DWORD count = 0;
    // A 1200-character value in a 1000-character buffer is cut to 999 characters plus the
    // terminator, and the call returns 999.
    EXPECT_EQ(ReadString(file, L"S", L"long", L"", 1000, &count), std::wstring(999, L'x'));
    EXPECT_EQ(count, 999u);
    // With a one-character buffer only the terminator fits, so the text is empty and the count 0.
    EXPECT_EQ(ReadString(file, L"S", L"long", L"", 1, &count), L"");
    EXPECT_EQ(count, 0u);
    // The default loses trailing blanks: "dflt  " comes back as "dflt" with count 4; a null
    // default reads as empty.
    EXPECT_EQ(ReadString(file, L"S", L"none", L"dflt  ", 1000, &count), L"dflt");
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(ReadString(file, L"S", L"none", nullptr, 1000, &count), L"");
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"long", L"", nullptr, 10, PathToWide(file).c_str()), 0u);
}

TEST(PrivateProfile, Integers)
{
    TempFolder dir;
    const auto file = dir.Write("int.ini", "[S]\nplain=12\nneg= -3\nplus=+7\ntrail=14pt\nword=abc\nempty=\n"
                                           "huge=99999999999\nhex=0x10\n");
    const std::wstring f = PathToWide(file);
    struct Case {
        const wchar_t* key;
        int expected;
    };
    // Leading blanks and a sign are read, and digits stop at the first non-digit ("14pt" is 14,
    // "0x10" is 0). A value without digits is 0, an empty value or a missing key gives the default
    // 8, and 99999999999 is clamped to 2147483647.
    const Case cases[] = {{L"plain", 12}, {L"neg", -3}, {L"plus", 7},          {L"trail", 14}, {L"word", 0},
                          {L"empty", 8},  {L"none", 8}, {L"huge", 2147483647}, {L"hex", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.key));
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"S", c.key, 8, f.c_str())), c.expected);
    }
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"S", L"plain", 8, L"/nonexistent/x.ini")), 8);
}

TEST(PrivateProfile, AChangedFileIsReadAgain)
{
    TempFolder dir;
    const auto file = dir.Write("changing.ini", "[S]\nk=before\n");
    EXPECT_EQ(ReadString(file, L"S", L"k"), L"before");
    // Writing the same name again truncates the file, and the next read must see the new text;
    // after removal the default comes back.
    dir.Write("changing.ini", "[S]\nk=after the change\n");
    EXPECT_EQ(ReadString(file, L"S", L"k"), L"after the change");
    std::filesystem::remove(file);
    EXPECT_EQ(ReadString(file, L"S", L"k"), L"<default>");
}

} // namespace
