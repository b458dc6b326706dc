// The class library's command-line object and the application's parsing loop that feeds it.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CCommandLineInfo {
  public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        RestartByRestartManager,
        FileNothing = -1
    };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // Called once per argument. `flag` is set for a switch, whose leading '/' or '-' is already removed;
    // `last` for the final argument. Handles the standard switches and takes the first plain argument as the file.
    virtual void ParseParam(const wchar_t* param, BOOL flag, BOOL last);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    BOOL m_bRegisterPerUser = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

  protected:
    void ParseParamFlag(const wchar_t* param);
    void ParseParamNotFlag(const wchar_t* param);
    void ParseLast(BOOL last);
};

// The application's parsing loop: every argument after the program name goes to `info.ParseParam`, a leading
// '-' or '/' making it a switch. Here '/' also starts every absolute path, so an argument that begins with '/'
// is a switch only when it holds no second '/' and names nothing that exists ("/DEBUGUI" is a switch,
// "/home/user/a.slw" a file). Arguments are taken as UTF-8.
void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv);
