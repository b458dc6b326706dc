// One batch of at most 20 pages: each page through expansion, rewriting and image ordering, then the images the
// pages refer to, the background and one background-info file per page. The convert folder then holds exactly
// the content of one .kwf2 package.
#include "kwfconv/BackgroundPng.h"
#include "kwfconv/PageConverter.h"
#include "kwfconv/TextFile.h"
#include "platform/base/SafePath.h"
#include "platform/base/StrConv.h"

#include <exception>
#include <system_error>

namespace fs = std::filesystem;

namespace kwfconv {

namespace {

// The first run of three decimal digits of a file name; 0 without one ("1000" reads as 100).
int PageNumber(const std::wstring& name)
{
    for (std::size_t i = 0; i + 2 < name.size(); ++i) {
        auto digit = [&](std::size_t k) { return name[k] >= L'0' && name[k] <= L'9'; };
        if (digit(i) && digit(i + 1) && digit(i + 2))
            return (name[i] - L'0') * 100 + (name[i + 1] - L'0') * 10 + (name[i + 2] - L'0');
    }
    return 0;
}

void RemoveQuietly(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
}

} // namespace

int PageConverter::ConvertPage(const fs::path& expandFolder, const fs::path& convertFolder, const fs::path& pageName,
                               fs::path outputName)
{
    if (outputName.empty())
        outputName = pageName;
    itemCounter = 0;
    std::error_code ec;
    if (expandFolder == convertFolder || fs::equivalent(expandFolder, convertFolder, ec))
        return -1;
    const std::wstring wideName = PathToWide(pageName);
    if (wideName.size() < 4 || wideName.find(L".svg") == std::wstring::npos)
        return -1;

    const fs::path expandedName = "tmpGtagExpanded" + pageName.string();
    const fs::path convertedName = "tmpConverted" + outputName.string();
    const fs::path expandedFile = expandFolder / expandedName;
    const fs::path convertedFile = convertFolder / convertedName;
    try {
        if (ExpandGroups(expandFolder, pageName, expandedName) < 0) {
            RemoveQuietly(expandedFile);
            return -1;
        }
        std::vector<std::string> lines;
        const bool read = ReadTextLines(expandedFile, lines);
        RemoveQuietly(expandedFile);
        if (!read)
            return -1;
        LineReader input(std::move(lines));
        LineWriter output;
        if (RewriteSvg(&input, &output, IdentityMatrix()) != 0)
            return -1;
        if (!WriteTextFile(convertedFile, output.Text())) {
            RemoveQuietly(convertedFile);
            return -1;
        }
        const int sorted = SortImages(convertFolder, convertedName, outputName);
        RemoveQuietly(convertedFile);
        if (sorted < 0) {
            RemoveQuietly(convertFolder / outputName);
            return -1;
        }
        return 0;
    } catch (const std::exception&) {
        // A number that cannot be read or held fails the page, never the program.
        RemoveQuietly(expandedFile);
        RemoveQuietly(convertedFile);
        return -1;
    }
}

int PageConverter::CopyRecordedImages(const fs::path& expandFolder, const fs::path& convertFolder)
{
    std::uint64_t bytes = 0;
    for (const auto& [name, count] : imageCopies) {
        const std::vector<std::string> parts = SplitText(name, '.');
        std::string stem;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            stem += (i ? "." : "") + parts[i];
        for (int k = 0; k <= count; ++k) {
            const std::wstring target = NarrowToWide(k == 0 ? name : stem + "_" + std::to_string(k) + ".png");
            // The name comes from the page: only a plain file of the package may be copied, and only to a plain
            // name in the convert folder. Anything else is treated as a missing picture.
            fs::path source;
            if (!SafeJoin(expandFolder, NarrowToWide(name), source))
                continue;
            std::error_code ec;
            if (!fs::is_regular_file(fs::symlink_status(source, ec)))
                continue;
            if (target.empty() || target.find_first_of(L"/\\") != std::wstring::npos || !IsSafeRelativeName(target))
                continue;
            const std::uintmax_t size = fs::file_size(source, ec);
            if (ec || size > pictureByteBudget - bytes)
                continue;
            bytes += size;
            const fs::path targetPath = convertFolder / WideToPath(target);
            fs::copy_file(source, targetPath, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return -1;
        }
    }
    return 0;
}

int PageConverter::ConvertPageSvg(const fs::path& expandFolder, const fs::path& convertFolder, int firstPage)
{
    std::error_code ec;
    if (!fs::is_directory(expandFolder, ec) || !fs::is_directory(convertFolder, ec))
        return kBatchFolderMissing;

    // The listing is taken before any page is converted: the temporary files that the conversion makes in the
    // expand folder must not be taken for pages.
    std::vector<fs::path> names;
    for (fs::directory_iterator it(expandFolder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename());
    if (ec)
        return kBatchListingFailed;

    int pageCount = 0;
    for (const fs::path& name : names) {
        if (name.extension() != ".svg")
            continue;
        int n = PageNumber(PathToWide(name));
        if (n < firstPage || n >= firstPage + 20)
            continue;
        ++pageCount;
        if (firstPage > 20)
            n = n - firstPage + 1;
        // A page that fails would be missing from a package that reports success: fail the batch instead.
        if (ConvertPage(expandFolder, convertFolder, name, "page_" + ZeroPadded(n, 3) + ".svg") != 0)
            return kBatchPageFailed;
    }

    if (CopyRecordedImages(expandFolder, convertFolder) != 0)
        return kBatchImageCopyFailed;

    if (PageSize{pageWidth, pageHeight}.WriteBlankBackgroundPng(convertFolder / "background.png", 0) != 0)
        return kBatchBackgroundFailed;

    for (int i = 1; i <= std::min(pageCount, 20); ++i) {
        if (!WriteTextFile(convertFolder / ("bgInfoPage_" + ZeroPadded(i, 3)), "BackgroundId:6\r\n"))
            return kBatchInfoFailed;
    }
    return 0;
}

} // namespace kwfconv
