/*
 * Provides the drop-down list used by the panels. CToolBoxListBox paints each entry itself, with
 * highlight colours when the entry is selected and white otherwise, and with bold text in the UI
 * language's face, sized from the item height and centred vertically. CToolBoxComboBox is a dialog
 * that keeps its own copy of the item records and fills its list box from them. It keeps the list
 * box filling the client area and posts the chosen entry's data to the parent together with its
 * own window handle. It also posts a notice when it loses activation.
 */
#include "board/panels/ToolBoxComboBox.h"

#include "board/panels/PanelTypes.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/AfxDataExchange.h"

using namespace Gdiplus;

namespace {

// A COLORREF keeps red in the low byte, while a GDI+ ARGB wants red in bits 16 to 23, so the
// channels are moved and alpha is set to FF: RGB(0x10,0x20,0x30) becomes 0xFF102030.
ARGB Opaque(COLORREF c)
{
    return 0xFF000000u | (static_cast<ARGB>(GetRValue(c)) << 16) | (static_cast<ARGB>(GetGValue(c)) << 8) |
           GetBValue(c);
}

}  // namespace

void CToolBoxListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis || dis->CtlType != ODT_LISTBOX || !dis->hDC)
        return;
    const RECT& rc = dis->rcItem;
    CString text;
    // An item id outside the list, such as -1 on an empty list, leaves the text empty, so only the
    // background is painted.
    if (static_cast<int>(dis->itemID) >= 0 && static_cast<int>(dis->itemID) < GetCount())
        GetText(static_cast<int>(dis->itemID), text);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const ARGB back = selected ? Opaque(::GetSysColor(COLOR_HIGHLIGHT)) : 0xFFFFFFFFu;
    const ARGB fore = selected ? Opaque(::GetSysColor(COLOR_HIGHLIGHTTEXT)) : Opaque(::GetTextColor(dis->hDC));
    Graphics g(dis->hDC);
    SolidBrush backBrush{Color(back)};
    g.FillRectangle(&backBrush, static_cast<INT>(rc.left), static_cast<INT>(rc.top),
                    static_cast<INT>(rc.right - rc.left), static_cast<INT>(rc.bottom - rc.top));
    if (text.IsEmpty())
        return;
    const int height = rc.bottom - rc.top;
    const int dpiY = ::GetDeviceCaps(dis->hDC, LOGPIXELSY);
    // Points are height times 72 over dpi, halved; for example, a 24-pixel item at 96 dpi gets 9
    // pt. A dpi that is not positive falls back to 96.
    const REAL points = static_cast<REAL>(height) * 72.0f / static_cast<REAL>(dpiY > 0 ? dpiY : 96) * 0.5f;
    CString face;
    if (const CMgrLanguage* language = GetUiLanguage())
        face = language->FaceName;
    FontFamily family(face);
    // When no language is set or its face is not installed, the generic sans-serif family is used
    // instead.
    const FontFamily* use = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
    Font font(use, points, FontStyleBold, UnitPoint);
    RectF measured;
    g.MeasureString(text, text.GetLength(), &font, PointF(0, 0), &measured);
    SolidBrush textBrush{Color(fore)};
    // The measured height centres the text vertically; it starts at the rectangle's left edge with
    // no padding.
    const REAL top = static_cast<REAL>(rc.top) + static_cast<REAL>(height) / 2 - measured.Height / 2;
    g.DrawString(text, text.GetLength(), &font, PointF(static_cast<REAL>(rc.left), top), &textBrush);
}

CToolBoxComboBox::CToolBoxComboBox() : CDialog(IDD_DROPDOWN_LIST, nullptr) {}

CToolBoxComboBox::~CToolBoxComboBox()
{
    m_arrItems.RemoveAll();
}

BOOL CToolBoxComboBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CToolBoxComboBox::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DROPDOWN_LIST, m_listBox);
}

BOOL CToolBoxComboBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_DROPDOWN_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
        OnListSelChange();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CToolBoxComboBox::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_listBox.m_hWnd)
        m_listBox.MoveWindow(0, 0, cx, cy);
}

void CToolBoxComboBox::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    // Losing activation is reported to the parent by a posted message; the dialog itself stays
    // open.
    if (state == WA_INACTIVE)
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_DROPDOWN_INACTIVE, 0, 0);
}

void CToolBoxComboBox::SetItems(CToolBoxComboDataArray* items, int value)
{
    if (!items)
        return;
    // Passing the dialog's own array skips the copy and only refills the list.
    if (items != &m_arrItems) {
        m_arrItems.RemoveAll();
        m_arrItems.Copy(*items);
    }
    FillList(value);
}

void CToolBoxComboBox::FillList(int value)
{
    // Until the list box window exists nothing is shown, but a copy made by SetItems is kept for a
    // later fill.
    if (!m_listBox.m_hWnd)
        return;
    m_listBox.ResetContent();
    // Item data is stored at the index that AddString returns. With no matching value, the first
    // entry is selected.
    int selection = 0;
    for (INT_PTR i = 0; i < m_arrItems.GetSize(); ++i) {
        const int index = m_listBox.AddString(m_arrItems[i].strText);
        m_listBox.SetItemData(index, static_cast<DWORD_PTR>(static_cast<INT_PTR>(m_arrItems[i].nItemData)));
        if (m_arrItems[i].nItemData == value)
            selection = index;  // the last match wins
    }
    m_listBox.SetCurSel(selection);
}

void CToolBoxComboBox::SelectItem(int value)
{
    if (!m_listBox.m_hWnd)
        return;
    // The first record with the value is found, and then its text is looked up. A missing value
    // selects and scrolls to entry 0.
    int index = LB_ERR;
    for (INT_PTR i = 0; i < m_arrItems.GetSize(); ++i) {
        if (m_arrItems[i].nItemData == value) {
            index = m_listBox.FindStringExact(-1, m_arrItems[i].strText);
            break;
        }
    }
    if (index < 0)
        index = 0;
    m_listBox.SetCurSel(index);
    m_listBox.SetTopIndex(index);
}

void CToolBoxComboBox::OnListSelChange()
{
    const int selection = m_listBox.GetCurSel();
    // With no selection nothing is posted; otherwise WPARAM carries this window's handle so an
    // owner can tell its drop-downs apart.
    if (selection < 0)
        return;
    const auto data = static_cast<int>(static_cast<INT_PTR>(m_listBox.GetItemData(selection)));
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_DROPDOWN_CHOSEN, reinterpret_cast<WPARAM>(m_hWnd), static_cast<LPARAM>(data));
}
