#include "platform/window/DisplayWindows.h"

#include <map>
#include <mutex>

#include "platform/base/StrConv.h"
#include "platform/window/Backend.h"

namespace platform::window {
namespace {

struct Aliases {
    std::mutex mx;
    std::map<std::wstring, DisplayWindowMatcher> byClass;
};

Aliases& A()
{
    static Aliases a;
    return a;
}

}  // namespace

void SetDisplayWindowClass(const std::wstring& className, DisplayWindowMatcher matcher)
{
    auto& a = A();
    std::lock_guard<std::mutex> lock(a.mx);
    if (matcher)
        a.byClass[className] = std::move(matcher);
    else
        a.byClass.erase(className);
}

bool DisplayWindowsAvailable() { return detail::ActiveBackend() != nullptr; }

std::vector<DisplayWindow> DisplayWindows()
{
    detail::Backend* b = detail::ActiveBackend();
    return b ? b->ForeignTopLevelWindows() : std::vector<DisplayWindow>{};
}

namespace detail {

// FindWindowExW's search among other programs' windows: the topmost one the class's matcher accepts (a class
// with no matcher of ours is the class part of WM_CLASS), after `childAfter` when that is such a window, with the
// title when one is asked for.
HWND FindDisplayWindow(LPCWSTR className, LPCWSTR windowName, HWND childAfter)
{
    if (!className && !windowName)
        return nullptr;
    DisplayWindowMatcher matcher;
    if (className) {
        auto& a = A();
        std::lock_guard<std::mutex> lock(a.mx);
        auto it = a.byClass.find(className);
        if (it != a.byClass.end()) {
            matcher = it->second;
        } else {
            matcher = [cls = std::wstring(className)](const DisplayWindow& w, const std::vector<DisplayWindow>&) {
                return Utf8ToWide(w.klass) == cls;
            };
        }
    }
    const std::vector<DisplayWindow> all = DisplayWindows();
    const unsigned long after = ForeignWindowOf(childAfter);
    bool passed = after == 0;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!passed) {
            passed = it->id == after;
            continue;
        }
        if (windowName && Utf8ToWide(it->title) != windowName)
            continue;
        if (!matcher || matcher(*it, all))
            return ForeignWindowHandle(it->id);
    }
    return nullptr;
}

// WindowFromPoint's part where none of our windows is: the topmost of the other programs' windows holding the
// point.
HWND DisplayWindowFromPoint(POINT pt)
{
    const std::vector<DisplayWindow> all = DisplayWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (PtInRect(&it->rect, pt))
            return ForeignWindowHandle(it->id);
    }
    return nullptr;
}

BOOL DisplayWindowRect(HWND h, RECT* rect)
{
    const unsigned long window = ForeignWindowOf(h);
    Backend* b = ActiveBackend();
    return window && b && rect && b->ForeignWindowRect(window, rect) ? TRUE : FALSE;
}

}  // namespace detail
}  // namespace platform::window
