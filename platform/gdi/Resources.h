// The program's built-in resources (pictures of panels and buttons) as files in a resource folder: a resource
// of type T and id N is the file "<root>/<t>/<N>.<t>" (type in lower case), e.g. "resources/png/441.png".
// The root defaults to the folder "resources" beside the program and can be set (tests, other layouts).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform::gdi {

void SetResourceRoot(const std::filesystem::path& root);
std::filesystem::path GetResourceRoot();

// Reads the resource's bytes. False when there is no such resource, it is empty or unreadable, or it is larger
// than any picture resource can sensibly be (64 MB). The type is a short name of letters and digits ("PNG").
bool LoadResourceData(LPCWSTR type, int id, std::vector<uint8_t>& out);

} // namespace platform::gdi
