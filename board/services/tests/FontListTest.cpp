/*
 * Tests EnumFontFamExProc, the callback that gathers font faces into a CFontFaceMap ordered by
 * FaceNameLess. The first test feeds reports to it directly to check which faces are kept, which
 * report wins for a repeated name, and the resulting order. The second runs a real enumeration
 * over a memory DC and checks that three known faces are present and the whole list is sorted.
 */
#include "board/services/FontList.h"

#include <algorithm>
#include <cwchar>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

LOGFONTW Font(const wchar_t* face, BYTE charset)
{
    LOGFONTW lf{};
    // Copying at most LF_FACESIZE − 1 characters leaves the zeroed last character as the
    // terminator.
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfCharSet = charset;
    return lf;
}

std::vector<std::wstring> Names(const CFontFaceMap& faces)
{
    std::vector<std::wstring> names;
    for (const auto& [name, lf] : faces)
        names.push_back(name.Str());
    return names;
}

TEST(FontList, OrderedByCharacterCodeTrueTypeOnlyFirstReportKept)
{
    struct Report {
        const wchar_t* face;
        BYTE charset;
        DWORD type;
    };
    // Only TrueType reports are kept. The '@'-prefixed face and the empty name are also absent
    // from the expected list.
    const Report reports[] = {
        {L"arial", 0, TRUETYPE_FONTTYPE},
        {L"Zapf", 0, TRUETYPE_FONTTYPE},
        {L"Arial", 0, TRUETYPE_FONTTYPE},
        {L"Arial", 204, TRUETYPE_FONTTYPE}, // same face again: the first report stays
        {L"@MS Mincho", 128, TRUETYPE_FONTTYPE},
        {L"MS Mincho", 128, TRUETYPE_FONTTYPE},
        {L"Fixedsys", 0, RASTER_FONTTYPE},
        {L"Printer Font", 0, DEVICE_FONTTYPE},
        {L"Arial Black", 0, TRUETYPE_FONTTYPE},
        {L"\uFF21 Fullwidth", 0, TRUETYPE_FONTTYPE},
        {L"\U00020000 Beyond", 0, TRUETYPE_FONTTYPE},
        {L"", 0, TRUETYPE_FONTTYPE},
    };
    CFontFaceMap faces;
    for (const Report& r : reports) {
        const LOGFONTW lf = Font(r.face, r.charset);
        TEXTMETRICW tm{};
        // The callback returns TRUE for rejected reports too, so enumeration never stops early.
        EXPECT_EQ(EnumFontFamExProc(&lf, &tm, r.type, reinterpret_cast<LPARAM>(&faces)), TRUE);
    }
    // Upper case before lower case, a shorter name before its extensions, and a character beyond the basic
    // plane (a surrogate pair in UTF-16) before U+FF21.
    const std::vector<std::wstring> expected = {L"Arial", L"Arial Black",       L"MS Mincho",       L"Zapf",
                                                L"arial", L"\U00020000 Beyond", L"\uFF21 Fullwidth"};
    EXPECT_EQ(Names(faces), expected);
    // The charset of the first "Arial" report, 0, survives the later report with 204.
    EXPECT_EQ(faces.at(L"Arial").lfCharSet, 0);
}

TEST(FontList, InstalledTrueTypeFaces)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW all{};
    // DEFAULT_CHARSET asks for faces of every character set.
    all.lfCharSet = DEFAULT_CHARSET;
    CFontFaceMap faces;
    EnumFontFamiliesExW(dc, &all, EnumFontFamExProc, reinterpret_cast<LPARAM>(&faces), 0);
    DeleteDC(dc);

    // fonts-dejavu-core is installed with the build dependencies.
    const std::vector<std::wstring> names = Names(faces);
    // A missing name yields the list's size, so the ASSERT_LT checks below confirm that each face
    // is present.
    const auto at = [&](const wchar_t* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    const auto count = static_cast<long>(names.size());
    ASSERT_LT(at(L"DejaVu Sans"), count);
    ASSERT_LT(at(L"DejaVu Sans Mono"), count);
    ASSERT_LT(at(L"DejaVu Serif"), count);
    EXPECT_LT(at(L"DejaVu Sans"), at(L"DejaVu Sans Mono"));
    EXPECT_LT(at(L"DejaVu Sans Mono"), at(L"DejaVu Serif"));
    // The same comparison the map uses must hold between every pair of neighbouring names.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return FaceNameLess()(CString(a), CString(b));
    }));
}

} // namespace
