#include "board/app/EndSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler may only write to a pipe; the watcher thread reads it.
std::atomic<int> g_writeEnd{-1};

void OnSignal(int signal)
{
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

struct CEndSignals::State {
    int pipe[2] = {-1, -1};
    struct sigaction previous[3] = {};
    std::thread watcher;
};

CEndSignals::CEndSignals(std::function<void(int)> onSignal) : m_state(new State)
{
    if (::pipe2(m_state->pipe, O_CLOEXEC) != 0)
        return;
    // A full pipe drops a signal rather than blocking the handler: one byte is enough to end the program.
    ::fcntl(m_state->pipe[1], F_SETFL, O_NONBLOCK);
    g_writeEnd.store(m_state->pipe[1]);
    m_state->watcher = std::thread([fd = m_state->pipe[0], onSignal = std::move(onSignal)] {
        for (;;) {
            unsigned char byte = 0;
            const ssize_t n = ::read(fd, &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;  // closed by the destructor
            onSignal(byte);
        }
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &m_state->previous[i]);
}

CEndSignals::~CEndSignals()
{
    if (m_state->pipe[1] >= 0) {
        for (int i = 0; i < 3; ++i)
            ::sigaction(kSignals[i], &m_state->previous[i], nullptr);
        g_writeEnd.store(-1);
        // The closed write end ends the watcher's read.
        ::close(m_state->pipe[1]);
        if (m_state->watcher.joinable())
            m_state->watcher.join();
        ::close(m_state->pipe[0]);
    }
    delete m_state;
}
