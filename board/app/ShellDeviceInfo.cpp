// The shell's per-device record: identity, pointer mark and tools, and the recognition of the maker's units.
#include "board/app/SLW300Dlg.h"

namespace {

// This returns an upper-cased copy and leaves the caller's string unchanged.
CString Upper(const CString& s)
{
    CString u = s;
    u.MakeUpper();
    return u;
}

// The first field is the tool kind that SetCursorForKind and UpdateCursorShape switch on. The pen
// and highlighter both use kind 1.
constexpr _PEN_INFO kPen{1, 0xFF3C3C3C, 0, 2};
constexpr _PEN_INFO kHighlighter{1, 0x80FFFF00, 0, 20};
constexpr _PEN_INFO kShape{2, 0xFF3C3C3C, 0, 10};
constexpr _PEN_INFO kEraser{9, 0xFF000000, 0, 35};

}  // namespace

// The match is case-insensitive because the path is upper-cased before comparison. Any known entry
// appearing anywhere in the path is enough.
BOOL IsKnownPenDevicePath(const CString& text)
{
    const CString u = Upper(text);
    for (const wchar_t* known :
         {L"?\\HID#VID_3A9C&PID_5A21", L"?\\HID#VID_3A9C&PID_5A34", L"?\\HID#VID_3A9C&PID_5A35",
          L"?\\HID#VID_3A9C&PID_5A42", L"?\\HID#VID_3A9C&PID_5A43", L"?\\HID#VID_3A9C&PID_5A44", kNullDeviceKey,
          L"?\\HID#VID3A9C_PID5A4B"})
        if (u.Find(known) >= 0)
            return TRUE;
    return FALSE;
}

BOOL IsTouchDeviceName(const CString& text)
{
    // This is a substring test on the upper-cased name.
    return Upper(text).Find(kTouchDeviceKey) >= 0;
}

void IdentifyPenUnit(const CString& key, const CString& path, int, int* is5A4B)
{
    (void)Upper(key);
    // This only ever sets *is5A4B to 1 and never clears it, so the caller must start it at 0.
    if (is5A4B && Upper(path).Find(L"?\\HID#VID3A9C_PID5A4B") >= 0)
        *is5A4B = 1;
}

CShellDeviceInfo::~CShellDeviceInfo()
{
    DestroyPointerWindow();
}

// The pointer window is recreated before ResetTools, so the default mark set there reaches a live
// window.
void CShellDeviceInfo::Init(const CString& key, const CString& path, CWnd* owner)
{
    m_strKey = key;
    m_strPath = path;
    m_ptPosition = POINT{0, 0};
    RecreatePointerWindow(owner);
    ResetTools();
}

CDlgCursor* CShellDeviceInfo::Cursor() const
{
    // Returns null unless the object exists and its window is still live. Every mark and move call
    // depends on this.
    return m_pCursor && m_pCursor->GetSafeHwnd() && ::IsWindow(m_pCursor->m_hWnd) ? m_pCursor : nullptr;
}

void CShellDeviceInfo::RecreatePointerWindow(CWnd* owner)
{
    // If Create fails, m_hPointerWindow stays null and Cursor() returns null.
    DestroyPointerWindow();
    m_pCursor = new CDlgCursor;
    if (m_pCursor->Create(CDlgCursor::kTemplateId, owner) && m_pCursor->GetSafeHwnd()) {
        // Top-level, so the mark floats over every program.
        ::SetWindowLongPtrW(m_pCursor->m_hWnd, GWLP_HWNDPARENT, 0);
        m_hPointerWindow = m_pCursor->m_hWnd;
    }
    // A mark kind of -1 makes the next UpdateCursorShape redraw the mark even if nothing else
    // differs.
    m_nMarkKind = -1;
}

void CShellDeviceInfo::DestroyPointerWindow()
{
    if (m_pCursor) {
        if (m_pCursor->GetSafeHwnd() && ::IsWindow(m_pCursor->m_hWnd))
            m_pCursor->DestroyWindow();
        delete m_pCursor;
        m_pCursor = nullptr;
    }
    m_hPointerWindow = nullptr;
    // The pressed-button handle is cleared with the window, since it belongs to the same pointer.
    m_hPressedButton = nullptr;
}

void CShellDeviceInfo::ResetTools()
{
    m_penCurrent = m_penPen = kPen;
    m_penHighlighter = kHighlighter;
    m_penShape = kShape;
    m_penEraser = kEraser;
    // The saved tool starts equal to the current pen.
    m_penSaved = m_penCurrent;
    // This is the same mark SetPenCursor gives for the default width 2: a hot spot of 2/2 = 1.
    SetMark(1, 2, 1, 1, 0xFF3C3C3C, 0, 0);
}

void CShellDeviceInfo::MoveCursorWindow(POINT point, BOOL keepZOrder, int screen)
{
    // The position is recorded even when the window is missing or not moved.
    m_ptPosition = point;
    CDlgCursor* c = Cursor();
    if (!c)
        return;
    // A touch pointer's mark follows only the eraser or screen 2. Otherwise it stays where it is.
    if (m_bTouch && m_penCurrent.nKind != 9 && screen != 2)
        return;
    // The window is offset by the hot spot. For example, point (100,50) with hot spot (16,16)
    // places it at (84,34). Without keepZOrder it is also raised to topmost.
    const int hotX = c->m_nHotX;
    const int hotY = c->m_nHotY;
    ::SetWindowPos(c->m_hWnd, keepZOrder ? nullptr : HWND_TOPMOST, point.x - hotX, point.y - hotY, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | (keepZOrder ? SWP_NOZORDER : 0));
}

