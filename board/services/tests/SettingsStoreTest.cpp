/*
 * Tests the settings record (CMgrSettingData) and its store access (CRegistryAccess) against a
 * fresh per-test user store. The fixture's raw helpers seed values and read back bytes, types and
 * creation order, so each test can check exactly which values a call wrote and in what order.
 * Fault points named "registry-write:<value>" make one named write fail, which shows whether a
 * method stops at the first error or keeps going. Dropping the record's Registry shows how each
 * method behaves with no store at all. Migration cases each use their own store so earlier seeds
 * cannot leak into later cases.
 */
#include "board/services/DefaultSaveFolder.h"
#include "platform/base/testing/TestFiles.h"
#include "board/services/MgrSettingData.h"
#include "board/services/tests/SettingsTestEnv.h"
#include "platform/base/FaultInjection.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The order in which Save writes its 28 options. ValueNames reports creation order, so a test can
// compare it directly with this list when Save is the first writer.
const std::vector<std::wstring> kSavedValues = {
    L"Language",
    L"ToolBarSize",
    L"WhiteModeListPosition",
    L"SpotlightShape",
    L"SaveFilePathAnnotation",
    L"SaveFilePathWhiteBoard",
    L"SaveFileNameAnnotation",
    L"SaveFileNameWhiteBoard",
    L"SaveFileTypeAnnotation",
    L"SaveFileTypeWhiteBoard",
    L"SaveInputSetting",
    L"UseSlideshowTool",
    L"RightClickBehavior",
    L"RecordSaveFilePath",
    L"RecordSaveFileName",
    L"CameraImageSaveFilePath",
    L"CameraImageSaveFileName",
    L"CameraImageSaveFileType",
    L"RecordSaveInputSetting",
    L"RecordAudioOnOff",
    L"RecordAudioAutoSelect",
    L"RecordAudioDevice",
    L"AutoClearScreen",
    L"LaunchMode",
    L"ScreenEnhanceMode",
    L"ToolBarOrientation",
    L"ReserachUsageSituation",
    L"CameraAspectRatio",
};

using slwtest::ReadFile;

class SettingsStoreTest : public SettingsTestBase {};

