/*
 * Provides the program's own implementations behind the three seam interfaces, along with the
 * accessors that choose between them. Each accessor returns the object last passed to its setter,
 * or a function-local static default when none is set; setting null goes back to the default. The
 * pointers are atomic, so a worker thread's call always sees a whole pointer. Any object passed in
 * must outlive every call that can reach it.
 */
#include "board/slideshow/SlideShowSeams.h"

#include <atomic>

#include "platform/window/WinUser.h"
#include "slwshow/SlideShowExports.h"

namespace {

// slwboard links libslwshow.so at load time, as it linked the library by ordinal.
class LinkedLibrary : public ISlideShowLibrary {
public:
    int GetOfficeVersionCore() override { return ::GetOfficeVersionCore(); }
    int SlideShowControlCore(int command, int pointerType, COLORREF color) override
    {
        return ::SlideShowControlCore(command, pointerType, color);
    }
};

class NoSlwLang : public ISlwLang {
public:
    void Ordinal1() override {}
    void Ordinal2() override {}
    void Ordinal4(int) override {}
};

// Until the layer types keys for other programs, the key goes to the foreground window as its key message.
class ForegroundKeys : public IKeyboardInput {
public:
    // Returns 1 when the message was posted and 0 otherwise. A 0, for example when there is no
    // foreground window, makes SendEscapeKey retry.
    UINT SendKey(WORD virtualKey, WORD scanCode, DWORD flags) override
    {
        HWND target = GetForegroundWindow();
        if (!target)
            return 0;
        const bool up = (flags & KEYEVENTF_KEYUP) != 0;
        // This builds the keyboard message's lParam: repeat count 1, scan code in bits 16 to 23,
        // extended flag in bit 24, and for a release the previous-state and transition bits 30 and
        // 31. For Esc (scan 0x01, extended), the press gives 0x01010001 and the release gives
        // 0xC1010001.
        LPARAM l = 1 | (static_cast<LPARAM>(scanCode) << 16);
        if (flags & KEYEVENTF_EXTENDEDKEY)
            l |= 1 << 24;
        if (up)
            l |= static_cast<LPARAM>(0xC0000000u);
        return PostMessageW(target, up ? WM_KEYUP : WM_KEYDOWN, virtualKey, l) ? 1 : 0;
    }
};

// Null means that the accessor's default is used.
std::atomic<ISlideShowLibrary*> g_library{nullptr};
std::atomic<ISlwLang*> g_lang{nullptr};
std::atomic<IKeyboardInput*> g_keys{nullptr};

}  // namespace

ISlideShowLibrary& SlideShowLibrary()
{
    static LinkedLibrary linked;
    ISlideShowLibrary* l = g_library.load();
    return l ? *l : linked;
}

void SetSlideShowLibrary(ISlideShowLibrary* library) { g_library = library; }

ISlwLang& SlwLang()
{
    static NoSlwLang none;
    ISlwLang* l = g_lang.load();
    return l ? *l : none;
}

void SetSlwLang(ISlwLang* lang) { g_lang = lang; }

IKeyboardInput& KeyboardInput()
{
    static ForegroundKeys keys;
    IKeyboardInput* k = g_keys.load();
    return k ? *k : keys;
}

void SetKeyboardInput(IKeyboardInput* input) { g_keys = input; }
