/*
 * Converts between wide strings, UTF-8, UTF-16 and iconv code pages. Each wchar_t here holds one
 * whole code point. UTF-8 and UTF-16 are coded by hand, and anything that is not a Unicode scalar
 * value becomes U+FFFD instead of failing. Code-page conversion goes through iconv with UTF-8 as
 * the middle step in both directions, and only that path throws on bad text.
 */
#include "platform/base/StrConv.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// U+FFFD, the Unicode replacement character, stands in for every ill-formed or out-of-range input.
constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Surrogates and values above 0x10FFFF cannot be encoded in UTF-8 or UTF-16, so they are replaced
// before encoding.
char32_t SanitizeCodePoint(wchar_t ch)
{
    const char32_t cp = static_cast<char32_t>(ch);
    return (IsSurrogate(cp) || cp > 0x10FFFF) ? kReplacement : cp;
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

std::string IconvConvert(std::string_view in, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("unknown character set: ") + from + " -> " + to);
    // The guard closes the descriptor on both the return and the throw paths.
    std::unique_ptr<void, IconvCloser> guard(cd);
    std::string out;
    // Four bytes per input byte plus slack covers most targets in one call, and E2BIG below
    // doubles the buffer when it does not. Example: 3 input bytes start with a 28-byte buffer.
    out.resize(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    size_t done = 0;
    while (true) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        // With no input left, a null input pointer is passed, which iconv takes as a request to
        // write any closing shift sequence.
        const size_t r = iconv(cd, inLeft ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        // `done` is recomputed from outLeft each round, so output written before a resize is kept.
        done = out.size() - outLeft;
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0)
                break;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // Any other error, such as an unmappable or incomplete sequence, throws.
        throw std::runtime_error(std::string("text cannot be converted from ") + from + " to " + to);
    }
    out.resize(done);
    return out;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view s)
{
    // One input byte never yields more than one wide character, so the input length bounds the
    // output.
    std::wstring out(s.size(), L'\0');
    wchar_t* o = out.data();
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // Document text is mostly ASCII: copy it without further checks.
            *o++ = static_cast<wchar_t>(c);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead-byte masks pick the 2, 3 or 4 byte forms. `min` is the smallest value each
        // length may encode, which rejects overlong forms.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            *o++ = static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        // A sequence cut off at the end gives one replacement for its first byte, and the bytes
        // after it are then handled one by one.
        if (i + static_cast<size_t>(len) > n) {
            *o++ = static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Example: C0 80 decodes to 0, which is below min 0x80, so it becomes U+FFFD and only one
        // byte is consumed. The 80 then fails every lead-byte test and gives a second U+FFFD.
        if (!ok || cp < min || cp > 0x10FFFF || IsSurrogate(cp)) {
            *o++ = static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        *o++ = static_cast<wchar_t>(cp);
        i += static_cast<size_t>(len);
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string WideToUtf8(std::wstring_view w)
{
    // Four bytes is the longest UTF-8 form, so this bound is never exceeded.
    std::string out(w.size() * 4, '\0');
    char* o = out.data();
    for (wchar_t ch : w) {
        // wchar_t may be signed. A negative value skips this branch, becomes a value above
        // 0x10FFFF when converted to char32_t in SanitizeCodePoint, and is replaced.
        if (ch >= 0 && ch < 0x80) {
            *o++ = static_cast<char>(ch);
            continue;
        }
        const char32_t cp = SanitizeCodePoint(ch);
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::u16string WideToUtf16(std::wstring_view w)
{
    std::u16string out;
    out.reserve(w.size());
    for (wchar_t ch : w) {
        const char32_t cp = SanitizeCodePoint(ch);
        // Example: U+1F600 gives v = 0xF600, so the pair is 0xD800 + 0x3D = 0xD83D and 0xDC00 +
        // 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view s)
{
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // A high surrogate is joined only when a low one follows it; any other surrogate becomes
        // U+FFFD on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            out.push_back(static_cast<wchar_t>(cp));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(kReplacement));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

std::string WideToUtf16LEBytes(std::wstring_view w)
{
    const std::u16string u = WideToUtf16(w);
    std::string out;
    out.reserve(u.size() * 2);
    for (char16_t c : u) {
        // Low byte first, as UTF-16LE requires.
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return out;
}

std::wstring Utf16LEBytesToWide(const void* data, size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::u16string u;
    u.reserve(bytes / 2);
    // An odd final byte is dropped.
    for (size_t i = 0; i + 1 < bytes; i += 2)
        u.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
    return Utf16ToWide(u);
}

std::wstring CodePageToWide(std::string_view bytes, const char* iconvCharset)
{
    // iconv turns the charset into UTF-8, and Utf8ToWide does the rest.
    return Utf8ToWide(IconvConvert(bytes, "UTF-8", iconvCharset));
}

std::string WideToCodePage(std::wstring_view wide, const char* iconvCharset)
{
    return IconvConvert(WideToUtf8(wide), iconvCharset, "UTF-8");
}

std::wstring Latin1ToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    // Each byte value is taken as the code point of the same number, which is the Latin-1 mapping,
    // so no iconv is needed.
    for (char c : bytes)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

// The path is built from UTF-8 bytes.
std::filesystem::path WideToPath(std::wstring_view wide) { return std::filesystem::path(WideToUtf8(wide)); }

std::wstring PathToWide(const std::filesystem::path& path) { return Utf8ToWide(path.native()); }
