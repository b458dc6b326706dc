// The Open and Save As dialogs of the file commands: the file types they offer, how the dialogs are set up, and
// the Save As hook, which keeps the offered numbered name current while the user changes folder or type and
// writes the whole path when the user confirms.
#pragma once

#include "platform/base/CString.h"
#include "platform/window/FileDialogs.h"

// TRUE for the picture types (JPEG, BMP, PNG): their pages are written as numbered files.
BOOL IsImageFileType(int type);
// The file type of a 1-based filter index of the Save As dialog: index - 1 for the full list; for the export
// list 1 native, 2 PDF, 3 IWB, 4 KWF2, anything else native.
int FilterIndexToFileType(int index, BOOL exportList);

// The hook's state, one set for the program: set by the save command before the dialog, kept current by the
// hook while it is open, read by the save command afterwards.
struct SaveAsHookState {
    OPENFILENAMEW* ofn = nullptr;
    HWND dialog = nullptr;
    BOOL exportList = FALSE;
    CString proposedName;  // the number-only name offered, such as "0001"; empty when a prefix is configured
    CString hookFolder;    // the folder the hook saw last, with its final '/'
    CString typeTagName;   // a configured prefix that equals the type's format tag
};
SaveAsHookState& GetSaveAsHookState();

UINT_PTR SaveAsDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);

// The structures of the two dialogs, zeroed and filled as the file commands show them. `fileBuffer` holds 260
// characters.
void PrepareSaveAsDialog(OPENFILENAMEW& ofn, HWND owner, LPCWSTR filter, int filterIndex, LPCWSTR folder,
                         wchar_t* fileBuffer, LPCWSTR title);
void PrepareOpenDialog(OPENFILENAMEW& ofn, HWND owner, LPCWSTR filter, wchar_t* fileBuffer, LPCWSTR initialFolder,
                       LPCWSTR title);
// The initial folder of the Open dialog: the whiteboard save folder (else the default save folder) only for the
// first Open dialog of the run; afterwards empty, which leaves the choice to the dialog. Clears `firstOpen`.
CString OpenDialogInitialFolder(const CString& whiteboardFolder, int& firstOpen);
