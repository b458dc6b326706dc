/*
 * Keeps the one application object in a file-level pointer: each constructor overwrites it, and a
 * destructor clears it only if it still points at that object. AfxWinMain decodes argv into the
 * shared argument list and builds the command line from it. It then runs InitInstance, followed by
 * either the message loop or ExitInstance. The AfxGet accessors read the same globals.
 */
#include "platform/window/AfxWinApp.h"

#include <vector>

#include "platform/base/StrConv.h"

namespace {
CWinApp* g_app = nullptr;
std::vector<std::wstring> g_args;
}  // namespace

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName ? appName : L"")
{
    g_app = this;
    m_hInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return m_nExitCode; }

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    // Pre-translation stops at the main window when one is set, and otherwise at the root owner of
    // the message's window.
    HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : ::GetAncestor(msg->hwnd, GA_ROOTOWNER);
    return CWnd::WalkPreTranslateTree(stop, msg);
}

int CWinApp::Run()
{
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // GetMessageW returns 0 only for WM_QUIT, whose wParam carries the PostQuitMessage code, so
    // ExitInstance can return it.
    m_nExitCode = static_cast<int>(msg.wParam);
    return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }
const std::vector<std::wstring>& AfxGetArguments() { return g_args; }

int AfxWinMain(int argc, char** argv)
{
    g_args.clear();
    std::wstring line;
    for (int i = 0; i < argc; ++i) {
        g_args.push_back(Utf8ToWide(argv[i] ? argv[i] : ""));
        if (i == 0)
            continue;
        if (!line.empty())
            line += L' ';
        const std::wstring& a = g_args.back();
        // Example: the arguments `a b` and `c` become the line `"a b" c`.
        line += a.find(L' ') != std::wstring::npos ? L"\"" + a + L"\"" : a;
    }
    CWinApp* app = AfxGetApp();
    // With no application object constructed, -1 is returned and m_lpCmdLine is left untouched.
    if (!app)
        return -1;
    app->m_lpCmdLine = CString(line);
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
