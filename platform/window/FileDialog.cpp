/*
 * Provides the open, save and folder-browse dialogs as one modal dialog built from a registered
 * template. RunFileDialog parses the filter list into a DialogState and creates the dialog with a
 * pointer to that state as its init parameter. DialogProc stores that pointer in DWLP_USER for
 * every later message. The list shows sub-folders, marked by a trailing '/', ahead of the files
 * that match the chosen filter. PressOk checks the name box and fills the caller's OPENFILENAMEW.
 * An explorer-style hook gets a child hook window and CDN_ notifications. Tests queue scripts of
 * steps, and each opening takes one script and adds one log record.
 */
#include "platform/window/FileDialogs.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fnmatch.h>
#include <mutex>

#include "platform/base/StrConv.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"
#include "platform/window/Screen.h"

namespace fs = std::filesystem;

namespace {

constexpr UINT kDialogTemplate = 0x7E30;
constexpr UINT kHookTemplate = 0x7E31;
constexpr int kUpButton = 0x7E32;
constexpr int kNameLabel = 0x7E34;
constexpr int kTypeLabel = 0x7E35;
// Posted from WM_INITDIALOG rather than sent, so the script runs from the dialog's message loop
// after initialisation has finished.
constexpr UINT kRunScript = WM_APP + 0x7E1;

// Guards g_scripts and g_log. Each dialog opening takes the front script of the queue and appends
// one record to the log.
std::mutex g_mutex;
std::deque<std::vector<platform::window::testing::FileDialogStep>> g_scripts;
std::vector<platform::window::testing::FileDialogRecord> g_log;

// One entry of lpstrFilter: the label shown in the type box and its patterns, lower-cased so that
// matching ignores case.
struct Filter {
    std::wstring text;
    std::vector<std::string> patterns;  // lower-case globs
};

// Lives on the stack of RunFileDialog, or of SHBrowseForFolderW, for the whole modal run. The
// dialog reaches it through its DWLP_USER, and the hook window through its parent's DWLP_USER.
struct DialogState {
    OPENFILENAMEW* ofn = nullptr;
    bool save = false;
    std::vector<Filter> filters;
    std::wstring folder;  // without a final '/', except the root
    HWND hook = nullptr;
    bool accepted = false;
    bool folders = false;        // the folder dialog: folders only, OK chooses one
    std::wstring chosenFolder;
    std::vector<platform::window::testing::FileDialogStep> script;
};

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// lpstrFilter is a run of NUL-ended pairs (label, then a ';' list of patterns) closed by an empty
// string. Example: L"Docs\0*.kwf;*.TXT\0\0" gives one Filter "Docs" with the patterns "*.kwf" and
// "*.txt".
std::vector<Filter> ParseFilters(LPCWSTR list)
{
    std::vector<Filter> out;
    while (list && *list) {
        Filter f;
        f.text = list;
        list += f.text.size() + 1;
        const std::wstring pattern = list;
        list += pattern.size() + 1;
        size_t start = 0;
        // The <= also reads the piece after the last ';'. An empty pattern string yields one empty
        // piece, which is then dropped.
        while (start <= pattern.size()) {
            size_t end = pattern.find(L';', start);
            if (end == std::wstring::npos)
                end = pattern.size();
            std::wstring one = pattern.substr(start, end - start);
            // Leading spaces are cut; an all-space piece is erased whole. Trailing spaces and
            // closing parentheses are trimmed after that, so "*.kwf)" becomes "*.kwf".
            one.erase(0, one.find_first_not_of(L' '));
            while (!one.empty() && (one.back() == L' ' || one.back() == L')' || one.back() == 0xFF09))
                one.pop_back();
            if (!one.empty())
                f.patterns.push_back(Lower(WideToUtf8(one)));
            start = end + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Removes trailing slashes but keeps a lone "/". So "/home/u//" becomes "/home/u", and "/" stays
// the root.
std::wstring WithoutSlash(std::wstring folder)
{
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder;
}

// The notification goes to the hook window, whose HookHostProc passes it on to lpfnHook. Nothing
// is sent when no hook window was created.
void Notify(DialogState& state, HWND dialog, UINT code)
{
    if (!state.hook)
        return;
    OFNOTIFYW note;
    note.hdr.hwndFrom = dialog;
    note.hdr.idFrom = 0;
    note.hdr.code = code;
    note.lpOFN = state.ofn;
    note.pszFile = state.ofn->lpstrFile;
    ::SendMessageW(state.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

void FillList(HWND dialog, DialogState& state)
{
    ::SetDlgItemTextW(dialog, FILEDLG_FOLDER, state.folder.c_str());
    ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_RESETCONTENT, 0, 0);
    // nFilterIndex is 1-based, and 0 is read as the first filter. An index past the list means no
    // filter, so every file is shown.
    const size_t index = state.ofn->nFilterIndex >= 1 ? state.ofn->nFilterIndex - 1 : 0;
    const Filter* filter = index < state.filters.size() ? &state.filters[index] : nullptr;
    std::vector<std::wstring> folders, files;
    std::error_code ec;
    // Errors end the listing quietly, so an unreadable folder shows an empty list.
    for (fs::directory_iterator it(WideToPath(state.folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names beginning with '.' are never listed.
        if (name.empty() || name[0] == '.')
            continue;
        if (it->is_directory(ec)) {
            folders.push_back(Utf8ToWide(name) + L"/");
            continue;
        }
        if (state.folders)
            continue;
        // A file is shown when there is no filter or no pattern, or when its lower-cased name
        // matches any one pattern; e.g. "Report.KWF" matches "*.kwf".
        bool match = !filter || filter->patterns.empty();
        for (const std::string& p : filter ? filter->patterns : std::vector<std::string>{})
            match = match || ::fnmatch(p.c_str(), Lower(name).c_str(), 0) == 0;
        if (match)
            files.push_back(Utf8ToWide(name));
    }
    // Folders come first. Each group is sorted by code unit, so "Zed" sorts before "apple".
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    for (const auto* list : {&folders, &files})
        for (const std::wstring& entry : *list)
            ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

void ChangeFolder(HWND dialog, DialogState& state, const std::wstring& folder)
{
    std::error_code ec;
    if (!fs::is_directory(WideToPath(folder), ec))
        return;
    state.folder = WithoutSlash(folder);
    FillList(dialog, state);
    Notify(state, dialog, CDN_FOLDERCHANGE);
}

std::wstring NameBox(HWND dialog)
{
    // Whole: a choice of several quoted names can be longer than any one path.
    HWND box = ::GetDlgItem(dialog, FILEDLG_NAME_BOX);
    std::wstring text(static_cast<size_t>(std::max(::GetWindowTextLengthW(box), 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(::GetWindowTextW(box, text.data(), static_cast<int>(text.size())), 0)));
    return text;
}

// The selected files of a multiple-selection list as the name box shows them: "a" "b" (folders left out).
std::wstring SelectedFileNames(HWND dialog)
{
    const LRESULT count = ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_GETSELCOUNT, 0, 0);
    std::vector<int> selected(static_cast<size_t>(std::max<LRESULT>(count, 0)));
    if (!selected.empty())
        ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_GETSELITEMS, selected.size(),
                              reinterpret_cast<LPARAM>(selected.data()));
    std::wstring text;
    for (const int i : selected) {
        // Entries of 1024 characters or more are skipped, not cut down to fit the fixed buffer.
        wchar_t entry[1024] = {};
        if (::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_GETTEXTLEN, i, 0) >= 1024)
            continue;
        ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry));
        const std::wstring name(entry);
        if (name.empty() || name.back() == L'/')
            continue;
        text += (text.empty() ? L"\"" : L" \"") + name + L"\"";
    }
    return text;
}

// Multiple selection applies only to the open dialog; a save dialog ignores OFN_ALLOWMULTISELECT.
bool IsMultiSelect(const DialogState& state)
{
    return !state.save && (state.ofn->Flags & OFN_ALLOWMULTISELECT);
}

// The names typed as "a.kwf" "b.kwf"; empty when the box holds no quoted name.
std::vector<std::wstring> QuotedNames(const std::wstring& text)
{
    // Reads quoted names in pairs of quotes. Example: x "a" "" "b" " gives a and b; the empty pair
    // is skipped, and the unmatched last quote ends the scan.
    std::vector<std::wstring> names;
    for (size_t open = text.find(L'"'); open != std::wstring::npos;) {
        const size_t close = text.find(L'"', open + 1);
        if (close == std::wstring::npos)
            break;
        if (close > open + 1)
            names.push_back(text.substr(open + 1, close - open - 1));
        open = text.find(L'"', close + 1);
    }
    return names;
}

// DWLP_MSGRESULT is cleared before CDN_FILEOK, so a result left over from an earlier notification
// cannot refuse the choice. With no hook the choice always stands.
bool RunFileOkHook(HWND dialog, DialogState& state)
{
    if (!state.hook)
        return true;
    ::SetWindowLongPtrW(state.hook, DWLP_MSGRESULT, 0);
    Notify(state, dialog, CDN_FILEOK);
    // A hook refuses the choice by a non-zero message result.
    return ::GetWindowLongPtrW(state.hook, DWLP_MSGRESULT) == 0;
}

// Several files chosen at once: every one must be a plain name of an existing file in the folder (else the dialog
// stays); the result is the folder and the names, each NUL-ended, and one more NUL.
void AcceptSeveral(HWND dialog, DialogState& state, const std::vector<std::wstring>& names)
{
    std::error_code ec;
    // The root gets no extra slash, so names under it become "/a.kwf", not "//a.kwf".
    const std::wstring prefix = state.folder == L"/" ? L"/" : state.folder + L"/";
    // Any name holding '/' or not naming an existing regular file returns before anything is
    // written, and the dialog stays open.
    for (const std::wstring& name : names)
        if (name.find(L'/') != std::wstring::npos || !fs::is_regular_file(WideToPath(prefix + name), ec))
            return;
    // Example: folder /home/u with a.kwf and b.kwf gives "/home/u\0a.kwf\0b.kwf\0\0", which is 21
    // characters, with nFileOffset 8.
    std::wstring result = state.folder + L'\0';
    for (const std::wstring& name : names)
        result += name + L'\0';
    result += L'\0';
    OPENFILENAMEW& ofn = *state.ofn;
    // A result larger than the buffer, or a folder too long for the WORD nFileOffset, cancels the
    // dialog rather than being cut short.
    if (result.size() > ofn.nMaxFile || state.folder.size() + 1 > 0xFFFF) {
        ::EndDialog(dialog, IDCANCEL);
        return;
    }
    // Written before the hook runs, so that CDN_FILEOK's pszFile already holds the choice. A
    // refusal leaves the text in place and keeps the dialog open.
    std::wmemcpy(ofn.lpstrFile, result.data(), result.size());
    if (!RunFileOkHook(dialog, state))
        return;
    ofn.nFileOffset = static_cast<WORD>(state.folder.size() + 1);
    // With several names there is no single extension, so nFileExtension is 0.
    ofn.nFileExtension = 0;
    state.accepted = true;
    ::EndDialog(dialog, IDOK);
}

// The folder dialog's OK: the sub-folder named in the name box, else the folder shown.
void ChooseFolder(HWND dialog, DialogState& state)
{
    std::wstring name = NameBox(dialog);
    while (name.size() > 1 && name.back() == L'/')
        name.pop_back();
    // An empty name chooses the folder shown. A name starting with '/' is used as it is, and any
    // other name is joined to the folder; e.g. "src" in /home/u gives /home/u/src. A path that is
    // not an existing folder keeps the dialog open.
    const std::wstring path = name.empty()     ? state.folder
                              : name[0] == L'/' ? name
                                                : (state.folder == L"/" ? L"/" : state.folder + L"/") + name;
    std::error_code ec;
    if (!fs::is_directory(WideToPath(path), ec))
        return;
    state.chosenFolder = WithoutSlash(path);
    state.accepted = true;
    ::EndDialog(dialog, IDOK);
}

// The order of checks matters. The folder dialog branches first. In a multi-select box, two or
// more quoted names go to AcceptSeveral and a single one is unwrapped. A name that turns out to be
// a folder opens that folder and clears the box instead of accepting.
void PressOk(HWND dialog, DialogState& state)
{
    if (state.folders) {
        ChooseFolder(dialog, state);
        return;
    }
    std::wstring name = NameBox(dialog);
    if (IsMultiSelect(state)) {
        const std::vector<std::wstring> names = QuotedNames(name);
        if (names.size() > 1) {
            AcceptSeveral(dialog, state, names);
            return;
        }
        if (names.size() == 1)
            name = names.front();
    }
    if (name.empty())
        return;
    const std::wstring path = name[0] == L'/' ? name : (state.folder == L"/" ? L"/" : state.folder + L"/") + name;
    std::error_code ec;
    if (fs::is_directory(WideToPath(path), ec)) {
        ::SetDlgItemTextW(dialog, FILEDLG_NAME_BOX, L"");
        ChangeFolder(dialog, state, path);
        return;
    }
    OPENFILENAMEW& ofn = *state.ofn;
    // With OFN_FILEMUSTEXIST a missing file keeps the dialog open. Without it a new name is
    // accepted, as a save needs.
    if ((ofn.Flags & OFN_FILEMUSTEXIST) && !fs::is_regular_file(WideToPath(path), ec))
        return;
    // The path and its NUL must fit in nMaxFile; a longer path is refused, not shortened.
    if (!ofn.lpstrFile || ofn.nMaxFile == 0 || path.size() >= ofn.nMaxFile)
        return;
    std::wmemcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    if (IsMultiSelect(state) && path.size() + 2 <= ofn.nMaxFile)
        ofn.lpstrFile[path.size() + 1] = 0;  // the list's closing NUL, so a one-file choice reads as a list too
    if (!RunFileOkHook(dialog, state))
        return;
    // The offsets are read from the buffer after the hook has run. Example: /home/u/a.kwf gives
    // nFileOffset 8 and nFileExtension 10. A dot only in a folder name, as in /a.b/c, gives 0.
    const std::wstring chosen(ofn.lpstrFile);
    const size_t slash = chosen.rfind(L'/');
    ofn.nFileOffset = static_cast<WORD>(slash == std::wstring::npos ? 0 : slash + 1);
    const size_t dot = chosen.rfind(L'.');
    ofn.nFileExtension = static_cast<WORD>(dot == std::wstring::npos || dot < ofn.nFileOffset ? 0 : dot + 1);
    state.accepted = true;
    ::EndDialog(dialog, IDOK);
}

// Each step drives the dialog as a user would. Type selects a 1-based index and sends
// CBN_SELCHANGE, so the list refreshes through the same handler as a user's choice. Png shows the
// dialog, repaints it and empties the message queue before writing the screen image.
void RunStep(HWND dialog, DialogState& state, const platform::window::testing::FileDialogStep& step)
{
    using platform::window::testing::FileDialogStep;
    switch (step.kind) {
    case FileDialogStep::Folder: ChangeFolder(dialog, state, step.text); break;
    case FileDialogStep::Type:
        ::SendDlgItemMessageW(dialog, FILEDLG_TYPE_LIST, CB_SETCURSEL, static_cast<WPARAM>(step.index - 1), 0);
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(FILEDLG_TYPE_LIST, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, FILEDLG_TYPE_LIST)));
        break;
    case FileDialogStep::Name: ::SetDlgItemTextW(dialog, FILEDLG_NAME_BOX, step.text.c_str()); break;
    case FileDialogStep::Ok: PressOk(dialog, state); break;
    case FileDialogStep::Cancel: ::EndDialog(dialog, IDCANCEL); break;
    case FileDialogStep::Png:
        ::ShowWindow(dialog, SW_SHOW);
        ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        for (MSG msg; ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        platform::screen::WritePng(WideToPath(step.text));
        break;
    }
}

// The hook's window passes its messages to the caller's hook (WM_INITDIALOG is sent with the structure once the
// window exists).
INT_PTR HookHostProc(HWND hook, UINT msg, WPARAM wp, LPARAM lp)
{
    // The WM_INITDIALOG from creating the window is kept from the caller. DialogProc sends the
    // hook its own WM_INITDIALOG, carrying the OPENFILENAMEW, once the hook's handle exists.
    if (msg == WM_INITDIALOG)
        return TRUE;
    auto* state = reinterpret_cast<DialogState*>(::GetWindowLongPtrW(::GetParent(hook), DWLP_USER));
    if (!state || !state->ofn->lpfnHook)
        return FALSE;
    return static_cast<INT_PTR>(state->ofn->lpfnHook(hook, msg, wp, lp));
}

INT_PTR DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    // This is null until WM_INITDIALOG stores the state; the cases that use it check it.
    auto* state = reinterpret_cast<DialogState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<DialogState*>(lp);
        ::SetWindowLongPtrW(dialog, DWLP_USER, lp);
        OPENFILENAMEW& ofn = *state->ofn;
        if (ofn.lpstrTitle)
            ::SetWindowTextW(dialog, ofn.lpstrTitle);
        for (const Filter& f : state->filters)
            ::SendDlgItemMessageW(dialog, FILEDLG_TYPE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.text.c_str()));
        // An out-of-range nFilterIndex is written back as 1, so the caller sees the index actually
        // used.
        if (ofn.nFilterIndex < 1 || ofn.nFilterIndex > state->filters.size())
            ofn.nFilterIndex = 1;
        ::SendDlgItemMessageW(dialog, FILEDLG_TYPE_LIST, CB_SETCURSEL, ofn.nFilterIndex - 1, 0);
        // The folder: the initial one, else the one of the path in the file buffer, else the current one.
        std::wstring start = ofn.lpstrInitialDir ? ofn.lpstrInitialDir : L"";
        std::wstring name = ofn.lpstrFile ? ofn.lpstrFile : L"";
        // A path in lpstrFile is split. Its folder becomes the start only when no initial folder
        // was given, and only the file part goes into the name box. Example: /home/u/a.kwf with no
        // initial folder starts in /home/u with a.kwf in the box.
        if (const size_t slash = name.rfind(L'/'); slash != std::wstring::npos) {
            if (start.empty())
                start = name.substr(0, slash + 1);
            name = name.substr(slash + 1);
        }
        std::error_code ec;
        // A missing or invalid start folder falls back to the process's current folder.
        if (start.empty() || !fs::is_directory(WideToPath(start), ec))
            start = PathToWide(fs::current_path(ec));
        state->folder = WithoutSlash(start);
        ::SetDlgItemTextW(dialog, FILEDLG_NAME_BOX, name.c_str());
        if (state->folders) {
            // Folders only: no type to choose, and the name box names a folder.
            for (int id : {kTypeLabel, FILEDLG_TYPE_LIST})
                ::ShowWindow(::GetDlgItem(dialog, id), SW_HIDE);
            ::SetDlgItemTextW(dialog, kNameLabel, L"Folder:");
        }
        // The extended-selection style is added here, because the shared template's list does not
        // have it.
        if (IsMultiSelect(*state)) {
            HWND list = ::GetDlgItem(dialog, FILEDLG_FILE_LIST);
            ::SetWindowLongPtrW(list, GWL_STYLE, ::GetWindowLongPtrW(list, GWL_STYLE) | LBS_EXTENDEDSEL);
        }
        FillList(dialog, *state);
        // A hook window is made only for an explorer-style hook with a procedure. It is a child of
        // the dialog, built from the 1 x 1 template.
        if ((ofn.Flags & OFN_ENABLEHOOK) && (ofn.Flags & OFN_EXPLORER) && ofn.lpfnHook) {
            platform::window::DialogTemplateDesc desc;
            platform::window::FindDialogTemplate(kHookTemplate, desc);
            state->hook = platform::window::CreateDialogFromTemplate(desc, dialog, &HookHostProc, 0);
            if (state->hook)
                ofn.lpfnHook(state->hook, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn));
        }
        {
            // Every opening is logged, and the front queued script, if there is one, goes to this
            // dialog.
            std::lock_guard lock(g_mutex);
            g_log.push_back({state->folder, name, ofn.lpstrTitle ? ofn.lpstrTitle : L""});
            if (!g_scripts.empty()) {
                state->script = g_scripts.front();
                g_scripts.pop_front();
            }
        }
        // Sent only after the list and the hook window exist, with the folder change ahead of
        // CDN_INITDONE.
        Notify(*state, dialog, CDN_FOLDERCHANGE);
        Notify(*state, dialog, CDN_INITDONE);
        if (!state->script.empty())
            ::PostMessageW(dialog, kRunScript, 0, 0);
        return TRUE;
    }
    case kRunScript:
        if (state) {
            // The steps are copied before running. The loop stops once the window is gone or
            // ended, so steps after Ok or Cancel are dropped.
            const auto steps = state->script;
            for (const auto& step : steps) {
                if (!::IsWindow(dialog) || platform::window::IsDialogEnded(dialog))
                    break;
                RunStep(dialog, *state, step);
            }
        }
        return TRUE;
    // Copies the name box text or the folder, cut to wp characters including the NUL. The full
    // length plus one is returned through DWLP_MSGRESULT. Example: folder /home/u with wp 4 gives
    // "/ho" and the result 8.
    case CDM_GETSPEC:
    case CDM_GETFOLDERPATH: {
        if (!state)
            return FALSE;
        const std::wstring text = msg == CDM_GETSPEC ? NameBox(dialog) : state->folder;
        auto* buffer = reinterpret_cast<wchar_t*>(lp);
        const size_t size = static_cast<size_t>(wp);
        if (buffer && size > 0) {
            const size_t n = std::min(text.size(), size - 1);
            std::wmemcpy(buffer, text.c_str(), n);
            buffer[n] = 0;
        }
        ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, static_cast<LONG_PTR>(text.size() + 1));
        return TRUE;
    }
    // The list is owner-drawn. A negative itemID is refused by the signed check, and an entry too
    // long for the buffer is drawn with no text.
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (!item || item->CtlID != FILEDLG_FILE_LIST || static_cast<int>(item->itemID) < 0)
            return FALSE;
        wchar_t text[1024] = {};
        if (::SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0) < 1024)
            ::SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        HBRUSH back = ::CreateSolidBrush(selected ? RGB(0, 120, 215) : RGB(255, 255, 255));
        ::FillRect(item->hDC, &item->rcItem, back);
        ::DeleteObject(back);
        ::SetBkMode(item->hDC, TRANSPARENT);
        ::SetTextColor(item->hDC, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        RECT r = item->rcItem;
        r.left += 4;
        ::DrawTextW(item->hDC, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return TRUE;
    }
    case CDM_SETCONTROLTEXT:
        ::SetDlgItemTextW(dialog, static_cast<int>(wp), reinterpret_cast<LPCWSTR>(lp));
        return TRUE;
    case WM_COMMAND:
        if (!state)
            return FALSE;
        switch (LOWORD(wp)) {
        case IDOK: PressOk(dialog, *state); return TRUE;
        case IDCANCEL: ::EndDialog(dialog, IDCANCEL); return TRUE;
        // Moves to the parent folder; an empty parent falls back to the root.
        case kUpButton: {
            const fs::path parent = WideToPath(state->folder).parent_path();
            ChangeFolder(dialog, *state, PathToWide(parent.empty() ? fs::path("/") : parent));
            return TRUE;
        }
        case FILEDLG_TYPE_LIST:
            if (HIWORD(wp) == CBN_SELCHANGE) {
                const LRESULT sel = ::SendDlgItemMessageW(dialog, FILEDLG_TYPE_LIST, CB_GETCURSEL, 0, 0);
                if (sel >= 0) {
                    // The combo box's 0-based selection is stored as the 1-based nFilterIndex
                    // before the list is refreshed.
                    state->ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
                    FillList(dialog, *state);
                    Notify(*state, dialog, CDN_TYPECHANGE);
                }
            }
            return TRUE;
        case FILEDLG_FILE_LIST:
            // A single click on a file puts its name in the box, and a double click accepts it. A
            // folder opens only on a double click; in the folder dialog a single click puts the
            // folder's name, without its '/', in the box.
            if (HIWORD(wp) == LBN_DBLCLK || HIWORD(wp) == LBN_SELCHANGE) {
                const LRESULT sel = ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_GETCURSEL, 0, 0);
                wchar_t entry[1024] = {};
                if (sel >= 0 && ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_GETTEXTLEN, sel, 0) < 1024)
                    ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_GETTEXT, sel, reinterpret_cast<LPARAM>(entry));
                const std::wstring text(entry);
                if (text.empty())
                    return TRUE;
                // With several entries selected the box shows all the selected files quoted, and
                // PressOk reads them back through QuotedNames.
                if (IsMultiSelect(*state) && HIWORD(wp) == LBN_SELCHANGE &&
                    ::SendDlgItemMessageW(dialog, FILEDLG_FILE_LIST, LB_GETSELCOUNT, 0, 0) > 1) {
                    ::SetDlgItemTextW(dialog, FILEDLG_NAME_BOX, SelectedFileNames(dialog).c_str());
                    return TRUE;
                }
                if (text.back() == L'/' && state->folders && HIWORD(wp) == LBN_SELCHANGE)
                    ::SetDlgItemTextW(dialog, FILEDLG_NAME_BOX, text.substr(0, text.size() - 1).c_str());
                if (text.back() == L'/') {
                    // The folder dialog empties the box before opening a folder, so that OK then
                    // chooses the folder just opened.
                    if (HIWORD(wp) == LBN_DBLCLK && state->folders)
                        ::SetDlgItemTextW(dialog, FILEDLG_NAME_BOX, L"");
                    if (HIWORD(wp) == LBN_DBLCLK)
                        ChangeFolder(dialog, *state,
                                     (state->folder == L"/" ? L"/" : state->folder + L"/") + text.substr(0, text.size() - 1));
                } else {
                    ::SetDlgItemTextW(dialog, FILEDLG_NAME_BOX, text.c_str());
                    if (HIWORD(wp) == LBN_DBLCLK)
                        PressOk(dialog, *state);
                }
            }
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// A function-local static registers both templates once per process; later calls do nothing.
void RegisterTemplates()
{
    static const bool registered = [] {
        using platform::window::DialogTemplateDesc;
        const auto item = &platform::window::ChildItem;
        DialogTemplateDesc dialog;
        dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        dialog.cx = 320;
        dialog.cy = 220;
        dialog.items = {
            item(L"Static", FILEDLG_FOLDER, SS_LEFT, 7, 7, 270, 12, L""),
            item(L"Button", kUpButton, WS_TABSTOP, 283, 5, 30, 14, L"Up"),
            item(L"ListBox", FILEDLG_FILE_LIST,
                 WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 7, 23, 306,
                 130, L""),
            item(L"Static", kNameLabel, 0, 7, 159, 60, 12, L"File name:"),
            item(L"Edit", FILEDLG_NAME_BOX, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 70, 158, 243, 13, L""),
            item(L"Static", kTypeLabel, 0, 7, 177, 60, 12, L"Type:"),
            item(L"ComboBox", FILEDLG_TYPE_LIST, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 70, 176, 243, 80, L""),
            item(L"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 209, 199, 50, 14, L"OK"),
            item(L"Button", IDCANCEL, WS_TABSTOP, 263, 199, 50, 14, L"Cancel"),
        };
        platform::window::RegisterDialogTemplate(kDialogTemplate, dialog);
        DialogTemplateDesc hook;
        // The hook template is a 1 x 1 child control that serves only to give the caller's hook a
        // window.
        hook.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
        hook.cx = 1;
        hook.cy = 1;
        platform::window::RegisterDialogTemplate(kHookTemplate, hook);
        return true;
    }();
    (void)registered;
}

// Returns FALSE at once, without showing anything, when there is no structure, no buffer or a zero
// nMaxFile. The folder browser passes its own state with folders set; otherwise a fresh state is
// used.
BOOL RunFileDialog(OPENFILENAMEW* ofn, bool save, DialogState* folderState = nullptr)
{
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return FALSE;
    RegisterTemplates();
    DialogState ownState;
    DialogState& state = folderState ? *folderState : ownState;
    state.ofn = ofn;
    state.save = save;
    state.filters = ParseFilters(ofn->lpstrFilter);
    platform::window::DialogTemplateDesc desc;
    platform::window::FindDialogTemplate(kDialogTemplate, desc);
    desc.style &= ~static_cast<DWORD>(WS_VISIBLE);
    desc.caption = state.folders ? L"Browse For Folder" : save ? L"Save As" : L"Open";
    // The owner is the root of the caller's window, so a child given as hwndOwner still owns the
    // dialog through its top-level window.
    HWND owner = ofn->hwndOwner ? ::GetAncestor(ofn->hwndOwner, GA_ROOT) : nullptr;
    HWND dialog = platform::window::CreateDialogFromTemplate(desc, owner, &DialogProc, reinterpret_cast<LPARAM>(&state));
    if (!dialog)
        return FALSE;
    // The modal loop runs only if the dialog did not already end while it was being created.
    if (!platform::window::IsDialogEnded(dialog))
        platform::window::RunModalDialog(dialog);
    if (::IsWindow(dialog))
        ::DestroyWindow(dialog);
    // TRUE only when an OK path set accepted. Cancel, an invalid name or a refused hook give
    // FALSE.
    return state.accepted ? TRUE : FALSE;
}

} // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn) { return RunFileDialog(ofn, true); }

