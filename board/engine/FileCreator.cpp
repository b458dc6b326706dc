/*
 * Runs deferred file creation for converted items. run checks the delegate, picks a free name from
 * the creator's pattern, creates the folder, then calls setup and createFile, and only after both
 * succeed tells the delegate; any exception stops the sequence and is traced. Free names come from
 * per-thread counters keyed by folder and pattern, so later creators continue numbering instead of
 * probing from 1. CDrawnFileMemo maps a length-prefixed key of a drawing's inputs to the file and
 * placement drawn earlier, so a creator can copy instead of drawing again.
 */
#include "board/engine/FileCreator.h"

#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "platform/base/StrConv.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool NameTaken(const fs::path& folder, const std::wstring& name)
{
    std::error_code ec;
    // A link counts as taken, dangling or not: the new file is never written through it.
    return fs::exists(fs::symlink_status(folder / WideToPath(name), ec));
}

std::wstring ReplacePlaceholder(const std::wstring& pattern, const std::wstring& value)
{
    std::wstring name = pattern;
    // Only the first "%1%" is replaced; a pattern without one yields the same name for every
    // number.
    const size_t at = name.find(L"%1%");
    if (at != std::wstring::npos) {
        name.replace(at, 3, value);
    }
    return name;
}

} // namespace

const CDrawnFileMemo::Entry* CDrawnFileMemo::find(const std::wstring& key) const
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return nullptr;
    }
    std::error_code ec;
    // An entry whose file was deleted, or whose path is now a link, is treated as absent; it stays
    // in the map.
    return fs::is_regular_file(fs::symlink_status(WideToPath(it->second.file), ec)) ? &it->second : nullptr;
}

void CDrawnFileMemo::remember(const std::wstring& key, const std::wstring& file, const KEXAttributeMap& placement)
{
    m_entries[key] = Entry{file, placement};
}

void CDrawnFileMemo::appendKey(std::wstring& key, const std::wstring& text)
{
    // Prefixing the length keeps the parts apart: "ab" appends "2:ab", so "a"+"bc" and "ab"+"c"
    // give different keys.
    key += std::to_wstring(text.size());
    key += L':';
    key += text;
}

void CDrawnFileMemo::appendKey(std::wstring& key, const KEXAttributeMap& map)
{
    // The entry count goes first, so maps of different sizes cannot line up with longer keys built
    // from other parts.
    appendKey(key, std::to_wstring(map.size()));
    for (const auto& [name, value] : map) {
        appendKey(key, name);
        appendKey(key, value);
    }
}

void CFileCreator::clear()
{
    delegate = nullptr;
    resultAttributes.clear();
    // reset drops only this creator's share of the memo; other creators holding it keep it alive.
    memo.reset();
}

void CFileCreator::copyDrawnFile(const std::wstring& earlier, const std::wstring& targetFile)
{
    fs::copy_file(WideToPath(earlier), WideToPath(targetFile), fs::copy_options::overwrite_existing);
}

std::wstring CFileCreator::uniqueFileName(const std::wstring& folder, const std::wstring& pattern)
{
    // The last number handed out per folder and pattern on this thread: the creators of one conversion run one
    // after the other on it, so each goes on after the one before instead of probing from 1 again. A folder made
    // anew (the next conversion) no longer holds that file, and numbering starts over.
    std::map<std::wstring, unsigned long long>& lastNumber = KEXThreadFileNumbers();
    const fs::path dir = WideToPath(folder);
    const std::wstring key = folder + L'\n' + pattern;
    unsigned long long n = 1;
    const auto last = lastNumber.find(key);
    // The count continues only while the last handed-out file still exists: with 3 recorded and
    // "…3…" present, probing starts at 4; otherwise it starts at 1.
    if (last != lastNumber.end() && NameTaken(dir, ReplacePlaceholder(pattern, std::to_wstring(last->second)))) {
        n = last->second + 1;
    }
    // The loop ends only on a free name or when n wraps to 0, which gives the empty name that run
    // reports as an error.
    for (; n != 0; ++n) {
        const std::wstring name = ReplacePlaceholder(pattern, std::to_wstring(n));
        if (!NameTaken(dir, name)) {
            lastNumber[key] = n;
            return name;
        }
    }
    return {};
}

std::wstring CFileCreator::fileNamePattern()
{
    return {};
}

bool CFileCreator::setup(const std::wstring&, const std::wstring&)
{
    return true;
}

bool CFileCreator::createFile(const std::wstring&)
{
    return true;
}

std::wstring CFileCreator::imageReference(const std::wstring& targetFile, bool leadingDot)
{
    const std::wstring file = PathToWide(WideToPath(targetFile).filename());
    // Only the file name is kept, so the reference points into "images" whatever folder the target
    // was made in.
    return (leadingDot ? L"./images/" : L"images/") + file;
}

bool CFileCreator::run(const char* operation, const std::wstring& sourceFolder, const std::wstring& folder)
{
    try {
        if (delegate == nullptr) {
            throw std::runtime_error("needs delegate error");
        }
        // The name is taken before the folder exists; a missing folder makes every name free, so
        // numbering starts at 1.
        const std::wstring name = uniqueFileName(folder, fileNamePattern());
        if (name.empty()) {
            throw std::runtime_error("uniqueFileName error");
        }
        const fs::path dir = WideToPath(folder);
        const std::wstring target = PathToWide(dir / WideToPath(name));
        // create_directories may throw std::filesystem::filesystem_error, which the catch below
        // traces like the other failures.
        if (!fs::is_directory(dir)) {
            fs::create_directories(dir);
        }
        if (!setup(sourceFolder, target)) {
            throw std::runtime_error((boost::format("setup:%1% error") % WideToUtf8(target)).str());
        }
        if (!createFile(target)) {
            throw std::runtime_error((boost::format("createFile:%1% error") % WideToUtf8(target)).str());
        }
        // The delegate is told only after setup and createFile have both succeeded.
        delegate->onFileCreated(this);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE(boost::format("%1%::%2%()") % "CFileCreator" % operation);
        KEX_TRACE_ERROR(operation, e);
        return false;
    }
}

bool CFileCreator::create(const std::wstring& sourceFolder, const std::wstring& targetFolder)
{
    return run("create", sourceFolder, PathToWide(WideToPath(targetFolder) / "images"));
}

bool CFileCreator::createWithoutImageFolder(const std::wstring& sourceFolder, const std::wstring& targetFolder)
{
    return run("createWithoutImageFolder", sourceFolder, targetFolder);
}
