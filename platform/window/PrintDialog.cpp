/*
 * Implements the print dialog and printer device handles on top of CUPS. PrintDlgExW lists the
 * printers, either from CUPS or as a single file printer named by SLW_PRINT_TO_FILE, and shows a
 * modal sheet built from a registered dialog template. SheetProc fills the sheet from the caller's
 * DEVNAMES and DEVMODE, and on Print or Apply TakeControls writes the ranges, printer, copies and
 * orientation back into the PRINTDLGEXW. GetPrinterPageSize and CreatePrinterDCFromHandles turn
 * those handles back into a printer and a pixel page through PageOf. The DC's sink either copies
 * the finished PDF to a file or sends it to CUPS, and test scripts queued under a mutex are taken
 * one per sheet opening and replayed by a posted message.
 */
#include "platform/window/Printing.h"

#include <cups/cups.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/base/StrConv.h"
#include "platform/window/Clock.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"

namespace {

using platform::print::PrinterInfo;

// The control ids here must match the items laid out in RegisterSheetTemplates, because SheetProc,
// TakeControls and ApplyScript find controls only by these ids.
constexpr UINT kSheetTemplate = 0x7E10;
constexpr UINT kPageTemplate = 0x7E11;
constexpr int kPrinterList = 0x7E20;
constexpr int kRangeEdit = 0x7E21;
constexpr int kCopiesEdit = 0x7E22;
constexpr int kPortrait = 0x7E23;
constexpr int kLandscape = 0x7E24;
constexpr int kPageWindow = 0x7E25;
// Posted from WM_INITDIALOG, so a queued script runs only once the sheet is fully set up and the
// modal loop is pumping messages.
constexpr UINT kRunScript = WM_APP + 0x7E0;

// Guards g_scripts and g_log, which are shared with the testing functions at the end of the file.
std::mutex g_scriptMutex;
// Scripts are consumed first in, first out, one per sheet opening. A sheet that opens with the
// queue empty waits for real input.
std::deque<platform::window::testing::PrintSheetScript> g_scripts;
// Holds one record per sheet opened: the orientation it started with and the caller's nMinPage and
// nMaxPage.
std::vector<platform::window::testing::PrintSheetRecord> g_log;

// There are 254 tenths of a millimetre in an inch, and the result is rounded to the nearest pixel.
// For example, 2100 tenths at 300 dpi gives 2480.3, so 2480.
int TenthToPixels(int tenthMm, int dpi) { return static_cast<int>(std::lround(tenthMm * static_cast<double>(dpi) / 254.0)); }

// Returns the named printer, else the default printer, else the first one listed. It returns
// nullptr only when the list is empty.
const PrinterInfo* FindPrinter(const std::vector<PrinterInfo>& printers, const std::wstring& name)
{
    // An empty name never matches, so passing L"" always selects the default-or-first fallback.
    for (const PrinterInfo& p : printers)
        if (!name.empty() && p.name == name)
            return &p;
    for (const PrinterInfo& p : printers)
        if (p.isDefault)
            return &p;
    return printers.empty() ? nullptr : &printers.front();
}

// The DEVNAMES offsets count wide characters from the start of the block. A null handle or a
// failed lock yields an empty name.
std::wstring DeviceNameOf(HGLOBAL devNames)
{
    std::wstring name;
    if (!devNames)
        return name;
    if (auto* dn = static_cast<DEVNAMES*>(::GlobalLock(devNames))) {
        name = reinterpret_cast<const wchar_t*>(dn) + dn->wDeviceOffset;
        ::GlobalUnlock(devNames);
    }
    return name;
}

HGLOBAL MakeDevNames(const std::wstring& device)
{
    static const wchar_t driver[] = L"winspool";
    // The size in characters covers the header measured in wchar_t, "winspool" with its NUL, the
    // device name with its NUL, the empty output string, and one spare character.
    const size_t chars = sizeof(DEVNAMES) / sizeof(wchar_t) + std::size(driver) + device.size() + 1 + 1;
    // GHND allocates zeroed movable memory, so any field not written below stays 0.
    HGLOBAL block = ::GlobalAlloc(GHND, chars * sizeof(wchar_t));
    auto* dn = static_cast<DEVNAMES*>(::GlobalLock(block));
    // When the lock fails, the block is returned as it is, unfilled or null.
    if (!dn)
        return block;
    auto* text = reinterpret_cast<wchar_t*>(dn);
    // The offsets are character counts, so the strings start right after the header, measured in
    // wchar_t.
    WORD at = sizeof(DEVNAMES) / sizeof(wchar_t);
    dn->wDriverOffset = at;
    std::wmemcpy(text + at, driver, std::size(driver));
    at = static_cast<WORD>(at + std::size(driver));
    dn->wDeviceOffset = at;
    std::wmemcpy(text + at, device.c_str(), device.size() + 1);
    at = static_cast<WORD>(at + device.size() + 1);
    dn->wOutputOffset = at;
    // The output string is left empty, just a NUL.
    text[at] = 0;
    dn->wDefault = 1;
    ::GlobalUnlock(block);
    return block;
}

// Builds a zeroed DEVMODE from the printer's paper size and dpi, portrait with one copy. Because
// the copy stops at CCHDEVICENAME - 1 characters, the zeroed last character keeps the name
// terminated.
HGLOBAL MakeDevMode(const PrinterInfo& printer)
{
    HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DEVMODEW));
    auto* dm = static_cast<DEVMODEW*>(::GlobalLock(block));
    if (!dm)
        return block;
    std::wcsncpy(dm->dmDeviceName, printer.name.c_str(), CCHDEVICENAME - 1);
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmSpecVersion = 0x401;
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    // Only exactly 2100 by 2970 tenths becomes DMPAPER_A4. Any other size leaves dmPaperSize at 0
    // and depends on the width and length fields.
    dm->dmPaperSize = printer.paperWidthTenthMm == 2100 && printer.paperLengthTenthMm == 2970 ? DMPAPER_A4 : 0;
    dm->dmPaperWidth = static_cast<short>(printer.paperWidthTenthMm);
    dm->dmPaperLength = static_cast<short>(printer.paperLengthTenthMm);
    dm->dmCopies = 1;
    dm->dmPrintQuality = static_cast<short>(printer.dpi);
    ::GlobalUnlock(block);
    return block;
}

