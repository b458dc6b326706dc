/*
 * Holds a registry key tree in memory and converts it to and from the text of the store file.
 * RegKey owns its sub-keys through unique_ptr and keeps its values in order. Every RegKey lookup
 * by name goes through NamesEqual, so names match regardless of case while keeping the case they
 * were first stored with. SerializeStore writes a header, the root's values, then one line per key
 * with its full path followed by that key's value lines, and closes with an end line counting
 * those records. ParseStore reads that text back through LineReader and ParseValueData; it rejects
 * any defect and leaves the root empty. Text values move between wchar_t strings and UTF-16LE
 * bytes through WideToUtf16Bytes and Utf16BytesToWide.
 */
#include "platform/registry/RegistryTree.h"

#include <cstdio>
#include <cwctype>
#include <set>

namespace platform::registry {
namespace {

// ParseStore requires this exact text as the first line that is neither blank nor a comment.
constexpr std::string_view kHeader = "slatewise-registry 1";
// Limit in characters for each path component, enforced by SplitKeyPath.
constexpr size_t kMaxKeyNameLength = 255;

// Case folding through towupper, so the result depends on the process's LC_CTYPE locale.
wchar_t Fold(wchar_t c)
{
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

// Folded copies serve as set keys when ParseStore looks for duplicate keys and values.
std::wstring FoldAll(std::wstring_view s)
{
    std::wstring out(s);
    for (auto& c : out)
        c = Fold(c);
    return out;
}

// Encodes one code point as 1 to 4 UTF-8 bytes. For example, U+00E9 gives 0xC0|3 = C3, then
// 0x80|0x29 = A9. Quote never passes surrogates or values above U+10FFFF here.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Uppercase hex, zero-padded to at least `digits`. For example, 0x1F with 4 digits gives "001F".
// Callers pass at most 32-bit values, so 16 bytes is enough.
void AppendHex(std::string& out, unsigned long value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*lX", digits, value);
    out += buf;
}

std::string Quote(std::wstring_view text)
{
    std::string out = "\"";
    for (wchar_t wc : text) {
        const auto c = static_cast<char32_t>(static_cast<uint32_t>(wc));
        switch (c) {
        case U'\\':
            out += "\\\\";
            continue;
        case U'"':
            out += "\\\"";
            continue;
        case 0:
            out += "\\0";
            continue;
        case U'\t':
            out += "\\t";
            continue;
        case U'\n':
            out += "\\n";
            continue;
        case U'\r':
            out += "\\r";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            out += "\\u";
            AppendHex(out, c, 4);
        } else if (c > 0x10FFFF) {
            out += "\\U";
            AppendHex(out, c, 8);
        } else {
            AppendUtf8(out, c);
        }
    }
    out += '"';
    return out;
}

// Maps REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ to their words in the file; any other type has no
// text form.
const char* TextTypeWord(DWORD type)
{
    switch (type) {
    case 1:
        return "sz";
    case 2:
        return "expand_sz";
    case 7:
        return "multi_sz";
    default:
        return nullptr;
    }
}

// Text form only for a text type whose data decodes as even-length UTF-16 ending in a terminator.
// The size check guarantees at least one decoded character, so back() is valid. The terminator is
// dropped here and re-added by ParseValueData. For example, REG_SZ bytes 61 00 62 00 00 00 give
// `sz "ab"`, while the same type without the terminator gives `bytes 1 "61006200"`.
std::string ValueText(const RegValue& v)
{
    std::wstring text;
    if (const char* word = TextTypeWord(v.type);
        word && v.data.size() >= 2 && Utf16BytesToWide(v.data, text) && text.back() == L'\0') {
        text.pop_back();
        return std::string(word) + " " + Quote(text);
    }
    // A 4-byte REG_DWORD is read little-endian: bytes 78 56 34 12 give "dword 0x12345678". A DWORD
    // of any other size falls through to the bytes form.
    if (v.type == 4 && v.data.size() == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
        const unsigned long value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned long>(b[3]) << 24);
        std::string out = "dword 0x";
        AppendHex(out, value, 8);
        return out;
    }
    // Fallback form: the decimal type, then each byte as two uppercase hex digits. Empty data
    // gives "".
    std::string out = "bytes " + std::to_string(v.type) + " \"";
    for (unsigned char b : v.data)
        AppendHex(out, b, 2);
    out += '"';
    return out;
}

// Depth-first and in stored order. Each key line carries the full path from the root, so the
// parser rebuilds the tree without nesting, and keys without values still get a line. `lines`
// counts every key and value line for the end record.
void SerializeKey(const RegKey& key, const std::wstring& path, std::string& out, size_t& lines)
{
    for (const auto& sub : key.subKeys) {
        const std::wstring subPath = path.empty() ? sub->name : path + L"\\" + sub->name;
        out += "key " + Quote(subPath) + "\n";
        ++lines;
        for (const auto& v : sub->values) {
            out += "value " + Quote(v.name) + " " + ValueText(v) + "\n";
            ++lines;
        }
        SerializeKey(*sub, subPath, out, lines);
    }
}

// Reads the fields of one line. Every reader returns false on a defect and sets `why`.
class LineReader {
  public:
    explicit LineReader(std::string_view line) : m_s(line) {}

