/*
 * Holds the program's settings as public fields and moves them between memory and the per-user
 * settings key through one CRegistryAccess made at construction. Load reads the machine key for
 * defaults, then the user key, clamps some out-of-range numbers and reports whether every counted
 * value was present. Save clamps a few fields in memory and writes the whole record. Calling
 * MigrateOldVersion before Load lets Load see values copied from an older key. Groups of writes
 * sit inside a WriteBatch and reach the store on its Commit.
 */
#include "board/services/MgrSettingData.h"

#include "board/services/AudioDevices.h"
#include "board/services/DefaultSaveFolder.h"

#include <new>

namespace {

// Values compared as the unsigned numbers they are stored as, so that a negative one is out of range too.
bool InRange(int value, unsigned int max)
{
    // With a 32-bit unsigned int, -1 casts to 4294967295, so InRange(-1, 1) is false just as
    // InRange(2, 1) is.
    return static_cast<unsigned int>(value) <= max;
}

} // namespace

CMgrSettingData::CMgrSettingData()
{
    // nothrow new leaves Registry null when allocation fails; each method here that reads or
    // writes the store checks for that and returns FALSE.
    Registry = new (std::nothrow) CRegistryAccess(HKEY_CURRENT_USER, SLW_SETTINGS_KEY);
}

CMgrSettingData::~CMgrSettingData()
{
    delete Registry;
}

BOOL CMgrSettingData::MigrateOldVersion()
{
    if (!Registry)
        return FALSE;
    HKEY key = nullptr;
    // When the current key opens with full access, nothing is copied, so present settings are not
    // replaced by older ones.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SLW_SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        return TRUE;
    }
    // The older keys are tried in the order listed and only the first that opens is copied; when
    // none opens the result is still TRUE.
    for (const wchar_t* older : {SLW_SETTINGS_KEY_4, SLW_SETTINGS_KEY_3, SLW_SETTINGS_KEY_2}) {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, older, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            continue;
        RegCloseKey(key);
        const CRegistryAccess source(HKEY_CURRENT_USER, older);
        // The batch is opened before the copy, so the copied values go to the store in the Commit
        // that follows.
        platform::registry::WriteBatch batch;
        Registry->CopyValuesFrom(&source);
        batch.Commit();
        break;
    }
    return TRUE;
}