// The page of a printer with settings: portrait paper from the settings when they carry a size, else the
// printer's own; turned for landscape.
struct PageSetup {
    int widthPx = 0;
    int heightPx = 0;
    int dpi = 300;
    int copies = 1;
};

// Paper size from the DEVMODE overrides the printer's only when both fields are flagged and
// positive. Copies are taken only when positive, and landscape only when flagged.
PageSetup PageOf(const PrinterInfo& printer, HGLOBAL devMode)
{
    PageSetup page;
    page.dpi = printer.dpi;
    int width = printer.paperWidthTenthMm;
    int length = printer.paperLengthTenthMm;
    bool landscape = false;
    if (auto* dm = devMode ? static_cast<DEVMODEW*>(::GlobalLock(devMode)) : nullptr) {
        if ((dm->dmFields & DM_PAPERWIDTH) && (dm->dmFields & DM_PAPERLENGTH) && dm->dmPaperWidth > 0 &&
            dm->dmPaperLength > 0) {
            width = dm->dmPaperWidth;
            length = dm->dmPaperLength;
        }
        landscape = (dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE;
        if ((dm->dmFields & DM_COPIES) && dm->dmCopies > 0)
            page.copies = dm->dmCopies;
        ::GlobalUnlock(devMode);
    }
    // Paper fields hold the portrait sizes; a narrow side first either way.
    const int narrow = std::min(width, length);
    // Sorting the sides makes the result independent of how the sizes were stored. For example,
    // 2100 by 2970 tenths at 300 dpi in landscape gives a page 3508 wide and 2480 high.
    const int wide = std::max(width, length);
    page.widthPx = TenthToPixels(landscape ? wide : narrow, page.dpi);
    page.heightPx = TenthToPixels(landscape ? narrow : wide, page.dpi);
    return page;
}

// Copies the file to a hidden ".name.part" beside the target and then renames it, so the target
// never appears half written. If the rename fails, the temporary file is deleted.
bool WriteFileAtomically(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(to);
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".part");
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Looks up the destination by its UTF-8 name among the current CUPS destinations and streams the
// PDF as one document. Options, dest info and the destination list are freed on every path. An
// unknown printer returns false.
bool SendToCups(const std::wstring& printer, const std::string& pdf, const std::wstring& title, int copies)
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const std::string name = WideToUtf8(printer);
    cups_dest_t* dest = cupsGetDest(name.c_str(), nullptr, count, dests);
    bool ok = false;
    if (dest) {
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
        cups_option_t* options = nullptr;
        int optionCount = 0;
        // A single copy adds no option and leaves the count to the destination's own default.
        if (copies > 1)
            optionCount = cupsAddOption(CUPS_COPIES, std::to_string(copies).c_str(), optionCount, &options);
        int job = 0;
        const std::string jobTitle = WideToUtf8(title);
        if (info && cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &job, jobTitle.c_str(), optionCount, options) ==
                        IPP_STATUS_OK &&
            cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, job, jobTitle.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                  1) == HTTP_STATUS_CONTINUE) {
            std::ifstream in(pdf, std::ios::binary);
            char buffer[65536];
            bool written = true;
            // The loop stops at the first failed write or at end of file. The last partial read is
            // still sent, because gcount is then positive.
            while (written && in) {
                in.read(buffer, sizeof buffer);
                if (in.gcount() > 0)
                    written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, static_cast<size_t>(in.gcount())) ==
                              HTTP_STATUS_CONTINUE;
            }
            // The document is finished even after a failed write, but ok also requires every write
            // to have succeeded.
            ok = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK && written;
        }
        cupsFreeOptions(optionCount, options);
        if (info)
            cupsFreeDestInfo(info);
    }
    cupsFreeDests(count, dests);
    return ok;
}

