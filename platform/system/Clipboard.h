// The clipboard, shared by every window of this process (no other program sees it on this system).
//
// Formats: the standard ones below and names registered at run time, which get ids from 0xC000 up; the same name
// (compared without regard to case) always gets the same id. Data handed over with SetClipboardData belongs to
// the clipboard from then on: global blocks are freed with GlobalFree when the clipboard is emptied or the format
// is replaced; a format whose data is another kind of handle (CF_BITMAP) needs a release function registered by
// the area that owns that handle type, or the handle is kept until the process ends.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/system/GlobalMemory.h"

#ifndef SLW_HWND_DECLARED
#define SLW_HWND_DECLARED
struct HWND__;
typedef HWND__* HWND;
#endif

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_UNICODETEXT 13

// 0 for a null or empty name.
UINT RegisterClipboardFormatW(LPCWSTR formatName);

// Fails while another thread holds the clipboard open; opening it again on the same thread succeeds.
BOOL OpenClipboard(HWND newOwner);
BOOL CloseClipboard();
// Needs the clipboard open: frees every format's data and makes the opener the owner.
BOOL EmptyClipboard();
// Needs the clipboard open and a non-null handle; returns the handle, or NULL when refused (the caller keeps it).
HANDLE SetClipboardData(UINT format, HANDLE data);
// Needs the clipboard open; the handle stays the clipboard's.
HANDLE GetClipboardData(UINT format);
// Needs no open clipboard.
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();

#include <string>
#include <utility>
#include <vector>

namespace platform {
// Installs how the clipboard releases data of a format that is not a global block (CF_BITMAP: DeleteObject).
void SetClipboardDataReleaser(UINT format, void (*release)(HANDLE data));

// A bridge to the clipboard other programs see (the display's selection). Without one the clipboard stays inside
// this process. Its calls come without the clipboard's lock held.
class ClipboardBridge {
public:
    virtual ~ClipboardBridge() = default;
    // The clipboard was emptied and filled by this process and closed again: other programs are offered it now.
    virtual void Claimed() = 0;
    // OpenClipboard: when another program holds the clipboard, its content replaces ours (ImportClipboardData).
    virtual void Refresh() = 0;
};
void SetClipboardBridge(ClipboardBridge* bridge);

// For the bridge: the formats the clipboard holds, and a copy of a format held as a global block (false for
// another kind of handle or a missing format); the handle itself for other kinds (CF_BITMAP).
std::vector<UINT> ClipboardFormats();
bool CopyClipboardBytes(UINT format, std::vector<unsigned char>& out);
HANDLE PeekClipboardHandle(UINT format);
// The name a registered format was registered with; empty for the standard formats.
std::wstring ClipboardFormatName(UINT format);
// Replaces the whole content with data from another program (no owner window in this process). Takes the handles.
void ImportClipboardData(const std::vector<std::pair<UINT, HANDLE>>& data);
} // namespace platform
