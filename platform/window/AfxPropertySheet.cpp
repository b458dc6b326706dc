/*
 * Builds a property sheet on the dialog layer from a private tab control, registered under the
 * common-control class name, and a sheet whose dialog template is laid out at DoModal time.
 * DoModal sizes the tab control to the largest page template, adds OK, Cancel and Apply, registers
 * the template and runs the dialog; OnInitDialog subclasses the tab control, fills it with page
 * captions and shows the start page. A click or arrow key on the tabs sends TCN_SELCHANGING, which
 * the sheet answers with the active page's OnKillActive, then TCN_SELCHANGE, on which
 * SetActivePage creates or shows the new page over the tab body. OK and Apply call OnApply on each
 * page that has a window.
 */
#include "platform/window/AfxPropertySheet.h"

#include <algorithm>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"

namespace {

// ---- the tab control ----------------------------------------------------------------------------------------

constexpr int kTabHeight = 22;

// State of one tab control, stored in its GWLP_USERDATA: item texts in order, the selected index
// (-1 while there are none) and the font from WM_SETFONT, which the control never deletes.
struct TabData {
    std::vector<std::wstring> items;
    int cur = -1;
    HFONT font = nullptr;
};

TabData* DataOf(HWND h) { return reinterpret_cast<TabData*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

// Tab positions are measured from the texts on every call: tabs sit side by side from x=2, each as
// wide as its text plus 16 and at least 40, e.g. texts 30 and 60 pixels wide give 2..42 and
// 42..118, from y=2 to kTabHeight.
std::vector<RECT> ItemRects(HWND h, const TabData& d)
{
    std::vector<RECT> rects;
    HDC dc = GetDC(h);
    HGDIOBJ old = d.font ? SelectObject(dc, d.font) : nullptr;
    int x = 2;
    for (const auto& text : d.items) {
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        const int width = std::max<int>(size.cx + 16, 40);
        rects.push_back(RECT{x, 2, x + width, kTabHeight});
        x += width;
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(h, dc);
    return rects;
}

// Selects `item` as the user does: the parent may refuse in TCN_SELCHANGING and hears TCN_SELCHANGE.
void SelectByUser(HWND h, TabData* d, int item)
{
    // An out-of-range index or the tab already selected sends no notification at all.
    if (item < 0 || item >= static_cast<int>(d->items.size()) || item == d->cur)
        return;
    HWND parent = GetParent(h);
    NMHDR hdr;
    hdr.hwndFrom = h;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    hdr.code = TCN_SELCHANGING;
    // A nonzero reply to TCN_SELCHANGING vetoes the change and the selection stays.
    if (parent && SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)))
        return;
    d->cur = item;
    InvalidateRect(h, nullptr, TRUE);
    hdr.code = TCN_SELCHANGE;
    if (parent)
        SendMessageW(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

void PaintTabs(HWND h, TabData* d)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client;
    GetClientRect(h, &client);
    // The brushes are made for each paint and deleted before EndPaint.
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    // The body belongs to the page that lies on it; only the tab row and the frame are drawn.
    RECT row{client.left, client.top, client.right, kTabHeight - 1};
    FillRect(dc, &row, face);
    RECT body{client.left, kTabHeight - 1, client.right, client.bottom};
    FrameRect(dc, &body, edge);
    HGDIOBJ old = d->font ? SelectObject(dc, d->font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    const auto rects = ItemRects(h, *d);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        const bool selected = static_cast<int>(i) == d->cur;
        if (selected) {
            // The selected tab rises 2 pixels and reaches 1 lower so it stands out of the row and
            // over the body's top edge.
            r.top -= 2;
            r.bottom += 1;
        }
        FillRect(dc, &r, selected ? white : face);
        RECT frame = r;
        if (selected)
            frame.bottom -= 1;
        FrameRect(dc, &frame, edge);
        if (selected) {
            // The white strip wipes the frame line under the selected tab so the tab joins the
            // body.
            RECT gap{r.left + 1, r.bottom - 2, r.right - 1, r.bottom};
            FillRect(dc, &gap, white);
        }
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, d->items[i].c_str(), static_cast<int>(d->items[i].size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (old)
        SelectObject(dc, old);
    DeleteObject(face);
    DeleteObject(edge);
    DeleteObject(white);
    EndPaint(h, &ps);
}

LRESULT TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // The data is null before WM_NCCREATE and after WM_NCDESTROY, which is why other messages fall
    // to DefWindowProcW without it.
    TabData* d = DataOf(h);
    switch (msg) {
    case WM_NCCREATE:
        // TRUE lets window creation go on.
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new TabData));
        return TRUE;
    case WM_NCDESTROY:
        delete d;
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        return 0;
    default:
        break;
    }
    if (!d)
        return DefWindowProcW(h, msg, wp, lp);
    const int count = static_cast<int>(d->items.size());
    switch (msg) {
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_GETCURSEL:
        return d->cur;
    // Changes the selection without notifications and returns the previous index, or -1 for an
    // index outside the items.
    case TCM_SETCURSEL: {
        const int item = static_cast<int>(wp);
        if (item < 0 || item >= count)
            return -1;
        const int was = d->cur;
        d->cur = item;
        InvalidateRect(h, nullptr, TRUE);
        return was;
    }
    case TCM_INSERTITEMW:
    case TCM_SETITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lp);
        // A missing item, an unset TCIF_TEXT or a null text all give an empty string.
        std::wstring text = item && (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : L"";
        int at = static_cast<int>(wp);
        if (msg == TCM_SETITEMW) {
            if (at < 0 || at >= count)
                return FALSE;
            d->items[static_cast<size_t>(at)] = text;
        } else {
            // The position is clamped to 0..count, so -1 inserts at the front and a large value at
            // the end. The first item becomes selected; an insert at or before the selected tab
            // moves the index so the same tab stays selected, e.g. cur=1, insert at 0 gives cur=2.
            at = std::clamp(at, 0, count);
            d->items.insert(d->items.begin() + at, text);
            if (d->cur < 0)
                d->cur = 0;
            else if (at <= d->cur && count > 0)
                ++d->cur;
        }
        InvalidateRect(h, nullptr, TRUE);
        // Insert answers with the index the item went to, set with TRUE.
        return msg == TCM_SETITEMW ? TRUE : at;
    }
    case TCM_GETITEMRECT: {
        const int item = static_cast<int>(wp);
        if (item < 0 || item >= count || !lp)
            return FALSE;
        *reinterpret_cast<RECT*>(lp) = ItemRects(h, *d)[static_cast<size_t>(item)];
        return TRUE;
    }
    case WM_SETFONT:
        d->font = reinterpret_cast<HFONT>(wp);
        if (lp)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d->font);
    case WM_LBUTTONDOWN: {
        // The coordinates pass through short so negative values keep their sign.
        const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        const auto rects = ItemRects(h, *d);
        for (size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(&rects[i], pt))
                SelectByUser(h, d, static_cast<int>(i));
        if (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP)
            SetFocus(h);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_LEFT)
            SelectByUser(h, d, d->cur - 1);
        else if (wp == VK_RIGHT)
            SelectByUser(h, d, d->cur + 1);
        return 0;
    // Asking for the arrow keys makes the dialog manager deliver them to WM_KEYDOWN instead of
    // moving focus.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_PAINT:
        PaintTabs(h, d);
        return 0;
    case WM_ERASEBKGND:
        // Erasing is skipped because painting fills the tab row itself and the body belongs to the
        // page.
        return 1;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

void RegisterTabClass()
{
    // Registered once per process; the result of RegisterClassExW is not checked.
    static const bool done = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = TabProc;
        wc.lpszClassName = WC_TABCONTROLW;
        RegisterClassExW(&wc);
        return true;
    }();
    (void)done;
}

