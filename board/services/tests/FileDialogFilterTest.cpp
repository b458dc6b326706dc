/*
 * Tests the file dialog filter lists built from CMgrLanguage texts into a buffer of
 * kFileDialogFilterChars characters. Each list is a run of description and pattern strings ended
 * by an empty pair. Build puts eight '#' guard characters past the limit to catch any write beyond
 * it, and Written cuts the result at the list end. FilterPatternOf is checked on its own, and
 * TranslatedFilter loads a small UTF-16 language file to check unusual texts and entries too long
 * for the buffer.
 */
#include "board/services/FileDialogFilter.h"

#include "board/services/MgrLanguage.h"
#include "platform/system/tests/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

// The written list up to and including its final terminator: pairs end at the empty pair, then the NUL that
// ends the string.
std::wstring Written(const wchar_t* buffer)
{
    size_t n = 0;
    // The bound n + 2 keeps the scan inside the buffer. For "a\0b\0\0\0" the loop stops at n = 3
    // and six characters are returned.
    while (n + 2 < static_cast<size_t>(kFileDialogFilterChars) && !(buffer[n] == 0 && buffer[n + 1] == 0))
        ++n;
    return std::wstring(buffer, n + 3);
}

class FileDialogFilter : public testing::Test {
  protected:
    // Loads the default texts, so the expected lists are the English ones.
    void SetUp() override { m_language.LoadDefaultTexts(); }
    std::wstring Build(BOOL video, BOOL saveList, BOOL native, BOOL kwf2)
    {
        std::wstring buffer(kFileDialogFilterChars + 8, L'#');
        BuildFileDialogFilter(m_language, buffer.data(), video, saveList, native, kwf2);
        // The guard characters past the limit must still be intact.
        EXPECT_EQ(buffer.substr(kFileDialogFilterChars), std::wstring(8, L'#')) << "written past the buffer";
        return Written(buffer.data());
    }
    CMgrLanguage m_language;
};

TEST_F(FileDialogFilter, EnglishListsByteForByte)
{
    struct Case {
        const char* name;
        BOOL video, saveList, native, kwf2;
        std::wstring expected;
    };
    // The descriptions that end in U+FF09 still give "*.kwf; *.kwf2", because the pattern runs
    // from after the first '(' and drops the last character, whatever it is.
    const Case cases[] = {
        {"open with video", TRUE, FALSE, FALSE, FALSE,
         L"Slatewise (*.slw)\0*.slw\0Interactive Whiteboard (*.iwb)\0*.iwb\0"
         L"KWF/KWF2 (*.kwf; *.kwf2\uFF09\0*.kwf; *.kwf2\0AVI (*.avi)\0*.avi\0\0\0"s},
        {"open without video, other flags ignored", FALSE, FALSE, TRUE, TRUE,
         L"Slatewise (*.slw)\0*.slw\0Interactive Whiteboard (*.iwb)\0*.iwb\0"
         L"KWF/KWF2 (*.kwf; *.kwf2\uFF09\0*.kwf; *.kwf2\0\0\0"s},
        {"save with native types", FALSE, TRUE, TRUE, FALSE,
         L"JPEG (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0Bitmap (*.bmp)\0*.bmp\0PNG (*.png)\0*.png\0"
         L"PDF File (*.pdf)\0*.pdf\0Slatewise (*.slw)\0*.slw\0Interactive Whiteboard (*.iwb)\0*.iwb\0\0\0"s},
        {"save images only", TRUE, TRUE, FALSE, FALSE,
         L"JPEG (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0Bitmap (*.bmp)\0*.bmp\0PNG (*.png)\0*.png\0"
         L"PDF File (*.pdf)\0*.pdf\0\0\0"s},
        {"save KWF2 without native types", FALSE, TRUE, FALSE, TRUE,
         L"PDF File (*.pdf)\0*.pdf\0KWF2 (*.kwf2\uFF09\0*.kwf2\0\0\0"s},
        {"save KWF2 with native types", FALSE, TRUE, TRUE, TRUE,
         L"Slatewise (*.slw)\0*.slw\0PDF File (*.pdf)\0*.pdf\0Interactive Whiteboard (*.iwb)\0*.iwb\0"
         L"KWF2 (*.kwf2\uFF09\0*.kwf2\0\0\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Build(c.video, c.saveList, c.native, c.kwf2), c.expected);
    }

    std::wstring buffer(kFileDialogFilterChars, L'#');
    BuildImageFileFilter(m_language, buffer.data());
    EXPECT_EQ(Written(buffer.data()),
              L"JPEG (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0Bitmap (*.bmp)\0*.bmp\0PNG (*.png)\0*.png\0\0\0"s);
}

TEST(FilterPattern, TakenBetweenTheFirstParenthesisAndTheLastCharacter)
{
    // Without a parenthesis the whole text except its last character is taken, hence "Bitma". With
    // two parentheses the first one opens the pattern. Texts shorter than that give an empty
    // pattern.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Bitmap (*.bmp)", L"*.bmp"},
        {L"KWF/KWF2 (*.kwf; *.kwf2\uFF09", L"*.kwf; *.kwf2"},
        {L"Bitmap", L"Bitma"},
        {L"Dateien (a) (*.x)", L"a) (*.x"},
        {L"x(", L""},
        {L"(", L""},
        {L"()", L""},
        {L"", L""},
    };
    for (const auto& [text, pattern] : cases)
        EXPECT_EQ(FilterPatternOf(text), pattern) << WideToUtf8(text);
}

