#include "board/engine/KEXEngineClient.h"

#include "board/document/SLWContentXml.h"
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXTools.h"
#include "board/engine/NamedEvent.h"
#include "platform/base/CString.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/zip/ZipTypes.h"

#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <cwchar>
#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

const wchar_t* const kKEXResultEventName = L"Varno Slw KEX Engine Result Wait Event Windows";

namespace {

// One load or save at a time in the whole process: the requests of all clients share the result event, and
// the process-wide platform services name the requesting client's tools for the time of its request.
std::mutex g_requestMutex;

const wchar_t* const kApplicationName = L"Slatewise Ver.5.20";
const char* const kWorkingFolderPrefix = "{DE6357FF-E480-4DFC-9891-AEF781BBFA5C}.";

// The password as the legacy package's maker typed it: bytes in the legacy code page. A character that the
// code page lacks becomes "?", as the Windows conversion does.
std::string NarrowPassword(const std::wstring& password)
{
    const char* codePage = platform::zip::LegacyCodePage();
    try {
        return WideToCodePage(password, codePage);
    } catch (const std::exception&) {
        std::string out;
        for (wchar_t c : password) {
            try {
                out += WideToCodePage(std::wstring(1, c), codePage);
            } catch (const std::exception&) {
                out += '?';
            }
        }
        return out;
    }
}

std::wstring ExtensionOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || dot < nameStart) {
        return {};
    }
    return path.substr(dot);
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b)
{
    return CString(a.c_str()).CompareNoCase(b) == 0;
}

// Empties and removes one folder level; links are removed as links, never followed.
bool RemoveFolderNoFollow(const std::string& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    // A read-only folder would keep its entries; the owner may always open it up.
    ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string full = folder + "/" + name;
            struct stat est {};
            if (::lstat(full.c_str(), &est) != 0) {
                continue;
            }
            if (S_ISDIR(est.st_mode)) {
                RemoveFolderNoFollow(full);
            } else {
                ::unlink(full.c_str()); // single failures are not reported
            }
        }
        ::closedir(dir);
    }
    return ::rmdir(folder.c_str()) == 0;
}

} // namespace

int DeleteFolderTree(const std::wstring& path)
{
    if (path.empty()) {
        return 0;
    }
    std::wstring folder = path;
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return RemoveFolderNoFollow(WideToUtf8(folder)) ? 1 : 0;
}

CKEXEngineClient::CKEXEngineClient()
{
    m_link.resultEvent = CNamedEvent::Open(kKEXResultEventName);
}

CKEXEngineClient::~CKEXEngineClient()
{
    ReleaseEngine();
}

bool CKEXEngineClient::CreateEngine()
{
    if (!m_link.engine) {
        try {
            m_link.engine = new CKEXEngine();
        } catch (const std::exception&) {
            delete m_link.tools;
            m_link.tools = nullptr;
            return false;
        }
    }
    return true;
}

bool CKEXEngineClient::Initialize(void* passwordContext, CCustomRichEditCtrl* richEdit, const LOGFONTW* defaultFont,
                                  float fontSize)
{
    m_passwordContext = passwordContext;
    // The process-wide services name the client whose request runs: another client's load or save in progress
    // must keep its own working folder and result until it is over.
    std::lock_guard request(g_requestMutex);
    if (!CreateEngine()) {
        return false;
    }
    if (!m_link.tools) {
        try {
            KEXToolsMaker maker = KEXGetToolsMaker();
            m_link.tools = maker ? maker(richEdit, defaultFont, fontSize) : new CKEXTools();
        } catch (const std::exception&) {
            m_link.tools = nullptr;
        }
        if (!m_link.tools) {
            delete m_link.engine;
            m_link.engine = nullptr;
            return false;
        }
    }
    KEXSetTools(m_link.tools);
    m_link.tools->setResultCallback(&CKEXEngineClient::OnEngineResult);
    m_link.tools->setUserData(&m_link);

    // A working folder of this user alone (mode 0700, owner checked), never a fixed name in a shared folder.
    if (m_workingPath.empty()) {
        try {
            m_workingPath = PathToWide(MakePrivateTempDir(kWorkingFolderPrefix));
        } catch (const std::exception&) {
            return false;
        }
    }
    m_link.tools->setWorkingPath(m_workingPath);
    m_link.tools->setApplicationName(kApplicationName);
    m_link.tools->setOsName(GetOSDescription().Str());
    return true;
}

void CKEXEngineClient::SetDocumentSize(int width, int height)
{
    if (m_link.tools) {
        m_link.tools->setDocumentSize(std::to_wstring(width), std::to_wstring(height));
    }
}

