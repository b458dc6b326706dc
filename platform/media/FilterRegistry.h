// The program's own filter registry: filter templates by class identifier (name, creation, merit, pins) and a
// device enumerator by category. Everything lives in this process; nothing is registered system-wide and no
// other program can load the filters.
#pragma once

#include "platform/media/BaseFilter.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern const CLSID CLSID_LegacyAmFilterCategory;
extern const CLSID CLSID_VideoInputDeviceCategory;

struct REGPINTYPES {
    const CLSID* clsMajorType;
    const CLSID* clsMinorType;
};

struct AMOVIESETUP_PIN {
    const WCHAR* strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    UINT nTypes;
    const REGPINTYPES* lpTypes;
};

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};

// Makes one object; sets *phr to a failure (E_OUTOFMEMORY, ...) and returns null when it cannot.
typedef std::shared_ptr<CUnknown> (*LPFNNewCOMObject)(IUnknown* outer, HRESULT* phr);
typedef void (*LPFNInitRoutine)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;
};

// The class object of one template.
class CClassFactory {
  public:
    explicit CClassFactory(const CFactoryTemplate* tmpl) : m_template(tmpl) {}
    HRESULT CreateInstance(IUnknown* outer, std::shared_ptr<CUnknown>* object);
    HRESULT LockServer(BOOL lock);
    // Class objects locked through LockServer, over every template.
    static long ServerLocks();

  private:
    const CFactoryTemplate* m_template;
};

// Self-registration over the templates of one filter library: adds (or removes) the class and the filter in the
// legacy filter category. Registering again replaces the earlier entry.
HRESULT AMovieSetupRegisterServer(const CFactoryTemplate* templates, int count, BOOL reg);
// The class object for `clsid` among a library's templates; CLASS_E_CLASSNOTAVAILABLE when not among them.
HRESULT AMovieDllGetClassObject(const CFactoryTemplate* templates, int count, REFCLSID clsid,
                                std::shared_ptr<CClassFactory>* factory);

// A new object of a registered class; REGDB_E_CLASSNOTREG when nothing is registered under `clsid`.
HRESULT CoCreateInstance(REFCLSID clsid, std::shared_ptr<CUnknown>* object);
HRESULT CoCreateFilter(REFCLSID clsid, std::shared_ptr<IBaseFilter>* filter);
bool IsClassRegistered(REFCLSID clsid);

// Properties of a device or filter entry ("FriendlyName", "DevicePath", "CLSID", ...).
class IPropertyBag {
  public:
    virtual ~IPropertyBag() = default;
    // E_INVALIDARG when the property does not exist.
    virtual HRESULT Read(const WCHAR* name, std::wstring* value) = 0;
};

// One entry of a category: its properties and a way to make a new filter for it.
class CDeviceMoniker : public IPropertyBag {
  public:
    using Binder = std::function<HRESULT(std::shared_ptr<IBaseFilter>*)>;
    CDeviceMoniker(std::map<std::wstring, std::wstring> properties, Binder bind)
        : m_properties(std::move(properties)), m_bind(std::move(bind))
    {
    }
    HRESULT Read(const WCHAR* name, std::wstring* value) override;
    IPropertyBag* BindToStorage() { return this; }
    // A new filter every time.
    HRESULT BindToObject(std::shared_ptr<IBaseFilter>* filter);

  private:
    std::map<std::wstring, std::wstring> m_properties;
    Binder m_bind;
};
typedef CDeviceMoniker IMoniker;

// Lists a category's entries at the time of the call.
using DeviceProvider = std::function<std::vector<std::shared_ptr<IMoniker>>()>;

// Installs (or, with an empty function, removes) the provider of a device category, e.g. the video input devices.
// The legacy filter category is always the registered filters.
void SetDeviceProvider(REFCLSID category, DeviceProvider provider);

// The entries of a category; S_FALSE and an empty list when it has none, as the original enumerator answers.
HRESULT CreateClassEnumerator(REFCLSID category, std::vector<std::shared_ptr<IMoniker>>* entries);

// Writes a class identifier as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::wstring GuidToString(const GUID& guid);
