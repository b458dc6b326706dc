/*
 * Builds in memory the dialog templates for the options sheet's six pages, the consent dialog with
 * its converter copy, and the version dialog, and registers each under its resource id with the
 * platform's template store. Each control is a compact Item (id, kind, position, size), and Make
 * turns its kind into a window class and style. Page wraps a list of items into a child page.
 * RegisterOptionTemplates must have run before any of these dialogs is created. It also registers
 * the two window classes that the page and version templates name, and a function-local static
 * keeps all of this to the first call.
 */
#include "board/options/OptionTemplates.h"

#include <initializer_list>

#include "platform/window/AfxLinkCtrl.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/DialogTemplate.h"

using platform::window::DialogItemDesc;
using platform::window::DialogTemplateDesc;

namespace {

// The control kinds the templates use; Make gives each one a class name and a style, so a new kind
// needs a case there too.
enum class Kind { Group, Radio, Check, Static, StaticHidden, Push, DefPush, Combo, Edit, BrowseEdit, Link, LinkHidden, BitmapRadio };

// One control of a template: its id and kind, plus position and size in the template's own units,
// copied unchanged into the DialogItemDesc.
struct Item {
    int id;
    Kind kind;
    short x, y, cx, cy;
};

// Every control starts with the placeholder text "-", and the kinds with no caption (bitmap
// button, combo box, edit) clear it. All kinds are child windows. Only StaticHidden and LinkHidden
// are created without WS_VISIBLE, and group boxes and static texts are the only ones that are not
// tab stops.
DialogItemDesc Make(const Item& i)
{
    DialogItemDesc d;
    d.id = i.id;
    d.x = i.x;
    d.y = i.y;
    d.cx = i.cx;
    d.cy = i.cy;
    d.text = L"-";
    switch (i.kind) {
    case Kind::Group:
        d.className = L"Button";
        d.style = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
        break;
    case Kind::Radio:
        d.className = L"Button";
        d.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | BS_NOTIFY;
        break;
    case Kind::Check:
        d.className = L"Button";
        d.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY;
        break;
    // Despite its name this is a push button showing a bitmap, not an auto radio button, so
    // Windows keeps no checked state for it within its group.
    case Kind::BitmapRadio:
        d.className = L"Button";
        d.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_BITMAP | BS_NOTIFY;
        d.text.clear();
        break;
    case Kind::Static:
        d.className = L"Static";
        d.style = WS_CHILD | WS_VISIBLE | SS_LEFT;
        break;
    // The same left-aligned static without WS_VISIBLE: the control exists from the start but stays
    // hidden until something shows it.
    case Kind::StaticHidden:
        d.className = L"Static";
        d.style = WS_CHILD | SS_LEFT;
        break;
    case Kind::Push:
        d.className = L"Button";
        d.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        break;
    case Kind::DefPush:
        d.className = L"Button";
        d.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
        break;
    case Kind::Combo:
        d.className = L"ComboBox";
        d.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        d.text.clear();
        break;
    case Kind::Edit:
    // BrowseEdit is created exactly like Edit; the two kinds differ only in how the templates list
    // them.
    case Kind::BrowseEdit:
        d.className = L"Edit";
        d.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
        d.text.clear();
        break;
    // Links are owner-drawn buttons, so their text and look come from whatever draws them.
    // LinkHidden is the same control created without WS_VISIBLE.
    case Kind::Link:
    case Kind::LinkHidden:
        d.className = L"Button";
        d.style = WS_CHILD | WS_TABSTOP | BS_OWNERDRAW | (i.kind == Kind::Link ? WS_VISIBLE : 0);
        break;
    }
    return d;
}

// Pages are children with DS_CONTROL, so a page sits inside the sheet and joins its parent's
// keyboard navigation. Items keep the order of the list, which is their creation and tab order.
DialogTemplateDesc Page(short cx, short cy, std::initializer_list<Item> items)
{
    DialogTemplateDesc t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.className = SLW_OPTION_PAGE_CLASS;
    t.cx = cx;
    t.cy = cy;
    for (const Item& i : items)
        t.items.push_back(Make(i));
    return t;
}

// DefDlgProcW as the window procedure lets the dialog manager run windows of this class as
// dialogs; CS_DBLCLKS passes double clicks on to them.
void RegisterDialogClass(LPCWSTR name)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefDlgProcW;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

}  // namespace

