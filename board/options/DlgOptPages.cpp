/*
 * Builds the tabbed pages of the options sheet on one shared base, COptPageBase, which owner-draws
 * the radio and check choices, fills the page ground around its controls, scales child windows to
 * the display and mirrors pages for a right-to-left interface language. Each page runs the same
 * cycle over the settings record: OnInitDialog attaches controls, sets their texts, fills lists
 * and calls ShowSettings, which shows either the stored values or the defaults when m_bDefaults is
 * set. OnApply reads the controls into page members and raises change flags by comparing with the
 * record. StoreSettings then writes those members back, or the default values when the page was
 * not applied but m_bDefaults is set, and clears m_bApplied.
 */
#include "board/options/DlgOptPages.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "board/options/OptionTemplates.h"
#include "board/options/VersionInfoDlg.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AppMessageBox.h"
#include "board/services/AudioDevices.h"
#include "board/services/DefaultSaveFolder.h"
#include "board/services/DpiPlacement.h"
#include "board/services/ImageFiles.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/system/LanguageId.h"
#include "platform/window/AfxDataExchange.h"
#include "platform/window/AfxWindowDC.h"
#include "platform/window/DialogTemplate.h"

#ifndef EM_SCROLLCARET
#define EM_SCROLLCARET 0x00B7
#endif

// The path separator here is '/', so it stays in a folder and the other separator goes instead.
const wchar_t kInvalidFolderChars[] = L"\\*?\"<>|";
// A name may hold neither separator nor a colon, while a folder keeps its colon and its '/'
// separators.
const wchar_t kInvalidFileNameChars[] = L"\\/:*?\"<>|";

namespace {

// Null when no interface language is loaded; callers then keep the template font.
HFONT UiFont()
{
    const CMgrLanguage* language = GetUiLanguage();
    return language ? language->UiFont.GetSafeHandle() : nullptr;
}

CString DefaultFolder()
{
    CString folder;
    return GetDefaultSaveFolder(folder);
}

int MessageBoxOwnedBy(HWND owner, TextId text, UINT flags)
{
    CAppMessageBox box;
    return box.ShowMessageBox(owner, PanelText(text), flags, 0);
}

// Only attached controls are invalidated, and without an erase; the owner-drawn buttons paint
// their whole rectangle themselves.
void Repaint(CWnd& w)
{
    if (w.m_hWnd)
        w.Invalidate(FALSE);
}

}  // namespace

// Strips every character of `set` that lies before the caret of edit control `id` on `page`, which
// is where typing or pasting puts new text, and moves the caret back by one for each removal.
// Example: "ab*c" with the caret at 3 loses the '*' at index 2 and ends as "abc" with the caret at
// 2. Text after the caret is left as it is. A null page, a missing control or a null set does
// nothing.
void RemoveInvalidChars(CWnd* page, int id, const wchar_t* set)
{
    CWnd* edit = page ? page->GetDlgItem(id) : nullptr;
    if (!edit || !set)
        return;
    CString text;
    edit->GetWindowText(text);
    std::wstring t = static_cast<LPCWSTR>(text);
    // EM_GETSEL fills the start and end of the selection; only the start serves as the caret.
    DWORD start = 0, end = 0;
    edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The start is capped at the text length so the scan below cannot index past the end.
    int caret = static_cast<int>(std::min<size_t>(start, t.size()));
    bool removed = false;
    // Scanning backwards keeps the indices not yet visited valid after each erase.
    for (int i = caret - 1; i >= 0; --i) {
        if (std::wcschr(set, t[static_cast<size_t>(i)])) {
            t.erase(static_cast<size_t>(i), 1);
            --caret;
            removed = true;
        }
    }
    // With nothing removed the control is left untouched, so its text, selection and scroll state
    // stay as the user left them.
    if (!removed)
        return;
    // Rewriting the text resets the selection, so the caret is put back at its adjusted position
    // and scrolled into view.
    edit->SetWindowText(t.c_str());
    edit->SendMessage(EM_SETSEL, static_cast<WPARAM>(caret), static_cast<LPARAM>(caret));
    edit->SendMessage(EM_SCROLLCARET, 0, 0);
}

// Lets the MFC button draw first, then copies the bitmap set with BM_SETIMAGE centred over the
// item rectangle; without a DC, an image or a readable bitmap header the base drawing stands
// alone.
void COptImageButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CMFCButton::DrawItem(dis);
    if (!dis || !dis->hDC)
        return;
    auto bitmap = reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info))
        return;
    HDC source = ::CreateCompatibleDC(dis->hDC);
    HGDIOBJ old = ::SelectObject(source, bitmap);
    // Centring example: a 40 by 30 item with a 24 by 16 bitmap places it at left + 8, top + 7; a
    // bitmap larger than the item gets negative offsets and is clipped on both sides.
    const RECT& r = dis->rcItem;
    ::BitBlt(dis->hDC, r.left + (r.right - r.left - info.bmWidth) / 2, r.top + (r.bottom - r.top - info.bmHeight) / 2,
             info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
}

// ---- the common page protocol -------------------------------------------------------------------------------

COptPageBase::COptPageBase(UINT templateId, CMgrSettingData* settings)
    : CMFCPropertyPage(templateId, 0), m_pSettings(settings)
{
    RegisterOptionTemplates();
}

COptPageBase::~COptPageBase() = default;

// Plain pages never mirror; the others take WS_EX_LAYOUTRTL while the interface language reads
// right to left.
int COptPageBase::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CMFCPropertyPage::OnCreate(cs);
    if (!m_bPlainPage && UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
    return result;
}

// A dialog object is attached once its window and controls exist; the mirroring of a right-to-left language is
// set there as well.
void COptPageBase::PreSubclassWindow()
{
    CMFCPropertyPage::PreSubclassWindow();
    if (!m_bPlainPage && UiLanguageIsRightToLeft())
        ModifyStyleEx(0, WS_EX_LAYOUTRTL);
}

// Pages that are not plain swallow F1 help by returning TRUE; plain pages pass it to the MFC
// handler.
BOOL COptPageBase::OnHelpInfo(HELPINFO* info)
{
    if (m_bPlainPage)
        return CMFCPropertyPage::OnHelpInfo(info);
    return TRUE;
}

