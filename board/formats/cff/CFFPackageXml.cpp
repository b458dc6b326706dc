/*
 * Serializes a property tree into the package XML text by hand. CFFPackageXmlText walks the
 * top-level element keys and AppendElement recurses, writing "<xmlattr>" children as escaped
 * attributes, skipping comment and text keys, and writing a node's own data before its child
 * elements. A node named "CDATA" gets marker text from CDATAMarkerText instead of escaping, and
 * ReplaceCDATAMarkers turns the markers into real CDATA delimiters; WriteCFFPackageXml writes the
 * text with the markers still in place. IsXmlChar drops characters XML 1.0 cannot hold at every
 * point where text is written.
 */
#include "board/formats/cff/CFFPackageXml.h"

#include "platform/base/StrConv.h"

#include <boost/algorithm/string/replace.hpp>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace {

const std::wstring kAttr = L"<xmlattr>";
const std::wstring kCDATA = L"CDATA";
// Ends the current CDATA section and opens the next one.
const std::wstring kSectionBreak = L"]]><![CDATA[";

// With attribute set, quotes, tabs and newlines are also written as references, e.g. a"b followed
// by a tab gives a&quot;b&#9;.
void AppendEscaped(std::wstring& out, const std::wstring& text, bool attribute)
{
    for (const wchar_t c : text) {
        if (!IsXmlChar(c)) {
            continue;
        }
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += attribute ? L"&quot;" : L"\"";
            break;
        // Attribute values would lose these to blanks when read back.
        case L'\t':
            out += attribute ? L"&#9;" : L"\t";
            break;
        case L'\n':
            out += attribute ? L"&#10;" : L"\n";
            break;
        // Escaped in text as well, since a parser turns a raw carriage return or CR LF pair into a
        // line feed.
        case L'\r':
            out += L"&#13;";
            break;
        default:
            out += c;
        }
    }
}

// Attributes, comments and text nodes are tree keys but not elements.
bool IsElementKey(const std::wstring& key)
{
    return key != kAttr && key != L"<xmlcomment>" && key != L"<xmltext>";
}

void AppendElement(std::wstring& out, const std::wstring& name, const KEXTree& node)
{
    out += L'<';
    out += name;
    const auto attrs = node.find(kAttr);
    // Attributes keep the tree's order; their names are written unescaped.
    if (attrs != node.not_found()) {
        for (const auto& attr : attrs->second) {
            out += L' ';
            out += attr.first;
            out += L"=\"";
            AppendEscaped(out, attr.second.data(), true);
            out += L'"';
        }
    }
    if (name == kCDATA) {
        // "<CDATA>" and "</CDATA>" are the markers that the rewrite turns into the section's delimiters.
        out += L'>';
        // The text is not entity-escaped, because the markers become CDATA delimiters; any "]]>"
        // or marker string inside has already been split.
        out += CDATAMarkerText(node.data());
        out += L"</CDATA>";
        return;
    }
    // Only element children count, so a node with attributes but no data and no elements is
    // written self-closed, e.g. <a x="1"/>.
    bool hasChildren = false;
    for (const auto& child : node) {
        if (IsElementKey(child.first)) {
            hasChildren = true;
            break;
        }
    }
    if (!hasChildren && node.data().empty()) {
        out += L"/>";
        return;
    }
    out += L'>';
    // The node's own text is written before any of its child elements.
    AppendEscaped(out, node.data(), false);
    for (const auto& child : node) {
        if (IsElementKey(child.first)) {
            AppendElement(out, child.first, child.second);
        }
    }
    out += L"</";
    out += name;
    out += L'>';
}

} // namespace

bool IsXmlChar(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    // Checks the value against each XML 1.0 Char range; 0xD800 to 0xDFFF, 0xFFFE and 0xFFFF all
    // fail.
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

std::wstring CDATAMarkerText(const std::wstring& text)
{
    static const std::wstring kEnd = L"]]>";
    static const std::wstring kOpen = L"<CDATA>";
    static const std::wstring kClose = L"</CDATA>";
    std::wstring out;
    out.reserve(text.size());
    std::wstring clean;
    clean.reserve(text.size());
    for (const wchar_t c : text) {
        if (IsXmlChar(c)) {
            clean += c;
        }
    }
    // At each position at most one of the three strings can match, checked in the listed order.
    for (size_t i = 0; i < clean.size();) {
        // Each of these is cut before its last character, so neither the parser nor the marker rewrite sees it.
        const std::wstring* found = nullptr;
        for (const std::wstring* candidate : {&kEnd, &kOpen, &kClose}) {
            if (clean.compare(i, candidate->size(), *candidate) == 0) {
                found = candidate;
                break;
            }
        }
        // For "a]]>b" the output is "a]]]]><![CDATA[>b"; once the markers are rewritten, the first
        // section ends after "a]]" and the next starts with ">b", so a reader gets "a]]>b" back.
        if (found) {
            out.append(*found, 0, found->size() - 1);
            out += kSectionBreak;
            out += L'>';
            i += found->size();
        } else {
            out += clean[i];
            ++i;
        }
    }
    return out;
}

std::string ReplaceCDATAMarkers(std::string text)
{
    // Every occurrence in the whole text is replaced, openers before closers.
    boost::algorithm::replace_all(text, "<CDATA>", "<![CDATA[");
    boost::algorithm::replace_all(text, "</CDATA>", "]]>");
    return text;
}

std::wstring CFFPackageXmlText(const KEXTree& tree)
{
    // Only top-level element keys are written; a tree with none yields just the declaration line.
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    for (const auto& child : tree) {
        if (IsElementKey(child.first)) {
            AppendElement(text, child.first, child.second);
        }
    }
    return text;
}

void WriteCFFPackageXml(const std::filesystem::path& path, const KEXTree& tree)
{
    // Converted to UTF-8 to match the declared encoding.
    const std::string bytes = WideToUtf8(CFFPackageXmlText(tree));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush show up in the stream state, so an incomplete
    // write throws.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}
