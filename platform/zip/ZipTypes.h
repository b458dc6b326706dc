// Result codes and entry description shared by the zip reader, writer and folder packaging.
#pragma once

#include <cstdint>
#include <string>

namespace platform::zip {

// The values are minizip's and zlib's own, so codes from either library pass through unchanged.
inline constexpr int kZipOk = 0;
inline constexpr int kZipEndOfList = -100; // no further entry
inline constexpr int kZipErrno = -1;       // name conversion, short read/write, input/output error
inline constexpr int kZipDataError = -3;   // damaged data in an ENCRYPTED entry: what a wrong or missing password gives
inline constexpr int kZipParamError = -102; // no archive, or no entry open
inline constexpr int kZipBadZipFile = -103; // archive missing or not a zip archive; unsupported entry method
inline constexpr int kZipInternalError =
    -104;                                 // allocation, name leading out of the target, file not creatable/openable
inline constexpr int kZipCrcError = -105; // damaged data or check-value mismatch in an entry that is not encrypted

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;

inline constexpr int kMethodStored = 0;
inline constexpr int kMethodDeflated = 8;

// One entry as the central directory describes it.
struct ZipEntryInfo {
    std::string rawName; // name bytes as stored
    std::wstring name;   // decoded: UTF-8 with kFlagUtf8Name, else the legacy code page
    std::uint16_t flag = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t dosDate = 0; // DOS date in the high 16 bits, time in the low 16 bits
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;

    bool IsEncrypted() const { return (flag & kFlagEncrypted) != 0; }
    bool HasUtf8Name() const { return (flag & kFlagUtf8Name) != 0; }
    // A folder entry: its name ends in a separator and it carries no data.
    bool IsFolder() const
    {
        return !rawName.empty() && (rawName.back() == '/' || rawName.back() == '\\') && uncompressedSize == 0;
    }
};

// Code page of entry names stored without the UTF-8 flag (and of legacy narrow passwords). Windows used the
// system's ANSI code page; here it is a process setting, Windows-1252 unless changed at start-up.
const char* LegacyCodePage();
void SetLegacyCodePage(const char* iconvCharset);

} // namespace platform::zip