// Gives the page and each of its direct children the interface font with a redraw requested;
// without a loaded font nothing changes.
void COptPageBase::ApplyUiFont()
{
    HFONT font = UiFont();
    if (!font)
        return;
    SetFont(font);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// An empty panel text leaves the template's own caption in place, so a missing translation never
// blanks a control.
void COptPageBase::SetText(int control, TextId text)
{
    const CString t = PanelText(text);
    if (CWnd* w = GetDlgItem(control); w && !t.IsEmpty())
        w->SetWindowText(t);
}

// Scales each direct child to the display DPI, then corrects two control kinds: combo boxes are
// set to one field height plus 4 pixels, and group boxes go to the bottom of the z-order.
void COptPageBase::ScaleChildren()
{
    // The children are collected first because moving a group box to the bottom changes the
    // sibling chain that GW_HWNDNEXT walks, which could skip or revisit windows.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    // Twelve dialog units tall, mapped through the page's font into pixels; only its bottom is
    // used, as the closed field's height.
    RECT field{0, 0, 0, 12};
    ::MapDialogRect(m_hWnd, &field);
    for (HWND child : children) {
        ScaleChildWindowToDpi(child);
        // Sixteen characters hold both class names compared here; longer names are cut short and
        // never match.
        wchar_t cls[16] = {};
        ::GetClassNameW(child, cls, 16);
        // A drop-down list's template height is that of its open list; its window is the closed field.
        if (std::wstring(cls) == L"ComboBox") {
            RECT cr;
            ::GetWindowRect(child, &cr);
            ::SetWindowPos(child, nullptr, 0, 0, cr.right - cr.left, field.bottom + 4,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // A group box lies under the controls it frames.
        if ((::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) {
            // The type bits alone could match the style of another class, so only real buttons are
            // moved.
            if (std::wstring(cls) == L"Button")
                ::SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
}

// The choice buttons draw on the DC they are given; each paint hands them the paint DC of their own window, so
// that a page moved into the sheet, or a sheet resized after the buttons were set up, still draws in place.
LRESULT COptPageBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only draw notifications from buttons registered through AddChoiceGroup or AddCheck are taken
    // here; any other owner-drawn control, and every other message, goes to the MFC handler.
    if (message == WM_DRAWITEM && lParam) {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        auto drawWith = [&](auto* button) {
            // Drawn off screen on the page's ground, then copied onto the button.
            const int w = dis->rcItem.right - dis->rcItem.left, h = dis->rcItem.bottom - dis->rcItem.top;
            HDC memory = ::CreateCompatibleDC(dis->hDC);
            // Sizes are held at least 1 so an empty item still gets a valid bitmap.
            HBITMAP bitmap = ::CreateCompatibleBitmap(dis->hDC, std::max(w, 1), std::max(h, 1));
            HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
            RECT local{0, 0, w, h};
            ::FillRect(memory, &local, PageBrush());
            if (HFONT font = UiFont())
                ::SelectObject(memory, font);
            CDC dc;
            dc.Attach(memory);
            DRAWITEMSTRUCT copy = *dis;
            copy.hDC = memory;
            copy.rcItem = local;
            // The button draws through its m_pDC, so it is pointed at the memory DC for this one
            // call and restored after, leaving the DC from SetUpOwnerDrawn in place.
            CDC* kept = button->m_pDC;
            button->m_pDC = &dc;
            button->DrawItem(&copy);
            button->m_pDC = kept;
            // Detaching before the CDC object leaves scope keeps its destructor from deleting the
            // memory DC, which is deleted below after the old bitmap is selected back.
            dc.Detach();
            ::BitBlt(dis->hDC, dis->rcItem.left, dis->rcItem.top, w, h, memory, 0, 0, SRCCOPY);
            ::SelectObject(memory, oldBitmap);
            ::DeleteObject(bitmap);
            ::DeleteDC(memory);
        };
        // Radio groups are searched before checks; the first button whose window matches handles
        // the message, and TRUE reports it as drawn.
        for (auto& group : m_groups)
            for (CMyRadioButton* button : group)
                if (button->m_hWnd == dis->hwndItem) {
                    drawWith(button);
                    return TRUE;
                }
        for (CMyCheckButton* check : m_checks)
            if (check->m_hWnd == dis->hwndItem) {
                drawWith(check);
                return TRUE;
            }
    }
    return CMFCPropertyPage::WindowProc(message, wParam, lParam);
}

// Fills the client area of `parent` with `brush` except over each visible child window; group
// boxes get no hole, so the ground shows through them.
void FillAroundChildren(HWND parent, HDC dc, HBRUSH brush)
{
    RECT rc;
    ::GetClientRect(parent, &rc);
    // The region starts as the whole client rectangle and each child's rectangle is cut out of it.
    HRGN ground = ::CreateRectRgnIndirect(&rc);
    // The DC draws unmirrored: holes are measured from the client area's left edge on the screen, whatever the
    // window's layout.
    RECT screenClient = rc;
    ::MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&screenClient), 2);
    // For a mirrored window the mapped rectangle can come back with left and right swapped, so the
    // smaller x is the screen edge. Example: a client area spanning screen x 500 to 800 gives
    // origin 500, and a child at screen x 520 to 600 cuts a hole at 20 to 100.
    const LONG originX = std::min(screenClient.left, screenClient.right);
    const LONG originY = screenClient.top;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(child, cls, 16);
        // Hidden children are not cut out, so the ground covers the area they would take.
        if (!::IsWindowVisible(child) ||
            (std::wstring(cls) == L"Button" && (::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX))
            continue;
        RECT cr;
        ::GetWindowRect(child, &cr);
        HRGN hole = ::CreateRectRgn(cr.left - originX, cr.top - originY, cr.right - originX, cr.bottom - originY);
        ::CombineRgn(ground, ground, hole, RGN_DIFF);
        ::DeleteObject(hole);
    }
    ::FillRgn(dc, ground, brush);
    ::DeleteObject(ground);
}

// The ground is filled around the controls, so a late erase leaves controls that painted first alone; group
// boxes draw only their frame and caption and are filled through.
BOOL COptPageBase::OnEraseBkgnd(CDC* dc)
{
    // Returning TRUE marks the background as erased even without a DC, so the default erase never
    // paints over the controls.
    if (dc)
        FillAroundChildren(m_hWnd, dc->GetSafeHdc(), PageBrush());
    return TRUE;
}

// The paint DC lives in its own scope so EndPaint runs before the group boxes are invalidated;
// their frames, covered by the ground, then redraw on their next paint.
void COptPageBase::OnPaint()
{
    {
        CPaintDC dc(this);
        FillAroundChildren(m_hWnd, dc.GetSafeHdc(), PageBrush());
    }
    // Group boxes are filled through: their frames come again over the new ground.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(child, cls, 16);
        // The same class and type test as in FillAroundChildren, so exactly the boxes that were
        // filled through are redrawn.
        if (std::wstring(cls) == L"Button" && (::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
            ::InvalidateRect(child, nullptr, FALSE);
    }
}

// Static texts, buttons and the dialog get the page brush and transparent text, matching the
// ground painted by FillAroundChildren; edits, list boxes and the rest keep the MFC colours.
HBRUSH COptPageBase::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_BTN || ctlColor == CTLCOLOR_DLG) {
        if (dc)
            ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
        return PageBrush();
    }
    return CMFCPropertyPage::OnCtlColor(dc, wnd, ctlColor);
}

// One brush for all pages, created on the first call from the button-face colour of that moment
// and kept for the program's life; callers never delete it.
HBRUSH COptPageBase::PageBrush()
{
    static HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    return brush;
}

namespace {

// Binds `button` to dialog item `id` unless it already has a window, makes it owner-drawn and
// gives it a DC, selecting the interface font into it when one is loaded. That DC is held until
// COptPageBase::OnDestroy releases it.
template <class Button>
void SetUpOwnerDrawn(CWnd* page, Button& button, int id)
{
    if (!button.m_hWnd)
        button.SubclassDlgItem(static_cast<UINT>(id), page);
    // The button's own type bits give way to owner drawing.
    const UINT style = static_cast<UINT>(button.GetStyle()) & 0xFFFFu;
    // Only the low word of the style is kept; bits 0, 1 and 3 are forced on, bit 2 and the higher
    // bits keep their old value, and FALSE defers the redraw.
    button.SetButtonStyle((style & 0xFFF4u) | 0xBu, FALSE);
    button.m_pDC = button.GetDC();
    if (HFONT font = UiFont(); font && button.m_pDC)
        ::SelectObject(button.m_pDC->GetSafeHdc(), font);
}

}  // namespace

// Each call appends one group, so a group's index is the order of the calls; the general page's
// enum relies on that order matching its five calls.
void COptPageBase::AddChoiceGroup(std::vector<std::pair<CMyRadioButton*, int>> buttons)
{
    std::vector<CMyRadioButton*> group;
    for (auto& [button, id] : buttons) {
        SetUpOwnerDrawn(this, *button, id);
        group.push_back(button);
    }
    m_groups.push_back(group);
}

void COptPageBase::AddCheck(CMyCheckButton& check, int id)
{
    SetUpOwnerDrawn(this, check, id);
    m_checks.push_back(&check);
}

// Exactly the button at `index` ends checked; an index past the group's end unchecks all of them,
// and an unknown group is ignored.
void COptPageBase::SetChoice(size_t group, size_t index)
{
    if (group >= m_groups.size())
        return;
    auto& g = m_groups[group];
    for (size_t i = 0; i < g.size(); ++i) {
        g[i]->m_bChecked = i == index;
        Repaint(*g[i]);
    }
}

// Returns the first checked button's index, the group size when none is checked, and 0 for an
// unknown group. With none checked in a two-button group, the result depends on the caller's test:
// `== 0 ? 0 : 1` gives 1, while `== 1 ? 1 : 0` gives 0.
size_t COptPageBase::GetChoice(size_t group) const
{
    if (group >= m_groups.size())
        return 0;
    const auto& g = m_groups[group];
    for (size_t i = 0; i < g.size(); ++i)
        if (g[i]->m_bChecked)
            return i;
    return g.size();
}

void COptPageBase::SetChecked(CMyCheckButton& check, BOOL checked)
{
    check.m_bChecked = checked;
    Repaint(check);
}

// Notifications from the registered choice buttons are consumed here and never reach the MFC
// handler; other commands pass through.
BOOL COptPageBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    for (size_t g = 0; g < m_groups.size(); ++g) {
        for (size_t i = 0; i < m_groups[g].size(); ++i) {
            CMyRadioButton* button = m_groups[g][i];
            if (!button->m_hWnd || button->GetDlgCtrlID() != id)
                continue;
            if (code == BN_CLICKED || code == BN_SETFOCUS) {
                // A click or the keyboard focus moves the choice of the group to this button.
                SetChoice(g, i);
                button->m_bFocus = TRUE;
            } else if (code == BN_KILLFOCUS) {
                button->m_bFocus = FALSE;
            }
            Repaint(*button);
            // Pages react through OnChoiceNotify after the state above has changed, so they read
            // the new value.
            OnChoiceNotify(id, code);
            return TRUE;
        }
    }
    for (CMyCheckButton* check : m_checks) {
        if (!check->m_hWnd || check->GetDlgCtrlID() != id)
            continue;
        // A click toggles the check here; the button is owner-drawn, so its checked state lives
        // only in m_bChecked.
        if (code == BN_CLICKED)
            check->m_bChecked = !check->m_bChecked;
        else if (code == BN_SETFOCUS)
            check->m_bFocus = TRUE;
        else if (code == BN_KILLFOCUS)
            check->m_bFocus = FALSE;
        Repaint(*check);
        OnChoiceNotify(id, code);
        return TRUE;
    }
    return CMFCPropertyPage::OnCommand(wParam, lParam);
}

// Releases the DCs taken in SetUpOwnerDrawn and empties the lists, so a page whose window is
// created again registers its buttons afresh instead of keeping stale entries.
void COptPageBase::OnDestroy()
{
    for (auto& group : m_groups)
        for (CMyRadioButton* button : group)
            if (button->m_pDC) {
                button->ReleaseDC(button->m_pDC);
                button->m_pDC = nullptr;
            }
    for (CMyCheckButton* check : m_checks)
        if (check->m_pDC) {
            check->ReleaseDC(check->m_pDC);
            check->m_pDC = nullptr;
        }
    m_groups.clear();
    m_checks.clear();
    CMFCPropertyPage::OnDestroy();
}

// ---- general page -------------------------------------------------------------------------------------------

namespace {

// The right-click combo shows these items in this order, each carrying its stored setting value;
// the kIndexOfValue table in ShowSettings is the inverse of this order.
constexpr struct {
    TextId text;
    int value;
} kRightClickItems[] = {{493, 0}, {373, 2}, {374, 1}, {100, 4}, {375, 3}};

// Groups of the general page.
enum { kSize, kOrientation, kSlideshow, kAutoClear, kLaunch };

// Loads PNG resource `id` through GDI+ and returns a new bitmap handle that the caller must
// delete, or null; transparent pixels take the given background colour.
HBITMAP LoadButtonBitmap(int id)
{
    Gdiplus::Bitmap* image = nullptr;
    if (!LoadPngResource(id, &image) || !image)
        return nullptr;
    HBITMAP handle = nullptr;
    image->GetHBITMAP(Gdiplus::Color(255, 1, 1, 1), &handle);
    delete image;
    return handle;
}

}  // namespace

CDlgOptGeneralPage::CDlgOptGeneralPage(CMgrSettingData* settings) : COptPageBase(IDD_OPT_GENERAL, settings) {}

// The bitmaps stay set on the buttons for the page's life, so they are deleted only here.
CDlgOptGeneralPage::~CDlgOptGeneralPage()
{
    if (m_hCircle)
        ::DeleteObject(m_hCircle);
    if (m_hSquare)
        ::DeleteObject(m_hSquare);
}

// A new window starts unapplied, so a StoreSettings before any OnApply writes nothing unless
// defaults were requested.
BOOL CDlgOptGeneralPage::OnInitDialog()
{
    CMFCPropertyPage::OnInitDialog();
    m_bApplied = false;
    m_btnCircle.SubclassDlgItem(1038, this);
    m_btnSquare.SubclassDlgItem(1039, this);
    m_cmbRightClick.SubclassDlgItem(1023, this);
    // The buttons show their pictures for the page's whole life, so the page keeps the handles until it goes.
    if ((m_hCircle = LoadButtonBitmap(964)) != nullptr)
        m_btnCircle.SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hCircle));
    if ((m_hSquare = LoadButtonBitmap(965)) != nullptr)
        m_btnSquare.SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hSquare));
    ApplyUiFont();
    const std::pair<int, TextId> texts[] = {{1031, 376}, {1032, 148}, {1033, 147}, {1137, 490}, {1138, 492},
                                            {1139, 491}, {1037, 140}, {1040, 257}, {1041, 258}, {1042, 259},
                                            {1048, 358}, {1052, 444}, {1053, 445}, {1054, 446}, {1161, 590},
                                            {1162, 476}, {1163, 475}, {1055, 565}, {1124, 566}, {1044, 209}};
    for (const auto& [control, text] : texts)
        SetText(control, text);
    for (const auto& item : kRightClickItems) {
        const int index = m_cmbRightClick.AddString(PanelText(item.text));
        m_cmbRightClick.SetItemData(index, static_cast<DWORD_PTR>(item.value));
    }
    // Controls are scaled before the choice buttons are set up, so each button takes its DC and
    // draws at its final size.
    ScaleChildren();
    AddChoiceGroup({{&m_rdoSmall, 1032}, {&m_rdoNormal, 1033}});
    AddChoiceGroup({{&m_rdoHorizontal, 1138}, {&m_rdoVertical, 1139}});
    AddChoiceGroup({{&m_rdoSlideUse, 1041}, {&m_rdoSlideNoUse, 1042}});
    AddChoiceGroup({{&m_rdoClear, 1053}, {&m_rdoNoClear, 1054}});
    AddChoiceGroup({{&m_rdoAnnotation, 1162}, {&m_rdoWhiteboard, 1163}});
    AddCheck(m_chkSurvey, 1124);
    ShowSettings();
    // The launch mode as it stood when the page opened, which OnApply compares with to set the
    // change marks.
    m_nInitialLaunchMode = m_pSettings ? m_pSettings->LaunchMode : 0;
    return TRUE;
}

