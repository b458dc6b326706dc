// Native XML files on disk: UTF-8 bytes (a byte-order mark is skipped) to and from wide property trees.
#pragma once

#include "board/engine/ConvertHelpers.h"

#include <boost/filesystem/path.hpp>
#include <string>
#include <vector>

// Elements nested deeper than this end the parse with an error: the reader keeps its open elements in a list,
// so no file makes it recurse, and no tree it gives is deeper than this for later walks that do.
constexpr int kMaxXmlFileNesting = 256;

// Reads and parses the file. Throws boost::property_tree::xml_parser_error ("read error" or a parse error), or
// std::runtime_error "xml file error" for nesting deeper than kMaxXmlFileNesting.
void ReadXmlFile(const boost::filesystem::path& path, KEXTree& tree);
// The same for the file's bytes.
void ReadXmlText(std::string bytes, KEXTree& tree);
// Reads a file from another program once: std::runtime_error "xml file error" when it cannot be read or has no
// XML declaration (checkXmlText), else parsed as ReadXmlFile does.
void ReadDeclaredXmlFile(const boost::filesystem::path& path, KEXTree& tree);
// Writes the declaration with encoding "utf-8", a line break and then the whole tree on one line. Throws
// std::runtime_error when the file cannot be written completely.
void WriteXmlFile(const boost::filesystem::path& path, const KEXTree& tree);
// One element with everything below it, as WriteXmlFile puts it, at the end of `out`.
void AppendXmlElement(std::string& out, const std::wstring& name, const KEXTree& element);
// WriteXmlFile of a tree holding only the element `name` whose last children are `parts`, each an element as
// AppendXmlElement writes it: elements written apart (on several threads) make one file.
void WriteXmlFile(const boost::filesystem::path& path, const std::wstring& name, const KEXTree& element,
                  const std::vector<std::string>& parts);
