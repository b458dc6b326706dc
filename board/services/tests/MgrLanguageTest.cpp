/*
 * Tests how CMgrLanguage loads a language file: the system section gives the name, font face,
 * size, charset and right-to-left flag, and the message section gives texts by numeric id. Ids
 * missing from the file fall back to the built-in English table through GetLangText, and a UI font
 * is built from the loaded settings. Files are written into a temporary folder as UTF-16 or UTF-8
 * and loaded by path. The file also checks the writer that produces the shipped English file, and
 * that a text's placeholder is filled by plain replacement.
 */
#include "board/services/MgrLanguage.h"

#include "board/services/BuiltInTexts.h"
#include "board/services/LanguageFileWriter.h"
#include "platform/system/tests/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

CString BuiltIn(TextId id)
{
    // Linear search of the built-in table. An id not in the table gives an empty string.
    for (const BuiltInText& t : BuiltInTexts()) {
        if (t.id == id)
            return t.text;
    }
    return CString();
}

// What a text becomes when it goes through a language file: the file format has no carriage return.
CString ThroughFile(CString text)
{
    // CRLF must be handled first so that each pair becomes one "\n" and not two; lone CRs are then
    // turned into "\n". For example, "a\r\nb\rc" becomes "a\nb\nc".
    text.Replace(L"\r\n", L"\n");
    text.Replace(L'\r', L'\n');
    return text;
}

LOGFONTW UiFontOf(const CMgrLanguage& language)
{
    LOGFONTW lf{};
    // The EXPECT fails the current test if no font was made, and a zeroed LOGFONTW comes back.
    EXPECT_TRUE(language.UiFont.GetLogFont(&lf));
    return lf;
}

class LanguageFile : public testing::Test {
  protected:
    BOOL Load(const std::wstring& content, bool utf16 = true)
    {
        // Always the same file name, so each call replaces the file written by the one before it.
        const auto path = utf16 ? m_dir.WriteUtf16("language.ini", content) : m_dir.WriteUtf8("language.ini", content);
        return m_language.LoadLanguageFileFromPath(PathToWide(path));
    }
    CString Text(TextId id) const { return GetLangText(m_language, id); }
    // A file with one line in its system section and one text.
    BOOL LoadSystemLine(CMgrLanguage& language, const std::wstring& line)
    {
        // One text is added because a file with no usable text fails to load, which would hide the
        // effect of the system line under test.
        const auto path = m_dir.WriteUtf16("system.ini", L"[SYSTEM]\r\n" + line + L"\r\n[MESSAGE]\r\n1=x\r\n");
        return language.LoadLanguageFileFromPath(PathToWide(path));
    }

    TempFolder m_dir;
    CMgrLanguage m_language;
};

TEST_F(LanguageFile, SettingsAndTextsOfAFullFile)
{
    ASSERT_TRUE(Load(L"[SYSTEM]\r\nLanguage=Deutsch\r\nfont=Noto Sans\r\nsize=12\r\ncharset=0\r\nRTL=FALSE\r\n"
                     L"[MESSAGE]\r\n205=Ja\r\n206=Nein\r\n517=Slatewise \u00C4\u00DF\r\n"));
    EXPECT_EQ(m_language.LanguageName, L"Deutsch");
    EXPECT_EQ(m_language.FaceName, L"Noto Sans");
    EXPECT_EQ(m_language.FontSize, 12);
    EXPECT_EQ(m_language.Charset, 0);
    EXPECT_FALSE(m_language.RightToLeft);
    EXPECT_EQ(Text(205), L"Ja");
    EXPECT_EQ(Text(517), L"Slatewise \u00C4\u00DF");

    ASSERT_NE(m_language.UiFont.GetSafeHandle(), nullptr);
    const LOGFONTW font = UiFontOf(m_language);
    // The height is the file's size taken as it is, with no conversion from points.
    EXPECT_EQ(font.lfHeight, 12);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfStrikeOut, 0);
    EXPECT_EQ(font.lfCharSet, 0);
    EXPECT_EQ(font.lfOutPrecision, 7);
    EXPECT_EQ(font.lfClipPrecision, 0);
    EXPECT_EQ(font.lfQuality, 0);
    EXPECT_EQ(font.lfPitchAndFamily, 0x20);
    EXPECT_STREQ(font.lfFaceName, L"Noto Sans");
}