// Works like a radio pair over the two image buttons: the chosen one is checked and takes the tab
// stop, so Tab reaches only the current shape; `fromFocus` changes nothing.
void CDlgOptGeneralPage::SetSpotlight(int shape, bool fromFocus)
{
    (void)fromFocus;
    COptImageButton& on = shape ? m_btnSquare : m_btnCircle;
    COptImageButton& off = shape ? m_btnCircle : m_btnSquare;
    on.SetCheck(BST_CHECKED);
    on.ModifyStyle(0, WS_TABSTOP);
    off.SetCheck(BST_UNCHECKED);
    off.ModifyStyle(WS_TABSTOP, 0);
    Repaint(on);
    Repaint(off);
}

// Out-of-range size, orientation and shape values are corrected in the record itself before
// display. With m_bDefaults the controls show the default values instead, except the survey check,
// which keeps what it shows.
void CDlgOptGeneralPage::ShowSettings()
{
    if (!m_hWnd || !m_pSettings)
        return;
    CMgrSettingData& s = *m_pSettings;
    if (s.ToolBarSize < 0 || s.ToolBarSize > 1)
        s.ToolBarSize = 1;
    if (s.ToolBarOrientation < 0 || s.ToolBarOrientation > 1)
        s.ToolBarOrientation = 0;
    if (s.SpotlightShape < 0 || s.SpotlightShape > 1)
        s.SpotlightShape = 0;
    int size = s.ToolBarSize, orientation = s.ToolBarOrientation, shape = s.SpotlightShape,
        slideshow = s.UseSlideshowTool, rightClick = s.RightClickBehavior, autoClear = s.AutoClearScreen,
        launch = s.LaunchMode;
    if (m_bDefaults) {
        size = 1;
        orientation = 0;
        shape = 0;
        slideshow = 1;
        rightClick = 0;
        autoClear = 1;
        launch = 1;
    }
    SetChoice(kSize, size != 0 ? 1 : 0);
    SetChoice(kOrientation, orientation != 0 ? 1 : 0);
    SetSpotlight(shape != 0 ? 1 : 0, false);
    SetChoice(kSlideshow, slideshow != 0 ? 1 : 0);
    // Maps a stored value to its combo index, the inverse of kRightClickItems: value 1 sits at
    // index 2 and value 3 at index 4; values outside 0 to 4 show the first item.
    static constexpr int kIndexOfValue[] = {0, 2, 1, 4, 3};
    m_cmbRightClick.SetCurSel(rightClick >= 0 && rightClick <= 4 ? kIndexOfValue[rightClick] : 0);
    // The first auto-clear button stands for the value 1 and the second for every other value.
    SetChoice(kAutoClear, autoClear == 1 ? 0 : 1);
    if (!m_bDefaults)
        SetChecked(m_chkSurvey, s.ReserachUsageSituation != 0);
    SetChoice(kLaunch, launch == 0 ? 0 : 1);
}

