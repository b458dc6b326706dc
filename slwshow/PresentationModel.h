// The presentation program's automation objects as slwshow uses them: the application, its active presentation,
// the presentation's slide-show window, that window's view and the view's pointer colour. Every call reports an
// HRESULT and hands out references the caller releases, as the program's own object model does. The shipped
// provider maps them onto LibreOffice Impress; tests hand in a fake.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace slwshow {

class IPresentationObject {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IPresentationObject() = default;
};

class IPptColorFormat : public IPresentationObject {
public:
    virtual HRESULT put_RGB(UINT rgb) = 0;
};

class IPptSlideShowView : public IPresentationObject {
public:
    virtual HRESULT Next() = 0;
    virtual HRESULT Previous() = 0;
    virtual HRESULT put_PointerType(int type) = 0;
    virtual HRESULT EraseDrawing() = 0;
    virtual HRESULT get_PointerColor(IPptColorFormat** color) = 0;
    virtual HRESULT Exit() = 0;
};

class IPptSlideShowWindow : public IPresentationObject {
public:
    virtual HRESULT get_View(IPptSlideShowView** view) = 0;
};

class IPptPresentation : public IPresentationObject {
public:
    virtual HRESULT get_SlideShowWindow(IPptSlideShowWindow** window) = 0;
};

class IPptApplication : public IPresentationObject {
public:
    virtual HRESULT get_Version(std::wstring& version) = 0;
    virtual HRESULT get_ActivePresentation(IPptPresentation** presentation) = 0;
};

// What one call of the library needs around it: the apartment set-up and the running application object.
class IPresentationProvider {
public:
    virtual ~IPresentationProvider() = default;
    virtual void Initialize() = 0;
    virtual void Uninitialize() = 0;
    // The running application object (a new reference), or a failure when none runs. Never starts one.
    virtual HRESULT GetActiveApplication(IPptApplication** application) = 0;
};

// The provider of the shipped library: LibreOffice Impress over the UNO remote bridge.
IPresentationProvider& ShippedProvider();
// Starts the shipped provider's local runtime once. It waits on no other program, so callers run it before they
// bound their calls into the presentation program.
void PrepareShippedProvider();

}  // namespace slwshow
