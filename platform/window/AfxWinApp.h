// CWinApp: the one application object. AfxWinMain runs it: InitInstance, then the message loop (Run) when
// InitInstance succeeds, and ExitInstance at the end.
#pragma once

#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/window/AfxWnd.h"

class CWinApp {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop of the user-interface thread; returns ExitInstance's code after WM_QUIT.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CString m_pszAppName;
    CString m_lpCmdLine;  // the arguments after the program name, each quoted when it holds a space
    int m_nExitCode = 0;
};

class CWinAppEx : public CWinApp {
public:
    using CWinApp::CWinApp;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// Runs the application object: records the command line, InitInstance, then Run or ExitInstance.
int AfxWinMain(int argc, char** argv);
// The arguments the program was started with (UTF-8 decoded), program name first.
const std::vector<std::wstring>& AfxGetArguments();
