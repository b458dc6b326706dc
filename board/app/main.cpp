// slwboard: the whiteboard and screen-annotation program. Without a display it says so and ends with status 2,
// before it looks for another instance or writes anything.
#include <cstdio>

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
    return AfxWinMain(argc, argv);
}
