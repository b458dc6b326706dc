// Least bodies of the recording operations the camera commands start; the recording replaces them.
#include "board/camera/DlgCamera.h"

void CDlgCamera::OnRecord() {}

void CDlgCamera::OnTimeLapse() {}

void CDlgCamera::FinishRecording() {}