// Reads the controls into page members and sets the change flags the sheet passes to the main
// dialog; the record itself is written only later, by StoreSettings.
BOOL CDlgOptGeneralPage::OnApply()
{
    if (!m_pSettings)
        return CMFCPropertyPage::OnApply();
    CMgrSettingData& s = *m_pSettings;
    m_nToolBarSize = GetChoice(kSize) == 0 ? 0 : 1;
    // The stored value is corrected first so the comparison uses its fallback: a stored size of 7
    // becomes 1, and choosing the second button then raises no change flag.
    if (s.ToolBarSize < 0 || s.ToolBarSize > 1)
        s.ToolBarSize = 1;
    if (m_nToolBarSize != s.ToolBarSize)
        m_bToolBarSizeChanged = true;
    m_nOrientation = GetChoice(kOrientation) == 1 ? 1 : 0;
    if (s.ToolBarOrientation < 0 || s.ToolBarOrientation > 1)
        s.ToolBarOrientation = 0;
    if (m_nOrientation != s.ToolBarOrientation)
        m_bToolBarOrientationChanged = true;
    m_nSpotlightShape = m_btnCircle.GetCheck() == BST_CHECKED ? 0 : 1;
    m_nSlideshowTool = GetChoice(kSlideshow) == 0 ? 0 : 1;
    const int sel = m_cmbRightClick.GetCurSel();
    // The value comes from the item data, so it does not depend on the item order; with no
    // selection it is 0.
    m_nRightClick = sel >= 0 ? static_cast<int>(m_cmbRightClick.GetItemData(sel)) : 0;
    m_nAutoClear = GetChoice(kAutoClear) == 1 ? 0 : 1;
    m_nLaunchMode = GetChoice(kLaunch) == 0 ? 0 : 1;
    m_nUsageSurvey = m_chkSurvey.m_bChecked ? 1 : 0;
    m_bApplied = true;
    // The collector reports launch-mode changes of the run; the marks are only ever set.
    if (m_nInitialLaunchMode == 0 && m_nLaunchMode == 1 && s.LaunchModeChangeMarkA == 0)
        s.LaunchModeChangeMarkA = 1;
    if (m_nInitialLaunchMode == 1 && m_nLaunchMode == 0 && s.LaunchModeChangeMarkB == 0)
        s.LaunchModeChangeMarkB = 1;
    return CMFCPropertyPage::OnApply();
}

// Writes the applied members into the record, clamped to their ranges. If the page was not applied
// but defaults were requested, it writes the default values instead and raises the size and
// orientation flags when the stored ones differ; the survey consent is left alone in that case.
void CDlgOptGeneralPage::StoreSettings()
{
    if (!m_pSettings)
        return;
    CMgrSettingData& s = *m_pSettings;
    if (m_bApplied) {
        s.ToolBarSize = m_nToolBarSize <= 1 ? m_nToolBarSize : 1;
        s.ToolBarOrientation = m_nOrientation <= 1 ? m_nOrientation : 0;
        s.SpotlightShape = m_nSpotlightShape;
        s.UseSlideshowTool = m_nSlideshowTool;
        s.RightClickBehavior = m_nRightClick >= 0 && m_nRightClick <= 4 ? m_nRightClick : 0;
        s.AutoClearScreen = m_nAutoClear != 0 ? 1 : 0;
        s.LaunchMode = m_nLaunchMode;
        s.ReserachUsageSituation = m_nUsageSurvey != 0 ? 1 : 0;
    } else if (m_bDefaults) {
        const int size = s.ToolBarSize < 0 || s.ToolBarSize > 1 ? 1 : s.ToolBarSize;
        const int orientation = s.ToolBarOrientation < 0 || s.ToolBarOrientation > 1 ? 0 : s.ToolBarOrientation;
        if (size != 1)
            m_bToolBarSizeChanged = true;
        if (orientation != 0)
            m_bToolBarOrientationChanged = true;
        s.ToolBarSize = 1;
        s.ToolBarOrientation = 0;
        s.SpotlightShape = 0;
        s.UseSlideshowTool = 1;
        s.RightClickBehavior = 0;
        s.AutoClearScreen = 1;
        s.LaunchMode = 1;
    }
    m_bApplied = false;
}

