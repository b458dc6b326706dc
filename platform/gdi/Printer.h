// Printer device contexts: a page-size picture that ordinary drawing calls paint into, one PDF page per EndPage
// on cairo's PDF surface, and the finished PDF handed to the job's sink at EndDoc (a print queue or a file).
#pragma once

#include <functional>
#include <string>

#include "platform/gdi/Gdi.h"

struct DOCINFOW {
    int cbSize = 0;
    LPCWSTR lpszDocName = nullptr;
    LPCWSTR lpszOutput = nullptr;
    LPCWSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};

int StartDocW(HDC hdc, const DOCINFOW* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

namespace platform::gdi {

struct PrinterSetup {
    std::wstring name;       // the printer's name (the DC's device name)
    int dpi = 300;
    int widthPixels = 0;     // printable page in device pixels, in the page's orientation
    int heightPixels = 0;
    // Receives the finished PDF (a complete file at `pdfPath`) and the document name; true when the job was
    // accepted. The file is removed afterwards either way.
    std::function<bool(const std::string& pdfPath, const std::wstring& title)> sink;
};

// A printer DC; null when the page picture cannot be had. DeleteDC releases it (an unfinished job is dropped).
HDC CreatePrinterDC(const PrinterSetup& setup);
bool IsPrinterDC(HDC hdc);

} // namespace platform::gdi
