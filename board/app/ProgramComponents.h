// What slwboard puts into its own component and device registries before the application object runs: the two
// filters of the camera's preview and recording, and the machine's cameras as the video input category.
#pragma once

void RegisterProgramComponents();