    // Trailing blanks are skipped, so they never count as extra text.
    bool AtEnd()
    {
        SkipSpaces();
        return m_pos == m_s.size();
    }

    // Only space and tab separate fields.
    bool Word(std::string& word)
    {
        SkipSpaces();
        const size_t start = m_pos;
        while (m_pos < m_s.size() && m_s[m_pos] != ' ' && m_s[m_pos] != '\t')
            ++m_pos;
        word.assign(m_s.substr(start, m_pos - start));
        if (word.empty())
            return Fail("a field is missing");
        return true;
    }

    // Hex needs a lowercase "0x" prefix and at most 8 digits; decimal allows at most 10 digits.
    // The value therefore never overflows, and callers range-check decimal results themselves. The
    // d >= base test rejects hex letters in base 10. For example, "0x1F" gives 31.
    bool Unsigned(unsigned long long& value, int base)
    {
        std::string word;
        if (!Word(word))
            return false;
        std::string_view digits = word;
        if (base == 16) {
            if (digits.substr(0, 2) != "0x")
                return Fail("a hexadecimal number must start with 0x");
            digits.remove_prefix(2);
        }
        if (digits.empty() || digits.size() > (base == 16 ? 8u : 10u))
            return Fail("bad number");
        value = 0;
        for (char ch : digits) {
            const int d = HexDigit(ch);
            if (d < 0 || d >= base)
                return Fail("bad number");
            value = value * base + d;
        }
        return true;
    }

    // The closing quote must end the line or be followed by a blank. Raw control bytes are
    // rejected, and every other byte must be well-formed UTF-8. Each decoded code point or escape
    // becomes one wchar_t.
    bool Quoted(std::wstring& text)
    {
        SkipSpaces();
        text.clear();
        if (m_pos >= m_s.size() || m_s[m_pos] != '"')
            return Fail("a quoted text is missing");
        ++m_pos;
        while (true) {
            if (m_pos >= m_s.size())
                return Fail("unterminated text");
            const auto ch = static_cast<unsigned char>(m_s[m_pos]);
            if (ch == '"') {
                ++m_pos;
                if (m_pos < m_s.size() && m_s[m_pos] != ' ' && m_s[m_pos] != '\t')
                    return Fail("text runs into the next field");
                return true;
            }
            if (ch == '\\') {
                if (!Escape(text))
                    return false;
                continue;
            }
            if (ch < 0x20 || ch == 0x7F)
                return Fail("control character inside a text");
            char32_t c = 0;
            if (!Utf8(c))
                return false;
            text.push_back(static_cast<wchar_t>(c));
        }
    }

    // The first reason is kept, so a general message from a caller never replaces the specific one
    // set deeper down.
    bool Fail(const char* why)
    {
        if (m_why.empty())
            m_why = why;
        return false;
    }
    const std::string& Why() const { return m_why; }

  private:
    void SkipSpaces()
    {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t'))
            ++m_pos;
    }

    static int HexDigit(char ch)
    {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    }

