#define BOOST_THREAD_VERSION 4
#include "board/engine/KEXEngine.h"

#include "board/engine/BaseConverter.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/KEXTools.h"

#include <boost/chrono.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/log/core.hpp>
#include <boost/thread/future.hpp>
#include <boost/thread/thread.hpp>
#include <condition_variable>
#include <cwctype>
#include <filesystem>
#include <system_error>
#include <map>
#include <mutex>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

std::mutex g_convertersMutex;
std::map<std::wstring, KEXConverterMaker> g_converters;

std::wstring LowerAscii(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

void* ToolsUserData()
{
    CKEXTools* tools = KEXGetTools();
    return tools ? tools->getUserData() : nullptr;
}

// Runs `body` on a new detached thread as a packaged task whose future is dropped at once.
template <class Body> void StartDetached(Body body)
{
    boost::packaged_task<bool()> task(std::move(body));
    boost::future<bool> dropped = task.get_future();
    boost::thread(std::move(task)).detach();
}

// Requests run on one loader thread that stays between them. A new thread's heap starts empty and gives its
// memory back when the thread ends, so every page a load touches would come fresh from the system each time; on
// a busy machine that costs more than the conversion itself. A request that comes while the loader is busy gets
// a detached thread of its own, as every request did before, so requests never wait for one another.
class CLoaderThread {
  public:
    // Hands the task to the loader; false (the task untouched) when it is busy.
    bool TryPost(boost::packaged_task<bool()>& task)
    {
        std::lock_guard lock(m_mutex);
        if (m_busy) {
            return false;
        }
        if (!m_started) {
            boost::thread([this] { Run(); }).detach();
            m_started = true;
        }
        m_task = std::move(task);
        m_busy = true;
        m_wake.notify_one();
        return true;
    }

  private:
    void Run()
    {
        for (;;) {
            boost::packaged_task<bool()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_task.valid(); });
                task = std::move(m_task);
            }
            task();
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    boost::packaged_task<bool()> m_task;
    bool m_busy = false;
    bool m_started = false;
};

// Never destroyed: the loader waits on it until the process ends.
CLoaderThread& Loader()
{
    static CLoaderThread* loader = new CLoaderThread();
    return *loader;
}

// Runs a read or write request on the loader thread, or on a new detached thread while the loader is busy.
template <class Body> void StartRequest(Body body)
{
    boost::packaged_task<bool()> task(std::move(body));
    boost::future<bool> dropped = task.get_future();
    if (!Loader().TryPost(task)) {
        boost::thread(std::move(task)).detach();
    }
}

} // namespace

std::map<std::wstring, unsigned long long>& KEXThreadFileNumbers()
{
    thread_local std::map<std::wstring, unsigned long long> numbers;
    return numbers;
}

void KEXDisableLogging()
{
    boost::log::core::get()->set_logging_enabled(false);
}

// ---- process-wide platform services -----------------------------------------------------------------------------

bool KEXToolsIsValidate()
{
    CKEXTools* tools = KEXGetTools();
    return tools && !tools->getWorkingPath().empty() && tools->getResultCallback() != nullptr;
}

fs::path KEXToolsGetWorkingPath()
{
    CKEXTools* tools = KEXGetTools();
    return tools ? KEXPath(tools->getWorkingPath()) : fs::path();
}

std::wstring KEXToolsGetDocumentHeight()
{
    CKEXTools* tools = KEXGetTools();
    return tools ? tools->getDocumentHeight() : std::wstring(L"0");
}

// ---- converters ---------------------------------------------------------------------------------------------------

void KEXRegisterConverter(const std::wstring& extension, KEXConverterMaker maker)
{
    std::lock_guard lock(g_convertersMutex);
    g_converters[LowerAscii(extension)] = maker;
}

std::unique_ptr<CBaseConverter> createConverter(const std::wstring& path)
{
    const std::wstring extension = KEXWide(KEXPath(path).filename().extension());
    KEXConverterMaker maker = nullptr;
    {
        std::lock_guard lock(g_convertersMutex);
        // Without regard to case: "X.SLW" is the same package kind as "x.slw".
        const auto it = g_converters.find(LowerAscii(extension));
        if (it != g_converters.end()) {
            maker = it->second;
        }
    }
    std::unique_ptr<CBaseConverter> converter = maker ? maker() : nullptr;
    if (!converter) {
        throw std::runtime_error((boost::format("invalid file extention %1%") % WideToUtf8(extension)).str());
    }
    return converter;
}

// ---- engine -------------------------------------------------------------------------------------------------------

CKEXEngine::CKEXEngine()
{
    KEXDisableLogging();
    KEX_TRACE("CKEXEngine created");
}

CKEXEngine::~CKEXEngine()
{
    KEX_TRACE("CKEXEngine deleted");
}

std::wstring CKEXEngine::getDataPath()
{
    if (m_dataPath.empty() && KEXToolsIsValidate()) {
        m_dataPath = KEXWide(KEXToolsGetWorkingPath() / "data");
    }
    return m_dataPath;
}

void CKEXEngine::read()
{
    try {
        if (!KEXToolsIsValidate()) {
            throw std::runtime_error("KEXToolsIsValidate() returns invalidate.");
        }
        boost::system::error_code ec;
        if (readSrcPath.empty() || !fs::exists(KEXPath(readSrcPath), ec)) {
            throw std::runtime_error("invalid readSrcPath");
        }
        const std::wstring dataPath = getDataPath();
        if (dataPath.empty()) {
            throw std::runtime_error("invalid dataPath");
        }
        // The task gets copies: it must not depend on this engine, which may go away while it runs.
        StartRequest([src = readSrcPath, dataPath, pw = password] { return KEXReadTask(src, dataPath, pw); });
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CKEXEngine::read", e);
        KEXNotifyResult(100, KEX_STATUS_FAILURE, KEXResultMap(), ToolsUserData());
    }
}

