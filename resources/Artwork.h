// The program's own panel and button pictures: a table of every picture id with its size and how it is drawn,
// and the drawing itself. slw_make_png_resources writes each one as resources/png/<id>.png at build time.
#pragma once

#include <cstdint>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

namespace artwork {

enum class Glyph {
    Plate,          // a panel background
    Grip,           // the handle of the tool box
    Swatch,         // a colour to pick, in its exact colour (colour)
    PenWidth,       // a line of a pen width (param = width)
    HighlighterWidth,
    Shape,          // param: 0 line, 1 triangle, 2 rectangle, 3 oval, 4..6 the filled ones
    Pen,            // colour: the ink shown beside it (0 for none)
    Highlighter,    // colour: the ink shown beside it (0 for none)
    Shapes,
    Eraser,         // param: 0 the tool, otherwise the eraser size
    Text,
    Bold,           // the text bar's style buttons: B, I and U
    Italic,
    Underline,
    Select,
    Undo,
    Redo,
    Clear,
    Save,
    Capture,
    OtherTools,     // param: 0 or 1, the two faces of the button
    Exit,
    Close,
    Formatting,
    PageUp,
    PageDown,
    Mode,           // param: 0 whiteboard, 1 annotation, 2 mouse; tool-box buttons add a menu mark
    ModeMenu,       // the same without the menu mark
    Check,
    FullScreen,
    SelectArea,
    New,
    Open,
    Camera,
    Magnifier,
    Export,
    Print,
    Shade,
    Spotlight,
    Settings,
    Recent,
    Keyboard,
    Paste,
    Help,
    Done,           // a finished capture
    Pattern,        // background choice: param = pattern (0 plain, 1 rows, 2 columns, 3 grid, 4 graph, 5 staff)
    Desktop,
    FromFile,
    FromCamera,
    ArrowButton,    // the slide show's arrow pointer
    Palette,        // choose a colour
    DropDownMark,   // opens a menu
    // The drawing surface's marks, bars, capture frame and pointer marks.
    Knob,           // a round resize handle
    MoveMark,       // four arrows
    RotateMark,
    MenuMark,
    CheckBox,       // param: 1 ticked
    Placeholder,    // content that cannot be shown
    Arrow,          // the arrow pointer, tip at (6, 6) of a 32 x 32 picture
    CrossHair,      // param: 0 text cursor, 1 magnifier, 2 touch point with rays
    Invisible,      // the whole picture in black at alpha param
    ShapeCursor,    // a cross-hair with a shape (param as Shape) in the colour
    Background,     // choose a page background
    PageList,       // param: 0 show the list, 1 close it
    Back,           // param: 0 back, 1 next
    // The camera window, its floating toolbar and its adjustment panel: param picks the picture (see ArtworkDraw).
    CameraTool,
    // The options sheet and version box: param 0 circle outline, 1 square outline, 2 the application's picture
    // (a board with a pen at its right, so a mirrored drawing shows), 3 the application icon.
    OptionMark,
};

enum class Look { Normal, Pressed, Disabled };

struct Entry {
    int id;
    int width;
    int height;
    Glyph glyph;
    Look look;
    uint32_t colour;  // ARGB, where the glyph needs one
    int param;
    // Drawn on the panels' own ground: a panel copies its buttons' faces into its layer as they are, so a clear
    // ground would cut see-through holes that also let clicks through.
    bool onPlate;
};

// Every picture of the program, each id once, in ascending id order.
const std::vector<Entry>& Table();
// Draws the entry into a bitmap of its size (32-bit ARGB, transparent).
void Draw(const Entry& entry, Gdiplus::Bitmap& target);

}  // namespace artwork
