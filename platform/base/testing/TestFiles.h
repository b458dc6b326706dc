// File helpers shared by the tests of every module: whole-file reads and writes and a listing of a folder tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/PrivateDir.h"

namespace slwtest {

// Creates the missing parent folders; replaces what was there.
inline void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every entry below `root`, relative to it; folders end with "/" (links are listed as files).
inline std::set<std::string> ListTree(const std::filesystem::path& root)
{
    std::set<std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const bool folder = !it->is_symlink() && it->is_directory();
        out.insert(it->path().lexically_relative(root).string() + (folder ? "/" : ""));
    }
    return out;
}

// A fresh private folder for one test, removed with everything in it (links are removed, not followed).
class TempFolder {
public:
    TempFolder() : m_path(MakePrivateTempDir("test-")) {}
    ~TempFolder() { RemoveTreeNoFollow(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace slwtest
