/*
 * Implements the Win32 registry calls over two file-backed stores, one per user and one
 * machine-wide, each held as a RegKey tree parsed from and serialised to a text file. Every call
 * takes g_mutex and resolves its handle to a Store and a key path. Reads then refresh the store
 * from disk when its file stamp has changed; writes go through Store::Mutate, which takes an flock
 * on a companion lock file, rereads, applies the change and replaces the file atomically.
 * WriteBatch groups changes to the user store between BeginBatch and EndBatch, so the lock is held
 * and the file read and written once for the whole group. The machine store refuses writes unless
 * AllowMachineWrites enabled them, and damaged files are moved aside or ignored, each reported
 * once.
 */
#include "platform/registry/Registry.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/registry/RegistryTree.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::registry;

// An opened key: its store, its full path from that store's root and the rights it was opened
// with. Because a handle keeps a path rather than a tree node, it survives rereads of the tree,
// and a key removed meanwhile shows up as ERROR_KEY_DELETED.
struct HKEY__ {
    bool machine = false;
    std::vector<std::wstring> path;
    REGSAM access = 0;
};

namespace {

// Any of these rights in a request makes OpenOrCreate refuse it while the machine store is
// read-only.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE;

// Identity of a store file as last read, so a file replaced by another process is read again.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    long long ctimeNs = 0;
    // Equality compares every field, so the default stamp equals the stamp of a missing file.
    bool operator==(const FileStamp&) const = default;
};

// A file that cannot be stat'ed gets the default stamp. Device, inode, size and both nanosecond
// times together detect a rename over the file (a new inode) as well as a rewrite in place.
FileStamp StampOf(const fs::path& file)
{
    FileStamp s;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return s;
}

// An exclusive flock on "<store>.lock", held for one read-change-write cycle.
class StoreLock {
  public:
    // The lock file is created with mode 0600 when missing, and flock blocks until any other
    // holder lets go. An EINTR is retried; any other error leaves m_fd at -1, so Held is false.
    explicit StoreLock(const fs::path& store)
    {
        const std::string lockPath = store.string() + ".lock";
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Held() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};

enum class ReadResult { Missing, Ok, Damaged, Unreadable };

// ENOENT gives Missing with empty text; any other open or read error gives Unreadable with
// strerror's text in `why`. Reads go in 64 KiB chunks and are retried on EINTR.
ReadResult ReadWholeFile(const fs::path& file, std::string& text, std::string& why)
{
    text.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        why = std::strerror(errno);
        return ReadResult::Unreadable;
    }
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            why = std::strerror(errno);
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

// The local time as YYYYMMDD-HHMMSS, used to name a damaged file that is moved aside.
std::string TimestampSuffix()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// One store file and what this process last read from it.
class Store {
  public:
    explicit Store(bool machine) : m_machine(machine) {}

    // Brings the tree up to date with the file. Cheap when the file has not changed.
    void Refresh()
    {
        if (m_batchDepth > 0)
            return; // the batch holds the lock, so the tree is the file plus this process's pending changes
        // The path is recomputed on every refresh because environment variables choose it; a new
        // path drops the stamp and forces a reload.
        const fs::path path = CurrentPath();
        if (path != m_path) {
            m_path = path;
            m_stamp = FileStamp{};
            m_loaded = false;
        }
        // Without a path the store is empty and unusable, so reads find only empty roots.
        if (m_path.empty()) {
            m_tree = RegKey{};
            m_usable = false;
            return;
        }
        const FileStamp now = StampOf(m_path);
        // An unchanged stamp after a load means the tree already matches the file.
        if (m_loaded && now == m_stamp)
            return;
        // A missing file is an empty, usable store. Its stamp records the absence, so the file
        // appearing later changes the stamp and triggers a load.
        if (!now.exists) {
            m_tree = RegKey{};
            m_stamp = now;
            m_loaded = true;
            m_usable = true;
            return;
        }
        // Reading under the lock keeps the move-aside of a damaged file to one process.
        if (m_machine) {
            // The machine file is read without the lock; LoadFile's second stamp check catches a
            // replacement during the read.
            LoadFile();
        } else {
            StoreLock lock(m_path);
            LoadFile();
        }
    }

