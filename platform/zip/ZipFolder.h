// Moving between a zip archive and a folder tree: the operations every package converter builds on.
// They return the integer codes of ZipTypes.h and throw nothing.
#pragma once

#include "platform/zip/ZipReader.h"
#include "platform/zip/ZipWriter.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::zip {

inline constexpr int kEntryKindFolder = 4;
inline constexpr int kEntryKindFile = 8;

// What one package may cost to extract. The sizes are those the central directory declares: the reader never
// hands out more of an entry than its declared size, so the declared sum bounds what is written.
struct ExtractionBudget {
    std::uint64_t bytes = std::uint64_t{1} << 30;
    std::uint64_t entries = 65536;
    // Declared size against stored size, for entries above ratioFloor bytes: deflate cannot reach 1100.
    std::uint64_t ratio = 1100;
    std::uint64_t ratioFloor = 1 << 20;
};

// kZipOk when the whole archive fits `budget` and no two entries share stored data (an entry is stored once, so
// entries on the same or overlapping data multiply what one stream costs); else kZipBadZipFile. Only the
// directory and each local header are read. The reader is left on its first entry.
int CheckExtractionBudget(ZipReader& archive, const ExtractionBudget& budget = {});

// Extracts every entry, in archive order, below `targetFolder`, replacing files that exist. `password` may be
// null (entries are read without decryption). Stops at the first failing entry; what was extracted stays.
// A name that would land outside the target folder (by "..", a root, a drive or a symbolic link) is refused with
// kZipInternalError before anything of it is written. An archive over the default ExtractionBudget, or with entries
// on shared data, is refused with kZipBadZipFile before anything is written.
int unzipToFolder(const std::filesystem::path& archive, const std::filesystem::path& targetFolder,
                  const char* password);

// unzipToFolder with the entries spread over up to `workers` threads, each reading the archive on its own: the same
// files and the same result, the code of the first failing entry in archive order, but entries after a failing
// one may be extracted too. An archive whose entries do not all land on distinct paths is extracted in turn.
int unzipToFolderInParallel(const std::filesystem::path& archive, const std::filesystem::path& targetFolder,
                            const char* password, unsigned workers);

// Extracts the reader's current entry.
int extractCurrentEntry(ZipReader& archive, const std::filesystem::path& targetFolder, const char* password);

// Walks `rootFolder`/`relativeFolder` (relative folder empty, or ending in "/") in name order and adds every file,
// and with `folderEntries` every folder, to `archive` (null: only counts). Names starting with "." are skipped at
// every depth. `counter` (may be null) counts the relative folder itself and every file.
int addFolderToZip(const std::filesystem::path& rootFolder, std::string_view relativeFolder, ZipWriter* archive,
                   int* counter, bool folderEntries, int level, const char* password = nullptr);

// Adds one entry: kind kEntryKindFolder (no data) or kEntryKindFile (the file's bytes). `entryName` is UTF-8.
int addFileToZip(ZipWriter* archive, const std::filesystem::path& fullPath, std::string_view entryName, int kind,
                 int level, const char* password = nullptr);

// DOS date and time (date << 16 | time) of a local time, and back; years before 1980 clamp to 1980-01-01.
std::uint32_t TimeToDosDate(std::time_t t);
std::time_t DosDateToTime(std::uint32_t dosDate);

} // namespace platform::zip
