/*
 * Runs the converter's load and save pipelines over a working folder and its process1, process2
 * and data sub-folders, and keeps the lists of files to copy and creators to run beside a
 * converted document. readProcess and writeProcess chain four virtual steps with &&, so the first
 * false ends the pipeline, and each step that catches an exception traces it and rethrows it.
 * Names taken from a document or package pass through JoinInside, and a name leading outside its
 * root is skipped. Registrations go to this converter's own lists unless a DeferredRegistrations
 * on the current thread redirects them, and adoptRegistrations appends them later.
 */
#include "board/engine/BaseConverter.h"

#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXPaths.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/SafePath.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace {

// Removes one entry of a working folder without following links; a failure ends the pipeline step.
void RemoveEntry(const fs::path& entry)
{
    // RemoveTreeNoFollow takes a std::filesystem path, so the boost path goes through its string;
    // a false result becomes an exception, so the calling step's catch traces it and the pipeline
    // call throws.
    if (!RemoveTreeNoFollow(std::filesystem::path(entry.string()))) {
        throw std::runtime_error("cannot remove " + entry.string());
    }
}

// Joins a name taken from a document or package to a root, or gives false when it would lead outside.
bool JoinInside(const fs::path& root, const std::wstring& name, fs::path& out)
{
    // SafeJoin decides whether name stays inside root; out is assigned only on success, so on
    // false the caller's path keeps its earlier value.
    std::filesystem::path joined;
    if (!SafeJoin(std::filesystem::path(root.string()), name, joined)) {
        return false;
    }
    out = fs::path(joined.string());
    return true;
}

} // namespace

CBaseConverter::CBaseConverter()
{
    KEX_TRACE("CBaseConverter created");
}

CBaseConverter::~CBaseConverter()
{
    KEX_TRACE("CBaseConverter deleted");
}

fs::path CBaseConverter::workingPath() const
{
    return KEXToolsGetWorkingPath();
}

bool CBaseConverter::readProcess()
{
    KEX_TRACE_START("readProcess");
    try {
        // unzip runs only after readSetup returned true, and readTeardown only after convertToSLW
        // succeeded; with the base steps unzip returns false, so the data folder is not touched.
        const bool ok = readSetup() && unzip() && convertToSLW() && readTeardown();
        KEX_TRACE_ENDED("readProcess", ok);
        return ok;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("readProcess", e);
        throw;
    }
}

