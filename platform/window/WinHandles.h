// Opaque handles of the window layer. HDC and the other drawing handles belong to platform/gdi; they are
// re-declared here (an identical typedef is allowed twice) so window headers need not pull the drawing layer in.
#pragma once

struct HWND__;
typedef HWND__* HWND;
struct HMENU__;
typedef HMENU__* HMENU;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HHOOK__;
typedef HHOOK__* HHOOK;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
struct HACCEL__;
typedef HACCEL__* HACCEL;

struct HDC__;
typedef HDC__* HDC;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HFONT__;
typedef HFONT__* HFONT;
