// The popup that flashes the new mode or the result of an action (annotation, mouse, whiteboard, clear screen,
// capture complete) over its background picture. The main dialog places, shows and hides it.
#pragma once

#include "board/panels/DlgToolBoxBase.h"

#include "platform/base/GdiplusTypes.h"

class CDlgNotify : public CDlgToolBoxBase {
public:
    static constexpr int kBackgroundPicture = 963;
    static constexpr int kDefaultWidth = 230;
    static constexpr int kDefaultHeight = 180;

    CDlgNotify();
    ~CDlgNotify() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override;

    // Stores the kind (1..5 show a text and an icon) and draws it at the popup size.
    void SetKind(int kind);
    // The text and icon boxes for the popup size; FALSE when both are absent.
    BOOL GetLayoutRects(Gdiplus::RectF* text, Gdiplus::RectF* icon) const;

    int m_bCreated = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nKind = 0;
    Gdiplus::Bitmap* m_pBackground = nullptr;  // in m_arrResources
};