    // Applies one change as a read-change-write cycle under the lock. `change` returns ERROR_SUCCESS with
    // `changed` telling whether anything needs writing, or an error that leaves the file alone.
    LONG Mutate(const std::function<LONG(RegKey&, bool&)>& change)
    {
        // Inside a batch the tree was already read under the batch lock. If opening the batch
        // failed, every change returns that failure instead.
        if (m_batchDepth > 0) {
            if (!m_batchLock)
                return m_batchResult;
            // A change that fails leaves the tree as it was (every change checks before it alters).
            bool changed = false;
            const LONG rc = change(m_tree, changed);
            // The batch becomes dirty only from a change that succeeded and reported altering the
            // tree.
            m_batchDirty = m_batchDirty || (rc == ERROR_SUCCESS && changed);
            return rc;
        }
        // m_loaded is cleared first, so whatever this call returns, the next Refresh rereads the
        // file.
        m_path = CurrentPath();
        m_loaded = false;
        if (m_path.empty())
            return ERROR_ACCESS_DENIED;
        std::error_code ec;
        const fs::path dir = m_path.parent_path();
        // A missing parent folder is created, and the user's is limited to its owner. Errors are
        // ignored here; if the folder is still missing, the lock cannot be opened and the call
        // returns ERROR_ACCESS_DENIED.
        if (!dir.empty() && !fs::exists(dir, ec)) {
            fs::create_directories(dir, ec);
            if (!m_machine)
                fs::permissions(dir, fs::perms::owner_all, ec);
        }
        // The lock is taken before the file is read, so the whole read-change-write cycle is
        // serialised against every other process using the same lock file.
        StoreLock lock(m_path);
        if (!lock.Held())
            return ERROR_ACCESS_DENIED;
        LoadFile();
        // ERROR_BADDB means a damaged file that stays in place; any other unusable store is
        // unreadable and gives ERROR_ACCESS_DENIED.
        if (!m_usable)
            return m_damaged ? ERROR_BADDB : ERROR_ACCESS_DENIED;
        bool changed = false;
        const LONG rc = change(m_tree, changed);
        // A change that reports nothing altered writes nothing, for example creating a key that
        // already exists.
        if (rc != ERROR_SUCCESS || !changed) {
            if (rc != ERROR_SUCCESS)
                m_loaded = false; // the tree may be half changed; read it again next time
            return rc;
        }
        const LONG written = WriteFile();
        if (written != ERROR_SUCCESS)
            m_loaded = false;
        return written;
    }

    // Opens a batch: the lock is taken and the file read once, and every change up to the matching EndBatch is
    // made to the tree alone, so a run of settings costs one read and one write of the store, however large.
    void BeginBatch()
    {
        // Only the outermost BeginBatch does any work; nested calls only deepen the count, which
        // EndBatch undoes.
        if (m_batchDepth++ > 0)
            return;
        m_batchDirty = false;
        m_batchResult = ERROR_SUCCESS;
        m_path = CurrentPath();
        m_loaded = false;
        if (m_path.empty()) {
            m_batchResult = ERROR_ACCESS_DENIED;
            return;
        }
        std::error_code ec;
        const fs::path dir = m_path.parent_path();
        if (!dir.empty() && !fs::exists(dir, ec)) {
            fs::create_directories(dir, ec);
            if (!m_machine)
                fs::permissions(dir, fs::perms::owner_all, ec);
        }
        // The lock stays in this member until the outermost EndBatch, so other processes wait for
        // the whole batch.
        m_batchLock = std::make_unique<StoreLock>(m_path);
        if (!m_batchLock->Held()) {
            m_batchLock.reset();
            m_batchResult = ERROR_ACCESS_DENIED;
            return;
        }
        LoadFile();
        // An unusable store releases the lock at once, and the recorded failure becomes the result
        // of every change in the batch.
        if (!m_usable) {
            m_batchLock.reset();
            m_batchResult = m_damaged ? ERROR_BADDB : ERROR_ACCESS_DENIED;
        }
    }

    // Closes a batch; the outermost one writes the store once when anything changed. Returns the first failure:
    // of opening the batch or of that write (the tree is then read again, the file left as it was).
    LONG EndBatch()
    {
        // An EndBatch without a BeginBatch, or one that closes an inner level, returns success and
        // writes nothing.
        if (m_batchDepth == 0 || --m_batchDepth > 0)
            return ERROR_SUCCESS;
        LONG rc = m_batchResult;
        // The store is written only when the batch held the lock and at least one change altered
        // the tree.
        if (m_batchLock && m_batchDirty) {
            rc = WriteFile();
            if (rc != ERROR_SUCCESS)
                m_loaded = false;
        }
        m_batchLock.reset();
        m_batchDirty = false;
        return rc;
    }