TEST_F(LanguageFile, DefaultsOfTheSystemSection)
{
    ASSERT_TRUE(Load(L"[MESSAGE]\n1=x\n"));
    EXPECT_EQ(m_language.LanguageName, L"English");
    EXPECT_EQ(m_language.FaceName, L"MS Sans Serif");
    EXPECT_EQ(m_language.FontSize, 8);
    EXPECT_EQ(m_language.Charset, 0);
    EXPECT_FALSE(m_language.RightToLeft);
}

TEST_F(LanguageFile, IdsTheFileLacksKeepTheirEnglishText)
{
    // 587 is given a value, showing that a value in the file wins over the built-in entry for that
    // id.
    ASSERT_TRUE(Load(L"[SYSTEM]\nLanguage=Partial\n[MESSAGE]\n5=Nur f\u00FCnf\n587=not empty here\n"));
    EXPECT_EQ(Text(5), L"Nur f\u00FCnf");
    EXPECT_EQ(Text(6), BuiltIn(6));
    EXPECT_EQ(Text(207), L"OK");
    EXPECT_EQ(Text(587), L"not empty here");
    CString text = L"x";
    // For an id found in neither table, Lookup returns FALSE and empties the out text. Compare the
    // empty-table case below, where the text is kept.
    EXPECT_FALSE(m_language.Lookup(7, text)) << "neither the file nor the built-in table has 7";
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(m_language.LanguageName, L"Partial");
}

TEST_F(LanguageFile, AFileWithoutTextsFailsAndTheBuiltInTableTakesOver)
{
    // 600 is outside the known ids, so the file has no usable text and the load fails. The system
    // section is still applied, but no font is made.
    EXPECT_FALSE(Load(L"[SYSTEM]\nLanguage=Leer\nfont=Tahoma\nsize=11\nRTL=TRUE\n[MESSAGE]\n600=ignored\n"));
    EXPECT_TRUE(m_language.Texts.empty());
    EXPECT_EQ(m_language.UiFont.GetSafeHandle(), nullptr);
    EXPECT_EQ(m_language.LanguageName, L"Leer") << "the system section was read all the same";
    EXPECT_TRUE(m_language.RightToLeft);

    // The built-in settings (Microsoft Sans Serif, 14) differ from the defaults a file without a
    // system section gets (MS Sans Serif, 8).
    ASSERT_TRUE(m_language.LoadDefaultTexts());
    EXPECT_EQ(m_language.LanguageName, L"English");
    EXPECT_EQ(m_language.FaceName, L"Microsoft Sans Serif");
    EXPECT_EQ(m_language.FontSize, 14);
    EXPECT_EQ(m_language.Charset, 0);
    EXPECT_FALSE(m_language.RightToLeft);
    EXPECT_EQ(m_language.Texts.size(), 446u);
    ASSERT_NE(m_language.UiFont.GetSafeHandle(), nullptr);
    EXPECT_EQ(UiFontOf(m_language).lfHeight, 14);
    EXPECT_STREQ(UiFontOf(m_language).lfFaceName, L"Microsoft Sans Serif");
}

TEST_F(LanguageFile, AMissingFileChangesNothing)
{
    // Values no load would produce, so any change to them would show.
    m_language.LanguageName = L"before";
    m_language.FontSize = 3;
    EXPECT_FALSE(m_language.LoadLanguageFileFromPath(m_dir.WidePath() + L"/languageXX.ini"));
    EXPECT_EQ(m_language.LanguageName, L"before");
    EXPECT_EQ(m_language.FontSize, 3);
    EXPECT_TRUE(m_language.Texts.empty());
}

TEST_F(LanguageFile, ValuesOfMessages)
{
    const std::wstring longText(1200, L'w');
    ASSERT_TRUE(Load(L"[MESSAGE]\n"
                     L"1=\n"
                     L"2=two\\nline\\nfeeds\n"
                     L"3=tab\\t and \\\\n and \\x stay\n"
                     L"4=" +
                     longText +
                     L"\n"
                     L"05=leading zero\n"
                     L"600=beyond the ids\n"
                     L"8=jDse*^3:{\n"));
    EXPECT_EQ(Text(1), L"") << "an empty value is a text";
    CString empty;
    EXPECT_TRUE(m_language.Lookup(1, empty));
    EXPECT_EQ(Text(2), L"two\nline\nfeeds");
    // Only backslash-n is an escape. The backslash-t and backslash-x sequences stay literal, and
    // in a doubled backslash before n the second backslash plus n still becomes a line feed,
    // because a backslash does not escape another backslash.
    EXPECT_EQ(Text(3), L"tab\\t and \\\n and \\x stay");
    // Only the first 999 of the 1200 characters are kept.
    EXPECT_EQ(Text(4), CString(std::wstring(999, L'w')));
    // The key "05" is not found as id 5, so the built-in text for 5 is used.
    EXPECT_EQ(Text(5), BuiltIn(5)) << "only the plain decimal key is asked for";
    EXPECT_EQ(m_language.Texts.count(600), 0u);
    // The value given for 8 is treated as no value, so the built-in text is used.
    EXPECT_EQ(Text(8), BuiltIn(8)) << "the sentinel value reads as absent";
}

