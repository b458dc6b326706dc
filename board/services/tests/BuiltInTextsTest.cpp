/*
 * Checks the built-in English table: ids strictly increasing, each present id with a text, exactly
 * the expected set of ids, and a sample of texts whose spacing, line breaks and punctuation must
 * match character for character, looked up through CMgrLanguage.
 */
#include "board/services/BuiltInTexts.h"

#include "board/services/MgrLanguage.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

// The ids below 593 that have no English text.
const std::pair<int, int> kIdsWithoutText[] = {
    {7, 7},     {34, 35},   {37, 45},   {82, 82},   {84, 84},   {86, 88},   {91, 92},   {106, 106}, {109, 109},
    {118, 118}, {121, 121}, {131, 131}, {135, 136}, {138, 138}, {141, 142}, {145, 146}, {154, 157}, {160, 160},
    {162, 163}, {165, 165}, {170, 170}, {173, 177}, {181, 182}, {184, 187}, {193, 193}, {198, 198}, {200, 200},
    {202, 202}, {204, 204}, {210, 217}, {227, 227}, {236, 237}, {246, 246}, {249, 250}, {264, 264}, {276, 281},
    {292, 293}, {307, 310}, {313, 319}, {333, 334}, {346, 346}, {353, 353}, {359, 368}, {372, 372}, {377, 380},
    {389, 389}, {399, 400}, {403, 403}, {407, 409}, {414, 415}, {436, 438}, {465, 465}, {484, 485}, {489, 489},
    {512, 514}, {519, 519}, {521, 522}, {529, 540}, {557, 558}, {562, 562}, {581, 581},
};

TEST(BuiltInTexts, EveryIdOnceInOrderAndNoneOfTheMissingOnes)
{
    std::set<int> expected;
    for (int id = 0; id <= 592; ++id)
        expected.insert(id);
    for (const auto& [first, last] : kIdsWithoutText) {
        for (int id = first; id <= last; ++id)
            expected.erase(id);
    }
    // Ids 0 to 592 make 593 ids; removing the listed ranges must leave 446.
    ASSERT_EQ(expected.size(), 446u);

    std::set<int> actual;
    int previous = -1;
    // The check for strictly increasing ids also rules out duplicates.
    for (const BuiltInText& t : BuiltInTexts()) {
        EXPECT_GT(t.id, previous) << "increasing, each id once";
        previous = t.id;
        ASSERT_NE(t.text, nullptr) << t.id;
        actual.insert(t.id);
    }
    EXPECT_EQ(BuiltInTexts().size(), 446u);
    EXPECT_EQ(actual, expected);
}

TEST(BuiltInTexts, TextsThatAreEasyToGetWrong)
{
    CMgrLanguage language;
    ASSERT_TRUE(language.LoadDefaultTexts());
    // Several entries keep irregular content exactly: a trailing space, "\r\r" line breaks, a
    // closing character different from its opening one, and id 587, which is present with an empty
    // text.
    const std::pair<int, const wchar_t*> cases[] = {
        {0, L"Slatewise Ver.5.20"},
        {16, L"Setup will install Slatewise in the following folder.\r\n\r\nTo install to this folder, click Next. "
             L"To install to a different folder, click Browse and select another folder."},
        {33, L"The specified folder: \r\r'%s'\r\ris invalid, incomplete or write protected.  Please type a full path "
             L"with drive letter; for example 'C:\\APPS'."},
        {68, L"Chinese (Traditional) "},
        {205, L"Yes"},
        {206, L"No"},
        {207, L"OK"},
        {208, L"Cancel"},
        {383, L"Cannot record using this operating system version. \nUpgrade the operating system, or install a "
              L"Service Pack."},
        {384, L"Saved to %s."},
        {457, L"Since the maximum recording time has been reached, recording has been stopped and the file has been "
              L"saved in <File Path>."},
        {517, L"Slatewise"},
        {518, L"KWF/KWF2 (*.kwf; *.kwf2\uFF09"},
        {570, L"KWF2 (*.kwf2\uFF09"},
        {582, L"KWF(*.kwf)"},
        {587, L""},
        {592, L"Allows the camera to record videos with audio."},
    };
    for (const auto& [id, text] : cases) {
        CString got;
        EXPECT_TRUE(language.Lookup(id, got)) << id;
        EXPECT_EQ(got, text) << id;
    }
    // The output starts non-empty to show that a failed lookup empties it.
    CString got = L"untouched";
    // Ids listed as without text (7, 581), ids past the table (593, 599), kTextIdCount itself
    // (600) and a negative id all fail the lookup.
    for (int id : {7, 581, 593, 599, 600, -1}) {
        EXPECT_FALSE(language.Lookup(id, got)) << id;
        EXPECT_TRUE(got.IsEmpty()) << id;
    }
}

} // namespace
