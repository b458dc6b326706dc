/*
 * Writes a zip archive through minizip, one entry at a time, with entries optionally under
 * traditional encryption. A plain entry goes straight to minizip, which compresses it and computes
 * its CRC and size itself. An encrypted entry is only collected while it is written: its plain
 * data is CRC-checked and raw-deflated with zlib into Impl::compressed. At CloseEntry the crypt
 * header and cipher are applied, and the bytes go to minizip in raw mode together with the CRC and
 * size it cannot compute. One Impl holds the archive handle and the single current entry, so
 * OpenEntry first closes any entry still open, and Close does the same before writing the
 * directory.
 */
#include "platform/zip/ZipWriter.h"

#include "platform/base/FaultInjection.h"
#include "platform/zip/ZipCrypto.h"

#include <cstring>
#include <string>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace platform::zip {

struct ZipWriter::Impl {
    zipFile file = nullptr;
    bool entryOpen = false;

    // An encrypted entry is collected here: its header's check byte is the CRC of the whole plain data, known only
    // at the end, and minizip takes raw data only after the entry is opened.
    bool encrypted = false;
    std::string name;
    ZipEntryOptions options;
    std::string password;
    z_stream zs{};
    bool deflating = false;
    std::vector<std::uint8_t> compressed;
    std::uint32_t crc = 0;
    std::uint64_t plainSize = 0;

    // Ends any zlib stream so its state is freed, then zeroes the CRC, size and buffer. It runs
    // before each entry and after each close, so nothing of one entry leaks into the next. options
    // is not cleared; OpenEntry overwrites it.
    void ResetEntry()
    {
        if (deflating) {
            deflateEnd(&zs);
            deflating = false;
        }
        zs = z_stream{};
        encrypted = false;
        name.clear();
        password.clear();
        compressed.clear();
        crc = 0;
        plainSize = 0;
        entryOpen = false;
    }

    // Appends deflate output to compressed through a 64 KiB stack buffer.
    int Deflate(const std::uint8_t* data, std::size_t size, int flush)
    {
        zs.next_in = const_cast<Bytef*>(data);
        // avail_in is 32-bit, which is why every caller passes at most 1 GiB here.
        zs.avail_in = static_cast<uInt>(size);
        std::uint8_t out[64 * 1024];
        for (;;) {
            zs.next_out = out;
            zs.avail_out = sizeof(out);
            const int zr = deflate(&zs, flush);
            if (zr == Z_STREAM_ERROR) {
                return kZipInternalError;
            }
            compressed.insert(compressed.end(), out, out + (sizeof(out) - zs.avail_out));
            // With Z_FINISH it loops until the stream ends. Otherwise it stops only when all input
            // is taken and the last call left room in the buffer; a full buffer may mean zlib
            // still holds output.
            if (flush == Z_FINISH ? zr == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0)) {
                return kZipOk;
            }
        }
    }
};

ZipWriter::ZipWriter() : m_impl(std::make_unique<Impl>()) {}

ZipWriter::~ZipWriter()
{
    if (m_impl->file) {
        Close(nullptr);
    }
}

// An archive already open is closed first, without a comment, and that close's result is dropped.
int ZipWriter::Create(const std::filesystem::path& archive)
{
    if (m_impl->file) {
        Close(nullptr);
    }
    m_impl->file = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    return m_impl->file ? kZipOk : kZipInternalError;
}

bool ZipWriter::IsOpen() const
{
    return m_impl->file != nullptr;
}

