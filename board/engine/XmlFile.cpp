#include "board/engine/XmlFile.h"

#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"

#include <boost/property_tree/xml_parser.hpp>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// The parser descends once per element level; files from other programs could nest deep enough to exhaust the
// stack, so nesting is measured on the bytes first.
constexpr int kMaxXmlNesting = 256;

bool NestsDeeperThan(const std::string& bytes, int limit)
{
    int depth = 0;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] != '<') {
            continue;
        }
        if (bytes.compare(i, 4, "<!--") == 0) {
            const size_t end = bytes.find("-->", i + 4);
            if (end == std::string::npos) {
                return false;
            }
            i = end + 2;
        } else if (bytes.compare(i, 9, "<![CDATA[") == 0) {
            const size_t end = bytes.find("]]>", i + 9);
            if (end == std::string::npos) {
                return false;
            }
            i = end + 2;
        } else if (i + 1 < n && (bytes[i + 1] == '?' || bytes[i + 1] == '!')) {
            const size_t end = bytes.find('>', i + 2);
            if (end == std::string::npos) {
                return false;
            }
            i = end;
        } else if (i + 1 < n && bytes[i + 1] == '/') {
            --depth;
        } else {
            // A start tag: find its end past quoted attribute values, which may hold '>'.
            size_t j = i + 1;
            char quote = 0;
            for (; j < n; ++j) {
                if (quote) {
                    quote = bytes[j] == quote ? 0 : quote;
                } else if (bytes[j] == '"' || bytes[j] == '\'') {
                    quote = bytes[j];
                } else if (bytes[j] == '>') {
                    break;
                }
            }
            if (j >= n) {
                return false;
            }
            if (bytes[j - 1] != '/' && ++depth > limit) {
                return true;
            }
            i = j;
        }
    }
    return false;
}

} // namespace

void ReadXmlFile(const boost::filesystem::path& path, KEXTree& tree)
{
    std::ifstream in(path.string(), std::ios::binary);
    if (!in) {
        throw boost::property_tree::xml_parser_error("read error", path.string(), 0);
    }
    ReadXmlText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), tree);
}

void ReadXmlText(std::string bytes, KEXTree& tree)
{
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    if (NestsDeeperThan(bytes, kMaxXmlNesting)) {
        throw std::runtime_error("xml file error");
    }
    std::wistringstream text(Utf8ToWide(bytes));
    KEXTree parsed;
    boost::property_tree::read_xml(text, parsed);
    tree.swap(parsed);
}

void WriteXmlFile(const boost::filesystem::path& path, const KEXTree& tree)
{
    std::wostringstream text;
    boost::property_tree::write_xml(text, tree,
                                    boost::property_tree::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
    const std::string bytes = WideToUtf8(text.str());
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    // Test seam: a write that meets a full disk stops half-way.
    const bool shortWrite = platform::fault::ShouldFail("write-xml-file");
    out.write(bytes.data(), static_cast<std::streamsize>(shortWrite ? bytes.size() / 2 : bytes.size()));
    out.close();
    if (!out || shortWrite) {
        throw std::runtime_error("cannot write " + path.string());
    }
}
