#include "board/engine/XmlFile.h"

#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"

#include <boost/property_tree/xml_parser.hpp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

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
    if (NestsDeeperThan(bytes, kMaxXmlFileNesting)) {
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