// The two shape buttons and the version button are handled here before the base class sees them;
// every notification from a shape button is consumed, even those that change nothing.
BOOL CDlgOptGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == 1038 || id == 1039) {
        if (code == BN_CLICKED || code == BN_SETFOCUS)
            SetSpotlight(id == 1039 ? 1 : 0, code == BN_SETFOCUS);
        return TRUE;
    }
    if (id == 1044 && code == BN_CLICKED) {
        OnVersionInfo();
        return TRUE;
    }
    return COptPageBase::OnCommand(wParam, lParam);
}

// The main dialog knows of the version dialog only while it runs, since the object lives on this
// stack frame and ends once DoModal returns.
void CDlgOptGeneralPage::OnVersionInfo()
{
    CVersionInfoDlg dialog(nullptr, m_pSettings);
    IMainDialogServices* main = GetMainDialog();
    if (main)
        main->SetOpenVersionDialog(&dialog);
    dialog.DoModal();
    if (main)
        main->SetOpenVersionDialog(nullptr);
}

void CDlgOptGeneralPage::OnDestroy()
{
    COptPageBase::OnDestroy();
}

// ---- screen and whiteboard pages ----------------------------------------------------------------------------

CDlgOptScreenPage::CDlgOptScreenPage(CMgrSettingData* settings) : COptPageBase(IDD_OPT_SCREEN, settings)
{
    // A plain page skips right-to-left mirroring and passes help requests on to MFC.
    m_bPlainPage = true;
}

BOOL CDlgOptScreenPage::OnInitDialog()
{
    CMFCPropertyPage::OnInitDialog();
    m_bApplied = false;
    ApplyUiFont();
    SetText(1134, 460);
    SetText(1131, 461);
    SetText(1132, 462);
    SetText(1133, 463);
    ScaleChildren();
    // Index 0 is m_rdoPrimary, 1 m_rdoSecondary and 2 m_rdoQuiltcast; the stored value uses a
    // different numbering, translated in ShowSettings and OnApply.
    AddChoiceGroup({{&m_rdoPrimary, 1132}, {&m_rdoSecondary, 1133}, {&m_rdoQuiltcast, 1131}});
    ShowSettings();
    return TRUE;
}

void CDlgOptScreenPage::ShowSettings()
{
    if (!m_hWnd || !m_pSettings)
        return;
    const int value = m_bDefaults ? 1 : m_pSettings->ScreenEnhanceMode;
    // Stored value 0 selects index 2, 1 selects index 0, and any other value index 1; the default,
    // 1, is the first button.
    SetChoice(0, value == 0 ? 2 : value == 1 ? 0 : 1);
}

BOOL CDlgOptScreenPage::OnApply()
{
    const size_t choice = GetChoice(0);
    // The inverse: index 0 stores 1, index 1 stores 2, and index 2 or no choice stores 0.
    m_nResult = choice == 0 ? 1 : choice == 1 ? 2 : 0;
    if (m_pSettings && m_nResult != m_pSettings->ScreenEnhanceMode)
        m_bScreenUseChanged = true;
    m_bApplied = true;
    return CMFCPropertyPage::OnApply();
}

void CDlgOptScreenPage::StoreSettings()
{
    if (!m_pSettings)
        return;
    // An applied result is written as it is; the default case writes 1 and flags a change when the
    // record held anything else.
    if (m_bApplied) {
        m_pSettings->ScreenEnhanceMode = m_nResult;
    } else if (m_bDefaults) {
        if (m_pSettings->ScreenEnhanceMode != 1)
            m_bScreenUseChanged = true;
        m_pSettings->ScreenEnhanceMode = 1;
    }
    m_bApplied = false;
}

CDlgOptWhiteBoardPage::CDlgOptWhiteBoardPage(CMgrSettingData* settings) : COptPageBase(IDD_OPT_WHITEBOARD, settings) {}

BOOL CDlgOptWhiteBoardPage::OnInitDialog()
{
    CMFCPropertyPage::OnInitDialog();
    m_bApplied = false;
    ApplyUiFont();
    SetText(1034, 139);
    SetText(1035, 149);
    SetText(1036, 150);
    ScaleChildren();
    AddChoiceGroup({{&m_rdoLeft, 1035}, {&m_rdoRight, 1036}});
    ShowSettings();
    return TRUE;
}

void CDlgOptWhiteBoardPage::ShowSettings()
{
    if (!m_hWnd || !m_pSettings)
        return;
    // An out-of-range position is reset to 0 in the record before display; defaults also show 0,
    // the first button.
    if (m_pSettings->WhiteModeListPosition < 0 || m_pSettings->WhiteModeListPosition > 1)
        m_pSettings->WhiteModeListPosition = 0;
    SetChoice(0, m_bDefaults || m_pSettings->WhiteModeListPosition == 0 ? 0 : 1);
}

BOOL CDlgOptWhiteBoardPage::OnApply()
{
    if (m_pSettings && (m_pSettings->WhiteModeListPosition < 0 || m_pSettings->WhiteModeListPosition > 1))
        m_pSettings->WhiteModeListPosition = 0;
    m_nResult = GetChoice(0) == 0 ? 0 : 1;
    if (m_pSettings && m_nResult != m_pSettings->WhiteModeListPosition)
        m_bListPositionChanged = true;
    m_bApplied = true;
    return CMFCPropertyPage::OnApply();
}

void CDlgOptWhiteBoardPage::StoreSettings()
{
    if (!m_pSettings)
        return;
    if (m_bApplied) {
        m_pSettings->WhiteModeListPosition = m_nResult;
    } else if (m_bDefaults) {
        // The flag compares against the clamped stored position, so a stored 5 counts as 0 and
        // raises no change when the default 0 is written.
        const int position = m_pSettings->WhiteModeListPosition < 0 || m_pSettings->WhiteModeListPosition > 1
                                 ? 0
                                 : m_pSettings->WhiteModeListPosition;
        if (position != 0)
            m_bListPositionChanged = true;
        m_pSettings->WhiteModeListPosition = 0;
    }
    m_bApplied = false;
}

// ---- language page ------------------------------------------------------------------------------------------

const LanguageListRow LanguageList[] = {
    {48, L"IT", 4},  {49, L"NL", 10}, {50, L"EL", 22}, {51, L"SV", 18}, {52, L"ES", 5},  {53, L"SL", 16},
    {54, L"CS", 14}, {55, L"DA", 11}, {56, L"DE", 3},  {57, L"TR", 23}, {58, L"NN", 17}, {59, L"HU", 13},
    {60, L"FI", 19}, {61, L"FR", 2},  {62, L"PL", 12}, {63, L"PT", 6},  {64, L"RU", 20}, {65, L"EN", 1},
    {66, L"KO", 7},  {67, L"SC", 8},  {68, L"ZH", 9},  {69, L"JA", 0},  {70, L"AR", 24}, {71, L"UK", 21},
    {72, L"RO", 15}, {73, L"CA", 25}, {74, L"TH", 26}, {75, L"ID", 27}, {76, L"HR", 28}, {77, L"SK", 29},
    {78, L"BG", 30}, {79, L"MS", 31}, {80, L"VI", 32}, {81, L"HE", 33}, {0, L"", 0},
};

