/*
 * Keeps the process-wide tools pointer and the tools maker in atomics, and gives the base platform
 * services object its settings store. Setters and getters each take the object's mutex, and
 * getters return copies, so a request thread may write while engine threads read. Every rendering
 * and rich-text operation here ignores its arguments and answers false or empty. A destroyed
 * object removes itself from the global pointer only when it is still the one installed.
 */
#include "board/engine/KEXTools.h"

#include <atomic>

namespace {
// Release on store and acquire on load ensure that a thread that reads the pointer also sees the
// object as it was when it was installed.
std::atomic<CKEXTools*> g_tools{nullptr};
std::atomic<KEXToolsMaker> g_toolsMaker{nullptr};
} // namespace

void KEXSetToolsMaker(KEXToolsMaker maker)
{
    g_toolsMaker.store(maker);
}

KEXToolsMaker KEXGetToolsMaker()
{
    return g_toolsMaker.load();
}

CKEXTools* KEXGetTools()
{
    return g_tools.load(std::memory_order_acquire);
}

void KEXSetTools(CKEXTools* tools)
{
    g_tools.store(tools, std::memory_order_release);
}

CKEXTools::CKEXTools() = default;

CKEXTools::~CKEXTools()
{
    // The compare-exchange clears the pointer only if it still names this object; tools installed
    // later by another client stay in place.
    CKEXTools* self = this;
    g_tools.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void CKEXTools::setWorkingPath(const std::wstring& path)
{
    std::lock_guard lock(m_mutex);
    m_workingPath = path;
}

void CKEXTools::setResultCallback(KEXResultCallback callback)
{
    std::lock_guard lock(m_mutex);
    m_resultCallback = callback;
}

void CKEXTools::setUserData(void* userData)
{
    std::lock_guard lock(m_mutex);
    m_userData = userData;
}

void CKEXTools::setApplicationName(const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    m_applicationName = name;
}

void CKEXTools::setOsName(const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    m_osName = name;
}

void CKEXTools::setDocumentSize(const std::wstring& width, const std::wstring& height)
{
    std::lock_guard lock(m_mutex);
    m_documentWidth = width;
    m_documentHeight = height;
}

std::wstring CKEXTools::getWorkingPath() const
{
    std::lock_guard lock(m_mutex);
    return m_workingPath;
}

KEXResultCallback CKEXTools::getResultCallback() const
{
    std::lock_guard lock(m_mutex);
    return m_resultCallback;
}

void* CKEXTools::getUserData() const
{
    std::lock_guard lock(m_mutex);
    return m_userData;
}

std::wstring CKEXTools::getApplicationName() const
{
    std::lock_guard lock(m_mutex);
    return m_applicationName;
}

std::wstring CKEXTools::getOsName() const
{
    std::lock_guard lock(m_mutex);
    return m_osName;
}

// Holds no state, so it takes no lock.
std::wstring CKEXTools::getTimeStamp() const
{
    return {};
}

std::wstring CKEXTools::getDocumentWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_documentWidth;
}

std::wstring CKEXTools::getDocumentHeight() const
{
    std::lock_guard lock(m_mutex);
    return m_documentHeight;
}

// Leaves the placement untouched on failure.
bool CKEXTools::createPolygonImage(const std::wstring&, const KEXAttributeMap&, KEXAttributeMap&)
{
    return false;
}

bool CKEXTools::createEllipseImage(const std::wstring&, const KEXAttributeMap&)
{
    return false;
}

std::wstring CKEXTools::createRichText(const KEXAttributeList&)
{
    return {};
}

KEXAttributeList CKEXTools::splitRichText(const std::wstring&)
{
    return {};
}

bool CKEXTools::createBGLineupImage(const std::wstring&, const KEXAttributeMap&, const std::vector<std::wstring>&)
{
    return false;
}

bool CKEXTools::createBGImage(const std::wstring&, const KEXAttributeMap&, const KEXAttributeMap&)
{
    return false;
}

bool CKEXTools::createBGRepeatedImage(const std::wstring&, const KEXAttributeMap&)
{
    return false;
}

bool CKEXTools::createBGPatternImage(const std::wstring&, const KEXAttributeMap&, std::int32_t, const std::wstring&)
{
    return false;
}
