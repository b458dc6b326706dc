// slwboard: the whiteboard and screen-annotation program. Without a display it says so and ends with status 2,
// before it looks for another instance or writes anything.
#include <cstdio>

#include "board/app/EndSignals.h"
#include "board/app/ProgramComponents.h"
#include "board/app/SLW300App.h"
#include "platform/window/DisplayPresence.h"

namespace {
constexpr int kNoDisplay = 2;
}

int main(int argc, char** argv)
{
    std::string why;
    if (!platform::window::CanShowWindows(&why)) {
        std::fprintf(stderr, "slwboard: %s\n", why.c_str());
        return kNoDisplay;
    }
    RegisterProgramComponents();

    CSLW300App app;
    // Ctrl+C, a hang-up and the session manager's SIGTERM end the program through its exit path.
    CEndSignals endSignals([&app](int) { app.RequestEndSession(); });
    return AfxWinMain(argc, argv);
}
