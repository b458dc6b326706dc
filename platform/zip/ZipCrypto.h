// Traditional zip encryption ("ZipCrypto"): Debian's minizip is built without it, so entries are encrypted and
// decrypted here over minizip's raw entry reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::zip {

inline constexpr std::size_t kCryptHeaderSize = 12;

class ZipCryptoKeys {
  public:
    explicit ZipCryptoKeys(std::string_view password);

    void Decrypt(std::uint8_t* data, std::size_t size);
    void Encrypt(std::uint8_t* data, std::size_t size);

  private:
    std::uint8_t KeyByte() const;
    void Update(std::uint8_t plain);

    std::uint32_t m_key0;
    std::uint32_t m_key1;
    std::uint32_t m_key2;
};

// The byte that the last header byte must decrypt to: the high byte of the CRC, or the high byte of the DOS time
// when the entry's sizes and CRC follow in a data descriptor (flag bit 3).
std::uint8_t CryptCheckByte(std::uint16_t flag, std::uint32_t crc, std::uint32_t dosDate);

// Builds the encrypted 12-byte header of a new entry (11 random bytes and the check byte); `keys` continue with the
// entry's data afterwards.
void MakeCryptHeader(ZipCryptoKeys& keys, std::uint8_t checkByte, std::uint8_t header[kCryptHeaderSize]);

// Decrypts the header in place with `keys` and tells whether its last byte matches.
bool CheckCryptHeader(ZipCryptoKeys& keys, std::uint8_t header[kCryptHeaderSize], std::uint8_t checkByte);

// Plain CRC-32 (the zip polynomial) continued from `crc`.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

} // namespace platform::zip