// The item list handed out by SHBrowseForFolderW holds just the chosen path; ILFree deletes it.
struct ITEMIDLIST {
    std::wstring path;
};

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info)
{
    if (!info)
        return nullptr;
    // lParam is read as the start folder's string. When it is null or empty, the dialog uses its
    // usual start.
    const auto* start = reinterpret_cast<LPCWSTR>(info->lParam);
    // The buffer exists to pass RunFileDialog's check. The folder dialog puts its result in
    // state.chosenFolder, not in the buffer.
    std::wstring buffer(MAX_PATH, L'\0');
    OPENFILENAMEW ofn;
    ofn.hwndOwner = info->hwndOwner;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = start && *start ? start : nullptr;
    ofn.lpstrTitle = info->lpszTitle;
    DialogState state;
    state.folders = true;
    if (!RunFileDialog(&ofn, false, &state))
        return nullptr;
    if (info->pszDisplayName) {
        // The display name is the last part of the path, cut to MAX_PATH - 1 characters.
        const std::wstring name = PathToWide(WideToPath(state.chosenFolder).filename());
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::wmemcpy(info->pszDisplayName, name.c_str(), n);
        info->pszDisplayName[n] = 0;
    }
    // The caller owns the result and frees it with ILFree.
    return new ITEMIDLIST{state.chosenFolder};
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path)
{
    // The copy includes the NUL, so paths of MAX_PATH characters or more are refused.
    if (!list || !path || list->path.size() >= MAX_PATH)
        return FALSE;
    std::wmemcpy(path, list->path.c_str(), list->path.size() + 1);
    return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE list)
{
    delete list;
}

namespace platform::window::testing {

// Queued scripts are used in order, one for each dialog opened.
void PushFileDialogScript(const std::vector<FileDialogStep>& steps)
{
    std::lock_guard lock(g_mutex);
    g_scripts.push_back(steps);
}

// Empties the script queue and the log together.
void ClearFileDialogScripts()
{
    std::lock_guard lock(g_mutex);
    g_scripts.clear();
    g_log.clear();
}

std::vector<FileDialogRecord>& FileDialogLog() { return g_log; }

} // namespace platform::window::testing
