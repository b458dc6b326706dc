// Writes the built-in English table as a language file, so that the install ships languageEN.ini and the English
// texts can be read, and translated, like every other language.
#pragma once

#include <filesystem>

// The file is UTF-16LE with a byte-order mark and CRLF line ends. Line breaks inside a text become the "\n"
// escape (a carriage return too: the file format has no escape for it), and a text with blanks at either end or
// enclosed in quotes is written in quotes so that reading gives it back unchanged. False, leaving any existing
// file as it was, when the file cannot be written or a text cannot be expressed in the format.
bool WriteBuiltInLanguageFile(const std::filesystem::path& target);
