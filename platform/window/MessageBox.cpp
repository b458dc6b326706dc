// The system message box: a real dialog window (class "#32770") with a static text and the buttons of its type,
// shown modally. Its answer comes from the scripted responder or answer queue; without a script, the person at a
// real display answers, and a headless run takes the default button and reports the box on standard error.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/base/StrConv.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Display.h"
#include "platform/window/Testing.h"
#include "platform/window/Backend.h"
#include "platform/window/WindowCore.h"

namespace platform::window::testing {
namespace {
std::mutex g_mx;
MessageBoxResponder g_responder;
std::deque<int> g_answers;
std::vector<MessageBoxRecord> g_log;
}  // namespace

void SetMessageBoxResponder(MessageBoxResponder responder)
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_responder = std::move(responder);
}

void PushMessageBoxAnswer(int id)
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_answers.push_back(id);
}

std::vector<MessageBoxRecord> MessageBoxLog()
{
    std::lock_guard<std::mutex> lock(g_mx);
    return g_log;
}

void ClearMessageBoxLog()
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_log.clear();
}

void ResetMessageBoxSeams()
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_responder = nullptr;
    g_answers.clear();
    g_log.clear();
}

}  // namespace platform::window::testing

using namespace platform::window::testing;

namespace {

constexpr UINT kAskScript = WM_USER + 0x3F0;
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

struct BoxButton {
    int id;
    const wchar_t* text;
};

std::vector<BoxButton> ButtonsOf(UINT type)
{
    std::vector<BoxButton> b;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: b = {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: b = {{IDABORT, L"&Abort"}, {IDRETRY, L"&Retry"}, {IDIGNORE, L"&Ignore"}}; break;
    case MB_YESNOCANCEL: b = {{IDYES, L"&Yes"}, {IDNO, L"&No"}, {IDCANCEL, L"Cancel"}}; break;
    case MB_YESNO: b = {{IDYES, L"&Yes"}, {IDNO, L"&No"}}; break;
    case MB_RETRYCANCEL: b = {{IDRETRY, L"&Retry"}, {IDCANCEL, L"Cancel"}}; break;
    case MB_CANCELTRYCONTINUE: b = {{IDCANCEL, L"Cancel"}, {IDTRYAGAIN, L"&Try Again"}, {IDCONTINUE, L"&Continue"}}; break;
    default: b = {{IDOK, L"OK"}}; break;
    }
    if (type & MB_HELP)
        b.push_back({IDHELP, L"Help"});
    return b;
}

bool HasCancel(UINT type)
{
    const UINT t = type & MB_TYPEMASK;
    return t == MB_OK || t == MB_OKCANCEL || t == MB_YESNOCANCEL || t == MB_RETRYCANCEL || t == MB_CANCELTRYCONTINUE;
}

std::wstring TextOf(HWND h)
{
    const int n = GetWindowTextLengthW(h);
    std::wstring t(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(h, t.data(), n + 1);
    t.resize(static_cast<size_t>(n));
    return t;
}

MessageBoxRecord Describe(HWND box)
{
    MessageBoxRecord r;
    r.box = box;
    r.owner = GetWindow(box, GW_OWNER);
    r.caption = TextOf(box);
    r.text = TextOf(GetDlgItem(box, kTextId));
    r.type = static_cast<UINT>(GetWindowLongPtrW(box, DWLP_USER));
    r.exStyle = static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE));
    GetWindowRect(box, &r.rect);
    for (const auto& b : ButtonsOf(r.type))
        if (HWND bh = GetDlgItem(box, b.id))
            r.buttons.emplace_back(b.id, TextOf(bh));
    return r;
}

int DefaultButton(UINT type)
{
    const auto b = ButtonsOf(type);
    const size_t i = std::min<size_t>((type & MB_DEFMASK) >> 8, b.size() - 1);
    return b[i].id;
}

