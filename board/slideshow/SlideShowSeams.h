// What the slide-show code calls outside slwboard: slwshow's two functions, slwlang's ordinals and the keyboard
// input that ends a show. Each stands behind an interface so tests replace it; null restores the program's own.
#pragma once

#include "platform/base/WinTypes.h"

class ISlideShowLibrary {
public:
    virtual ~ISlideShowLibrary() = default;
    virtual int GetOfficeVersionCore() = 0;
    virtual int SlideShowControlCore(int command, int pointerType, COLORREF color) = 0;
};

// slwlang: the program calls ordinal 1 at a show's start, 2 at its end and 4 around pointer and colour commands.
// Linux has no such library; the program's own answer does nothing.
class ISlwLang {
public:
    virtual ~ISlwLang() = default;
    virtual void Ordinal1() = 0;
    virtual void Ordinal2() = 0;
    virtual void Ordinal4(int value) = 0;
};

// One key press or release for the foreground window (SendInput's keyboard input): the number of inputs taken.
class IKeyboardInput {
public:
    virtual ~IKeyboardInput() = default;
    virtual UINT SendKey(WORD virtualKey, WORD scanCode, DWORD flags) = 0;
};

#ifndef KEYEVENTF_EXTENDEDKEY
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#endif

ISlideShowLibrary& SlideShowLibrary();
void SetSlideShowLibrary(ISlideShowLibrary* library);
ISlwLang& SlwLang();
void SetSlwLang(ISlwLang* lang);
IKeyboardInput& KeyboardInput();
void SetKeyboardInput(IKeyboardInput* input);
