// The session's end reaches a program as SIGTERM (the session manager, `kill`), SIGHUP (the terminal or the
// session going away) or SIGINT (Ctrl+C in a terminal). slwboard ends through its ordinary exit path then, so
// that its private work folders are removed, instead of dying where it stands.
#pragma once

#include <functional>

class CEndSignals {
public:
    // From construction until destruction the three signals call `onSignal` with the signal number on a watcher
    // thread of its own (never in the signal handler). A second instance replaces the first's handlers.
    explicit CEndSignals(std::function<void(int)> onSignal);
    ~CEndSignals();
    CEndSignals(const CEndSignals&) = delete;
    CEndSignals& operator=(const CEndSignals&) = delete;

private:
    struct State;
    State* m_state;
};
