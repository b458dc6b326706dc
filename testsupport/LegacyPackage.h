// The legacy package of the benchmarks: pages as the legacy program wrote them with cairo (freehand strokes,
// lines, filled rectangles, an ellipse, a picture on every tenth page), made from a fixed random seed.
#pragma once

#include <cstddef>
#include <filesystem>

namespace kwftest {

// Writes `pages` pages (page001.svg ...) and their pictures (photo001.png ...) into a new .kwf archive; the
// total size of the page files, or 0 when the archive could not be written.
std::size_t WriteLegacyPackage(const std::filesystem::path& archive, int pages, unsigned seed = 12345);

} // namespace kwftest
