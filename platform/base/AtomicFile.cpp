/*
 * Replaces a file by writing a temporary and renaming it over the target. The constructor reserves
 * a uniquely named empty temporary in the target's folder, and the caller writes to TempPath.
 * Commit then optionally fsyncs the temporary, gives it a mode and renames it over the target,
 * while Abandon or the destructor delete it instead. Once m_done is set, Commit returns false and
 * the destructor leaves the files alone.
 */
#include "platform/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/base/FaultInjection.h"

namespace fs = std::filesystem;

namespace {

// Read without umask(2), which would change the mask for every thread while it is looked at.
mode_t CurrentUmask()
{
    // Falls back to 022 when /proc cannot be read or has no Umask line.
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned int mask = 0;
            // Parses the octal field; for example, "Umask:\t0027" gives 027.
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(mask);
            }
        }
        std::fclose(f);
    }
    return 022;
}

}  // namespace

CAtomicFile::CAtomicFile(fs::path target) : m_target(std::move(target))
{
    // A bare filename has no parent path, so "." keeps the temporary in the current folder, the
    // same folder the rename targets.
    const fs::path dir = m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
    // For example, target "dir/a.txt" gives "dir/.~a.txt.XXXXXX". mkstemp replaces the six X's in
    // place and creates the file, which is why a mutable string is passed.
    std::string pattern = (dir / (".~" + m_target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file beside " + m_target.string() + ": " +
                                 std::strerror(errno));
    ::close(fd);
    // Only the name is kept; writers open TempPath themselves.
    m_temp = pattern;
}

CAtomicFile::~CAtomicFile()
{
    if (!m_done)
        Abandon();
}

bool CAtomicFile::Commit(bool durable)
{
    if (m_done)
        return false;
    bool ok = !platform::fault::ShouldFail("atomic-commit");
    if (ok && durable) {
        const int fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (ok) {
        // A replaced file keeps the permissions the user gave it; a new one gets the usual ones.
        struct stat st {};
        // An explicit SetMode wins, then the existing target's mode, then the umask default. For
        // example, with umask 022 and no existing target, the file gets 0666 & ~022 = 0644.
        const mode_t mode = m_mode >= 0                                ? static_cast<mode_t>(m_mode)
                            : (::stat(m_target.c_str(), &st) == 0) ? (st.st_mode & 07777)
                                                                     : (0666 & ~CurrentUmask());
        ::chmod(m_temp.c_str(), mode);
        // Both paths are in the same folder, so the rename swaps the target in one step and
        // readers see either the old file or the new one.
        ok = ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    }
    if (!ok) {
        // On any failure the temporary is removed and m_done is set, so a later Commit also
        // returns false.
        Abandon();
        return false;
    }
    m_done = true;
    return true;
}

void CAtomicFile::Abandon()
{
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_done = true;
}