    RegKey& Tree() { return m_tree; }
    bool IsMachine() const { return m_machine; }

  private:
    fs::path CurrentPath() const { return m_machine ? MachineStorePath() : UserStorePath(); }

    // The stamp is taken before the read and again after it. A parse failure goes to HandleDamage,
    // and a missing file leaves an empty, usable tree.
    void LoadFile()
    {
        m_tree = RegKey{};
        m_usable = true;
        m_damaged = false;
        std::string text;
        std::string why;
        const FileStamp stamp = StampOf(m_path);
        const ReadResult rr = ReadWholeFile(m_path, text, why);
        if (rr == ReadResult::Ok && !ParseStore(text, m_tree, why)) {
            HandleDamage(why, stamp);
        } else if (rr == ReadResult::Unreadable) {
            // An unreadable file is reported once for each distinct stamp, not on every access.
            if (!(stamp == m_reported))
                std::fprintf(stderr,
                             "slatewise: cannot read the settings store %s (%s); defaults are used and "
                             "nothing is written to it.\n",
                             m_path.c_str(), why.c_str());
            m_reported = stamp;
            m_usable = false;
        }
        m_stamp = StampOf(m_path);
        // A stamp that changed during the read clears m_stamp, so the next Refresh reads again.
        // After a damaged user file is moved aside, the stamp shows it missing; the tree is then
        // empty and usable, and that refresh finds no file.
        if (!(m_stamp == stamp) && m_usable && !m_damaged) {
            // Replaced while being read (only possible for the machine file, which is read unlocked).
            m_stamp = FileStamp{};
        }
        m_loaded = true;
    }

    void HandleDamage(const std::string& why, const FileStamp& stamp)
    {
        m_tree = RegKey{};
        // A file that stays damaged is reported once, not at every access.
        const bool report = !(stamp == m_reported);
        m_reported = stamp;
        if (m_machine) {
            if (report)
                std::fprintf(stderr,
                             "slatewise: the machine settings file %s is damaged (%s); its values are "
                             "ignored.\n",
                             m_path.c_str(), why.c_str());
            m_usable = false;
            m_damaged = true;
            return;
        }
        // Keep the damaged file for the user to inspect; never write over it.
        const std::string base = m_path.string() + ".damaged-" + TimestampSuffix();
        std::string aside = base;
        // Names are tried as base, then base-1 up to base-999, stopping at the first that does not
        // exist.
        for (int n = 1; ::access(aside.c_str(), F_OK) == 0 && n < 1000; ++n)
            aside = base + "-" + std::to_string(n);
        // After a successful move the store is an empty, usable one, and m_damaged stays false, so
        // writes go ahead into a new file.
        if (::rename(m_path.c_str(), aside.c_str()) == 0) {
            std::fprintf(stderr,
                         "slatewise: the settings store %s is damaged (%s); it was moved to %s and "
                         "default settings are used.\n",
                         m_path.c_str(), why.c_str(), aside.c_str());
            return; // an empty, usable store from here on
        }
        if (report)
            std::fprintf(stderr,
                         "slatewise: the settings store %s is damaged (%s) and could not be moved aside "
                         "(%s); default settings are used and nothing is written to it.\n",
                         m_path.c_str(), why.c_str(), std::strerror(errno));
        m_usable = false;
        m_damaged = true;
    }

