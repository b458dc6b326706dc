#include "board/app/ProgramComponents.h"

#include "filters/orbiscale/Orbiscale.h"
#include "filters/slwsource/SLWSource.h"
#include "platform/camera/CameraDevices.h"

void RegisterProgramComponents()
{
    // The preview finds Orbiscale by its name, the recording makes slwsource by its class.
    slwsource::DllRegisterServer();
    orbiscale::DllRegisterServer();
    // The camera window's list reads the video input category; without this it never shows a camera.
    platform::camera::RegisterCameraDeviceProvider();
}
