#include "platform/window/Menu.h"

#include <cwchar>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/Backend.h"
#include "platform/window/PopupMenuWindow.h"
#include "platform/window/Testing.h"

namespace {

struct Item {
    UINT flags = 0;
    UINT_PTR id = 0;  // command id, or the sub-menu handle for MF_POPUP
    std::wstring text;
};

struct MenuData {
    bool popup = false;
    std::vector<Item> items;
};

std::mutex g_mx;
std::map<uintptr_t, MenuData> g_menus;
uintptr_t g_next = 0x70000;
std::deque<UINT> g_choices;
std::vector<platform::window::testing::MenuRecord> g_log;

MenuData* Get(HMENU m)
{
    auto it = g_menus.find(reinterpret_cast<uintptr_t>(m));
    return it == g_menus.end() ? nullptr : &it->second;
}

// The item addressed by command id (searched in sub-menus too) or by position.
Item* Locate(HMENU m, UINT pos, UINT flags, MenuData** owner = nullptr, size_t* index = nullptr)
{
    MenuData* d = Get(m);
    if (!d)
        return nullptr;
    if (flags & MF_BYPOSITION) {
        if (pos >= d->items.size())
            return nullptr;
        if (owner)
            *owner = d;
        if (index)
            *index = pos;
        return &d->items[pos];
    }
    for (size_t i = 0; i < d->items.size(); ++i) {
        Item& it = d->items[i];
        if (it.flags & MF_POPUP) {
            if (Item* sub = Locate(reinterpret_cast<HMENU>(it.id), pos, flags, owner, index))
                return sub;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == pos) {
            if (owner)
                *owner = d;
            if (index)
                *index = i;
            return &it;
        }
    }
    return nullptr;
}

HMENU NewMenu(bool popup)
{
    std::lock_guard<std::mutex> lock(g_mx);
    const uintptr_t h = g_next;
    g_next += 4;
    g_menus[h].popup = popup;
    return reinterpret_cast<HMENU>(h);
}

Item MakeItem(UINT flags, UINT_PTR id, LPCWSTR text)
{
    Item it;
    it.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
    it.id = id;
    if (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)))
        it.text = text;
    return it;
}

void Flatten(HMENU m, std::vector<std::pair<UINT, std::wstring>>& out)
{
    MenuData* d = Get(m);
    if (!d)
        return;
    for (const Item& it : d->items) {
        if (it.flags & MF_POPUP) {
            out.emplace_back(0, it.text);
            Flatten(reinterpret_cast<HMENU>(it.id), out);
        } else {
            out.emplace_back((it.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(it.id), it.text);
        }
    }
}

// A menu's items for the menu window of a display, read when it opens.
std::vector<platform::window::detail::PopupItem> PopupItemsOf(HMENU menu)
{
    std::vector<platform::window::detail::PopupItem> items;
    std::lock_guard<std::mutex> lock(g_mx);
    if (MenuData* d = Get(menu))
        for (const Item& it : d->items) {
            const bool sub = (it.flags & MF_POPUP) != 0;
            items.push_back({(sub || (it.flags & MF_SEPARATOR)) ? 0u : static_cast<UINT>(it.id), it.flags, it.text,
                             sub ? reinterpret_cast<HMENU>(it.id) : nullptr});
        }
    return items;
}

}  // namespace

namespace platform::window::testing {

void PushMenuChoice(UINT id)
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_choices.push_back(id);
}

std::vector<MenuRecord> MenuLog()
{
    std::lock_guard<std::mutex> lock(g_mx);
    return g_log;
}

void ClearMenuLog()
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_log.clear();
}

