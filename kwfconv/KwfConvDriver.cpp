// The run of one .kwf package: checks, extraction into a private work folder, batches of 20 pages, one .kwf2
// package per batch. The work folders are never placed in the current directory, where a folder of the user with
// the same name would be appended to and then deleted.
#include "kwfconv/ExitCodes.h"
#include "kwfconv/PackageIo.h"
#include "kwfconv/PageConverter.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"

#include <optional>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kwfconv {

namespace {

constexpr int kPagesPerPackage = 20;

// Removes the run's own work folder, and nothing else, on every way out.
class WorkFolder {
  public:
    explicit WorkFolder(fs::path path) : m_path(std::move(path)) {}
    ~WorkFolder() { RemoveTreeNoFollow(m_path); }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& Path() const { return m_path; }

  private:
    fs::path m_path;
};

bool IsReadWrite(const fs::path& folder)
{
    return ::access(folder.c_str(), R_OK | W_OK) == 0;
}

// Pages are the ".svg" entries directly inside the expand folder; a package without any file left no folder.
int CountPages(const fs::path& expandFolder, int& count)
{
    count = 0;
    std::error_code ec;
    if (!fs::exists(expandFolder, ec))
        return 0;
    fs::directory_iterator it(expandFolder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".svg")
            ++count;
    }
    return ec ? kWorkFolderListing : 0;
}

fs::path PackagePath(const fs::path& output, int pageCount, int packageNumber)
{
    if (pageCount <= kPagesPerPackage)
        return output;
    const fs::path name = output.stem().string() + "_" + std::to_string(packageNumber) + output.extension().string();
    return output.parent_path() / name;
}

} // namespace

int PageConverter::ConvertKwfFile(const std::wstring& input, const std::wstring& output, const std::string& password)
{
    const fs::path in = WideToPath(input);
    const fs::path out = WideToPath(output);
    if (in.extension() != ".kwf")
        return kInputExtension;
    if (out.extension() != ".kwf2")
        return kOutputExtension;

    std::optional<WorkFolder> work;
    try {
        work.emplace(MakePrivateTempDir("kwfconv-"));
    } catch (const std::exception&) {
        return kWorkFolderUnavailable;
    }

    std::error_code ec;
    if (!fs::exists(in, ec))
        return kInputMissing;
    const fs::path outFolder = out.parent_path();
    if (outFolder.empty() || !fs::is_directory(outFolder, ec))
        return kOutputFolderMissing;
    if (!IsReadWrite(outFolder))
        return kOutputFolderDenied;

    const fs::path expandFolder = work->Path() / "expand";
    const int extracted = ExtractPackage(in, expandFolder, password);
    if (extracted != 1)
        return extracted;

    int pageCount = 0;
    if (const int rc = CountPages(expandFolder, pageCount); rc != 0)
        return rc;
    if (pageCount == 0)
        return kNoPages;

    int packages = 0;
    for (int first = 1, remaining = pageCount; remaining > 0;) {
        const int batch = std::min(remaining, kPagesPerPackage);
        ++packages;
        const fs::path package = PackagePath(out, pageCount, packages);
        const fs::path convertFolder = work->Path() / ("convert" + std::to_string(packages));
        if (!fs::create_directory(convertFolder, ec)) {
            const bool denied = ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
            return denied ? kOutputFolderDenied : kConvertFolderFailed;
        }
        if (ConvertPageSvg(expandFolder, convertFolder, first) != 0)
            return kPageConversionFailed;
        const int written = WritePackage(convertFolder, package, password);
        RemoveTreeNoFollow(convertFolder);
        if (written != 1)
            return written;
        first += batch;
        remaining -= batch;
    }
    return packages;
}

} // namespace kwfconv
