// What the tooltip control does beyond keeping its tools: it shows a tool's text when the pointer rests over the
// tool (the mouse messages its owner relays), sizes itself to the text, keeps on the screen, paints itself and
// pops after a while or on a press. Used by the control's window procedure (Controls.cpp) only.
#pragma once

#include <string>
#include <vector>

#include "platform/window/WinUser.h"

namespace platform::window::detail {

// A tool as the hover logic sees it.
struct TipToolView {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{0, 0, 0, 0};
    const std::wstring* text = nullptr;
};

// Handles the messages that concern showing: TTM_RELAYEVENT, TTM_UPDATE, TTM_POP, TTM_SETDELAYTIME, WM_TIMER,
// WM_PAINT and WM_NCDESTROY. `handled` is false for every other message. `active` is TTM_ACTIVATE's state.
LRESULT TipHoverMessage(HWND tip, UINT msg, WPARAM wp, LPARAM lp, const std::vector<TipToolView>& tools, bool active,
                        int maxWidth, bool& handled);
// Sizes the tooltip to its window text (a tracked tooltip shown with TTM_TRACKACTIVATE).
void TipFitToText(HWND tip, int maxWidth);

}  // namespace platform::window::detail
