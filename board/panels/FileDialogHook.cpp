/*
 * Sets up the Open and Save As dialog structures and runs the Save As hook over one shared
 * SaveAsHookState. WM_INITDIALOG stores the OPENFILENAMEW the hook later writes into. Each
 * notification reads the dialog into a DialogView and compares it with the state's offered number,
 * last folder and type tag. While the name box still shows the offered number, OfferNumber renews
 * it for the current folder and type. On confirm, the folder plus the typed name goes into the
 * file buffer.
 */
#include "board/panels/FileDialogHook.h"

#include <cwchar>
#include <filesystem>

#include "board/panels/MainDialogServices.h"
#include "board/services/AppMessageBox.h"
#include "board/services/DefaultSaveFolder.h"
#include "board/services/FileTypeConstants.h"
#include "board/services/NumberedFileName.h"
#include "platform/base/StrConv.h"
#include "platform/window/AfxWnd.h"

namespace {

// Size of every text buffer here and the nMaxFile both Prepare functions set, so callers' file
// buffers must hold this many characters.
constexpr int kBufferChars = 260;

// The type's extension from FileTypeConstants. It is empty for an index outside
// 0..FileTypeCount-1, so such names are offered bare.
CString ExtensionOf(int type)
{
    return type >= 0 && type < FileTypeCount ? CString(FileTypeConstants[type].extension) : CString();
}

// What every notification reads: the name box text (extension cut), its extension, the folder with its final
// '/', and the chosen type.
struct DialogView {
    CString name;
    CString extension;
    CString folder;
    int type = 4;
};

DialogView Read(HWND dialog, const SaveAsHookState& state)
{
    DialogView view;
    wchar_t buffer[kBufferChars] = {};
    ::SendMessageW(dialog, CDM_GETSPEC, kBufferChars, reinterpret_cast<LPARAM>(buffer));
    view.name = buffer;
    // Cleared so that a failed folder request yields an empty folder instead of the leftover spec
    // text.
    std::wmemset(buffer, 0, kBufferChars);
    ::SendMessageW(dialog, CDM_GETFOLDERPATH, kBufferChars, reinterpret_cast<LPARAM>(buffer));
    view.folder = buffer;
    // An empty folder becomes "/".
    if (view.folder.IsEmpty() || view.folder[view.folder.GetLength() - 1] != L'/')
        view.folder += L'/';
    // Splits at the last dot: "0003.png" gives name "0003" and extension ".png". A name without a
    // dot keeps an empty extension.
    const int dot = view.name.ReverseFind(L'.');
    if (dot >= 0) {
        view.extension = view.name.Mid(dot);
        view.name = view.name.Left(dot);
    }
    view.type = FilterIndexToFileType(state.ofn ? static_cast<int>(state.ofn->nFilterIndex) : 1, state.exportList);
    return view;
}

// A new number for the type in the folder becomes the offered name, the file buffer and `shown` the name box.
CString OfferNumber(HWND dialog, SaveAsHookState& state, const DialogView& view, bool withExtension)
{
    CString number;
    MakeNumberedFileName(number, view.folder, CString(), ExtensionOf(view.type));
    state.proposedName = number;
    if (state.ofn && state.ofn->lpstrFile && state.ofn->nMaxFile > 0) {
        // At most nMaxFile - 1 characters are copied, then terminated, so a long number is cut
        // rather than overrunning the buffer.
        const size_t n = std::min<size_t>(static_cast<size_t>(number.GetLength()), state.ofn->nMaxFile - 1);
        std::wmemcpy(state.ofn->lpstrFile, number.GetString(), n);
        state.ofn->lpstrFile[n] = 0;
    }
    const CString shown = withExtension ? number + ExtensionOf(view.type) : number;
    ::SendMessageW(dialog, CDM_SETCONTROLTEXT, FILEDLG_NAME_BOX, reinterpret_cast<LPARAM>(shown.GetString()));
    return number;
}

}  // namespace

BOOL IsImageFileType(int type)
{
    if (type < 0 || type >= FileTypeCount)
        return FALSE;
    const CString extension(FileTypeConstants[type].extension);
    // Every in-range type whose extension matches none of these, ignoring case, counts as an
    // image.
    for (const wchar_t* other : {L".pdf", L".slw", L".iwb", L".kwf", L".kwf2"})
        if (extension.CompareNoCase(other) == 0)
            return FALSE;
    return TRUE;
}

int FilterIndexToFileType(int index, BOOL exportList)
{
    if (!exportList)
        return index - 1;
    switch (index) {
    case 2: return 3;
    case 3: return 5;
    case 4: return 7;
    default: return 4;
    }
}

SaveAsHookState& GetSaveAsHookState()
{
    // Built on first call and shared by every dialog of the run.
    static SaveAsHookState state;
    return state;
}