INT_PTR BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM)
{
    const UINT type = static_cast<UINT>(GetWindowLongPtrW(h, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case kAskScript: {
        MessageBoxRecord rec = Describe(h);
        MessageBoxResponder responder;
        int answer = 0;
        bool scripted = false;
        {
            std::lock_guard<std::mutex> lock(g_mx);
            responder = g_responder;
            if (!responder && !g_answers.empty()) {
                answer = g_answers.front();
                g_answers.pop_front();
                scripted = true;
            }
        }
        if (responder) {
            answer = responder(rec);
        } else if (!scripted && platform::window::detail::ActiveBackend()) {
            return TRUE;  // on a real display the person at it answers with the box's buttons
        } else if (!scripted) {
            answer = DefaultButton(type);
            std::fprintf(stderr, "[message box] %s: %s -> %d\n", WideToUtf8(rec.caption).c_str(),
                         WideToUtf8(rec.text).c_str(), answer);
        }
        // The answer presses a button of the box, as the user would.
        if (HWND b = GetDlgItem(h, answer))
            SendMessageW(b, BM_CLICK, 0, 0);
        else
            EndDialog(h, answer);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        if (GetDlgItem(h, id) || (id == IDCANCEL && HasCancel(type))) {
            // A box without a Cancel button cannot be closed with Escape; OK-only boxes answer IDOK.
            EndDialog(h, id == IDCANCEL && (type & MB_TYPEMASK) == MB_OK ? IDOK : id);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::wstring body = text ? text : L"";
    const std::wstring title = caption ? caption : L"Error";
    if (owner)
        owner = GetAncestor(owner, GA_ROOT);
    const auto buttons = ButtonsOf(type);
    const bool rtl = (type & MB_RTLREADING) != 0;

    HMONITOR mon = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                         : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi;
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(mon, &mi);
    const int areaW = mi.rcWork.right - mi.rcWork.left, areaH = mi.rcWork.bottom - mi.rcWork.top;
    // The text in the font its static draws with: its own width up to half the work area, then wrapped there
    // (long words too), as many lines high as that takes. Buttons 75 x 23 with 6 pixels between.
    const bool icon = (type & MB_ICONMASK) != 0;
    const int limit = std::max(200, areaW / 2);
    int textW = 0, textH = 16;
    if (HDC dc = GetDC(nullptr)) {
        RECT one{0, 0, limit, 0};
        DrawTextW(dc, body.c_str(), -1, &one, DT_CALCRECT | DT_LEFT);
        textW = std::min<int>(one.right - one.left, limit);
        RECT wrapped{0, 0, std::max(textW, 1), 0};
        DrawTextW(dc, body.c_str(), -1, &wrapped, DT_CALCRECT | DT_LEFT | DT_WORDBREAK);
        textH = std::max<int>(16, wrapped.bottom - wrapped.top);
        ReleaseDC(nullptr, dc);
    }
    const int buttonsW = static_cast<int>(buttons.size()) * 81 - 6;
    const int chromeH = 24 + 23 + 24;
    // A text taller than the screen keeps the buttons on it; the rest of the text is cut.
    textH = std::min(textH, std::max(16, areaH - chromeH - 40));
    // The static insets its text by 2 pixels across and 1 down.
    const int clientW = std::max({textW + 4 + (icon ? 42 : 0) + 24, buttonsW + 24, 160});
    const int clientH = std::max(textH + 2, icon ? 32 : 0) + chromeH;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    if (type & MB_TOPMOST)
        exStyle |= WS_EX_TOPMOST;
    if (rtl)
        exStyle |= WS_EX_RTLREADING | WS_EX_RIGHT;
    RECT r{0, 0, clientW, clientH};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - w) / 2;
    const int y = mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - h) / 2;

    HWND box = CreateWindowExW(exStyle, L"#32770", title.c_str(), style, x, y, w, h, owner, nullptr, nullptr, nullptr);
    if (!box)
        return 0;
    SetWindowLongPtrW(box, DWLP_USER, static_cast<LONG_PTR>(type));
    const int textX = 12 + (icon ? 42 : 0);
    if (icon)
        CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_ICON, 12, 12, 32, 32, box,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(kIconId)), nullptr, nullptr);
    CreateWindowExW(rtl ? (WS_EX_RTLREADING | WS_EX_RIGHT) : 0, L"Static", body.c_str(),
                    WS_CHILD | WS_VISIBLE | ((type & MB_RIGHT) ? SS_RIGHT : SS_LEFT), textX, 12, clientW - textX - 12,
                    textH + 2, box, reinterpret_cast<HMENU>(static_cast<intptr_t>(kTextId)), nullptr,
                    nullptr);
    const int def = DefaultButton(type);
    int bx = clientW - 12 - buttonsW;
    for (const auto& b : buttons) {
        CreateWindowExW(0, L"Button", b.text,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx,
                        clientH - 12 - 23, 75, 23, box, reinterpret_cast<HMENU>(static_cast<intptr_t>(b.id)), nullptr,
                        nullptr);
        bx += 81;
    }
    SetWindowLongPtrW(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&BoxProc));
    // Showing the box activates it (the CBT hook sees HCBT_ACTIVATE); then the scripted user answers.
    ShowWindow(box, SW_SHOWNORMAL);
    if (HWND b = GetDlgItem(box, def))
        SetFocus(b);
    PostMessageW(box, kAskScript, 0, 0);
    MessageBoxRecord rec = Describe(box);
    const INT_PTR result = platform::window::RunModalDialog(box);
    rec = IsWindow(box) ? Describe(box) : rec;
    rec.result = static_cast<int>(result);
    if (IsWindow(box))
        DestroyWindow(box);
    {
        std::lock_guard<std::mutex> lock(g_mx);
        g_log.push_back(rec);
    }
    return static_cast<int>(result);
}
