#include "board/engine/XmlFile.h"

#include "platform/base/StrConv.h"

#include <boost/property_tree/xml_parser.hpp>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

void ReadXmlFile(const boost::filesystem::path& path, KEXTree& tree)
{
    std::ifstream in(path.string(), std::ios::binary);
    if (!in) {
        throw boost::property_tree::xml_parser_error("read error", path.string(), 0);
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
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
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}
