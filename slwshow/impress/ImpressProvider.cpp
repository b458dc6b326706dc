// The presentation object model over a running LibreOffice Impress: the application is the office reached over the
// UNO bridge, its active presentation the document whose slide show runs (else the current document), the
// slide-show window and its view the show's controller.
#include <atomic>
#include <string>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/presentation/XPresentation2.hpp>
#include <com/sun/star/presentation/XPresentationSupplier.hpp>
#include <com/sun/star/presentation/XSlideShowController.hpp>

#include "slwshow/PresentationModel.h"
#include "slwshow/impress/UnoBridge.h"

using namespace css;

namespace slwshow {
namespace {

constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005L);
constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057L);

template <class Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// Runs one bridge call; a UNO exception (the office refused, went away or the show ended) is a failure.
template <class F>
HRESULT Guarded(F&& f)
{
    try {
        return f();
    } catch (const uno::Exception&) {
        return kFail;
    } catch (const std::exception&) {
        return kFail;
    }
}

// Keeps the bridge open while any object reached through it lives.
class Office : public Counted<IPresentationObject> {
public:
    impress::Bridge bridge;
};

template <class Interface>
class OfficeObject : public Counted<Interface> {
public:
    explicit OfficeObject(Office* office) : m_office(office) { m_office->AddRef(); }
    ~OfficeObject() override { m_office->Release(); }

protected:
    Office* m_office;
};

class ImpressColorFormat : public OfficeObject<IPptColorFormat> {
public:
    ImpressColorFormat(Office* office, uno::Reference<presentation::XSlideShowController> controller)
        : OfficeObject(office), m_controller(std::move(controller))
    {
    }
    HRESULT put_RGB(UINT rgb) override
    {
        // The program's colour keeps red in the lowest byte; LibreOffice's keeps it in the third.
        const sal_Int32 color = static_cast<sal_Int32>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
        return Guarded([&] {
            m_controller->setPenColor(color);
            return S_OK;
        });
    }

private:
    uno::Reference<presentation::XSlideShowController> m_controller;
};

class ImpressView : public OfficeObject<IPptSlideShowView> {
public:
    ImpressView(Office* office, uno::Reference<presentation::XPresentation2> presentation,
                uno::Reference<presentation::XSlideShowController> controller)
        : OfficeObject(office), m_presentation(std::move(presentation)), m_controller(std::move(controller))
    {
    }
    // Next and Previous step through the slide's effects, then on to the neighbouring slide, as a click does.
    HRESULT Next() override
    {
        return Guarded([&] {
            m_controller->gotoNextEffect();
            return S_OK;
        });
    }
    HRESULT Previous() override
    {
        return Guarded([&] {
            m_controller->gotoPreviousEffect();
            return S_OK;
        });
    }
    // The program's pointer types: 0 none, 1 arrow, 2 pen, 3 always hidden, 4 automatic arrow, 5 eraser. Impress
    // has a pen and a visible or hidden pointer; its eraser works on the pen's ink only from its own menu, so
    // the eraser is the pointer without the pen.
    HRESULT put_PointerType(int type) override
    {
        if (type < 0 || type > 5)
            return kInvalidArg;
        return Guarded([&] {
            m_controller->setUsePen(type == 2);
            m_controller->setMouseVisible(type != 0 && type != 3);
            return S_OK;
        });
    }
    HRESULT EraseDrawing() override
    {
        return Guarded([&] {
            m_controller->setEraseAllInk(true);
            return S_OK;
        });
    }
    HRESULT get_PointerColor(IPptColorFormat** color) override
    {
        if (!color)
            return kInvalidArg;
        *color = new ImpressColorFormat(m_office, m_controller);
        return S_OK;
    }
    HRESULT Exit() override
    {
        return Guarded([&] {
            m_presentation->end();
            return S_OK;
        });
    }

private:
    uno::Reference<presentation::XPresentation2> m_presentation;
    uno::Reference<presentation::XSlideShowController> m_controller;
};

class ImpressShowWindow : public OfficeObject<IPptSlideShowWindow> {
public:
    ImpressShowWindow(Office* office, uno::Reference<presentation::XPresentation2> presentation,
                      uno::Reference<presentation::XSlideShowController> controller)
        : OfficeObject(office), m_presentation(std::move(presentation)), m_controller(std::move(controller))
    {
    }
    HRESULT get_View(IPptSlideShowView** view) override
    {
        if (!view)
            return kInvalidArg;
        *view = new ImpressView(m_office, m_presentation, m_controller);
        return S_OK;
    }

private:
    uno::Reference<presentation::XPresentation2> m_presentation;
    uno::Reference<presentation::XSlideShowController> m_controller;
};

