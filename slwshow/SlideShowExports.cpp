#include "slwshow/SlideShowExports.h"

#include <chrono>

#include "slwshow/SlideShowCore.h"
#include "slwshow/TimeLimit.h"

#define SLWSHOW_EXPORT __attribute__((visibility("default")))

namespace {

// Long enough for a busy office to answer, short enough that a hung one does not freeze the caller's window.
constexpr std::chrono::milliseconds kCallLimit{5000};

}  // namespace

extern "C" {

SLWSHOW_EXPORT int GetOfficeVersionCore()
{
    slwshow::PrepareShippedProvider();
    return slwshow::CallWithTimeLimit([] { return slwshow::GetOfficeVersion(slwshow::ShippedProvider()); },
                                      kCallLimit, 0);
}

SLWSHOW_EXPORT int SlideShowControlCore(int command, int pointerType, unsigned int pointerColor)
{
    slwshow::PrepareShippedProvider();
    return slwshow::CallWithTimeLimit(
        [=] { return slwshow::ControlSlideShow(slwshow::ShippedProvider(), command, pointerType, pointerColor); },
        kCallLimit, 0);
}

}  // extern "C"
