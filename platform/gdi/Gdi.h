// The device-context drawing interface (handles, bitmaps, DIB sections, blits, pens, brushes, fonts, regions,
// text) that the product is written against, with the documented constant values. Drawing lands in plain
// memory: a DIB section's pixels are the bytes the caller reads and writes.
#pragma once

#include "platform/base/WinTypes.h"

// Handles owned by this area. HWND belongs to the window layer; it is declared the same way here so that GetDC
// can take one.
struct HWND__;
// Each handle kind is a pointer to its own incomplete struct, so handles of different kinds do not
// convert into one another and passing an HBITMAP where an HDC is expected fails to compile.
typedef HWND__* HWND;
struct HDC__;
typedef HDC__* HDC;
// Any typed handle converts to HGDIOBJ implicitly, which is what lets SelectObject and
// DeleteObject take pens, brushes, fonts, bitmaps and regions alike; converting back needs an
// explicit cast.
typedef void* HGDIOBJ;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HPEN__;
typedef HPEN__* HPEN;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HFONT__;
typedef HFONT__* HFONT;
struct HRGN__;
typedef HRGN__* HRGN;

// GetPixel and SetPixel return this when the DC has no bitmap selected or the point lies outside
// the DC's clip.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
// Minus one is widened through LONG_PTR before becoming a pointer, so it has all bits set at any
// pointer width and compares equal to a handle function's error result.
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)

// Bitmap headers.
inline constexpr DWORD BI_RGB = 0;
// Values for biCompression; BI_RGB means uncompressed pixels.
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr DWORD BI_JPEG = 4;
inline constexpr DWORD BI_PNG = 5;
// Usage argument of CreateDIBSection and GetDIBits: whether the colour table holds RGBQUAD colours
// or palette indices.
inline constexpr int DIB_RGB_COLORS = 0;
inline constexpr int DIB_PAL_COLORS = 1;

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

// Describes a device-independent bitmap; biBitCount is bits per pixel and biCompression takes the
// BI_ values.
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
// The sizes add up to 40 only if LONG is 4 bytes, so this also catches a 64-bit LONG coming from
// WinTypes.h.
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header is 40 bytes in files and memory");

// bmiColors is declared with one entry but is a variable-length tail: callers with a palette or
// bitfield masks must allocate more than sizeof(BITMAPINFO).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#pragma pack(push, 2)
// Packing to 2 places bfSize at offset 2 instead of 4, giving 2+4+2+2+4 = 14 bytes, the on-disk
// layout, so the struct can be copied straight to or from file bytes.
struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "the file header is 14 bytes");

// bmWidthBytes is the byte length of one scan line; bmBits points at the pixels when the bitmap
// has directly addressable memory.
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    LPVOID bmBits = nullptr;
};

// A DIB section's full description: the BITMAP part, the header it was created from, three colour
// masks for BI_BITFIELDS, and the section handle and offset passed to CreateDIBSection.
struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3] = {0, 0, 0};
    HANDLE dshSection = nullptr;
    DWORD dsOffset = 0;
};

// Raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// SRCPAINT, SRCAND and SRCINVERT combine source with destination by OR, AND and XOR; in
// GdiBlit.cpp these and SRCCOPY are the only source-reading codes, and BLACKNESS, WHITENESS,
// PATCOPY and DSTINVERT the only fill codes, any other code making BitBlt return FALSE.
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
// These two are flag bits outside the operation code; BitBlt and StretchBlt clear them before
// matching, so SRCCOPY | CAPTUREBLT behaves as SRCCOPY.
inline constexpr DWORD NOMIRRORBITMAP = 0x80000000;
inline constexpr DWORD CAPTUREBLT = 0x40000000;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
// SetStretchBltMode accepts only 1 to 4; StretchBlt treats HALFTONE as area averaging and every
// other mode as nearest-pixel sampling.
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
// The STRETCH_ names are aliases with the same values, so either spelling works in switches.
inline constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
inline constexpr int STRETCH_ORSCANS = WHITEONBLACK;
inline constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
inline constexpr int STRETCH_HALFTONE = HALFTONE;

