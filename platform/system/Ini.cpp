/*
 * Reads INI files into sections and entries and answers the private-profile calls from them. Each
 * call goes through FindValue, which asks the single-file cache for the parsed file. The cache
 * checks size and modification time. On a miss it reads the bytes, decodes them to wide text by
 * byte-order mark or UTF-8 validity, and parses them line by line. The parsed file is shared and
 * never changed, so a caller keeps using its copy while a later call replaces the cache entry.
 */
#include "platform/system/Ini.h"

#include "platform/base/StrConv.h"
#include "platform/system/CaseFold.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Larger files are not INI files this program reads; refusing them keeps a stray file from costing memory.
constexpr std::uintmax_t kMaxIniFileBytes = 16u * 1024u * 1024u;

struct IniEntry {
    std::wstring key;
    std::wstring value;
};

struct IniSection {
    std::wstring name;
    std::vector<IniEntry> entries;
};

// Sections stay in file order and a name may occur more than once; FindValue walks all sections of
// a matching name.
struct IniFile {
    std::vector<IniSection> sections;
};

// Accepts only well-formed UTF-8: overlong forms, surrogates and values above 0x10FFFF fail; the
// bytes C0 80 decode to 0, which is below kMin[1] = 0x80, so they fail as overlong.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A lead byte needs continuation bytes at i+1 through i+extra, so i + extra must still be
        // an index; a sequence cut off by the end of the text fails.
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::wstring DecodeIniBytes(const std::string& bytes)
{
    // After the mark, the mask drops an odd trailing byte: 7 remaining bytes decode as 6, that is
    // three UTF-16 units.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return Utf16LEBytesToWide(bytes.data() + 2, (bytes.size() - 2) & ~static_cast<size_t>(1));
    std::string_view body(bytes);
    if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF")
        return Utf8ToWide(body.substr(3));
    // Without a mark, text that checks out as UTF-8 is read as UTF-8, and plain ASCII files take
    // this path too.
    if (IsValidUtf8(body))
        return Utf8ToWide(body);
    // When the Windows-1252 conversion throws, each byte becomes one character through Latin-1, so
    // decoding still yields text.
    try {
        return CodePageToWide(body, "WINDOWS-1252");
    } catch (const std::exception&) {
        return Latin1ToWide(body);
    }
}

std::wstring_view TrimBlanks(std::wstring_view s)
{
    const auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

IniFile ParseIni(const std::wstring& text)
{
    IniFile file;
    IniSection* current = nullptr;
    size_t pos = 0;
    // The <= lets the last line run even without a line end; a CRLF leaves an empty line between
    // CR and LF, which is skipped like a blank line.
    while (pos <= text.size()) {
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring_view line = TrimBlanks(std::wstring_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == L';')
            continue;
        // A header without ']' takes the rest of the line as its name; text after ']' is ignored.
        if (line.front() == L'[') {
            const size_t close = line.find(L']');
            file.sections.push_back({std::wstring(TrimBlanks(line.substr(
                                         1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1))),
                                     {}});
            // current is taken again right after every push_back, so it only ever points at the
            // last section and never into storage the vector has given up.
            current = &file.sections.back();
            continue;
        }
        const size_t eq = line.find(L'=');
        // Entries before the first section and lines without '=' are dropped; the key ends at the
        // first '=', so a value may itself contain '='.
        if (!current || eq == std::wstring_view::npos)
            continue;
        std::wstring_view value = TrimBlanks(line.substr(eq + 1));
        // One pair of matching quotes is stripped: "a b" gives a b, while a lone quote or
        // mismatched quotes stay as written.
        if (value.size() >= 2 && value.front() == value.back() && (value.front() == L'"' || value.front() == L'\''))
            value = value.substr(1, value.size() - 2);
        current->entries.push_back({std::wstring(TrimBlanks(line.substr(0, eq))), std::wstring(value)});
    }
    return file;
}

// A language file is read by some six hundred calls in a row: the last file parsed is kept while its size and
// modification time stay the same.
class IniCache {
  public:
    // Null when the path is not a regular file, is larger than kMaxIniFileBytes, or a metadata
    // call fails; the cached parse when path, size and modification time all match.
    std::shared_ptr<const IniFile> Get(const std::filesystem::path& path)
    {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::is_regular_file(status))
            return nullptr;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || size > kMaxIniFileBytes)
            return nullptr;
        const auto mtime = std::filesystem::last_write_time(path, ec);
        if (ec)
            return nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_file && m_path == path && m_size == size && m_mtime == mtime)
                return m_file;
        }
        // Reading and parsing run outside the lock, so two threads that miss at once may both
        // parse; the one that stores last wins.
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return nullptr;
        std::string bytes(static_cast<size_t>(size), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // gcount trims the buffer when the file shrank between file_size and the read.
        bytes.resize(static_cast<size_t>(in.gcount()));
        auto parsed = std::make_shared<const IniFile>(ParseIni(DecodeIniBytes(bytes)));
        // Only one file is kept, so alternating between two files parses each of them on every
        // call.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_path = path;
        m_size = size;
        m_mtime = mtime;
        m_file = parsed;
        return parsed;
    }

  private:
    std::mutex m_mutex;
    std::filesystem::path m_path;
    std::uintmax_t m_size = 0;
    std::filesystem::file_time_type m_mtime{};
    std::shared_ptr<const IniFile> m_file;
};

