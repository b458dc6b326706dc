/*
 * Converts text between a numbered code page and wide characters, decoding whole byte strings and
 * encoding one character at a time. Both directions go through iconv with UTF-32LE as the wide
 * side. Descriptors are opened lazily for each page and direction, cached in m_descriptors until
 * destruction, and reset before each use. The symbol page never uses iconv, and a page that iconv
 * cannot open falls back to kCodePageAnsiLatin. CodePageFromCharset picks the page for a charset
 * number, falling back to the document's page.
 */
#include "platform/richtext/CodePage.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace richtext {

namespace {

// iconv_open's failure value. It is also what gets cached for a page that iconv cannot open.
const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

// Four pages have their own names; any other number becomes "CP" plus the number, so 1252 gives
// "CP1252".
std::string IconvName(UINT codePage)
{
    switch (codePage) {
    case 10000:
        return "MACINTOSH";
    case 65001:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        return "CP" + std::to_string(codePage);
    }
}

} // namespace

UINT CodePageFromCharset(BYTE charSet, UINT documentCodePage)
{
    switch (charSet) {
    case 0:
        return 1252; // ANSI
    case 2:
        return kCodePageSymbol;
    case 77:
        return 10000; // Mac Roman
    case 128:
        return 932; // Shift-JIS
    case 129:
        return 949; // Hangul
    case 130:
        return 1361; // Johab
    case 134:
        return 936; // GB2312
    case 136:
        return 950; // Big5
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Cyrillic
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Central European
    case 255:
        return 437; // OEM
    default:
        return documentCodePage;
    }
}

// Skips cached failed opens, which have no descriptor to close.
CCodePageConverter::~CCodePageConverter()
{
    for (auto& [key, cd] : m_descriptors) {
        if (cd != kInvalid) {
            iconv_close(cd);
        }
    }
}

// Caches the result even when opening fails, so a page that iconv lacks costs one failed open per
// direction.
iconv_t CCodePageConverter::Descriptor(UINT codePage, bool toWide)
{
    const auto key = std::make_pair(codePage, toWide);
    auto it = m_descriptors.find(key);
    if (it != m_descriptors.end()) {
        return it->second;
    }
    const std::string name = IconvName(codePage);
    iconv_t cd = toWide ? iconv_open("UTF-32LE", name.c_str()) : iconv_open(name.c_str(), "UTF-32LE");
    m_descriptors.emplace(key, cd);
    return cd;
}

std::wstring CCodePageConverter::Decode(std::string_view bytes, UINT codePage)
{
    std::wstring out;
    out.reserve(bytes.size());
    // Bytes below 0x20 stay as they are, and every other byte moves to U+F000 plus the byte, so
    // 0x41 becomes U+F041.
    if (codePage == kCodePageSymbol) {
        for (unsigned char b : bytes) {
            out.push_back(b < 0x20 ? wchar_t(b) : wchar_t(0xF000 + b));
        }
        return out;
    }
    iconv_t cd = Descriptor(codePage, true);
    if (cd == kInvalid) {
        cd = Descriptor(kCodePageAnsiLatin, true);
    }
    // With neither the page nor the fallback available, ASCII passes through and every other byte
    // becomes U+FFFD.
    if (cd == kInvalid) {
        for (unsigned char b : bytes) {
            out.push_back(b < 0x80 ? wchar_t(b) : wchar_t(0xFFFD));
        }
        return out;
    }
    // Descriptors are shared between calls, so the shift state is cleared before converting.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> input(bytes.begin(), bytes.end());
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        unsigned char buffer[256];
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof(buffer);
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int err = (rc == static_cast<size_t>(-1)) ? errno : 0;
        const size_t produced = sizeof(buffer) - outLeft;
        // Every four output bytes form one little-endian code point, so a full 256-byte buffer
        // holds 64.
        for (size_t i = 0; i + 4 <= produced; i += 4) {
            const uint32_t cp =
                buffer[i] | (buffer[i + 1] << 8) | (buffer[i + 2] << 16) | (uint32_t(buffer[i + 3]) << 24);
            out.push_back(static_cast<wchar_t>(cp));
        }
        // E2BIG only means the buffer filled, so the loop resumes where iconv stopped.
        if (err == E2BIG) {
            continue;
        }
        if (err != 0) {
            // An ill-formed or cut-off sequence: mark the byte and go on with the next one.
            out.push_back(L'\uFFFD');
            // Each skipped byte adds one U+FFFD, and the state is cleared before the next byte.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

bool CCodePageConverter::Encode(wchar_t ch, UINT codePage, std::string& bytes)
{
    if (codePage == kCodePageSymbol) {
        // Accepts plain ASCII and the U+F020 to U+F0FF range that Decode produces, so 'A' and
        // U+F041 both encode as 0x41.
        if (ch < 0x80) {
            bytes.push_back(static_cast<char>(ch));
            return true;
        }
        if (ch >= 0xF020 && ch <= 0xF0FF) {
            bytes.push_back(static_cast<char>(ch - 0xF000));
            return true;
        }
        return false;
    }
    iconv_t cd = Descriptor(codePage, false);
    if (cd == kInvalid) {
        cd = Descriptor(kCodePageAnsiLatin, false);
        if (cd == kInvalid) {
            return false;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const uint32_t cp = static_cast<uint32_t>(ch);
    // The character is fed to iconv as one UTF-32LE code point.
    char input[4] = {char(cp & 0xFF), char((cp >> 8) & 0xFF), char((cp >> 16) & 0xFF), char((cp >> 24) & 0xFF)};
    char* in = input;
    size_t inLeft = sizeof(input);
    char output[16];
    char* outPtr = output;
    size_t outLeft = sizeof(output);
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
        return false;
    }
    // Flush any shift state, for stateful pages.
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
        return false;
    }
    // Bytes are appended only on success, including any shift sequence from the flush. On false,
    // bytes is left untouched.
    bytes.append(output, outPtr);
    return true;
}

} // namespace richtext