    // The injected "registry-write" failure returns ERROR_DISK_FULL before anything is touched.
    // Otherwise the whole tree is serialised, written into the atomic file's temporary and
    // committed over the store.
    LONG WriteFile()
    {
        if (platform::fault::ShouldFail("registry-write"))
            return ERROR_DISK_FULL;
        const std::string text = SerializeStore(m_tree);
        try {
            CAtomicFile file(m_path);
            // The user's store is private whatever the folder it is in, or the file it replaces, allowed.
            if (!m_machine)
                file.SetMode(0600);
            // The temporary is opened without O_CREAT, so it must already exist once the
            // CAtomicFile is built; a CAtomicFile constructor that throws is caught below as
            // ERROR_ACCESS_DENIED.
            const int fd = ::open(file.TempPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0)
                return ERROR_ACCESS_DENIED;
            // Every user's programs read the machine file; the user's own store stays private.
            if (m_machine && ::fchmod(fd, 0644) != 0) {
                ::close(fd);
                return ERROR_ACCESS_DENIED;
            }
            size_t done = 0;
            bool ok = true;
            // Partial writes continue where they stopped and EINTR is retried; a write of zero
            // bytes counts as a failure.
            while (done < text.size()) {
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    ok = false;
                    break;
                }
                done += static_cast<size_t>(n);
            }
            // errno is saved before close can overwrite it, so ENOSPC from a write is still seen
            // and mapped to ERROR_DISK_FULL.
            const int writeErrno = errno;
            if (::close(fd) != 0)
                ok = false;
            if (!ok)
                return writeErrno == ENOSPC ? ERROR_DISK_FULL : ERROR_CANTWRITE;
            if (!file.Commit())
                return ERROR_CANTWRITE;
        } catch (const std::exception&) {
            return ERROR_ACCESS_DENIED;
        }
        // Taking the new stamp after the commit keeps this process's own write from triggering a
        // reread.
        m_stamp = StampOf(m_path);
        m_loaded = true;
        return ERROR_SUCCESS;
    }

    bool m_machine;
    fs::path m_path;
    RegKey m_tree;
    FileStamp m_stamp;
    bool m_loaded = false;
    // An unusable store shows an empty tree to reads and refuses writes until a load succeeds.
    bool m_usable = true;
    bool m_damaged = false;
    // Only damaged or unreadable files are recorded here, so an unchanged bad file is not reported
    // again.
    FileStamp m_reported; // the damaged or unreadable file last reported
    int m_batchDepth = 0;
    std::unique_ptr<StoreLock> m_batchLock;
    bool m_batchDirty = false;
    LONG m_batchResult = ERROR_SUCCESS;
};

// g_mutex serialises the calls within this process; StoreLock serialises them between processes.
std::mutex g_mutex;
Store g_user(false);
Store g_machine(true);
// Live handles, so a closed or made-up pointer is rejected before anything reads through it.
std::unordered_set<HKEY__*> g_handles;
std::atomic<bool> g_machineWritable{false};

bool IsPredefined(HKEY h)
{
    return h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE || h == HKEY_CLASSES_ROOT;
}

bool WriteDenied(const Store* store)
{
    return store->IsMachine() && !g_machineWritable.load();
}

// What a handle names: which store, the key's path and the rights it was opened with.
struct KeyRef {
    Store* store = nullptr;
    std::vector<std::wstring> path;
    REGSAM access = 0;
};

// HKEY_CURRENT_USER has full access. HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT have it only while
// machine writes are allowed, and the latter is the machine path SOFTWARE\Classes. Other handles
// must be in g_handles.
LONG Resolve(HKEY h, KeyRef& ref)
{
    if (h == HKEY_CURRENT_USER) {
        ref = KeyRef{&g_user, {}, KEY_ALL_ACCESS};
        return ERROR_SUCCESS;
    }
    const REGSAM machineAccess = g_machineWritable.load() ? KEY_ALL_ACCESS : KEY_READ;
    if (h == HKEY_LOCAL_MACHINE) {
        ref = KeyRef{&g_machine, {}, machineAccess};
        return ERROR_SUCCESS;
    }
    if (h == HKEY_CLASSES_ROOT) {
        ref = KeyRef{&g_machine, {L"SOFTWARE", L"Classes"}, machineAccess};
        return ERROR_SUCCESS;
    }
    if (!h || g_handles.count(h) == 0)
        return ERROR_INVALID_HANDLE;
    ref = KeyRef{h->machine ? &g_machine : &g_user, h->path, h->access};
    return ERROR_SUCCESS;
}

