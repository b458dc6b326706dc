/*
 * Parses KWFConverter's own switches and keeps its settings in the registry. The language comes
 * from a machine-wide default that the user's value overrides. The stored output folder is checked
 * on load and, when unusable, replaced by the default folder and written back. Load,
 * ValidateSaveFolder and SetSaveFolder all end in Adopt when a folder is rejected, and Adopt falls
 * back to GetDefaultKwf2Folder, which creates that folder on demand. GetProgramBaseFolder derives
 * the shared program folder from this executable's own path.
 */
#include "kwfconverter/ConverterSettings.h"

#include "board/services/DefaultSaveFolder.h"
#include "board/services/MgrSettingData.h"
#include "platform/base/StrConv.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kwfconverter {

void CMgrCommandLineInfo::ParseParam(const wchar_t* param, BOOL flag, BOOL last)
{
    CCommandLineInfo::ParseParam(param, flag, last);
    // Plain arguments such as file names change nothing here; only switches are matched below.
    if (!flag)
        return;
    std::wstring upper(param);
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    static constexpr std::wstring_view kDebugMessage = L"DEBUGMSG:";
    if (upper.compare(0, kDebugMessage.size(), kDebugMessage) == 0) {
        int id = 0;
        // Reads the digits after the colon and stops once id reaches 100,000,000, so the largest
        // result is 99,999,999 * 10 + 9 = 999,999,999, which fits an int; "debugmsg:42" gives 42,
        // and no digits give 0.
        for (std::size_t i = kDebugMessage.size(); i < upper.size() && std::iswdigit(upper[i]) && id < 100000000; ++i)
            id = id * 10 + (upper[i] - L'0');
        DebugTextId = id;
    } else if (upper == L"DEBUGUI") {
        DebugTextId = -1;
    }
    StartFlag = upper == L"STARTUPSLW";
}

} // namespace kwfconverter

namespace {

bool IsFolder(const CString& folder)
{
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; such a path counts
    // as no folder.
    return !folder.IsEmpty() && fs::is_directory(WideToPath(folder.Str()), error);
}

} // namespace

CMgrConverterSettingData::CMgrConverterSettingData()
    : Registry(std::make_unique<CRegistryAccess>(HKEY_CURRENT_USER, CString(SLW_SETTINGS_KEY)))
{
}

bool CMgrConverterSettingData::Load()
{
    CString text;
    // Machine-wide default; when it is absent, LanguageDefault keeps its initial value.
    if (CRegistryAccess(HKEY_LOCAL_MACHINE, CString(SLW_SETTINGS_KEY)).ReadString(L"LanguageDefault", text))
        LanguageDefault = text;
    // Without a user key nothing else can be read, and the output folder stays empty.
    if (!Registry) {
        Language = LanguageDefault;
        return false;
    }
    Language = Registry->ReadString(L"Language", text) ? text : LanguageDefault;
    if (Registry->ReadString(L"KWFConverterSaveFilePath", text))
        ValidateSaveFolder(text);
    else
        SetSaveFolder(GetDefaultKwf2Folder());
    Registry->ReadDWord(L"LastCheckedPrivacyStatementVersion", PrivacyVersion);
    Registry->ReadDWord(L"LastReserachUsageSituationVersion", SurveyVersion);
    Registry->ReadDWord(L"ReserachUsageSituation", SurveyConsent);
    return true;
}

// Validation and storing call each other in the original design; here the default is looked up once, so a missing
// documents folder leaves "" in memory instead of recursing without end.
void CMgrConverterSettingData::ValidateSaveFolder(const CString& folder)
{
    // An existing folder is kept in memory only, with no write; otherwise Adopt tests it again,
    // falls back to the default and writes that.
    if (IsFolder(folder))
        SaveFolder = folder;
    else
        Adopt(folder);
}

bool CMgrConverterSettingData::SetSaveFolder(const CString& folder)
{
    return Adopt(folder);
}

bool CMgrConverterSettingData::Adopt(const CString& folder)
{
    SaveFolder = IsFolder(folder) ? folder : GetDefaultKwf2Folder();
    // SaveFolder is set even when this returns false, which happens for an empty default, no key
    // or a failed write.
    return !SaveFolder.IsEmpty() && Registry && Registry->WriteString(L"KWFConverterSaveFilePath", SaveFolder);
}

CString GetDefaultKwf2Folder(bool* created)
{
    if (created)
        *created = false;
    const CString docs = GetDocumentsFolder();
    if (docs.IsEmpty())
        return CString();
    const fs::path folder = WideToPath(docs.Str()) / "Slatewise" / "KWF2";
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        // Reports that the folder was missing, even when creating it then fails.
        if (created)
            *created = true;
        fs::create_directories(folder, error);
        if (!fs::is_directory(folder, error))
            return CString();
    }
    return CString(PathToWide(folder));
}

CString GetProgramBaseFolder()
{
    std::error_code error;
    // On error the path is empty, and so is its parent, which the check below catches.
    fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error || folder.empty())
        return CString();
    // For example, /opt/app/Tools/kwfconverter gives /opt/app/.
    if (folder.filename() == "Tools")
        folder = folder.parent_path();
    std::wstring text = PathToWide(folder);
    if (text.empty() || text.back() != L'/')
        text += L'/';
    return CString(text);
}
