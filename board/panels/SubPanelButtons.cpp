/*
 * Loads PNG resources for sub-panel buttons and registers each loaded bitmap with the panel
 * through AddResource. A sub-panel that is being hidden asks the main dialog to reset the tool box
 * buttons.
 */
#include "board/panels/SubPanelButtons.h"

#include "board/panels/MainDialogServices.h"
#include "board/services/ImageFiles.h"
#include "platform/gdi/Gdiplus.h"

Gdiplus::Bitmap* LoadPanelPicture(CDlgToolBoxBase& panel, int id)
{
    if (id <= 0)
        return nullptr;
    Gdiplus::Bitmap* bitmap = nullptr;
    if (!LoadPngResource(id, &bitmap) || !bitmap)
        return nullptr;
    // A failed load returns null without registering anything; a loaded bitmap is handed to the
    // panel's resources.
    panel.AddResource(static_cast<UINT>(id), bitmap);
    return bitmap;
}

void LoadSubPanelButton(CDlgToolBoxBase& panel, CButtonInfo& info, int size, int icon, int disabled)
{
    BUTTON_LAYOUT& layout = info.m_layout[size];
    layout.pIcon = LoadPanelPicture(panel, icon);
    if (layout.pIcon)
        layout.size = SIZE{static_cast<LONG>(layout.pIcon->GetWidth()), static_cast<LONG>(layout.pIcon->GetHeight())};
    // Only a nonzero disabled id touches pDisabledIcon and pIcon2; with 0 both keep whatever the
    // layout already held.
    if (disabled) {
        layout.pDisabledIcon = LoadPanelPicture(panel, disabled);
        layout.pIcon2 = layout.pDisabledIcon;
    }
    layout.pPressedIcon = LoadPanelPicture(panel, icon + 1);
}

void ResetPanelButtonsWhenHidden(BOOL show)
{
    if (show)
        return;
    if (IMainDialogServices* main = GetMainDialog())
        main->ResetPanelButtons();
}
