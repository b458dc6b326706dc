/*
 * Runs the kwfconv command: checks the arguments, picks the legacy code page, and hands input,
 * output and password to a PageConverter, turning every outcome into an exit code. The code page
 * comes from KWFCONV_CODEPAGE, or else from the locale variables through a language table. It is
 * probed by converting one character and is set for the zip layer before any conversion starts.
 * The password comes from the argument or, for "-", from one line of the password input.
 */
#include "kwfconv/CommandLine.h"

#include "kwfconv/ExitCodes.h"
#include "kwfconv/PageConverter.h"
#include "platform/base/StrConv.h"
#include "platform/zip/ZipTypes.h"

#include <cstdlib>
#include <exception>
#include <string_view>

namespace kwfconv {

namespace {

// A password line longer than this many bytes is refused rather than truncated.
constexpr std::size_t kMaxPasswordBytes = 64 * 1024;

// The Windows ANSI code page that a user of this language had: legacy packages carry their names and were
// encrypted with passwords in it.
const char* AnsiCodePageOf(std::string_view language, std::string_view territory)
{
    struct Row {
        const char* languages; // blank-separated
        const char* codePage;
    };
    static const Row kRows[] = {
        {"ja", "CP932"},
        {"ko", "CP949"},
        {"th", "CP874"},
        {"vi", "CP1258"},
        {"el", "CP1253"},
        {"tr az", "CP1254"},
        {"he", "CP1255"},
        {"ar fa ur", "CP1256"},
        {"et lv lt", "CP1257"},
        {"cs pl hu ro hr sk sl sq bs", "CP1250"},
        {"ru uk be bg mk sr kk ky tt mn", "CP1251"},
    };
    if (language == "zh")
        return (territory == "TW" || territory == "HK" || territory == "MO") ? "CP950" : "CP936";
    // Each row's list is split at blanks and compared word by word. For "az", the word "tr" fails,
    // the list shrinks to "az" and matches, giving CP1254. An empty language never equals a word
    // and falls through to CP1252.
    for (const Row& row : kRows) {
        for (std::string_view list = row.languages; !list.empty();) {
            const std::size_t blank = list.find(' ');
            if (list.substr(0, blank) == language)
                return row.codePage;
            list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
        }
    }
    return "CP1252";
}

bool ReadPasswordLine(std::FILE* input, std::wstring& password)
{
    if (!input)
        return false;
    std::string bytes;
    // Reading stops at the first newline or at end of input, so an empty input gives an empty
    // password and true. The 65537th byte of a line makes the call fail.
    for (int c; (c = std::fgetc(input)) != EOF && c != '\n';) {
        if (bytes.size() >= kMaxPasswordBytes)
            return false;
        bytes.push_back(static_cast<char>(c));
    }
    if (std::ferror(input))
        return false;
    // A carriage return left by a CRLF line ending is dropped.
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    password = Utf8ToWide(bytes);
    return true;
}

} // namespace

std::string ChooseLegacyCodePage()
{
    // A non-empty override wins over the locale; an empty one is treated as unset.
    if (const char* setting = std::getenv("KWFCONV_CODEPAGE"); setting && *setting)
        return setting;
    std::string_view locale;
    // The first non-empty variable is used, in POSIX precedence order.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) {
            locale = value;
            break;
        }
    }
    // language[_territory][.codeset][@modifier]
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    std::string_view territory;
    // "zh_TW.Big5" gives language "zh" and territory "TW", hence CP950. With no locale at all both
    // are empty and the result is CP1252.
    if (const std::size_t underscore = locale.find('_'); underscore != std::string_view::npos) {
        territory = locale.substr(underscore + 1);
        territory = territory.substr(0, territory.find_first_of(".@"));
    }
    return AnsiCodePageOf(language, territory);
}

int RunKwfConv(const std::vector<std::string>& args, std::FILE* passwordInput, std::FILE* messages)
{
    if (args.size() != 2 && args.size() != 3)
        return kArgumentCount;

    const std::string codePage = ChooseLegacyCodePage();
    // A code page name the converter cannot use throws here, so it gets its own exit code before
    // anything is read or written.
    try {
        WideToCodePage(L"A", codePage.c_str());
    } catch (const std::exception&) {
        return kUnknownCodePage;
    }
    platform::zip::SetLegacyCodePage(codePage.c_str());

    const std::wstring input = Utf8ToWide(args[0]);
    const std::wstring output = Utf8ToWide(args[1]);
    // The last dot of the whole path is taken, so a dot in a folder name also counts. The
    // extension itself is only checked after the password is handled.
    const std::size_t dot = input.rfind(L'.');
    if (dot == std::wstring::npos)
        return kInputWithoutDot;

    try {
        PageConverter converter;
        std::string password;
        if (args.size() == 3) {
            std::wstring typed;
            if (args[2] == "-") {
                if (!ReadPasswordLine(passwordInput, typed))
                    return kPasswordUnreadable;
            } else {
                typed = Utf8ToWide(args[2]);
            }
            password = converter.WideToNarrow(typed);
            // A non-empty password that converts to nothing is not fatal: conversion goes on
            // without it after a note.
            if (!typed.empty() && password.empty() && messages) {
                std::fprintf(messages, "kwfconv: the password cannot be written in code page %s; going on without it\n",
                             codePage.c_str());
            }
        }
        // The comparison is case-sensitive, so a path ending in ".KWF" is refused.
        if (input.compare(dot, std::wstring::npos, L".kwf") != 0)
            return kInputNotKwf;
        return converter.ConvertKwfFile(input, output, password);
    } catch (const std::exception& e) {
        if (messages)
            std::fprintf(messages, "kwfconv: %s\n", e.what());
        return kUnexpectedError;
    }
}

std::string HelpText()
{
    return "Usage: kwfconv <input.kwf> <output.kwf2> [password | -]\n"
           "\n"
           "Converts one legacy .kwf package into .kwf2 packages of at most 20 pages each. With up to 20 pages the\n"
           "package is written to <output.kwf2>; with more, to <output>_1.kwf2, <output>_2.kwf2, ... beside it.\n"
           "Each package is written under a temporary name in that folder and renamed when it is complete.\n"
           "\n"
           "password  the password of an encrypted package. \"-\" reads it from the first line of standard input,\n"
           "          which keeps it off the command line where other users can see it.\n"
           "\n"
           "KWFCONV_CODEPAGE  the legacy code page (an iconv name such as CP932, CP949 or CP1252) of entry names,\n"
           "          image names and passwords. Unset, it is the Windows ANSI code page of the user's language\n"
           "          taken from LC_ALL, LC_CTYPE or LANG (ja: CP932, ko: CP949, zh: CP936 or CP950, ...), and\n"
           "          CP1252 for any other language.\n"
           "\n"
           "Work files go to a fresh private folder under $XDG_RUNTIME_DIR or the temporary folder, removed at the\n"
           "end; the current directory is not used.\n"
           "\n"
           "Result: the last line on standard output is \"KWFCONV-RESULT: <code>\" with the full signed code; the\n"
           "exit status carries the code as this table gives it:\n"
           "\n" +
           ExitCodeTable();
}

} // namespace kwfconv
