/*
 * Implements the application object. The constructor creates the usage collector, and InitInstance
 * walks the start-up steps in a fixed order, recording in m_outcome where it stopped. Settings are
 * loaded before the language file because they name it, and the language is installed before any
 * message box so every box is translated. The main dialog exists only inside one block of
 * InitInstance; each callback it receives points back at this object, and the hand-over target is
 * cleared before the block ends. RequestEndSession and SetEndSessionTarget share a mutex, so an
 * end request that arrives before the dialog's window exists is posted once the window is set.
 */
#include "board/app/SLW300App.h"
#include "board/options/GAUsageSituation.h"
#include "platform/system/ShellOpen.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/app/SLW300Dlg.h"
#include "board/services/DefaultSaveFolder.h"
#include "board/services/MediaPlayerVersion.h"
#include "board/services/ObjectClipboardFormat.h"
#include "board/services/RegistryAccess.h"
#include "board/services/UiLanguage.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"
#include "platform/window/DisplayPresence.h"
#include "platform/window/OsVersion.h"

extern char** environ;

namespace {

// Answers from the compile target, not from the running machine: any x86-64 build reports true.
bool IsX64Processor()
{
#if defined(__x86_64__) || defined(_M_X64)
    return true;
#else
    return false;
#endif
}

CString Text(const CMgrLanguage& language, TextId id)
{
    return GetLangText(language, id);
}

// A DWORD under HKCU, or `fallback` when the key or value cannot be read.
int ReadUserDWord(LPCWSTR key, LPCWSTR name, int fallback)
{
    int value = fallback;
    if (!CRegistryAccess(HKEY_CURRENT_USER, key).ReadDWord(name, value))
        return fallback;
    return value;
}

}  // namespace

// The collector gets a pointer to m_settings, which is declared before m_pUsage in the class and
// is therefore constructed first.
CSLW300App::CSLW300App() : m_pUsage(std::make_unique<CGAUsageSituation>(&m_settings)) {}

CSLW300App::~CSLW300App()
{
    // The single-instance lock is given up before the collector's flush below, which may take up
    // to 15 s.
    m_instance.Release();
    // Sends what the run queued (for at most 15 s) before the process ends.
    m_pUsage.reset();
}

std::vector<CString> CSLW300App::RequiredFiles()
{
    // Paths are relative to the program folder; CheckRequiredFiles joins each one to that folder
    // and skips empty names.
    return {CString(L"languages/languageEN.ini"), CString(L"resources/png")};
}

BOOL CSLW300App::CheckRequiredFiles()
{
    // A test override wins; otherwise the executable's folder is used. When neither yields a
    // folder, the check passes, so a run whose folder cannot be found is not stopped here.
    CString folder = m_strProgramFolderOverride;
    if (folder.IsEmpty() && !GetModuleFolder(folder))
        return TRUE;
    if (folder.IsEmpty())
        return TRUE;
    BOOL ok = TRUE;
    for (const CString& name : RequiredFiles()) {
        if (name.IsEmpty())
            continue;
        // Exactly one slash joins the parts: folder "/opt/slw" and name "resources/png" give
        // "/opt/slw/resources/png", and a folder that already ends in '/' gets no second slash.
        const std::wstring full = folder.Str() + (folder.Str().back() == L'/' ? L"" : L"/") + name.Str();
        struct stat st;
        // A full path of 260 or more characters counts as missing, just like one that stat cannot
        // find. The loop keeps going so that every file is checked, and any single failure makes
        // the result FALSE.
        if (full.size() >= 260 || ::stat(WideToUtf8(full).c_str(), &st) != 0)
            ok = FALSE;
    }
    return ok;
}

BOOL CSLW300App::IsDwmCompositionEnabled()
{
    return platform::window::IsCompositingManagerRunning() ? TRUE : FALSE;
}

