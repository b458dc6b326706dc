/*
 * Reads zip entries through minizip, but always opens entry data raw and does decryption,
 * inflation and the CRC and size checks here, so encrypted and plain entries fail the same way. A
 * file made of nothing but an end record opens as an empty archive with no minizip handle.
 * Navigating first closes any open entry. A read needs OpenEntry, then ReadEntry until it returns
 * 0, then CloseEntry, which is where a CRC or size mismatch is reported. Per-entry state lives in
 * Impl, ResetEntry wipes it, and the entry's first error is kept and returned again.
 */
#include "platform/zip/ZipReader.h"

#include "platform/base/StrConv.h"
#include "platform/zip/ZipCrypto.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <unzip.h>
#include <vector>
#include <zlib.h>

namespace platform::zip {

namespace {

// Size of the compressed-input buffer for deflated entries and of the copy buffer in
// ReadEntryToString.
constexpr unsigned kRawBlock = 64 * 1024;

// minizip refuses an archive that holds nothing but its end record; such an archive is valid and simply empty.
bool IsEmptyArchive(const std::filesystem::path& archive, std::string& comment)
{
    std::ifstream in(archive, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // An end record is 22 bytes plus a comment of at most 0xFFFF bytes, so any other file size
    // cannot be that record alone.
    if (size < 22 || size > 22 + 0xFFFF) {
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    // Reads a little-endian 16-bit field at the given offset of the record.
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                 << 8);
    };
    // The end record must open the file: nothing precedes it, no entry, no directory.
    if (bytes.compare(0, 4, "PK\x05\x06") != 0 || u16(8) != 0 || u16(10) != 0 || u16(12) != 0 || u16(14) != 0 ||
        u16(16) != 0 || u16(18) != 0 || 22 + u16(20) != static_cast<unsigned>(size)) {
        // The record must start at offset 0, count no entries, have a directory of size and offset
        // 0, and have a comment length that accounts for exactly the rest of the file.
        return false;
    }
    comment = bytes.substr(22);
    return true;
}

} // namespace

struct ZipReader::Impl {
    unzFile file = nullptr;
    // Set only when minizip refused the file but IsEmptyArchive accepted it; in that case file
    // stays null.
    bool emptyArchive = false;
    std::string emptyComment;
    std::uint64_t entryCount = 0;

    // State of the open entry. Entries are always read raw: decryption and inflation happen here, so both the
    // encrypted and the plain path get the same CRC and size checks.
    bool entryOpen = false;
    ZipEntryInfo info;
    // Present only for an encrypted entry, and by then it has already advanced past the 12-byte
    // header.
    std::optional<ZipCryptoKeys> keys;
    bool inflating = false;
    z_stream zs{};
    std::vector<std::uint8_t> raw;
    std::uint64_t rawLeft = 0;  // compressed bytes not yet taken from minizip
    std::uint64_t produced = 0; // plain bytes handed out
    std::uint32_t crc = 0;
    bool ended = false;   // the whole entry was produced
    int failure = kZipOk; // sticky error of this entry

    // A wrong password can pass the one-byte header check and then shows only as bad data, so
    // encrypted entries report kZipDataError rather than a CRC error.
    int DataError() const { return info.IsEncrypted() ? kZipDataError : kZipCrcError; }

    void ResetEntry()
    {
        // inflateEnd runs only after a successful inflateInit2, which is what the inflating flag
        // records.
        if (inflating) {
            inflateEnd(&zs);
            inflating = false;
        }
        zs = z_stream{};
        keys.reset();
        raw.clear();
        rawLeft = 0;
        produced = 0;
        crc = 0;
        ended = false;
        failure = kZipOk;
        entryOpen = false;
    }

