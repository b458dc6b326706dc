// What the tool box's sub-panels share: loading a button's pictures at both sizes (the pressed picture is the
// icon's id + 1) and taking the pressed look off the tool box's buttons when a sub-panel is hidden.
#pragma once

#include "board/panels/DlgToolBoxBase.h"

// Loads and registers the icon, its pressed picture and an optional disabled one (0: none, which also goes to
// pIcon2) into the layout of one size; the layout takes the icon's size.
void LoadSubPanelButton(CDlgToolBoxBase& panel, CButtonInfo& info, int size, int icon, int disabled = 0);

// A loaded picture registered with the panel, or null.
Gdiplus::Bitmap* LoadPanelPicture(CDlgToolBoxBase& panel, int id);

// The common WM_SHOWWINDOW step of the pen-settings and formatting panels: hidden while the main dialog exists,
// the tool box's Pen Settings and Formatting buttons lose their pressed look.
void ResetPanelButtonsWhenHidden(BOOL show);
