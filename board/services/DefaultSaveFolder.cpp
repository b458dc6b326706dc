/*
 * Finds the user's documents folder and the application's save folder under it. GetDocumentsFolder
 * takes the first absolute candidate, in order from the XDG_DOCUMENTS_DIR variable, the
 * user-dirs.dirs file, then HOME plus /Documents, and creates that folder when it is missing.
 * GetDefaultSaveFolder appends a fixed folder name to it, creates that folder one level deep and
 * adds a KWF2 folder inside; an empty result means no usable folder.
 */
#include "board/services/DefaultSaveFolder.h"

#include "platform/base/StrConv.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string HomeFolder()
{
    // A non-empty HOME wins, then the password entry's home directory; the result is empty when
    // neither is known.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path.
std::string DocumentsFromUserDirs(const std::string& home)
{
    fs::path config;
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else
        config = fs::path(home) / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        // Only a line that starts exactly with the key and ends with a quote counts, and the first
        // such line decides, even when its value turns out unusable.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // Example: with home /home/u, $HOME/Docs becomes /home/u/Docs; a relative result gives the
        // empty string.
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

CString GetDocumentsFolder()
{
    const std::string home = HomeFolder();
    std::string docs;
    if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env == '/')
        docs = env;
    if (docs.empty() && !home.empty())
        docs = DocumentsFromUserDirs(home);
    if (docs.empty() && !home.empty())
        docs = home + "/Documents";
    if (docs.empty())
        return CString();
    if (!IsDirectory(docs)) {
        std::error_code ec;
        // The error code keeps a failure from throwing; the second check decides the outcome.
        fs::create_directories(docs, ec);
        if (!IsDirectory(docs))
            return CString();
    }
    return CString(Utf8ToWide(docs));
}

CString GetDefaultSaveFolder(CString& folder, bool* created)
{
    folder.Empty();
    if (created)
        *created = false;
    const CString docs = GetDocumentsFolder();
    if (docs.IsEmpty())
        return folder;
    folder = docs;
    // A separator is added only when the documents path does not already end in one.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'/')
        folder += L'/';
    folder += L"Slatewise";

    const std::string path = WideToUtf8(folder.Str());
    // *created is set before the attempt, so it is true even when mkdir fails; EEXIST for a folder
    // made in between counts as success.
    if (!IsDirectory(path)) {
        if (created)
            *created = true;
        // One level only: the documents folder is there, so only this folder can be missing.
        if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && IsDirectory(path)))
            folder.Empty();
    }
    if (!folder.IsEmpty()) {
        // The KWF2 folder is only attempted once the save folder exists.
        const std::string kwf2 = path + "/KWF2";
        if (!IsDirectory(kwf2))
            ::mkdir(kwf2.c_str(), 0777); // a failure here is not the caller's concern
    }
    return folder;
}