// Page ranges as typed: "3-4,1"; FALSE for anything else.
bool ParseRanges(const std::wstring& text, std::vector<PRINTPAGERANGE>& out)
{
    out.clear();
    size_t i = 0;
    // Skips spaces around a number and rejects 0. Digits stop being read once the value reaches
    // 100000, so "1234567" stops at 123456 with '7' unread, and the caller then rejects that '7'.
    auto number = [&](DWORD& value) {
        while (i < text.size() && text[i] == L' ')
            ++i;
        if (i >= text.size() || text[i] < L'0' || text[i] > L'9')
            return false;
        value = 0;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && value < 100000)
            value = value * 10 + static_cast<DWORD>(text[i++] - L'0');
        while (i < text.size() && text[i] == L' ')
            ++i;
        return value > 0;
    };
    while (i < text.size()) {
        PRINTPAGERANGE range{};
        if (!number(range.nFromPage))
            return false;
        // A single page such as "1" becomes the range 1-1.
        range.nToPage = range.nFromPage;
        if (i < text.size() && text[i] == L'-') {
            ++i;
            if (!number(range.nToPage))
                return false;
        }
        out.push_back(range);
        // Anything other than a comma after a range fails. A trailing comma, as in "1,", ends the
        // loop and is accepted.
        if (i < text.size()) {
            if (text[i] != L',')
                return false;
            ++i;
        }
    }
    // Empty text gives no ranges and so returns false.
    return !out.empty();
}

// Shared between PrintDlgExW and SheetProc through DWLP_USER, and lives on PrintDlgExW's stack for
// as long as the sheet exists. printed and applied record which button succeeded.
struct SheetState {
    PRINTDLGEXW* pd = nullptr;
    std::vector<PrinterInfo> printers;
    bool applied = false;
    bool printed = false;
    std::optional<platform::window::testing::PrintSheetScript> script;
};