// Per-pixel alpha composition.
inline constexpr int AC_SRC_OVER = 0x00;
// AlphaFormat flag: the source carries its own alpha, premultiplied into the colour channels, and
// AlphaBlend composites each pixel by it.
inline constexpr int AC_SRC_ALPHA = 0x01;
// With these defaults AlphaBlend copies the source unchanged: with constant alpha 255 and no
// AC_SRC_ALPHA, each channel is mul(s, 255) + mul(d, 0) = s. A BlendOp other than AC_SRC_OVER
// makes AlphaBlend fail.
struct BLENDFUNCTION {
    BYTE BlendOp = AC_SRC_OVER;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

// GetDeviceCaps indexes.
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int VREFRESH = 116;
inline constexpr int DESKTOPVERTRES = 117;
inline constexpr int DESKTOPHORZRES = 118;
inline constexpr int SHADEBLENDCAPS = 120;
// Possible results of GetDeviceCaps(hdc, TECHNOLOGY).
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
// Bits of the RASTERCAPS result, tested with &.
inline constexpr int RC_BITBLT = 1;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_DI_BITMAP = 0x0080;
// Bits of the SHADEBLENDCAPS result.
inline constexpr int SB_PIXEL_ALPHA = 0x00000002;
inline constexpr int SB_CONST_ALPHA = 0x00000001;

// Object types.
inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_DC = 3;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_BITMAP = 7;
inline constexpr int OBJ_REGION = 8;
inline constexpr int OBJ_MEMDC = 10;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
// Indexes for GetStockObject; 9 and 15 are not used.
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
// HOLLOW_BRUSH is the same stock object as NULL_BRUSH.
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;
// The colour drawn by DC_BRUSH and DC_PEN comes from the DC (SetDCBrushColor, SetDCPenColor), not
// from the object; BitBlt's PATCOPY reads the DC's brush colour when such a brush is selected.
inline constexpr int DC_BRUSH = 18;
inline constexpr int DC_PEN = 19;

// Pens and brushes.
inline constexpr int PS_SOLID = 0;
// Pen styles; PS_STYLE_MASK extracts the style from a style value that also carries other bits.
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int PS_STYLE_MASK = 0x0000000F;
// A BS_NULL brush draws nothing: BitBlt with PATCOPY and such a brush returns TRUE without
// touching pixels.
inline constexpr int BS_SOLID = 0;
inline constexpr int BS_NULL = 1;
inline constexpr int BS_HOLLOW = BS_NULL;
inline constexpr int BS_HATCHED = 2;
// Hatch patterns for CreateHatchBrush and for lbHatch when lbStyle is BS_HATCHED.
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Input to CreatePenIndirect; the width is held in a POINT.
struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

// Input to CreateBrushIndirect; lbHatch is pointer-sized so it can hold a hatch index or a larger
// value.
struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    ULONG_PTR lbHatch = 0;
};

// Background mode.
inline constexpr int TRANSPARENT = 1;
// Background modes for SetBkMode: whether text drawing fills behind the glyphs with the background
// colour.
inline constexpr int OPAQUE = 2;

// Layout.
inline constexpr DWORD LAYOUT_RTL = 0x00000001;
// Flags for SetLayout and GetLayout.
inline constexpr DWORD LAYOUT_BITMAPORIENTATIONPRESERVED = 0x00000008;