class ImpressPresentation : public OfficeObject<IPptPresentation> {
public:
    ImpressPresentation(Office* office, uno::Reference<presentation::XPresentation2> presentation)
        : OfficeObject(office), m_presentation(std::move(presentation))
    {
    }
    // Only a running show has a window.
    HRESULT get_SlideShowWindow(IPptSlideShowWindow** window) override
    {
        if (!window)
            return kInvalidArg;
        *window = nullptr;
        return Guarded([&] {
            if (!m_presentation->isRunning())
                return kFail;
            uno::Reference<presentation::XSlideShowController> controller = m_presentation->getController();
            if (!controller.is())
                return kFail;
            *window = new ImpressShowWindow(m_office, m_presentation, controller);
            return S_OK;
        });
    }

private:
    uno::Reference<presentation::XPresentation2> m_presentation;
};

uno::Reference<presentation::XPresentation2> PresentationOf(const uno::Reference<uno::XInterface>& document)
{
    uno::Reference<presentation::XPresentationSupplier> supplier(document, uno::UNO_QUERY);
    if (!supplier.is())
        return nullptr;
    return uno::Reference<presentation::XPresentation2>(supplier->getPresentation(), uno::UNO_QUERY);
}

class ImpressApplication : public OfficeObject<IPptApplication> {
public:
    explicit ImpressApplication(Office* office) : OfficeObject(office) {}

    // The product version of the configuration ("7.4"); the caller takes its integer part.
    HRESULT get_Version(std::wstring& version) override
    {
        return Guarded([&] {
            uno::Reference<lang::XMultiServiceFactory> config =
                configuration::theDefaultProvider::get(m_office->bridge.Context());
            uno::Sequence<uno::Any> args(1);
            args.getArray()[0] <<= beans::NamedValue("nodepath", uno::Any(rtl::OUString("/org.openoffice.Setup/Product")));
            uno::Reference<container::XNameAccess> product(
                config->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess", args),
                uno::UNO_QUERY_THROW);
            rtl::OUString text;
            if (!(product->getByName("ooSetupVersion") >>= text))
                return kFail;
            version.assign(text.getStr(), text.getStr() + text.getLength());
            return S_OK;
        });
    }

    // The document whose show runs; with none running, the current document when it is a presentation.
    HRESULT get_ActivePresentation(IPptPresentation** presentation) override
    {
        if (!presentation)
            return kInvalidArg;
        *presentation = nullptr;
        return Guarded([&] {
            uno::Reference<frame::XDesktop2> desktop = frame::Desktop::create(m_office->bridge.Context());
            uno::Reference<container::XEnumeration> documents = desktop->getComponents()->createEnumeration();
            while (documents.is() && documents->hasMoreElements()) {
                uno::Reference<uno::XInterface> document(documents->nextElement(), uno::UNO_QUERY);
                uno::Reference<presentation::XPresentation2> show = PresentationOf(document);
                if (show.is() && show->isRunning()) {
                    *presentation = new ImpressPresentation(m_office, show);
                    return S_OK;
                }
            }
            uno::Reference<presentation::XPresentation2> current = PresentationOf(desktop->getCurrentComponent());
            if (!current.is())
                return kFail;
            *presentation = new ImpressPresentation(m_office, current);
            return S_OK;
        });
    }
};

class ImpressProvider : public IPresentationProvider {
public:
    void Initialize() override {}
    void Uninitialize() override {}
    // A LibreOffice that does not accept the bridge counts as none running; it is never started from here.
    HRESULT GetActiveApplication(IPptApplication** application) override
    {
        if (!application)
            return kInvalidArg;
        *application = nullptr;
        auto* office = new Office;
        if (!office->bridge.Connect(impress::ConnectionDescription())) {
            office->Release();
            return kFail;
        }
        *application = new ImpressApplication(office);
        office->Release();
        return S_OK;
    }
};

}  // namespace

void PrepareShippedProvider() { impress::StartRuntime(); }

IPresentationProvider& ShippedProvider()
{
    static ImpressProvider provider;
    return provider;
}

}  // namespace slwshow
