// Font lookup and text layout over pango and fontconfig.
#include "platform/gdi/detail/TextEngine.h"

#include "platform/base/StrConv.h"

#include <algorithm>
#include <cwctype>
#include <fontconfig/fontconfig.h>
#include <mutex>

namespace platform::gdi::text {
namespace {

std::wstring Lower(std::wstring s)
{
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

std::once_flag g_familiesOnce;
std::vector<std::wstring>* g_families = nullptr;

void LoadFamilies()
{
    auto* list = new std::vector<std::wstring>();
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    if (fs) {
        for (int i = 0; i < fs->nfont; ++i) {
            FcBool scalable = FcTrue;
            FcPatternGetBool(fs->fonts[i], FC_SCALABLE, 0, &scalable);
            if (!scalable)
                continue;
            FcChar8* fam = nullptr;
            // Only the first (primary) name of each font: translated aliases are not separate faces.
            if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch && fam)
                list->push_back(Utf8ToWide(reinterpret_cast<const char*>(fam)));
        }
        FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
    g_families = list;
}

} // namespace

const std::vector<std::wstring>& InstalledFamilies()
{
    std::call_once(g_familiesOnce, LoadFamilies);
    return *g_families;
}

std::wstring FindFamily(const std::wstring& name)
{
    const std::wstring want = Lower(name);
    for (const auto& f : InstalledFamilies())
        if (Lower(f) == want)
            return f;
    return {};
}

std::wstring ResolveGeneric(const char* generic)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(generic));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::wstring out;
    FcChar8* fam = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
        out = Utf8ToWide(reinterpret_cast<const char*>(fam));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return out.empty() ? Utf8ToWide(generic) : out;
}

PangoFontDescription* MakeDescription(const FontRequest& req)
{
    PangoFontDescription* d = pango_font_description_new();
    // A face that is not installed is the general sans face fontconfig picks for "sans-serif": a nearest match by
    // name could be any face, a symbol or phonetic one included.
    std::wstring face = req.face.empty() ? std::wstring() : FindFamily(req.face);
    if (face.empty())
        face = ResolveGeneric("sans-serif");
    pango_font_description_set_family(d, WideToUtf8(face).c_str());
    pango_font_description_set_absolute_size(d, std::max(req.emSize, 0.01) * PANGO_SCALE);
    pango_font_description_set_weight(
        d, static_cast<PangoWeight>(std::clamp(req.weight <= 0 ? 400 : req.weight, 100, 1000)));
    pango_font_description_set_style(d, req.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

namespace {

void ApplyOptions(PangoContext* ctx, bool antialias)
{
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_font_options_set_antialias(opt, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx, opt);
    cairo_font_options_destroy(opt);
    pango_context_set_round_glyph_positions(ctx, FALSE);
}

} // namespace

PangoLayout* CreateLayout(cairo_t* cr, bool antialias)
{
    PangoContext* ctx = pango_cairo_create_context(cr);
    ApplyOptions(ctx, antialias);
    PangoLayout* layout = pango_layout_new(ctx);
    g_object_unref(ctx);
    return layout;
}

PangoLayout* CreateMeasureLayout()
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    PangoLayout* layout = CreateLayout(cr, true);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return layout;
}

Metrics GetMetrics(const FontRequest& req)
{
    Metrics m;
    PangoLayout* layout = CreateMeasureLayout();
    PangoFontDescription* d = MakeDescription(req);
    PangoContext* ctx = pango_layout_get_context(layout);
    PangoFontMetrics* fm = pango_context_get_metrics(ctx, d, nullptr);
    if (fm) {
        m.ascent = pango_font_metrics_get_ascent(fm) / static_cast<double>(PANGO_SCALE);
        m.descent = pango_font_metrics_get_descent(fm) / static_cast<double>(PANGO_SCALE);
        m.averageCharWidth = pango_font_metrics_get_approximate_char_width(fm) / static_cast<double>(PANGO_SCALE);
        m.maxCharWidth = std::max(m.averageCharWidth, pango_font_metrics_get_approximate_digit_width(fm) /
                                                          static_cast<double>(PANGO_SCALE)) *
                         2;
        pango_font_metrics_unref(fm);
    }
    m.height = m.ascent + m.descent;
    // Line spacing as a laid-out line reports it.
    pango_layout_set_font_description(layout, d);
    pango_layout_set_text(layout, "Hg", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    m.lineSpacing = std::max(m.height, logical.height / static_cast<double>(PANGO_SCALE));
    pango_font_description_free(d);
    g_object_unref(layout);
    return m;
}

void SetTextWithMnemonics(PangoLayout* layout, const std::wstring& text, bool underlineMnemonic, PangoAttrList* attrs)
{
    std::wstring out;
    size_t mnemonic = std::wstring::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            if (text[i + 1] != L'&' && mnemonic == std::wstring::npos)
                mnemonic = out.size();
            out.push_back(text[i + 1]);
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    const std::string utf8 = WideToUtf8(out);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    if (underlineMnemonic && mnemonic != std::wstring::npos && attrs) {
        const size_t start = WideToUtf8(out.substr(0, mnemonic)).size();
        const size_t end = WideToUtf8(out.substr(0, mnemonic + 1)).size();
        PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        a->start_index = static_cast<guint>(start);
        a->end_index = static_cast<guint>(end);
        pango_attr_list_insert(attrs, a);
    }
}

} // namespace platform::gdi::text

// fontconfig keeps its configuration and match caches for the life of the process, partly reachable only from
// pango's font-loading thread; the leak checker of sanitizer builds would report them at every exit. Only
// allocations made inside fontconfig are excused.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// pango initialises fontconfig on a thread of its own while the interface thread lists the families; fontconfig
// publishes its configuration with atomic operations that the thread checker cannot see in the uninstrumented
// library, so it would report every first text drawing. Only accesses inside fontconfig are excused.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\n";
}
