// The main dialog's answers to a slide show's begin (WM_APP+612) and end (WM_APP+7): hide or re-show its windows
// by UseSlideshowTool and the screen, and show or hide the slide-show bar. The shell's handlers call these with
// itself and its bar.
#pragma once

#include "platform/window/WinUser.h"

class CDlgSlideShow;
class IMainDialogServices;

inline constexpr UINT WM_SLIDESHOW_BEGIN = WM_APP + 612;
inline constexpr UINT WM_SLIDESHOW_END = WM_APP + 7;

LRESULT OnSlideShowBegin(IMainDialogServices& main, CDlgSlideShow& bar);
LRESULT OnSlideShowEnd(IMainDialogServices& main, CDlgSlideShow& bar);
void ShowSlideShowBar(CDlgSlideShow& bar, int showCommand);