    // Takes up to `size` raw bytes from minizip into `dst`, decrypting them.
    int ReadRaw(std::uint8_t* dst, unsigned size)
    {
        // Clamps the read to the compressed bytes left: with size 65536 and rawLeft 100, only 100
        // bytes are requested.
        const unsigned want = static_cast<unsigned>(std::min<std::uint64_t>(size, rawLeft));
        if (want == 0) {
            return 0;
        }
        const int got = unzReadCurrentFile(file, dst, want);
        if (got < 0) {
            return got;
        }
        // Zero bytes while rawLeft is still positive means the data is truncated.
        if (got == 0) {
            return DataError(); // the archive ends before the entry's compressed size
        }
        rawLeft -= static_cast<unsigned>(got);
        // Decryption follows the raw read, so the keys advance over exactly the bytes taken.
        if (keys) {
            keys->Decrypt(dst, static_cast<std::size_t>(got));
        }
        return got;
    }
};

ZipReader::ZipReader() : m_impl(std::make_unique<Impl>()) {}

ZipReader::~ZipReader()
{
    Close();
}

int ZipReader::Open(const std::filesystem::path& archive)
{
    // Reopening drops any earlier archive and its open entry first.
    Close();
    m_impl->file = unzOpen64(archive.c_str());
    if (!m_impl->file) {
        // A failed minizip open is retried as an empty archive before the file is reported as bad.
        if (IsEmptyArchive(archive, m_impl->emptyComment)) {
            m_impl->emptyArchive = true;
            return kZipOk;
        }
        return kZipBadZipFile;
    }
    unz_global_info64 gi{};
    if (unzGetGlobalInfo64(m_impl->file, &gi) != UNZ_OK) {
        Close();
        return kZipBadZipFile;
    }
    m_impl->entryCount = gi.number_entry;
    return kZipOk;
}

int ZipReader::Close()
{
    // The empty-archive state is cleared before the handle check, because an empty archive has no
    // handle to close.
    m_impl->emptyArchive = false;
    m_impl->emptyComment.clear();
    if (!m_impl->file) {
        return kZipOk;
    }
    // An open entry is closed first, and its check result is dropped.
    if (m_impl->entryOpen) {
        CloseEntry();
    }
    const int rc = unzClose(m_impl->file);
    m_impl->file = nullptr;
    m_impl->entryCount = 0;
    return rc;
}

bool ZipReader::IsOpen() const
{
    return m_impl->file != nullptr || m_impl->emptyArchive;
}

std::uint64_t ZipReader::EntryCount() const
{
    return m_impl->entryCount;
}

std::string ZipReader::GlobalComment() const
{
    // With no handle, this is the empty archive's comment, or empty when the reader is closed.
    if (!m_impl->file) {
        return m_impl->emptyComment;
    }
    unz_global_info64 gi{};
    if (unzGetGlobalInfo64(m_impl->file, &gi) != UNZ_OK || gi.size_comment == 0) {
        return {};
    }
    // One extra byte leaves room for the terminator minizip writes; the result is then cut to the
    // returned length.
    std::string comment(gi.size_comment + 1, '\0');
    const int n = unzGetGlobalComment(m_impl->file, comment.data(), static_cast<uLong>(comment.size()));
    comment.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return comment;
}

int ZipReader::GoToFirstEntry()
{
    if (!m_impl->file) {
        // An empty archive behaves as if its list had ended, while a closed reader is a parameter
        // error.
        return m_impl->emptyArchive ? kZipEndOfList : kZipParamError;
    }
    if (m_impl->entryOpen) {
        CloseEntry();
    }
    return unzGoToFirstFile(m_impl->file);
}

int ZipReader::GoToNextEntry()
{
    if (!m_impl->file) {
        return m_impl->emptyArchive ? kZipEndOfList : kZipParamError;
    }
    if (m_impl->entryOpen) {
        CloseEntry();
    }
    return unzGoToNextFile(m_impl->file);
}

int ZipReader::LocateEntry(std::string_view rawName)
{
    if (!m_impl->file) {
        return m_impl->emptyArchive ? kZipEndOfList : kZipParamError;
    }
    if (m_impl->entryOpen) {
        CloseEntry();
    }
    // A linear scan that compares undecoded name bytes; a name that cannot be converted stops the
    // scan with kZipErrno.
    for (int rc = unzGoToFirstFile(m_impl->file); rc == UNZ_OK; rc = unzGoToNextFile(m_impl->file)) {
        ZipEntryInfo info;
        const int ic = GetEntryInfo(info);
        if (ic != kZipOk) {
            return ic;
        }
        if (info.rawName == rawName) {
            return kZipOk;
        }
    }
    return kZipEndOfList;
}

int ZipReader::GetEntryInfo(ZipEntryInfo& info)
{
    if (!m_impl->file) {
        return kZipParamError;
    }
    unz_file_info64 fi{};
    // The first call only learns the name length.
    int rc = unzGetCurrentFileInfo64(m_impl->file, &fi, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) {
        return rc;
    }
    std::string name(fi.size_filename + 1, '\0');
    rc = unzGetCurrentFileInfo64(m_impl->file, &fi, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                 0);
    if (rc != UNZ_OK) {
        return rc;
    }
    name.resize(fi.size_filename);
    info.rawName = std::move(name);
    info.flag = static_cast<std::uint16_t>(fi.flag);
    info.method = static_cast<std::uint16_t>(fi.compression_method);
    info.crc = static_cast<std::uint32_t>(fi.crc);
    info.dosDate = static_cast<std::uint32_t>(fi.dosDate);
    info.compressedSize = fi.compressed_size;
    info.uncompressedSize = fi.uncompressed_size;
    // Sizes, CRC and date are already filled in when the conversion fails, so callers can still
    // use them on kZipErrno.
    try {
        info.name = info.HasUtf8Name() ? Utf8ToWide(info.rawName) : CodePageToWide(info.rawName, LegacyCodePage());
    } catch (const std::exception&) {
        return kZipErrno; // a name that cannot be converted
    }
    return kZipOk;
}

int ZipReader::GetEntryDataOffset(std::uint64_t& offset)
{
    // Refused while an entry is open, because this opens and closes the current entry itself.
    if (!m_impl->file || m_impl->entryOpen) {
        return kZipParamError;
    }
    int method = 0;
    int level = 0;
    // A raw open gives the position of the stored data just past the local header.
    const int rc = unzOpenCurrentFile2(m_impl->file, &method, &level, 1);
    if (rc != UNZ_OK) {
        return rc;
    }
    offset = unzGetCurrentFileZStreamPos64(m_impl->file);
    unzCloseCurrentFile(m_impl->file);
    return kZipOk;
}

int ZipReader::OpenEntry(const char* password)
{
    if (!m_impl->file) {
        return kZipParamError;
    }
    if (m_impl->entryOpen) {
        CloseEntry();
    }
    Impl& s = *m_impl;
    s.ResetEntry();
    int rc = GetEntryInfo(s.info);
    if (rc != kZipOk) {
        return rc;
    }
    // Only stored and deflated entries can be read; anything else is refused before minizip opens
    // the entry.
    if (s.info.method != kMethodStored && s.info.method != kMethodDeflated) {
        return kZipBadZipFile;
    }
    int method = 0;
    int level = 0;
    rc = unzOpenCurrentFile2(s.file, &method, &level, 1);
    if (rc != UNZ_OK) {
        return rc;
    }
    // From here on the entry counts as open even when a check below fails, so the caller must
    // still call CloseEntry, and ReadEntry keeps returning the error.
    s.entryOpen = true;
    s.rawLeft = s.info.compressedSize;
    if (s.info.IsEncrypted()) {
        // An encrypted entry needs a password and room for the 12-byte header.
        if (password == nullptr || s.rawLeft < kCryptHeaderSize) {
            s.failure = kZipDataError;
            return kZipDataError;
        }
        s.keys.emplace(password);
        std::uint8_t header[kCryptHeaderSize];
        const int got = unzReadCurrentFile(s.file, header, kCryptHeaderSize);
        if (got != static_cast<int>(kCryptHeaderSize)) {
            s.failure = got < 0 ? got : kZipDataError;
            return s.failure;
        }
        // rawLeft from here counts only the encrypted data after the header.
        s.rawLeft -= kCryptHeaderSize;
        if (!CheckCryptHeader(*s.keys, header, CryptCheckByte(s.info.flag, s.info.crc, s.info.dosDate))) {
            s.failure = kZipDataError;
            return kZipDataError;
        }
    }
    if (s.info.method == kMethodDeflated) {
        // Negative window bits select raw deflate with no zlib header, which is how zip stores
        // deflated data.
        if (inflateInit2(&s.zs, -MAX_WBITS) != Z_OK) {
            s.failure = kZipInternalError;
            return kZipInternalError;
        }
        s.inflating = true;
        // Only deflated entries need an input buffer; stored data is read straight into the
        // caller's buffer.
        s.raw.resize(kRawBlock);
    }
    return kZipOk;
}

int ZipReader::ReadEntry(void* buffer, unsigned size)
{
    Impl& s = *m_impl;
    if (!s.file || !s.entryOpen) {
        return kZipParamError;
    }
    // A failed entry returns the same error on every later read.
    if (s.failure != kZipOk) {
        return s.failure;
    }
    if (s.ended || size == 0) {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    int produced = 0;
    if (s.info.method == kMethodStored) {
        // For stored entries the decrypted raw bytes are the plain bytes.
        produced = s.ReadRaw(out, size);
        if (produced < 0) {
            s.failure = produced;
            return produced;
        }
        // A stored entry is complete once its compressed size has been read.
        if (s.rawLeft == 0) {
            s.ended = true;
        }
    } else {
        s.zs.next_out = out;
        s.zs.avail_out = size;
        // Fills the caller's buffer, refilling input whenever zlib has used all of it, until the
        // buffer is full or the stream ends.
        while (s.zs.avail_out > 0) {
            if (s.zs.avail_in == 0 && s.rawLeft > 0) {
                const int got = s.ReadRaw(s.raw.data(), static_cast<unsigned>(s.raw.size()));
                if (got < 0) {
                    s.failure = got;
                    return got;
                }
                s.zs.next_in = s.raw.data();
                s.zs.avail_in = static_cast<uInt>(got);
            }
            const int zr = inflate(&s.zs, Z_SYNC_FLUSH);
            if (zr == Z_STREAM_END) {
                s.ended = true;
                break;
            }
            // No input is left and none remains in the archive, yet zlib still wants more.
            if (zr == Z_BUF_ERROR && s.zs.avail_in == 0 && s.rawLeft == 0) {
                // The compressed data ends before the deflate stream does.
                s.failure = s.DataError();
                return s.failure;
            }
            if (zr != Z_OK && zr != Z_BUF_ERROR) {
                s.failure = (zr == Z_MEM_ERROR) ? kZipInternalError : s.DataError();
                return s.failure;
            }
        }
        // The number of bytes inflate wrote into the caller's buffer.
        produced = static_cast<int>(size - s.zs.avail_out);
    }
    if (produced > 0) {
        // CRC and byte count cover every byte handed out, in order, for the check in CloseEntry.
        s.crc = Crc32(s.crc, out, static_cast<std::size_t>(produced));
        s.produced += static_cast<std::uint64_t>(produced);
    }
    // Going past the declared size fails the call that crosses it, so no more than the declared
    // size is ever reported as read.
    if (s.produced > s.info.uncompressedSize) {
        s.failure = s.DataError();
        return s.failure;
    }
    return produced;
}

int ZipReader::CloseEntry()
{
    Impl& s = *m_impl;
    if (!s.file || !s.entryOpen) {
        return kZipParamError;
    }
    int rc = s.failure;
    // CRC and size are compared only for an entry read to its end; an entry closed early reports
    // just minizip's result.
    if (rc == kZipOk && s.ended && (s.crc != s.info.crc || s.produced != s.info.uncompressedSize)) {
        rc = s.DataError();
    }
    // In raw mode minizip checks nothing at close; its result only reports input/output trouble.
    const int closeRc = unzCloseCurrentFile(s.file);
    // An entry error takes priority over minizip's close result.
    if (rc == kZipOk) {
        rc = closeRc;
    }
    // Resetting frees the inflate state and keys, so the next OpenEntry starts clean.
    s.ResetEntry();
    return rc;
}

int ZipReader::ReadEntryToString(std::string& out, const char* password)
{
    out.clear();
    // OpenEntry can fail after marking the entry open, which is why the entry is closed here when
    // needed.
    int rc = OpenEntry(password);
    if (rc != kZipOk) {
        if (m_impl->entryOpen) {
            CloseEntry();
        }
        return rc;
    }
    // Reserves only for declared sizes below 2 GiB, so a huge declared size cannot force one large
    // allocation up front.
    if (m_impl->info.uncompressedSize < (std::uint64_t{1} << 31)) {
        out.reserve(static_cast<std::size_t>(m_impl->info.uncompressedSize));
    }
    std::vector<char> buffer(kRawBlock);
    for (;;) {
        const int n = ReadEntry(buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            CloseEntry();
            out.clear();
            return n;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    rc = CloseEntry();
    // Output that fails the CRC or size check is cleared, so callers never see unverified content.
    if (rc != kZipOk) {
        out.clear();
    }
    return rc;
}

} // namespace platform::zip
