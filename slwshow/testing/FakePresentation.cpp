/*
 * Builds a fixed chain of fake objects (application, presentation, slide show window, view,
 * pointer colour), all owned by one FakePresentation, each reached from the one before through a
 * getter. Every method logs its name through Call, which returns E_FAIL when that name is in
 * `failing`. Getters go through Hand, which can also succeed with a null object for names in
 * `empty`. AddRef and Release on any object move the owner's single live counter instead of a
 * count per object, so LiveReferences sums what the whole chain has handed out and not yet
 * released. The objects stay alive until the FakePresentation is destroyed, whatever that counter
 * says.
 */
#include "slwshow/testing/FakePresentation.h"

#include <cstdio>

namespace slwshow::testing {
namespace {

template <class Base>
class FakeObject : public Base {
public:
    explicit FakeObject(FakePresentation& owner) : m_owner(owner) {}
    // Both always return 1 and never delete anything; only the owner's counter keeps the balance,
    // e.g. two AddRef calls and one Release leave LiveReferences at 1.
    ULONG AddRef() override
    {
        m_owner.Ref();
        return 1;
    }
    ULONG Release() override
    {
        m_owner.Unref();
        return 1;
    }

protected:
    FakePresentation& m_owner;
};

class FakeColor : public FakeObject<IPptColorFormat> {
public:
    using FakeObject::FakeObject;
    HRESULT put_RGB(UINT rgb) override
    {
        char text[32];
        // The colour is logged as six hex digits, so 0xFF is logged as "put_RGB(0x0000FF)"; an
        // entry in `failing` must use this same text.
        std::snprintf(text, sizeof text, "put_RGB(0x%06X)", rgb);
        return m_owner.Call(text);
    }
};

class FakeView : public FakeObject<IPptSlideShowView> {
public:
    FakeView(FakePresentation& owner, FakeColor& color) : FakeObject(owner), m_color(color) {}
    HRESULT Next() override { return m_owner.Call("Next"); }
    HRESULT Previous() override { return m_owner.Call("Previous"); }
    // The argument is part of the logged name, so failing this call takes the full text, e.g.
    // "put_PointerType(5)".
    HRESULT put_PointerType(int type) override { return m_owner.Call("put_PointerType(" + std::to_string(type) + ")"); }
    HRESULT EraseDrawing() override { return m_owner.Call("EraseDrawing"); }
    HRESULT get_PointerColor(IPptColorFormat** color) override
    {
        return m_owner.Hand<IPptColorFormat>("get_PointerColor", &m_color, color);
    }
    HRESULT Exit() override { return m_owner.Call("Exit"); }

private:
    FakeColor& m_color;
};

class FakeWindow : public FakeObject<IPptSlideShowWindow> {
public:
    FakeWindow(FakePresentation& owner, FakeView& view) : FakeObject(owner), m_view(view) {}
    HRESULT get_View(IPptSlideShowView** view) override
    {
        return m_owner.Hand<IPptSlideShowView>("get_View", &m_view, view);
    }

private:
    FakeView& m_view;
};

class FakeDocument : public FakeObject<IPptPresentation> {
public:
    FakeDocument(FakePresentation& owner, FakeWindow& window) : FakeObject(owner), m_window(window) {}
    HRESULT get_SlideShowWindow(IPptSlideShowWindow** window) override
    {
        return m_owner.Hand<IPptSlideShowWindow>("get_SlideShowWindow", &m_window, window);
    }

private:
    FakeWindow& m_window;
};

class FakeApp : public FakeObject<IPptApplication> {
public:
    FakeApp(FakePresentation& owner, FakeDocument& document) : FakeObject(owner), m_document(document) {}
    HRESULT get_Version(std::wstring& version) override
    {
        // The version is copied only when the call succeeds; on failure the caller's string is
        // left as it was.
        const HRESULT hr = m_owner.Call("get_Version");
        if (hr >= 0)
            version = m_owner.version;
        return hr;
    }
    HRESULT get_ActivePresentation(IPptPresentation** presentation) override
    {
        return m_owner.Hand<IPptPresentation>("get_ActivePresentation", &m_document, presentation);
    }

private:
    FakeDocument& m_document;
};

}  // namespace

struct FakePresentation::Objects {
    // Members are built in declaration order, and each takes a reference to one declared before
    // it, so that order must stay colour, view, window, document, app.
    explicit Objects(FakePresentation& o) : color(o), view(o, color), window(o, view), document(o, window), app(o, document) {}
    FakeColor color;
    FakeView view;
    FakeWindow window;
    FakeDocument document;
    FakeApp app;
};

FakePresentation::FakePresentation() : m_objects(new Objects(*this)) {}
FakePresentation::~FakePresentation() { delete m_objects; }

void FakePresentation::Initialize() { ++initializeCount; }
void FakePresentation::Uninitialize() { ++uninitializeCount; }

HRESULT FakePresentation::GetActiveApplication(IPptApplication** application)
{
    *application = nullptr;
    // When nothing runs, the call fails before Call, so "GetActiveObject" is not logged.
    if (!running)
        return E_FAIL;
    return Hand<IPptApplication>("GetActiveObject", &m_objects->app, application);
}

HRESULT FakePresentation::Call(const std::string& name)
{
    calls.push_back(name);
    // The result depends only on the name; the same name fails on every call until it is removed
    // from `failing`.
    return failing.count(name) ? E_FAIL : S_OK;
}

template <class T>
HRESULT FakePresentation::Hand(const std::string& name, T* object, T** out)
{
    *out = nullptr;
    // The out pointer is nulled first, so it is null both on failure and for names in `empty`. An
    // empty success returns S_OK without AddRef, so it leaves LiveReferences unchanged.
    const HRESULT hr = Call(name);
    if (hr < 0 || empty.count(name))
        return hr;
    object->AddRef();
    *out = object;
    return S_OK;
}

// Hand is defined only in this file. This instantiation makes the IPptApplication version
// available to other files; the other types come only from the uses above.
template HRESULT FakePresentation::Hand<IPptApplication>(const std::string&, IPptApplication*, IPptApplication**);

}  // namespace slwshow::testing
