// KWFConverter's command line and settings: the switches slwboard's menu and the diagnosis use, and the values it
// keeps under slwboard's own key (it reads the language and the consent, and owns only its output folder).
#pragma once

#include "board/services/RegistryAccess.h"
#include "platform/base/CString.h"
#include "platform/cmdline/CommandLineInfo.h"

#include <memory>

namespace kwfconverter {

// slwboard has a command line of the same name; this one is KWFConverter's own.
class CMgrCommandLineInfo : public CCommandLineInfo {
  public:
    // "DEBUGMSG:<n>" sets the debug text id to n, "DEBUGUI" to -1; the start flag tells whether the switch was
    // "STARTUPSLW", so every later switch resets it. Any letter case.
    void ParseParam(const wchar_t* param, BOOL flag, BOOL last) override;

    int DebugTextId = 0;
    bool StartFlag = false;
};

} // namespace kwfconverter

class CMgrConverterSettingData {
  public:
    CMgrConverterSettingData();

    // Reads every value; an unusable stored output folder is replaced by the default one and written back.
    bool Load();
    // Takes `folder` (or, when it is unusable, the default output folder) and writes it; false when nothing was
    // written, the folder then kept in memory only.
    bool SetSaveFolder(const CString& folder);
    // Keeps `folder` when it is an existing folder, else the default output folder (written), else "".
    void ValidateSaveFolder(const CString& folder);

    std::unique_ptr<CRegistryAccess> Registry;
    CString LanguageDefault = L"EN";
    CString Language = L"EN";
    CString SaveFolder;
    int PrivacyVersion = 0;
    int SurveyVersion = 0;
    int SurveyConsent = 0;

  private:
    bool Adopt(const CString& folder);
};

// Documents/Slatewise/KWF2, created with every missing level; `created` tells whether it was missing. Empty when
// there is no documents folder or the folders cannot be made.
CString GetDefaultKwf2Folder(bool* created = nullptr);

// slwboard's program folder with a trailing separator: KWFConverter's own folder, less a last "Tools" level.
CString GetProgramBaseFolder();
