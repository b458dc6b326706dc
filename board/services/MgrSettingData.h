// The user's preferences: one record, filled at start-up from the per-version settings key (after a one-time
// migration from an older version's key) and written back whole when the options are confirmed.
#pragma once

#include "board/services/RegistryAccess.h"
#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/base/WinTypes.h"

// The settings key, under HKEY_CURRENT_USER for the user's values and HKEY_LOCAL_MACHINE for the installer's.
#define SLW_SETTINGS_KEY L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\5.0"
// The keys of older versions, newest first, as MigrateOldVersion tries them.
#define SLW_SETTINGS_KEY_4 L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\4.0"
#define SLW_SETTINGS_KEY_3 L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\3.0"
#define SLW_SETTINGS_KEY_2 L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\2.0"

class CMgrSettingData {
  public:
    CMgrSettingData();
    ~CMgrSettingData();
    CMgrSettingData(const CMgrSettingData&) = delete;
    CMgrSettingData& operator=(const CMgrSettingData&) = delete;

    // Copies the newest older key (4.0, else 3.0, else 2.0) into the settings key when that does not exist yet.
    // FALSE only without a registry object.
    BOOL MigrateOldVersion();
    // Reads every value with its range rule; TRUE only when every counted value was present and in range.
    BOOL Load();
    // Writes the 28 persisted options (resetting the out-of-range ones first); TRUE only when all succeeded.
    BOOL Save();

    BOOL SaveWhiteBoardWindowRect(const RECT* rect, int variant);
    BOOL SaveOfficeToolBarPosition(int x, int y);

    BOOL SetLanguage(CString value);
    BOOL SetSaveFileNameAnnotation(CString value);
    BOOL SetSaveFileNameWhiteBoard(CString value);
    BOOL SetRecordSaveFileName(CString value);
    BOOL SetCameraImageSaveFileName(CString value);
    BOOL SetRecordAudioDevice(CString value);
    // An empty folder stands for the default save folder.
    BOOL SetSaveFilePathAnnotation(CString value);
    BOOL SetSaveFilePathWhiteBoard(CString value);
    BOOL SetRecordSaveFilePath(CString value);
    BOOL SetCameraImageSaveFilePath(CString value);

    // The recording device; when none is chosen yet, the first capture device becomes the choice.
    CString GetRecordAudioDevice();
    // Appends the stored recent files shorter than 260 characters to `files` (not cleared first).
    BOOL LoadRecentFiles(CStringArray* files);

    // Owned; null when it could not be made, and then nothing is read or written.
    CRegistryAccess* Registry = nullptr;

    CString LanguageDefault = L"EN";
    CString Language = L"EN";
    int ToolBarSize = 1;
    int ToolBarOrientation = 0;
    int WhiteModeListPosition = 0;
    int SpotlightShape = 0;
    CString SaveFilePathAnnotation;
    CString SaveFilePathWhiteBoard;
    CString SaveFileNameAnnotation;
    CString SaveFileNameWhiteBoard;
    int SaveFileTypeAnnotation = 4; // the file-type numbers: 0 JPEG, 1 BMP, 2 PNG, 3 PDF, 4 native, 5 IWB
    int SaveFileTypeWhiteBoard = 4;
    int SaveInputSetting = 0;
    int UseSlideshowTool = 1;
    int RightClickBehavior = 0;
    CString RecordSaveFilePath;
    CString RecordSaveFileName;
    CString CameraImageSaveFilePath;
    CString CameraImageSaveFileName;
    int CameraImageSaveFileType = 0;
    bool RecordSaveInputSetting = false;
    int OfficeToolBarPositionX = 0;
    int OfficeToolBarPositionY = 0;
    int OfficeToolBarSize = 0;
    CString RecordAudioDevice;
    bool RecordAudioOnOff = true;
    bool RecordAudioAutoSelect = true;
    int AutoClearScreen = 1;
    CString InstallAfterCheckNoMachine;
    CString InstallAfterCheckNoUser;
    int ScreenEnhanceMode = 1;
    int CameraAspectRatio = 0;
    int WhiteBoardDisplayVariant = 0; // run-time only
    bool PageListVisible = false;     // run-time only
    int ToolBoxX = 0;                 // run-time only, never stored
    int ToolBoxY = 0;
    int LastCheckedPrivacyStatementVersion = 0;
    int LastReserachUsageSituationVersion = 0;
    int ReserachUsageSituation = 0;
    int LaunchMode = 2;            // 0 desktop annotation, 1 whiteboard, 2 ask at start-up
    int LaunchModeChangeMarkA = 0; // run-time only
    int LaunchModeChangeMarkB = 0;

  private:
    BOOL SetFolder(CString& field, CString value);
};