// Writes the sheet's controls into the structure; FALSE when the page ranges cannot be read.
bool TakeControls(HWND sheet, SheetState& state)
{
    // Both failure checks come before any write, so a rejected entry leaves the PRINTDLGEXW
    // exactly as it was.
    PRINTDLGEXW& pd = *state.pd;
    wchar_t text[256] = {};
    ::GetDlgItemTextW(sheet, kRangeEdit, text, 256);
    std::vector<PRINTPAGERANGE> ranges;
    const std::wstring rangeText(text);
    // Text of spaces only counts as blank and means all pages.
    bool blank = rangeText.find_first_not_of(L' ') == std::wstring::npos;
    if (!blank && !ParseRanges(rangeText, ranges))
        return false;
    // Fails when there are more ranges than the caller has room for, e.g. "1,3" when
    // nMaxPageRanges is 1.
    if (ranges.size() > pd.nMaxPageRanges)
        return false;
    // Page ranges are dropped when the text is blank, when the caller gave no buffer, or when
    // PD_NOPAGENUMS is set.
    if (blank || !pd.lpPageRanges || (pd.Flags & PD_NOPAGENUMS)) {
        pd.Flags &= ~static_cast<DWORD>(PD_PAGENUMS);
        pd.nPageRanges = 0;
    } else {
        pd.Flags |= PD_PAGENUMS;
        pd.nPageRanges = static_cast<DWORD>(ranges.size());
        for (size_t i = 0; i < ranges.size(); ++i)
            pd.lpPageRanges[i] = ranges[i];
    }
    // Choosing a different printer frees both old handles and builds fresh ones. Keeping the same
    // name keeps the caller's DEVMODE as it was.
    const int index = static_cast<int>(::SendDlgItemMessageW(sheet, kPrinterList, LB_GETCURSEL, 0, 0));
    if (index >= 0 && index < static_cast<int>(state.printers.size())) {
        const PrinterInfo& chosen = state.printers[static_cast<size_t>(index)];
        if (DeviceNameOf(pd.hDevNames) != chosen.name) {
            if (pd.hDevNames)
                ::GlobalFree(pd.hDevNames);
            if (pd.hDevMode)
                ::GlobalFree(pd.hDevMode);
            pd.hDevNames = MakeDevNames(chosen.name);
            pd.hDevMode = MakeDevMode(chosen);
        }
    }
    ::GetDlgItemTextW(sheet, kCopiesEdit, text, 16);
    // Non-numeric text makes wcstol return 0, which clamps to 1. Values above 999 clamp to 999.
    const int copies = std::max(1, std::min(999, static_cast<int>(std::wcstol(text, nullptr, 10))));
    pd.nCopies = static_cast<DWORD>(copies);
    // Copies and orientation go into the DEVMODE, so PageOf and the printer DC later read them
    // from there.
    if (auto* dm = pd.hDevMode ? static_cast<DEVMODEW*>(::GlobalLock(pd.hDevMode)) : nullptr) {
        dm->dmCopies = static_cast<short>(copies);
        dm->dmFields |= DM_COPIES | DM_ORIENTATION;
        dm->dmOrientation = ::SendDlgItemMessageW(sheet, kLandscape, BM_GETCHECK, 0, 0) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                                   : DMORIENT_PORTRAIT;
        ::GlobalUnlock(pd.hDevMode);
    }
    return true;
}

