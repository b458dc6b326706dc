/*
 * Implements the traditional zip stream cipher. The password seeds three 32-bit keys one byte at a
 * time. Each data byte is XORed with a byte taken from the third key, and then the keys advance
 * with the plain byte, so encryption and decryption must walk the same bytes in the same order on
 * one ZipCryptoKeys object. The 12-byte header is the first stretch of that walk, so the same
 * object must go on to the entry's data. Crc32 is separate and wraps zlib for bulk checksums.
 */
#include "platform/zip/ZipCrypto.h"

#include <array>
#include <random>
#include <zlib.h>

namespace platform::zip {
namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // One reflected CRC bit per pass; eight passes give the table value for byte n.
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

inline std::uint32_t CrcStep(std::uint32_t crc, std::uint8_t b)
{
    // A single table-driven CRC byte step with no inversion before or after, because the running
    // register itself is the key.
    return kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

} // namespace

ZipCryptoKeys::ZipCryptoKeys(std::string_view password) : m_key0(0x12345678u), m_key1(0x23456789u), m_key2(0x34567890u)
{
    for (char c : password) {
        Update(static_cast<std::uint8_t>(c));
    }
}

std::uint8_t ZipCryptoKeys::KeyByte() const
{
    // Only the low 16 bits of key2 shape the keystream byte, and bits 8 to 15 of the product are
    // kept.
    const std::uint32_t temp = (m_key2 | 2u) & 0xFFFFu;
    return static_cast<std::uint8_t>(((temp * (temp ^ 1u)) >> 8) & 0xFFu);
}

void ZipCryptoKeys::Update(std::uint8_t plain)
{
    m_key0 = CrcStep(m_key0, plain);
    m_key1 = (m_key1 + (m_key0 & 0xFFu)) * 134775813u + 1u;
    m_key2 = CrcStep(m_key2, static_cast<std::uint8_t>(m_key1 >> 24));
}

void ZipCryptoKeys::Decrypt(std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        // Update takes the recovered plain byte, so a wrong key byte corrupts every later byte as
        // well.
        const std::uint8_t plain = data[i] ^ KeyByte();
        Update(plain);
        data[i] = plain;
    }
}

void ZipCryptoKeys::Encrypt(std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        // The key byte is taken before Update, which mirrors Decrypt, where KeyByte also runs
        // before the keys advance.
        const std::uint8_t k = KeyByte();
        Update(data[i]);
        data[i] ^= k;
    }
}

std::uint8_t CryptCheckByte(std::uint16_t flag, std::uint32_t crc, std::uint32_t dosDate)
{
    // With a data descriptor the CRC may be unknown when the header is written, so a byte of the
    // DOS time stands in for it.
    if (flag & 0x0008u) {
        return static_cast<std::uint8_t>((dosDate >> 8) & 0xFFu);
    }
    return static_cast<std::uint8_t>(crc >> 24);
}

void MakeCryptHeader(ZipCryptoKeys& keys, std::uint8_t checkByte, std::uint8_t header[kCryptHeaderSize])
{
    // The leading bytes only need to be unpredictable; they are not a secret of their own.
    static thread_local std::mt19937 rng{std::random_device{}()};
    for (std::size_t i = 0; i + 1 < kCryptHeaderSize; ++i) {
        header[i] = static_cast<std::uint8_t>(rng() & 0xFFu);
    }
    // The check byte goes last, so it is encrypted with the keystream that follows the 11 random
    // bytes.
    header[kCryptHeaderSize - 1] = checkByte;
    keys.Encrypt(header, kCryptHeaderSize);
}

bool CheckCryptHeader(ZipCryptoKeys& keys, std::uint8_t header[kCryptHeaderSize], std::uint8_t checkByte)
{
    // The keys advance even on a mismatch, so a failed check needs a fresh ZipCryptoKeys before
    // any retry.
    keys.Decrypt(header, kCryptHeaderSize);
    return header[kCryptHeaderSize - 1] == checkByte;
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size)
{
    // zlib's crc32 is the same polynomial and much faster on bulk data; it takes uInt lengths.
    const auto* p = static_cast<const Bytef*>(data);
    uLong c = crc;
    while (size > 0) {
        // Caps each call at 2^30 bytes to fit uInt; 3 GiB of data takes three calls.
        const uInt chunk = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        c = crc32(c, p, chunk);
        p += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(c);
}

} // namespace platform::zip
