/*
 * Keeps accelerator tables in a process-wide map from handle values to entry lists, with
 * registered resources in a second map, all guarded by g_mx. Creating or loading a table copies
 * the entries under a fresh handle, and destroying it erases that entry. TranslateAcceleratorW
 * matches a key message against a table using the current modifier state. When the command belongs
 * to the window's menu, the window may update the item before WM_COMMAND is sent.
 */
#include "platform/window/Accelerators.h"

#include <map>
#include <mutex>

#include "platform/window/MenuBar.h"

namespace {

std::mutex g_mx;
std::map<UINT, std::vector<ACCEL>> g_resources;
std::map<uintptr_t, std::vector<ACCEL>> g_tables;
// Handles only grow from here in steps of 4, so a destroyed handle is not given out again.
uintptr_t g_next = 0x90000;

// Takes g_mx itself; std::mutex is not recursive, so callers must not hold it.
HACCEL NewTable(std::vector<ACCEL> entries)
{
    std::lock_guard<std::mutex> lock(g_mx);
    const uintptr_t h = g_next;
    g_next += 4;
    g_tables[h] = std::move(entries);
    return reinterpret_cast<HACCEL>(h);
}

// A virtual-key entry needs a key-down of the same key with exactly its Ctrl, Shift and Alt, so a
// Ctrl+S entry does not match Ctrl+Shift+S. A character entry compares only the character and Alt.
bool Matches(const ACCEL& a, const MSG& msg, bool ctrl, bool shift, bool alt)
{
    if (a.fVirt & FVIRTKEY) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
            return false;
        if (msg.wParam != a.key)
            return false;
        return ctrl == ((a.fVirt & FCONTROL) != 0) && shift == ((a.fVirt & FSHIFT) != 0) &&
               alt == ((a.fVirt & FALT) != 0);
    }
    // A character entry: the character itself, with Alt as asked.
    if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR)
        return false;
    return msg.wParam == a.key && alt == ((a.fVirt & FALT) != 0);
}

// The popup of `menu` (searched below it) that holds the command, and its position there.
HMENU PopupHolding(HMENU menu, UINT command, int& position)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            const int subCount = GetMenuItemCount(sub);
            for (int j = 0; j < subCount; ++j)
                if (GetSubMenu(sub, j) == nullptr && GetMenuItemID(sub, j) == command) {
                    position = i;
                    return sub;
                }
            // A separate variable keeps a failed deeper search from changing position.
            int inner = 0;
            if (HMENU deeper = PopupHolding(sub, command, inner)) {
                position = inner;
                return deeper;
            }
        }
    }
    return nullptr;
}

}  // namespace

namespace platform::window {

void RegisterAcceleratorResource(UINT id, const std::vector<ACCEL>& entries)
{
    std::lock_guard<std::mutex> lock(g_mx);
    g_resources[id] = entries;
}

}  // namespace platform::window

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    return NewTable(std::vector<ACCEL>(entries, entries + count));
}

HACCEL LoadAcceleratorsW(HINSTANCE, LPCWSTR name)
{
    // Only integer ids can name a registered resource; string names yield null.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    std::vector<ACCEL> entries;
    {
        std::lock_guard<std::mutex> lock(g_mx);
        auto it = g_resources.find(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
        if (it == g_resources.end())
            return nullptr;
        // Copied under the lock, which is released before NewTable locks again.
        entries = it->second;
    }
    return NewTable(std::move(entries));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    std::lock_guard<std::mutex> lock(g_mx);
    return g_tables.erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count)
{
    std::lock_guard<std::mutex> lock(g_mx);
    auto it = g_tables.find(reinterpret_cast<uintptr_t>(table));
    if (it == g_tables.end())
        return 0;
    const int size = static_cast<int>(it->second.size());
    // A null buffer returns the entry count; otherwise min(count, size) entries are copied, so a
    // count of 3 on a table of 5 copies and returns 3.
    if (!entries)
        return size;
    const int n = count < size ? count : size;
    for (int i = 0; i < n; ++i)
        entries[i] = it->second[static_cast<size_t>(i)];
    return n;
}

int TranslateAcceleratorW(HWND window, HACCEL table, MSG* msg)
{
    if (!window || !msg || !IsWindow(window))
        return 0;
    // GetKeyState is negative while the key is down.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    WORD command = 0;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(g_mx);
        auto it = g_tables.find(reinterpret_cast<uintptr_t>(table));
        if (it == g_tables.end())
            return 0;
        // The first matching entry wins. Only the command is kept, and the lock is released before
        // any message is sent, so handlers can call these functions again.
        for (const ACCEL& a : it->second)
            if (Matches(a, *msg, ctrl, shift, alt)) {
                command = a.cmd;
                found = true;
                break;
            }
    }
    if (!found)
        return 0;
    // A match is still reported as handled, even though no command is sent for a disabled window
    // or while the mouse is captured.
    if (!IsWindowEnabled(window) || GetCapture())
        return 1;
    if (HMENU menu = GetMenu(window)) {
        int position = 0;
        if (HMENU popup = PopupHolding(menu, command, position)) {
            // The window brings the item up to date as if the menu were opened; a minimised window raises
            // nothing from its menu.
            if (IsIconic(window))
                return 1;
            SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
            SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
            // The state is read after both init messages, so the window's own updates decide
            // whether the command goes out.
            if (GetMenuState(popup, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))
                return 1;
        }
    }
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
}
