// Fonts and text layout shared by the device-context text calls and the graphics' strings (pango + fontconfig).
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

namespace platform::gdi::text {

struct FontRequest {
    std::wstring face;
    double emSize = 12; // in the layout's units (world units or pixels)
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

// Installed family names (as fontconfig reports them), sorted, without duplicates.
const std::vector<std::wstring>& InstalledFamilies();
// The installed family of that name, compared without regard to case; empty when none.
std::wstring FindFamily(const std::wstring& name);
// The installed family fontconfig picks for a generic name ("sans-serif", "serif", "monospace").
std::wstring ResolveGeneric(const char* generic);

PangoFontDescription* MakeDescription(const FontRequest& req);

// A layout on `cr` with metrics independent of the transform, so measuring and drawing agree.
PangoLayout* CreateLayout(cairo_t* cr, bool antialias);
// A layout on a private scratch context, for measuring without a target.
PangoLayout* CreateMeasureLayout();

struct Metrics {
    double ascent = 0;
    double descent = 0;
    double height = 0; // ascent + descent
    double lineSpacing = 0;
    double averageCharWidth = 0;
    double maxCharWidth = 0;
};
Metrics GetMetrics(const FontRequest& req);

// Sets text with "&" mnemonics removed ("&&" stays one "&"); with `underlineMnemonic` the marked character is
// underlined.
void SetTextWithMnemonics(PangoLayout* layout, const std::wstring& text, bool underlineMnemonic, PangoAttrList* attrs);

} // namespace platform::gdi::text
