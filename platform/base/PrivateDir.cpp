/*
 * Creates and cleans up per-user work folders with POSIX calls. UserRuntimeRoot picks a root under
 * XDG_RUNTIME_DIR or the temp folder. It passes that root through EnsurePrivateFolder, which
 * insists on an owned directory that is not a link and strips any group or other access.
 * MakePrivateTempDir makes uniquely named folders under that root, and their names carry the
 * creating process id. Its first call in a process runs SweepStaleWorkFolders, which reads that id
 * back through OwnerOf and deletes folders whose process no longer exists. Each deletion goes
 * through RemoveAt, which works relative to an open parent descriptor and never follows links.
 */
#include "platform/base/PrivateDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

void EnsurePrivateFolder(const fs::path& dir)
{
    // An existing entry passes mkdir through EEXIST and is then judged by lstat, so a link planted
    // at this name fails the S_ISDIR test instead of being followed.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create private folder " + dir.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        throw std::runtime_error("cannot inspect private folder " + dir.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        throw std::runtime_error("private folder " + dir.string() + " is not a folder");
    if (st.st_uid != ::geteuid())
        throw std::runtime_error("private folder " + dir.string() + " belongs to another user");
    // Only group or other bits trigger chmod; a folder already at 0700 or 0500 is left as it is.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("cannot restrict private folder " + dir.string());
}

// Deletes `name` inside the folder open as parentFd. Returns true when the entry is gone
// afterwards, including when it was never there.
bool RemoveAt(int parentFd, const char* name)
{
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;

    // O_NOFOLLOW makes the open fail if the entry became a link between fstatat and here.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // The recursive call comes first in the expression, so one failed entry does not stop the
        // rest from being removed.
        ok = RemoveAt(::dirfd(dir), e->d_name) && ok;
    }
    ::closedir(dir);
    // A failed child leaves the folder non-empty, so this unlinkat fails as well and false is
    // returned.
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}

}  // namespace

fs::path UserRuntimeRoot()
{
    fs::path root;
    // The runtime directory is used only when it is set, non-empty and an existing directory;
    // otherwise the effective uid in the folder name keeps users apart in the shared temp folder.
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && fs::is_directory(xdg)) {
        EnsurePrivateFolder(fs::path(xdg) / "slatewise");
        return fs::path(xdg) / "slatewise";
    }
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    root = tmp / ("slatewise-" + std::to_string(::geteuid()));
    EnsurePrivateFolder(root);
    return root;
}

namespace {

// "<prefix>@<pid>-XXXXXX": the process a folder belongs to, so that one left by a crash or a kill can be found.
constexpr char kPidMark = '@';

// The process id a work folder's name carries, or 0.
pid_t OwnerOf(const std::string& name)
{
    const size_t at = name.rfind(kPidMark);
    // At least one digit must sit between the mark and the seven-character "-XXXXXX" tail.
    // Example: "test-@123-abcdef" has the mark at 5 and size 16, and index 9 is '-', so digits is
    // "123" and 123 is returned.
    if (at == std::string::npos || name.size() < at + 2 + 7 || name[name.size() - 7] != '-')
        return 0;
    const std::string digits = name.substr(at + 1, name.size() - 7 - at - 1);
    // At most nine digits, so std::stol cannot overflow and the value fits pid_t.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

}  // namespace

int SweepStaleWorkFolders()
{
    int removed = 0;
    const fs::path root = UserRuntimeRoot();
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t owner = OwnerOf(name);
        struct stat st {};
        // Skips names without a pid, entries that are links or plain files, and folders owned by
        // another user.
        if (owner <= 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Only a process that is gone: one that lives, or that cannot be asked, keeps its folder.
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        // A folder is counted only when everything in it was deleted.
        removed += RemoveTreeNoFollow(it->path()) ? 1 : 0;
    }
    return removed;
}

fs::path MakePrivateTempDir(std::string_view prefix)
{
    // The first work folder of a process clears those that dead processes left.
    static std::once_flag swept;
    // call_once runs the sweep a single time even when several threads make their first folders at
    // once.
    std::call_once(swept, [] {
        try {
            SweepStaleWorkFolders();
        } catch (const std::exception&) {
            // The root itself is checked again below.
        }
    });
    std::string pattern =
        (UserRuntimeRoot() / (std::string(prefix) + kPidMark + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X characters in place and creates the folder with mode 0700.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a private temporary folder: " + std::string(std::strerror(errno)));
    return fs::path(pattern);
}

bool RemoveTreeNoFollow(const fs::path& root)
{
    // A bare name is resolved against the current folder.
    const fs::path parent = root.has_parent_path() ? root.parent_path() : fs::path(".");
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A missing parent means the tree is already gone, which counts as success.
    if (parentFd < 0)
        return errno == ENOENT;
    const bool ok = RemoveAt(parentFd, root.filename().c_str());
    ::close(parentFd);
    return ok;
}
