// Base64 with the standard alphabet and padding, as the rich-text value and the document XML store binary data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One line, no line breaks; no bytes give an empty text.
std::string Base64Encode(const void* data, size_t size);
std::wstring Base64EncodeW(const void* data, size_t size);

// Accepts what the system's own decoder accepts: blanks, tabs and line breaks anywhere are skipped, the padding
// may be left out. Any other character outside the alphabet, padding before the end or a dangling sixth of a
// byte makes the whole text undecodable: the result is false and `out` is left empty.
bool Base64Decode(std::string_view text, std::vector<unsigned char>& out);
bool Base64Decode(std::wstring_view text, std::vector<unsigned char>& out);
