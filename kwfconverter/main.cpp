// kwfconverter: converts batches of legacy .kwf files into .kwf2 packages by running kwfconv for each. Without a
// display it says so and ends with status 2, before it looks for another instance or writes anything.
#include "kwfconverter/KWFConverterApp.h"
#include "platform/window/DisplayPresence.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    std::string why;
    if (!platform::window::CanShowWindows(&why)) {
        std::fprintf(stderr, "kwfconverter: %s\n", why.c_str());
        return 2;
    }
    CKWFConverterApp app;
    return AfxWinMain(argc, argv);
}
