/*
 * Tests CMgrSettingData::Load rule by rule against a settings store filled separately for each
 * row. Every row starts from a complete baseline in which every value is present, in range and
 * different from its constructor value. One value is then replaced, removed or stored as a
 * different kind, and the test checks both the resulting field and whether Load reports the
 * settings as complete. Machine-wide values go in a separate machine store, and the other values
 * in the user store, through the SettingsTestBase helpers.
 */
#include "board/services/MgrSettingData.h"
#include "board/services/tests/SettingsTestEnv.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

std::wstring AsText(int v)
{
    return std::to_wstring(v);
}
std::wstring AsText(bool v)
{
    return v ? L"true" : L"false";
}
std::wstring AsText(const CString& v)
{
    return v.Str();
}

// For example, FIELD(ToolBarSize) makes a lambda that returns s.ToolBarSize as text, such as "1".
#define FIELD(f) [](const CMgrSettingData& s) { return AsText(s.f); }

// How a row leaves its value in the store.
struct Stored {
    // Absent writes nothing, so Load finds no value under that name.
    enum Kind { Absent, Dword, Text } kind;
    DWORD dword = 0;
    const wchar_t* text = L"";
};
Stored Absent()
{
    return {Stored::Absent};
}
Stored D(DWORD v)
{
    return {Stored::Dword, v};
}
Stored S(const wchar_t* t)
{
    return {Stored::Text, 0, t};
}

struct LoadRow {
    const wchar_t* value;
    bool machine;
    Stored stored;
    std::function<std::wstring(const CMgrSettingData&)> field;
    std::wstring expected; // "<default>" stands for the default save folder
    bool complete;         // what Load returns
};

// Every counted value present and in range, none equal to its constructor value: Load gives TRUE.
const std::pair<const wchar_t*, Stored> kBaseline[] = {
    {L"Language", S(L"FR")},
    {L"ToolBarSize", D(0)},
    {L"WhiteModeListPosition", D(1)},
    {L"SpotlightShape", D(1)},
    {L"SaveFilePathAnnotation", S(L"/data/annotation")},
    {L"SaveFilePathWhiteBoard", S(L"/data/whiteboard")},
    {L"SaveFileNameAnnotation", S(L"Ann")},
    {L"SaveFileNameWhiteBoard", S(L"Wb")},
    {L"SaveFileTypeAnnotation", D(2)},
    {L"SaveFileTypeWhiteBoard", D(3)},
    {L"SaveInputSetting", D(1)},
    {L"ForcedNotUseSlideshowToolFlg", D(520)},
    {L"UseSlideshowTool", D(0)},
    {L"RightClickBehavior", D(3)},
    {L"RecordSaveFilePath", S(L"/data/recordings")},
    {L"RecordSaveFileName", S(L"Rec")},
    {L"CameraImageSaveFilePath", S(L"/data/pictures")},
    {L"CameraImageSaveFileName", S(L"Cam")},
    {L"CameraImageSaveFileType", D(1)},
    {L"RecordSaveInputSetting", D(1)},
    {L"RecordAudioOnOff", D(0)},
    {L"RecordAudioAutoSelect", D(0)},
    {L"RecordAudioDevice", S(L"Desk Mic")},
    {L"AutoClearScreen", D(0)},
    {L"LaunchMode", D(1)},
    {L"ScreenEnhanceMode", D(2)},
    {L"ToolBarOrientation", D(1)},
    {L"LastCheckedPrivacyStatementVersion", D(1)},
    {L"LastReserachUsageSituationVersion", D(1)},
    {L"ReserachUsageSituation", D(1)},
    {L"CameraAspectRatio", D(1)},
};

class SettingsLoadTest : public SettingsTestBase {
  protected:
    void Store(const wchar_t* name, const Stored& s)
    {
        // Absent falls through both branches and writes nothing.
        if (s.kind == Stored::Dword)
            PutDword(name, s.dword);
        else if (s.kind == Stored::Text)
            PutSz(name, s.text);
    }
    void SeedBaseline()
    {
        // JA is the machine-wide language default. It is what Language takes when the user value
        // is missing.
        PutMachineSz(L"LanguageDefault", L"JA");
        for (const auto& [name, stored] : kBaseline)
            Store(name, stored);
    }
};

