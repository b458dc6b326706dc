// Which picture has which id and size. Ids and sizes are fixed by the panels that load them; a panel's size
// follows from its background, a button's from its icon.
#include <algorithm>
#include <set>

#include "resources/Artwork.h"

namespace artwork {
namespace {

// Indexed in step with the pen buttons in ToolBox, whose loop gives the i-th pen button
// kPenColours[i]; e.g. the small button 399 at i = 1 gets 0xFFFF643C.
constexpr uint32_t kPenColours[6] = {0xFF3C3C3C, 0xFFFF643C, 0xFF0078FF, 0xFF12B489, 0xFFFFFF00, 0xFFF5F5F5};
// Indexed in step with the highlighter buttons in ToolBox in the same way as kPenColours; e.g. the
// small button 375 at i = 1 gets 0x8012B489.
constexpr uint32_t kHighlighterColours[6] = {0x80FFFF00, 0x8012B489, 0x8098BBE3, 0x80FF99C8, 0x80FF643C, 0x800078FF};
// Line widths passed as the param of the width buttons in PenSettingsAndFormatting and
// QuickToolBar; e.g. index 3 gives 15.
constexpr int kWidths[6] = {1, 2, 10, 15, 20, 30};

// Collects entries from the panel functions below, drops ids that are zero, negative or already
// seen, and hands back the list sorted by id. The on-plate mode set by OnPlate applies to every
// Add made until it is changed again, so the order of calls decides both the flag and which call
// owns a repeated id.
class Builder {
public:
    // The first call with a given id wins: a later Add with the same id is ignored even if its
    // size, glyph or look differ. Callers therefore list the owner of a shared id before any other
    // user of that id.
    void Add(int id, int w, int h, Glyph g, Look look, uint32_t colour = 0, int param = 0)
    {
        // Passing 0 is how callers say "no picture", so a button without a disabled icon costs
        // nothing; insert().second is false for an id already in m_seen.
        if (id <= 0 || !m_seen.insert(id).second)
            return;  // an id used twice (a pressed picture that is also the disabled one) is drawn once
        // The last field is true only while the builder is in on-plate mode and the glyph is
        // neither Plate nor Grip, so backgrounds and grips themselves are never marked as lying on
        // a ground.
        m_entries.push_back({id, w, h, g, look, colour, param, m_onPlate && g != Glyph::Plate && g != Glyph::Grip});
    }
    // A button's pictures: icon, pressed icon and disabled icon (0 for none).
    void Button(int icon, int pressed, int disabled, int w, int h, Glyph g, uint32_t colour = 0, int param = 0)
    {
        // Each of the three pictures gets its own Look with the same size, colour and param; an id
        // of 0 or one already used is skipped by Add.
        Add(icon, w, h, g, Look::Normal, colour, param);
        Add(pressed, w, h, g, Look::Pressed, colour, param);
        Add(disabled, w, h, g, Look::Disabled, colour, param);
    }
    // Small (32) and normal (40) pictures of a tool button.
    void Sized(int icon, int pressed, int disabled, int icon2, int pressed2, int disabled2, Glyph g,
               uint32_t colour = 0, int param = 0)
    {
        // The small set is added before the normal one, so if an id appeared in both, the 32x32
        // entry would be kept.
        Button(icon, pressed, disabled, 32, 32, g, colour, param);
        Button(icon2, pressed2, disabled2, 40, 40, g, colour, param);
    }
    // Pictures that are drawn over something else (menus, notifications, image buttons) keep a clear ground.
    void OnPlate(bool on) { m_onPlate = on; }
    // Can be called more than once; each call sorts the collected entries again and returns a copy
    // of them.
    std::vector<Entry> Done()
    {
        // Ids are unique after Add's check, so sorting by id alone gives one fixed order.
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        return m_entries;
    }

private:
    // Entries in the order they were added until Done sorts them.
    std::vector<Entry> m_entries;
    // Every id accepted so far, including ones from earlier panels; this is what makes the first
    // registration win.
    std::set<int> m_seen;
    // Starts true, though PanelButtons and FreePictures each set the mode explicitly.
    bool m_onPlate = true;
};

// Registers the tool box's backgrounds, grips and tool buttons in both the small (32) and the
// normal (40) sizes.
void ToolBox(Builder& b)
{
    // Backgrounds of the five layouts: small landscape, small portrait, normal landscape, normal portrait.
    struct Back {
        int id, w, h;
    };
    // Twenty backgrounds listed in fours, each four following the order named in the comment
    // above; every one is a Plate, so none is flagged as lying on a ground.
    const Back backs[] = {{444, 714, 40}, {451, 85, 440}, {554, 894, 50}, {561, 107, 552}, {442, 636, 40},
                          {449, 85, 401}, {552, 796, 50}, {559, 107, 503}, {443, 508, 40}, {450, 85, 337},
                          {553, 636, 50}, {560, 107, 423}, {445, 792, 40}, {452, 85, 486}, {555, 992, 50},
                          {562, 107, 610}, {447, 231, 40}, {454, 85, 149}, {557, 289, 50}, {564, 107, 187}};
    for (const Back& back : backs)
        b.Add(back.id, back.w, back.h, Glyph::Plate, Look::Normal);
    // Grips in both sizes, for the landscape (6x32, 7x40) and the portrait (65x6, 89x7) bars.
    b.Add(441, 6, 32, Glyph::Grip, Look::Normal);
    b.Add(551, 7, 40, Glyph::Grip, Look::Normal);
    b.Add(448, 65, 6, Glyph::Grip, Look::Normal);
    b.Add(558, 89, 7, Glyph::Grip, Look::Normal);

    // Mode: whiteboard, annotation, mouse; landscape and portrait faces.
    const int modeLandscape[2][3][2] = {{{423, 424}, {345, 346}, {383, 384}}, {{533, 534}, {455, 456}, {493, 494}}};
    // Indexed [size][mode][0 = icon, 1 = pressed]; size 0 is the small face and size 1 the normal
    // one.
    const int modePortrait[2][3][2] = {{{425, 426}, {347, 348}, {385, 386}}, {{535, 536}, {457, 458}, {495, 496}}};
    // The mode index 0..2 becomes the param, so mode 1 (annotation) gives param 1 to 345/346,
    // 455/456, 347/348 and 457/458.
    for (int mode = 0; mode < 3; ++mode) {
        // Landscape mode buttons are 64x40 small and 80x50 normal; the portrait ones that follow
        // are 85x40 and 107x50, as wide as the portrait backgrounds.
        b.Button(modeLandscape[0][mode][0], modeLandscape[0][mode][1], 0, 64, 40, Glyph::Mode, 0, mode);
        b.Button(modeLandscape[1][mode][0], modeLandscape[1][mode][1], 0, 80, 50, Glyph::Mode, 0, mode);
        b.Button(modePortrait[0][mode][0], modePortrait[0][mode][1], 0, 85, 40, Glyph::Mode, 0, mode);
        b.Button(modePortrait[1][mode][0], modePortrait[1][mode][1], 0, 107, 50, Glyph::Mode, 0, mode);
    }
    b.Sized(410, 411, 0, 521, 520, 0, Glyph::Save);
    b.Sized(349, 350, 913, 459, 460, 920, Glyph::Capture);
    // Both other-tools buttons share a glyph and are told apart only by their param, 0 here and 1
    // on the next line.
    b.Sized(416, 417, 0, 526, 527, 0, Glyph::OtherTools, 0, 0);
    b.Sized(418, 419, 0, 528, 529, 0, Glyph::OtherTools, 0, 1);
    // The disabled ids equal the pressed ones, so Add keeps 392 and 502 as Pressed entries and no
    // Disabled entry is made for the page buttons.
    b.Sized(391, 392, 392, 501, 502, 502, Glyph::PageUp);
    b.Sized(389, 390, 390, 499, 500, 500, Glyph::PageDown);

    // Pen Settings: the pen colours, the highlighter colours and the shapes.
    const int penStates[2][6] = {{393, 399, 395, 397, 403, 401}, {503, 509, 505, 507, 513, 511}};
    const int highlighterStates[2][6] = {{381, 375, 371, 377, 379, 373}, {491, 485, 481, 487, 489, 483}};
    const int shapeStates[2][7] = {{439, 433, 429, 437, 431, 427, 435}, {549, 543, 539, 547, 541, 537, 545}};
    // size 0 draws every pen, highlighter and shape button at 32x32, size 1 at 40x40.
    for (int size = 0; size < 2; ++size) {
        const int px = size ? 40 : 32;
        for (int i = 0; i < 6; ++i) {
            // The pressed picture is always the icon id plus one, e.g. 393 and 394; the colour
            // comes from the same index i.
            b.Button(penStates[size][i], penStates[size][i] + 1, 0, px, px, Glyph::Pen, kPenColours[i]);
            b.Button(highlighterStates[size][i], highlighterStates[size][i] + 1, 0, px, px, Glyph::Highlighter,
                     kHighlighterColours[i]);
        }
        // The shape code 0..6 is the param; e.g. code 2 gives 429/430 small and 539/540 normal.
        for (int code = 0; code < 7; ++code)
            b.Button(shapeStates[size][code], shapeStates[size][code] + 1, 0, px, px, Glyph::Shape, 0, code);
    }

    // Colour buttons 209..216.
    struct Colour {
        int small, normal;
        uint32_t colour;
    };
    // Each swatch has a small and a normal id with the pressed picture one above it, e.g. 355/356
    // and 465/466 for 0xFF3C3C3C.
    const Colour colours[] = {{355, 465, 0xFF3C3C3C}, {363, 473, 0xFFFF643C}, {357, 467, 0xFF0078FF},
                              {359, 469, 0xFF12B489}, {367, 477, 0xFFFFFF00}, {365, 475, 0xFFF5F5F5},
                              {353, 463, 0xFF98BBE3}, {361, 471, 0xFFFF99C8}};
    for (const Colour& c : colours)
        b.Sized(c.small, c.small + 1, 0, c.normal, c.normal + 1, 0, Glyph::Swatch, c.colour);

    b.Sized(369, 370, 0, 479, 480, 0, Glyph::Eraser);
    b.Sized(414, 415, 0, 524, 525, 0, Glyph::Text);
    b.Sized(412, 413, 0, 522, 523, 0, Glyph::Select);
    b.Sized(421, 422, 420, 531, 532, 530, Glyph::Undo);
    b.Sized(408, 409, 407, 518, 519, 517, Glyph::Redo);
    b.Sized(351, 352, 0, 461, 462, 0, Glyph::Clear);
    b.Sized(387, 388, 0, 497, 498, 0, Glyph::Formatting);
    // The exit button is not square: 32x20 small and 40x26 normal.
    b.Button(405, 406, 0, 32, 20, Glyph::Exit);
    b.Button(515, 516, 0, 40, 26, Glyph::Exit);
}

// Free pictures of the tool box's menu, added while the builder is off the plate.
void ToolBoxMenu(Builder& b)
{
    // The three mode menu entries are told apart by param: 772 and 776 use 1, 774 and 778 use 2,
    // and 775 and 779 use 0.
    b.Add(772, 32, 32, Glyph::ModeMenu, Look::Normal, 0, 1);
    b.Add(776, 40, 40, Glyph::ModeMenu, Look::Normal, 0, 1);
    b.Add(774, 32, 32, Glyph::ModeMenu, Look::Normal, 0, 2);
    b.Add(778, 40, 40, Glyph::ModeMenu, Look::Normal, 0, 2);
    b.Add(775, 32, 32, Glyph::ModeMenu, Look::Normal, 0, 0);
    b.Add(779, 40, 40, Glyph::ModeMenu, Look::Normal, 0, 0);
    b.Add(773, 32, 32, Glyph::Check, Look::Normal);
    b.Add(777, 40, 40, Glyph::Check, Look::Normal);
    b.Add(260, 40, 40, Glyph::FullScreen, Look::Normal);
    // Pressed is 0 here, so the select-area button has only its icon and its disabled picture 962.
    b.Button(262, 0, 962, 40, 40, Glyph::SelectArea);
}

void EditMenu(Builder& b)
{
    // Line widths 1..6 of the canvas's edit menu: icon, pressed, disabled.
    const int ids[6][3] = {{894, 241, 893}, {897, 243, 896}, {900, 245, 899},
                           {903, 247, 902}, {906, 249, 905}, {909, 251, 908}};
    // The param is the width number 1..6; e.g. i = 2 gives icon 900, pressed 245, disabled 899
    // with param 3.
    for (int i = 0; i < 6; ++i)
        b.Button(ids[i][0], ids[i][1], ids[i][2], 32, 32, Glyph::PenWidth, 0xFF3C3C3C, i + 1);
}

// The pen settings panel's backgrounds, tool buttons, widths and shapes in both sizes, plus four
// more backgrounds.
void PenSettingsAndFormatting(Builder& b)
{
    b.Add(635, 287, 110, Glyph::Plate, Look::Normal);
    b.Add(680, 360, 138, Glyph::Plate, Look::Normal);
    // Pen, highlighter and shapes tabs, each in a 32 and a 40 set.
    b.Sized(650, 651, 0, 695, 696, 0, Glyph::Pen);
    b.Sized(636, 637, 0, 681, 682, 0, Glyph::Highlighter);
    b.Sized(678, 679, 0, 723, 724, 0, Glyph::Shapes);
    for (int i = 0; i < 6; ++i) {
        // Ids step by two per width; e.g. i = 2 gives pen 656/657 small and 701/702 normal with
        // width kWidths[2] = 10.
        b.Sized(652 + 2 * i, 653 + 2 * i, 0, 697 + 2 * i, 698 + 2 * i, 0, Glyph::PenWidth, 0xFF3C3C3C, kWidths[i]);
        b.Sized(638 + 2 * i, 639 + 2 * i, 0, 683 + 2 * i, 684 + 2 * i, 0, Glyph::HighlighterWidth, 0, kWidths[i]);
    }
    // Line, triangle, rectangle, oval, filled triangle, filled rectangle, filled oval.
    for (int code = 0; code < 7; ++code)
        b.Sized(664 + 2 * code, 665 + 2 * code, 0, 709 + 2 * code, 710 + 2 * code, 0, Glyph::Shape, 0, code);
    b.Add(446, 188, 40, Glyph::Plate, Look::Normal);
    b.Add(453, 85, 124, Glyph::Plate, Look::Normal);
    b.Add(556, 236, 50, Glyph::Plate, Look::Normal);
    b.Add(563, 107, 156, Glyph::Plate, Look::Normal);
}

// Two backgrounds and three eraser buttons in a 38 and a 48 size, whose param is taken from sizes.
void EraserPanel(Builder& b)
{
    b.Add(840, 54, 142, Glyph::Plate, Look::Normal);
    b.Add(847, 66, 180, Glyph::Plate, Look::Normal);
    const int sizes[3] = {106, 60, 35};
    for (int i = 0; i < 3; ++i) {
        // e.g. i = 1 gives 843/844 at 38x38 and 850/851 at 48x48, both with param 60; the large
        // ids start at 848 so they skip the 847 background.
        b.Button(841 + 2 * i, 842 + 2 * i, 0, 38, 38, Glyph::Eraser, 0, sizes[i]);
        b.Button(848 + 2 * i, 849 + 2 * i, 0, 48, 48, Glyph::Eraser, 0, sizes[i]);
    }
}

// Four backgrounds and the panel's buttons in the 32 and 40 sizes.
void OtherToolsPanel(Builder& b)
{
    b.Add(918, 423, 250, Glyph::Plate, Look::Normal);
    b.Add(919, 423, 321, Glyph::Plate, Look::Normal);
    b.Add(916, 439, 296, Glyph::Plate, Look::Normal);
    b.Add(917, 439, 380, Glyph::Plate, Look::Normal);
    b.Sized(581, 582, 0, 605, 606, 0, Glyph::New);
    b.Sized(585, 586, 0, 609, 610, 0, Glyph::Open);
    b.Sized(583, 584, 0, 607, 608, 0, Glyph::Camera);
    // The magnifier and paste buttons, and the help button below, are the only ones on this panel
    // with disabled pictures.
    b.Sized(587, 588, 915, 611, 612, 922, Glyph::Magnifier);
    b.Sized(565, 566, 0, 589, 590, 0, Glyph::Export);
    b.Sized(571, 572, 0, 595, 596, 0, Glyph::Print);
    b.Sized(577, 578, 0, 601, 602, 0, Glyph::Shade);
    b.Sized(579, 580, 0, 603, 604, 0, Glyph::Spotlight);
    b.Sized(575, 576, 0, 599, 600, 0, Glyph::Settings);
    b.Sized(573, 574, 0, 597, 598, 0, Glyph::Recent);
    b.Sized(567, 568, 0, 591, 592, 0, Glyph::Keyboard);
    b.Sized(569, 570, 914, 593, 594, 921, Glyph::Paste);
    b.Sized(956, 957, 958, 959, 960, 961, Glyph::Help);
}

// The quick tool bar uses a single size, with most buttons at 30x30 and the main tools at 50x32.
void QuickToolBar(Builder& b)
{
    b.Add(265, 228, 188, Glyph::Plate, Look::Normal);
    b.Button(272, 273, 0, 32, 32, Glyph::Close);
    b.Button(298, 299, 0, 50, 32, Glyph::Pen);
    b.Button(284, 285, 0, 50, 32, Glyph::Highlighter);
    b.Button(320, 321, 0, 50, 32, Glyph::Shapes);
    b.Button(278, 279, 0, 50, 32, Glyph::Eraser);
    b.Button(336, 337, 0, 30, 30, Glyph::Text);
    b.Button(318, 319, 0, 30, 30, Glyph::Select);
    b.Button(338, 339, 912, 30, 30, Glyph::Undo);
    b.Button(314, 315, 911, 30, 30, Glyph::Redo);
    b.Button(270, 271, 0, 30, 30, Glyph::Clear);
    // Colours: black, red, blue, green, yellow, white, aqua, pink.
    const struct {
        int id;
        uint32_t colour;
    } colours[] = {{266, 0xFF3C3C3C}, {316, 0xFFFF643C}, {268, 0xFF0078FF}, {282, 0xFF12B489},
                   {342, 0xFFFFFF00}, {340, 0xFFF5F5F5}, {263, 0xFF98BBE3}, {312, 0xFFFF99C8}};
    // Pressed pictures are the id plus one, e.g. 266/267 for black.
    for (const auto& c : colours)
        b.Button(c.id, c.id + 1, 0, 30, 30, Glyph::Swatch, c.colour);
    for (int i = 0; i < 6; ++i) {
        // e.g. i = 5 gives pen width 310/311 and highlighter width 296/297, both with param 30;
        // the shapes start at 322 right after.
        b.Button(300 + 2 * i, 301 + 2 * i, 0, 30, 30, Glyph::PenWidth, 0xFF3C3C3C, kWidths[i]);
        b.Button(286 + 2 * i, 287 + 2 * i, 0, 30, 30, Glyph::HighlighterWidth, 0, kWidths[i]);
    }
    for (int code = 0; code < 7; ++code)
        b.Button(322 + 2 * code, 323 + 2 * code, 0, 30, 30, Glyph::Shape, 0, code);
    // The param values 35, 60 and 106 are the same ones EraserPanel uses for its three buttons.
    b.Button(280, 281, 0, 54, 54, Glyph::Eraser, 0, 35);
    b.Button(276, 277, 0, 54, 54, Glyph::Eraser, 0, 60);
    b.Button(274, 275, 0, 54, 54, Glyph::Eraser, 0, 106);
}

void Notifications(Builder& b)
{
    b.Add(963, 230, 180, Glyph::Plate, Look::Normal);
    // Mode pictures at 80x80 with params 0..2, like the menu's mode entries.
    b.Add(887, 80, 80, Glyph::ModeMenu, Look::Normal, 0, 0);
    b.Add(888, 80, 80, Glyph::ModeMenu, Look::Normal, 0, 1);
    b.Add(889, 80, 80, Glyph::ModeMenu, Look::Normal, 0, 2);
    b.Add(890, 80, 80, Glyph::Clear, Look::Normal);
    b.Add(256, 80, 80, Glyph::Done, Look::Normal);
}

void BackgroundChoices(Builder& b)
{
    // Plain, rows, columns, grid, graph and staff on white, black and green.
    const int white[6] = {879, 878, 880, 877, 875, 876};
    const int black[6] = {885, 884, 886, 883, 881, 882};
    const int green[6] = {873, 872, 874, 871, 869, 870};
    // p is the pattern index 0..5 and the colour is the ground; e.g. p = 3 gives 877 on white, 883
    // on black and 871 on green.
    for (int p = 0; p < 6; ++p) {
        b.Add(white[p], 48, 48, Glyph::Pattern, Look::Normal, 0xFFFFFFFF, p);
        b.Add(black[p], 48, 48, Glyph::Pattern, Look::Normal, 0xFF000000, p);
        b.Add(green[p], 48, 48, Glyph::Pattern, Look::Normal, 0xFF05300A, p);
    }
    b.Add(865, 118, 48, Glyph::Desktop, Look::Normal);
    b.Add(867, 118, 48, Glyph::FromFile, Look::Normal);
    b.Add(863, 118, 48, Glyph::FromCamera, Look::Normal);
}

void ScreenTools(Builder& b) { b.Button(968, 969, 0, 24, 24, Glyph::Close); }

// The slide-show bar: its two backgrounds and the buttons it does not share with the tool box (Back and Next are
// the page buttons 391 and 389, End Show the exit button 405).
void SlideShowBar(Builder& b)
{
    b.Add(206, 154, 40, Glyph::Plate, Look::Normal);
    b.Add(207, 310, 40, Glyph::Plate, Look::Normal);
    // This pen carries its own colour, 0xFFFF0000, which differs from every value in kPenColours.
    b.Button(200, 201, 0, 32, 32, Glyph::Pen, 0xFFFF0000);
    b.Button(202, 203, 0, 32, 32, Glyph::Eraser);
    b.Button(204, 205, 0, 32, 32, Glyph::ArrowButton);
    b.Button(208, 209, 0, 32, 32, Glyph::Palette);
    b.Button(210, 211, 0, 20, 32, Glyph::DropDownMark);
}

// The whiteboard bars and the capture frame's buttons.
void CanvasBars(Builder& b)
{
    b.Button(891, 892, 0, 32, 20, Glyph::FullScreen);
    b.Button(234, 235, 0, 40, 40, Glyph::Open);
    b.Button(236, 237, 0, 40, 40, Glyph::Background);
    // Each pair of PageList and Back buttons is told apart only by the param, 0 or 1.
    b.Button(223, 224, 0, 40, 40, Glyph::PageList, 0, 0);
    b.Button(221, 222, 0, 40, 40, Glyph::PageList, 0, 1);
    b.Button(213, 214, 212, 40, 40, Glyph::Back, 0, 0);
    b.Button(219, 220, 218, 40, 40, Glyph::Back, 0, 1);
    b.Button(216, 217, 215, 40, 40, Glyph::New);
    b.Button(257, 258, 0, 110, 40, Glyph::Close);
    b.Button(254, 255, 0, 110, 40, Glyph::Capture);
}

// The canvas's selection marks and the pointer marks, drawn over pages and the desktop.
void CanvasMarks(Builder& b)
{
    b.Add(259, 17, 17, Glyph::Knob, Look::Normal);
    b.Add(239, 40, 40, Glyph::RotateMark, Look::Normal);
    b.Add(238, 28, 28, Glyph::MenuMark, Look::Normal);
    b.Add(253, 22, 22, Glyph::CheckBox, Look::Normal, 0, 1);
    b.Add(252, 22, 22, Glyph::CheckBox, Look::Normal, 0, 0);
    b.Add(261, 40, 40, Glyph::MoveMark, Look::Normal);
    // The only 256x256 picture in the table.
    b.Add(973, 256, 256, Glyph::Placeholder, Look::Normal);
    // The page-list strip's icons over the current page: add, duplicate and delete the page.
    b.Add(232, 40, 40, Glyph::New, Look::Normal);
    // Added one by one rather than with Button, so each picture's Look is given explicitly.
    b.Add(233, 40, 40, Glyph::New, Look::Pressed);
    b.Add(231, 40, 40, Glyph::New, Look::Disabled);
    b.Add(229, 40, 40, Glyph::Paste, Look::Normal);
    b.Add(230, 40, 40, Glyph::Paste, Look::Pressed);
    b.Add(228, 40, 40, Glyph::Paste, Look::Disabled);
    b.Add(226, 40, 40, Glyph::Clear, Look::Normal);
    b.Add(227, 40, 40, Glyph::Clear, Look::Pressed);
    b.Add(770, 32, 32, Glyph::Arrow, Look::Normal);
    // The three cross hairs differ only by param 0..2.
    b.Add(726, 32, 32, Glyph::CrossHair, Look::Normal, 0, 0);
    b.Add(771, 32, 32, Glyph::CrossHair, Look::Normal, 0, 1);
    b.Add(925, 32, 32, Glyph::CrossHair, Look::Normal, 0, 2);
    b.Add(966, 24, 24, Glyph::Invisible, Look::Normal, 0, 1);
    b.Add(967, 24, 24, Glyph::Invisible, Look::Normal, 0, 8);
    // Shape pointers: per shape filled and outlined, in white, green, red, blue, yellow and black.
    const uint32_t colours[6] = {0xFFF5F5F5, 0xFF12B489, 0xFFFF643C, 0xFF0078FF, 0xFFFFFF00, 0xFF3C3C3C};
    struct Row {
        int first;
        int shape;  // as Glyph::Shape
    };
    // Each row takes six consecutive ids from first, one per colour; e.g. row {733, 2} gives
    // 733..738 with shape code 2, and 735 gets colours[2] = 0xFFFF643C.
    const Row rows[] = {{727, 5}, {733, 2}, {739, 4}, {745, 1}, {751, 6}, {757, 3}, {763, 0}};
    for (const Row& row : rows)
        for (int c = 0; c < 6; ++c)
            b.Add(row.first + c, 32, 32, Glyph::ShapeCursor, Look::Normal, colours[c], row.shape);
}

// The icons of the tool panels' buttons, which lie on the panels' ground.
// The camera window's button row (also the floating toolbar's buttons), the toolbar's background and the
// picture adjustment panel.
void CameraPictures(Builder& b)
{
    struct Tool {
        int normal, pressed, disabled, width, param;
    };
    // The button height is always 32 and only the width varies (32 or 64); the last tool has no
    // disabled picture.
    const Tool tools[] = {{811, 812, 810, 32, 0},  {829, 830, 828, 32, 1},  {790, 791, 789, 32, 2},
                          {796, 797, 795, 32, 3},  {825, 826, 824, 32, 4},  {808, 809, 927, 32, 5},
                          {802, 800, 801, 32, 6},  {835, 836, 834, 32, 7},  {832, 833, 831, 32, 8},
                          {814, 815, 813, 32, 9},  {805, 803, 804, 32, 10}, {838, 839, 837, 32, 11},
                          {819, 820, 818, 32, 12}, {822, 823, 821, 32, 13}, {798, 799, 926, 64, 14},
                          {816, 817, 928, 64, 15}, {807, 806, 0, 32, 16}};
    // Called from PanelButtons before PrintPreviewButtons, so 790/791/789 and 796/797/795 stay
    // CameraTool entries with params 2 and 3, and the print preview's reuse of those ids adds
    // nothing.
    for (const Tool& t : tools)
        b.Button(t.normal, t.pressed, t.disabled, t.width, 32, Glyph::CameraTool, 0, t.param);
    b.Add(827, 632, 50, Glyph::Plate, Look::Normal);
    b.Add(862, 290, 212, Glyph::Plate, Look::Normal);
    // Row icons: small and large, enabled and disabled, of contrast, brightness and white balance.
    const int rows[3][4] = {{854, 855, 931, 932}, {860, 861, 940, 941}, {858, 859, 938, 939}};
    // Each row gets two params, 20 + 2r and 21 + 2r, with one Normal and one Disabled picture for
    // each; e.g. r = 1 gives params 22 and 23.
    for (int r = 0; r < 3; ++r) {
        b.Add(rows[r][0], 32, 32, Glyph::CameraTool, Look::Normal, 0, 20 + 2 * r);
        b.Add(rows[r][1], 32, 32, Glyph::CameraTool, Look::Normal, 0, 21 + 2 * r);
        b.Add(rows[r][2], 32, 32, Glyph::CameraTool, Look::Disabled, 0, 20 + 2 * r);
        b.Add(rows[r][3], 32, 32, Glyph::CameraTool, Look::Disabled, 0, 21 + 2 * r);
    }
    b.Add(857, 206, 32, Glyph::CameraTool, Look::Normal, 0, 30);
    b.Add(934, 206, 32, Glyph::CameraTool, Look::Disabled, 0, 30);
    b.Add(856, 14, 32, Glyph::CameraTool, Look::Normal, 0, 31);
    b.Add(933, 14, 32, Glyph::CameraTool, Look::Disabled, 0, 31);
    b.Add(936, 32, 32, Glyph::CameraTool, Look::Normal, 0, 32);
    b.Add(937, 32, 32, Glyph::CameraTool, Look::Normal, 0, 33);
    b.Add(935, 32, 32, Glyph::CameraTool, Look::Disabled, 0, 32);
    // The only camera picture with a Pressed look outside the button row, sharing param 40 with
    // 929.
    b.Add(929, 130, 32, Glyph::CameraTool, Look::Normal, 0, 40);
    b.Add(930, 130, 32, Glyph::CameraTool, Look::Pressed, 0, 40);
}

// The print preview's buttons (the Print button is the other-tools panel's 571 and 572).
void PrintPreviewButtons(Builder& b)
{
    // The Pattern button uses param 2, the same index BackgroundChoices gives the third pattern.
    b.Button(781, 782, 780, 32, 32, Glyph::New);
    b.Button(784, 785, 783, 32, 32, Glyph::Pattern, 0, 2);
    b.Button(787, 788, 786, 32, 32, Glyph::Back, 0, 0);
    b.Button(790, 791, 789, 32, 32, Glyph::Magnifier);
    b.Button(793, 794, 792, 32, 32, Glyph::Back, 0, 1);
    b.Button(796, 797, 795, 32, 32, Glyph::FullScreen);
}

// The text entry's formatting bar: backgrounds, the two fields with their drop-down marks, bold, italic,
// underline, background and font colour, and the pickers' backgrounds.
void TextFormatPanel(Builder& b)
{
    // Plates for the bar and its parts in a small and a normal size, e.g. 613 at 460x40 and 624 at
    // 577x50.
    b.Add(613, 460, 40, Glyph::Plate, Look::Normal);
    b.Add(624, 577, 50, Glyph::Plate, Look::Normal);
    b.Add(944, 165, 32, Glyph::Plate, Look::Normal);
    b.Add(945, 210, 40, Glyph::Plate, Look::Normal);
    b.Add(946, 50, 32, Glyph::Plate, Look::Normal);
    b.Add(947, 60, 40, Glyph::Plate, Look::Normal);
    b.Add(942, 12, 8, Glyph::DropDownMark, Look::Normal);
    b.Add(943, 15, 10, Glyph::DropDownMark, Look::Normal);
    // Here the pressed picture is the lower id (618 for icon 619), while the 40-size set below has
    // it one above.
    b.Button(619, 618, 0, 32, 32, Glyph::Bold);
    b.Button(621, 620, 0, 32, 32, Glyph::Italic);
    b.Button(617, 616, 0, 32, 32, Glyph::Underline);
    b.Button(623, 622, 0, 41, 32, Glyph::Palette);
    b.Button(615, 614, 0, 41, 32, Glyph::Swatch, 0xFF3C3C3C);
    b.Button(629, 630, 0, 40, 40, Glyph::Bold);
    b.Button(631, 632, 0, 40, 40, Glyph::Italic);
    b.Button(627, 628, 0, 40, 40, Glyph::Underline);
    b.Button(633, 634, 0, 52, 40, Glyph::Palette);
    b.Button(625, 626, 0, 52, 40, Glyph::Swatch, 0xFF3C3C3C);
    b.Add(923, 138, 138, Glyph::Plate, Look::Normal);
    b.Add(924, 162, 162, Glyph::Plate, Look::Normal);
    b.Add(954, 138, 97, Glyph::Plate, Look::Normal);
    b.Add(955, 162, 113, Glyph::Plate, Look::Normal);
}

void PanelButtons(Builder& b)
{
    // Sets the mode explicitly, so every button added below is flagged as lying on a ground no
    // matter what ran before.
    b.OnPlate(true);
    // The order of these calls decides which panel owns an id that more than one of them uses.
    TextFormatPanel(b);
    ToolBox(b);
    PenSettingsAndFormatting(b);
    EraserPanel(b);
    OtherToolsPanel(b);
    QuickToolBar(b);
    SlideShowBar(b);
    CanvasBars(b);
    CameraPictures(b);
    PrintPreviewButtons(b);
}

// Pictures composed into menus and notifications, or drawn by image buttons over their own window.
void FreePictures(Builder& b)
{
    // Runs after PanelButtons in Table, so any id a panel already added keeps its on-plate flag
    // and its panel's size.
    b.OnPlate(false);
    ToolBoxMenu(b);
    EditMenu(b);
    Notifications(b);
    BackgroundChoices(b);
    ScreenTools(b);
    CanvasMarks(b);
}

}  // namespace

// Builds the table on the first call and returns the same sorted vector on every later call.
const std::vector<Entry>& Table()
{
    // A function-local static, so the builder runs only once and, under C++11 rules, concurrent
    // first calls wait for it to finish.
    static const std::vector<Entry> table = [] {
        Builder b;
        PanelButtons(b);
        FreePictures(b);
        // Spotlight shapes of the general options page, the version box's picture and the application icon.
        b.OnPlate(false);
        // The four option marks differ only by param 0..3; 128 is the smallest id in the table and
        // sorts first.
        b.Add(964, 16, 16, Glyph::OptionMark, Look::Normal, 0, 0);
        b.Add(965, 16, 16, Glyph::OptionMark, Look::Normal, 0, 1);
        b.Add(974, 48, 48, Glyph::OptionMark, Look::Normal, 0, 2);
        b.Add(128, 32, 32, Glyph::OptionMark, Look::Normal, 0, 3);
        // Done sorts by id, so the table is ordered by id and not by the order of the panel
        // functions.
        return b.Done();
    }();
    return table;
}

}  // namespace artwork
