// KWFConv's outcome: the number of .kwf2 packages written, or a negative code naming the first failure. The full
// signed code is printed on standard output; the process exit status, which holds only 8 bits, carries a fixed
// distinct value per code.
#pragma once

#include <string>

namespace kwfconv {

enum KwfConvExitCode : int {
    kInputExtension = -10,         // the path extension of input is not ".kwf"
    kOutputExtension = -11,        // the path extension of output is not ".kwf2"
    kArgumentCount = -50,          // fewer than two or more than three arguments
    kInputWithoutDot = -51,        // input contains no "."
    kInputNotKwf = -52,            // the text of input after its last "." is not exactly ".kwf"
    kUnknownCodePage = -53,        // KWFCONV_CODEPAGE names a code page this system cannot convert
    kWorkFolderUnavailable = -102, // the private work folder could not be created
    kInputMissing = -103,
    kOutputFolderMissing = -104, // the folder of output does not exist, or output has no folder part
    kNoPages = -105,             // no ".svg" entry at the top level of the package
    kConvertFolderFailed = -106,
    kPageConversionFailed = -107,
    kOutputFolderDenied = -108,
    kWorkFolderListing = -109,  // the extracted package could not be listed
    kPasswordUnreadable = -110, // "-" was given and no password could be read from standard input
    kUnexpectedError = -111,

    // Reading the .kwf package.
    kExtractArguments = -200,
    kNotAZip = -201,
    kEntryInfo = -202,
    kPasswordMissing = -203,
    kEntryDataError = -204, // also what a wrong password gives
    kPasswordNotNeeded = -205,
    kEntryOpen = -206,
    kEntryTargetWrite = -207,
    kEntryRead = -208,
    kEncryptedEntryOpen = -209,
    kEntryNameUnconvertible = -210,
    kEntryNameUnsafe = -211, // absolute, drive- or root-prefixed, "..", or leading out of the work folder
    kExtractFolderFailed = -212,

    // Writing a .kwf2 package.
    kWriteArguments = -300,
    kSourceMissing = -301,
    kSourceDenied = -302,
    kSourceFileOpen = -303,
    kPackageCreate = -304,
    kEntryStart = -305,
    kSourceRead = -306,
    kEntryWrite = -307, // writing, compressing or finishing the package failed
    kFileNameUnconvertible = -308,
};

// The exit status for a code: 1..127 packages as they are (127 also stands for more); every failure a value of
// its own from 130 up; 255 for a code that is not in the table.
int ExitStatusFor(int code);

// What a failure code means, for the message on standard error; "" for success and unknown codes.
const char* ExitCodeMeaning(int code);

// One line per code: "<code> <status> <meaning>", as --help shows it.
std::string ExitCodeTable();

// The line KWFConverter reads: "KWFCONV-RESULT: <signed code>".
std::string ResultLine(int code);

} // namespace kwfconv