BOOL CSLW300App::IsTabletMode()
{
    // Any non-zero TabletMode counts as tablet mode; a key or value that cannot be read counts as
    // 0.
    return ReadUserDWord(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ImmersiveShell", L"TabletMode", 0) != 0;
}

void CSLW300App::ReadPenHoldSettings(BOOL* enabled, int* holdTime)
{
    const LPCWSTR key = L"Software\\Microsoft\\Wisp\\Pen\\SysEventParameters";
    *enabled = TRUE;
    *holdTime = 1000;
    // -1 means "not stored", which keeps the defaults above. A stored HoldMode of 1 enables hold;
    // any other stored value disables it.
    const int mode = ReadUserDWord(key, L"HoldMode", -1);
    if (mode != -1)
        *enabled = mode == 1;
    // The hold time is the wait plus 200 ms: a WaitTime of 800 gives 1000.
    const int wait = ReadUserDWord(key, L"WaitTime", -1);
    if (wait != -1)
        *holdTime = wait + 200;
}

void CSLW300App::ReadTouchHoldSettings(BOOL* enabled, int* holdTime)
{
    const LPCWSTR key = L"Software\\Microsoft\\Wisp\\Touch";
    *enabled = TRUE;
    *holdTime = 1000;
    const int mode = ReadUserDWord(key, L"TouchMode_Hold", -1);
    if (mode != -1)
        *enabled = mode == 1;
    // The stored value counts tens of milliseconds: 80 gives 80 * 10 + 200 = 1000 ms.
    const int time = ReadUserDWord(key, L"TouchModeN_HoldTime_BeforeAnimation", -1);
    if (time != -1)
        *holdTime = time * 10 + 200;
}

BOOL CSLW300App::OpenWithShell(const CString& path)
{
    // The desktop's opener, given the path as one argument (never through a shell) in the file's folder.
    const std::string file = WideToUtf8(path.Str());
    // The folder is the part before the last '/': "/home/u/a.pdf" gives "/home/u". A path with no
    // slash, or whose only slash is the first character, passes no folder.
    const size_t slash = file.rfind('/');
    const std::wstring folder = slash != std::string::npos && slash > 0 ? Utf8ToWide(file.substr(0, slash)) : L"";
    if (!platform::shell::OpenWithDefaultApplication(path, folder.empty() ? nullptr : folder.c_str()))
        return FALSE;
    // Compares the last four characters in lower case: "Clip.AVI" gives ".avi". A path shorter
    // than four characters gives an empty extension and is added to the recent list.
    std::string ext = file.size() >= 4 ? file.substr(file.size() - 4) : std::string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool avi = ext == ".avi";
    // Only a file that opened successfully and is not .avi enters the recent list.
    if (!avi)
        m_recent.Add(path);
    return TRUE;
}

void CSLW300App::RequestEndSession()
{
    // The flag is set under the lock, so SetEndSessionTarget either sees it or is already holding
    // the target this post goes to. Without the lock, a request arriving between its assignment
    // and its check could be lost.
    std::lock_guard<std::mutex> lock(m_endMutex);
    m_bEndRequested = true;
    if (m_hEndTarget)
        ::PostMessageW(m_hEndTarget, WM_ENDSESSION, TRUE, 0);
}

void CSLW300App::SetEndSessionTarget(HWND window)
{
    std::lock_guard<std::mutex> lock(m_endMutex);
    m_hEndTarget = window;
    // A request that came before the window existed is delivered now. Clearing the target with
    // null never posts.
    if (window && m_bEndRequested)
        ::PostMessageW(window, WM_ENDSESSION, TRUE, 0);
}

BOOL CSLW300App::InitInstance()
{
    // 2. The user's locale for text, the C locale for numbers.
    std::setlocale(LC_ALL, "");
    // Numbers are formatted and parsed with '.' as the decimal separator, whatever the user's
    // locale is.
    std::setlocale(LC_NUMERIC, "C");
    // 6.
    std::vector<std::string> args{"slwboard"};
    // argv[0] is fixed to the program name; each argument after the first is converted to UTF-8
    // for the parser.
    for (size_t i = 1; i < AfxGetArguments().size(); ++i)
        args.push_back(WideToUtf8(AfxGetArguments()[i]));
    std::vector<const char*> argv;
    for (auto& a : args)
        argv.push_back(a.c_str());
    ParseCommandLine(m_cmdInfo, static_cast<int>(argv.size()), argv.data());
    // 7.
    const int os = GetOSVersionCode();
    // Stops on codes below 501, and on 501 or 600 in an x86-64 build. The message is shown only
    // after the language is loaded.
    const bool unsupported = os < 501 || ((os == 501 || os == 600) && IsX64Processor());
    // 9.-10.
    CString saveFolder;
    GetDefaultSaveFolder(saveFolder, nullptr);
    // The first run of this version writes the settings once, so that the user's file exists from the start.
    HKEY key = nullptr;
    // The key is opened only to test whether it exists; if it is absent, this counts as the first
    // run.
    const bool firstRun = RegOpenKeyExW(HKEY_CURRENT_USER, SLW_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS;
    if (key)
        RegCloseKey(key);
    // Order matters: Load reads after MigrateOldVersion has run, and Save (first run only) writes
    // the values Load produced.
    m_settings.MigrateOldVersion();
    m_settings.Load();
    if (firstRun)
        m_settings.Save();
    m_recent.Load();
    // 11.-13.
    if (!m_language.LoadLanguageFile(m_settings.Language.Str().c_str()))
        m_language.LoadDefaultTexts();
    // The language file named in the settings was loaded just above, falling back to built-in
    // texts. The texts and button captions are installed before any of the message boxes below.
    SetUiLanguage(&m_language);
    LoadMessageBoxButtonCaptions(m_language);
    // 14.
    if (m_cmdInfo.DebugMessageId > 0) {
        // A debug message from the command line is shown and stops the run before the system
        // check, so it appears even on an unsupported system.
        m_outcome = Outcome::DebugMessage;
        ShowMessageBox(nullptr, Text(m_language, m_cmdInfo.DebugMessageId).Str().c_str(), MB_ICONERROR, 0);
        return FALSE;
    }
    if (unsupported) {
        m_outcome = Outcome::Unsupported;
        ShowMessageBox(nullptr, Text(m_language, 3).Str().c_str(), MB_ICONWARNING, 0);
        return FALSE;
    }
    // 15.-16.
    if (!m_instance.Acquire(m_runtimeFolder)) {
        // Without an error, the lock is held by a running instance. That instance is asked to come
        // to the front, or to open the given path, and this run stops.
        m_outcome = Outcome::HandedOver;
        if (m_instance.Error())
            return FALSE;
        const CString path = m_cmdInfo.GetLongFileName();
        if (path.IsEmpty())
            CSingleInstance::SendRequest(m_runtimeFolder, CSingleInstance::Request::Front, path);
        else
            CSingleInstance::SendRequest(m_runtimeFolder, CSingleInstance::Request::Path, path);
        return FALSE;
    }
    // 17.
    if (!CheckRequiredFiles()) {
        m_outcome = Outcome::MissingFiles;
        ShowMessageBox(nullptr, Text(m_language, 218).Str().c_str(), MB_ICONERROR | MB_TOPMOST, 0);
        return FALSE;
    }
    RegisterObjectClipboardFormat();
    // 18. Without a presentation program the program runs without show events.
    m_presentationLink.Connect(nullptr);
    // 19.
    int version = 10;
    // A failed query keeps 10.
    m_nMediaPlayerVersion = GetMediaPlayerVersion(version) ? version : 10;
    // 20.
    MainDialogContext context;
    context.settings = &m_settings;
    context.language = &m_language;
    context.recent = &m_recent;
    context.messageBox = this;
    context.usage = m_pUsage.get();
    {
        CSLW300Dlg dialog(context);
        m_pDialog = &dialog;
        m_pMainWnd = &dialog;
        dialog.m_nMediaPlayerVersion = m_nMediaPlayerVersion;
        CenterWindowOnToolBoxMonitor = [&dialog](HWND w) { return dialog.CenterWindowOnToolBoxMonitor(w); };
        // No hand-over target is set until the dialog's window exists; m_pfnWindowCreated sets it
        // from OnInitDialog and clears it on destruction.
        m_instance.SetTarget(nullptr);
        dialog.m_pfnOpenWithShell = [this](const CString& p) { return OpenWithShell(p); };
        dialog.m_pfnWindowCreated = [this](HWND h) { m_instance.SetTarget(h); };
        dialog.m_pfnEndSessionTarget = [this](HWND h) { SetEndSessionTarget(h); };
        dialog.m_pPresentationLink = &m_presentationLink;
        if (m_pfnBeforeModal)
            m_pfnBeforeModal(&dialog);
        // Blocks for the whole modal run of the dialog.
        dialog.RunWithDocument(m_cmdInfo.GetLongFileName());
        m_instance.SetTarget(nullptr);
        CenterWindowOnToolBoxMonitor = nullptr;
        m_pMainWnd = nullptr;
        m_pDialog = nullptr;
    }
    m_outcome = Outcome::Ran;
    // The result is FALSE in every case; only m_outcome tells a completed run apart from an early
    // stop.
    return FALSE;
}

int CSLW300App::ExitInstance()
{
    // The presentation link is disconnected before the lock is released; the destructor releases
    // the lock once more.
    m_presentationLink.Disconnect();
    m_instance.Release();
    return CWinAppEx::ExitInstance();
}
