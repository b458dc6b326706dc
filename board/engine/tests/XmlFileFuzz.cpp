// libFuzzer target for the XML reader every content file of a package goes through (.slw, .iwb, .kwf, .kwf2 pages):
// any bytes give a tree no deeper than the nesting limit, or one of the reader's two errors; nothing else.
#include "board/engine/XmlFile.h"

#include <boost/property_tree/xml_parser.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KEXTree tree;
    try {
        ReadXmlText(std::string(reinterpret_cast<const char*>(data), size), tree);
    } catch (const boost::property_tree::xml_parser_error&) {
        return 0;
    } catch (const std::runtime_error&) {
        return 0;
    }
    // Walked without recursion: the depth is the reader's promise.
    std::vector<std::pair<const KEXTree*, int>> pending{{&tree, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > kMaxXmlFileNesting + 2)
            __builtin_trap();
        for (const auto& child : *node)
            pending.emplace_back(&child.second, depth + 1);
    }
    return 0;
}
