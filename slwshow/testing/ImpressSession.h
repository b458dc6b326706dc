// A LibreOffice Impress of its own for tests: started on a given X display with a private profile, accepting the
// bridge on a pipe of its own, driven over UNO (a presentation made in it, its show started and read back) and
// ended by its process id.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

namespace slwshow::testing {

class ImpressSession {
public:
    // The office program; empty when LibreOffice is not installed.
    static std::string OfficeProgram();

    // `display` is the X display (":12"), `pipe` the pipe name slwshow is pointed at (SLWSHOW_OFFICE_PIPE), the
    // profile goes below `folder`.
    ImpressSession(std::string display, std::string pipe, std::string folder);
    ~ImpressSession();
    ImpressSession(const ImpressSession&) = delete;
    ImpressSession& operator=(const ImpressSession&) = delete;

    // Starts the office and waits until it accepts the bridge. False (with Error()) when it did not in time.
    bool Start(std::chrono::milliseconds limit = std::chrono::seconds(90));
    // A new presentation of `slides` slides, each with a large coloured rectangle and its number as text.
    bool CreatePresentation(int slides);
    // Starts the show of the presentation made last; true once its controller answers and its window is shown.
    bool StartShow(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool IsShowRunning();
    // The 0-based index of the slide the show is on; -1 without a running show.
    int CurrentSlide();
    // The show is on `slide` and has started it: a step given before then is lost by LibreOffice.
    bool SettledOn(int slide);
    // Ends the office at once (SIGKILL) and reaps it.
    void Kill();
    pid_t Pid() const { return m_pid; }
    const std::string& Error() const { return m_error; }

private:
    struct Uno;
    bool Launch();
    bool ShowWindowShown();
    bool Reap(bool wait);

    std::string m_display, m_pipe, m_folder, m_error;
    pid_t m_pid = -1;
    std::unique_ptr<Uno> m_uno;
};

}  // namespace slwshow::testing