TEST_F(SettingsStoreTest, FirstRunWritesDefaultsAndMakesTheSaveFolders)
{
    // The home folder is fresh, so GetDefaultSaveFolder has to create the folder and report that
    // through its flag.
    ASSERT_FALSE(fs::exists(m_home / "Documents"));
    CString folder;
    bool created = false;
    GetDefaultSaveFolder(folder, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(folder, DefaultFolderText());
    EXPECT_TRUE(fs::is_directory(DefaultFolder()));
    EXPECT_TRUE(fs::is_directory(DefaultFolder() / "KWF2"));

    CMgrSettingData s;
    // With no older key to copy, migration still reports success. Load then returns false because
    // nothing was stored for it to read.
    EXPECT_TRUE(s.MigrateOldVersion());
    EXPECT_FALSE(s.Load());
    // Load itself writes only the one-time slide-show change and the installer's value.
    EXPECT_EQ(ValueNames(), (std::vector<std::wstring>{L"UseSlideshowTool", L"ForcedNotUseSlideshowToolFlg",
                                                       L"InstallAfterCheckNo"}));
    EXPECT_EQ(GetDword(L"UseSlideshowTool"), 1u);
    EXPECT_EQ(GetDword(L"ForcedNotUseSlideshowToolFlg"), 520u);
    EXPECT_EQ(GetSz(L"InstallAfterCheckNo"), L"");
    EXPECT_EQ(s.Language, L"EN");
    EXPECT_EQ(s.LaunchMode, 2);
    for (const CString* f :
         {&s.SaveFilePathAnnotation, &s.SaveFilePathWhiteBoard, &s.RecordSaveFilePath, &s.CameraImageSaveFilePath})
        EXPECT_EQ(*f, DefaultFolderText());
    EXPECT_EQ(s.RecordAudioDevice, m_firstDevice);

    // Values that Load already wrote keep their place in creation order. UseSlideshowTool is
    // therefore rewritten in place and does not move to its position in kSavedValues.
    ASSERT_TRUE(s.Save());
    std::vector<std::wstring> expected{L"UseSlideshowTool", L"ForcedNotUseSlideshowToolFlg", L"InstallAfterCheckNo"};
    for (const auto& name : kSavedValues)
        if (name != L"UseSlideshowTool")
            expected.push_back(name);
    EXPECT_EQ(ValueNames(), expected);

    CMgrSettingData again;
    // A second Load is still false, and the second folder call reports false because the folder
    // now exists.
    EXPECT_FALSE(again.Load()) << "the installer's language default is still absent";
    GetDefaultSaveFolder(folder, &created);
    EXPECT_FALSE(created);
}

TEST_F(SettingsStoreTest, SaveWritesTheOptionsInOrderAfterResettingOutOfRangeFields)
{
    CMgrSettingData s;
    s.Language = L"DE";
    // LanguageDefault and the fields from LastCheckedPrivacyStatementVersion down are not in
    // kSavedValues. The exact-list check below shows that Save writes none of them.
    s.LanguageDefault = L"XX";
    s.ToolBarSize = 7;
    s.WhiteModeListPosition = 2;
    s.SpotlightShape = 3;
    s.SaveInputSetting = 2;
    s.ToolBarOrientation = -1;
    s.SaveFileTypeAnnotation = 9; // the rest are written unchecked
    s.RightClickBehavior = 8;
    s.ScreenEnhanceMode = 5;
    s.CameraAspectRatio = 3;
    s.ReserachUsageSituation = 5;
    s.RecordSaveInputSetting = true;
    s.RecordAudioOnOff = false;
    s.LastCheckedPrivacyStatementVersion = 4;
    s.WhiteBoardDisplayVariant = 1;
    s.OfficeToolBarPositionX = 33;

    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ValueNames(), kSavedValues);
    EXPECT_EQ(GetSz(L"Language"), L"DE");
    // An out-of-range 7 is stored as 1. The fields below it reset to 0.
    EXPECT_EQ(GetDword(L"ToolBarSize"), 1u);
    EXPECT_EQ(GetDword(L"WhiteModeListPosition"), 0u);
    EXPECT_EQ(GetDword(L"SpotlightShape"), 0u);
    EXPECT_EQ(GetDword(L"SaveInputSetting"), 0u);
    EXPECT_EQ(GetDword(L"ToolBarOrientation"), 0u);
    EXPECT_EQ(GetDword(L"SaveFileTypeAnnotation"), 9u);
    EXPECT_EQ(GetDword(L"RightClickBehavior"), 8u);
    EXPECT_EQ(GetDword(L"ScreenEnhanceMode"), 5u);
    EXPECT_EQ(GetDword(L"CameraAspectRatio"), 3u);
    // Stored as 1, but the record keeps 5 (checked below), so the stored value is derived and the
    // field is left alone.
    EXPECT_EQ(GetDword(L"ReserachUsageSituation"), 1u);
    EXPECT_EQ(GetDword(L"RecordSaveInputSetting"), 1u);
    EXPECT_EQ(GetDword(L"RecordAudioOnOff"), 0u);
    // The record is blank here. Save fills in the first fake device and writes that same name back
    // into the record.
    EXPECT_EQ(GetSz(L"RecordAudioDevice"), m_firstDevice) << "an empty choice stores the first device";
    EXPECT_EQ(s.RecordAudioDevice, m_firstDevice);
    EXPECT_EQ(GetSz(L"SaveFilePathAnnotation"), L"") << "Save stores the fields as they are";
    // The resets change the record too; the unchecked fields stay.
    EXPECT_EQ(s.ToolBarSize, 1);
    EXPECT_EQ(s.WhiteModeListPosition, 0);
    EXPECT_EQ(s.SpotlightShape, 0);
    EXPECT_EQ(s.SaveInputSetting, 0);
    EXPECT_EQ(s.ToolBarOrientation, 0);
    EXPECT_EQ(s.ScreenEnhanceMode, 5);
    EXPECT_EQ(s.ReserachUsageSituation, 5);
}