bool CBaseConverter::readSetup()
{
    KEX_TRACE_START("readSetup");
    try {
        const fs::path working = workingPath();
        if (working.empty()) {
            throw std::runtime_error("no working folder");
        }
        // symlink_status makes a dangling link at the working path count as present; each entry is
        // removed without following links, and any failure throws before create_directories runs.
        if (fs::exists(fs::symlink_status(working))) {
            for (fs::directory_iterator it(working), end; it != end; ++it) {
                RemoveEntry(it->path());
            }
        }
        fs::create_directories(working);
        // Empties both the copy list and the creator list, so registrations of an earlier load
        // never run on this one; deferred lists held elsewhere are untouched.
        m_registered = Registrations();
        KEX_TRACE_ENDED("readSetup", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("readSetup", e);
        throw;
    }
}

bool CBaseConverter::unzip()
{
    // Returns false, ending readProcess here unless a derived converter overrides it.
    KEX_TRACE_START("unzip");
    KEX_TRACE_ENDED("unzip", false);
    return false;
}

bool CBaseConverter::convertToSLW()
{
    KEX_TRACE_START("convertToSLW");
    KEX_TRACE_ENDED("convertToSLW", false);
    return false;
}

bool CBaseConverter::readTeardown()
{
    KEX_TRACE_START("readTeardown");
    try {
        // The data folder is removed whole, recreated empty and filled with a recursive copy of
        // each top-level entry of process2; entries copied before a throw stay in place.
        const fs::path dst = KEXPath(readDstPath);
        if (fs::exists(fs::symlink_status(dst))) {
            RemoveEntry(dst);
        }
        fs::create_directories(dst);
        const fs::path process2 = KEXPath(getProcess2Path());
        for (fs::directory_iterator it(process2), end; it != end; ++it) {
            KEXRecursiveCopy(it->path(), dst / it->path().filename());
        }
        KEX_TRACE_ENDED("readTeardown", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("readTeardown", e);
        throw;
    }
}

bool CBaseConverter::moveProcess2IntoData()
{
    KEX_TRACE_START("readTeardown");
    try {
        const fs::path dst = KEXPath(readDstPath);
        if (fs::exists(fs::symlink_status(dst))) {
            RemoveEntry(dst);
        }
        fs::create_directories(dst);
        const fs::path process2 = KEXPath(getProcess2Path());
        // Listed first: the folder changes while its entries move out.
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(process2), end; it != end; ++it) {
            entries.push_back(it->path());
        }
        for (const fs::path& entry : entries) {
            const fs::path target = dst / entry.filename();
            boost::system::error_code ec;
            // rename with an error_code does not throw; when it fails the entry is copied instead
            // and its source stays in process2.
            fs::rename(entry, target, ec);
            if (ec) {
                KEXRecursiveCopy(entry, target);
            }
        }
        KEX_TRACE_ENDED("readTeardown", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("readTeardown", e);
        throw;
    }
}

bool CBaseConverter::writeProcess()
{
    KEX_TRACE_START("writeProcess");
    try {
        // A false from any step skips the later ones, so writeTeardown never replaces the target
        // after a failed conversion or zip.
        const bool ok = writeSetup() && convertFromSLW() && zip() && writeTeardown();
        KEX_TRACE_ENDED("writeProcess", ok);
        return ok;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("writeProcess", e);
        throw;
    }
}

bool CBaseConverter::writeSetup()
{
    KEX_TRACE_START("writeSetup");
    try {
        const fs::path working = workingPath();
        // Separators are unified before comparing. An entry survives when its path text occurs
        // anywhere in writeSrcPath's, e.g. working/data is kept when writeSrcPath is
        // working/data/doc.
        if (!working.empty() && fs::exists(fs::symlink_status(working))) {
            std::string source = KEXPath(writeSrcPath).string();
            boost::algorithm::replace_all(source, "\\", "/");
            for (fs::directory_iterator it(working), end; it != end; ++it) {
                std::string entry = it->path().string();
                boost::algorithm::replace_all(entry, "\\", "/");
                if (source.find(entry) == std::string::npos) {
                    RemoveEntry(it->path());
                }
            }
        }
        KEX_TRACE_ENDED("writeSetup", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("writeSetup", e);
        throw;
    }
}

bool CBaseConverter::convertFromSLW()
{
    KEX_TRACE_START("convertFromSLW");
    KEX_TRACE_ENDED("convertFromSLW", false);
    return false;
}

bool CBaseConverter::zip()
{
    KEX_TRACE_START("zip");
    KEX_TRACE_ENDED("zip", false);
    return false;
}

bool CBaseConverter::writeTeardown()
{
    KEX_TRACE_START("writeTeardown");
    try {
        const fs::path target = KEXPath(writeDstPath);
        // The package is looked for in process2 under the target's own file name, e.g. a target
        // out/doc.pkg is read from process2/doc.pkg; its absence throws a no-such-file
        // filesystem_error.
        const fs::path source = KEXPath(getProcess2Path()) / target.filename();
        if (!fs::is_regular_file(source)) {
            throw fs::filesystem_error(
                "package not written", source,
                boost::system::errc::make_error_code(boost::system::errc::no_such_file_or_directory));
        }
        // The package goes to a temporary file beside the target and is renamed over it only when complete.
        CAtomicFile replacement{std::filesystem::path(target.string())};
        const fs::path temp(replacement.TempPath().string());
        // overwrite_existing lets a leftover temp file be replaced; if the copy throws, Commit is
        // never reached and the target stays as it was.
        fs::copy_file(source, temp, fs::copy_options::overwrite_existing);
        // Commit gives the file the replaced file's permissions, or the usual ones, reading the mask without
        // setting it (a moment of mask 0 would reach files other threads create then).
        if (!replacement.Commit()) {
            throw std::runtime_error("cannot replace " + target.string());
        }
        KEX_TRACE_ENDED("writeTeardown", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("writeTeardown", e);
        throw;
    }
}

bool CBaseConverter::copyImageFile(const std::wstring& name)
{
    fs::path source;
    // A rejected name returns true, so the caller carries on as if the picture had been copied;
    // only the trace records the skip.
    if (!JoinInside(KEXPath(writeSrcPath), name, source)) {
        KEX_TRACE(boost::format("copyImageFile skips %1%") % WideToUtf8(name));
        return true;
    }
    const fs::path data = KEXToolsGetWorkingPath() / "process1" / "data";
    // Both folders are made up front, even when the next join rejects the name.
    fs::create_directories(data);
    fs::create_directories(data / "images");
    fs::path target;
    if (!JoinInside(data, name, target)) {
        return true;
    }
    return copyFile(source, target);
}

bool CBaseConverter::convertCallback(const std::wstring& sourceRoot, const std::wstring& targetRoot)
{
    KEX_TRACE_START("convertCallback");
    try {
        // The copy list runs before any creator; a creator returning false throws, so later
        // creators are not run and the call throws rather than returning false.
        copyListedFiles(sourceRoot, targetRoot);
        for (const FileCreatorEntry& entry : m_registered.creators) {
            if (!entry.create(sourceRoot, targetRoot)) {
                throw std::runtime_error("file create error");
            }
        }
        KEX_TRACE_ENDED("convertCallback", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("convertCallback", e);
        throw;
    }
}

void CBaseConverter::copyListedFiles(const std::wstring& sourceRoot, const std::wstring& targetRoot)
{
    const fs::path sRoot = KEXPath(sourceRoot);
    const fs::path tRoot = KEXPath(targetRoot);
    for (const auto& [from, to] : m_registered.copies) {
        fs::path s, t;
        // A reference that leads out of its folder is treated as a missing file.
        if (!JoinInside(sRoot, from, s) || !JoinInside(tRoot, to, t)) {
            continue;
        }
        // symlink_status keeps a link at the source from being followed; it counts as no regular
        // file and is skipped.
        if (!fs::is_regular_file(fs::symlink_status(s))) {
            continue;
        }
        if (t.has_parent_path()) {
            fs::create_directories(t.parent_path());
        }
        KEXCopyWorkingFile(s, t, true);
    }
}

std::wstring CBaseConverter::getProcess2Path() const
{
    return KEXWide(KEXToolsGetWorkingPath() / "process2");
}

bool CBaseConverter::copyFile(const fs::path& source, const fs::path& target)
{
    try {
        // Anything but a regular file, a missing source or a link included, returns true without
        // copying.
        if (fs::is_regular_file(fs::symlink_status(source))) {
            // Test seam: a copy that meets a full disk.
            if (platform::fault::ShouldFail("copy-file")) {
                throw fs::filesystem_error(
                    "copy_file", source, target,
                    boost::system::errc::make_error_code(boost::system::errc::no_space_on_device));
            }
            KEXCopyWorkingFile(source, target, true);
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_CALL_ERROR("copyFile", e);
        throw;
    }
}

void CBaseConverter::addCopyFile(const std::wstring& source, const std::wstring& target)
{
    // Through registrations(), so under a DeferredRegistrations on this thread the pair lands in
    // the deferred list, not in this converter's.
    registrations().copies.emplace_back(source, target);
}

namespace {
// Per-thread pointer to the active deferring list; null sends registrations to the converter
// itself.
thread_local CBaseConverter::Registrations* t_deferred = nullptr;
} // namespace

// Saves the pointer it replaces, so nested scopes restore the outer one on destruction; they must
// end in reverse order of creation on the same thread.
CBaseConverter::DeferredRegistrations::DeferredRegistrations(Registrations& into) : m_previous(t_deferred)
{
    t_deferred = &into;
}

CBaseConverter::DeferredRegistrations::~DeferredRegistrations()
{
    t_deferred = m_previous;
}

CBaseConverter::Registrations& CBaseConverter::registrations()
{
    // The thread's deferred list wins for any converter, since t_deferred belongs to no instance.
    return t_deferred ? *t_deferred : m_registered;
}

void CBaseConverter::adoptRegistrations(Registrations&& deferred)
{
    // Appends through registrations(), so under an active deferring scope on this thread the
    // adopted entries join that list instead of m_registered; each list keeps its order.
    Registrations& into = registrations();
    std::move(deferred.copies.begin(), deferred.copies.end(), std::back_inserter(into.copies));
    std::move(deferred.creators.begin(), deferred.creators.end(), std::back_inserter(into.creators));
    // Leaves deferred with empty lists, so adopting it a second time adds nothing.
    deferred = Registrations();
}