void CShellDeviceInfo::ShowPointerWindow(BOOL show)
{
    CDlgCursor* c = Cursor();
    if (!c)
        return;
    // Hiding is done only if the window is visible. Showing never activates it.
    if (show)
        c->ShowWindow(SW_SHOWNOACTIVATE);
    else if (c->IsWindowVisible())
        c->ShowWindow(SW_HIDE);
}

void CShellDeviceInfo::SetMark(int kind, int size, int hotX, int hotY, DWORD colour, int shapeKind, int fill)
{
    // The fields are recorded even without a window, so UpdateCursorShape compares against the
    // last requested mark.
    m_nMarkKind = kind;
    m_nMarkWidth = size;
    m_crMark = colour;
    m_nMarkShape = shapeKind;
    // The mark places its own hot spot on its picture (the arrow's tip, the dot's centre, a cross-hair).
    if (CDlgCursor* c = Cursor())
        c->SetShape(kind, size, hotX, hotY, colour, shapeKind, fill);
}

void CShellDeviceInfo::SetPenCursor()
{
    if (!Cursor())
        return;
    // The hot spot is the mark's centre. For example, a width of 8 gives (4,4).
    const int w = m_penCurrent.nWidth;
    SetMark(1, w, w / 2, w / 2, m_penCurrent.crColor, 0, 0);
}

void CShellDeviceInfo::SetShapeCursor(int shapeKind)
{
    if (Cursor())
        SetMark(7, 32, 16, 16, m_penCurrent.crColor, shapeKind, static_cast<int>(m_penCurrent.crFill));
}

void CShellDeviceInfo::SetEraserCursor()
{
    if (!Cursor())
        return;
    const int w = m_penCurrent.nWidth;
    SetMark(3, w, w / 2, w / 2, m_penCurrent.crColor, 0, 0);
}

void CShellDeviceInfo::SetTextCursor()
{
    if (Cursor())
        SetMark(6, 32, 0, 0, 0, 0, 0);
}

void CShellDeviceInfo::SetEnlargeCursor()
{
    if (Cursor())
        SetMark(8, 32, 0, 0, 0, 0, 0);
}

void CShellDeviceInfo::SetRightClickCursor()
{
    if (Cursor())
        SetMark(4, 24, 12, 12, m_penCurrent.crColor, 0, 0);
}

void CShellDeviceInfo::SetSelectCursor()
{
    if (Cursor())
        SetMark(m_bTouch ? 5 : 0, 32, 0, 0, 0, 0, 0);
}

void CShellDeviceInfo::SetCursorForKind(int kind)
{
    // Kinds not listed here (for example 0, 8, 12, 13) leave the mark unchanged.
    if (kind == 10)
        SetRightClickCursor();
    else if (kind == 11)
        SetSelectCursor();
    else if (kind == 1)
        SetPenCursor();
    else if (kind >= 2 && kind <= 7)
        SetShapeCursor(kind);
    else if (kind == 15 || kind == 16)
        SetEnlargeCursor();
    else if (kind == 14)
        SetTextCursor();
    else if (kind == 9)
        SetEraserCursor();
}

void CShellDeviceInfo::UpdateCursorShape(BOOL arrow, BOOL useSaved, BOOL* changed, BOOL force)
{
    if (changed)
        *changed = FALSE;
    if (!Cursor())
        return;
    // The right-click branch takes its colour from the current tool even when useSaved picks the
    // saved one.
    const _PEN_INFO& tool = useSaved ? m_penSaved : m_penCurrent;
    const bool fresh = force || m_nMarkKind < 0;
    int kind = -1;
    int size = 0;
    DWORD colour = 0;
    int shape = 0;
    // An arrow request is checked only after the right-click kind, so a right-click tool keeps its
    // own mark.
    if (tool.nKind == 10)
        kind = 4, size = 24, colour = m_penCurrent.crColor;
    else if (tool.nKind == 11 || arrow)
        kind = m_bTouch ? 5 : 0, size = 32;
    else if (tool.nKind == 1)
        kind = 1, size = tool.nWidth, colour = tool.crColor;
    else if (tool.nKind >= 2 && tool.nKind <= 7)
        kind = 7, size = 32, colour = tool.crColor, shape = tool.nKind;
    else if (tool.nKind == 15 || tool.nKind == 16)
        kind = 8, size = 32;
    else if (tool.nKind == 9)
        kind = 3, size = tool.nWidth, colour = tool.crColor;
    else if (tool.nKind == 14)
        kind = 6, size = 32;
    // A tool kind with no mark leaves everything as it is.
    if (kind < 0)
        return;
    // A pen redraws on a colour or width change, a shape on a shape or colour change, and an
    // eraser only on a width change. Other kinds redraw only when the kind changes or the redraw
    // is forced.
    bool differs = kind != m_nMarkKind;
    if (!differs && kind == 1)
        differs = colour != m_crMark || size != m_nMarkWidth;
    else if (!differs && kind == 7)
        differs = shape != m_nMarkShape || colour != m_crMark;
    else if (!differs && kind == 3)
        differs = size != m_nMarkWidth;
    if (!differs && !fresh)
        return;
    // Pen and eraser centre the hot spot; for example, an eraser width of 35 gives 17. A shape
    // uses 16 and right-click uses 12. Every other kind uses 0.
    const int hot = (kind == 1 || kind == 3) ? size / 2 : kind == 7 ? 16 : kind == 4 ? 12 : 0;
    SetMark(kind, size, hot, hot, colour, shape, kind == 7 ? static_cast<int>(tool.crFill) : 0);
    if (changed)
        *changed = TRUE;
}