TEST_F(SettingsStoreTest, SaveAttemptsEveryWriteAndReportsAnyFailure)
{
    CMgrSettingData s;
    // This first Save creates every value, so the failing Save below only overwrites existing
    // ones.
    ASSERT_TRUE(s.Save());
    s.Language = L"DE";
    s.CameraAspectRatio = 1;
    {
        // Only the ToolBarSize write fails. Save still returns false but goes on to write the
        // options after it.
        platform::fault::ScopedFault fail("registry-write:ToolBarSize");
        EXPECT_FALSE(s.Save());
    }
    EXPECT_EQ(GetSz(L"Language"), L"DE");
    EXPECT_EQ(GetDword(L"CameraAspectRatio"), 1u) << "the last write still happens";

    const std::string before = ReadFile(m_dir / "store" / "config" / "user-registry");
    // With no Registry, Save, Load and MigrateOldVersion all return false, and the byte comparison
    // shows the store file is untouched.
    delete s.Registry;
    s.Registry = nullptr;
    s.Language = L"FR";
    EXPECT_FALSE(s.Save());
    EXPECT_FALSE(s.Load());
    EXPECT_FALSE(s.MigrateOldVersion());
    EXPECT_EQ(ReadFile(m_dir / "store" / "config" / "user-registry"), before);
}

TEST_F(SettingsStoreTest, StoredSpotlightShapeOutOfRangeLoadsAsStoredAndSavesAsZero)
{
    // Load copies a stored 3 as it is. Only Save applies the range reset.
    PutDword(L"SpotlightShape", 3);
    CMgrSettingData s;
    s.Load();
    EXPECT_EQ(s.SpotlightShape, 3);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(s.SpotlightShape, 0);
    EXPECT_EQ(GetDword(L"SpotlightShape"), 0u);
}

struct MigrationCase {
    const char* what;
    std::vector<const wchar_t*> keys; // existing keys, each with Language = its version
    // For example, a key ending in 4.0 holds Language "4.0", so the expected text names the key
    // that was copied.
    const wchar_t* expected;          // Language copied into the settings key; null when none
};

