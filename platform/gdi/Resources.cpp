// Resources as files under a resource folder.
#include "platform/gdi/Resources.h"

#include "platform/base/StrConv.h"

#include <cwctype>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace platform::gdi {
namespace {

std::mutex g_mutex;
// Created lazily by GetResourceRoot and replaced by SetResourceRoot, both under g_mutex.
std::filesystem::path* g_root = nullptr;

// The folder beside the running executable, found through /proc/self/exe. If that link cannot be
// read, it is a relative "resources" resolved against the working directory.
std::filesystem::path DefaultRoot()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "resources";
    return exe.parent_path() / "resources";
}

constexpr std::uintmax_t kMaxResourceBytes = 64u << 20;

} // namespace

void SetResourceRoot(const std::filesystem::path& root)
{
    std::lock_guard lock(g_mutex);
    delete g_root;
    g_root = new std::filesystem::path(root);
}

std::filesystem::path GetResourceRoot()
{
    std::lock_guard lock(g_mutex);
    if (!g_root)
        g_root = new std::filesystem::path(DefaultRoot());
    // Returned by value, so a later SetResourceRoot does not change a path already handed out.
    return *g_root;
}

bool LoadResourceData(LPCWSTR type, int id, std::vector<uint8_t>& out)
{
    if (!type || !*type || id <= 0 || id > 65535)
        return false;
    std::string folder;
    // The type is lower-cased and limited to 16 characters, so type "PNG" with id 441 becomes
    // <root>/png/441.png.
    for (const wchar_t* p = type; *p; ++p) {
        // Only plain names: the type becomes part of a path.
        if (!std::iswalnum(static_cast<wint_t>(*p)) || *p > 0x7F || folder.size() >= 16)
            return false;
        folder.push_back(static_cast<char>(std::towlower(static_cast<wint_t>(*p))));
    }
    const std::filesystem::path file = GetResourceRoot() / folder / (std::to_string(id) + "." + folder);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // An empty file counts as no resource.
    if (ec || size == 0 || size > kMaxResourceBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return false;
    // out is changed only on success.
    out = std::move(bytes);
    return true;
}

} // namespace platform::gdi
