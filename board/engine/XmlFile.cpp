#include "board/engine/XmlFile.h"

#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

// Wide text as UTF-8 at the end of `out`: runs of ASCII copied as they are, every other character converted
// by WideToUtf8, so the bytes are those of converting the whole text at once.
void AppendUtf8(std::string& out, std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] >= 0 && text[j] < 0x80) {
            ++j;
        }
        const size_t at = out.size();
        out.resize(at + (j - i));
        for (char* o = out.data() + at; i < j; ++i) {
            *o++ = static_cast<char>(text[i]);
        }
        if (j < text.size()) {
            out += WideToUtf8(text.substr(j, 1));
            i = j + 1;
        }
    }
}

// Text as the property-tree writer escapes it: a text of blanks only starts with "&#32;" so that it reads back.
void AppendEscaped(std::string& out, const std::wstring& text)
{
    if (text.empty()) {
        return;
    }
    if (text.find_first_not_of(L' ') == std::wstring::npos) {
        out += "&#32;";
        out.append(text.size() - 1, ' ');
        return;
    }
    const std::wstring_view view(text);
    size_t from = 0;
    // One look at each character (a search for any of five runs a search per character of wide text).
    for (size_t at = 0; at < view.size(); ++at) {
        const char* entity = nullptr;
        switch (view[at]) {
        case L'<': entity = "&lt;"; break;
        case L'>': entity = "&gt;"; break;
        case L'&': entity = "&amp;"; break;
        case L'"': entity = "&quot;"; break;
        case L'\'': entity = "&apos;"; break;
        default: continue;
        }
        AppendUtf8(out, view.substr(from, at - from));
        out += entity;
        from = at + 1;
    }
    AppendUtf8(out, view.substr(from));
}

const std::wstring kXmlAttr = L"<xmlattr>";
const std::wstring kXmlComment = L"<xmlcomment>";
const std::wstring kXmlText = L"<xmltext>";

// Where written text goes once `out` holds this much: the file gets it in pieces through one buffer, instead of
// a buffer as large as the file.
constexpr size_t kSpillBytes = 1 << 20;
using Spill = std::function<void(std::string&)>;

// One element with everything below it, exactly as the property-tree writer puts it without indentation (the
// root, `top`, only through its children), written straight from the tree as UTF-8. `spill` empties `out` when
// it has grown past kSpillBytes. `parts`, already written elements, follow the tree's own children.
void AppendElement(std::string& out, const std::wstring& key, const KEXTree& tree, bool top, const Spill& spill,
                   const std::vector<std::string>* parts = nullptr)
{
    const bool hasParts = parts && !parts->empty();
    if (tree.data().empty() && tree.empty() && !hasParts) {
        if (!top) {
            out += '<';
            AppendUtf8(out, key);
            out += "/>";
        }
        return;
    }
    // Without text or children besides the attributes the element closes itself.
    bool attributesOnly = tree.data().empty() && !hasParts;
    for (auto it = tree.begin(); attributesOnly && it != tree.end(); ++it) {
        attributesOnly = it->first == kXmlAttr;
    }
    if (!top) {
        out += '<';
        AppendUtf8(out, key);
        const auto attributes = tree.find(kXmlAttr);
        if (attributes != tree.not_found()) {
            for (const auto& [name, value] : attributes->second) {
                out += ' ';
                AppendUtf8(out, name);
                out += "=\"";
                AppendEscaped(out, value.data());
                out += '"';
            }
        }
        out += attributesOnly ? "/>" : ">";
    }
    AppendEscaped(out, tree.data());
    for (const auto& [name, child] : tree) {
        if (name == kXmlAttr) {
            continue;
        }
        if (name == kXmlComment) {
            out += "<!--";
            AppendUtf8(out, child.data());
            out += "-->";
        } else if (name == kXmlText) {
            AppendEscaped(out, child.data());
        } else {
            AppendElement(out, name, child, false, spill);
        }
        if (out.size() >= kSpillBytes) {
            spill(out);
        }
    }
    for (size_t i = 0; hasParts && i < parts->size(); ++i) {
        out += (*parts)[i];
        if (out.size() >= kSpillBytes) {
            spill(out);
        }
    }
    if (!top && !attributesOnly) {
        out += "</";
        AppendUtf8(out, key);
        out += '>';
    }
}