void CKEXEngine::write()
{
    try {
        if (!KEXToolsIsValidate()) {
            throw std::runtime_error("KEXToolsIsValidate() returns invalidate.");
        }
        const std::wstring dataPath = getDataPath();
        if (dataPath.empty()) {
            throw std::runtime_error("invalid dataPath");
        }
        if (writeDstPath.empty()) {
            throw std::runtime_error("invalid writeDstPath");
        }
        StartRequest([dataPath, dst = writeDstPath] { return KEXWriteTask(dataPath, dst); });
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CKEXEngine::write", e);
        KEXNotifyResult(100, KEX_STATUS_FAILURE, KEXResultMap(), ToolsUserData());
    }
}

bool KEXReadTask(std::wstring readSrcPath, std::wstring dataPath, std::string password)
{
    bool ok = false;
    int status = KEX_STATUS_FAILURE;
    std::unique_ptr<CBaseConverter> converter;
    KEXThreadFileNumbers().clear(); // the loader thread may have run conversions before
    try {
        converter = createConverter(KEXWide(KEXPath(readSrcPath).filename()));
        converter->readSrcPath = readSrcPath;
        converter->readDstPath = dataPath;
        converter->password = password;
        ok = converter->readProcess();
        status = ok ? KEX_STATUS_SUCCESS : KEX_STATUS_FAILURE;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("KEXReadTask", e);
        status = std::string(e.what()) == "Z_DATA_ERROR" ? KEX_STATUS_PASSWORD : KEX_STATUS_FAILURE;
    } catch (...) {
        // Anything else would end the process on this detached thread and leave the requester waiting.
        status = KEX_STATUS_FAILURE;
    }
    password.assign(password.size(), '\0');
    converter.reset(); // the converter goes before the notification
    KEXNotifyResult(0, status, KEXResultMap(), ToolsUserData());
    return ok;
}

bool KEXWriteTask(std::wstring dataPath, std::wstring writeDstPath)
{
    bool ok = false;
    int status = KEX_STATUS_FAILURE;
    std::unique_ptr<CBaseConverter> converter;
    KEXThreadFileNumbers().clear();
    try {
        converter = createConverter(KEXWide(KEXPath(writeDstPath).filename()));
        converter->writeSrcPath = dataPath;
        converter->writeDstPath = writeDstPath;
        ok = converter->writeProcess();
        status = ok ? KEX_STATUS_SUCCESS : KEX_STATUS_FAILURE;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("KEXWriteTask", e);
    } catch (...) {
        status = KEX_STATUS_FAILURE;
    }
    converter.reset();
    KEXNotifyResult(0, status, KEXResultMap(), ToolsUserData());
    return ok;
}

// ---- notification -------------------------------------------------------------------------------------------------

void KEXNotifyResult(int delayMs, int status, KEXResultMap resultMap, void* userData)
{
    try {
        StartDetached([delayMs, status, map = KEXResultMap(resultMap), userData] {
            KEXNotifyTask(delayMs, status, map, userData);
            return true;
        });
    } catch (const std::exception& e) {
        // No thread: notify here rather than leave the requester waiting for ever.
        KEX_TRACE_ERROR("KEXNotifyResult", e);
        KEXNotifyTask(0, status, resultMap, userData);
    }
}

void KEXNotifyTask(int delayMs, int status, KEXResultMap resultMap, void* userData)
{
    if (delayMs > 0) {
        boost::this_thread::sleep_until(boost::chrono::steady_clock::now() + boost::chrono::milliseconds(delayMs));
    }
    CKEXTools* tools = KEXGetTools();
    KEXResultCallback callback = tools ? tools->getResultCallback() : nullptr;
    if (callback) {
        callback(status, KEXResultMap(resultMap), userData);
    }
}

// ---- copying ------------------------------------------------------------------------------------------------------

void KEXCopyWorkingFile(const fs::path& source, const fs::path& target, bool overwrite)
{
    std::error_code ec;
    std::filesystem::copy_file(std::filesystem::path(source.native()), std::filesystem::path(target.native()),
                               overwrite ? std::filesystem::copy_options::overwrite_existing
                                         : std::filesystem::copy_options::none,
                               ec);
    if (ec) {
        throw fs::filesystem_error("boost::filesystem::copy_file", source, target,
                                   boost::system::error_code(ec.value(), boost::system::system_category()));
    }
}

bool KEXRecursiveCopy(const fs::path& source, const fs::path& target)
{
    try {
        const fs::file_status sourceStatus = fs::symlink_status(source);
        if (!fs::exists(sourceStatus)) {
            throw std::runtime_error("src:" + source.string() + " not exists");
        }
        if (fs::exists(fs::symlink_status(target))) {
            throw std::runtime_error("dst:" + target.string() + " exists");
        }
        if (fs::is_regular_file(sourceStatus)) {
            KEXCopyWorkingFile(source, target, false);
            return true;
        }
        if (!fs::is_directory(sourceStatus)) {
            throw std::runtime_error(source.string() + " not dir or file");
        }
        fs::create_directories(target);
        for (fs::directory_iterator it(source), end; it != end; ++it) {
            KEXRecursiveCopy(it->path(), target / it->path().filename());
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_CALL_ERROR("KEXRecursiveCopy", e);
        throw;
    }
}
