// libFuzzer target for the zip reader: the central directory, local headers and entry data of any bytes. Every
// archive is listed, checked against a budget and, within it, read entry by entry; nothing else may happen.
#include "platform/zip/ZipFolder.h"
#include "platform/zip/ZipReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::zip;
    // The reader takes a path: the bytes go to a file in memory.
    const int fd = ::memfd_create("zip", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    {
        ZipReader reader;
        if (reader.Open("/proc/self/fd/" + std::to_string(fd)) == kZipOk) {
            const ExtractionBudget budget{.bytes = 8 << 20, .entries = 256, .ratio = 1100, .ratioFloor = 1 << 16};
            if (CheckExtractionBudget(reader, budget) == kZipOk) {
                std::vector<char> buffer(64 * 1024);
                const std::uint64_t n = reader.EntryCount();
                for (std::uint64_t i = 0; i < n; ++i) {
                    ZipEntryInfo info;
                    if (reader.GetEntryInfo(info) == kZipOk && reader.OpenEntry("pw") == kZipOk) {
                        while (reader.ReadEntry(buffer.data(), static_cast<unsigned>(buffer.size())) > 0) {
                        }
                        reader.CloseEntry();
                    }
                    if (i + 1 < n && reader.GoToNextEntry() != kZipOk)
                        break;
                }
            }
        }
    }
    ::close(fd);
    return 0;
}