// Rows whose position is one of these nine values form group 1; every other position is group 2.
int LanguageGroupOfPosition(int position)
{
    switch (position) {
    case 0: case 7: case 8: case 9: case 26: case 27: case 31: case 32: case 33:
        return 1;
    default:
        return 2;
    }
}

// Sorts the system language into the same two groups by its primary ID; for primary 0x04 only
// sublanguages 1 and 2 belong to group 1.
int LanguageGroupOfSystem(WORD langId)
{
    switch (PRIMARYLANGID(langId)) {
    case 0x11: case 0x12: case 0x1E: case 0x21: case 0x2A: case 0x3E: case 0x0D:
        return 1;
    case 0x04:
        return SUBLANGID(langId) == 1 || SUBLANGID(langId) == 2 ? 1 : 2;
    default:
        return 2;
    }
}

CDlgOptLanguagePage::CDlgOptLanguagePage(CMgrSettingData* settings) : COptPageBase(IDD_OPT_LANGUAGE, settings) {}

BOOL CDlgOptLanguagePage::OnInitDialog()
{
    CMFCPropertyPage::OnInitDialog();
    m_bApplied = false;
    m_cmbLanguage.SubclassDlgItem(1052, this);
    if (HFONT font = UiFont()) {
        SetFont(font);
        for (int id : {1051, 1052, 1054})
            if (CWnd* w = GetDlgItem(id))
                w->SetFont(font);
    }
    SetText(1051, 144);
    SetText(1054, 244);
    // A system in group 1 lists every row; any other system lists only group-2 rows. The EN row
    // has position 1, which is in group 2, so it is always listed.
    const bool allRows = LanguageGroupOfSystem(GetSystemDefaultLangID()) == 1;
    for (int row = 0; LanguageList[row].textId != 0; ++row) {
        if (!allRows && LanguageGroupOfPosition(LanguageList[row].position) != 2)
            continue;
        const int index = m_cmbLanguage.AddString(PanelText(LanguageList[row].textId));
        // The item data is the row's index in LanguageList, which SelectCode and OnApply use to
        // find the code whatever the list's order.
        m_cmbLanguage.SetItemData(index, static_cast<DWORD_PTR>(row));
    }
    ScaleChildren();
    ShowSettings();
    return TRUE;
}

// Selects the list entry of the first row whose code matches, ignoring case; false when no row has
// the code or its row was left out of the list.
bool CDlgOptLanguagePage::SelectCode(const CString& code)
{
    for (int row = 0; LanguageList[row].textId != 0; ++row) {
        if (code.CompareNoCase(LanguageList[row].code) != 0)
            continue;
        for (int i = 0; i < m_cmbLanguage.GetCount(); ++i) {
            if (static_cast<int>(m_cmbLanguage.GetItemData(i)) == row) {
                m_cmbLanguage.SetCurSel(i);
                return true;
            }
        }
        return false;
    }
    return false;
}

void CDlgOptLanguagePage::ShowSettings()
{
    if (!m_hWnd || !m_pSettings)
        return;
    const CString wanted = m_bDefaults ? m_pSettings->LanguageDefault : m_pSettings->Language;
    // Falls back to EN when the wanted code is unknown or not listed; EN is always listed, so an
    // entry is selected whenever the list was filled.
    if (!SelectCode(wanted))
        SelectCode(L"EN");
}

BOOL CDlgOptLanguagePage::OnApply()
{
    m_bApplied = true;
    m_strResult.Empty();
    const int sel = m_cmbLanguage.GetCurSel();
    if (sel >= 0) {
        const auto row = static_cast<INT_PTR>(m_cmbLanguage.GetItemData(sel));
        // LanguageList holds 34 language rows before its zero terminator, so only real row indices
        // yield a code; no selection leaves the result empty.
        if (row >= 0 && row < 34)
            m_strResult = LanguageList[row].code;
    }
    if (m_pSettings && m_strResult != m_pSettings->Language)
        m_bLanguageChanged = true;
    return CMFCPropertyPage::OnApply();
}

void CDlgOptLanguagePage::StoreSettings()
{
    if (!m_pSettings)
        return;
    if (m_bApplied) {
        m_pSettings->SetLanguage(m_strResult);
    } else if (m_bDefaults) {
        // An empty default language falls back to EN; the flag is raised only when the current
        // language differs.
        const CString code = m_pSettings->LanguageDefault.IsEmpty() ? CString(L"EN") : m_pSettings->LanguageDefault;
        if (m_pSettings->Language != code)
            m_bLanguageChanged = true;
        m_pSettings->SetLanguage(code);
    }
    m_bApplied = false;
}

// ---- save-location fields -----------------------------------------------------------------------------------

void COptSaveFieldsPage::SetUpFields(std::vector<int> folders, std::vector<int> names)
{
    // Folder fields are limited to 192 characters and get a folder browse button; name fields are
    // limited to 32. Each browse control is owned by m_folderFields for the page's life, and one
    // whose subclassing fails is discarded.
    m_folderIds = std::move(folders);
    m_nameIds = std::move(names);
    for (int id : m_folderIds) {
        SendDlgItemMessage(id, EM_LIMITTEXT, 192, 0);
        auto field = std::make_unique<CMFCEditBrowseCtrl>();
        if (field->SubclassDlgItem(static_cast<UINT>(id), this)) {
            field->EnableFolderBrowseButton();
            m_folderFields.push_back(std::move(field));
        }
    }
    for (int id : m_nameIds)
        SendDlgItemMessage(id, EM_LIMITTEXT, 32, 0);
}

BOOL COptSaveFieldsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Each update of a registered field strips the characters forbidden for its kind; other
    // notifications go to the base.
    if (HIWORD(wParam) == EN_UPDATE) {
        if (std::find(m_folderIds.begin(), m_folderIds.end(), id) != m_folderIds.end()) {
            RemoveInvalidChars(this, id, kInvalidFolderChars);
            return TRUE;
        }
        if (std::find(m_nameIds.begin(), m_nameIds.end(), id) != m_nameIds.end()) {
            RemoveInvalidChars(this, id, kInvalidFileNameChars);
            return TRUE;
        }
    }
    return COptPageBase::OnCommand(wParam, lParam);
}

// Checks the folder fields in order and stops at the first empty one: it gets the focus, a warning
// appears, and FALSE is returned. Fields missing from the dialog are skipped.
BOOL COptSaveFieldsPage::CheckFolderFields()
{
    for (int id : m_folderIds) {
        CWnd* field = GetDlgItem(id);
        if (!field || field->GetWindowTextLength() != 0)
            continue;
        field->SetFocus();
        MessageBoxOwnedBy(m_hWnd, 226, MB_ICONWARNING);
        // The box hands the focus back to its owner; the user continues in the empty field.
        if (field->m_hWnd)
            field->SetFocus();
        return FALSE;
    }
    return TRUE;
}

namespace {

// Adds each text with its stored value as item data, then sets the interface font on the list.
void FillTypeList(CComboBox& list, std::initializer_list<std::pair<TextId, int>> items)
{
    for (const auto& [text, value] : items) {
        const int index = list.AddString(PanelText(text));
        list.SetItemData(index, static_cast<DWORD_PTR>(value));
    }
    if (HFONT font = UiFont())
        list.SetFont(font);
}

// The save-type lists hold the values 4, 0, 2, 1, 3, 5 at indices 0 to 5; this maps a stored value
// to its index, with 4 and any unknown value at index 0.
int SaveTypeIndex(int type)
{
    switch (type) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    case 3: return 4;
    case 5: return 5;
    default: return 0;
    }
}

