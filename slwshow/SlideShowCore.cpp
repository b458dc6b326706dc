/*
 * Runs the two export operations against any IPresentationProvider, so a fake can stand in for the
 * office. Each call brackets its work in the provider's Initialize and Uninitialize. It then walks
 * from the application through the active presentation and its slide-show window to the view, and
 * runs one command there. Each reference is held in a Ref, so the ones already obtained are
 * released whichever step fails; a failed HRESULT or a null object at any step gives 0.
 */
#include "slwshow/SlideShowCore.h"

#include <cmath>
#include <cwchar>
#include <limits>
#include <locale.h>

namespace slwshow {
namespace {

// Holds one reference and releases it when the call ends, whatever way it ends.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        if (m_p)
            m_p->Release();
    }
    // Meant for an empty Ref, because a reference it already holds would be overwritten without
    // being released.
    T** Out() { return &m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Brackets one call with the provider's apartment set-up.
class Apartment {
public:
    explicit Apartment(IPresentationProvider& provider) : m_provider(provider) { m_provider.Initialize(); }
    ~Apartment() { m_provider.Uninitialize(); }

private:
    IPresentationProvider& m_provider;
};

// Any non-negative HRESULT counts as success, so S_FALSE counts too.
bool Ok(HRESULT hr) { return hr >= 0; }

int RunCommand(IPptSlideShowView& view, int command, int pointerType, UINT pointerColor)
{
    switch (command) {
    case kNextSlide:
        return Ok(view.Next()) ? 1 : 0;
    case kPreviousSlide:
        return Ok(view.Previous()) ? 1 : 0;
    case kEraseDrawing:
        return Ok(view.EraseDrawing()) ? 1 : 0;
    case kEndShow:
        return Ok(view.Exit()) ? 1 : 0;
    case kPointerType:
        // Types above 5 are refused before any call is made; negative types are passed on for the
        // view to refuse.
        if (pointerType > 5)
            return 0;
        // Through the eraser first, so the show takes the new type even when it already had it.
        if (!Ok(view.put_PointerType(5)) || !Ok(view.put_PointerType(pointerType)))
            return 0;
        return 1;
    case kPenColor: {
        Ref<IPptColorFormat> color;
        if (!Ok(view.get_PointerColor(color.Out())) || !color || !Ok(color->put_RGB(pointerColor)))
            return 0;
        // Re-selecting the pen makes the new colour apply at once.
        if (pointerType == 2 && (!Ok(view.put_PointerType(1)) || !Ok(view.put_PointerType(2))))
            return 0;
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace

int ParseVersionText(const std::wstring& text)
{
    // Built once, on first use; if it cannot be made, every text parses as 0.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = cLocale ? wcstod_l(text.c_str(), nullptr, cLocale) : 0.0;
    // Values out of range give 0 instead of an undefined cast: 2147483648 is refused, while
    // -2147483648.5 passes and is cut to INT_MIN. A text holding no number parses as 0.0.
    if (!std::isfinite(value) || value >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0 ||
        value <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0)
        return 0;
    return static_cast<int>(value);  // truncated towards zero
}

int GetOfficeVersion(IPresentationProvider& provider)
{
    Apartment apartment(provider);
    Ref<IPptApplication> app;
    if (!Ok(provider.GetActiveApplication(app.Out())) || !app)
        return 0;
    std::wstring version;
    if (!Ok(app->get_Version(version)))
        return 0;
    return ParseVersionText(version);
}

int ControlSlideShow(IPresentationProvider& provider, int command, int pointerType, UINT pointerColor)
{
    // Declared first, so it is destroyed last: the Refs below release the view, window,
    // presentation and application before Uninitialize runs.
    Apartment apartment(provider);
    Ref<IPptApplication> app;
    if (!Ok(provider.GetActiveApplication(app.Out())) || !app)
        return 0;
    Ref<IPptPresentation> presentation;
    if (!Ok(app->get_ActivePresentation(presentation.Out())) || !presentation)
        return 0;
    Ref<IPptSlideShowWindow> window;
    if (!Ok(presentation->get_SlideShowWindow(window.Out())) || !window)
        return 0;
    Ref<IPptSlideShowView> view;
    if (!Ok(window->get_View(view.Out())) || !view)
        return 0;
    return RunCommand(*view.operator->(), command, pointerType, pointerColor);
}

}  // namespace slwshow