UINT_PTR SaveAsDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    // With no registered main dialog, the hook returns 1 and does nothing.
    IMainDialogServices* main = GetMainDialog();
    if (!main)
        return 1;
    SaveAsHookState& state = GetSaveAsHookState();
    HWND dialog = ::GetParent(hook);
    if (message == WM_INITDIALOG) {
        // For WM_INITDIALOG, lParam is the OPENFILENAMEW the dialog was shown with.
        state.ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
        main->CenterWindowOnToolBoxMonitor(dialog);
        return 0;
    }
    if (message != WM_NOTIFY || !lParam)
        return 0;
    const auto* note = reinterpret_cast<const OFNOTIFYW*>(lParam);
    switch (note->hdr.code) {
    case CDN_INITDONE:
        state.dialog = dialog;
        ForceForeground(CWnd::FromHandle(dialog));
        return 0;
    case CDN_FOLDERCHANGE: {
        const DialogView view = Read(dialog, state);
        // A new folder renews the number only if the box still shows the offered one, so a typed
        // name stays. The same folder with an empty box gets a fresh number.
        if (view.folder != state.hookFolder) {
            state.hookFolder = view.folder;
            if (!state.proposedName.IsEmpty() && state.proposedName == view.name)
                OfferNumber(dialog, state, view, false);
        } else if (view.name.IsEmpty()) {
            OfferNumber(dialog, state, view, false);
        }
        return 0;
    }
    case CDN_TYPECHANGE: {
        const DialogView view = Read(dialog, state);
        // An empty name, or one equal to the stored tag, follows the type: the new type's format
        // tag is remembered and the box is left unchanged.
        if (view.name.IsEmpty() || (!state.typeTagName.IsEmpty() && state.typeTagName == view.name)) {
            if (view.type >= 0 && view.type < FileTypeCount)
                state.typeTagName = FileTypeConstants[view.type].formatTag;
            return 0;
        }
        state.typeTagName.Empty();
        if (!state.proposedName.IsEmpty() && state.proposedName == view.name) {
            OfferNumber(dialog, state, view, true);
        } else {
            // A typed name gets the new type's extension, e.g. "plan.png" is read as "plan" and
            // shown with the new extension.
            const CString shown = view.name + ExtensionOf(view.type);
            ::SendMessageW(dialog, CDM_SETCONTROLTEXT, FILEDLG_NAME_BOX, reinterpret_cast<LPARAM>(shown.GetString()));
        }
        return 0;
    }
    case CDN_FILEOK: {
        const DialogView view = Read(dialog, state);
        wchar_t typed[kBufferChars] = {};
        ::SendMessageW(dialog, CDM_GETSPEC, kBufferChars, reinterpret_cast<LPARAM>(typed));
        CString path = view.folder + typed;
        const int max = state.ofn ? static_cast<int>(state.ofn->nMaxFile) : kBufferChars;
        // Cut so the terminator fits: with 260, a 300-character path keeps its first 259.
        if (path.GetLength() >= max)
            path = path.Left(max - 1);
        if (state.ofn && state.ofn->lpstrFile && max > 0) {
            std::wmemcpy(state.ofn->lpstrFile, path.GetString(), static_cast<size_t>(path.GetLength()));
            state.ofn->lpstrFile[path.GetLength()] = 0;
        }
        ::SendMessageW(dialog, CDM_SETCONTROLTEXT, FILEDLG_NAME_BOX, reinterpret_cast<LPARAM>(path.GetString()));
        return 1;
    }
    default:
        return 0;
    }
}

void PrepareSaveAsDialog(OPENFILENAMEW& ofn, HWND owner, LPCWSTR filter, int filterIndex, LPCWSTR folder,
                         wchar_t* fileBuffer, LPCWSTR title)
{
    ofn = OPENFILENAMEW{};
    ofn.lStructSize = 152;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
    ofn.lpstrFile = fileBuffer;
    ofn.nMaxFile = kBufferChars;
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = title;
    // No overwrite prompt: a new-file save never overwrites.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn.lpfnHook = &SaveAsDialogHook;
}

void PrepareOpenDialog(OPENFILENAMEW& ofn, HWND owner, LPCWSTR filter, wchar_t* fileBuffer, LPCWSTR initialFolder,
                       LPCWSTR title)
{
    ofn = OPENFILENAMEW{};
    ofn.lStructSize = 152;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    fileBuffer[0] = 0;
    ofn.lpstrFile = fileBuffer;
    ofn.nMaxFile = kBufferChars;
    // An empty folder becomes null, leaving the start folder to the dialog.
    ofn.lpstrInitialDir = initialFolder && *initialFolder ? initialFolder : nullptr;
    ofn.lpstrTitle = title;
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
}

CString OpenDialogInitialFolder(const CString& whiteboardFolder, int& firstOpen)
{
    CString folder;
    if (firstOpen) {
        // This form of is_directory does not throw; an error counts as no folder, and the default
        // save folder is used.
        std::error_code ec;
        folder = whiteboardFolder;
        if (folder.IsEmpty() || !std::filesystem::is_directory(WideToPath(folder.GetString()), ec)) {
            folder.Empty();
            GetDefaultSaveFolder(folder);
        }
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'/')
            folder += L'/';
    }
    // Cleared on every call, so only the first call of the run returns a folder.
    firstOpen = 0;
    return folder;
}