BOOL CMgrSettingData::Load()
{
    if (!Registry)
        return FALSE;
    BOOL complete = TRUE;
    CRegistryAccess& reg = *Registry;
    // Wraps a read, clears complete when the read failed and passes the result on, so it can sit
    // inside an if. The reads left unwrapped (both InstallAfterCheckNo values,
    // ForcedNotUseSlideshowToolFlg, LaunchMode) never make Load return FALSE.
    auto counted = [&complete](BOOL read) {
        if (!read)
            complete = FALSE;
        return read;
    };
    int value = 0;
    CString text;
    // The few values written while reading go to the store in one write.
    platform::registry::WriteBatch batch;

    {
        const CRegistryAccess machine(HKEY_LOCAL_MACHINE, SLW_SETTINGS_KEY);
        counted(machine.ReadString(L"LanguageDefault", LanguageDefault));
        machine.ReadString(L"InstallAfterCheckNo", InstallAfterCheckNoMachine);
    }
    reg.ReadString(L"InstallAfterCheckNo", InstallAfterCheckNoUser);
    // A user key without Language falls back to LanguageDefault, whatever that holds after the
    // machine read above.
    if (!counted(reg.ReadString(L"Language", Language)))
        Language = LanguageDefault;

    // Clamping runs only when the read succeeded; an absent value keeps the field's earlier
    // content. A ToolBarSize of 2 or -1 becomes 1.
    if (counted(reg.ReadDWord(L"ToolBarSize", ToolBarSize)) && !InRange(ToolBarSize, 1))
        ToolBarSize = 1;
    counted(reg.ReadDWord(L"WhiteModeListPosition", WhiteModeListPosition));
    counted(reg.ReadDWord(L"SpotlightShape", SpotlightShape));
    // A folder that is absent or empty becomes the default save folder.
    SetSaveFilePathAnnotation(counted(reg.ReadString(L"SaveFilePathAnnotation", text)) ? text : SaveFilePathAnnotation);
    SetSaveFilePathWhiteBoard(counted(reg.ReadString(L"SaveFilePathWhiteBoard", text)) ? text : SaveFilePathWhiteBoard);
    counted(reg.ReadString(L"SaveFileNameAnnotation", SaveFileNameAnnotation));
    counted(reg.ReadString(L"SaveFileNameWhiteBoard", SaveFileNameWhiteBoard));
    // File types 0 to 5 are kept; any other value, such as 7 or -1, becomes 4.
    if (counted(reg.ReadDWord(L"SaveFileTypeAnnotation", SaveFileTypeAnnotation)) &&
        !InRange(SaveFileTypeAnnotation, 5))
        SaveFileTypeAnnotation = 4;
    if (counted(reg.ReadDWord(L"SaveFileTypeWhiteBoard", SaveFileTypeWhiteBoard)) &&
        !InRange(SaveFileTypeWhiteBoard, 5))
        SaveFileTypeWhiteBoard = 4;
    counted(reg.ReadDWord(L"SaveInputSetting", SaveInputSetting));

    // One-time change of this version: the slide-show tool is switched on once, whatever was stored before.
    if (!reg.ReadDWord(L"ForcedNotUseSlideshowToolFlg", value)) {
        // The flag is only tested for presence, not value, so after these writes the switch-on
        // never repeats.
        reg.WriteDWord(L"UseSlideshowTool", 1);
        reg.WriteDWord(L"ForcedNotUseSlideshowToolFlg", 520);
    }

    counted(reg.ReadDWord(L"UseSlideshowTool", UseSlideshowTool));
    if (counted(reg.ReadDWord(L"RightClickBehavior", RightClickBehavior)) && !InRange(RightClickBehavior, 4))
        RightClickBehavior = 0;
    SetRecordSaveFilePath(counted(reg.ReadString(L"RecordSaveFilePath", text)) ? text : RecordSaveFilePath);
    counted(reg.ReadString(L"RecordSaveFileName", RecordSaveFileName));
    SetCameraImageSaveFilePath(counted(reg.ReadString(L"CameraImageSaveFilePath", text)) ? text
                                                                                         : CameraImageSaveFilePath);
    counted(reg.ReadString(L"CameraImageSaveFileName", CameraImageSaveFileName));
    counted(reg.ReadDWord(L"CameraImageSaveFileType", CameraImageSaveFileType));
    // These are stored as DWORDs but kept as bools. RecordSaveInputSetting is true only for
    // exactly 1; the two audio switches are true for any nonzero value.
    if (counted(reg.ReadDWord(L"RecordSaveInputSetting", value)))
        RecordSaveInputSetting = value == 1;
    if (counted(reg.ReadDWord(L"RecordAudioOnOff", value)))
        RecordAudioOnOff = value != 0;
    if (counted(reg.ReadDWord(L"RecordAudioAutoSelect", value)))
        RecordAudioAutoSelect = value != 0;
    // A stored empty name stays empty; only an absent one takes the first capture device.
    if (!counted(reg.ReadString(L"RecordAudioDevice", RecordAudioDevice)))
        GetRecordAudioDevice();
    if (counted(reg.ReadDWord(L"AutoClearScreen", value)))
        AutoClearScreen = value != 0 ? 1 : 0;
    reg.ReadDWord(L"LaunchMode", LaunchMode);

    // Overwrites the user key's InstallAfterCheckNo with the machine value; the field read into
    // InstallAfterCheckNoUser keeps what was read. A failed write marks the load incomplete.
    counted(reg.WriteString(L"InstallAfterCheckNo", InstallAfterCheckNoMachine));

    // Unlike the other clamps, a ScreenEnhanceMode outside 0 to 2 also marks the load incomplete.
    if (counted(reg.ReadDWord(L"ScreenEnhanceMode", ScreenEnhanceMode)) && !InRange(ScreenEnhanceMode, 2)) {
        ScreenEnhanceMode = 1;
        complete = FALSE;
    }
    if (counted(reg.ReadDWord(L"ToolBarOrientation", ToolBarOrientation)) && !InRange(ToolBarOrientation, 1))
        ToolBarOrientation = 0;
    counted(reg.ReadDWord(L"LastCheckedPrivacyStatementVersion", LastCheckedPrivacyStatementVersion));
    counted(reg.ReadDWord(L"LastReserachUsageSituationVersion", LastReserachUsageSituationVersion));
    counted(reg.ReadDWord(L"ReserachUsageSituation", ReserachUsageSituation));
    // Only a stored 1 stays 1; every other value becomes 0.
    if (counted(reg.ReadDWord(L"CameraAspectRatio", value)))
        CameraAspectRatio = value == 1 ? 1 : 0;
    // A failed commit of the batched writes also reports the load as incomplete.
    if (batch.Commit() != ERROR_SUCCESS)
        complete = FALSE;
    return complete;
}