TEST_F(LanguageFile, RightToLeftOnlyForTheExactWord)
{
    // Blanks and surrounding double quotes are stripped, then the comparison with TRUE is
    // case-sensitive. An empty line leaves the flag at its default of false.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"RTL=TRUE", true},  {L"RTL= TRUE ", true}, {L"RTL=\"TRUE\"", true}, {L"RTL=true", false},
        {L"RTL=True", false}, {L"RTL=1", false},     {L"RTL=TRUE!", false},   {L"", false},
    };
    for (const auto& [line, rtl] : cases) {
        SCOPED_TRACE(WideToUtf8(line));
        CMgrLanguage language;
        ASSERT_TRUE(LoadSystemLine(language, line));
        EXPECT_EQ(language.RightToLeft, rtl);
    }
}

TEST_F(LanguageFile, OnlyTheFourKnownCharsetsAreKept)
{
    // Only 0, 128, 129 and 134 are kept; any other number, or text that is not a number, gives 0.
    // Digits are read up to the first non-digit, so "128x" is read as 128. The font's lfCharSet
    // follows the stored value.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"0", 0},   {L"128", 128}, {L"129", 129}, {L"134", 134}, {L"136", 0},
        {L"178", 0}, {L"1", 0},     {L"-128", 0},  {L"abc", 0},   {L"128x", 128},
    };
    for (const auto& [value, charset] : cases) {
        SCOPED_TRACE(WideToUtf8(value));
        CMgrLanguage language;
        ASSERT_TRUE(LoadSystemLine(language, std::wstring(L"charset=") + value));
        EXPECT_EQ(language.Charset, charset);
        EXPECT_EQ(UiFontOf(language).lfCharSet, charset);
    }
}

TEST_F(LanguageFile, SizeAdjustmentAppliesToFilesOnly)
{
    m_language.FontSizeAdjustment = 1;
    ASSERT_TRUE(Load(L"[SYSTEM]\nsize=12\n[MESSAGE]\n1=x\n"));
    // The adjustment is added to the file's size: 12 + 1 = 13.
    EXPECT_EQ(m_language.FontSize, 13);
    EXPECT_EQ(UiFontOf(m_language).lfHeight, 13);
    m_language.LoadDefaultTexts();
    // The built-in settings ignore the adjustment and stay at 14.
    EXPECT_EQ(m_language.FontSize, 14);
}

TEST_F(LanguageFile, Utf16AndUtf8FilesGiveTheSameTexts)
{
    std::wstring content = L"[SYSTEM]\nLanguage=\u05E2\u05D1\u05E8\u05D9\u05EA\nRTL=TRUE\n[MESSAGE]\n";
    content += L"205=\u05DB\u05DF\n";
    content += L"518=KWF/KWF2 (*.kwf; *.kwf2\uFF09\n";
    content += L"520=\u4E2D\u6587 (*.iwb)\\nzweite Zeile\n";
    // A character outside the basic plane takes a surrogate pair in UTF-16 and four bytes in
    // UTF-8; both loads must give the same text.
    content += L"521=\U0001F600 outside the basic plane\n";
    std::wstring crlf;
    // Only the UTF-16 copy gets CRLF line ends, so the comparison also covers both line-end
    // styles.
    for (wchar_t c : content)
        crlf += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);

    CMgrLanguage utf16, utf8;
    ASSERT_TRUE(utf16.LoadLanguageFileFromPath(PathToWide(m_dir.WriteUtf16("u16.ini", crlf))));
    ASSERT_TRUE(utf8.LoadLanguageFileFromPath(PathToWide(m_dir.WriteUtf8("u8.ini", content))));
    EXPECT_EQ(utf16.Texts, utf8.Texts);
    EXPECT_EQ(utf16.LanguageName, utf8.LanguageName);
    EXPECT_TRUE(utf16.RightToLeft);
    EXPECT_TRUE(utf8.RightToLeft);
    EXPECT_EQ(GetLangText(utf8, 520), L"\u4E2D\u6587 (*.iwb)\nzweite Zeile");
    EXPECT_EQ(GetLangText(utf8, 521), L"\U0001F600 outside the basic plane");
}

