/*
 * Keeps one registry for the whole process, behind a single mutex: the filter templates, kept in
 * registration order, and a device provider per category. Filters are created by class id: the
 * template is looked up under the mutex, then a class factory builds the object outside it.
 * Enumerating the legacy filter category yields a moniker for each registered template with setup
 * data. Any other category is answered by its provider, which is called after the mutex is
 * released.
 */
#include "platform/media/FilterRegistry.h"

#include <atomic>
#include <cstdio>
#include <mutex>

const CLSID CLSID_LegacyAmFilterCategory = {
    0x083863F1, 0x70DE, 0x11d0, {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const CLSID CLSID_VideoInputDeviceCategory = {
    0x860BB310, 0x5D01, 0x11d0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

namespace {

struct GuidLess {
    // Byte order from memcmp gives a strict weak ordering for map keys. It is not the order of the
    // GUIDs' string forms.
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

struct Registry {
    std::mutex mutex;
    // Registered filters in the order they were registered.
    std::vector<const CFactoryTemplate*> templates;
    std::map<GUID, DeviceProvider, GuidLess> providers;
};

Registry& R()
{
    // A function-local static is built once, on first use, even with several threads.
    static Registry r;
    return r;
}

std::atomic<long> g_serverLocks{0};

// The caller must hold R().mutex. The registry stores pointers into the caller's template arrays,
// so those arrays must outlive their registration.
const CFactoryTemplate* FindTemplate(REFCLSID clsid)
{
    for (const CFactoryTemplate* t : R().templates) {
        if (*t->m_ClsID == clsid)
            return t;
    }
    return nullptr;
}

} // namespace

std::wstring GuidToString(const GUID& g)
{
    wchar_t buf[40];
    // Braces, 32 hex digits and 4 dashes make 38 characters, which with the terminator fit the
    // 40-character buffer.
    std::swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buf;
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, std::shared_ptr<CUnknown>* object)
{
    if (!object)
        return E_POINTER;
    // Cleared first, so every failure leaves the caller with null.
    object->reset();
    // Aggregation is not offered.
    if (outer)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    std::shared_ptr<CUnknown> made = m_template->m_lpfnNew(nullptr, &hr);
    if (!made)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // An object that was built is still dropped if the constructor reported failure through hr.
    if (FAILED(hr))
        return hr;
    *object = std::move(made);
    return S_OK;
}

HRESULT CClassFactory::LockServer(BOOL lock)
{
    if (lock)
        ++g_serverLocks;
    else
        --g_serverLocks;
    return S_OK;
}

long CClassFactory::ServerLocks()
{
    return g_serverLocks.load();
}

HRESULT AMovieSetupRegisterServer(const CFactoryTemplate* templates, int count, BOOL reg)
{
    // A null array is refused even when count is 0.
    if (!templates || count < 0)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(R().mutex);
    auto& list = R().templates;
    for (int i = 0; i < count; ++i) {
        const CFactoryTemplate* t = &templates[i];
        // Every entry with the same class id is removed, and re-registering appends at the end.
        // Registering A, B and then A again leaves B, A; with reg FALSE the entry is only removed.
        for (auto it = list.begin(); it != list.end();) {
            it = (*(*it)->m_ClsID == *t->m_ClsID) ? list.erase(it) : it + 1;
        }
        if (reg)
            list.push_back(t);
    }
    return S_OK;
}

HRESULT AMovieDllGetClassObject(const CFactoryTemplate* templates, int count, REFCLSID clsid,
                                std::shared_ptr<CClassFactory>* factory)
{
    if (!factory)
        return E_POINTER;
    factory->reset();
    // Only the given array is searched, not the registry, and no lock is taken.
    for (int i = 0; i < count; ++i) {
        if (*templates[i].m_ClsID == clsid) {
            *factory = std::make_shared<CClassFactory>(&templates[i]);
            return S_OK;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

bool IsClassRegistered(REFCLSID clsid)
{
    std::lock_guard<std::mutex> lock(R().mutex);
    return FindTemplate(clsid) != nullptr;
}

HRESULT CoCreateInstance(REFCLSID clsid, std::shared_ptr<CUnknown>* object)
{
    if (!object)
        return E_POINTER;
    object->reset();
    const CFactoryTemplate* t = nullptr;
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        t = FindTemplate(clsid);
    }
    if (!t)
        return REGDB_E_CLASSNOTREG;
    CClassFactory factory(t);
    return factory.CreateInstance(nullptr, object);
}

HRESULT CoCreateFilter(REFCLSID clsid, std::shared_ptr<IBaseFilter>* filter)
{
    if (!filter)
        return E_POINTER;
    std::shared_ptr<CUnknown> object;
    HRESULT hr = CoCreateInstance(clsid, &object);
    if (FAILED(hr))
        return hr;
    *filter = std::dynamic_pointer_cast<IBaseFilter>(object);
    // A class that is not a filter gives E_NOINTERFACE with a null filter.
    return *filter ? S_OK : E_NOINTERFACE;
}

HRESULT CDeviceMoniker::Read(const WCHAR* name, std::wstring* value)
{
    if (!name || !value)
        return E_POINTER;
    auto it = m_properties.find(name);
    if (it == m_properties.end())
        return E_INVALIDARG;
    *value = it->second;
    return S_OK;
}

HRESULT CDeviceMoniker::BindToObject(std::shared_ptr<IBaseFilter>* filter)
{
    if (!filter)
        return E_POINTER;
    filter->reset();
    if (!m_bind)
        return E_FAIL;
    return m_bind(filter);
}

void SetDeviceProvider(REFCLSID category, DeviceProvider provider)
{
    std::lock_guard<std::mutex> lock(R().mutex);
    // An empty provider unregisters the category.
    if (provider)
        R().providers[category] = std::move(provider);
    else
        R().providers.erase(category);
}

HRESULT CreateClassEnumerator(REFCLSID category, std::vector<std::shared_ptr<IMoniker>>* entries)
{
    if (!entries)
        return E_POINTER;
    entries->clear();
    DeviceProvider provider;
    {
        std::lock_guard<std::mutex> lock(R().mutex);
        if (category == CLSID_LegacyAmFilterCategory) {
            for (const CFactoryTemplate* t : R().templates) {
                // Templates without setup data are not listed.
                if (!t->m_pAMovieSetup_Filter)
                    continue;
                const CLSID clsid = *t->m_ClsID;
                std::map<std::wstring, std::wstring> props{{L"FriendlyName", t->m_pAMovieSetup_Filter->strName},
                                                           {L"CLSID", GuidToString(clsid)}};
                // The binder captures the class id by value. Binding calls CoCreateFilter, so each
                // bind makes a new instance and checks registration again at that time.
                entries->push_back(std::make_shared<CDeviceMoniker>(
                    std::move(props), [clsid](std::shared_ptr<IBaseFilter>* f) { return CoCreateFilter(clsid, f); }));
            }
        } else {
            auto it = R().providers.find(category);
            if (it != R().providers.end())
                provider = it->second;
        }
    }
    // The provider runs without the mutex, so it can call back into these registry functions;
    // std::mutex would deadlock on re-entry.
    if (provider)
        *entries = provider();
    // An empty list, including an unknown category, gives S_FALSE.
    return entries->empty() ? S_FALSE : S_OK;
}