// Ids run from 0x7E00 to 0x7EFF and repeat every 256 calls: the first and the 257th both give
// 0x7E00.
UINT NextSheetTemplateId()
{
    static UINT next = 0;
    return 0x7E00 + (next++ % 0x100);
}

}  // namespace

// ---- CTabCtrl -----------------------------------------------------------------------------------------------

int CTabCtrl::GetItemCount() const { return static_cast<int>(::SendMessageW(m_hWnd, TCM_GETITEMCOUNT, 0, 0)); }
int CTabCtrl::GetCurSel() const { return static_cast<int>(::SendMessageW(m_hWnd, TCM_GETCURSEL, 0, 0)); }
int CTabCtrl::SetCurSel(int item) { return static_cast<int>(::SendMessageW(m_hWnd, TCM_SETCURSEL, static_cast<WPARAM>(item), 0)); }

BOOL CTabCtrl::InsertItem(int item, LPCWSTR text)
{
    TCITEMW it;
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(text);
    // Success is any non-negative reply, the index the item went to.
    return ::SendMessageW(m_hWnd, TCM_INSERTITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)) >= 0;
}

BOOL CTabCtrl::SetItemText(int item, LPCWSTR text)
{
    TCITEMW it;
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(::SendMessageW(m_hWnd, TCM_SETITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

BOOL CTabCtrl::GetItemRect(int item, LPRECT rect) const
{
    return static_cast<BOOL>(::SendMessageW(m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

// ---- pages --------------------------------------------------------------------------------------------------

CMFCPropertyPage::CMFCPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId, nullptr), m_nCaptionId(captionId)
{
    m_psp.dwFlags = PSP_HASHELP;
}

// ---- the sheet ----------------------------------------------------------------------------------------------

CMFCPropertySheet::CMFCPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : CDialog(0, parent), m_strCaption(caption ? caption : L"")
{
    // Before the sheet runs, both nStartPage and m_nActive hold the start page.
    m_psh.nStartPage = selectPage;
    m_psh.dwFlags = PSH_HASHELP;
    m_nActive = static_cast<int>(selectPage);
    // The tab class must exist before DoModal's template creates the control.
    RegisterTabClass();
}

CMFCPropertySheet::~CMFCPropertySheet() = default;

void CMFCPropertySheet::AddPage(CMFCPropertyPage* page)
{
    if (!page)
        return;
    page->m_pSheet = this;
    m_pages.push_back(page);
    // Pages added while the sheet runs get their tab here; before that, OnInitDialog adds all
    // tabs. The caption comes from the page's registered template.
    if (m_tab.m_hWnd) {
        platform::window::DialogTemplateDesc desc;
        platform::window::FindDialogTemplate(page->m_nTemplateId, desc);
        m_tab.InsertItem(m_tab.GetItemCount(), desc.caption.c_str());
    }
}

CMFCPropertyPage* CMFCPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CMFCPropertySheet::GetPageIndex(const CMFCPropertyPage* page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return static_cast<int>(i);
    return -1;
}

// The tab control's rectangle in sheet coordinates, less 2 on the sides and bottom for its frame
// and kTabHeight+1 at the top for the tab row.
RECT CMFCPropertySheet::PageArea() const
{
    RECT r{0, 0, 0, 0};
    if (!m_tab.m_hWnd)
        return r;
    m_tab.GetWindowRect(&r);
    ScreenToClient(&r);
    r.left += 2;
    r.top += kTabHeight + 1;
    r.right -= 2;
    r.bottom -= 2;
    return r;
}

BOOL CMFCPropertySheet::SetActivePage(int index)
{
    CMFCPropertyPage* page = GetPage(index);
    if (!page)
        return FALSE;
    // Before the sheet has a window the index is only recorded for OnInitDialog.
    if (!m_hWnd) {
        m_nActive = index;
        m_psh.nStartPage = static_cast<UINT>(index);
        return TRUE;
    }
    CMFCPropertyPage* current = GetActivePage();
    // The leaving page hears OnKillActive and is hidden; its answer is not checked here, since
    // vetoes arrive through TCN_SELCHANGING in OnNotify.
    if (current && current != page && current->m_hWnd) {
        current->OnKillActive();
        current->ShowWindow(SW_HIDE);
    }
    if (!page->m_hWnd) {
        page->m_pSheet = this;
        // A page gets its window, a child of the sheet, the first time it is shown.
        if (!page->Create(page->m_nTemplateId, this))
            return FALSE;
    }
    const RECT area = PageArea();
    // The page covers the tab control's body.
    page->SetWindowPos(&CWnd::wndTop, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOACTIVATE);
    m_nActive = index;
    // SetCurSel sends no notifications, so this does not come back through OnNotify.
    m_tab.SetCurSel(index);
    page->ShowWindow(SW_SHOW);
    // The page and its controls paint over what the page before it left on the sheet.
    ::InvalidateRect(page->m_hWnd, nullptr, TRUE);
    for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::InvalidateRect(child, nullptr, TRUE);
    page->OnSetActive();
    return TRUE;
}

INT_PTR CMFCPropertySheet::DoModal()
{
    using platform::window::DialogItemDesc;
    using platform::window::DialogTemplateDesc;
    // Pages start at 100 by 60 dialog units and grow to the largest registered page template.
    short pageCx = 100, pageCy = 60;
    for (CMFCPropertyPage* page : m_pages) {
        DialogTemplateDesc desc;
        if (platform::window::FindDialogTemplate(page->m_nTemplateId, desc)) {
            pageCx = std::max(pageCx, desc.cx);
            pageCy = std::max(pageCy, desc.cy);
        }
    }
    DialogTemplateDesc sheet;
    sheet.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    sheet.caption = static_cast<LPCWSTR>(m_strCaption);
    // Worked layout: pages of 200 by 120 give a tab control of 204 by 136, a sheet 212 wide and
    // 4+136+4+14+6=164 tall, with buttons at y=144.
    const short tabCx = static_cast<short>(pageCx + 4), tabCy = static_cast<short>(pageCy + 16);
    sheet.cx = static_cast<short>(tabCx + 8);
    sheet.cy = static_cast<short>(4 + tabCy + 4 + 14 + 6);
    DialogItemDesc tab;
    tab.className = WC_TABCONTROLW;
    tab.id = AFX_IDC_TAB_CONTROL;
    tab.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    tab.x = 4;
    tab.y = 4;
    tab.cx = tabCx;
    tab.cy = tabCy;
    sheet.items.push_back(tab);
    const short buttonY = static_cast<short>(4 + tabCy + 4);
    const struct {
        int id;
        const wchar_t* text;
        bool visible;
    } buttons[] = {{IDOK, L"OK", true},
                   {IDCANCEL, L"Cancel", true},
                   {ID_APPLY_NOW, L"&Apply", !(m_psh.dwFlags & PSH_NOAPPLYNOW)}};
    // Each button is 50 wide with a gap of 4: Apply at right-50, Cancel at right-104, OK at
    // right-158; under PSH_NOAPPLYNOW Apply stays in place but hidden.
    short right = static_cast<short>(4 + tabCx);
    // Laid out right to left: Apply at the right edge, then Cancel, then OK.
    for (int i = 2; i >= 0; --i) {
        DialogItemDesc b;
        b.className = L"Button";
        b.id = buttons[i].id;
        b.text = buttons[i].text;
        b.style = WS_CHILD | WS_TABSTOP | (buttons[i].visible ? WS_VISIBLE : 0) |
                  (buttons[i].id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        b.cx = 50;
        b.cy = 14;
        b.x = static_cast<short>(right - 50);
        b.y = buttonY;
        right = static_cast<short>(right - 54);
        sheet.items.push_back(b);
    }
    // Items were added Apply first; the tab order is OK, Cancel, Apply.
    std::reverse(sheet.items.begin() + 1, sheet.items.end());
    // One id per sheet object, reused by later DoModal calls; the template is registered again
    // each time since the pages may have changed.
    if (!m_nSheetTemplate)
        m_nSheetTemplate = NextSheetTemplateId();
    platform::window::RegisterDialogTemplate(m_nSheetTemplate, sheet);
    m_nTemplateId = m_nSheetTemplate;
    // SetActivePage called before the run also set nStartPage, so both paths agree on the start
    // page.
    m_nActive = static_cast<int>(m_psh.nStartPage);
    const INT_PTR result = CDialog::DoModal();
    // Page windows are destroyed so the next DoModal recreates them; the tab handle is cleared
    // because its window is gone, so AddPage and PageArea treat the sheet as not running.
    for (CMFCPropertyPage* page : m_pages)
        if (page->m_hWnd)
            page->DestroyWindow();
    m_tab.m_hWnd = nullptr;
    return result;
}

BOOL CMFCPropertySheet::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The handle is null on each new run, so the fresh control is subclassed every time.
    if (!m_tab.m_hWnd)
        m_tab.SubclassDlgItem(AFX_IDC_TAB_CONTROL, this);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        platform::window::DialogTemplateDesc desc;
        platform::window::FindDialogTemplate(m_pages[i]->m_nTemplateId, desc);
        m_tab.InsertItem(static_cast<int>(i), desc.caption.c_str());
    }
    // The start page is clamped to 0..count-1 (0 with no pages, where SetActivePage then fails
    // quietly); m_nActive is set to -1 so SetActivePage finds no current page to deactivate.
    const int start = std::clamp(m_nActive, 0, std::max(GetPageCount() - 1, 0));
    m_nActive = -1;
    SetActivePage(start);
    return TRUE;
}

void CMFCPropertySheet::OnOK()
{
    // The first page answering FALSE stops the loop: later pages are not asked and the sheet stays
    // open.
    for (CMFCPropertyPage* page : m_pages)
        if (page->m_hWnd && !page->OnApply())
            return;
    EndDialog(IDOK);
}

BOOL CMFCPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    case ID_APPLY_NOW:
        // Apply runs the same loop as OK but never closes the sheet.
        for (CMFCPropertyPage* page : m_pages)
            if (page->m_hWnd && !page->OnApply())
                break;
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CMFCPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && m_tab.m_hWnd && hdr->hwndFrom == m_tab.m_hWnd) {
        if (hdr->code == TCN_SELCHANGING) {
            CMFCPropertyPage* current = GetActivePage();
            if (result)
                *result = current && current->m_hWnd && !current->OnKillActive();
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGE) {
            // The tab control has already stored the new selection before sending TCN_SELCHANGE.
            SetActivePage(m_tab.GetCurSel());
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
