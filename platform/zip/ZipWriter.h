// Writing a zip archive entry by entry, optionally with traditional encryption.
#pragma once

#include "platform/zip/ZipTypes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform::zip {

struct ZipEntryOptions {
    std::uint32_t dosDate = 0;              // DOS date << 16 | time; 0 leaves both zero
    int level = -1;                         // deflate level, -1 the library's default; 0 stores the data
    const char* password = nullptr;         // traditional encryption when not null
    std::uint16_t flagBase = kFlagUtf8Name; // the library adds its level bits (and bit 0 with a password)
};

class ZipWriter {
  public:
    ZipWriter();
    ~ZipWriter(); // an archive still open is closed without a comment
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates the archive, replacing an existing file; kZipInternalError when it cannot be created.
    int Create(const std::filesystem::path& archive);
    bool IsOpen() const;

    // A name ending in "/" with no data is a folder entry.
    int OpenEntry(std::string_view name, const ZipEntryOptions& options);
    int WriteEntry(const void* data, std::size_t size);
    int CloseEntry();
    int AddEntry(std::string_view name, const ZipEntryOptions& options, const void* data, std::size_t size);

    // Writes the central directory. Any failure here means the archive is unusable and is reported.
    int Close(const char* globalComment = nullptr);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::zip