// The inverse of SaveTypeIndex; index 0 and no selection (-1) both give 4.
int SaveTypeOfIndex(int index)
{
    switch (index) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 1;
    case 4: return 3;
    case 5: return 5;
    default: return 4;
    }
}

CString FieldText(CWnd* page, int id)
{
    CString text;
    if (CWnd* w = page->GetDlgItem(id))
        w->GetWindowText(text);
    return text;
}

void SetFieldText(CWnd* page, int id, const CString& text)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->SetWindowText(text);
}

}  // namespace

CDlgOptSavePage::CDlgOptSavePage(CMgrSettingData* settings) : COptSaveFieldsPage(IDD_OPT_SAVE, settings) {}

BOOL CDlgOptSavePage::OnInitDialog()
{
    CMFCPropertyPage::OnInitDialog();
    m_bApplied = false;
    // Folder field ids come first and name field ids second; both lists feed the character filter
    // in COptSaveFieldsPage::OnCommand.
    SetUpFields({1058, 1069}, {1060, 1071});
    m_cmbAnnotationType.SubclassDlgItem(1135, this);
    m_cmbWhiteboardType.SubclassDlgItem(1136, this);
    ApplyUiFont();
    const std::pair<int, TextId> texts[] = {{1055, 158}, {1056, 152}, {1057, 151}, {1059, 196}, {1061, 195},
                                            {1067, 153}, {1068, 151}, {1070, 196}, {1072, 195}};
    for (const auto& [control, text] : texts)
        SetText(control, text);
    // Both lists get the same items in the same order, which SaveTypeIndex and SaveTypeOfIndex
    // assume.
    for (CComboBox* list : {&m_cmbAnnotationType, &m_cmbWhiteboardType})
        FillTypeList(*list, {{388, 4}, {199, 0}, {201, 2}, {197, 1}, {203, 3}, {520, 5}});
    ScaleChildren();
    AddCheck(m_chkCheckWhenSaving, 1055);
    ShowSettings();
    return TRUE;
}

void CDlgOptSavePage::ShowSettings()
{
    if (!m_hWnd || !m_pSettings)
        return;
    CMgrSettingData& s = *m_pSettings;
    if (s.SaveInputSetting < 0 || s.SaveInputSetting > 1)
        s.SaveInputSetting = 0;
    // The defaults: a checked box, the default folder for both kinds, empty names, and index 0,
    // which stands for type 4.
    if (m_bDefaults) {
        const CString folder = DefaultFolder();
        SetChecked(m_chkCheckWhenSaving, TRUE);
        SetFieldText(this, 1058, folder);
        SetFieldText(this, 1060, L"");
        SetFieldText(this, 1069, folder);
        SetFieldText(this, 1071, L"");
        m_cmbAnnotationType.SetCurSel(0);
        m_cmbWhiteboardType.SetCurSel(0);
    } else {
        // The box is checked for a stored 0, so the stored meaning is inverted on screen.
        SetChecked(m_chkCheckWhenSaving, s.SaveInputSetting == 0);
        SetFieldText(this, 1058, s.SaveFilePathAnnotation);
        SetFieldText(this, 1060, s.SaveFileNameAnnotation);
        SetFieldText(this, 1069, s.SaveFilePathWhiteBoard);
        SetFieldText(this, 1071, s.SaveFileNameWhiteBoard);
        m_cmbAnnotationType.SetCurSel(SaveTypeIndex(s.SaveFileTypeAnnotation));
        m_cmbWhiteboardType.SetCurSel(SaveTypeIndex(s.SaveFileTypeWhiteBoard));
    }
    Invalidate(FALSE);
}

// If the folder check fails, this page is brought to the front and FALSE keeps the sheet from
// closing, so the user sees the empty field.
BOOL CDlgOptSavePage::OnApply()
{
    if (!CheckFolders()) {
        if (GetSheet())
            GetSheet()->SetActivePage(this);
        return FALSE;
    }
    m_bApplied = true;
    // Back to the stored sense: a checked box stores 0.
    m_nCheckWhenSaving = m_chkCheckWhenSaving.m_bChecked ? 0 : 1;
    m_strAnnotationFolder = FieldText(this, 1058);
    m_strAnnotationName = FieldText(this, 1060);
    m_strWhiteboardFolder = FieldText(this, 1069);
    m_strWhiteboardName = FieldText(this, 1071);
    m_nAnnotationType = SaveTypeOfIndex(m_cmbAnnotationType.GetCurSel());
    m_nWhiteboardType = SaveTypeOfIndex(m_cmbWhiteboardType.GetCurSel());
    return CMFCPropertyPage::OnApply();
}

void CDlgOptSavePage::StoreSettings()
{
    if (!m_pSettings)
        return;
    CMgrSettingData& s = *m_pSettings;
    if (m_bApplied) {
        s.SaveInputSetting = m_nCheckWhenSaving;
        s.SetSaveFilePathAnnotation(m_strAnnotationFolder);
        s.SetSaveFileNameAnnotation(m_strAnnotationName);
        // A type outside 0 to 5 is stored as 4.
        s.SaveFileTypeAnnotation = m_nAnnotationType >= 0 && m_nAnnotationType < 6 ? m_nAnnotationType : 4;
        s.SetSaveFilePathWhiteBoard(m_strWhiteboardFolder);
        s.SetSaveFileNameWhiteBoard(m_strWhiteboardName);
        s.SaveFileTypeWhiteBoard = m_nWhiteboardType >= 0 && m_nWhiteboardType < 6 ? m_nWhiteboardType : 4;
    } else if (m_bDefaults) {
        const CString folder = DefaultFolder();
        s.SaveInputSetting = 0;
        s.SetSaveFilePathAnnotation(folder);
        s.SetSaveFileNameAnnotation(L"");
        s.SaveFileTypeAnnotation = 4;
        s.SetSaveFilePathWhiteBoard(folder);
        s.SetSaveFileNameWhiteBoard(L"");
        s.SaveFileTypeWhiteBoard = 4;
    }
    m_bApplied = false;
}

// ---- camera page --------------------------------------------------------------------------------------------

namespace {

// The name of the first audio input found, or an empty string when there is none.
CString FirstAudioDevice()
{
    CArray<CDeviceAudioData> devices;
    EnumAudioInputDevices(&devices);
    return devices.GetSize() > 0 ? devices[0].FriendlyName : CString();
}

// The image-type list holds the values 0, 2, 1, 3 at indices 0 to 3, so values 1 and 2 swap
// places; any unknown value shows index 0.
int ImageTypeIndex(int type)
{
    switch (type) {
    case 2: return 1;
    case 1: return 2;
    case 3: return 3;
    default: return 0;
    }
}

// The inverse; index 0 and no selection both give 0.
int ImageTypeOfIndex(int index)
{
    switch (index) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
    }
}

}  // namespace

CDlgOptCameraPage::CDlgOptCameraPage(CMgrSettingData* settings) : COptSaveFieldsPage(IDD_OPT_CAMERA, settings) {}