// The whole file, in one read when it is a regular file of known size; false when it cannot be opened or read.
bool ReadBytes(const boost::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path.string(), std::ios::binary);
    if (!in) {
        return false;
    }
    boost::system::error_code ec;
    if (boost::filesystem::is_regular_file(path, ec)) {
        const boost::uintmax_t size = boost::filesystem::file_size(path, ec);
        if (!ec && size > 0 && size < bytes.max_size() - 1) {
            // One more for the terminator the in-place parser appends.
            bytes.reserve(static_cast<size_t>(size) + 1);
            bytes.resize(static_cast<size_t>(size));
            in.read(bytes.data(), static_cast<std::streamsize>(size));
            bytes.resize(static_cast<size_t>(in.gcount()));
            in.clear(in.rdstate() & std::ios::badbit);
        }
    }
    // Whatever lies beyond the size first seen (or everything, for a file without one).
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// True when parsing the UTF-8 bytes and widening each piece gives the tree that parsing the widened text gives.
// What differs: a numeric character reference of 128 or more (the wide parser stores it as UTF-8 code units) or
// with a non-ASCII character after its digits (the wide parser reads only a character's low byte there), and a
// start that is not ASCII (the parsers skip different byte-order marks). Such text takes the wide path.
bool ParsesAlikeAsBytes(const std::string& bytes)
{
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) >= 0x80) {
        return false;
    }
    namespace rx = boost::property_tree::detail::rapidxml;
    const auto digit = [](char c) {
        return rx::internal::lookup_tables<0>::lookup_digits[static_cast<unsigned char>(c)];
    };
    for (size_t at = bytes.find("&#"); at != std::string::npos; at = bytes.find("&#", at + 2)) {
        // The parser's own reading: lower-case "x" for hexadecimal, any hexadecimal digit counted in either base.
        size_t i = at + 2;
        const bool hex = i < bytes.size() && bytes[i] == 'x';
        i += hex ? 1 : 0;
        unsigned long code = 0;
        for (; i < bytes.size() && digit(bytes[i]) != 0xFF; ++i) {
            code = code * (hex ? 16 : 10) + digit(bytes[i]);
            if (code >= 0x80) {
                return false;
            }
        }
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

namespace rx = boost::property_tree::detail::rapidxml;

std::wstring Widen(const char* text, size_t size)
{
    return Utf8ToWide(std::string_view(text, size));
}

std::wstring Widen(const wchar_t* text, size_t size)
{
    return std::wstring(text, size);
}

// The property tree's XML reader (its parser with comment nodes, then its tree building) in one pass that keeps
// its open elements in a list instead of on the call stack: an element nested deeper than kMaxXmlFileNesting
// ends the parse, so no file can make it, or any later walk of the tree, recurse further. Same trees, same errors
// (message and place) as the reader for every file within the limit. Parses `text` in place, as that parser does.
template <class Ch>
class TreeParser {
public:
    explicit TreeParser(Ch* text) : m_at(text) {}

    void Parse(KEXTree& tree)
    {
        SkipBom();
        m_open.push_back(&tree);
        while (true) {
            SkipWhitespace();
            if (*m_at == 0) {
                break;
            }
            if (*m_at != Ch('<')) {
                Fail("expected <", m_at);
            }
            ++m_at;
            Node();
            // Each element closes its contents before the document's next node.
            while (m_open.size() > 1) {
                Contents();
            }
        }
    }

private:
    static unsigned char Is(const unsigned char (&table)[256], Ch c) { return table[rx::internal::get_index(c)]; }
    using Tables = rx::internal::lookup_tables<0>;

    [[noreturn]] static void Fail(const char* what, Ch* where) { throw rx::parse_error(what, where); }

    void SkipBom()
    {
        if constexpr (sizeof(Ch) == 1) {
            if (static_cast<unsigned char>(m_at[0]) == 0xEF && static_cast<unsigned char>(m_at[1]) == 0xBB &&
                static_cast<unsigned char>(m_at[2]) == 0xBF) {
                m_at += 3;
            }
        } else if (m_at[0] == 0xFEFF) {
            ++m_at;
        }
    }

    void SkipWhitespace()
    {
        while (Is(Tables::lookup_whitespace, *m_at)) {
            ++m_at;
        }
    }

    void SkipPast(const Ch* end, size_t length)
    {
        while (!std::equal(end, end + length, m_at, [](Ch a, Ch b) { return a == b; })) {
            if (*m_at == 0) {
                Fail("unexpected end of data", m_at);
            }
            ++m_at;
        }
    }

    // The text up to `stop`, with the five entities and numeric references replaced in place; returns its end.
    template <class Stop, class Pure>
    Ch* Expand(Stop stop, Pure pure)
    {
        while (pure(*m_at)) {
            ++m_at;
        }
        Ch* src = m_at;
        Ch* dest = src;
        const auto is = [&src](const char* word) {
            for (size_t i = 0; word[i]; ++i) {
                if (src[i] != Ch(word[i])) {
                    return false;
                }
            }
            return true;
        };
        while (stop(*src)) {
            if (src[0] == Ch('&')) {
                if (is("&amp;")) {
                    *dest++ = Ch('&');
                    src += 5;
                    continue;
                }
                if (is("&apos;")) {
                    *dest++ = Ch('\'');
                    src += 6;
                    continue;
                }
                if (is("&quot;")) {
                    *dest++ = Ch('"');
                    src += 6;
                    continue;
                }
                if (is("&gt;")) {
                    *dest++ = Ch('>');
                    src += 4;
                    continue;
                }
                if (is("&lt;")) {
                    *dest++ = Ch('<');
                    src += 4;
                    continue;
                }
                if (src[1] == Ch('#')) {
                    // Any hexadecimal digit counts in either base; a wide character is looked up by its low byte.
                    const bool hex = src[2] == Ch('x');
                    src += hex ? 3 : 2;
                    unsigned long code = 0;
                    for (unsigned char d; (d = Tables::lookup_digits[static_cast<unsigned char>(*src)]) != 0xFF;
                         ++src) {
                        code = code * (hex ? 16 : 10) + d;
                    }
                    InsertUtf8(dest, code);
                    if (*src != Ch(';')) {
                        Fail("expected ;", src);
                    }
                    ++src;
                    continue;
                }
            }
            *dest++ = *src++;
        }
        m_at = src;
        return dest;
    }

    // A character as UTF-8 units, also in wide text (the reader's own way).
    void InsertUtf8(Ch*& dest, unsigned long code)
    {
        int count = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : code < 0x110000 ? 4 : 0;
        if (count == 0) {
            Fail("invalid numeric character entity", dest);
        }
        static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        for (int i = count - 1; i > 0; --i) {
            dest[i] = static_cast<unsigned char>((code | 0x80) & 0xBF);
            code >>= 6;
        }
        dest[0] = static_cast<unsigned char>(code | kLead[count]);
        dest += count;
    }

    // After "<": an element (opened, or whole when it closes itself), a comment, CDATA, or something skipped.
    void Node()
    {
        KEXTree& parent = *m_open.back();
        const auto is = [this](const char* word) {
            for (size_t i = 0; word[i]; ++i) {
                if (m_at[i] != Ch(word[i])) {
                    return false;
                }
            }
            return true;
        };
        if (m_at[0] == Ch('?')) {
            // The declaration and processing instructions are skipped alike.
            ++m_at;
            static constexpr Ch kEnd[] = {Ch('?'), Ch('>')};
            SkipPast(kEnd, 2);
            m_at += 2;
            return;
        }
        if (m_at[0] == Ch('!')) {
            if (is("!--")) {
                m_at += 3;
                Ch* value = m_at;
                static constexpr Ch kEnd[] = {Ch('-'), Ch('-'), Ch('>')};
                SkipPast(kEnd, 3);
                parent.push_back(std::make_pair(kXmlComment, KEXTree(Widen(value, m_at - value))));
                *m_at = 0;
                m_at += 3;
                return;
            }
            if (is("![CDATA[")) {
                m_at += 8;
                Ch* value = m_at;
                static constexpr Ch kEnd[] = {Ch(']'), Ch(']'), Ch('>')};
                SkipPast(kEnd, 3);
                parent.data() += Widen(value, m_at - value);
                *m_at = 0;
                m_at += 3;
                return;
            }
            if (is("!DOCTYPE") && Is(Tables::lookup_whitespace, m_at[8])) {
                m_at += 9;
                while (*m_at != Ch('>')) {
                    if (*m_at == Ch('[')) {
                        ++m_at;
                        for (int depth = 1; depth > 0; ++m_at) {
                            if (*m_at == 0) {
                                Fail("unexpected end of data", m_at);
                            }
                            depth += *m_at == Ch('[') ? 1 : *m_at == Ch(']') ? -1 : 0;
                        }
                    } else if (*m_at == 0) {
                        Fail("unexpected end of data", m_at);
                    } else {
                        ++m_at;
                    }
                }
                ++m_at;
                return;
            }
            // Any other declaration ends at the first ">".
            ++m_at;
            while (*m_at != Ch('>')) {
                if (*m_at == 0) {
                    Fail("unexpected end of data", m_at);
                }
                ++m_at;
            }
            ++m_at;
            return;
        }
        Element(parent);
    }

    void Element(KEXTree& parent)
    {
        Ch* name = m_at;
        while (Is(Tables::lookup_node_name, *m_at)) {
            ++m_at;
        }
        if (m_at == name) {
            Fail("expected element name", m_at);
        }
        Ch* nameEnd = m_at;
        KEXTree& element = parent.push_back(std::make_pair(Widen(name, m_at - name), KEXTree()))->second;
        SkipWhitespace();
        Attributes(element);
        if (*m_at == Ch('>')) {
            ++m_at;
            if (m_open.size() > static_cast<size_t>(kMaxXmlFileNesting)) {
                throw std::runtime_error("xml file error");
            }
            m_open.push_back(&element);
            m_nameEnds.push_back(nameEnd);
        } else if (*m_at == Ch('/')) {
            ++m_at;
            if (*m_at != Ch('>')) {
                Fail("expected >", m_at);
            }
            ++m_at;
            *nameEnd = 0;
        } else {
            Fail("expected >", m_at);
        }
    }

    void Attributes(KEXTree& element)
    {
        KEXTree* attributes = nullptr;
        while (Is(Tables::lookup_attribute_name, *m_at)) {
            Ch* name = m_at;
            ++m_at;
            while (Is(Tables::lookup_attribute_name, *m_at)) {
                ++m_at;
            }
            const size_t nameSize = m_at - name;
            SkipWhitespace();
            if (*m_at != Ch('=')) {
                Fail("expected =", m_at);
            }
            ++m_at;
            name[nameSize] = 0;
            SkipWhitespace();
            const Ch quote = *m_at;
            if (quote != Ch('\'') && quote != Ch('"')) {
                Fail("expected ' or \"", m_at);
            }
            ++m_at;
            Ch* value = m_at;
            const bool single = quote == Ch('\'');
            Ch* end = Expand(
                [single](Ch c) {
                    return Is(single ? Tables::lookup_attribute_data_1 : Tables::lookup_attribute_data_2, c);
                },
                [single](Ch c) {
                    return Is(single ? Tables::lookup_attribute_data_1_pure : Tables::lookup_attribute_data_2_pure,
                              c);
                });
            if (*m_at != quote) {
                Fail("expected ' or \"", m_at);
            }
            ++m_at;
            *end = 0;
            if (!attributes) {
                attributes = &element.push_back(std::make_pair(kXmlAttr, KEXTree()))->second;
            }
            attributes->push_back(std::make_pair(Widen(name, nameSize), KEXTree()))->second.data() =
                Widen(value, end - value);
            SkipWhitespace();
        }
    }

    // One piece of the innermost open element's contents: text, a child node, or its closing tag.
    void Contents()
    {
        KEXTree& element = *m_open.back();
        if (*m_at == Ch('<')) {
            if (m_at[1] == Ch('/')) {
                // The closing tag's name is not compared, as the reader does not.
                m_at += 2;
                while (Is(Tables::lookup_node_name, *m_at)) {
                    ++m_at;
                }
                SkipWhitespace();
                if (*m_at != Ch('>')) {
                    Fail("expected >", m_at);
                }
                ++m_at;
                m_open.pop_back();
                *m_nameEnds.back() = 0;
                m_nameEnds.pop_back();
                return;
            }
            ++m_at;
            Node();
            return;
        }
        if (*m_at == 0) {
            Fail("unexpected end of data", m_at);
        }
        Ch* value = m_at;
        Ch* end = Expand([](Ch c) { return Is(Tables::lookup_text, c); },
                         [](Ch c) { return Is(Tables::lookup_text_pure_no_ws, c); });
        element.data() += Widen(value, end - value);
        // The reader ends each piece with a terminator written over the expanded copy's end (which moves where a
        // parse error's line is counted to), but never over the character that follows.
        if (end != m_at) {
            *end = 0;
        }
    }

    Ch* m_at;
    // The document's root, then every open element, innermost last.
    std::vector<KEXTree*> m_open;
    // Where each open element's name ends; terminated, as the reader does, once the element is closed.
    std::vector<Ch*> m_nameEnds;
};

} // namespace

