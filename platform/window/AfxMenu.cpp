/*
 * Wraps a Win32 menu handle in CMenu, whose methods pass m_hMenu to the matching USER32 calls. A
 * menu reached only by its handle (FromHandle, GetSubMenu) gets a temporary wrapper kept in a
 * process-wide map keyed by handle and guarded by a mutex. Such a wrapper never destroys its menu
 * and is dropped during a later FromHandle call once IsMenu reports the handle gone. Wrappers
 * filled by CreateMenu, CreatePopupMenu or Attach destroy their menu in the destructor unless
 * Detach was called first.
 */
#include "platform/window/AfxMenu.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/window/AfxWnd.h"

namespace {
std::mutex g_mx;
// The map is a function-local static built on first use; it owns the temporary wrappers, so a
// pointer handed out stays valid until its entry is erased.
std::map<HMENU, std::unique_ptr<CMenu>>& Temporary()
{
    static std::map<HMENU, std::unique_ptr<CMenu>> m;
    return m;
}
}  // namespace

CMenu::~CMenu()
{
    // A temporary wrapper only borrows its handle, so destroying it must leave the menu alive.
    if (m_hMenu && !m_bTemporary)
        ::DestroyMenu(m_hMenu);
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu || !::IsMenu(menu))
        return nullptr;
    // One lock covers both the sweep and the lookup, so two threads asking for the same handle get
    // the same wrapper.
    std::lock_guard<std::mutex> lock(g_mx);
    // Wrappers of menus that are gone are dropped here, the next time one is asked for.
    for (auto it = Temporary().begin(); it != Temporary().end();) {
        if (!::IsMenu(it->first))
            it = Temporary().erase(it);
        else
            ++it;
    }
    // operator[] inserts an empty slot for a new handle; the slot is filled once, so repeated
    // calls for one handle return one pointer.
    auto& slot = Temporary()[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
        slot->m_bTemporary = true;
    }
    return slot.get();
}

BOOL CMenu::Attach(HMENU menu)
{
    // A held menu is never replaced, and a null handle is refused, which makes CreateMenu and
    // CreatePopupMenu return FALSE when the system call fails.
    if (m_hMenu || !menu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    // The handle goes back to the caller undestroyed; afterwards the destructor has nothing to
    // destroy.
    HMENU m = m_hMenu;
    m_hMenu = nullptr;
    return m;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    const BOOL ok = ::DestroyMenu(m_hMenu);
    // The handle is cleared even if destruction failed, so the destructor does not try again.
    m_hMenu = nullptr;
    return ok;
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCWSTR text) { return ::AppendMenuW(m_hMenu, flags, id, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    return ::InsertMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    return ::ModifyMenuW(m_hMenu, position, flags, id, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
UINT CMenu::EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
UINT CMenu::CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
UINT CMenu::GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const
{
    // A null buffer asks only for the length without terminator; one extra slot holds it, e.g.
    // "Open" gives n=4, a buffer of 5, resized back to 4.
    const int n = ::GetMenuStringW(m_hMenu, id, nullptr, 0, flags);
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    ::GetMenuStringW(m_hMenu, id, buf.data(), n + 1, flags);
    buf.resize(static_cast<size_t>(n));
    text = CString(buf);
    return n;
}
// A position without a popup gives a null handle, and FromHandle turns that into nullptr.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd ? wnd->m_hWnd : nullptr, rect);
}
