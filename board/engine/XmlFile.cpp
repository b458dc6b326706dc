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

// True when elements nest deeper than `limit`. Comments, CDATA sections, processing instructions and
// declarations are skipped; quoted attribute values may hold ">". Malformed text is left to the parser.
bool NestsDeeperThan(const std::string& text, int limit)
{
    int depth = 0;
    size_t i = 0;
    const auto skipPast = [&](size_t from, const char* end) {
        const size_t hit = text.find(end, from);
        return hit == std::string::npos ? text.size() : hit + std::strlen(end);
    };
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            i = skipPast(i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast(i + 9, "]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            i = skipPast(i + 2, "?>");
        } else if (text.compare(i, 2, "<!") == 0) {
            // A declaration; its internal subset in brackets may hold ">".
            int brackets = 0;
            for (++i; i < text.size() && (text[i] != '>' || brackets > 0); ++i) {
                brackets += text[i] == '[' ? 1 : text[i] == ']' ? -1 : 0;
            }
        } else if (text.compare(i, 2, "</") == 0) {
            --depth;
            i = skipPast(i + 2, ">");
        } else {
            char quote = 0;
            size_t j = i + 1;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= text.size()) {
                break;
            }
            if (text[j - 1] != '/' && ++depth > limit) {
                return true;
            }
            i = j + 1;
        }
    }
    return false;
}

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

// read_xml_node of the property tree for a tree of UTF-8 pieces: the same nodes, each name and text widened.
void ReadWidenedNode(boost::property_tree::detail::rapidxml::xml_node<char>* node, KEXTree& tree)
{
    namespace rx = boost::property_tree::detail::rapidxml;
    switch (node->type()) {
    case rx::node_element: {
        KEXTree& element = tree.push_back(std::make_pair(Utf8ToWide(node->name()), KEXTree()))->second;
        if (node->first_attribute()) {
            KEXTree& attributes = element.push_back(std::make_pair(kXmlAttr, KEXTree()))->second;
            for (rx::xml_attribute<char>* a = node->first_attribute(); a; a = a->next_attribute()) {
                attributes.push_back(std::make_pair(Utf8ToWide(a->name()), KEXTree()))->second.data() =
                    Utf8ToWide(std::string_view(a->value(), a->value_size()));
            }
        }
        for (rx::xml_node<char>* child = node->first_node(); child; child = child->next_sibling()) {
            ReadWidenedNode(child, element);
        }
        break;
    }
    case rx::node_data:
    case rx::node_cdata:
        tree.data() += Utf8ToWide(std::string_view(node->value(), node->value_size()));
        break;
    case rx::node_comment:
        tree.push_back(std::make_pair(kXmlComment,
                                      KEXTree(Utf8ToWide(std::string_view(node->value(), node->value_size())))));
        break;
    default:
        break;
    }
}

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
    if (NestsDeeperThan(bytes, kMaxXmlFileNesting)) {
        throw std::runtime_error("xml file error");
    }
    namespace rx = boost::property_tree::detail::rapidxml;
    if (ParsesAlikeAsBytes(bytes)) {
        // Parsed as UTF-8 in place, each name and text widened on its own: a wide copy of the whole document
        // would be four times its size in fresh memory.
        bytes.push_back('\0');
        try {
            rx::xml_document<char> document;
            document.parse<rx::parse_comment_nodes>(bytes.data());
            KEXTree parsed;
            for (rx::xml_node<char>* child = document.first_node(); child; child = child->next_sibling()) {
                ReadWidenedNode(child, parsed);
            }
            tree.swap(parsed);
        } catch (rx::parse_error& e) {
            const long line = static_cast<long>(std::count(bytes.data(), e.where<char>(), '\n') + 1);
            throw boost::property_tree::xml_parser::xml_parser_error(e.what(), std::string(), line);
        }
        return;
    }
    // read_xml's own steps on the text in place: its stream form would copy the whole document twice more, once
    // into the stream and once again character by character.
    std::wstring text = Utf8ToWide(bytes);
    std::string().swap(bytes);
    try {
        rx::xml_document<wchar_t> document;
        document.parse<rx::parse_comment_nodes>(text.data());
        KEXTree parsed;
        for (rx::xml_node<wchar_t>* child = document.first_node(); child; child = child->next_sibling()) {
            boost::property_tree::xml_parser::read_xml_node(child, parsed, 0);
        }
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