void ReadXmlFile(const boost::filesystem::path& path, KEXTree& tree)
{
    std::string bytes;
    if (!ReadBytes(path, bytes)) {
        throw boost::property_tree::xml_parser_error("read error", path.string(), 0);
    }
    ReadXmlText(std::move(bytes), tree);
}

void ReadDeclaredXmlFile(const boost::filesystem::path& path, KEXTree& tree)
{
    std::string bytes;
    if (!ReadBytes(path, bytes) || !checkXmlText(bytes)) {
        throw std::runtime_error("xml file error");
    }
    ReadXmlText(std::move(bytes), tree);
}

void ReadXmlText(std::string bytes, KEXTree& tree)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    if (ParsesAlikeAsBytes(bytes)) {
        // Parsed as UTF-8 in place, each name and text widened on its own: a wide copy of the whole document
        // would be four times its size in fresh memory.
        bytes.push_back('\0');
        try {
            KEXTree parsed;
            TreeParser<char>(bytes.data()).Parse(parsed);
            tree.swap(parsed);
        } catch (rx::parse_error& e) {
            const long line = static_cast<long>(std::count(bytes.data(), e.where<char>(), '\n') + 1);
            throw boost::property_tree::xml_parser::xml_parser_error(e.what(), std::string(), line);
        }
        return;
    }
    std::wstring text = Utf8ToWide(bytes);
    std::string().swap(bytes);
    try {
        KEXTree parsed;
        TreeParser<wchar_t>(text.data()).Parse(parsed);
        tree.swap(parsed);
    } catch (rx::parse_error& e) {
        const long line = static_cast<long>(std::count(text.data(), e.where<wchar_t>(), L'\n') + 1);
        throw boost::property_tree::xml_parser::xml_parser_error(e.what(), std::string(), line);
    }
}