BOOL CMgrSettingData::Save()
{
    if (!Registry)
        return FALSE;
    const CRegistryAccess& reg = *Registry;
    BOOL all = TRUE;
    // Every write is attempted even after one fails; the result is FALSE if any write or the
    // commit failed.
    auto check = [&all](BOOL written) {
        if (!written)
            all = FALSE;
    };
    // These clamps change the object itself. SaveFileType*, RightClickBehavior and
    // ScreenEnhanceMode are written without clamping.
    if (!InRange(ToolBarSize, 1))
        ToolBarSize = 1;
    if (!InRange(WhiteModeListPosition, 1))
        WhiteModeListPosition = 0;
    if (!InRange(SpotlightShape, 1))
        SpotlightShape = 0;
    if (!InRange(SaveInputSetting, 1))
        SaveInputSetting = 0;
    if (!InRange(ToolBarOrientation, 1))
        ToolBarOrientation = 0;
    // Asked before the batch, so that no device enumeration runs while the store is locked.
    const CString audioDevice = GetRecordAudioDevice();

    // One write of the store for the whole record, not one per value.
    platform::registry::WriteBatch batch;
    // Neither InstallAfterCheckNo, the two Last*Version values nor the window and toolbar
    // positions are written here.
    check(reg.WriteString(L"Language", Language));
    check(reg.WriteDWord(L"ToolBarSize", ToolBarSize));
    check(reg.WriteDWord(L"WhiteModeListPosition", WhiteModeListPosition));
    check(reg.WriteDWord(L"SpotlightShape", SpotlightShape));
    check(reg.WriteString(L"SaveFilePathAnnotation", SaveFilePathAnnotation));
    check(reg.WriteString(L"SaveFilePathWhiteBoard", SaveFilePathWhiteBoard));
    check(reg.WriteString(L"SaveFileNameAnnotation", SaveFileNameAnnotation));
    check(reg.WriteString(L"SaveFileNameWhiteBoard", SaveFileNameWhiteBoard));
    check(reg.WriteDWord(L"SaveFileTypeAnnotation", SaveFileTypeAnnotation));
    check(reg.WriteDWord(L"SaveFileTypeWhiteBoard", SaveFileTypeWhiteBoard));
    check(reg.WriteDWord(L"SaveInputSetting", SaveInputSetting));
    check(reg.WriteDWord(L"UseSlideshowTool", UseSlideshowTool));
    check(reg.WriteDWord(L"RightClickBehavior", RightClickBehavior));
    check(reg.WriteString(L"RecordSaveFilePath", RecordSaveFilePath));
    check(reg.WriteString(L"RecordSaveFileName", RecordSaveFileName));
    check(reg.WriteString(L"CameraImageSaveFilePath", CameraImageSaveFilePath));
    check(reg.WriteString(L"CameraImageSaveFileName", CameraImageSaveFileName));
    check(reg.WriteDWord(L"CameraImageSaveFileType", CameraImageSaveFileType));
    check(reg.WriteDWord(L"RecordSaveInputSetting", RecordSaveInputSetting ? 1 : 0));
    check(reg.WriteDWord(L"RecordAudioOnOff", RecordAudioOnOff ? 1 : 0));
    check(reg.WriteDWord(L"RecordAudioAutoSelect", RecordAudioAutoSelect ? 1 : 0));
    // Uses the value fetched before the batch, which may just have filled RecordAudioDevice from
    // the first capture device.
    check(reg.WriteString(L"RecordAudioDevice", audioDevice));
    check(reg.WriteDWord(L"AutoClearScreen", AutoClearScreen));
    check(reg.WriteDWord(L"LaunchMode", LaunchMode));
    check(reg.WriteDWord(L"ScreenEnhanceMode", ScreenEnhanceMode));
    check(reg.WriteDWord(L"ToolBarOrientation", ToolBarOrientation));
    // The stored value is reduced to 0 or 1, while the field keeps what Load read.
    check(reg.WriteDWord(L"ReserachUsageSituation", ReserachUsageSituation != 0 ? 1 : 0));
    check(reg.WriteDWord(L"CameraAspectRatio", CameraAspectRatio));
    check(batch.Commit() == ERROR_SUCCESS);
    return all;
}

