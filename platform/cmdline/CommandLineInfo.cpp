/*
 * Turns argv into a CCommandLineInfo. ParseCommandLine skips argv[0], decides for each argument
 * whether it is a switch, strips the switch character, and hands the argument to ParseParam.
 * ParseParam sorts it into a shell command, a flag or a file name and then calls ParseLast, which
 * acts only on the final argument.
 */
#include "platform/cmdline/CommandLineInfo.h"

#include "platform/base/StrConv.h"

#include <string_view>
#include <sys/stat.h>

namespace {

// A leading '-' is always a switch. A leading '/' is one only when no further '/' follows and
// nothing exists at that path. For example, /p is a switch unless a file /p exists, while
// /home/a.txt never is. An empty argument is not a switch.
bool IsSwitch(const char* arg)
{
    if (arg[0] == '-')
        return true;
    if (arg[0] != '/')
        return false;
    struct stat st {};
    return std::string_view(arg + 1).find('/') == std::string_view::npos && ::lstat(arg, &st) != 0;
}

} // namespace

void CCommandLineInfo::ParseParam(const wchar_t* param, BOOL flag, BOOL last)
{
    if (flag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(last);
}

void CCommandLineInfo::ParseParamFlag(const wchar_t* param)
{
    // Names compare case-insensitively, and an unrecognised switch changes nothing.
    const CString p(param ? param : L"");
    if (p.CompareNoCase(L"pt") == 0) {
        m_nShellCommand = FilePrintTo;
    } else if (p.CompareNoCase(L"p") == 0) {
        m_nShellCommand = FilePrint;
    } else if (p.CompareNoCase(L"Register") == 0 || p.CompareNoCase(L"Regserver") == 0) {
        m_nShellCommand = AppRegister;
    } else if (p.CompareNoCase(L"RegisterPerUser") == 0 || p.CompareNoCase(L"RegserverPerUser") == 0) {
        m_nShellCommand = AppRegister;
        m_bRegisterPerUser = TRUE;
    } else if (p.CompareNoCase(L"Unregister") == 0 || p.CompareNoCase(L"Unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (p.CompareNoCase(L"UnregisterPerUser") == 0 || p.CompareNoCase(L"UnregserverPerUser") == 0) {
        m_nShellCommand = AppUnregister;
        m_bRegisterPerUser = TRUE;
    } else if (p.CompareNoCase(L"dde") == 0) {
        m_nShellCommand = FileDDE;
    } else if (p.CompareNoCase(L"Embedding") == 0) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (p.CompareNoCase(L"Automation") == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(const wchar_t* param)
{
    const wchar_t* p = param ? param : L"";
    // The first plain argument becomes the file name. Only under FilePrintTo do the next three
    // fill printer, driver and port in turn; any further arguments are dropped.
    if (m_strFileName.IsEmpty())
        m_strFileName = p;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = p;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = p;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = p;
}

void CCommandLineInfo::ParseLast(BOOL last)
{
    // A file name given while the command is still FileNew turns it into FileOpen, as for "prog
    // a.txt" when no switch changed the command.
    if (last && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    // Recomputed at the end, so the splash shows only when neither Embedding nor Automation was
    // given.
    if (last)
        m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // A null entry is treated as an empty argument.
        const char* arg = argv[i] ? argv[i] : "";
        std::wstring param = Utf8ToWide(arg);
        const bool flag = IsSwitch(arg);
        // Removes the '-' or '/' so that, for example, "/Embedding" compares as "Embedding".
        if (flag)
            param.erase(0, 1);
        // last is TRUE only for argv[argc - 1], so ParseLast takes effect once.
        info.ParseParam(param.c_str(), flag ? TRUE : FALSE, i == argc - 1 ? TRUE : FALSE);
    }
}
