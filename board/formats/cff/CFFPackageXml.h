// The package document file of an .iwb save. The text of a span stands in an element named "CDATA"; the
// writer puts its raw text between "<CDATA>" and "</CDATA>" markers, made so that the later marker rewrite
// turns each into one or more CDATA sections that read back as exactly that text (nothing entity-escaped).
#pragma once

#include "board/engine/ConvertHelpers.h"

#include <filesystem>
#include <string>

// Writes the declaration (version "1.0", encoding "utf-8"), a line break and the whole tree on one line, as
// UTF-8. Attributes come from the "<xmlattr>" children in order; characters that XML 1.0 cannot hold are
// left out everywhere. Throws std::runtime_error when the file cannot be written completely.
void WriteCFFPackageXml(const std::filesystem::path& path, const KEXTree& tree);
// The text that WriteCFFPackageXml writes.
std::wstring CFFPackageXmlText(const KEXTree& tree);

// The text between the markers of a "CDATA" element: characters XML 1.0 cannot hold dropped, and every "]]>",
// "<CDATA>" and "</CDATA>" split over two CDATA sections.
std::wstring CDATAMarkerText(const std::wstring& text);

// The marker rewrite: every "<CDATA>" becomes "<![CDATA[", then every "</CDATA>" becomes "]]>".
std::string ReplaceCDATAMarkers(std::string text);

// True for the characters of the XML 1.0 Char production.
bool IsXmlChar(wchar_t c);
