// What the camera window needs of its drawing canvas (the canvas of the camera picture): its window, its page
// size and layers, whether its page holds a drawing, and the few calls that end or clear the drawing input.
// The canvas implements it; the main dialog hands it out, tests use a stand-in.
#pragma once

#include "platform/window/WinUser.h"

class CWnd;
class CDIB;

class ICameraCanvas {
public:
    virtual ~ICameraCanvas() = default;
    // The canvas window: a layered pop-up owned by the camera window, placed over the picture in screen pixels.
    virtual CWnd* GetWindow() = 0;
    virtual void GetPageSize(int* width, int* height) const = 0;
    // Stores the page size and colour depth and rebuilds the layers at that size.
    virtual void SetPageSize(int width, int height, int bitsPerPixel) = 0;
    // The window's layer at the size the canvas is shown at.
    virtual void ResizeLayer(int width, int height) = 0;
    // The current page holds no object; the drawing changed since it was last saved or cleared.
    virtual BOOL IsPageEmpty() const = 0;
    virtual BOOL IsModified() const = 0;
    // While nonzero, pen downs start no stroke on this canvas.
    virtual int GetStrokesSuspended() const = 0;
    virtual void SetStrokesSuspended(int suspended) = 0;
    // Removes all pages and adds one empty page.
    virtual void ResetDocument() = 0;
    virtual void EndEditing(BOOL keepObjects) = 0;
    virtual void CloseEditMenuFor(int device) = 0;
    virtual void CommitTextInput() = 0;
    virtual BOOL HasSelection() const = 0;
    virtual void ClearSelection() = 0;
    // Re-renders everything at the next paint.
    virtual void RedrawAll() = 0;
    // Drawing mode: the canvas takes pen input (TRUE) or lets it through to the picture (FALSE).
    virtual void SetTakesInput(BOOL takes) = 0;
    // Draws the current page into `target` (32 bits, premultiplied) at `viewScale` target pixels per page pixel.
    virtual void RenderPage(CDIB* target, float viewScale)
    {
        (void)target;
        (void)viewScale;
    }
    // Strokes the camera window routes to the canvas while the canvas lets the pointer through (the enlarge-area
    // tool in Pan/Tilt): a point in the canvas's client coordinates.
    virtual void BeginStroke(int device, POINT point) { (void)device, (void)point; }
    virtual void ContinueStroke(int device, POINT point) { (void)device, (void)point; }
    virtual void EndStroke(int device, POINT point) { (void)device, (void)point; }
    virtual BOOL IsStrokeInProgress(int device) const { (void)device; return FALSE; }
};
