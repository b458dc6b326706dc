// The two zip packages of a run: the legacy .kwf package read into the expand folder, and each converted batch
// packed into a .kwf2 package. Both use the traditional zip encryption when a password is given.
#pragma once

#include <filesystem>
#include <string>

namespace kwfconv {

// Extracts every entry of `package` below `targetFolder`. 1, or a code from -200 to -212 (ExitCodes.h). Entry
// names that would lead out of the target folder are refused; every entry's CRC and every write are checked. A
// package over the extraction budget of platform/zip, or with entries on shared data, is refused as damaged
// (kEntryRead) before anything is written.
int ExtractPackage(const std::filesystem::path& package, const std::filesystem::path& targetFolder,
                   const std::string& password);

// Packs every non-empty file directly inside `sourceFolder` into `package`. 1, or a code from -300 to -308. The
// package is written under a temporary name beside its place and renamed there only when it is complete.
int WritePackage(const std::filesystem::path& sourceFolder, const std::filesystem::path& package,
                 const std::string& password);

} // namespace kwfconv
