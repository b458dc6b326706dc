// Conversions between the wide text the product keeps in memory and the encodings found at its boundaries.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Invalid input never throws here: ill-formed UTF-8 becomes U+FFFD, unpaired surrogates likewise.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
std::u16string WideToUtf16(std::wstring_view wide);
std::wstring Utf16ToWide(std::u16string_view utf16);
// UTF-16LE byte strings, for layouts that fix a size in UTF-16 units (registry sizes, clipboard records).
std::string WideToUtf16LEBytes(std::wstring_view wide);
std::wstring Utf16LEBytesToWide(const void* data, size_t bytes);

// Legacy code pages through iconv; throw std::runtime_error when the charset is unknown or text cannot be mapped.
std::wstring CodePageToWide(std::string_view bytes, const char* iconvCharset);
std::string WideToCodePage(std::wstring_view wide, const char* iconvCharset);
std::wstring Latin1ToWide(std::string_view bytes);

// File names are UTF-8 on this system. Backslashes are left as they are.
std::filesystem::path WideToPath(std::wstring_view wide);
std::wstring PathToWide(const std::filesystem::path& path);
