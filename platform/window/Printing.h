// Printers and the print sheet. Printers come from CUPS (the default destination and its default paper); the
// environment variable SLW_PRINT_TO_FILE=<file.pdf> replaces them with one A4, 300 dpi printer that writes the
// job to that file (tests need no print server). PrintDlgExW shows the layer's own sheet: printers, page ranges
// such as "3-4,1", copies, orientation, and Print, Cancel and Apply (0x3021); the caller's callback dialog is a
// grandchild of the sheet. Tests script the sheet instead of pressing its buttons.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Printer.h"
#include "platform/system/GlobalMemory.h"
#include "platform/window/Display.h"
#include "platform/window/WinUser.h"

struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};

struct PRINTPAGERANGE {
    DWORD nFromPage;
    DWORD nToPage;
};

// The callback of the sheet: makes the caller's dialog inside the sheet's page window.
class IPrintDialogCallback {
public:
    virtual ~IPrintDialogCallback() = default;
    virtual HWND CreateCallbackDialog(HWND page) = 0;
};

struct PRINTDLGEXW {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    HDC hDC = nullptr;
    DWORD Flags = 0;
    DWORD Flags2 = 0;
    DWORD ExclusionFlags = 0;
    DWORD nPageRanges = 0;
    DWORD nMaxPageRanges = 0;
    PRINTPAGERANGE* lpPageRanges = nullptr;
    DWORD nMinPage = 0;
    DWORD nMaxPage = 0;
    DWORD nCopies = 1;
    HINSTANCE hInstance = nullptr;
    LPCWSTR lpPrintTemplateName = nullptr;
    IPrintDialogCallback* lpCallback = nullptr;
    DWORD nPropertyPages = 0;
    void* lphPropertyPages = nullptr;
    DWORD nStartPage = 0xFFFFFFFF;
    DWORD dwResultAction = 0;
};

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_NOCURRENTPAGE 0x00800000
#define PD_RESULT_CANCEL 0
#define PD_RESULT_PRINT 1
#define PD_RESULT_APPLY 2
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_COPIES 0x00000100
#define DM_PRINTQUALITY 0x00000400
#define DMPAPER_A4 9
#define ID_APPLY_NOW 0x3021

// S_OK when the sheet ran (its dwResultAction tells Print, Apply or Cancel) or, with PD_RETURNDEFAULT, when
// there is a default printer; E_FAIL otherwise.
HRESULT PrintDlgExW(PRINTDLGEXW* dialog);
// A printer DC for the printer and settings of the two handles (the default printer for null names); null when
// there is no such printer.
HDC CreatePrinterDCFromHandles(HGLOBAL devNames, HGLOBAL devMode);
// The page size in device pixels that a DC of these handles would have; FALSE when there is no such printer.
BOOL GetPrinterPageSize(HGLOBAL devNames, HGLOBAL devMode, SIZE* size);

namespace platform::print {

struct PrinterInfo {
    std::wstring name;
    bool isDefault = false;
    int paperWidthTenthMm = 2100;   // portrait paper
    int paperLengthTenthMm = 2970;
    int dpi = 300;
    std::string outputFile;         // set for the file printer
};

std::vector<PrinterInfo> ListPrinters();

} // namespace platform::print

namespace platform::window::testing {

// One scripted run of the print sheet (instead of a person): the printer by index, the page ranges text
// ("" = all pages), copies, orientation (0 keeps the settings'), then the button: ID_APPLY_NOW, IDOK (Print),
// IDCANCEL, or 1448-style ids pressed on the sheet (any other id is sent to the sheet as WM_COMMAND and the
// sheet then waits for the caller to close it).
struct PrintSheetScript {
    int printer = -1;
    std::wstring ranges;
    int copies = 0;
    int orientation = 0;
    int button = IDCANCEL;
};
void PushPrintSheetScript(const PrintSheetScript& script);
void ClearPrintSheetScripts();
// The sheets shown so far, as the page ranges and the orientation they started with.
struct PrintSheetRecord {
    int startOrientation = 0;
    DWORD minPage = 0;
    DWORD maxPage = 0;
};
std::vector<PrintSheetRecord>& PrintSheetLog();

} // namespace platform::window::testing
