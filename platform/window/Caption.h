// The caption and frame the layer draws for top-level windows with WS_CAPTION (internal to the layer).
#pragma once

#include "platform/window/WinUser.h"

namespace platform::window::detail {

inline constexpr int kCaptionHeight = 23;  // the caption row inside the top border
inline constexpr int kCaptionTextInset = 8;
inline constexpr COLORREF kCaptionFace = 0x00FFFFFF;
inline constexpr COLORREF kCaptionOutline = 0x00AAAAAA;
inline constexpr COLORREF kCaptionText = 0x00000000;
inline constexpr COLORREF kCaptionTextInactive = 0x00999999;

// Draws the frame and caption of a visible or hidden top-level window with a caption; nothing for others. Takes
// the window lock itself: never call it with the lock held.
void PaintCaption(HWND hwnd);

}  // namespace platform::window::detail