// Resolves the handle and refreshes its store; `key` is null when the key no longer exists.
LONG ResolveForRead(HKEY h, REGSAM needed, KeyRef& ref, RegKey*& key)
{
    const LONG rc = Resolve(h, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    if ((ref.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    ref.store->Refresh();
    key = FindKey(ref.store->Tree(), ref.path);
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Each handle is allocated with new and owned through g_handles until RegCloseKey deletes it.
HKEY NewHandle(bool machine, std::vector<std::wstring> path, REGSAM access)
{
    auto* h = new HKEY__{machine, std::move(path), access};
    g_handles.insert(h);
    return h;
}

// The 32-bit and 64-bit view flags are dropped, because each store has only one view.
REGSAM NormaliseAccess(REGSAM sam)
{
    return sam & ~static_cast<REGSAM>(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
}

// A bad subkey path is ERROR_INVALID_PARAMETER for create and ERROR_FILE_NOT_FOUND for open.
// Existence is checked before rights, so a missing machine key reports not found, while an
// existing one opened with write rights on a read-only machine store is refused. The handle gets
// the normalised rights requested, not the parent's.
LONG OpenOrCreate(HKEY hKey, LPCWSTR lpSubKey, REGSAM sam, bool create, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    LONG rc = Resolve(hKey, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::wstring> sub;
    if (!SplitKeyPath(lpSubKey ? lpSubKey : L"", sub))
        return create ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND;
    std::vector<std::wstring> full = ref.path;
    full.insert(full.end(), sub.begin(), sub.end());
    sam = NormaliseAccess(sam);

    ref.store->Refresh();
    const bool exists = FindKey(ref.store->Tree(), full) != nullptr;
    if (!exists && !create)
        return ERROR_FILE_NOT_FOUND;
    if (WriteDenied(ref.store) && (sam & kWriteRights))
        return ERROR_ACCESS_DENIED; // the machine part is read-only for the user, as it is on the system
    if (!exists) {
        if (WriteDenied(ref.store))
            return ERROR_ACCESS_DENIED;
        // Creating requires KEY_CREATE_SUB_KEY on the handle the path starts from.
        if (!(ref.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        rc = ref.store->Mutate([&full](RegKey& tree, bool& changed) {
            CreateKey(tree, full, changed);
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(ref.store->IsMachine(), std::move(full), sam);
    return ERROR_SUCCESS;
}

// The length is counted in UTF-16 code units. A wchar_t above 0xFFFF counts as two, so L"a"
// followed by one such character counts 3.
size_t Utf16Length(std::wstring_view s)
{
    size_t n = 0;
    for (wchar_t c : s)
        n += static_cast<uint32_t>(c) >= 0x10000 && static_cast<uint32_t>(c) <= 0x10FFFF ? 2 : 1;
    return n;
}

// Copies a name into a caller's buffer counted in characters, the terminator included.
LONG CopyName(const std::wstring& name, LPWSTR buffer, LPDWORD cch)
{
    if (!buffer || !cch)
        return ERROR_INVALID_PARAMETER;
    // The check counts UTF-16 units plus the terminator, and on ERROR_MORE_DATA *cch is left as it
    // was. For "abc", a *cch of 4 succeeds and returns 3.
    if (Utf16Length(name) + 1 > *cch)
        return ERROR_MORE_DATA;
    std::wmemcpy(buffer, name.c_str(), name.size() + 1);
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// A null buffer is a size query. A buffer that is too small gets ERROR_MORE_DATA with the needed
// size; on success *cb holds the exact size.
LONG CopyData(const std::string& data, LPBYTE buffer, LPDWORD cb)
{
    const auto size = static_cast<DWORD>(data.size());
    if (!buffer) {
        if (cb)
            *cb = size;
        return ERROR_SUCCESS;
    }
    if (!cb)
        return ERROR_INVALID_PARAMETER;
    if (*cb < size) {
        *cb = size;
        return ERROR_MORE_DATA;
    }
    if (size)
        std::memcpy(buffer, data.data(), size);
    *cb = size;
    return ERROR_SUCCESS;
}

// HOME is used first, then the password entry; with neither, the result is empty.
fs::path HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    return {};
}

} // namespace

namespace platform::registry {

// The order is the SLW_REGISTRY_DIR folder, then XDG_CONFIG_HOME (only when it is absolute), then
// ~/.config. With no home at all the path is empty and the user store becomes unusable.
fs::path UserStorePath()
{
    if (const char* dir = std::getenv("SLW_REGISTRY_DIR"); dir && *dir)
        return fs::path(dir) / "user-registry";
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / "slatewise" / "user-registry";
    const fs::path home = HomeFolder();
    if (home.empty())
        return {};
    return home / ".config" / "slatewise" / "user-registry";
}

fs::path MachineStorePath()
{
    if (const char* file = std::getenv("SLW_MACHINE_REGISTRY"); file && *file)
        return file;
    return "/etc/slatewise/machine-registry";
}

// Only the user store is batched; machine changes still go to the file one by one.
WriteBatch::WriteBatch()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_user.BeginBatch();
}

WriteBatch::~WriteBatch()
{
    Commit();
}

// Only the first call ends the batch and the result is kept, so the destructor's call after an
// explicit Commit changes nothing.
LONG WriteBatch::Commit()
{
    if (m_done)
        return m_result;
    m_done = true;
    std::lock_guard<std::mutex> lock(g_mutex);
    m_result = g_user.EndBatch();
    return m_result;
}

void AllowMachineWrites(bool allow)
{
    g_machineWritable.store(allow);
}

// Machine values are written directly through Mutate without checking g_machineWritable, so they
// can be seeded while user calls still find the machine store read-only. Missing keys on the path
// are created, and the file is always rewritten.
LONG SeedMachineValue(std::wstring_view subKey, std::wstring_view valueName, DWORD type, const void* data, DWORD size)
{
    std::vector<std::wstring> path;
    if (!SplitKeyPath(subKey, path) || (size && !data))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string bytes(static_cast<const char*>(data), size);
    return g_machine.Mutate([&](RegKey& tree, bool& changed) {
        bool created = false;
        CreateKey(tree, path, created)->SetValue(valueName, type, bytes);
        changed = true;
        return ERROR_SUCCESS;
    });
}

} // namespace platform::registry

// A nonzero Reserved is refused. Class, options and security attributes are not used.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                     void* lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition)
{
    if (Reserved != 0)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

// Predefined handles always close successfully without the lock. Any other handle is deleted only
// after it was found in, and removed from, g_handles.
LONG RegCloseKey(HKEY hKey)
{
    if (IsPredefined(hKey))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!hKey || g_handles.erase(hKey) == 0)
        return ERROR_INVALID_HANDLE;
    delete hKey;
    return ERROR_SUCCESS;
}

// A null value name means the default value, stored under the empty name.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyRef ref;
    RegKey* key = nullptr;
    const LONG rc = ResolveForRead(hKey, KEY_QUERY_VALUE, ref, key);
    if (rc != ERROR_SUCCESS)
        return rc;
    const RegValue* v = key->FindValue(lpValueName ? lpValueName : L"");
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (lpType)
        *lpType = v->type;
    return CopyData(v->data, lpData, lpcbData);
}

// The per-value injected failure "registry-write:<name>" fires before any change. Inside Mutate
// the key is looked up again in the freshly read tree, so a key deleted by another process gives
// ERROR_KEY_DELETED.
LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    if (Reserved != 0 || (cbData && !lpData))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyRef ref;
    const LONG rc = Resolve(hKey, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (WriteDenied(ref.store) || !(ref.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::wstring name = lpValueName ? lpValueName : L"";
    if (platform::fault::ShouldFail("registry-write:" + WideToUtf8(name)))
        return ERROR_DISK_FULL;
    std::string bytes(reinterpret_cast<const char*>(lpData), cbData);
    return ref.store->Mutate([&](RegKey& tree, bool& changed) -> LONG {
        RegKey* key = FindKey(tree, ref.path);
        if (!key)
            return ERROR_KEY_DELETED;
        key->SetValue(name, dwType, std::move(bytes));
        changed = true;
        return ERROR_SUCCESS;
    });
}

// A missing value is ERROR_FILE_NOT_FOUND, and since Mutate then sees no change, nothing is
// written.
LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyRef ref;
    const LONG rc = Resolve(hKey, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (WriteDenied(ref.store) || !(ref.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const std::wstring name = lpValueName ? lpValueName : L"";
    return ref.store->Mutate([&](RegKey& tree, bool& changed) -> LONG {
        RegKey* key = FindKey(tree, ref.path);
        if (!key)
            return ERROR_KEY_DELETED;
        if (!key->RemoveValue(name))
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

namespace {

// With `tree` set and no subkey string, the key's values and subkeys are cleared but the key
// itself stays. Otherwise the key is removed from its parent, and a predefined root handle may not
// delete itself.
LONG DeleteKey(HKEY hKey, LPCWSTR lpSubKey, bool tree)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyRef ref;
    const LONG rc = Resolve(hKey, ref);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (WriteDenied(ref.store))
        return ERROR_ACCESS_DENIED;
    std::vector<std::wstring> sub;
    if (!SplitKeyPath(lpSubKey ? lpSubKey : L"", sub))
        return ERROR_FILE_NOT_FOUND;
    std::vector<std::wstring> full = ref.path;
    full.insert(full.end(), sub.begin(), sub.end());
    const bool emptyOnly = tree && !lpSubKey;
    if (IsPredefined(hKey) && sub.empty() && !emptyOnly)
        return ERROR_ACCESS_DENIED; // a root key cannot be deleted
    return ref.store->Mutate([&](RegKey& root, bool& changed) -> LONG {
        RegKey* key = FindKey(root, full);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        if (emptyOnly) {
            changed = !key->values.empty() || !key->subKeys.empty();
            key->values.clear();
            key->subKeys.clear();
            return ERROR_SUCCESS;
        }
        // A plain delete refuses a key that still has subkeys.
        if (!tree && !key->subKeys.empty())
            return ERROR_ACCESS_DENIED;
        std::vector<std::wstring> parentPath(full.begin(), full.end() - 1);
        // The parent lookup cannot fail here, because the key itself was just found below it.
        FindKey(root, parentPath)->RemoveSubKey(full.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

} // namespace

// RegDeleteKeyW requires a subkey string; the tree form accepts null to mean the handle's own key.
LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    return DeleteKey(hKey, lpSubKey, false);
}

LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey)
{
    return DeleteKey(hKey, lpSubKey, true);
}

// Values are enumerated in the tree's stored order. The name buffer is checked first, reporting
// the data size on ERROR_MORE_DATA. Data is copied before the name, so a data buffer that is too
// small returns ERROR_MORE_DATA with the name buffer untouched.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpReserved || !lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyRef ref;
    RegKey* key = nullptr;
    LONG rc = ResolveForRead(hKey, KEY_QUERY_VALUE, ref, key);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (dwIndex >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegValue& v = key->values[dwIndex];
    if (Utf16Length(v.name) + 1 > *lpcchValueName) {
        if (lpcbData)
            *lpcbData = static_cast<DWORD>(v.data.size());
        return ERROR_MORE_DATA;
    }
    rc = CopyData(v.data, lpData, lpcbData);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (lpType)
        *lpType = v.type;
    return CopyName(v.name, lpValueName, lpcchValueName);
}

// Subkeys come back by index in stored order, and a class buffer, when one is given, is returned
// empty.
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                   LPDWORD lpcchClass, _FILETIME* lpftLastWriteTime)
{
    if (lpReserved || !lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyRef ref;
    RegKey* key = nullptr;
    LONG rc = ResolveForRead(hKey, KEY_ENUMERATE_SUB_KEYS, ref, key);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (dwIndex >= key->subKeys.size())
        return ERROR_NO_MORE_ITEMS;
    rc = CopyName(key->subKeys[dwIndex]->name, lpName, lpcchName);
    if (rc == ERROR_SUCCESS && lpClass && lpcchClass && *lpcchClass > 0) {
        lpClass[0] = L'\0'; // keys carry no class text here
        *lpcchClass = 0;
    }
    return rc;
}

// This needs KEY_QUERY_VALUE. Name maxima are in UTF-16 units without the terminator and data
// maxima are in bytes. The class is empty, the security descriptor size is 0, and the last write
// time is left unset.
LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                      LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, _FILETIME* lpftLastWriteTime)
{
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mutex);
    KeyRef ref;
    RegKey* key = nullptr;
    const LONG rc = ResolveForRead(hKey, KEY_QUERY_VALUE, ref, key);
    if (rc != ERROR_SUCCESS)
        return rc;
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& sub : key->subKeys)
        maxSub = std::max(maxSub, static_cast<DWORD>(Utf16Length(sub->name)));
    for (const auto& v : key->values) {
        maxName = std::max(maxName, static_cast<DWORD>(Utf16Length(v.name)));
        maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (lpClass && lpcchClass && *lpcchClass > 0)
        lpClass[0] = L'\0';
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpcSubKeys)
        *lpcSubKeys = static_cast<DWORD>(key->subKeys.size());
    if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = maxSub;
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcValues)
        *lpcValues = static_cast<DWORD>(key->values.size());
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    return ERROR_SUCCESS;
}