int ZipWriter::OpenEntry(std::string_view name, const ZipEntryOptions& options)
{
    Impl& s = *m_impl;
    if (!s.file) {
        return kZipParamError;
    }
    // A failed close of the previous entry stops here, and the new entry is not started.
    if (s.entryOpen) {
        const int rc = CloseEntry();
        if (rc != kZipOk) {
            return rc;
        }
    }
    s.ResetEntry();
    s.name.assign(name);
    s.options = options;
    // Only level 0 stores; -1 and every other level deflate.
    const int method = options.level == 0 ? kMethodStored : kMethodDeflated;
    // Nothing reaches minizip yet. The password is copied because the caller's pointer need not
    // outlive this call, and the stored options drop that pointer.
    if (options.password) {
        s.encrypted = true;
        s.password = options.password;
        s.options.password = nullptr;
        if (method == kMethodDeflated) {
            // Negative window bits give raw deflate, the form zip stores, with no zlib header or
            // trailer.
            if (deflateInit2(&s.zs, options.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                return kZipInternalError;
            }
            s.deflating = true;
        }
        s.entryOpen = true;
        return kZipOk;
    }
    zip_fileinfo zi{};
    zi.dosDate = options.dosDate;
    const int rc =
        zipOpenNewFileInZip4_64(s.file, s.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method, options.level, 0,
                                -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, options.flagBase, 0);
    if (rc != ZIP_OK) {
        return rc;
    }
    s.entryOpen = true;
    return kZipOk;
}

int ZipWriter::WriteEntry(const void* data, std::size_t size)
{
    Impl& s = *m_impl;
    if (!s.file || !s.entryOpen) {
        return kZipParamError;
    }
    if (size == 0) {
        return kZipOk;
    }
    if (s.encrypted) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        // The CRC and size are taken over the plain bytes before compression, as the directory
        // records them.
        s.crc = Crc32(s.crc, p, size);
        s.plainSize += size;
        if (s.deflating) {
            while (size > 0) {
                // Chunks of 1 GiB keep zlib's and minizip's 32-bit lengths from truncating: a 3
                // GiB buffer goes in three calls.
                const std::size_t chunk = std::min<std::size_t>(size, 1u << 30);
                const int rc = s.Deflate(p, chunk, Z_NO_FLUSH);
                if (rc != kZipOk) {
                    return rc;
                }
                p += chunk;
                size -= chunk;
            }
        } else {
            s.compressed.insert(s.compressed.end(), p, p + size);
        }
        return kZipOk;
    }
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const int rc = zipWriteInFileInZip(s.file, p, chunk);
        if (rc != ZIP_OK) {
            return rc;
        }
        p += chunk;
        size -= chunk;
    }
    return kZipOk;
}

int ZipWriter::CloseEntry()
{
    Impl& s = *m_impl;
    if (!s.file || !s.entryOpen) {
        return kZipParamError;
    }
    if (!s.encrypted) {
        // Reset comes first, so the entry counts as closed even when minizip's close fails.
        s.ResetEntry();
        return zipCloseFileInZip(s.file);
    }
    int rc = kZipOk;
    if (s.deflating) {
        rc = s.Deflate(nullptr, 0, Z_FINISH);
    }
    // deflating is still set here, since ResetEntry runs only at the end.
    const int method = s.deflating ? kMethodDeflated : kMethodStored;
    if (rc == kZipOk) {
        ZipCryptoKeys keys(s.password);
        std::uint8_t header[kCryptHeaderSize];
        // MakeCryptHeader uses the same keys that then encrypt the data, so the data continues the
        // key stream after the header.
        MakeCryptHeader(keys, CryptCheckByte(0, s.crc, 0), header);
        keys.Encrypt(s.compressed.data(), s.compressed.size());
        zip_fileinfo zi{};
        zi.dosDate = s.options.dosDate;
        // Raw mode: minizip writes our bytes as they are; bit 0 marks the entry encrypted, and the level is passed
        // only so that minizip sets the same level bits as for a plain entry.
        rc = zipOpenNewFileInZip4_64(s.file, s.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method,
                                     s.options.level, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                     static_cast<uLong>(s.options.flagBase | kFlagEncrypted), 0);
        if (rc == ZIP_OK) {
            rc = zipWriteInFileInZip(s.file, header, kCryptHeaderSize);
            const std::uint8_t* p = s.compressed.data();
            std::size_t left = s.compressed.size();
            while (rc == ZIP_OK && left > 0) {
                const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(left, 1u << 30));
                rc = zipWriteInFileInZip(s.file, p, chunk);
                p += chunk;
                left -= chunk;
            }
            // Called even after a failed write so minizip's entry is closed, and the first error
            // wins. Raw mode needs the plain size and CRC given here.
            const int closeRc = zipCloseFileInZipRaw64(s.file, s.plainSize, s.crc);
            if (rc == ZIP_OK) {
                rc = closeRc;
            }
        }
    }
    s.ResetEntry();
    return rc;
}

int ZipWriter::AddEntry(std::string_view name, const ZipEntryOptions& options, const void* data, std::size_t size)
{
    int rc = OpenEntry(name, options);
    if (rc != kZipOk) {
        return rc;
    }
    rc = WriteEntry(data, size);
    // The entry is closed even when the write failed, and the write's error is the one returned.
    const int closeRc = CloseEntry();
    return rc != kZipOk ? rc : closeRc;
}

int ZipWriter::Close(const char* globalComment)
{
    Impl& s = *m_impl;
    if (!s.file) {
        return kZipParamError;
    }
    int rc = kZipOk;
    if (s.entryOpen) {
        rc = CloseEntry();
    }
    // zipClose runs and the handle is dropped whatever the entry close returned, so the writer is
    // always closed afterwards.
    const int closeRc = zipClose(s.file, globalComment);
    s.file = nullptr;
    if (rc == kZipOk) {
        rc = closeRc;
    }
    // Test seam: a close that fails as a full disk would make it fail.
    if (rc == kZipOk && platform::fault::ShouldFail("zip-archive-close")) {
        rc = kZipErrno;
    }
    return rc;
}

} // namespace platform::zip