class TranslatedFilter : public testing::Test {
  protected:
    void LoadTexts(const std::wstring& messages)
    {
        // The file holds a [MESSAGE] section with the given lines, and a failed load stops the
        // test.
        const auto path = m_dir.WriteUtf16("language.ini", L"[MESSAGE]\r\n" + messages);
        ASSERT_TRUE(m_language.LoadLanguageFileFromPath(PathToWide(path)));
    }
    TempFolder m_dir;
    CMgrLanguage m_language;
};

TEST_F(TranslatedFilter, ATextWithoutParenthesisAndAnEmptyText)
{
    LoadTexts(L"197=Bitmap\r\n201=\r\n");
    std::wstring buffer(kFileDialogFilterChars, L'#');
    BuildImageFileFilter(m_language, buffer.data());
    // The empty text gives the empty pair, which ends the list for the dialog.
    EXPECT_EQ(Written(buffer.data()), L"JPEG (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0Bitmap\0Bitma\0\0\0"s);
}

TEST_F(TranslatedFilter, EntriesThatDoNotFitAreLeftOutWhole)
{
    // 212 characters: together with the 54 used by the JPEG and Bitmap entries, this entry needs
    // 273 characters, more than the limit.
    const std::wstring longText = L"PNG " + std::wstring(200, L'p') + L" (*.png)";
    LoadTexts(L"201=" + longText + L"\r\n");
    std::wstring buffer(kFileDialogFilterChars + 8, L'#');
    BuildFileDialogFilter(m_language, buffer.data(), FALSE, TRUE, TRUE, FALSE);
    EXPECT_EQ(buffer.substr(kFileDialogFilterChars), std::wstring(8, L'#'));
    // JPEG and Bitmap fit; PNG does not, and nothing after it is written.
    EXPECT_EQ(Written(buffer.data()), L"JPEG (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0Bitmap (*.bmp)\0*.bmp\0\0\0"s);

    const std::wstring exact = L"A(" + std::wstring(124, L'x') + L")";
    // 127 description + NUL + 124 pattern + NUL + empty pair's NUL + final NUL adds up to exactly
    // kFileDialogFilterChars.
    ASSERT_EQ(exact.size() + 1 + 124 + 1 + 1 + 1, static_cast<size_t>(kFileDialogFilterChars));
    CMgrLanguage fits;
    const auto path = m_dir.WriteUtf16("fits.ini", L"[MESSAGE]\r\n199=" + exact + L"\r\n");
    ASSERT_TRUE(fits.LoadLanguageFileFromPath(PathToWide(path)));
    BuildImageFileFilter(fits, buffer.data());
    EXPECT_EQ(buffer.substr(0, kFileDialogFilterChars), exact + L'\0' + std::wstring(124, L'x') + L"\0\0\0"s)
        << "an entry that fills the buffer to its last character is written";
}

} // namespace