    bool Escape(std::wstring& text)
    {
        ++m_pos;
        if (m_pos >= m_s.size())
            return Fail("unterminated escape");
        const char e = m_s[m_pos++];
        switch (e) {
        case '\\':
            text.push_back(L'\\');
            return true;
        case '"':
            text.push_back(L'"');
            return true;
        case '0':
            text.push_back(L'\0');
            return true;
        case 't':
            text.push_back(L'\t');
            return true;
        case 'n':
            text.push_back(L'\n');
            return true;
        case 'r':
            text.push_back(L'\r');
            return true;
        case 'u':
        case 'U': {
            const size_t digits = e == 'u' ? 4 : 8;
            if (m_pos + digits > m_s.size())
                return Fail("short \\u escape");
            uint32_t value = 0;
            for (size_t i = 0; i < digits; ++i) {
                const int d = HexDigit(m_s[m_pos + i]);
                if (d < 0)
                    return Fail("bad \\u escape");
                value = value * 16 + static_cast<uint32_t>(d);
            }
            m_pos += digits;
            text.push_back(static_cast<wchar_t>(value));
            return true;
        }
        default:
            return Fail("unknown escape");
        }
    }

    // Decodes one sequence at m_pos. Continuation bytes as leads, leads of 0xF8 and above,
    // truncated or malformed continuations, overlong forms, surrogates and values above U+10FFFF
    // all fail. For example, C3 A9 gives (3<<6)|0x29 = 0xE9, while C0 80 gives 0, below the
    // minimum 0x80, and is rejected.
    bool Utf8(char32_t& c)
    {
        const auto lead = static_cast<unsigned char>(m_s[m_pos]);
        int extra = 0;
        char32_t min = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F, extra = 1, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F, extra = 2, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07, extra = 3, min = 0x10000;
        } else {
            return Fail("invalid UTF-8");
        }
        if (m_pos + 1 + extra > m_s.size())
            return Fail("invalid UTF-8");
        for (int i = 1; i <= extra; ++i) {
            const auto cont = static_cast<unsigned char>(m_s[m_pos + i]);
            if ((cont & 0xC0) != 0x80)
                return Fail("invalid UTF-8");
            c = (c << 6) | (cont & 0x3F);
        }
        if (extra > 0 && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            return Fail("invalid UTF-8");
        m_pos += 1 + extra;
        return true;
    }

