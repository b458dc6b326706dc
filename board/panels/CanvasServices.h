// What the screen tools need of a drawing surface: its two-finger gesture state and the strokes a magnifier
// draws for input device 0. The canvas implements it; tests use a recording stand-in.
#pragma once

#include "platform/window/WinUser.h"

class CDIB;

class ICanvasServices {
public:
    virtual ~ICanvasServices() = default;
    // 0 idle; 8, 10 and 13 are the two-finger gestures (zoom, pan, rotate) during which overlays ignore input.
    virtual int GetGestureState() const = 0;
    // A stroke of an input device at points in the canvas window's client coordinates.
    virtual void BeginStroke(int device, POINT point, int flag) = 0;
    virtual void ContinueStroke(int device, POINT point) = 0;
    virtual void EndStroke(int device, POINT point) = 0;
    // The annotation layer (32-bit, premultiplied) in the canvas window's client coordinates; null without one.
    virtual CDIB* GetLayer() { return nullptr; }
    // Repaints the canvas at once, as its WM_PAINT handling does.
    virtual void OnPaint() {}
    // The canvas window (null without one).
    virtual HWND GetCanvasWindow() const { return nullptr; }
};

// True while the canvas runs a two-finger gesture.
inline bool IsTwoFingerGesture(const ICanvasServices* canvas)
{
    if (!canvas)
        return false;
    const int state = canvas->GetGestureState();
    return state == 8 || state == 10 || state == 13;
}