BOOL CDlgOptCameraPage::OnInitDialog()
{
    CMFCPropertyPage::OnInitDialog();
    m_bApplied = false;
    SetUpFields({1081, 1094}, {1083, 1096});
    m_cmbImageType.SubclassDlgItem(1136, this);
    m_cmbDevice.SubclassDlgItem(1086, this);
    ApplyUiFont();
    const std::pair<int, TextId> texts[] = {{1078, 158}, {1079, 369}, {1080, 151}, {1082, 196}, {1092, 447},
                                            {1093, 151}, {1095, 196}, {1126, 195}, {1084, 370}, {1087, 410},
                                            {1097, 453}, {1085, 371}, {1156, 542}, {1157, 568}, {1158, 569}};
    for (const auto& [control, text] : texts)
        SetText(control, text);
    FillTypeList(m_cmbImageType, {{199, 0}, {201, 2}, {197, 1}, {203, 3}});
    {
        CArray<CDeviceAudioData> devices;
        EnumAudioInputDevices(&devices);
        for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
            const int index = m_cmbDevice.AddString(devices[i].FriendlyName);
            // The item data is the device's enumeration index, though ShowSettings and OnApply
            // work with the device's name.
            m_cmbDevice.SetItemData(index, static_cast<DWORD_PTR>(i));
        }
    }
    ScaleChildren();
    AddCheck(m_chkCheckWhenSaving, 1078);
    AddCheck(m_chkNoAudio, 1087);
    AddCheck(m_chkAutoDevice, 1097);
    AddChoiceGroup({{&m_rdo169, 1157}, {&m_rdo43, 1158}});
    ShowSettings();
    return TRUE;
}

// Turning audio off disables both the automatic choice and the device list; with audio on, the
// device list is enabled only while automatic choice is off.
void CDlgOptCameraPage::UpdateAudioEnabling()
{
    if (m_chkNoAudio.m_bChecked) {
        m_chkAutoDevice.EnableWindow(FALSE);
        m_cmbDevice.EnableWindow(FALSE);
    } else {
        m_chkAutoDevice.EnableWindow(TRUE);
        m_cmbDevice.EnableWindow(!m_chkAutoDevice.m_bChecked);
    }
    Repaint(m_chkNoAudio);
    Repaint(m_chkAutoDevice);
}

// The base class toggles the check before calling this, so UpdateAudioEnabling sees the new state.
void CDlgOptCameraPage::OnChoiceNotify(int id, int code)
{
    if ((id == 1087 || id == 1097) && code == BN_CLICKED)
        UpdateAudioEnabling();
}

void CDlgOptCameraPage::ShowSettings()
{
    if (!m_hWnd || !m_pSettings)
        return;
    CMgrSettingData& s = *m_pSettings;
    // RecordSaveInputSetting is shown inverted: the box is checked when it is false.
    int check = s.RecordSaveInputSetting ? 1 : 0, type = s.CameraImageSaveFileType, audioOn = s.RecordAudioOnOff,
        autoDevice = s.RecordAudioAutoSelect, aspect = s.CameraAspectRatio;
    CString recordFolder = s.RecordSaveFilePath, recordName = s.RecordSaveFileName,
            imageFolder = s.CameraImageSaveFilePath, imageName = s.CameraImageSaveFileName, device;
    if (m_bDefaults) {
        check = 0;
        recordFolder = imageFolder = DefaultFolder();
        recordName.Empty();
        imageName.Empty();
        type = 0;
        audioOn = 1;
        autoDevice = 1;
        aspect = 0;
    } else {
        // The stored device is looked up only outside the default case.
        device = s.GetRecordAudioDevice();
    }
    SetChecked(m_chkCheckWhenSaving, check == 0);
    SetFieldText(this, 1081, recordFolder);
    SetFieldText(this, 1083, recordName);
    SetFieldText(this, 1094, imageFolder);
    SetFieldText(this, 1096, imageName);
    m_cmbImageType.SetCurSel(ImageTypeIndex(type));
    SetChecked(m_chkNoAudio, audioOn == 0);
    SetChecked(m_chkAutoDevice, autoDevice != 0);
    // CB_FINDSTRING from -1 searches the whole list for an entry beginning with the name, ignoring
    // case; without a match the first device is chosen, and an empty list keeps no selection.
    const int found = static_cast<int>(m_cmbDevice.SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1),
                                                               reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(device))));
    if (found >= 0)
        m_cmbDevice.SetCurSel(found);
    else if (m_cmbDevice.GetCount() > 0)
        m_cmbDevice.SetCurSel(0);
    UpdateAudioEnabling();
    SetChoice(0, aspect != 0 ? 1 : 0);
}

// As on the save page, a failed folder check brings this page forward and keeps the sheet open.
BOOL CDlgOptCameraPage::OnApply()
{
    if (!CheckFolders()) {
        if (GetSheet())
            GetSheet()->SetActivePage(this);
        return FALSE;
    }
    m_bApplied = true;
    m_nCheckWhenSaving = m_chkCheckWhenSaving.m_bChecked ? 0 : 1;
    m_strRecordFolder = FieldText(this, 1081);
    m_strRecordName = FieldText(this, 1083);
    m_strImageFolder = FieldText(this, 1094);
    m_strImageName = FieldText(this, 1096);
    m_nImageType = ImageTypeOfIndex(m_cmbImageType.GetCurSel());
    m_nAudioOn = m_chkNoAudio.m_bChecked ? 0 : 1;
    m_nAutoDevice = m_chkAutoDevice.m_bChecked ? 1 : 0;
    m_strAudioDevice.Empty();
    if (const int sel = m_cmbDevice.GetCurSel(); sel >= 0)
        m_cmbDevice.GetLBText(sel, m_strAudioDevice);
    m_nAspect = GetChoice(0) == 1 ? 1 : 0;
    return CMFCPropertyPage::OnApply();
}

void CDlgOptCameraPage::StoreSettings()
{
    if (!m_pSettings)
        return;
    CMgrSettingData& s = *m_pSettings;
    if (m_bApplied) {
        // The member is 1 when the box was unchecked, so a checked box stores false.
        s.RecordSaveInputSetting = m_nCheckWhenSaving == 1;
        s.SetRecordSaveFilePath(m_strRecordFolder);
        s.SetRecordSaveFileName(m_strRecordName);
        s.SetCameraImageSaveFilePath(m_strImageFolder);
        s.SetCameraImageSaveFileName(m_strImageName);
        s.CameraImageSaveFileType = m_nImageType;
        s.RecordAudioOnOff = m_nAudioOn != 0;
        s.RecordAudioAutoSelect = m_nAutoDevice != 0;
        s.SetRecordAudioDevice(m_strAudioDevice);
        s.CameraAspectRatio = m_nAspect == 1 ? 1 : 0;
    } else if (m_bDefaults) {
        const CString folder = DefaultFolder();
        s.RecordSaveInputSetting = false;
        s.SetRecordSaveFilePath(folder);
        s.SetRecordSaveFileName(L"");
        s.SetCameraImageSaveFilePath(folder);
        s.SetCameraImageSaveFileName(L"");
        s.CameraImageSaveFileType = 0;
        s.RecordAudioOnOff = true;
        s.RecordAudioAutoSelect = true;
        // The default device is the first one enumerated when the settings are stored, or an empty
        // name when there is none.
        s.SetRecordAudioDevice(FirstAudioDevice());
        s.CameraAspectRatio = 0;
    }
    m_bApplied = false;
}
