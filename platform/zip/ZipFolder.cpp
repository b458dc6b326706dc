#include "platform/zip/ZipFolder.h"

#include "platform/base/FaultInjection.h"
#include "platform/base/SafePath.h"
#include "platform/base/StrConv.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform::zip {

namespace {

// Larger than the classic 8 KiB: fewer calls into the file system and zlib per entry.
constexpr std::size_t kBlock = 64 * 1024;

std::mutex g_codePageMutex;
std::string g_codePage = "CP1252";

// An output file descriptor that is closed on every path.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int Release()
    {
        const int rc = ::close(fd);
        fd = -1;
        return rc;
    }
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    if (platform::fault::ShouldFail("zip-extract-write")) {
        errno = ENOSPC;
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void SetModificationTime(const fs::path& path, std::uint32_t dosDate)
{
    // Linux keeps no settable creation time; the last-access time stays as it is.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = DosDateToTime(dosDate);
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

const char* LegacyCodePage()
{
    std::lock_guard lock(g_codePageMutex);
    return g_codePage.c_str();
}

void SetLegacyCodePage(const char* iconvCharset)
{
    std::lock_guard lock(g_codePageMutex);
    g_codePage = (iconvCharset && *iconvCharset) ? iconvCharset : "CP1252";
}

std::uint32_t TimeToDosDate(std::time_t t)
{
    struct tm tm {};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        return (1u << 5 | 1u) << 16; // 1980-01-01 00:00:00
    }
    const std::uint32_t date =
        static_cast<std::uint32_t>(((tm.tm_year - 80) & 0x7F) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    const std::uint32_t time = static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

std::time_t DosDateToTime(std::uint32_t dosDate)
{
    const std::uint32_t date = dosDate >> 16;
    const std::uint32_t time = dosDate & 0xFFFFu;
    struct tm tm {};
    tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((time & 0x1F) * 2);
    tm.tm_isdst = -1; // the stored time is local time
    // Entries may be extracted on several threads. mktime sets up the C library's time-zone state under a lock
    // of the library's own, which the thread checker cannot see; one call at a time keeps it out of doubt.
    static std::mutex timeZoneMutex;
    std::lock_guard lock(timeZoneMutex);
    return mktime(&tm);
}

int CheckExtractionBudget(ZipReader& archive, const ExtractionBudget& budget)
{
    const std::uint64_t n = archive.EntryCount();
    if (n > budget.entries) {
        return kZipBadZipFile;
    }
    if (n == 0) {
        return kZipOk;
    }
    // Stored data of the entries seen so far, by start: [start, end).
    std::map<std::uint64_t, std::uint64_t> spans;
    std::uint64_t total = 0;
    int rc = archive.GoToFirstEntry();
    for (std::uint64_t i = 1; i <= n && rc == kZipOk; ++i) {
        ZipEntryInfo info;
        std::uint64_t start = 0;
        rc = archive.GetEntryInfo(info);
        // A name that cannot be decoded still comes with its sizes; extraction reports it in its turn.
        if (rc == kZipOk || rc == kZipErrno) {
            rc = archive.GetEntryDataOffset(start);
        }
        if (rc != kZipOk) {
            break;
        }
        total += std::min(info.uncompressedSize, budget.bytes + 1);
        if (total > budget.bytes ||
            (info.uncompressedSize > budget.ratioFloor && info.uncompressedSize / budget.ratio > info.compressedSize)) {
            return kZipBadZipFile;
        }
        // An empty entry has no data to share.
        if (info.compressedSize > 0) {
            const std::uint64_t end = start + info.compressedSize;
            const auto after = spans.lower_bound(start);
            if ((after != spans.end() && after->first < end) ||
                (after != spans.begin() && std::prev(after)->second > start)) {
                return kZipBadZipFile;
            }
            spans.emplace(start, end);
        }
        if (i < n) {
            rc = archive.GoToNextEntry();
        }
    }
    // A directory or local header that cannot be read fails as extracting that entry would.
    const int first = archive.GoToFirstEntry();
    return rc != kZipOk ? rc : first;
}

int unzipToFolder(const fs::path& archive, const fs::path& targetFolder, const char* password)
{
    ZipReader reader;
    if (reader.Open(archive) != kZipOk) {
        return kZipBadZipFile;
    }
    if (const int budget = CheckExtractionBudget(reader); budget != kZipOk) {
        return budget;
    }
    const std::uint64_t n = reader.EntryCount();
    int rc = kZipOk;
    for (std::uint64_t i = 1; i <= n; ++i) {
        rc = extractCurrentEntry(reader, targetFolder, password);
        if (rc != kZipOk) {
            break;
        }
        if (i < n) {
            rc = reader.GoToNextEntry();
            if (rc != kZipOk) {
                break;
            }
        }
    }
    const int closeRc = reader.Close();
    return rc != kZipOk ? rc : closeRc;
}

int unzipToFolderInParallel(const fs::path& archive, const fs::path& targetFolder, const char* password,
                            unsigned workers)
{
    ZipReader reader;
    if (workers < 2 || reader.Open(archive) != kZipOk) {
        return unzipToFolder(archive, targetFolder, password);
    }
    if (const int budget = CheckExtractionBudget(reader); budget != kZipOk) {
        return budget;
    }
    // The listing decides: anything unusual (an unreadable directory, a refused name, two entries on one path)
    // takes the serial way, which reports it exactly.
    const std::uint64_t n = reader.EntryCount();
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(n));
    bool listed = true;
    for (std::uint64_t i = 1; i <= n && listed; ++i) {
        ZipEntryInfo info;
        fs::path outPath;
        listed = reader.GetEntryInfo(info) == kZipOk && SafeJoin(targetFolder, info.name, outPath) &&
                 (i == n || reader.GoToNextEntry() == kZipOk);
        paths.push_back(outPath.lexically_normal().string());
    }
    std::sort(paths.begin(), paths.end());
    if (!listed || std::adjacent_find(paths.begin(), paths.end()) != paths.end()) {
        reader.Close();
        return unzipToFolder(archive, targetFolder, password);
    }
    constexpr int kNotDone = 1; // no code of ZipTypes.h
    std::vector<int> results(static_cast<size_t>(n), kNotDone);
    std::atomic<std::uint64_t> next{0};
    // Each worker walks its own reader forward to the entries it takes; the numbers only grow.
    const auto work = [&] {
        ZipReader own;
        if (own.Open(archive) != kZipOk) {
            return; // the other workers take the entries
        }
        std::uint64_t at = 0;
        for (std::uint64_t i = next++; i < n; i = next++) {
            int rc = kZipOk;
            for (; at < i && rc == kZipOk; ++at) {
                rc = own.GoToNextEntry();
            }
            results[static_cast<size_t>(i)] = rc == kZipOk ? extractCurrentEntry(own, targetFolder, password) : kNotDone;
            if (rc != kZipOk) {
                break;
            }
        }
        own.Close();
    };
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers && w < n; ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    const int closeRc = reader.Close();
    // An entry no worker reached (their readers failed) has the whole archive extracted again in turn.
    for (const int rc : results) {
        if (rc == kNotDone) {
            return unzipToFolder(archive, targetFolder, password);
        }
        if (rc != kZipOk) {
            return rc;
        }
    }
    return closeRc;
}

int extractCurrentEntry(ZipReader& archive, const fs::path& targetFolder, const char* password)
{
    ZipEntryInfo info;
    int rc = archive.GetEntryInfo(info);
    if (rc != kZipOk) {
        return rc;
    }
    // Every name goes through the one safe join: "..", roots, drives and links out of the folder are refused.
    fs::path outPath;
    if (!SafeJoin(targetFolder, info.name, outPath)) {
        return kZipInternalError;
    }
    const bool isFolder = !info.name.empty() && (info.name.back() == L'/' || info.name.back() == L'\\');
    std::error_code ec;
    if (isFolder) {
        fs::create_directories(outPath, ec); // an existing folder is fine; other failures are not reported
        return kZipOk;
    }
    rc = archive.OpenEntry(password);
    if (rc != kZipOk) {
        archive.CloseEntry();
        return rc;
    }
    if (outPath.has_parent_path()) {
        fs::create_directories(outPath.parent_path(), ec);
    }
    Fd out;
    // O_NOFOLLOW: a link planted at the name after the check is not followed.
    out.fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out.fd < 0) {
        archive.CloseEntry();
        return kZipInternalError;
    }
    std::vector<char> buffer(kBlock);
    for (;;) {
        const int n = archive.ReadEntry(buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            archive.CloseEntry();
            return n;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAll(out.fd, buffer.data(), static_cast<std::size_t>(n))) {
            archive.CloseEntry();
            return kZipErrno;
        }
    }
    // A check-value mismatch found at close fails the entry: the file must not be taken for good.
    rc = archive.CloseEntry();
    if (out.Release() != 0 && rc == kZipOk) {
        rc = kZipErrno;
    }
    if (rc != kZipOk) {
        return rc;
    }
    SetModificationTime(outPath, info.dosDate);
    return kZipOk;
}

int addFileToZip(ZipWriter* archive, const fs::path& fullPath, std::string_view entryName, int kind, int level,
                 const char* password)
{
    if (!archive || !archive->IsOpen()) {
        return kZipParamError;
    }
    ZipEntryOptions options;
    options.level = level;
    options.password = password;
    if (kind == kEntryKindFile) {
        struct stat st {};
        if (::stat(fullPath.c_str(), &st) == 0) {
            options.dosDate = TimeToDosDate(st.st_mtime);
        }
    }
    // A folder entry carries no time.
    if (kind != kEntryKindFile) {
        options.dosDate = 0;
    }
    int rc = archive->OpenEntry(entryName, options);
    if (rc != kZipOk) {
        return rc;
    }
    if (kind == kEntryKindFile) {
        std::FILE* in = std::fopen(fullPath.c_str(), "rb");
        if (!in) {
            archive->CloseEntry();
            return kZipInternalError;
        }
        std::vector<char> buffer(kBlock);
        for (;;) {
            const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
            if (n < buffer.size() && std::ferror(in)) {
                rc = kZipErrno;
                break;
            }
            if (n > 0) {
                rc = archive->WriteEntry(buffer.data(), n);
                if (rc != kZipOk) {
                    break;
                }
            }
            if (n < buffer.size()) {
                break;
            }
        }
        std::fclose(in);
    }
    const int closeRc = archive->CloseEntry();
    return rc != kZipOk ? rc : closeRc;
}

int addFolderToZip(const fs::path& rootFolder, std::string_view relativeFolder, ZipWriter* archive, int* counter,
                   bool folderEntries, int level, const char* password)
{
    int rc = kZipOk;
    fs::path base = rootFolder;
    if (!relativeFolder.empty()) {
        base /= fs::path(std::string(relativeFolder));
        if (archive && folderEntries) {
            rc = addFileToZip(archive, base, relativeFolder, kEntryKindFolder, level, password);
        }
        if (counter) {
            ++*counter;
        }
        if (rc != kZipOk) {
            return rc;
        }
    }
    std::error_code ec;
    fs::directory_iterator it(base, ec);
    if (ec) {
        return rc;
    }
    struct Item {
        std::string name; // UTF-8
        bool folder;
    };
    std::vector<Item> items;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') {
            continue; // ".", "..", hidden files and folders
        }
        std::error_code typeEc;
        const bool folder = it->is_directory(typeEc);
        if (!folder && !it->is_regular_file(typeEc)) {
            continue;
        }
        items.push_back({std::move(name), folder});
    }
    // The file system's order is arbitrary; name order makes packages reproducible.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    for (const Item& item : items) {
        std::string entryName(relativeFolder);
        entryName += item.name;
        if (item.folder) {
            rc = addFolderToZip(rootFolder, entryName + "/", archive, counter, folderEntries, level, password);
        } else {
            if (archive) {
                rc = addFileToZip(archive, base / item.name, entryName, kEntryKindFile, level, password);
            }
            if (counter) {
                ++*counter;
            }
        }
        if (rc != kZipOk) {
            return rc;
        }
    }
    return rc;
}

} // namespace platform::zip
