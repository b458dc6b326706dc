// Reading a zip archive entry by entry, with traditional encryption and a check of every entry's CRC and size.
#pragma once

#include "platform/zip/ZipTypes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform::zip {

class ZipReader {
  public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // kZipOk, or kZipBadZipFile when the file is missing or not a zip archive. Positions on the first entry.
    int Open(const std::filesystem::path& archive);
    int Close();
    bool IsOpen() const;

    std::uint64_t EntryCount() const;
    std::string GlobalComment() const;
    int GoToFirstEntry();
    int GoToNextEntry(); // kZipEndOfList after the last entry
    // Exact, case-sensitive match of the stored name bytes.
    int LocateEntry(std::string_view rawName);

    int GetEntryInfo(ZipEntryInfo& info);
    // Where the current entry's stored data starts in the archive (after its local header), found by reading that
    // header; no entry may be open.
    int GetEntryDataOffset(std::uint64_t& offset);

    // Opens the current entry. An encrypted entry needs the password (narrow bytes as the archive's maker typed
    // them); without one, or with a wrong one, the open or a later read fails with kZipDataError. A password given
    // for an entry that is not encrypted is ignored.
    int OpenEntry(const char* password = nullptr);
    // Bytes read (> 0), 0 at the end of the entry, or a negative code: kZipDataError for damaged data in an
    // encrypted entry, kZipCrcError in a plain one.
    int ReadEntry(void* buffer, unsigned size);
    // Closes the current entry. When it was read to its end, a CRC or size that differs from the directory fails
    // with kZipCrcError (kZipDataError for an encrypted entry, since a wrong password can pass the check byte).
    int CloseEntry();

    // Opens, reads all and closes the current entry, with every check above.
    int ReadEntryToString(std::string& out, const char* password = nullptr);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::zip
