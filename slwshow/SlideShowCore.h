// The logic of slwshow's two exports over the presentation object model, so tests can run it on a fake.
#pragma once

#include "slwshow/PresentationModel.h"

namespace slwshow {

// The commands of SlideShowControlCore.
enum SlideShowCommand : int {
    kNextSlide = 1,
    kPreviousSlide = 2,
    kPointerType = 3,
    kEraseDrawing = 4,
    kPenColor = 5,
    kEndShow = 6,
};

// The running program's major version, 0 when none runs or its version cannot be read.
int GetOfficeVersion(IPresentationProvider& provider);
// Carries out one command on the running show's view: 1 when the view was reached and every call of the command
// succeeded, else 0.
int ControlSlideShow(IPresentationProvider& provider, int command, int pointerType, UINT pointerColor);

// The integer part of a version text read in the C locale ("16.0" gives 16); 0 when it holds no number or one
// outside the int range.
int ParseVersionText(const std::wstring& text);

}  // namespace slwshow