void ResetMenuSeams()
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_choices.clear();
    g_log.clear();
}

}  // namespace platform::window::testing

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu)
{
    std::vector<HMENU> subs;
    {
        std::lock_guard<std::mutex> lock(g_mx);
        MenuData* d = Get(menu);
        if (!d)
            return FALSE;
        for (const Item& it : d->items)
            if (it.flags & MF_POPUP)
                subs.push_back(reinterpret_cast<HMENU>(it.id));
        g_menus.erase(reinterpret_cast<uintptr_t>(menu));
    }
    // Sub-menus go with their menu.
    for (HMENU s : subs)
        DestroyMenu(s);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard<std::mutex> lock(g_mx);
    return Get(menu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text)
{
    std::lock_guard<std::mutex> lock(g_mx);
    MenuData* d = Get(menu);
    if (!d)
        return FALSE;
    d->items.push_back(MakeItem(flags, id, text));
    return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    std::lock_guard<std::mutex> lock(g_mx);
    MenuData* d = Get(menu);
    if (!d)
        return FALSE;
    MenuData* owner = d;
    size_t index = d->items.size();
    if (position != static_cast<UINT>(-1) && !Locate(menu, position, flags, &owner, &index)) {
        owner = d;
        index = d->items.size();
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(flags, id, text));
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text)
{
    std::lock_guard<std::mutex> lock(g_mx);
    Item* it = Locate(menu, position, flags);
    if (!it)
        return FALSE;
    *it = MakeItem(flags, id, text);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard<std::mutex> lock(g_mx);
    MenuData* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, position, flags, &owner, &index))
        return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    HMENU sub = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mx);
        MenuData* owner = nullptr;
        size_t index = 0;
        Item* it = Locate(menu, position, flags, &owner, &index);
        if (!it)
            return FALSE;
        if (it->flags & MF_POPUP)
            sub = reinterpret_cast<HMENU>(it->id);
        owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (sub)
        DestroyMenu(sub);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> lock(g_mx);
    MenuData* d = Get(menu);
    return d ? static_cast<int>(d->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard<std::mutex> lock(g_mx);
    MenuData* d = Get(menu);
    if (!d || position < 0 || static_cast<size_t>(position) >= d->items.size())
        return static_cast<UINT>(-1);
    const Item& it = d->items[static_cast<size_t>(position)];
    if (it.flags & MF_POPUP)
        return static_cast<UINT>(-1);
    return (it.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard<std::mutex> lock(g_mx);
    MenuData* d = Get(menu);
    if (!d || position < 0 || static_cast<size_t>(position) >= d->items.size())
        return nullptr;
    const Item& it = d->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? reinterpret_cast<HMENU>(it.id) : nullptr;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags)
{
    std::lock_guard<std::mutex> lock(g_mx);
    Item* it = Locate(menu, id, flags);
    return it ? (it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_HILITE))
              : static_cast<UINT>(-1);
}

int GetMenuStringW(HMENU menu, UINT id, LPWSTR buffer, int maxCount, UINT flags)
{
    std::lock_guard<std::mutex> lock(g_mx);
    Item* it = Locate(menu, id, flags);
    if (!it)
        return 0;
    if (!buffer || maxCount <= 0)
        return static_cast<int>(it->text.size());
    const size_t n = std::min(static_cast<size_t>(maxCount - 1), it->text.size());
    std::wmemcpy(buffer, it->text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

UINT EnableMenuItem(HMENU menu, UINT id, UINT enable)
{
    std::lock_guard<std::mutex> lock(g_mx);
    Item* it = Locate(menu, id, enable);
    if (!it)
        return static_cast<UINT>(-1);
    const UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check)
{
    std::lock_guard<std::mutex> lock(g_mx);
    Item* it = Locate(menu, id, check);
    if (!it)
        return static_cast<DWORD>(-1);
    const DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    UINT choice = 0;
    UINT itemFlags = 0;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> lock(g_mx);
        if (!Get(menu) || !IsWindow(owner))
            return FALSE;
        platform::window::testing::MenuRecord rec;
        rec.owner = owner;
        rec.pt = POINT{x, y};
        rec.flags = flags;
        Flatten(menu, rec.items);
        g_log.push_back(rec);
        if (!g_choices.empty()) {
            choice = g_choices.front();
            g_choices.pop_front();
            scripted = true;
        }
    }
    const bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
    }
    if (scripted) {
        // Judged as the owner left the menu after WM_INITMENUPOPUP, as a person would see it.
        std::lock_guard<std::mutex> lock(g_mx);
        Item* it = choice ? Locate(menu, choice, MF_BYCOMMAND) : nullptr;
        if (!it || (it->flags & (MF_GRAYED | MF_DISABLED)))
            choice = 0;  // a disabled or unknown item cannot be picked: the menu is dismissed
        else
            itemFlags = it->flags;
    }
    if (!scripted && platform::window::detail::ActiveBackend()) {
        // On a real display the person at it picks: the menu as the owner left it after WM_INITMENUPOPUP.
        choice = platform::window::detail::RunPopupMenu(menu, &PopupItemsOf, flags, x, y, owner, notify);
    }
    if (notify) {
        if (choice && scripted)
            SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(choice, itemFlags & 0xFFFF), reinterpret_cast<LPARAM>(menu));
        SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageW(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(choice);
    if (choice)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(choice, 0), 0);
    return TRUE;
}
