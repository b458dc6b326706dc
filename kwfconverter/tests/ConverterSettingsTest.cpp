// KWFConverter's switches and settings: the start flag that every later switch resets, the diagnosis switches,
// and the output folder on a first start, after its folder was deleted and without any documents folder.
#include "kwfconverter/ConverterSettings.h"

#include "board/options/tests/UsageTestEnv.h"
#include "board/services/MgrSettingData.h"

namespace usagetest {
namespace {

namespace fs = std::filesystem;

// The rules shown: /StartUpSLW in any case sets the start flag, and any later switch clears it
// again, while a "-" prefix works too. /DEBUGMSG:n takes the leading digits, so "12x" gives 12.
// /DEBUGUI sets -1 and does not clear a start flag that follows it.
TEST(ConverterCommandLine, SwitchesSetTheStartFlagAndTheDebugText)
{
    struct Case {
        std::vector<const char*> args;
        bool startFlag;
        int debugTextId;
    } cases[] = {
        {{"/StartUpSLW"}, true, 0},
        {{"/startupslw"}, true, 0},
        {{"/StartUpSLW", "/Other"}, false, 0},
        {{"/Other", "-STARTUPSLW"}, true, 0},
        {{"/DEBUGMSG:560"}, false, 560},
        {{"/debugmsg:0"}, false, 0},
        {{"/DEBUGMSG:12x"}, false, 12},
        {{"/DEBUGUI", "/StartUpSLW"}, true, -1},
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        kwfconverter::CMgrCommandLineInfo info;
        // argv[0] is the program name, as the parser expects; the switches follow it.
        std::vector<const char*> argv{"kwfconverter"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
        // The first switch labels a failing case.
        const std::string what = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(info.StartFlag, c.startFlag) << what;
        EXPECT_EQ(info.DebugTextId, c.debugTextId) << what;
    }
}

class ConverterSettingsTest : public UsageTest {
  protected:
    // The default output folder, Documents/Slatewise/KWF2.
    fs::path Kwf2Folder() const { return Documents() / "Slatewise" / "KWF2"; }
    // Reads the stored folder straight from the user registry key, independent of the settings
    // object.
    static CString Stored()
    {
        CString value;
        CRegistryAccess(HKEY_CURRENT_USER, CString(SLW_SETTINGS_KEY)).ReadString(L"KWFConverterSaveFilePath", value);
        return value;
    }
};

// A first Load creates the default folder and stores it in the registry. It also reports the
// language EN without writing it.
TEST_F(ConverterSettingsTest, AFirstStartCreatesAndStoresTheDefaultFolder)
{
    CMgrConverterSettingData settings;
    settings.Load();
    EXPECT_TRUE(fs::is_directory(Kwf2Folder()));
    EXPECT_EQ(settings.SaveFolder, CString(PathToWide(Kwf2Folder())));
    EXPECT_EQ(Stored(), settings.SaveFolder);
    EXPECT_EQ(settings.Language, CString(L"EN"));
    CString language;
    // ReadString returns false because no Language value was written.
    EXPECT_FALSE(settings.Registry->ReadString(L"Language", language)) << "the language is never written";
}

// The stored folder survives a Load while it exists.
TEST_F(ConverterSettingsTest, AStoredFolderIsKeptWhileItExistsAndReplacedWhenDeleted)
{
    const fs::path chosen = m_dir.path() / "chosen";
    fs::create_directories(chosen);
    CRegistryAccess(HKEY_CURRENT_USER, CString(SLW_SETTINGS_KEY))
        .WriteString(L"KWFConverterSaveFilePath", CString(PathToWide(chosen)));
    {
        CMgrConverterSettingData settings;
        settings.Load();
        EXPECT_EQ(settings.SaveFolder, CString(PathToWide(chosen)));
    }
    // Once the folder is deleted, the next Load both uses and stores the default.
    fs::remove(chosen);
    CMgrConverterSettingData settings;
    settings.Load();
    EXPECT_EQ(settings.SaveFolder, CString(PathToWide(Kwf2Folder())));
    EXPECT_EQ(Stored(), settings.SaveFolder);

    // Setting a folder that does not exist takes the default as well.
    EXPECT_TRUE(settings.SetSaveFolder(CString(PathToWide(m_dir.path() / "typed-but-missing"))));
    EXPECT_EQ(Stored(), CString(PathToWide(Kwf2Folder())));
    EXPECT_TRUE(settings.SetSaveFolder(CString(PathToWide(m_dir.path()))));
    EXPECT_EQ(Stored(), CString(PathToWide(m_dir.path())));
}

TEST_F(ConverterSettingsTest, WithoutADocumentsFolderTheOutputFolderStaysEmpty)
{
    // A home below a plain file: no documents folder can be found or made.
    slwtest::WriteFile(m_dir.path() / "plain-file", "");
    ::setenv("HOME", (m_dir.path() / "plain-file" / "home").c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    CMgrConverterSettingData settings;
    settings.Load();
    // Nothing is stored, and SetSaveFolder reports false, because there is no default to fall back
    // on.
    EXPECT_TRUE(settings.SaveFolder.IsEmpty());
    EXPECT_TRUE(Stored().IsEmpty());
    EXPECT_FALSE(settings.SetSaveFolder(CString(L"/nowhere/at/all")));
    EXPECT_TRUE(settings.SaveFolder.IsEmpty());
}

TEST_F(ConverterSettingsTest, TheMachineLanguageDefaultAndTheConsentValuesAreRead)
{
    // A REG_SZ value is UTF-16LE with its terminating NUL included, so "AR" becomes six bytes: A,
    // 0, R, 0, 0, 0.
    const std::string ar = WideToUtf16LEBytes(std::wstring(L"AR") + L'\0');
    ASSERT_EQ(platform::registry::SeedMachineValue(SLW_SETTINGS_KEY, L"LanguageDefault", REG_SZ, ar.data(),
                                                   static_cast<DWORD>(ar.size())),
              ERROR_SUCCESS);
    CRegistryAccess user(HKEY_CURRENT_USER, CString(SLW_SETTINGS_KEY));
    // The user key holds the privacy version 3 and ReserachUsageSituation 1.
    user.WriteDWord(L"LastCheckedPrivacyStatementVersion", 3);
    user.WriteDWord(L"ReserachUsageSituation", 1);
    CMgrConverterSettingData settings;
    settings.Load();
    // Language follows LanguageDefault, and ReserachUsageSituation feeds SurveyConsent while
    // SurveyVersion stays 0.
    EXPECT_EQ(settings.LanguageDefault, CString(L"AR"));
    EXPECT_EQ(settings.Language, CString(L"AR"));
    EXPECT_EQ(settings.PrivacyVersion, 3);
    EXPECT_EQ(settings.SurveyVersion, 0);
    EXPECT_EQ(settings.SurveyConsent, 1);
}

} // namespace
} // namespace usagetest