TEST(LanguageTable, LookupOnAnEmptyTableLeavesTheTextAlone)
{
    CMgrLanguage language;
    CString text = L"kept";
    // With no table loaded, Lookup returns FALSE and leaves the text as it was, and GetLangText
    // gives an empty string.
    EXPECT_FALSE(language.Lookup(207, text));
    EXPECT_EQ(text, L"kept");
    EXPECT_EQ(GetLangText(language, 207), L"");
}

TEST(LanguageTable, ProgramFolderAndTheShippedEnglishFile)
{
    CMgrLanguage language;
    CString folder;
    ASSERT_TRUE(language.LoadModuleFolder(folder));
    EXPECT_EQ(folder.Right(1), L"/");
    EXPECT_TRUE(std::filesystem::exists(WideToPath(folder.Str())));

    // The build writes languageEN.ini beside this test program, as the install does beside the program.
    ASSERT_TRUE(language.LoadLanguageFile(L"EN"));
    EXPECT_EQ(language.ModuleFolder, folder);
    EXPECT_EQ(language.LanguageName, L"English");
    EXPECT_EQ(language.FaceName, L"Microsoft Sans Serif");
    EXPECT_EQ(language.FontSize, 14);
    // Every built-in id is present in the shipped file, with no extra ids.
    ASSERT_EQ(language.Texts.size(), BuiltInTexts().size());
    for (const BuiltInText& t : BuiltInTexts())
        EXPECT_EQ(GetLangText(language, t.id), ThroughFile(t.text)) << t.id;
}

TEST(LanguageTable, AnUnknownOrUnsafeCodeSelectsTheBuiltInTable)
{
    // An unknown code, and codes that contain folder separators or parent steps, are all refused
    // before any text is loaded.
    for (const wchar_t* code : {L"QQ", L"/../../EN", L"\\..\\EN", L"../languages/languageEN"}) {
        CMgrLanguage language;
        EXPECT_FALSE(language.LoadLanguageFile(code)) << WideToUtf8(code);
        EXPECT_TRUE(language.Texts.empty());
        language.LoadDefaultTexts();
        EXPECT_EQ(GetLangText(language, 207), L"OK");
    }
}

TEST(LanguageFileWriter, TheBuiltInTableSurvivesTheFile)
{
    TempFolder dir;
    const auto path = dir.Path() / "languageEN.ini";
    dir.Write("languageEN.ini", "old content");
    ASSERT_TRUE(WriteBuiltInLanguageFile(path));

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the UTF-16 little-endian byte order mark.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

    // SLW_LANGUAGE_DIR is a build-time macro naming the folder of the language files the build
    // produces.
    std::ifstream shipped(std::filesystem::path(SLW_LANGUAGE_DIR) / "languageEN.ini", std::ios::binary);
    const std::string shippedBytes((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shippedBytes, bytes) << "the build's file is the one this writer makes";

    CMgrLanguage language;
    ASSERT_TRUE(language.LoadLanguageFileFromPath(PathToWide(path)));
    for (const BuiltInText& t : BuiltInTexts())
        EXPECT_EQ(GetLangText(language, t.id), ThroughFile(t.text)) << t.id;
    EXPECT_EQ(GetLangText(language, 68), L"Chinese (Traditional) ") << "the trailing blank is kept";
    EXPECT_EQ(GetLangText(language, 587), L"");
}

TEST(TextPlaceholder, IsFilledByReplacementNeverAsAFormat)
{
    // The path holds "%" sequences that must be copied into the text exactly as they are.
    const CString path = L"C:\\Data\\100% sure %s %d";
    EXPECT_EQ(FillTextPlaceholder(L"Saved to %s.", path), L"Saved to C:\\Data\\100% sure %s %d.");
    // A language file may carry any "%" sequence: none of them reads an argument.
    EXPECT_EQ(FillTextPlaceholder(L"%n%d %x %s%%s %ls", L"P"), L"%n%d %x P%P %ls");
    EXPECT_EQ(FillTextPlaceholder(L"no placeholder", L"P"), L"no placeholder");

    CMgrLanguage language;
    language.LoadDefaultTexts();
    // Built-in text 33 carries one placeholder, and its CR line breaks pass through unchanged.
    EXPECT_EQ(FillTextPlaceholder(GetLangText(language, 33), L"/media/usb"),
              L"The specified folder: \r\r'/media/usb'\r\ris invalid, incomplete or write protected.  Please type a "
              L"full path with drive letter; for example 'C:\\APPS'.");
}

} // namespace