IniCache& Cache()
{
    static IniCache cache;
    return cache;
}

// Finds the value of a key; false when the file, the section or the key is absent.
bool FindValue(LPCWSTR section, LPCWSTR key, LPCWSTR fileName, std::wstring& value)
{
    // A null name or an empty file name fails before any file is touched.
    if (!section || !key || !fileName || !*fileName)
        return false;
    const auto file = Cache().Get(WideToPath(fileName));
    if (!file)
        return false;
    // The asked names are trimmed like parsed ones, so " Main " finds [Main]; the first matching
    // key in file order wins, across every section of that name.
    const std::wstring_view wantSection = TrimBlanks(section);
    const std::wstring_view wantKey = TrimBlanks(key);
    for (const IniSection& s : file->sections) {
        if (!platform::EqualsNoCase(s.name, wantSection))
            continue;
        for (const IniEntry& e : s.entries) {
            if (platform::EqualsNoCase(e.key, wantKey)) {
                value = e.value;
                return true;
            }
        }
    }
    return false;
}

} // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::wstring value;
    // A null section or key gives an empty buffer and 0, even when a default is given.
    if (!section || !key) {
        buffer[0] = L'\0';
        return 0;
    }
    if (!FindValue(section, key, fileName, value)) {
        // Trailing blanks of the default are dropped, as the system does.
        value = defaultValue ? defaultValue : L"";
        while (!value.empty() && (value.back() == L' ' || value.back() == L'\t'))
            value.pop_back();
    }
    // Truncates to size - 1 characters: the value "abcdef" with size 4 copies "abc" and returns 3.
    const size_t n = std::min<size_t>(value.size(), size - 1);
    std::wmemcpy(buffer, value.data(), n);
    buffer[n] = L'\0';
    return static_cast<DWORD>(n);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName)
{
    std::wstring value;
    if (!FindValue(section, key, fileName, value))
        return static_cast<UINT>(defaultValue);
    std::wstring_view v = TrimBlanks(value);
    if (v.empty())
        return static_cast<UINT>(defaultValue);
    bool negative = false;
    // Only one sign is taken: "--5" stops at the second '-' and gives 0.
    if (v.front() == L'-' || v.front() == L'+') {
        negative = v.front() == L'-';
        v.remove_prefix(1);
    }
    // Reading stops at the first non-digit: "12ab" gives 12, and "abc" gives 0 rather than the
    // default.
    long long n = 0;
    for (wchar_t c : v) {
        if (c < L'0' || c > L'9')
            break;
        n = n * 10 + (c - L'0');
        // Capping at INT_MAX + 1 keeps n from overflowing on long digit runs and lets
        // "-2147483648" become INT_MIN after negation.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    // Positive values saturate at INT_MAX; a negative result is returned as its bit pattern, so -1
    // becomes 0xFFFFFFFF.
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<UINT>(static_cast<INT>(n));
}
