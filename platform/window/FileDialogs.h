// The common file dialogs, drawn by the layer: a folder (paths use '/'), its sub-folders and the files that
// match the chosen type's patterns, the type list, and the name box (control 1152). With OFN_EXPLORER and
// OFN_ENABLEHOOK the caller's hook runs in a child window of the dialog and gets the Explorer notifications
// (CDN_INITDONE, CDN_FOLDERCHANGE, CDN_TYPECHANGE, CDN_FILEOK) and may ask CDM_GETSPEC, CDM_GETFOLDERPATH and
// CDM_SETCONTROLTEXT of the dialog. Tests script the dialog instead of a person.
#pragma once

#include <string>
#include <vector>

#include "platform/window/WinUser.h"

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCWSTR lpstrFilter = nullptr;
    LPWSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    LPWSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPWSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCWSTR lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    LPCWSTR lpTemplateName = nullptr;
    void* pvReserved = nullptr;
    DWORD dwReserved = 0;
    DWORD FlagsEx = 0;
};

struct OFNOTIFYW {
    NMHDR hdr;
    OPENFILENAMEW* lpOFN = nullptr;
    LPWSTR pszFile = nullptr;
};

#define OFN_HIDEREADONLY 0x00000004
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_FILEOK (CDN_FIRST - 0x0004)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)

#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004)

// Controls of the dialog.
#define FILEDLG_NAME_BOX 1152
#define FILEDLG_TYPE_LIST 1136
#define FILEDLG_FILE_LIST 1120
#define FILEDLG_FOLDER 1088

// TRUE with the chosen path in lpstrFile; FALSE when cancelled or when the structure is unusable. With
// OFN_ALLOWMULTISELECT (open only) a choice of several files is written as the folder, then each name, each ended
// by a NUL, with one more NUL at the end, and nFileOffset is the first name's offset; a choice that does not fit
// into nMaxFile ends the dialog with FALSE. Several names are typed into the name box in double quotes.
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);

// The folder dialog: the same window listing folders only; OK chooses the folder shown, or the sub-folder typed
// or selected in the name box. Its result is an item list that SHGetPathFromIDListW turns into the path and
// ILFree frees. The dialog starts in the folder lParam names (a wide string, or null for the current folder).
// Scripts and the log of the file dialogs serve it too.
struct ITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef int (*BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFOW {
    HWND hwndOwner = nullptr;
    PCIDLIST_ABSOLUTE pidlRoot = nullptr;
    LPWSTR pszDisplayName = nullptr;  // at least MAX_PATH characters: the chosen folder's own name
    LPCWSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};
#define BIF_RETURNONLYFSDIRS 0x00000001
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);  // path holds at least MAX_PATH characters
void ILFree(PIDLIST_ABSOLUTE list);

namespace platform::window::testing {

// One step of a scripted file dialog, in order: go into a folder, choose a type (1-based filter index), type a
// name into the name box, press OK or Cancel, or write the screen as it then shows to the PNG file `text`.
struct FileDialogStep {
    enum Kind { Folder, Type, Name, Ok, Cancel, Png } kind;
    std::wstring text{};
    int index = 0;
};
void PushFileDialogScript(const std::vector<FileDialogStep>& steps);
void ClearFileDialogScripts();
// What each dialog showed: its folder and the name box text when it opened.
struct FileDialogRecord {
    std::wstring folder;
    std::wstring name;
    std::wstring title;
};
std::vector<FileDialogRecord>& FileDialogLog();

} // namespace platform::window::testing
