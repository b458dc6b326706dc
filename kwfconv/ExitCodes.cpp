/*
 * Maps KWFConv's signed outcome codes to process exit statuses and to readable meanings, all from
 * the single table kRows, and renders that table for help text. ExitStatusFor and ExitCodeMeaning
 * do the same linear search over kRows. Their fallbacks differ: a code that is not in the table
 * gets status 255 from one and the empty string from the other. Positive codes are package counts
 * and never reach the table.
 */
#include "kwfconv/ExitCodes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace kwfconv {

namespace {

// One row of the outcome table. Every code and every status in kRows is distinct, so the lookup
// finds at most one match and no two failures share an exit status.
struct CodeRow {
    int code;
    int status;
    const char* meaning;
};

// Failures keep their family in the status: -1x -> 13x, -5x -> 14x, -1xx -> 15x/16x, -2xx -> 2xx, -3xx -> 23x.
constexpr CodeRow kRows[] = {
    {kInputExtension, 130, "the path extension of input is not .kwf"},
    {kOutputExtension, 131, "the path extension of output is not .kwf2"},
    {kArgumentCount, 140, "fewer than two or more than three arguments"},
    {kInputWithoutDot, 141, "input contains no '.'"},
    {kInputNotKwf, 142, "the text of input after its last '.' is not exactly .kwf"},
    {kUnknownCodePage, 143, "KWFCONV_CODEPAGE names a code page this system cannot convert"},
    {kWorkFolderUnavailable, 152, "the private work folder could not be created"},
    {kInputMissing, 153, "input does not exist"},
    {kOutputFolderMissing, 154, "the folder of output does not exist, or output has no folder part"},
    {kNoPages, 155, "the package holds no page (no .svg entry at its top level)"},
    {kConvertFolderFailed, 156, "a convert folder could not be created"},
    {kPageConversionFailed, 157, "a page of a batch could not be converted"},
    {kOutputFolderDenied, 158, "the folder of output is not readable and writable"},
    {kWorkFolderListing, 159, "the extracted package could not be listed"},
    {kPasswordUnreadable, 160, "no password could be read from standard input"},
    {kUnexpectedError, 161, "an unexpected error ended the run"},
    {kExtractArguments, 200, "package path or work folder empty"},
    {kNotAZip, 201, "input cannot be opened as a zip archive"},
    {kEntryInfo, 202, "an entry's information cannot be read"},
    {kPasswordMissing, 203, "an entry is encrypted and no password was given"},
    {kEntryDataError, 204, "data error while reading an entry (also a wrong password)"},
    {kPasswordNotNeeded, 205, "a password was given but an entry is not encrypted"},
    {kEntryOpen, 206, "an unencrypted entry cannot be opened"},
    {kEntryTargetWrite, 207, "an entry's file cannot be created or written"},
    {kEntryRead, 208, "any other error while reading an entry (damaged data, CRC mismatch)"},
    {kEncryptedEntryOpen, 209, "an encrypted entry cannot be opened with the given password"},
    {kEntryNameUnconvertible, 210, "an entry name cannot be read in the legacy code page"},
    {kEntryNameUnsafe, 211, "an entry name is absolute, has a drive or root prefix, or contains '..'"},
    {kExtractFolderFailed, 212, "a folder of the package cannot be created"},
    {kWriteArguments, 230, "convert folder or package path empty"},
    {kSourceMissing, 231, "the convert folder does not exist"},
    {kSourceDenied, 232, "listing the convert folder was refused"},
    {kSourceFileOpen, 233, "a converted file cannot be opened for reading"},
    {kPackageCreate, 234, "the .kwf2 package cannot be created or put in place"},
    {kEntryStart, 235, "an entry cannot be started in the package"},
    {kSourceRead, 236, "reading a converted file failed"},
    {kEntryWrite, 237, "writing, compressing or finishing the package failed"},
    {kFileNameUnconvertible, 238, "a file name cannot be written in the legacy code page"},
};

} // namespace

int ExitStatusFor(int code)
{
    // A package count passes through unchanged up to 127, so 3 gives 3 and 200 gives 127. Zero is
    // not a count here: it falls through to the lookup, finds no row and gives 255.
    if (code >= 1)
        return std::min(code, 127);
    // Example: kNotAZip (-201) matches the row holding status 201.
    const auto row = std::find_if(std::begin(kRows), std::end(kRows), [&](const CodeRow& r) { return r.code == code; });
    return row != std::end(kRows) ? row->status : 255;
}

const char* ExitCodeMeaning(int code)
{
    const auto row = std::find_if(std::begin(kRows), std::end(kRows), [&](const CodeRow& r) { return r.code == code; });
    return row != std::end(kRows) ? row->meaning : "";
}

std::string ExitCodeTable()
{
    std::string table =
        "    code  status  meaning\n       n       n  success: n .kwf2 packages written (status 127 for 127 or more)\n";
    for (const CodeRow& r : kRows) {
        // The longest meaning plus the fixed columns stays well under 160 characters. snprintf
        // would cut off a longer line rather than write past the buffer.
        char line[160];
        // %4d right-aligns codes of up to four characters, such as -201, under the "code" heading.
        // %3d does the same for the status.
        std::snprintf(line, sizeof line, "    %4d     %3d  %s\n", r.code, r.status, r.meaning);
        table += line;
    }
    // This row stands for the 255 fallback in ExitStatusFor.
    table += "       -     255  any other code\n";
    return table;
}

std::string ResultLine(int code)
{
    // Example: ResultLine(-201) gives "KWFCONV-RESULT: -201". The line carries the full signed
    // code, which the 8-bit exit status cannot hold.
    return "KWFCONV-RESULT: " + std::to_string(code);
}

} // namespace kwfconv
