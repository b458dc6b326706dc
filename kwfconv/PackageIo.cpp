#include "kwfconv/PackageIo.h"

#include "kwfconv/ExitCodes.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/SafePath.h"
#include "platform/base/StrConv.h"
#include "platform/zip/ZipFolder.h"
#include "platform/zip/ZipReader.h"
#include "platform/zip/ZipWriter.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::zip;

namespace kwfconv {

namespace {

constexpr unsigned kExtractBlock = 8192;
constexpr std::size_t kPackBlock = 256 * 1024;

// An output descriptor closed on every path; Close reports whether the data reached the file.
class OutputFile {
  public:
    explicit OutputFile(const fs::path& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666))
    {
    }
    ~OutputFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Write(const char* data, std::size_t size)
    {
        if (platform::fault::ShouldFail("kwfconv-extract-write")) {
            errno = ENOSPC;
            return false;
        }
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool Close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

  private:
    int m_fd;
};

// Reads the open current entry into `target`; 1 or an extraction code.
int CopyEntry(ZipReader& zip, bool encrypted, const fs::path& target)
{
    // A name that occurs twice in the package gives one file holding both contents, as the legacy reader did.
    OutputFile out(target);
    if (!out.IsOpen()) {
        zip.CloseEntry();
        return kEntryTargetWrite;
    }
    std::vector<char> block(kExtractBlock);
    for (;;) {
        const int n = zip.ReadEntry(block.data(), kExtractBlock);
        if (n == 0)
            break;
        if (n < 0) {
            zip.CloseEntry();
            return n == kZipDataError ? kEntryDataError : kEntryRead;
        }
        if (!out.Write(block.data(), static_cast<std::size_t>(n))) {
            zip.CloseEntry();
            return kEntryTargetWrite;
        }
    }
    // The CRC is checked here: a wrong password on a stored entry, or damaged data, must not pass as a page.
    if (zip.CloseEntry() != kZipOk)
        return encrypted ? kEntryDataError : kEntryRead;
    if (!out.Close())
        return kEntryTargetWrite;
    return 1;
}

} // namespace

int ExtractPackage(const fs::path& package, const fs::path& targetFolder, const std::string& password)
{
    if (package.empty() || targetFolder.empty())
        return kExtractArguments;
    ZipReader zip;
    if (zip.Open(package) != kZipOk)
        return kNotAZip;
    if (zip.EntryCount() == 0)
        return 1;
    // Nothing is written from a package over the extraction budget or with entries on shared data.
    switch (CheckExtractionBudget(zip)) {
    case kZipOk:
        break;
    case kZipErrno:
        return kEntryNameUnconvertible;
    case kZipBadZipFile:
        return kEntryRead;
    default:
        return kEntryInfo;
    }

    for (;;) {
        ZipEntryInfo info;
        const int infoRc = zip.GetEntryInfo(info);
        if (infoRc == kZipErrno)
            return kEntryNameUnconvertible;
        if (infoRc != kZipOk)
            return kEntryInfo;

        // Decoded first: in a double-byte code page the byte of a backslash can end a character.
        if (!info.name.empty() && (info.name.back() == L'/' || info.name.back() == L'\\')) {
            // A folder entry: the folder and its missing parents, inside the target only.
            std::wstring name = info.name;
            while (!name.empty() && (name.back() == L'/' || name.back() == L'\\'))
                name.pop_back();
            fs::path folder;
            if (name.empty() || !SafeJoin(targetFolder, name, folder))
                return kEntryNameUnsafe;
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (ec)
                return kExtractFolderFailed;
        } else {
            fs::path target;
            if (!SafeJoin(targetFolder, info.name, target))
                return kEntryNameUnsafe;
            if (info.IsEncrypted()) {
                if (password.empty())
                    return kPasswordMissing;
                const int rc = zip.OpenEntry(password.c_str());
                if (rc != kZipOk) {
                    // The check byte of the encryption header is how a wrong password shows at open.
                    return rc == kZipDataError ? kEntryDataError : kEncryptedEntryOpen;
                }
            } else {
                if (!password.empty())
                    return kPasswordNotNeeded;
                if (zip.OpenEntry(nullptr) != kZipOk)
                    return kEntryOpen;
            }
            // Only the target folder itself is made here: a file inside a sub-folder needs its folder entry first.
            std::error_code ec;
            if (!fs::is_directory(targetFolder, ec)) {
                fs::create_directories(targetFolder, ec);
                if (ec) {
                    zip.CloseEntry();
                    return kExtractFolderFailed;
                }
            }
            const int rc = CopyEntry(zip, info.IsEncrypted(), target);
            if (rc != 1)
                return rc;
        }

        const int next = zip.GoToNextEntry();
        if (next == kZipEndOfList)
            return 1;
        if (next != kZipOk)
            return kEntryInfo;
    }
}

int WritePackage(const fs::path& sourceFolder, const fs::path& package, const std::string& password)
{
    if (sourceFolder.empty() || package.empty())
        return kWriteArguments;
    std::optional<CAtomicFile> file;
    try {
        file.emplace(package);
    } catch (const std::runtime_error&) {
        return kPackageCreate;
    }
    ZipWriter zip;
    if (zip.Create(file->TempPath()) != kZipOk)
        return kPackageCreate;

    std::error_code listing;
    fs::directory_iterator it(sourceFolder, listing);
    if (listing == std::errc::no_such_file_or_directory || listing == std::errc::not_a_directory)
        return kSourceMissing;
    if (listing == std::errc::permission_denied)
        return kSourceDenied;
    const fs::directory_iterator end;
    if (listing)
        it = end; // any other listing error: the folder counts as empty

    std::vector<char> block(kPackBlock);
    for (; it != end; it.increment(listing)) {
        const fs::path path = it->path();
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(path, ec)))
            return kSourceFileOpen;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
        if (!in)
            return kSourceFileOpen;
        if (std::fseek(in.get(), 0, SEEK_END) != 0)
            return kSourceRead;
        const long size = std::ftell(in.get());
        if (size < 0 || std::fseek(in.get(), 0, SEEK_SET) != 0)
            return kSourceRead;
        if (size == 0)
            continue; // empty files are not stored

        // Entry names are the file name alone, in the legacy code page, like the names the pages refer to.
        std::string name;
        try {
            name = WideToCodePage(PathToWide(path.filename()), LegacyCodePage());
        } catch (const std::exception&) {
            return kFileNameUnconvertible;
        }
        ZipEntryOptions options;
        options.dosDate = 0; // an all-zero file information record: time 0, date 0x0020
        options.level = -1;
        options.password = password.empty() ? nullptr : password.c_str();
        options.flagBase = 0;
        if (zip.OpenEntry(name, options) != kZipOk)
            return kEntryStart;
        auto remaining = static_cast<std::size_t>(size);
        while (remaining > 0) {
            const std::size_t want = std::min(remaining, kPackBlock);
            if (std::fread(block.data(), 1, want, in.get()) != want)
                return kSourceRead;
            if (zip.WriteEntry(block.data(), want) != kZipOk)
                return kEntryWrite;
            remaining -= want;
        }
        if (zip.CloseEntry() != kZipOk)
            return kEntryWrite;
    }
    if (listing)
        return kSourceDenied; // a listing that breaks off would leave files out of the package

    if (zip.Close(nullptr) != kZipOk)
        return kEntryWrite;
    if (!file->Commit())
        return kPackageCreate;
    return 1;
}

} // namespace kwfconv
