/*
 * Maps a device's tool record to the tool-box buttons that show it. ShapeKindToButtonId picks a
 * shape button from the tool kind and whether a fill is set. GetToolButtonsOfDevice picks a tool
 * group and the button to check. It finds colour buttons by an exact ARGB match in one of two
 * fixed tables.
 */
#include "board/panels/DeviceInfo.h"

int ShapeKindToButtonId(int kind, DWORD fill)
{
    switch (kind) {
    case 3:
    case 4:
        // Any non-zero fill selects the filled button: kind 3 with fill 0xFF0078FF gives 233, and
        // with fill 0 it gives 230. Kinds 1, 2 and every unlisted kind fall to 229.
        return fill ? 233 : 230;
    case 5:
    case 6:
        return fill ? 234 : 231;
    case 7:
        return fill ? 235 : 232;
    default:
        return 229;
    }
}

namespace {

struct ColourButton {
    DWORD colour;
    int button;
};

constexpr ColourButton kPenButtons[] = {{0xFF3C3C3C, 209}, {0xFFFF643C, 210}, {0xFF0078FF, 211},
                                        {0xFF12B489, 212}, {0xFFFFFF00, 213}, {0xFFF5F5F5, 214}};
constexpr ColourButton kHighlighterButtons[] = {{0x800078FF, 211}, {0x8012B489, 212}, {0x8098BBE3, 215},
                                                {0x80FF643C, 210}, {0x80FF99C8, 216}, {0x80FFFF00, 213}};

template <size_t N>
int FindColourButton(const ColourButton (&table)[N], DWORD colour)
{
    // The first exact match wins, and 0 means no button, as for a colour that is in neither table.
    for (const ColourButton& entry : table)
        if (entry.colour == colour)
            return entry.button;
    return 0;
}

}  // namespace

void GetToolButtonsOfDevice(const CMouseInfo& device, int* group, int* button)
{
    const bool temporary =
        device.m_penCurrent.nKind == kToolMagnifier || device.m_penCurrent.nKind == kToolCameraDrawing;
    // While an enlarge-area tool is current, the buttons show the tool it stands in for.
    const _PEN_INFO& tool = temporary ? device.m_penSaved : device.m_penCurrent;
    int g = 0;
    int b = 0;
    switch (tool.nKind) {
    case 9:
        g = 3;
        b = 223;
        break;
    case 14:
        g = 4;
        b = 203;
        break;
    case 11:
        g = 5;
        b = 206;
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        g = 2;
        b = FindColourButton(kPenButtons, tool.crColor);
        break;
    default: {
        // The highlighter group is chosen only when the colour equals the highlighter's and
        // differs from the pen's. With the defaults, a tool of colour 0x80FFFF00 gives group 1 and
        // button 213. If the pen and highlighter share a colour, the tool counts as pen.
        const bool highlighter =
            tool.crColor == device.m_penHighlighter.crColor && tool.crColor != device.m_penPen.crColor;
        g = highlighter ? 1 : 0;
        b = highlighter ? FindColourButton(kHighlighterButtons, tool.crColor)
                        : FindColourButton(kPenButtons, tool.crColor);
        break;
    }
    }
    // Either out pointer may be null.
    if (group)
        *group = g;
    if (button)
        *button = b;
}
