// The rich edit control: window class "RichEdit20W" over the rich-text engine, with the EM_* messages the text
// tool sends (character formats, RTF streaming, target device, format range and display band, background colour,
// plain paste, undo, lines), typing, caret, selection by mouse and Shift, and the clipboard keys. Text is laid out
// with pango at the dpi of the DC it is drawn on and wrapped at the target width.
#pragma once

#include <vector>

#include "platform/richtext/RichCharFormat.h"
#include "platform/window/AfxWnd.h"
#include "platform/window/CommCtrl.h"

#define RICHEDIT_CLASSW L"RichEdit20W"

#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_LINEFROMCHAR 0x00C9
#define EM_EMPTYUNDOBUFFER 0x00CD
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define EM_DISPLAYBAND (WM_USER + 51)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FORMATRANGE (WM_USER + 57)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_PASTESPECIAL (WM_USER + 64)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETTARGETDEVICE (WM_USER + 72)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)

#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SFF_SELECTION 0x8000

#define SCF_ALL 0x0004

struct CHARRANGE {
    LONG cpMin = 0;
    LONG cpMax = 0;
};

struct FORMATRANGE {
    HDC hdc = nullptr;
    HDC hdcTarget = nullptr;
    RECT rc{};      // twips of hdc
    RECT rcPage{};  // twips of hdc
    CHARRANGE chrg;
};

using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done);
struct EDITSTREAM {
    DWORD_PTR dwCookie = 0;
    DWORD dwError = 0;
    EDITSTREAMCALLBACK pfnCallback = nullptr;
};

struct CHARFORMAT2W {
    UINT cbSize = sizeof(CHARFORMAT2W);
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    LONG yHeight = 0;  // twips
    LONG yOffset = 0;
    COLORREF crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    WCHAR szFaceName[32] = {};
    WORD wWeight = 0;
    SHORT sSpacing = 0;
    COLORREF crBackColor = 0;
    DWORD lcid = 0;
    DWORD dwReserved = 0;
    SHORT sStyle = 0;
    WORD wKerning = 0;
    BYTE bUnderlineType = 0;
    BYTE bAnimation = 0;
    BYTE bRevAuthor = 0;
    BYTE bReserved1 = 0;
};

struct REPASTESPECIAL {
    DWORD dwAspect = 0;
    DWORD_PTR dwParam = 0;
};

class CRichEditCtrl : public CWnd {
public:
    // Registers the window class (once) and makes the control.
    virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetSel(LONG start, LONG end);
    void GetSel(LONG& start, LONG& end) const;
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    BOOL SetDefaultCharFormat(CHARFORMAT2W& format);
    DWORD GetDefaultCharFormat(CHARFORMAT2W& format) const;
    BOOL SetSelectionCharFormat(CHARFORMAT2W& format);
    DWORD GetSelectionCharFormat(CHARFORMAT2W& format) const;
    long StreamIn(int format, EDITSTREAM& stream);
    long StreamOut(int format, EDITSTREAM& stream);
    BOOL SetTargetDevice(HDC dc, long lineWidth);
    long FormatRange(FORMATRANGE* range, BOOL display = TRUE);
    BOOL DisplayBand(LPRECT rect);
    COLORREF SetBackgroundColor(BOOL sysColor, COLORREF color);
    void PasteSpecial(UINT clipFormat, DWORD aspect = 0, void* metafile = nullptr);
    void EmptyUndoBuffer();
    BOOL CanUndo() const;
    BOOL Undo();
    int GetLineCount() const;
    int LineIndex(int line = -1) const;
    int LineLength(int charIndex = -1) const;
    void Copy();
    void Cut();
    void Paste();
};

namespace platform::window {
void RegisterRichEditClass();
// The character cells of the text as EM_FORMATRANGE lays out `range` (pixels of range.hdc, cells of paragraph
// marks left out): what a render covers with text, whatever colour the text has.
std::vector<RECT> GetRichEditCharCells(HWND richEdit, const FORMATRANGE& range);
}  // namespace platform::window
