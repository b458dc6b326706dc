// Number text that never depends on the user's locale: what is written into files reads back anywhere.
#pragma once

#include <string>
#include <string_view>

// printf-style formatting of one double in the C locale, e.g. FormatDouble(1.5, "%.2f") == "1.50".
std::string FormatDouble(double value, const char* printfFormat);
std::wstring FormatDoubleW(double value, const char* printfFormat);

// strtod semantics in the C locale. With consumed == nullptr the whole text must be a number;
// otherwise a leading number is accepted and its length reported.
bool ParseDouble(std::string_view text, double& out, size_t* consumed = nullptr);
bool ParseDouble(std::wstring_view text, double& out, size_t* consumed = nullptr);
// Decimal integer with an optional sign; the whole text must be the number.
bool ParseInt(std::string_view text, long long& out);
bool ParseInt(std::wstring_view text, long long& out);
