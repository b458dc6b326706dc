// The object through which a canvas loads and saves documents: it owns the file engine and the platform
// services, and turns the engine's request-and-notify protocol into blocking calls with small result codes.
#pragma once

#include "board/engine/KEXTypes.h"
#include "board/engine/PasswordRequest.h"

#include <atomic>
#include <memory>
#include <string>

class CKEXEngine;
class CKEXTools;
class CNamedEvent;
class CCustomRichEditCtrl;
struct LOGFONTW;

class CKEXEngineClient {
  public:
    typedef void (*TraceSink)(const std::wstring& text);

    CKEXEngineClient();
    ~CKEXEngineClient();
    CKEXEngineClient(const CKEXEngineClient&) = delete;
    CKEXEngineClient& operator=(const CKEXEngineClient&) = delete;

    // The prompt a load shows when the package needs another password (the canvas's password callback).
    void SetPasswordCallback(KEXPasswordCallback callback) { m_passwordCallback = callback; }
    void SetTraceSink(TraceSink sink) { m_traceSink = sink; }

    bool Initialize(void* passwordContext, CCustomRichEditCtrl* richEdit, const LOGFONTW* defaultFont, float fontSize);
    // 0 loaded; -2 failed; -8 password prompt cancelled (or none installed); -9 still the wrong password after
    // four tries. `documentKind` gets 5 for .iwb, 6 for .kwf, 7 for .kwf2, 4 for anything else.
    int LoadFile(const std::wstring& path, int width, int height, int& documentKind);
    // 0 saved; -5 failed (the target is then as it was).
    int SaveFile(const std::wstring& path, int width, int height);

    std::wstring getWorkingPath();
    std::wstring getDataPath();
    bool DeleteWorkingFolder();
    void ReleaseEngine();
    std::wstring TraceLog(const wchar_t* format, ...);

    // Result codes of one request.
    enum { RESULT_SUCCESS = 0, RESULT_FAILURE = 1, RESULT_PASSWORD = 2, RESULT_NONE = 3 };

    // The KEXResultCallback registered with the platform services.
    static void OnEngineResult(int status, KEXResultMap resultMap, void* userData);

  private:
    struct EngineLink {
        CKEXEngine* engine = nullptr;
        CKEXTools* tools = nullptr;
        std::shared_ptr<CNamedEvent> resultEvent;
        std::atomic<int> resultCode{RESULT_NONE};
    };

    bool CreateEngine();
    int RequestRead(const std::wstring& path, const std::wstring& password);
    int RequestWrite(const std::wstring& path);
    int RunRequest(bool isRead);
    void SetDocumentSize(int width, int height);

    TraceSink m_traceSink = nullptr;
    void* m_passwordContext = nullptr;
    KEXPasswordCallback m_passwordCallback = nullptr;
    EngineLink m_link;
    std::wstring m_workingPath;
};

// Removes a folder and everything in it, read-only entries included, without following symbolic links.
// Nonzero when the folder is gone.
int DeleteFolderTree(const std::wstring& path);
// GetCurrentDateTimeText and GetOSDescription are the document model's (board/document/SLWContentXml.h).

// The name of the result event that every client of the process opens.
extern const wchar_t* const kKEXResultEventName;
