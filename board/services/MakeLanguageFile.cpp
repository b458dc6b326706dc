// Build step: writes the English language file from the built-in table.
#include "board/services/LanguageFileWriter.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    // Exit codes are 2 for a wrong argument count, 1 when the file could not be written, and 0 on
    // success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <languageEN.ini>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path target = argv[1];
    std::error_code ec;
    // A folder creation error goes into ec and is ignored; a folder that is still missing then
    // shows up as a write failure.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    if (!WriteBuiltInLanguageFile(target)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], target.c_str());
        return 1;
    }
    return 0;
}
