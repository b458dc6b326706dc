/*
 * Encodes bytes to standard base64 text and decodes it back, for narrow and wide strings alike,
 * through one template each. Decoding looks up every symbol in a compile-time reverse table and
 * gathers six bits at a time into an accumulator. It emits a byte whenever eight bits are held,
 * then checks the symbol and padding counts before handing the bytes over.
 */
#include "platform/codec/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every entry starts at -1, so each byte outside the alphabet reads as invalid; the 64 alphabet
// characters get their index.
constexpr std::array<signed char, 256> MakeDecodeTable()
{
    std::array<signed char, 256> table{};
    for (auto& v : table) {
        v = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
    return table;
}
constexpr auto kDecode = MakeDecodeTable();

bool IsSkippedBlank(unsigned long c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <typename Char> bool DecodeImpl(std::basic_string_view<Char> text, std::vector<unsigned char>& out)
{
    out.clear();
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    unsigned int acc = 0;
    int bits = 0;
    size_t symbols = 0;
    size_t padding = 0;
    for (Char ch : text) {
        // Going through the unsigned character type keeps bytes of 0x80 and above from turning
        // negative. A wide character above 0xFF is turned away before it can index the 256-entry
        // table.
        const auto c = static_cast<unsigned long>(static_cast<std::make_unsigned_t<Char>>(ch));
        if (IsSkippedBlank(c)) {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        // Data after padding, or a character outside the alphabet.
        if (padding != 0 || c > 0xFF || kDecode[c] < 0) {
            return false;
        }
        // acc keeps shifting left and may wrap, but unsigned arithmetic keeps its low bits, which
        // are all the next byte needs. For "Zm8": Z and m give 12 bits, byte 'f' leaves 4; then 8
        // brings 10, and byte 'o' leaves 2.
        acc = (acc << 6) | static_cast<unsigned int>(kDecode[c]);
        bits += 6;
        ++symbols;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
        }
    }
    // Padding may be left out, but if present it must complete the last group. "Zg==" is 2 symbols
    // plus 2 and passes, while "Zg=" alone gives 3 and fails.
    const size_t rest = symbols % 4;
    // One symbol alone carries only six bits: no byte can end there.
    if (rest == 1 || padding > 2 || (padding != 0 && (rest == 0 || rest + padding != 4))) {
        return false;
    }
    // out was cleared on entry and gets the bytes only here, so every failure leaves it empty.
    out = std::move(bytes);
    return true;
}

template <typename String> String EncodeImpl(const void* data, size_t size)
{
    String text;
    const auto* p = static_cast<const unsigned char*>(data);
    if (p == nullptr || size == 0) {
        return text;
    }
    // Four symbols per started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
    text.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned int v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        text.push_back(kAlphabet[(v >> 18) & 63]);
        text.push_back(kAlphabet[(v >> 12) & 63]);
        text.push_back(kAlphabet[(v >> 6) & 63]);
        text.push_back(kAlphabet[v & 63]);
    }
    // One or two leftover bytes still fill a whole group of four, with the missing symbols written
    // as '=': "f" gives "Zg==", "fo" gives "Zm8=".
    if (size - i == 1) {
        const unsigned int v = p[i] << 16;
        text.push_back(kAlphabet[(v >> 18) & 63]);
        text.push_back(kAlphabet[(v >> 12) & 63]);
        text.push_back('=');
        text.push_back('=');
    } else if (size - i == 2) {
        const unsigned int v = (p[i] << 16) | (p[i + 1] << 8);
        text.push_back(kAlphabet[(v >> 18) & 63]);
        text.push_back(kAlphabet[(v >> 12) & 63]);
        text.push_back(kAlphabet[(v >> 6) & 63]);
        text.push_back('=');
    }
    return text;
}

} // namespace

std::string Base64Encode(const void* data, size_t size)
{
    return EncodeImpl<std::string>(data, size);
}

std::wstring Base64EncodeW(const void* data, size_t size)
{
    return EncodeImpl<std::wstring>(data, size);
}

bool Base64Decode(std::string_view text, std::vector<unsigned char>& out)
{
    return DecodeImpl(text, out);
}

bool Base64Decode(std::wstring_view text, std::vector<unsigned char>& out)
{
    return DecodeImpl(text, out);
}
