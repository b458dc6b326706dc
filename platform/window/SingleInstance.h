// One instance of a program per user. The first holds an exclusive lock on <name>.lock in the user's runtime folder
// and listens on <name>.sock beside it; a later start finds the lock taken, connects, hands over a document path
// (or asks for the front) and waits for the answer. Only a peer of the same user is served.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

// The hand-over payload: wchar_t[261] as UTF-16LE, NUL-terminated, the rest zero.
inline constexpr DWORD kHandOverPathChars = 261;
inline constexpr DWORD kHandOverPayloadBytes = kHandOverPathChars * 2;

class CSingleInstance {
public:
    enum class Request : uint32_t { Path = 1, Front = 2 };

    // `name` names the program's lock and socket ("slwboard", "kwfconverter").
    explicit CSingleInstance(std::string name = "slwboard") : m_name(std::move(name)) {}
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Takes the lock in `folder` (the user's runtime root when empty). TRUE: this is the first instance, and the
    // listener runs. FALSE: another instance holds it (or the folder cannot be used, see Error()).
    BOOL Acquire(const std::filesystem::path& folder = {});
    bool Error() const { return m_error; }
    // The window the listener sends requests to (the main dialog while it exists; null refuses them).
    void SetTarget(HWND window) { m_target.store(window); }
    HWND GetTarget() const { return m_target.load(); }
    // Stops and joins the listener, removes the socket and gives the lock back.
    void Release();

    // The message a front request arrives as: wParam and lParam 0.
    static UINT FrontMessage();

    // The second instance's side: sends a request to the first; the result is what the first answered, FALSE
    // when none could be reached. A relative path is sent made absolute against this process's folder; a path longer
    // than 260 characters is not sent.
    static BOOL SendRequest(const std::filesystem::path& folder, Request request, const CString& path,
                            const std::string& name = "slwboard");

private:
    void Listen();
    void Serve(int connection);

    std::string m_name;
    int m_lock = -1;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    bool m_error = false;
    std::filesystem::path m_socketPath;
    std::atomic<HWND> m_target{nullptr};
    std::thread m_thread;
};

// Encodes a path into the 522-byte payload; FALSE (payload untouched) unless it has 1 to 260 characters.
BOOL EncodeHandOverPath(const CString& path, unsigned char (&payload)[kHandOverPayloadBytes]);