TEST_F(SettingsStoreTest, MigrationCopiesTheNewestOlderKeyOnly)
{
    const MigrationCase cases[] = {
        {"all three", {SLW_SETTINGS_KEY_4, SLW_SETTINGS_KEY_3, SLW_SETTINGS_KEY_2}, L"4.0"},
        {"3.0 and 2.0", {SLW_SETTINGS_KEY_2, SLW_SETTINGS_KEY_3}, L"3.0"},
        {"2.0 only", {SLW_SETTINGS_KEY_2}, L"2.0"},
        {"none", {}, nullptr},
        {"current key exists", {SLW_SETTINGS_KEY, SLW_SETTINGS_KEY_4}, L"5.0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a fresh store, so older keys seeded by an earlier case cannot be found by
        // a later one.
        UseStore("migration" + std::to_string(n++));
        for (const wchar_t* key : c.keys) {
            const std::wstring k(key);
            PutSz(L"Language", k.substr(k.size() - 3), key);
            // Adds one marker per key, such as From4. The size check of 2 (Language plus a single
            // marker) shows that exactly one key's values were copied.
            PutDword(L"From" + k.substr(k.size() - 3, 1), 1, key);
        }
        CMgrSettingData s;
        EXPECT_TRUE(s.MigrateOldVersion()) << c.what;
        if (!c.expected) {
            // With no older key, migration succeeds without creating the settings key at all.
            EXPECT_FALSE(KeyExists(SLW_SETTINGS_KEY)) << c.what;
            continue;
        }
        EXPECT_EQ(GetSz(L"Language"), c.expected) << c.what;
        EXPECT_EQ(ValueNames().size(), 2u) << c.what << ": nothing of the older keys is mixed in";
    }
}

TEST_F(SettingsStoreTest, MigrationCarriesOnPastOversizedValuesAndSkipsOtherTypes)
{
    const std::wstring longFolder = L"/home/user/" + std::wstring(600, L'd'); // 1222 bytes of data
    const std::wstring longName(300, L'n');
    PutDword(L"ToolBarSize", 0, SLW_SETTINGS_KEY_4);
    PutSz(L"SaveFilePathAnnotation", longFolder, SLW_SETTINGS_KEY_4);
    // A 300-character value name, copied like any other.
    PutSz(longName, L"x", SLW_SETTINGS_KEY_4);
    // The multi-string, binary and expanded-string values are missing from the expected list, so
    // migration skips those types and keeps going.
    Put(SLW_SETTINGS_KEY_4, L"RecentFile", REG_MULTI_SZ, Sz(std::wstring(L"a.slw\0", 6)));
    Put(SLW_SETTINGS_KEY_4, L"Blob", REG_BINARY, "\x01\x02");
    Put(SLW_SETTINGS_KEY_4, L"Expand", REG_EXPAND_SZ, Sz(L"%HOME%"));
    PutDword(L"LaunchMode", 1, SLW_SETTINGS_KEY_4);
    PutSz(L"Language", L"FR", SLW_SETTINGS_KEY_4);
    // A REG_DWORD of only one byte. After migration GetDword reads 5, which it only accepts from
    // exactly 4 bytes, so the copy stores it as a full DWORD.
    Put(SLW_SETTINGS_KEY_4, L"ShortDword", REG_DWORD, "\x05");

    CMgrSettingData s;
    ASSERT_TRUE(s.MigrateOldVersion());
    EXPECT_EQ(ValueNames(), (std::vector<std::wstring>{L"ToolBarSize", L"SaveFilePathAnnotation", longName,
                                                       L"LaunchMode", L"Language", L"ShortDword"}));
    EXPECT_EQ(GetSz(L"SaveFilePathAnnotation"), longFolder);
    EXPECT_EQ(GetSz(longName), L"x");
    EXPECT_EQ(GetDword(L"ShortDword"), 5u);
    s.Load();
    EXPECT_EQ(s.SaveFilePathAnnotation, longFolder);
    EXPECT_EQ(s.Language, L"FR");
    EXPECT_EQ(s.LaunchMode, 1);
    EXPECT_EQ(s.ToolBarSize, 0);
}

TEST_F(SettingsStoreTest, WhiteboardWindowAndSlideShowBarPlacement)
{
    CMgrSettingData s;
    s.WhiteBoardDisplayVariant = 1;
    // A null rect writes nothing, creates no key and leaves the display variant as it was.
    EXPECT_TRUE(s.SaveWhiteBoardWindowRect(nullptr, -1));
    EXPECT_EQ(s.WhiteBoardDisplayVariant, 1);
    EXPECT_FALSE(KeyExists(SLW_SETTINGS_KEY));

    const RECT rc{10, 20, 810, 620};
    {
        platform::fault::ScopedFault fail("registry-write:WhiteBoardWindowX");
        // The first of the four writes fails, so none are stored. The variant stays 1 because it
        // changes only on success.
        EXPECT_FALSE(s.SaveWhiteBoardWindowRect(&rc, 0));
    }
    EXPECT_EQ(s.WhiteBoardDisplayVariant, 1);
    EXPECT_TRUE(ValueNames().empty()) << "the first failure stops the others";

    EXPECT_TRUE(s.SaveWhiteBoardWindowRect(&rc, 0));
    EXPECT_EQ(s.WhiteBoardDisplayVariant, 0);
    EXPECT_EQ(ValueNames(), (std::vector<std::wstring>{L"WhiteBoardWindowX", L"WhiteBoardWindowY",
                                                       L"WhiteBoardWindowWidth", L"WhiteBoardWindowHeight"}));
    // 810 - 10 gives a width of 800, and 620 - 20 gives a height of 600.
    EXPECT_EQ(GetDword(L"WhiteBoardWindowWidth"), 800u);
    EXPECT_EQ(GetDword(L"WhiteBoardWindowHeight"), 600u);

    {
        platform::fault::ScopedFault fail("registry-write:OfficeToolBarPositionX");
        // The failing X write does not stop the Y write, and the record takes the new values even
        // though the call returns false.
        EXPECT_FALSE(s.SaveOfficeToolBarPosition(-5, 7));
    }
    EXPECT_EQ(GetDword(L"OfficeToolBarPositionY"), 7u) << "both writes are attempted";
    EXPECT_EQ(s.OfficeToolBarPositionX, -5);
    EXPECT_TRUE(s.SaveOfficeToolBarPosition(3, 4));
    EXPECT_EQ(GetDword(L"OfficeToolBarPositionX"), 3u);

    delete s.Registry;
    s.Registry = nullptr;
    // With no Registry, the call fails and the variant stays 0 rather than taking the 1 passed in.
    EXPECT_FALSE(s.SaveWhiteBoardWindowRect(nullptr, 1));
    EXPECT_EQ(s.WhiteBoardDisplayVariant, 0);
    EXPECT_FALSE(s.SaveOfficeToolBarPosition(8, 9));
    EXPECT_EQ(s.OfficeToolBarPositionY, 9) << "the run-time copy is kept without a registry";
}

TEST_F(SettingsStoreTest, FolderSettersSubstituteTheDefaultOthersStoreAsGiven)
{
    CMgrSettingData s;
    // An empty folder becomes the default folder, and the call creates its KWF2 subfolder.
    EXPECT_TRUE(s.SetSaveFilePathWhiteBoard(L""));
    EXPECT_EQ(s.SaveFilePathWhiteBoard, DefaultFolderText());
    EXPECT_TRUE(fs::is_directory(DefaultFolder() / "KWF2"));
    EXPECT_TRUE(s.SetRecordSaveFilePath(L"/media/usb"));
    EXPECT_EQ(s.RecordSaveFilePath, L"/media/usb");
    s.SaveFileNameWhiteBoard = L"old";
    // File names are kept as given, even when empty.
    EXPECT_TRUE(s.SetSaveFileNameWhiteBoard(L""));
    EXPECT_EQ(s.SaveFileNameWhiteBoard, L"");
    EXPECT_TRUE(s.SetRecordAudioDevice(L"Desk Mic"));
    EXPECT_EQ(s.GetRecordAudioDevice(), L"Desk Mic");
    EXPECT_FALSE(KeyExists(SLW_SETTINGS_KEY)) << "setters change the record only";

    // With no capture devices there is no first device to fall back on, so a blank choice reads
    // back blank.
    platform::audio::ScopedFakeCaptureDevices none({});
    s.RecordAudioDevice = L"";
    EXPECT_EQ(s.GetRecordAudioDevice(), L"");
}

TEST_F(SettingsStoreTest, RegistryAccessReadsTextsAndIntegersWhateverTheirType)
{
    const CRegistryAccess reg(HKEY_CURRENT_USER, SLW_SETTINGS_KEY);
    // "a" plus the emoji's surrogate pair plus the terminator is 4 UTF-16 units, which is 8 bytes.
    ASSERT_TRUE(reg.WriteString(L"Emoji", L"a\U0001F600"));
    EXPECT_EQ(Get(L"Emoji")->second.size(), 8u) << "sizes count UTF-16 units and the terminator";

    Put(SLW_SETTINGS_KEY, L"NoTerminator", REG_SZ, WideToUtf16LEBytes(L"abc"));
    // Reading stops at the first embedded terminator, giving "ab".
    Put(SLW_SETTINGS_KEY, L"Embedded", REG_SZ, WideToUtf16LEBytes(std::wstring(L"ab\0cd\0", 6)));
    // The three bytes give one UTF-16 unit, 'a', then a stray odd byte and an embedded zero, so
    // only "a" is read.
    Put(SLW_SETTINGS_KEY, L"OddBytes", REG_BINARY, std::string("a\0b", 3));
    // Stored little-endian as 41 00 42 00, this reads as the two UTF-16 units "AB".
    Put(SLW_SETTINGS_KEY, L"Number", REG_DWORD, Dw(0x00420041));
    const std::pair<const wchar_t*, const wchar_t*> texts[] = {
        {L"Emoji", L"a\U0001F600"}, {L"NoTerminator", L"abc"}, {L"Embedded", L"ab"},
        {L"OddBytes", L"a"},        {L"Number", L"AB"},
    };
    for (const auto& [name, text] : texts) {
        CString out = L"unchanged";
        EXPECT_TRUE(reg.ReadString(name, out)) << WideToUtf8(name);
        EXPECT_EQ(out, text) << WideToUtf8(name);
    }
    CString missing = L"unchanged";
    EXPECT_FALSE(reg.ReadString(L"Missing", missing));
    EXPECT_EQ(missing, L"unchanged");

    int value = 77;
    // A failed or missing read leaves the output at 77.
    EXPECT_FALSE(reg.ReadDWord(L"NoTerminator", value)) << "6 bytes do not fit an integer";
    EXPECT_FALSE(reg.ReadDWord(L"Missing", value));
    EXPECT_EQ(value, 77);
    ASSERT_TRUE(reg.WriteDWord(L"Negative", -2));
    EXPECT_TRUE(reg.ReadDWord(L"Negative", value));
    EXPECT_EQ(value, -2);

    // CopyValuesFrom returns false for a null source.
    EXPECT_FALSE(reg.CopyValuesFrom(nullptr));
    const CRegistryAccess machine(HKEY_LOCAL_MACHINE, SLW_SETTINGS_KEY);
    EXPECT_FALSE(machine.WriteDWord(L"x", 1)) << "the machine part is read-only";
}

} // namespace
