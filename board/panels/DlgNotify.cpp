/*
 * Draws a transparent layered popup whose content is chosen by an integer kind. It first stretches
 * the background picture over the whole layer. For kinds found in a small lookup table it then
 * draws a centred caption and, below it, an icon. OnInitDialog loads the background and takes the
 * popup size from it, or falls back to the class defaults. SetKind stores the kind and, once the
 * window exists, resizes the layer and redraws it. The background is registered with AddResource,
 * so the destructor only drops the pointer.
 */
#include "board/panels/DlgNotify.h"

#include <memory>

#include "board/panels/PanelText.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"

using namespace Gdiplus;

namespace {

struct NotifyKind {
    int kind;
    TextId text;
    int icon;
};

// Each entry pairs a kind with its caption's text id and its icon's picture id; a kind not listed
// here gets no caption and no icon.
constexpr NotifyKind kKinds[] = {
    {1, 476, 888}, {2, 93, 889}, {3, 475, 887}, {4, 100, 890}, {5, 496, 256},
};

const NotifyKind* FindKind(int kind)
{
    for (const NotifyKind& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

}  // namespace

CDlgNotify::CDlgNotify() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

CDlgNotify::~CDlgNotify() { m_pBackground = nullptr; }

BOOL CDlgNotify::OnInitDialog()
{
    CDlgToolBoxBase::OnInitDialog();
    Bitmap* back = nullptr;
    // On failure any bitmap handed back is deleted in the else branch; only a bitmap passed to
    // AddResource is kept.
    if (LoadPngResource(kBackgroundPicture, &back) && back) {
        m_pBackground = back;
        AddResource(kBackgroundPicture, back);
        m_nWidth = static_cast<int>(back->GetWidth());
        m_nHeight = static_cast<int>(back->GetHeight());
    } else {
        delete back;
        m_nWidth = kDefaultWidth;
        m_nHeight = kDefaultHeight;
    }
    m_bCreated = 1;
    return TRUE;
}

void CDlgNotify::OnOK() {}

void CDlgNotify::OnCancel() {}

void CDlgNotify::OnButtonCommand(COMMAND_DATA* command) { ForwardCommand(command); }

void CDlgNotify::SetKind(int kind)
{
    m_nKind = kind;
    // Without a window the kind is just stored and nothing is drawn.
    if (!m_hWnd)
        return;
    ResizeLayer(m_nWidth, m_nHeight);
    DrawLayer(&m_dibLayer);
    UpdateLayered();
}

BOOL CDlgNotify::GetLayoutRects(RectF* text, RectF* icon) const
{
    if (!text && !icon)
        return FALSE;
    // Example at the default 230 x 180: the text box is (30, 25, 170, 61) and the icon box is (75,
    // 93, 80, 80).
    const REAL width = static_cast<REAL>(m_nWidth);
    const REAL height = static_cast<REAL>(m_nHeight);
    if (text)
        *text = RectF(30, 25, width - 60, 61);
    if (icon)
        *icon = RectF((width - 80) / 2, height - 87, 80, 80);
    return TRUE;
}

void CDlgNotify::DrawLayer(CDIB* layer)
{
    Graphics g(layer->m_hDC);
    g.Clear(Color(0, 0, 0, 0));
    if (m_pBackground)
        g.DrawImage(m_pBackground, 0, 0, layer->m_nWidth, layer->m_nHeight);
    RectF textBox;
    RectF iconBox;
    GetLayoutRects(&textBox, &iconBox);
    if (const NotifyKind* kind = FindKind(m_nKind)) {
        const CString text = PanelText(kind->text);
        if (!text.IsEmpty()) {
            HDC screen = ::GetDC(nullptr);
            const int dpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
            if (screen)
                ::ReleaseDC(nullptr, screen);
            // The font is a third of the text box height converted from pixels to points. Example:
            // 61 / 3 * 72 / 96 = 15.25 pt at 96 dpi.
            const REAL points = textBox.Height / 3 * 72.0f / static_cast<REAL>(dpiY > 0 ? dpiY : 96);
            CString face;
            if (const CMgrLanguage* language = GetUiLanguage())
                face = language->FaceName;
            FontFamily family(face);
            // Falls back to the generic sans-serif family when the UI language's face name is not
            // installed.
            const FontFamily* use = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
            Font font(use, points, FontStyleRegular, UnitPoint);
            StringFormat format;
            format.SetAlignment(StringAlignmentCenter);
            format.SetLineAlignment(StringAlignmentCenter);
            SolidBrush brush{Color(0xFE121212)};
            g.DrawString(text, text.GetLength(), &font, textBox, &format, &brush);
        }
        Bitmap* icon = nullptr;
        if (LoadPngResource(kind->icon, &icon) && icon)
            g.DrawImage(icon, iconBox);
        // The icon is loaded and deleted on each redraw; unlike the background it is not kept.
        delete icon;
    }
    CDlgToolBoxBase::DrawLayer(layer);
}
