// slwboard. Until its windows exist on this system it runs the part of its start-up that needs none: the
// command line, the default save folders, the settings (migrated, loaded, and written on the first run of this
// version) and the recent-file list; then it says so and stops.
#include "board/services/DefaultSaveFolder.h"
#include "board/services/MgrCommandLineInfo.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "filters/orbiscale/Orbiscale.h"
#include "filters/slwsource/SLWSource.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <clocale>
#include <cstdio>

namespace {

constexpr int kWindowsNotBuilt = 2;

bool SettingsKeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SLW_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string Utf8(const CString& s)
{
    return WideToUtf8(s.Str());
}

} // namespace

int main(int argc, char** argv)
{
    // The user's locale for text, the C locale for numbers, so numbers written to files read back anywhere.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    // The camera's two filters live in this program's own registry: the preview finds Orbiscale by its name,
    // the recording makes slwsource by its class.
    slwsource::DllRegisterServer();
    orbiscale::DllRegisterServer();

    CMgrCommandLineInfo commandLine;
    ParseCommandLine(commandLine, argc, argv);

    CString saveFolder;
    bool saveFolderCreated = false;
    GetDefaultSaveFolder(saveFolder, &saveFolderCreated);

    CMgrSettingData settings;
    const bool firstRun = !SettingsKeyExists();
    settings.MigrateOldVersion();
    settings.Load();
    const bool saved = firstRun && settings.Save();

    CMgrRecentData recent(&settings);
    recent.Load();

    const std::string store = platform::registry::UserStorePath().string();
    if (store.empty())
        std::printf("slwboard: no home folder is known, so the settings cannot be kept.\n");
    else
        std::printf("slwboard: settings are kept in %s\n", store.c_str());
    if (firstRun)
        std::printf(saved ? "slwboard: first run of this version: the settings were written.\n"
                          : "slwboard: first run of this version: the settings could not be written.\n");
    if (saveFolder.IsEmpty())
        std::printf("slwboard: no default save folder: the documents folder is unknown or the folder cannot be "
                    "made.\n");
    else if (saveFolderCreated)
        std::printf("slwboard: created the default save folder %s\n", Utf8(saveFolder).c_str());
    if (!commandLine.m_strFileName.IsEmpty())
        std::printf("slwboard: %s was not opened.\n", Utf8(commandLine.GetLongFileName()).c_str());
    std::printf("slwboard: its windows are not built yet on this system, so it stops here.\n");
    return kWindowsNotBuilt;
}
