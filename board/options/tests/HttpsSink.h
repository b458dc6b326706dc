// A collect endpoint for the usage tests: an HTTPS server on 127.0.0.1 (an ephemeral port) with certificates
// made at test time by the openssl command. It records every request with the layer clock's time and answers as
// scripted: a status code, or holding the request until released. It stops with the object.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace usagetest {

// Made once per test process: an authority, a server certificate for 127.0.0.1 that it signed, one it signed for
// another host name, and one for 127.0.0.1 signed by a second authority.
struct Certificates {
    std::filesystem::path caFile;
    std::filesystem::path serverCert, serverKey;
    std::filesystem::path otherHostCert, otherHostKey;
    std::filesystem::path otherCaCert, otherCaKey;
};
const Certificates& TestCertificates();

struct SinkRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    uint64_t clockMs = 0;

    // The value of the first header of that name (compared without case); empty when absent.
    std::string Header(const std::string& name) const;
};

class HttpsSink {
  public:
    static constexpr int kHold = 0;

    HttpsSink(const std::filesystem::path& cert, const std::filesystem::path& key);
    ~HttpsSink();
    HttpsSink(const HttpsSink&) = delete;
    HttpsSink& operator=(const HttpsSink&) = delete;

    std::wstring CollectUrl() const;
    // Answers in order; when the script is used up, the default answer (204 unless set).
    void PushAnswer(int status);
    void SetDefaultAnswer(int status);
    // Lets the held requests (and later ones that would hold) answer 204.
    void Release();

    // Waits (in real time, bounded) until that many requests arrived / connections ended without a request (a
    // client that refused the certificate).
    bool WaitForRequests(size_t count, int timeoutMs = 20000);
    bool WaitForRefusedConnections(size_t count, int timeoutMs = 20000);
    std::vector<SinkRequest> Requests() const;
    size_t Connections() const;

  private:
    void Serve();
    void HandleConnection(int fd);
    int NextAnswer();

    void* m_ctx = nullptr;
    int m_listen = -1;
    int m_port = 0;
    bool m_stop = false;
    bool m_released = false;
    std::deque<int> m_answers;
    int m_defaultAnswer = 204;
    size_t m_connections = 0;
    size_t m_refused = 0;
    std::vector<SinkRequest> m_requests;
    mutable std::mutex m_mx;
    std::condition_variable m_cv;
    std::thread m_thread;
};

} // namespace usagetest
