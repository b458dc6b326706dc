// CSLW300App: slwboard's application object. InitInstance runs the whole program: settings and texts, the
// checks that may stop it, the single-instance hand-over, and the main dialog's modal run.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/window/SingleInstance.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrCommandLineInfo.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "board/slideshow/PresentationEvents.h"
#include "platform/window/AfxWinApp.h"

class CSLW300Dlg;
class CGAUsageSituation;

class CSLW300App : public CWinAppEx, public CAppMessageBox {
public:
    // Where InitInstance stopped.
    enum class Outcome { NotRun, DebugMessage, StartFailure, Unsupported, HandedOver, MissingFiles, Ran };

    CSLW300App();
    ~CSLW300App() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    BOOL CheckRequiredFiles();
    // The files the Linux install ships below the program folder; later parts add theirs.
    static std::vector<CString> RequiredFiles();
    static BOOL IsDwmCompositionEnabled();
    static BOOL IsTabletMode();
    static void ReadPenHoldSettings(BOOL* enabled, int* holdTime);
    static void ReadTouchHoldSettings(BOOL* enabled, int* holdTime);
    BOOL OpenWithShell(const CString& path);
    // The main dialog of the run (null outside it), for the hand-over listener and tests.
    CSLW300Dlg* GetMainDialogObject() const { return m_pDialog; }
    // The session ends (a signal, on any thread): the main dialog ends without questions as soon as it exists.
    void RequestEndSession();

    // Seams: the program folder (empty: the executable's), the runtime folder of the lock and socket (empty: the
    // user's), and a hook run with the dialog just before its modal run (tests drive the dialog from it).
    CString m_strProgramFolderOverride;
    std::filesystem::path m_runtimeFolder;
    void (*m_pfnBeforeModal)(CSLW300Dlg* dialog) = nullptr;

    CMgrCommandLineInfo m_cmdInfo;
    CMgrSettingData m_settings;
    CMgrLanguage m_language;
    CMgrRecentData m_recent{&m_settings};
    // The usage-statistics collector of the run: made with the application object, so its sender runs from the
    // start; it queues nothing unless the user agreed to the survey, and it sends what is queued when it goes.
    std::unique_ptr<CGAUsageSituation> m_pUsage;
    // The presentation program's events (none on Linux unless a provider is installed).
    CPowerPointEventLink m_presentationLink;
    int m_nMediaPlayerVersion = 10;
    float m_fSystemRating = 0.0f;
    bool m_bComInitialized = false;
    Outcome m_outcome = Outcome::NotRun;
    CSingleInstance m_instance;

private:
    void SetEndSessionTarget(HWND window);

    CSLW300Dlg* m_pDialog = nullptr;
    std::mutex m_endMutex;
    HWND m_hEndTarget = nullptr;
    bool m_bEndRequested = false;
};
