#include "slwshow/SlideShowExports.h"

#include "slwshow/SlideShowCore.h"

#define SLWSHOW_EXPORT __attribute__((visibility("default")))

extern "C" {

SLWSHOW_EXPORT int GetOfficeVersionCore()
{
    try {
        return slwshow::GetOfficeVersion(slwshow::ShippedProvider());
    } catch (...) {
        return 0;
    }
}

SLWSHOW_EXPORT int SlideShowControlCore(int command, int pointerType, unsigned int pointerColor)
{
    try {
        return slwshow::ControlSlideShow(slwshow::ShippedProvider(), command, pointerType, pointerColor);
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