namespace {

// The declaration and then what `write` appends, given to the file in pieces.
void WriteXmlFileOf(const boost::filesystem::path& path, const std::function<void(std::string&, const Spill&)>& write)
{
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    // Test seam: a write that meets a full disk stops half-way.
    const bool shortWrite = platform::fault::ShouldFail("write-xml-file");
    bool stopped = false;
    const Spill spill = [&](std::string& bytes) {
        if (!stopped) {
            out.write(bytes.data(), static_cast<std::streamsize>(shortWrite ? bytes.size() / 2 : bytes.size()));
            stopped = shortWrite || !out;
        }
        bytes.clear();
    };
    std::string bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    bytes.reserve(kSpillBytes + (1 << 16));
    write(bytes, spill);
    spill(bytes);
    out.close();
    if (!out || shortWrite) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

void WriteXmlFile(const boost::filesystem::path& path, const KEXTree& tree)
{
    WriteXmlFileOf(path, [&tree](std::string& bytes, const Spill& spill) {
        AppendElement(bytes, std::wstring(), tree, true, spill);
    });
}

void AppendXmlElement(std::string& out, const std::wstring& name, const KEXTree& element)
{
    AppendElement(out, name, element, false, [](std::string&) {});
}

void WriteXmlFile(const boost::filesystem::path& path, const std::wstring& name, const KEXTree& element,
                  const std::vector<std::string>& parts)
{
    // The root adds nothing around its one element.
    WriteXmlFileOf(path, [&](std::string& bytes, const Spill& spill) {
        AppendElement(bytes, name, element, false, spill, &parts);
    });
}
