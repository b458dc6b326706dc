// What the file engine takes from the rest of the program, installed once at start-up by every program that
// runs an engine client: the rendering and rich-text services for each client, the document model's page
// background painter for converted pattern backgrounds, and the package converters (.slw, .kwf, .kwf2, .iwb).
#pragma once

void KEXInstallProgramServices();