void RegisterOptionTemplates()
{
    // The lambda is the initializer of a function-local static, so it runs on the first call only;
    // C++ makes that initialisation happen once even under concurrent calls. `done` has no other
    // use.
    static const bool done = [] {
        // The two classes go first, before any template that names them can be used to create a
        // window.
        RegisterDialogClass(SLW_OPTION_PAGE_CLASS);
        RegisterDialogClass(SLW_VERSION_DIALOG_CLASS);
        using K = Kind;
        // The general page: each group box is listed before the controls it frames. The combo
        // box's height of 94 is the height of its dropped-down list, not of the closed box.
        platform::window::RegisterDialogTemplate(
            IDD_OPT_GENERAL,
            Page(289, 324,
                 {{1031, K::Group, 7, 7, 264, 33},    {1032, K::Radio, 20, 21, 95, 12},
                  {1033, K::Radio, 129, 21, 92, 12},  {1137, K::Group, 7, 43, 264, 33},
                  {1138, K::Radio, 20, 55, 95, 12},   {1139, K::Radio, 129, 54, 92, 12},
                  {1037, K::Group, 7, 79, 264, 33},   {1038, K::BitmapRadio, 20, 91, 24, 18},
                  {1039, K::BitmapRadio, 129, 90, 24, 18}, {1040, K::Group, 7, 115, 264, 33},
                  {1041, K::Radio, 19, 129, 106, 12}, {1042, K::Radio, 129, 129, 139, 12},
                  {1048, K::Group, 7, 151, 264, 33},  {1023, K::Combo, 20, 164, 188, 94},
                  {1052, K::Group, 7, 187, 264, 33},  {1053, K::Radio, 19, 202, 106, 12},
                  {1054, K::Radio, 129, 202, 139, 12}, {1161, K::Group, 7, 223, 264, 33},
                  {1162, K::Radio, 19, 237, 106, 12}, {1163, K::Radio, 129, 237, 139, 12},
                  {1055, K::Group, 7, 259, 264, 35},  {1124, K::Check, 20, 275, 244, 12},
                  {1044, K::Push, 162, 301, 119, 14}}));
        // Here the group box comes after its three radios. It still frames them, spanning 7 to 77
        // vertically around radios at y 23 to 70, because list order sets only creation and tab
        // order.
        platform::window::RegisterDialogTemplate(
            IDD_OPT_SCREEN, Page(288, 308,
                                 {{1132, K::Radio, 17, 23, 250, 12},
                                  {1133, K::Radio, 17, 40, 250, 12},
                                  {1131, K::Radio, 17, 57, 250, 13},
                                  {1134, K::Group, 7, 7, 263, 70}}));
        platform::window::RegisterDialogTemplate(
            IDD_OPT_WHITEBOARD, Page(289, 308,
                                     {{1034, K::Group, 7, 7, 263, 33},
                                      {1035, K::Radio, 20, 21, 95, 12},
                                      {1036, K::Radio, 129, 21, 94, 12}}));
        // Ids 1052 to 1054 also appear on the general page; ids only need to be unique within one
        // dialog, and each page is a window of its own.
        platform::window::RegisterDialogTemplate(
            IDD_OPT_LANGUAGE, Page(289, 305,
                                   {{1051, K::Group, 7, 7, 153, 43},
                                    {1052, K::Combo, 21, 23, 108, 199},
                                    {1053, K::StaticHidden, 25, 55, 130, 8},
                                    {1054, K::Static, 13, 82, 258, 31}}));
        // The save page has a check box on top, then two groups that each hold a label at x 13 and
        // an edit or combo box at x 97, 181 wide.
        platform::window::RegisterDialogTemplate(
            IDD_OPT_SAVE,
            Page(289, 236,
                 {{1055, K::Check, 7, 7, 282, 13},     {1056, K::Group, 7, 24, 275, 100},
                  {1057, K::Static, 13, 35, 84, 32},   {1058, K::BrowseEdit, 97, 37, 181, 14},
                  {1059, K::Static, 13, 72, 84, 23},   {1060, K::Edit, 97, 72, 181, 14},
                  {1061, K::Static, 13, 101, 85, 20},  {1135, K::Combo, 97, 101, 181, 94},
                  {1067, K::Group, 7, 131, 275, 100},  {1068, K::Static, 13, 143, 84, 32},
                  {1069, K::BrowseEdit, 97, 144, 181, 14}, {1070, K::Static, 13, 179, 84, 23},
                  {1071, K::Edit, 97, 179, 181, 14},   {1072, K::Static, 13, 208, 84, 20},
                  {1136, K::Combo, 97, 209, 181, 94}}));
        // The camera page follows the save page's pattern and reuses combo id 1136, which the
        // separate page windows allow.
        platform::window::RegisterDialogTemplate(
            IDD_OPT_CAMERA,
            Page(289, 309,
                 {{1078, K::Check, 7, 7, 282, 13},     {1079, K::Group, 7, 24, 275, 72},
                  {1080, K::Static, 13, 35, 84, 31},   {1081, K::BrowseEdit, 97, 37, 181, 14},
                  {1082, K::Static, 13, 72, 84, 18},   {1083, K::Edit, 97, 72, 181, 14},
                  {1092, K::Group, 7, 102, 275, 93},   {1093, K::Static, 13, 111, 84, 31},
                  {1094, K::BrowseEdit, 97, 113, 181, 14}, {1095, K::Static, 13, 148, 84, 18},
                  {1096, K::Edit, 97, 148, 181, 14},   {1126, K::Static, 13, 172, 85, 20},
                  {1136, K::Combo, 97, 174, 181, 94},  {1084, K::Group, 7, 199, 275, 65},
                  {1087, K::Check, 12, 211, 264, 12},  {1097, K::Check, 12, 225, 264, 12},
                  {1085, K::Static, 13, 244, 83, 17},  {1086, K::Combo, 97, 244, 179, 199},
                  {1156, K::Group, 7, 267, 275, 31},   {1157, K::Radio, 12, 280, 106, 12},
                  {1158, K::Radio, 124, 280, 139, 12}}));

        // The consent dialog: no system menu, so no close box; the refuse button is the default.
        DialogTemplateDesc consent;
        consent.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
        consent.cx = 309;
        consent.cy = 109;
        consent.caption = L"-";
        // With IDCANCEL as the default push button, pressing Enter ends the dialog with IDCANCEL;
        // IDOK is the other button.
        for (const Item& i : {Item{1053, K::Static, 7, 7, 295, 29}, Item{1052, K::Link, 7, 36, 295, 14},
                              Item{1054, K::Static, 7, 54, 295, 29}, Item{IDCANCEL, K::DefPush, 155, 86, 70, 16},
                              Item{IDOK, K::Push, 232, 86, 70, 16}})
            consent.items.push_back(Make(i));
        platform::window::RegisterDialogTemplate(IDD_USER_CONSENT, consent);
        // The copy keeps the consent dialog's style, size and caption and replaces only the items:
        // the same layout under ids 1005 to 1007.
        DialogTemplateDesc converter = consent;
        converter.items.clear();
        for (const Item& i : {Item{1005, K::Static, 7, 7, 295, 29}, Item{1006, K::Link, 7, 36, 295, 14},
                              Item{1007, K::Static, 7, 54, 295, 29}, Item{IDCANCEL, K::DefPush, 155, 86, 70, 16},
                              Item{IDOK, K::Push, 232, 86, 70, 16}})
            converter.items.push_back(Make(i));
        platform::window::RegisterDialogTemplate(IDD_USER_CONSENT_CONVERTER, converter);

        // WS_SYSMENU gives this box a close box, unlike the consent dialog. Its own class name is
        // set here, and the font is fixed at 9 points.
        DialogTemplateDesc version;
        version.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        version.className = SLW_VERSION_DIALOG_CLASS;
        version.fontName = L"MS UI Gothic";
        version.fontSize = 9;
        version.cx = 358;
        version.cy = 200;
        version.caption = L"-";
        // Item 2484 is created as LinkHidden, so it exists but starts hidden.
        for (const Item& i : {Item{2482, K::DefPush, 277, 167, 54, 15}, Item{2486, K::Static, 49, 31, 253, 18},
                              Item{2487, K::Static, 49, 49, 106, 11}, Item{2488, K::Static, 6, 190, 225, 10},
                              Item{2485, K::Link, 49, 77, 308, 28}, Item{2483, K::Link, 49, 108, 308, 28},
                              Item{2484, K::LinkHidden, 49, 139, 308, 28}})
            version.items.push_back(Make(i));
        platform::window::RegisterDialogTemplate(IDD_VERSION_INFO, version);
        return true;
    }();
    (void)done;
}