int CKEXEngineClient::LoadFile(const std::wstring& path, int width, int height, int& documentKind)
{
    documentKind = -1;
    const std::wstring extension = ExtensionOf(path);
    if (EqualsNoCase(extension, L".iwb")) {
        documentKind = 5;
    } else if (EqualsNoCase(extension, L".kwf")) {
        documentKind = 6;
    } else if (EqualsNoCase(extension, L".kwf2")) {
        documentKind = 7;
    } else {
        documentKind = 4;
    }
    SetDocumentSize(width, height);

    std::wstring password;
    bool retry = false;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        const int r = RequestRead(path, password);
        if (r == RESULT_SUCCESS) {
            return 0;
        }
        if (r != RESULT_PASSWORD) {
            return -2;
        }
        if (attempt == 4) {
            return -9;
        }
        _PASSWORD_REQUEST request;
        request.retry = retry;
        request.dialogResult = 2;
        if (m_passwordCallback) {
            m_passwordCallback(m_passwordContext, 0, &request);
        }
        if (request.dialogResult != 1) {
            return -8;
        }
        password = request.password;
        retry = true;
    }
    return -2;
}

int CKEXEngineClient::SaveFile(const std::wstring& path, int width, int height)
{
    SetDocumentSize(width, height);
    return RequestWrite(path) == RESULT_SUCCESS ? 0 : -5;
}

int CKEXEngineClient::RequestRead(const std::wstring& path, const std::wstring& password)
{
    if (!m_link.engine) {
        return RESULT_NONE;
    }
    std::lock_guard request(g_requestMutex);
    m_link.engine->readSrcPath = path;
    m_link.engine->password = NarrowPassword(password);
    const int result = RunRequest(true);
    // The password is needed by this request only; it does not stay in memory for the next one.
    m_link.engine->password.assign(m_link.engine->password.size(), '\0');
    m_link.engine->password.clear();
    return result;
}

int CKEXEngineClient::RequestWrite(const std::wstring& path)
{
    if (!m_link.engine) {
        return RESULT_NONE;
    }
    std::lock_guard request(g_requestMutex);
    m_link.engine->writeDstPath = path;
    return RunRequest(false);
}

int CKEXEngineClient::RunRequest(bool isRead)
{
    // This client's tools name the request's working folder and receive its notification, whichever client
    // initialised last.
    KEXSetTools(m_link.tools);
    m_link.resultEvent->Reset();
    m_link.resultCode = RESULT_NONE;
    if (isRead) {
        m_link.engine->read();
    } else {
        m_link.engine->write();
    }
    m_link.resultEvent->Wait();
    return m_link.resultCode;
}

void CKEXEngineClient::OnEngineResult(int status, KEXResultMap, void* userData)
{
    auto* link = static_cast<EngineLink*>(userData);
    if (!link || status == 1) {
        return;
    }
    // Hold the event: the requester may free the link as soon as it is set.
    std::shared_ptr<CNamedEvent> event = link->resultEvent;
    link->resultCode = status == KEX_STATUS_SUCCESS    ? RESULT_SUCCESS
                       : status == KEX_STATUS_PASSWORD ? RESULT_PASSWORD
                                                       : RESULT_FAILURE;
    if (event) {
        event->Set();
    }
}

std::wstring CKEXEngineClient::getWorkingPath()
{
    TraceLog(L"getWorkingPath[%s]\n", m_workingPath.c_str());
    return m_workingPath;
}

std::wstring CKEXEngineClient::getDataPath()
{
    std::wstring path;
    if (m_link.tools && m_link.engine) {
        // The engine reads the process-wide tools; make them ours while it looks.
        std::lock_guard request(g_requestMutex);
        KEXSetTools(m_link.tools);
        path = m_link.engine->getDataPath();
    }
    TraceLog(L"getDataPath[%s]\n", path.c_str());
    return path;
}

bool CKEXEngineClient::DeleteWorkingFolder()
{
    const std::wstring path = getWorkingPath();
    if (path.empty()) {
        return false;
    }
    DeleteFolderTree(path);
    return true;
}

void CKEXEngineClient::ReleaseEngine()
{
    delete m_link.engine;
    m_link.engine = nullptr;
    // Deleting the tools clears the process-wide pointer when it names them.
    delete m_link.tools;
    m_link.tools = nullptr;
}

std::wstring CKEXEngineClient::TraceLog(const wchar_t* format, ...)
{
    CString body;
    va_list args;
    va_start(args, format);
    body.FormatV(format, args);
    va_end(args);
    CString text = GetCurrentDateTimeText();
    text += L"\t";
    text += body;
    text.Replace(L"\n", L"\r\n");
    if (m_traceSink) {
        m_traceSink(text.Str());
    }
    return text.Str();
}