// Regions.
inline constexpr int ERROR = 0;
// Region calls return one of these; ERROR is 0, so a failed call tests false.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// Modes for CombineRgn, which writes src1 op src2 into dst.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Fonts.
inline constexpr int LF_FACESIZE = 32;
// Lengths in WCHARs of fixed face-name buffers, the terminating null included.
inline constexpr int LF_FULLFACESIZE = 64;
// FW_NORMAL and FW_REGULAR share a value, so both name the same weight.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_EXTRALIGHT = 200;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_REGULAR = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_EXTRABOLD = 800;
inline constexpr int FW_HEAVY = 900;
// HANGUL_CHARSET and HANGEUL_CHARSET are one value under two spellings.
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SYMBOL_CHARSET = 2;
inline constexpr int MAC_CHARSET = 77;
inline constexpr int SHIFTJIS_CHARSET = 128;
inline constexpr int HANGUL_CHARSET = 129;
inline constexpr int HANGEUL_CHARSET = 129;
inline constexpr int JOHAB_CHARSET = 130;
inline constexpr int GB2312_CHARSET = 134;
inline constexpr int CHINESEBIG5_CHARSET = 136;
inline constexpr int GREEK_CHARSET = 161;
inline constexpr int TURKISH_CHARSET = 162;
inline constexpr int VIETNAMESE_CHARSET = 163;
inline constexpr int HEBREW_CHARSET = 177;
inline constexpr int ARABIC_CHARSET = 178;
inline constexpr int BALTIC_CHARSET = 186;
inline constexpr int RUSSIAN_CHARSET = 204;
inline constexpr int THAI_CHARSET = 222;
inline constexpr int EASTEUROPE_CHARSET = 238;
inline constexpr int OEM_CHARSET = 255;
// Output precision values for lfOutPrecision.
inline constexpr int OUT_DEFAULT_PRECIS = 0;
inline constexpr int OUT_STRING_PRECIS = 1;
inline constexpr int OUT_CHARACTER_PRECIS = 2;
inline constexpr int OUT_STROKE_PRECIS = 3;
inline constexpr int OUT_TT_PRECIS = 4;
inline constexpr int OUT_DEVICE_PRECIS = 5;
inline constexpr int OUT_RASTER_PRECIS = 6;
inline constexpr int OUT_TT_ONLY_PRECIS = 7;
inline constexpr int OUT_OUTLINE_PRECIS = 8;
inline constexpr int CLIP_DEFAULT_PRECIS = 0;
// Quality values for lfQuality.
inline constexpr int DEFAULT_QUALITY = 0;
inline constexpr int DRAFT_QUALITY = 1;
inline constexpr int PROOF_QUALITY = 2;
inline constexpr int NONANTIALIASED_QUALITY = 3;
inline constexpr int ANTIALIASED_QUALITY = 4;
inline constexpr int CLEARTYPE_QUALITY = 5;
// Pitch uses the low bits and family the high nibble; OR one of each into lfPitchAndFamily, e.g.
// VARIABLE_PITCH | FF_SWISS = 0x22.
inline constexpr int DEFAULT_PITCH = 0;
inline constexpr int FIXED_PITCH = 1;
inline constexpr int VARIABLE_PITCH = 2;
inline constexpr int FF_DONTCARE = 0x00;
inline constexpr int FF_ROMAN = 0x10;
inline constexpr int FF_SWISS = 0x20;
inline constexpr int FF_MODERN = 0x30;
inline constexpr int FF_SCRIPT = 0x40;
inline constexpr int FF_DECORATIVE = 0x50;
// Bits passed as fontType to a FONTENUMPROCW.
inline constexpr int RASTER_FONTTYPE = 0x0001;
inline constexpr int DEVICE_FONTTYPE = 0x0002;
inline constexpr int TRUETYPE_FONTTYPE = 0x0004;

// lfFaceName holds at most LF_FACESIZE - 1 = 31 characters plus the terminating null; a
// zero-initialized face name is empty, which EnumFontFamiliesExW treats as no filter.
struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};
// Only the wide form exists, so LOGFONT and LOGFONTW are the same type.
typedef LOGFONTW LOGFONT;

// What the font enumeration hands its callback behind the LOGFONTW pointer.
struct ENUMLOGFONTEXW {
    // elfLogFont is the first member, so the LOGFONTW pointer given to a FONTENUMPROCW can be cast
    // back to ENUMLOGFONTEXW to reach the full name, style and script.
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE] = {};
    WCHAR elfStyle[LF_FACESIZE] = {};
    WCHAR elfScript[LF_FACESIZE] = {};
};

// Filled by GetTextMetricsW for the font selected into a DC; the sizes are in logical units.
struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    WCHAR tmFirstChar = 0;
    WCHAR tmLastChar = 0;
    WCHAR tmDefaultChar = 0;
    WCHAR tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
// TEXTMETRIC is the wide struct, as with LOGFONT.
typedef TEXTMETRICW TEXTMETRIC;

// lParam is the value passed to EnumFontFamiliesExW, forwarded unchanged to each call.
typedef int (*FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam);