    std::string_view m_s;
    size_t m_pos = 0;
    std::string m_why;
};

// Inverse of ValueText: `word` selects the form and fills both type and data of `v`.
bool ParseValueData(LineReader& r, const std::string& word, RegValue& v)
{
    if (word == "sz" || word == "expand_sz" || word == "multi_sz") {
        v.type = word == "sz" ? 1 : (word == "expand_sz" ? 2 : 7);
        std::wstring text;
        if (!r.Quoted(text))
            return false;
        // Restores the terminator that ValueText dropped, so a text value's size is (length + 1) *
        // 2.
        text.push_back(L'\0');
        v.data = WideToUtf16Bytes(text);
        return true;
    }
    if (word == "dword") {
        unsigned long long value = 0;
        // At most 8 hex digits, so the value fits in 32 bits and is stored little-endian:
        // 0x12345678 gives 78 56 34 12.
        if (!r.Unsigned(value, 16))
            return false;
        v.type = 4;
        v.data.resize(4);
        for (int i = 0; i < 4; ++i)
            v.data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return true;
    }
    if (word == "bytes") {
        unsigned long long type = 0;
        if (!r.Unsigned(type, 10))
            return false;
        if (type > 0xFFFFFFFFull)
            return r.Fail("bad type number");
        v.type = static_cast<DWORD>(type);
        std::wstring hex;
        if (!r.Quoted(hex))
            return false;
        // The hex string comes through Quoted, so "" gives zero-length data and each pair makes
        // one byte.
        if (hex.size() % 2 != 0)
            return r.Fail("odd number of hexadecimal digits");
        v.data.clear();
        for (size_t i = 0; i < hex.size(); i += 2) {
            int byte = 0;
            for (size_t j = 0; j < 2; ++j) {
                const wchar_t h = hex[i + j];
                int d = -1;
                if (h >= L'0' && h <= L'9')
                    d = h - L'0';
                else if (h >= L'a' && h <= L'f')
                    d = h - L'a' + 10;
                else if (h >= L'A' && h <= L'F')
                    d = h - L'A' + 10;
                if (d < 0)
                    return r.Fail("bad hexadecimal data");
                byte = byte * 16 + d;
            }
            v.data.push_back(static_cast<char>(byte));
        }
        return true;
    }
    return r.Fail("unknown value type");
}

} // namespace

// Compares lengths first. Identical characters skip folding, and other characters match if they
// fold to the same value.
bool NamesEqual(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

// Tears the tree down with an explicit stack rather than nested unique_ptr destructors, so a deep
// tree does not recurse once per level. Each popped key's children are moved out and its vector
// cleared, so its own destructor finds nothing below it.
RegKey::~RegKey()
{
    std::vector<std::unique_ptr<RegKey>> pending = std::move(subKeys);
    while (!pending.empty()) {
        std::unique_ptr<RegKey> key = std::move(pending.back());
        pending.pop_back();
        for (auto& sub : key->subKeys)
            pending.push_back(std::move(sub));
        key->subKeys.clear();
    }
}

// Linear search that returns the first case-insensitive match; the pointer is to a child this key
// still owns.
RegKey* RegKey::FindSubKey(std::wstring_view keyName) const
{
    for (const auto& sub : subKeys)
        if (NamesEqual(sub->name, keyName))
            return sub.get();
    return nullptr;
}

RegValue* RegKey::FindValue(std::wstring_view valueName)
{
    for (auto& v : values)
        if (NamesEqual(v.name, valueName))
            return &v;
    return nullptr;
}

const RegValue* RegKey::FindValue(std::wstring_view valueName) const
{
    return const_cast<RegKey*>(this)->FindValue(valueName);
}

// An existing value keeps its position and stored name and gets the new type and data; a new name
// is appended, so file order is insertion order.
void RegKey::SetValue(std::wstring_view valueName, DWORD type, std::string data)
{
    if (RegValue* v = FindValue(valueName)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    values.push_back(RegValue{std::wstring(valueName), type, std::move(data)});
}

bool RegKey::RemoveValue(std::wstring_view valueName)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (NamesEqual(it->name, valueName)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

// Erasing the owning pointer destroys the whole subtree, and pointers into it dangle.
bool RegKey::RemoveSubKey(std::wstring_view keyName)
{
    for (auto it = subKeys.begin(); it != subKeys.end(); ++it) {
        if (NamesEqual((*it)->name, keyName)) {
            subKeys.erase(it);
            return true;
        }
    }
    return false;
}

// A leading backslash fails. Empty components from doubled or trailing backslashes are skipped:
// "A\\\\B\\" gives A, B. Any component over 255 characters or holding a NUL fails, as does going
// past kMaxKeyDepth components. An empty path succeeds with no components.
bool SplitKeyPath(std::wstring_view path, std::vector<std::wstring>& components)
{
    components.clear();
    if (!path.empty() && path.front() == L'\\')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = path.size();
        const std::wstring_view part = path.substr(start, end - start);
        if (part.size() > kMaxKeyNameLength || part.find(L'\0') != std::wstring_view::npos)
            return false;
        if (!part.empty()) {
            if (components.size() == kMaxKeyDepth)
                return false;
            components.emplace_back(part);
        }
        start = end + 1;
    }
    return true;
}

// An empty path returns the root itself; the const_cast lets callers change the key they find.
RegKey* FindKey(const RegKey& root, const std::vector<std::wstring>& path)
{
    auto* key = const_cast<RegKey*>(&root);
    for (const auto& part : path) {
        key = key->FindSubKey(part);
        if (!key)
            return nullptr;
    }
    return key;
}

// Creates each missing component with the case given. `created` reports only whether the last
// component was new: for A\B with A present and B absent, it ends true. An empty path returns the
// root with false.
RegKey* CreateKey(RegKey& root, const std::vector<std::wstring>& path, bool& created)
{
    created = false;
    RegKey* key = &root;
    for (const auto& part : path) {
        RegKey* sub = key->FindSubKey(part);
        if (!sub) {
            key->subKeys.push_back(std::make_unique<RegKey>());
            sub = key->subKeys.back().get();
            sub->name = part;
            created = true;
        } else {
            created = false;
        }
        key = sub;
    }
    return key;
}

// The comment line is skipped by ParseStore, and the end count covers only key and value lines.
std::string SerializeStore(const RegKey& root)
{
    std::string out(kHeader);
    out += "\n# Slatewise settings, rewritten whole by the program; see README.\n";
    size_t lines = 0;
    // Values kept directly under the root come before the first key line.
    for (const auto& v : root.values) {
        out += "value " + Quote(v.name) + " " + ValueText(v) + "\n";
        ++lines;
    }
    SerializeKey(root, L"", out, lines);
    out += "end " + std::to_string(lines) + "\n";
    return out;
}

// The root is reset first and again on any failure, so a partly read tree is never left behind.
// Errors read "line N: reason".
bool ParseStore(std::string_view text, RegKey& root, std::string& error)
{
    root = RegKey{};
    bool headerSeen = false;
    bool endSeen = false;
    size_t lines = 0;
    size_t lineNo = 0;
    RegKey* current = &root;
    std::set<std::wstring> declaredKeys;
    std::set<std::wstring> currentValues;

    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        root = RegKey{};
        return false;
    };

    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        const bool lastLine = nl == std::string_view::npos;
        if (lastLine)
            nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines, and lines whose first character is '#', are skipped anywhere, including
        // before the header. A '#' after leading blanks is not a comment.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
            continue;
        if (endSeen)
            return fail("text after the end line");
        if (!headerSeen) {
            if (line != kHeader)
                return fail("not a Slatewise registry store (header missing)");
            headerSeen = true;
            continue;
        }
        LineReader r(line);
        std::string word;
        if (!r.Word(word))
            return fail(r.Why());
        if (word == "key") {
            std::wstring path;
            std::vector<std::wstring> parts;
            if (!r.Quoted(path) || !r.AtEnd())
                return fail(r.Why().empty() ? "extra text after the key" : r.Why());
            if (!SplitKeyPath(path, parts) || parts.empty())
                return fail("invalid key path");
            // Folded components each end in a backslash, so "key A" and "key a" collide as
            // duplicates.
            std::wstring folded;
            for (const auto& p : parts)
                folded += FoldAll(p) + L"\\";
            if (!declaredKeys.insert(folded).second)
                return fail("key listed twice");
            bool created = false;
            // A key created earlier as another key's parent is reopened here, and the values it
            // already holds seed the duplicate check.
            current = CreateKey(root, parts, created);
            currentValues.clear();
            for (const auto& v : current->values)
                currentValues.insert(FoldAll(v.name));
            ++lines;
        } else if (word == "value") {
            RegValue v;
            std::string type;
            // Before the first key line, current is the root, which receives the root's own
            // values.
            if (!r.Quoted(v.name) || !r.Word(type) || !ParseValueData(r, type, v))
                return fail(r.Why());
            if (!r.AtEnd())
                return fail("extra text after the value");
            if (!currentValues.insert(FoldAll(v.name)).second)
                return fail("value listed twice in one key");
            current->values.push_back(std::move(v));
            ++lines;
        } else if (word == "end") {
            unsigned long long count = 0;
            if (!r.Unsigned(count, 10) || !r.AtEnd())
                return fail(r.Why().empty() ? "extra text after the end line" : r.Why());
            // A count that differs from the number of key and value lines read fails, even when
            // the end line is present.
            if (count != lines)
                return fail("the end line counts " + std::to_string(count) + " records, the file has " +
                            std::to_string(lines));
            endSeen = true;
        } else {
            return fail("unknown record \"" + word + "\"");
        }
    }
    if (!headerSeen) {
        lineNo = 0;
        return fail("empty file");
    }
    // A file without its end line counts as cut off, even if every line before it parsed.
    if (!endSeen)
        return fail("the file ends before its end line (cut off?)");
    return true;
}

// Writes little-endian UTF-16 without adding a terminator. Values above U+10FFFF become U+FFFD,
// and values of 0x10000 and up become a surrogate pair: U+1F600 gives D83D DE00, stored as 3D D8
// 00 DE. Surrogate values are written as they are.
std::string WideToUtf16Bytes(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size() * 2 + 2);
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>((u >> 8) & 0xFF));
    };
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF)
            c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// Fails only on an odd byte count, leaving text empty; zero bytes give empty text and true. A high
// surrogate directly followed by a low one becomes one code point, for example 3D D8 00 DE gives
// U+1F600. Any other surrogate is kept as its own value.
bool Utf16BytesToWide(std::string_view bytes, std::wstring& text)
{
    text.clear();
    if (bytes.size() % 2 != 0)
        return false;
    const size_t n = bytes.size() / 2;
    auto unitAt = [&bytes](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8);
    };
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = unitAt(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        text.push_back(static_cast<wchar_t>(u));
    }
    return true;
}

} // namespace platform::registry
