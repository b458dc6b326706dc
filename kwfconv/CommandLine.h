// The command line of KWFConv: kwfconv <input.kwf> <output.kwf2> [password | -].
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kwfconv {

// Runs one conversion for the arguments after the program name and returns its signed code. A third argument "-"
// reads the password from the first line of `passwordInput`, so that it never stands on a command line that other
// users can read. Messages for people go to `messages`.
int RunKwfConv(const std::vector<std::string>& args, std::FILE* passwordInput, std::FILE* messages);

// The iconv name of the legacy code page of entry names, image names and passwords: KWFCONV_CODEPAGE when set,
// otherwise the Windows ANSI code page of the user's language (LC_ALL, LC_CTYPE, LANG), CP1252 by default.
std::string ChooseLegacyCodePage();

std::string HelpText();

} // namespace kwfconv