// Sets controls as a person would. A negative printer, non-positive copies or a zero orientation
// leaves that control untouched, but the ranges text is always replaced.
void ApplyScript(HWND sheet, const platform::window::testing::PrintSheetScript& script)
{
    if (script.printer >= 0)
        ::SendDlgItemMessageW(sheet, kPrinterList, LB_SETCURSEL, static_cast<WPARAM>(script.printer), 0);
    ::SetDlgItemTextW(sheet, kRangeEdit, script.ranges.c_str());
    if (script.copies > 0)
        ::SetDlgItemTextW(sheet, kCopiesEdit, std::to_wstring(script.copies).c_str());
    if (script.orientation) {
        ::SendDlgItemMessageW(sheet, kPortrait, BM_SETCHECK,
                              script.orientation == DMORIENT_PORTRAIT ? BST_CHECKED : BST_UNCHECKED, 0);
        ::SendDlgItemMessageW(sheet, kLandscape, BM_SETCHECK,
                              script.orientation == DMORIENT_LANDSCAPE ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // These three are posted, so their handlers run from the modal loop after ApplyScript returns.
    // Other ids are sent directly and handled at once.
    if (script.button == IDOK || script.button == IDCANCEL || script.button == ID_APPLY_NOW) {
        ::PostMessageW(sheet, WM_COMMAND, static_cast<WPARAM>(script.button), 0);
        return;
    }
    ::SendMessageW(sheet, WM_COMMAND, static_cast<WPARAM>(script.button), 0);
    // A button of the caller may have started a short timer to close the sheet: its time passes here.
    if (platform::clock::IsManual())
        platform::clock::Advance(10);
}

// Each handler returns TRUE when it has handled the message and FALSE to let default processing
// run.
INT_PTR SheetProc(HWND sheet, UINT msg, WPARAM wp, LPARAM lp)
{
    // This pointer is null until WM_INITDIALOG stores it, which is why the later cases check it.
    auto* state = reinterpret_cast<SheetState*>(::GetWindowLongPtrW(sheet, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<SheetState*>(lp);
        ::SetWindowLongPtrW(sheet, DWLP_USER, lp);
        const std::wstring current = DeviceNameOf(state->pd->hDevNames);
        int selected = -1;
        for (size_t i = 0; i < state->printers.size(); ++i) {
            ::SendDlgItemMessageW(sheet, kPrinterList, LB_ADDSTRING, 0,
                                  reinterpret_cast<LPARAM>(state->printers[i].name.c_str()));
            // Selects the current device, or the default printer when no device was given. A later
            // match replaces an earlier one, and -1 leaves the list unselected.
            if (state->printers[i].name == current || (current.empty() && state->printers[i].isDefault))
                selected = static_cast<int>(i);
        }
        ::SendDlgItemMessageW(sheet, kPrinterList, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        int orientation = DMORIENT_PORTRAIT;
        int copies = 1;
        if (auto* dm = state->pd->hDevMode ? static_cast<DEVMODEW*>(::GlobalLock(state->pd->hDevMode)) : nullptr) {
            // Any value other than landscape is shown as portrait, and non-positive copies are
            // shown as 1.
            orientation = dm->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            copies = dm->dmCopies > 0 ? dm->dmCopies : 1;
            ::GlobalUnlock(state->pd->hDevMode);
        }
        ::SendDlgItemMessageW(sheet, orientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait, BM_SETCHECK,
                              BST_CHECKED, 0);
        ::SetDlgItemTextW(sheet, kCopiesEdit, std::to_wstring(copies).c_str());
        {
            // Each opening adds exactly one log record and takes at most one script.
            std::lock_guard lock(g_scriptMutex);
            g_log.push_back({orientation, state->pd->nMinPage, state->pd->nMaxPage});
            if (!g_scripts.empty()) {
                state->script = g_scripts.front();
                g_scripts.pop_front();
            }
        }
        // The caller's callback gets the placeholder static as the parent for its own dialog.
        if (state->pd->lpCallback) {
            if (HWND page = ::GetDlgItem(sheet, kPageWindow))
                state->pd->lpCallback->CreateCallbackDialog(page);
        }
        if (state->script)
            ::PostMessageW(sheet, kRunScript, 0, 0);
        return TRUE;
    }
    case kRunScript:
        if (state && state->script)
            ApplyScript(sheet, *state->script);
        return TRUE;
    case WM_COMMAND:
        if (!state)
            return FALSE;
        switch (LOWORD(wp)) {
        // Invalid ranges keep the sheet open, with nothing written and nothing marked.
        case IDOK:
            if (TakeControls(sheet, *state)) {
                state->printed = true;
                ::EndDialog(sheet, IDOK);
            }
            return TRUE;
        // Apply leaves the sheet open. applied stays false when the input is rejected.
        case ID_APPLY_NOW:
            if (TakeControls(sheet, *state))
                state->applied = true;
            return TRUE;
        case IDCANCEL:
            ::EndDialog(sheet, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// A function-local static runs the registration once per process, even with several threads.
// Positions and sizes are in dialog units.
void RegisterSheetTemplates()
{
    static const bool registered = [] {
        using platform::window::DialogTemplateDesc;
        const auto item = &platform::window::ChildItem;
        DialogTemplateDesc sheet;
        sheet.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        sheet.cx = 260;
        sheet.cy = 190;
        sheet.caption = L"Print";
        sheet.items = {
            item(L"Static", -1, 0, 7, 7, 100, 10, L"Select Printer"),
            item(L"ListBox", kPrinterList, WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 7, 18, 246, 40, L""),
            item(L"Static", -1, 0, 7, 64, 60, 10, L"Pages:"),
            item(L"Edit", kRangeEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 70, 62, 110, 13, L""),
            item(L"Static", -1, 0, 7, 82, 60, 10, L"Copies:"),
            item(L"Edit", kCopiesEdit, WS_BORDER | WS_TABSTOP | ES_NUMBER, 70, 80, 40, 13, L"1"),
            item(L"Button", kPortrait, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 7, 100, 70, 12, L"Portrait"),
            item(L"Button", kLandscape, BS_AUTORADIOBUTTON, 80, 100, 70, 12, L"Landscape"),
            item(L"Static", kPageWindow, 0, 0, 118, 260, 40, L""),
            item(L"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 95, 168, 50, 14, L"Print"),
            item(L"Button", IDCANCEL, WS_TABSTOP, 149, 168, 50, 14, L"Cancel"),
            item(L"Button", ID_APPLY_NOW, WS_TABSTOP, 203, 168, 50, 14, L"Apply"),
        };
        platform::window::RegisterDialogTemplate(kSheetTemplate, sheet);
        return true;
    }();
    (void)registered;
}

} // namespace

namespace platform::print {

// When SLW_PRINT_TO_FILE is set, CUPS is not queried at all. CUPS media sizes are in hundredths of
// a millimetre, so 21000 becomes 2100 tenths.
std::vector<PrinterInfo> ListPrinters()
{
    std::vector<PrinterInfo> out;
    if (const char* file = std::getenv("SLW_PRINT_TO_FILE")) {
        // Set but empty: a machine without printers.
        if (*file) {
            PrinterInfo p;
            p.name = L"Print to file";
            p.isDefault = true;
            p.outputFile = file;
            out.push_back(p);
        }
        return out;
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        PrinterInfo p;
        p.name = Utf8ToWide(dests[i].name ? dests[i].name : "");
        p.isDefault = dests[i].is_default != 0;
        if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, &dests[i])) {
            cups_size_t size{};
            // When there is no default media or it has no size, the printer keeps PrinterInfo's
            // own paper values.
            if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, &dests[i], info, 0, &size) && size.width > 0 &&
                size.length > 0) {
                p.paperWidthTenthMm = size.width / 10;
                p.paperLengthTenthMm = size.length / 10;
            }
            cupsFreeDestInfo(info);
        }
        out.push_back(p);
    }
    cupsFreeDests(count, dests);
    return out;
}

} // namespace platform::print

// The result action starts as cancel and changes only when a button succeeds. PD_RETURNDEFAULT
// fills only the handles that are missing, shows nothing, and returns E_FAIL when there is no
// printer.
HRESULT PrintDlgExW(PRINTDLGEXW* pd)
{
    if (!pd)
        return E_INVALIDARG;
    SheetState state;
    state.pd = pd;
    state.printers = platform::print::ListPrinters();
    pd->dwResultAction = PD_RESULT_CANCEL;
    if (pd->Flags & PD_RETURNDEFAULT) {
        const PrinterInfo* printer = FindPrinter(state.printers, L"");
        if (!printer)
            return E_FAIL;
        if (!pd->hDevNames)
            pd->hDevNames = MakeDevNames(printer->name);
        if (!pd->hDevMode)
            pd->hDevMode = MakeDevMode(*printer);
        if (pd->Flags & PD_RETURNDC)
            pd->hDC = CreatePrinterDCFromHandles(pd->hDevNames, pd->hDevMode);
        return S_OK;
    }
    RegisterSheetTemplates();
    platform::window::DialogTemplateDesc desc;
    platform::window::FindDialogTemplate(kSheetTemplate, desc);
    desc.style &= ~static_cast<DWORD>(WS_VISIBLE);
    // The sheet is owned by the top-level ancestor of the caller's window, not by the window
    // itself.
    HWND owner = pd->hwndOwner ? ::GetAncestor(pd->hwndOwner, GA_ROOT) : nullptr;
    HWND sheet = platform::window::CreateDialogFromTemplate(desc, owner, &SheetProc, reinterpret_cast<LPARAM>(&state));
    if (!sheet)
        return E_FAIL;
    platform::window::RunModalDialog(sheet);
    // Destroys the sheet only if it still exists after the modal loop.
    if (::IsWindow(sheet))
        ::DestroyWindow(sheet);
    // Print takes precedence over Apply. If neither succeeded, the result stays PD_RESULT_CANCEL.
    if (state.printed)
        pd->dwResultAction = PD_RESULT_PRINT;
    else if (state.applied)
        pd->dwResultAction = PD_RESULT_APPLY;
    // A DC is created only after Print, even when PD_RETURNDC is set.
    if (state.printed && (pd->Flags & PD_RETURNDC))
        pd->hDC = CreatePrinterDCFromHandles(pd->hDevNames, pd->hDevMode);
    return S_OK;
}

// Lists the printers again on every call, and an unknown device name falls back to the default
// printer. Returns FALSE when there is no printer, when size is null, or when either side comes
// out as zero.
BOOL GetPrinterPageSize(HGLOBAL devNames, HGLOBAL devMode, SIZE* size)
{
    const std::vector<PrinterInfo> printers = platform::print::ListPrinters();
    const PrinterInfo* printer = FindPrinter(printers, DeviceNameOf(devNames));
    if (!printer || !size)
        return FALSE;
    const PageSetup page = PageOf(*printer, devMode);
    *size = SIZE{page.widthPx, page.heightPx};
    return page.widthPx > 0 && page.heightPx > 0;
}

HDC CreatePrinterDCFromHandles(HGLOBAL devNames, HGLOBAL devMode)
{
    const std::vector<PrinterInfo> printers = platform::print::ListPrinters();
    const PrinterInfo* printer = FindPrinter(printers, DeviceNameOf(devNames));
    if (!printer)
        return nullptr;
    const PageSetup page = PageOf(*printer, devMode);
    platform::gdi::PrinterSetup setup;
    setup.name = printer->name;
    setup.dpi = page.dpi;
    setup.widthPixels = page.widthPx;
    setup.heightPixels = page.heightPx;
    // The sink captures copies of these values, so it does not depend on the printer list, which
    // goes away when this function returns.
    const std::string file = printer->outputFile;
    const std::wstring name = printer->name;
    const int copies = page.copies;
    setup.sink = [file, name, copies](const std::string& pdf, const std::wstring& title) {
        // A file printer gets the PDF through WriteFileAtomically, which ignores the copy count.
        // Only CUPS receives the count.
        return file.empty() ? SendToCups(name, pdf, title, copies) : WriteFileAtomically(pdf, file);
    };
    return platform::gdi::CreatePrinterDC(setup);
}

namespace platform::window::testing {

// Queues a script for the next sheet that opens.
void PushPrintSheetScript(const PrintSheetScript& script)
{
    std::lock_guard lock(g_scriptMutex);
    g_scripts.push_back(script);
}

// Empties both the script queue and the log, under the same lock SheetProc uses.
void ClearPrintSheetScripts()
{
    std::lock_guard lock(g_scriptMutex);
    g_scripts.clear();
    g_log.clear();
}

// Returns the log itself, not a copy, so later sheet openings still add to what the caller holds.
std::vector<PrintSheetRecord>& PrintSheetLog() { return g_log; }

} // namespace platform::window::testing