// DrawText formats.
inline constexpr int DT_TOP = 0x00000000;
// DT_TOP and DT_LEFT are zero: they are the defaults and cannot be tested with &.
inline constexpr int DT_LEFT = 0x00000000;
inline constexpr int DT_CENTER = 0x00000001;
inline constexpr int DT_RIGHT = 0x00000002;
inline constexpr int DT_VCENTER = 0x00000004;
inline constexpr int DT_BOTTOM = 0x00000008;
inline constexpr int DT_WORDBREAK = 0x00000010;
inline constexpr int DT_SINGLELINE = 0x00000020;
inline constexpr int DT_EXPANDTABS = 0x00000040;
inline constexpr int DT_TABSTOP = 0x00000080;
inline constexpr int DT_NOCLIP = 0x00000100;
inline constexpr int DT_EXTERNALLEADING = 0x00000200;
// DT_CALCRECT makes DrawTextW measure and adjust the rectangle without drawing.
inline constexpr int DT_CALCRECT = 0x00000400;
inline constexpr int DT_NOPREFIX = 0x00000800;
inline constexpr int DT_INTERNAL = 0x00001000;
inline constexpr int DT_EDITCONTROL = 0x00002000;
inline constexpr int DT_PATH_ELLIPSIS = 0x00004000;
inline constexpr int DT_END_ELLIPSIS = 0x00008000;
inline constexpr int DT_MODIFYSTRING = 0x00010000;
inline constexpr int DT_RTLREADING = 0x00020000;
inline constexpr int DT_WORD_ELLIPSIS = 0x00040000;
inline constexpr int DT_NOFULLWIDTHCHARBREAK = 0x00080000;
inline constexpr int DT_HIDEPREFIX = 0x00100000;
inline constexpr int DT_PREFIXONLY = 0x00200000;

// Frame controls.
inline constexpr int DFC_CAPTION = 1;
// Kinds of frame control for DrawFrameControl's type argument.
inline constexpr int DFC_MENU = 2;
inline constexpr int DFC_SCROLL = 3;
inline constexpr int DFC_BUTTON = 4;
// DFCS_BUTTONCHECK is zero and so is the default button kind; the state flags from DFCS_INACTIVE
// up are ORed onto a kind.
inline constexpr int DFCS_BUTTONCHECK = 0x0000;
inline constexpr int DFCS_BUTTONRADIOIMAGE = 0x0001;
inline constexpr int DFCS_BUTTONRADIOMASK = 0x0002;
inline constexpr int DFCS_BUTTONRADIO = 0x0004;
inline constexpr int DFCS_BUTTON3STATE = 0x0008;
inline constexpr int DFCS_BUTTONPUSH = 0x0010;
inline constexpr int DFCS_INACTIVE = 0x0100;
inline constexpr int DFCS_PUSHED = 0x0200;
inline constexpr int DFCS_CHECKED = 0x0400;
inline constexpr int DFCS_FLAT = 0x4000;
inline constexpr int DFCS_MONO = 0x8000;

// Device contexts. GetDC(NULL) is the DC of the virtual screen; window DCs come from the window layer through
// the hook in platform/gdi/VirtualScreen.h.
HDC GetDC(HWND hwnd);
// A DC from GetDC is returned with ReleaseDC; DCs from CreateCompatibleDC and CreateDCW go to
// DeleteDC.
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
// Only the display driver ("DISPLAY") is known: its DC is the screen's.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
BOOL DeleteDC(HDC hdc);
// SaveDC returns a level that RestoreDC takes back.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int savedDc);
int GetDeviceCaps(HDC hdc, int index);
DWORD SetLayout(HDC hdc, DWORD layout);
DWORD GetLayout(HDC hdc);
// The origin calls shift logical coordinates; the blit functions add the DC's OffsetX and OffsetY
// to every coordinate before touching pixels.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin);
BOOL GdiFlush();

// Objects.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// DeleteObject releases objects made by the Create functions; stock objects come from
// GetStockObject.
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
DWORD GetObjectType(HGDIOBJ obj);
// GetObjectW fills at most `size` bytes at `out` with the object's description, for example a
// BITMAP or LOGFONTW.
int GetObjectW(HGDIOBJ obj, int size, LPVOID out);
// Unsuffixed names are inline forwards, not macros, so they behave as ordinary functions.
inline int GetObject(HGDIOBJ obj, int size, LPVOID out)
{
    return GetObjectW(obj, size, out);
}