BOOL CMgrSettingData::SaveWhiteBoardWindowRect(const RECT* rect, int variant)
{
    if (!Registry)
        return FALSE;
    // A null rect skips the store entirely, so only the variant can change.
    if (rect) {
        platform::registry::WriteBatch batch;
        // The chain stops at the first failed write and returns FALSE before Commit and before the
        // variant is recorded. Width and height are derived: left 100 and right 900 store a width
        // of 800.
        if (!Registry->WriteDWord(L"WhiteBoardWindowX", rect->left) ||
            !Registry->WriteDWord(L"WhiteBoardWindowY", rect->top) ||
            !Registry->WriteDWord(L"WhiteBoardWindowWidth", rect->right - rect->left) ||
            !Registry->WriteDWord(L"WhiteBoardWindowHeight", rect->bottom - rect->top) ||
            batch.Commit() != ERROR_SUCCESS)
            return FALSE;
    }
    // A negative variant leaves WhiteBoardDisplayVariant as it was; the variant is kept in memory
    // only.
    if (variant >= 0)
        WhiteBoardDisplayVariant = variant;
    return TRUE;
}

BOOL CMgrSettingData::SaveOfficeToolBarPosition(int x, int y)
{
    // The fields change before the Registry check, so memory holds the new position even when
    // FALSE is returned.
    OfficeToolBarPositionX = x;
    OfficeToolBarPositionY = y;
    if (!Registry)
        return FALSE;
    platform::registry::WriteBatch batch;
    // Both writes run before the results are combined, so a failed X still attempts Y.
    const BOOL wroteX = Registry->WriteDWord(L"OfficeToolBarPositionX", x);
    const BOOL wroteY = Registry->WriteDWord(L"OfficeToolBarPositionY", y);
    return wroteX && wroteY && batch.Commit() == ERROR_SUCCESS;
}

// A plain setter that always returns TRUE, as are the next four and SetRecordAudioDevice; only the
// folder setters add a rule.
BOOL CMgrSettingData::SetLanguage(CString value)
{
    Language = std::move(value);
    return TRUE;
}

BOOL CMgrSettingData::SetSaveFileNameAnnotation(CString value)
{
    SaveFileNameAnnotation = std::move(value);
    return TRUE;
}

BOOL CMgrSettingData::SetSaveFileNameWhiteBoard(CString value)
{
    SaveFileNameWhiteBoard = std::move(value);
    return TRUE;
}

BOOL CMgrSettingData::SetRecordSaveFileName(CString value)
{
    RecordSaveFileName = std::move(value);
    return TRUE;
}

BOOL CMgrSettingData::SetCameraImageSaveFileName(CString value)
{
    CameraImageSaveFileName = std::move(value);
    return TRUE;
}

BOOL CMgrSettingData::SetRecordAudioDevice(CString value)
{
    RecordAudioDevice = std::move(value);
    return TRUE;
}

// Takes value by copy, so callers such as Load may pass the field itself. An empty value is
// replaced by whatever GetDefaultSaveFolder puts into it.
BOOL CMgrSettingData::SetFolder(CString& field, CString value)
{
    if (value.IsEmpty())
        GetDefaultSaveFolder(value);
    field = std::move(value);
    return TRUE;
}

BOOL CMgrSettingData::SetSaveFilePathAnnotation(CString value)
{
    return SetFolder(SaveFilePathAnnotation, value);
}
BOOL CMgrSettingData::SetSaveFilePathWhiteBoard(CString value)
{
    return SetFolder(SaveFilePathWhiteBoard, value);
}
BOOL CMgrSettingData::SetRecordSaveFilePath(CString value)
{
    return SetFolder(RecordSaveFilePath, value);
}
BOOL CMgrSettingData::SetCameraImageSaveFilePath(CString value)
{
    return SetFolder(CameraImageSaveFilePath, value);
}

CString CMgrSettingData::GetRecordAudioDevice()
{
    // Enumeration runs only while the name is empty. The first device's name is kept, so later
    // calls skip enumerating; with no devices the name stays empty and the next call enumerates
    // again.
    if (RecordAudioDevice.IsEmpty()) {
        CArray<CDeviceAudioData> devices;
        EnumAudioInputDevices(&devices);
        if (devices.GetSize() > 0)
            RecordAudioDevice = devices[0].FriendlyName;
    }
    return RecordAudioDevice;
}

BOOL CMgrSettingData::LoadRecentFiles(CStringArray* files)
{
    if (!Registry || !files)
        return FALSE;
    CStringArray stored;
    if (!Registry->ReadRecentFiles(stored))
        return FALSE;
    // Appends to files without clearing it and drops entries of MAX_PATH characters or more; TRUE
    // comes back even when every entry was dropped.
    for (const CString& path : stored)
        if (path.GetLength() < MAX_PATH)
            files->Add(path);
    return TRUE;
}