TEST_F(SettingsLoadTest, EveryValueFollowsItsRule)
{
    // Out-of-range numbers fall back to a default while Load still returns TRUE (ToolBarSize 7
    // gives 1, SaveFileType 6 gives 4, RightClickBehavior 5 gives 0). An absent value gives the
    // default and FALSE. The exceptions: an absent LaunchMode still returns TRUE, an out-of-range
    // ScreenEnhanceMode returns FALSE, and InstallAfterCheckNo never affects the result. An empty
    // save folder is replaced by the default folder, while empty names stay empty.
    const LoadRow rows[] = {
        {L"LanguageDefault", true, Absent(), FIELD(LanguageDefault), L"EN", false},
        {L"LanguageDefault", true, S(L"DE"), FIELD(LanguageDefault), L"DE", true},
        {L"InstallAfterCheckNo", true, Absent(), FIELD(InstallAfterCheckNoMachine), L"", true},
        {L"InstallAfterCheckNo", true, S(L"7"), FIELD(InstallAfterCheckNoMachine), L"7", true},
        {L"InstallAfterCheckNo", false, S(L"5"), FIELD(InstallAfterCheckNoUser), L"5", true},
        {L"InstallAfterCheckNo", false, Absent(), FIELD(InstallAfterCheckNoUser), L"", true},
        {L"Language", false, S(L"IT"), FIELD(Language), L"IT", true},
        {L"Language", false, Absent(), FIELD(Language), L"JA", false},
        {L"ToolBarSize", false, D(1), FIELD(ToolBarSize), L"1", true},
        {L"ToolBarSize", false, D(7), FIELD(ToolBarSize), L"1", true},
        {L"ToolBarSize", false, D(0xFFFFFFFF), FIELD(ToolBarSize), L"1", true},
        {L"ToolBarSize", false, Absent(), FIELD(ToolBarSize), L"1", false},
        // The type is not examined; a text longer than 4 bytes fails as absent, a 4-byte one reads as its bytes.
        {L"ToolBarSize", false, S(L"10"), FIELD(ToolBarSize), L"1", false},
        {L"ToolBarSize", false, S(L"0"), FIELD(ToolBarSize), L"1", true},
        {L"WhiteModeListPosition", false, D(3), FIELD(WhiteModeListPosition), L"3", true},
        {L"WhiteModeListPosition", false, Absent(), FIELD(WhiteModeListPosition), L"0", false},
        {L"SpotlightShape", false, D(3), FIELD(SpotlightShape), L"3", true},
        {L"SpotlightShape", false, Absent(), FIELD(SpotlightShape), L"0", false},
        {L"SaveFilePathAnnotation", false, S(L"/x/y"), FIELD(SaveFilePathAnnotation), L"/x/y", true},
        {L"SaveFilePathAnnotation", false, S(L""), FIELD(SaveFilePathAnnotation), L"<default>", true},
        {L"SaveFilePathAnnotation", false, Absent(), FIELD(SaveFilePathAnnotation), L"<default>", false},
        {L"SaveFilePathWhiteBoard", false, S(L""), FIELD(SaveFilePathWhiteBoard), L"<default>", true},
        {L"SaveFilePathWhiteBoard", false, Absent(), FIELD(SaveFilePathWhiteBoard), L"<default>", false},
        {L"SaveFileNameAnnotation", false, S(L""), FIELD(SaveFileNameAnnotation), L"", true},
        {L"SaveFileNameAnnotation", false, Absent(), FIELD(SaveFileNameAnnotation), L"", false},
        {L"SaveFileNameWhiteBoard", false, Absent(), FIELD(SaveFileNameWhiteBoard), L"", false},
        {L"SaveFileTypeAnnotation", false, D(5), FIELD(SaveFileTypeAnnotation), L"5", true},
        {L"SaveFileTypeAnnotation", false, D(6), FIELD(SaveFileTypeAnnotation), L"4", true},
        {L"SaveFileTypeAnnotation", false, D(0xFFFFFFFF), FIELD(SaveFileTypeAnnotation), L"4", true},
        {L"SaveFileTypeAnnotation", false, Absent(), FIELD(SaveFileTypeAnnotation), L"4", false},
        {L"SaveFileTypeWhiteBoard", false, D(6), FIELD(SaveFileTypeWhiteBoard), L"4", true},
        {L"SaveFileTypeWhiteBoard", false, D(0x80000000), FIELD(SaveFileTypeWhiteBoard), L"4", true},
        {L"SaveFileTypeWhiteBoard", false, Absent(), FIELD(SaveFileTypeWhiteBoard), L"4", false},
        {L"SaveInputSetting", false, D(2), FIELD(SaveInputSetting), L"2", true},
        {L"SaveInputSetting", false, Absent(), FIELD(SaveInputSetting), L"0", false},
        // Without the one-time flag the slide-show tool is switched on; with it (any value) the stored choice holds.
        {L"ForcedNotUseSlideshowToolFlg", false, Absent(), FIELD(UseSlideshowTool), L"1", true},
        {L"ForcedNotUseSlideshowToolFlg", false, D(0), FIELD(UseSlideshowTool), L"0", true},
        {L"UseSlideshowTool", false, D(5), FIELD(UseSlideshowTool), L"5", true},
        {L"UseSlideshowTool", false, Absent(), FIELD(UseSlideshowTool), L"1", false},
        {L"RightClickBehavior", false, D(4), FIELD(RightClickBehavior), L"4", true},
        {L"RightClickBehavior", false, D(5), FIELD(RightClickBehavior), L"0", true},
        {L"RightClickBehavior", false, D(0xFFFFFFFF), FIELD(RightClickBehavior), L"0", true},
        {L"RightClickBehavior", false, Absent(), FIELD(RightClickBehavior), L"0", false},
        {L"RecordSaveFilePath", false, S(L""), FIELD(RecordSaveFilePath), L"<default>", true},
        {L"RecordSaveFilePath", false, Absent(), FIELD(RecordSaveFilePath), L"<default>", false},
        {L"RecordSaveFileName", false, Absent(), FIELD(RecordSaveFileName), L"", false},
        {L"CameraImageSaveFilePath", false, S(L"/c"), FIELD(CameraImageSaveFilePath), L"/c", true},
        {L"CameraImageSaveFilePath", false, Absent(), FIELD(CameraImageSaveFilePath), L"<default>", false},
        {L"CameraImageSaveFileName", false, Absent(), FIELD(CameraImageSaveFileName), L"", false},
        {L"CameraImageSaveFileType", false, D(7), FIELD(CameraImageSaveFileType), L"7", true},
        {L"CameraImageSaveFileType", false, Absent(), FIELD(CameraImageSaveFileType), L"0", false},
        {L"RecordSaveInputSetting", false, D(1), FIELD(RecordSaveInputSetting), L"true", true},
        {L"RecordSaveInputSetting", false, D(2), FIELD(RecordSaveInputSetting), L"false", true},
        {L"RecordSaveInputSetting", false, Absent(), FIELD(RecordSaveInputSetting), L"false", false},
        {L"RecordAudioOnOff", false, D(2), FIELD(RecordAudioOnOff), L"true", true},
        {L"RecordAudioOnOff", false, Absent(), FIELD(RecordAudioOnOff), L"true", false},
        {L"RecordAudioAutoSelect", false, D(3), FIELD(RecordAudioAutoSelect), L"true", true},
        {L"RecordAudioAutoSelect", false, Absent(), FIELD(RecordAudioAutoSelect), L"true", false},
        {L"RecordAudioDevice", false, S(L""), FIELD(RecordAudioDevice), L"", true},
        {L"RecordAudioDevice", false, Absent(), FIELD(RecordAudioDevice), L"Line In (HDA Intel)", false},
        {L"AutoClearScreen", false, D(5), FIELD(AutoClearScreen), L"1", true},
        {L"AutoClearScreen", false, Absent(), FIELD(AutoClearScreen), L"1", false},
        {L"LaunchMode", false, D(7), FIELD(LaunchMode), L"7", true},
        {L"LaunchMode", false, Absent(), FIELD(LaunchMode), L"2", true},
        {L"ScreenEnhanceMode", false, D(0), FIELD(ScreenEnhanceMode), L"0", true},
        {L"ScreenEnhanceMode", false, D(3), FIELD(ScreenEnhanceMode), L"1", false},
        {L"ScreenEnhanceMode", false, D(0xFFFFFFFF), FIELD(ScreenEnhanceMode), L"1", false},
        {L"ScreenEnhanceMode", false, Absent(), FIELD(ScreenEnhanceMode), L"1", false},
        {L"ToolBarOrientation", false, D(5), FIELD(ToolBarOrientation), L"0", true},
        {L"ToolBarOrientation", false, Absent(), FIELD(ToolBarOrientation), L"0", false},
        {L"LastCheckedPrivacyStatementVersion", false, D(3), FIELD(LastCheckedPrivacyStatementVersion), L"3", true},
        {L"LastCheckedPrivacyStatementVersion", false, Absent(), FIELD(LastCheckedPrivacyStatementVersion), L"0",
         false},
        {L"LastReserachUsageSituationVersion", false, D(2), FIELD(LastReserachUsageSituationVersion), L"2", true},
        {L"LastReserachUsageSituationVersion", false, Absent(), FIELD(LastReserachUsageSituationVersion), L"0", false},
        {L"ReserachUsageSituation", false, D(5), FIELD(ReserachUsageSituation), L"5", true},
        {L"ReserachUsageSituation", false, Absent(), FIELD(ReserachUsageSituation), L"0", false},
        {L"CameraAspectRatio", false, D(2), FIELD(CameraAspectRatio), L"0", true},
        {L"CameraAspectRatio", false, Absent(), FIELD(CameraAspectRatio), L"0", false},
    };

    {
        // The first check runs in the store the fixture starts with, before any row switches
        // stores.
        SeedBaseline();
        CMgrSettingData s;
        EXPECT_TRUE(s.Load()) << "the baseline is complete";
        EXPECT_EQ(s.Language, L"FR");
        EXPECT_EQ(s.RecordAudioDevice, L"Desk Mic");
        EXPECT_EQ(s.CameraAspectRatio, 1);
    }
    int n = 0;
    for (const auto& row : rows) {
        // Each row gets its own store, named after its index, and the baseline is written into it
        // again.
        UseStore("row" + std::to_string(n++));
        SeedBaseline();
        const std::string label = WideToUtf8(row.value) + (row.machine ? " (machine)" : "");
        if (row.machine) {
            ::unlink(::getenv("SLW_MACHINE_REGISTRY"));
            if (row.stored.kind == Stored::Text)
                PutMachineSz(row.value, row.stored.text);
            if (std::wstring(row.value) != L"LanguageDefault")
                PutMachineSz(L"LanguageDefault", L"JA");
        } else {
            // Deleting first means an Absent row removes the baseline value instead of leaving it
            // in place.
            Delete(row.value);
            Store(row.value, row.stored);
        }
        CMgrSettingData s;
        EXPECT_EQ(s.Load(), row.complete ? TRUE : FALSE) << label;
        // "<default>" is replaced by the default save folder text, which is computed at run time.
        const std::wstring expected = row.expected == L"<default>" ? DefaultFolderText() : row.expected;
        EXPECT_EQ(row.field(s), expected) << label << " stored kind " << row.stored.kind;
    }
}

TEST_F(SettingsLoadTest, InstallerValueIsCopiedForTheUserAtEveryLoad)
{
    // The machine value is copied over the user's stored value, but InstallAfterCheckNoUser holds
    // what was stored before the copy.
    PutMachineSz(L"InstallAfterCheckNo", L"3");
    PutSz(L"InstallAfterCheckNo", L"old");
    CMgrSettingData s;
    s.Load();
    EXPECT_EQ(s.InstallAfterCheckNoUser, L"old");
    EXPECT_EQ(GetSz(L"InstallAfterCheckNo"), L"3");

    // In a new store without the machine value, the user value is still written, as an empty
    // string.
    UseStore("no-machine-value");
    CMgrSettingData t;
    t.Load();
    EXPECT_EQ(GetSz(L"InstallAfterCheckNo"), L"");
}

} // namespace