// Bitmaps.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Compatible bitmaps and CreateBitmap bitmaps are selected into memory DCs for the blit functions.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// Copies `lines` scan lines starting at `start` into `bits` in the format `info` describes.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);

// Blits.
BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);
// A negative width or height mirrors that axis.
BOOL StretchBlt(HDC dst, int xDest, int yDest, int wDest, int hDest, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop);
// Returns the previous mode, or 0 when the DC is unknown or the mode is outside 1 to 4.
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
// Stores the brush origin and hands back the old one through `previous` when it is not null.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous);
// Negative sizes fail, and the source rectangle must lie inside the source bitmap.
BOOL AlphaBlend(HDC dst, int xDest, int yDest, int wDest, int hDest, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                BLENDFUNCTION blend);
// Both pixel calls work in logical coordinates and honour the clip.
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);

// Pens, brushes and simple shapes. GDI writes colour with alpha 0 into 32-bit bitmaps, as the system does.
HPEN CreatePen(int style, int width, COLORREF color);
// Pens made here are selected with SelectObject and freed with DeleteObject.
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// Both setters change only the colour used while DC_BRUSH or DC_PEN is selected.
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
// FillRect and FrameRect draw with the given brush, not the one selected into the DC.
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
BOOL DrawFocusRect(HDC hdc, const RECT* rc);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* pts, int count);
BOOL Polygon(HDC hdc, const POINT* pts, int count);
// Draws a button, caption, menu or scroll glyph chosen by type and state.
BOOL DrawFrameControl(HDC hdc, LPRECT rc, UINT type, UINT state);

// Text.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName);
// CreateFontIndirectW takes the same settings as CreateFontW packed in a LOGFONTW.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Forwards every argument unchanged, as the other unsuffixed names do.
inline HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                        DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                        DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName)
{
    return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
}
inline HFONT CreateFontIndirect(const LOGFONTW* font)
{
    return CreateFontIndirectW(font);
}
// Text colour, background colour and background mode are per-DC state read by text output.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
// A count of -1 means the text is null-terminated.
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format);
inline int DrawText(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format)
{
    return DrawTextW(hdc, text, count, rc, format);
}
// TextOutW draws from (x, y) without wrapping or clipping to a rectangle.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
inline BOOL TextOut(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    return TextOutW(hdc, x, y, text, count);
}
// Measures the width and height of `count` characters in the selected font.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
inline BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR text, int count, LPSIZE size)
{
    return GetTextExtentPoint32W(hdc, text, count, size);
}
// Fills metrics for the font currently selected into the DC.
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
inline BOOL GetTextMetrics(HDC hdc, TEXTMETRICW* metrics)
{
    return GetTextMetricsW(hdc, metrics);
}
// Copies the selected font's face name into a buffer of `count` WCHARs.
int GetTextFaceW(HDC hdc, int count, LPWSTR face);
// Calls `proc` once per installed scalable face (filtered by lfFaceName when it is not empty) until it
// returns 0; returns the last value the callback returned.
int EnumFontFamiliesExW(HDC hdc, LOGFONTW* filter, FONTENUMPROCW proc, LPARAM lParam, DWORD flags);
// Forwards unchanged to the wide enumeration.
inline int EnumFontFamiliesEx(HDC hdc, LOGFONTW* filter, FONTENUMPROCW proc, LPARAM lParam, DWORD flags)
{
    return EnumFontFamiliesExW(hdc, filter, proc, lParam, flags);
}

// Regions (device units).
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Same region as CreateRectRgn, taken from a RECT.
HRGN CreateRectRgnIndirect(const RECT* rc);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
// Returns the complexity of the result (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
BOOL PtInRegion(HRGN rgn, int x, int y);
int GetRgnBox(HRGN rgn, LPRECT rc);
int OffsetRgn(HRGN rgn, int x, int y);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
// The blit and pixel functions consult the DC's effective clip, so a clip set here limits which
// pixels they write.
int SelectClipRgn(HDC hdc, HRGN rgn);
// Narrows the current clip to its intersection with the rectangle.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// Reports the bounding box of the current clip.
int GetClipBox(HDC hdc, LPRECT rc);
