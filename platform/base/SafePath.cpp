/*
 * Checks relative names taken from outside input and joins them to a base folder. SplitSafe
 * rejects absolute, drive-prefixed, colon-bearing and ".." names and yields the cleaned segments.
 * SafeJoin appends those segments and resolves links with weakly_canonical. It accepts the result
 * only if IsWithin finds the base's components as its prefix. The UTF-8 overloads decode through
 * Utf8ToWide first.
 */
#include "platform/base/SafePath.h"

#include <string>
#include <system_error>
#include <vector>

#include "platform/base/StrConv.h"

namespace fs = std::filesystem;

namespace {

// Splits on both separators; returns false on any segment that may not appear in a relative name.
bool SplitSafe(std::wstring_view name, std::vector<std::wstring>& segments)
{
    if (name.empty())
        return false;
    if (name.front() == L'/' || name.front() == L'\\')
        return false;
    if (name.size() >= 2 && name[1] == L':')
        return false;
    std::wstring seg;
    // Closes one segment: empty segments from "a//b" and "." segments are dropped, and ".." fails
    // the whole name.
    auto flush = [&]() -> bool {
        if (seg == L"..")
            return false;
        if (!seg.empty() && seg != L".")
            segments.push_back(seg);
        seg.clear();
        return true;
    };
    for (wchar_t c : name) {
        if (c == L'\0' || c == L':')
            return false;
        if (c == L'/' || c == L'\\') {
            if (!flush())
                return false;
        } else {
            seg.push_back(c);
        }
    }
    if (!flush())
        return false;
    // A name made only of "." and separators, such as "./", leaves no segment and is refused.
    return !segments.empty();
}

// Compares whole path components, so "/a/bc" is not inside "/a/b" even though the strings share a
// prefix.
bool IsWithin(const fs::path& inner, const fs::path& outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue;  // trailing separator of outer
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

}  // namespace

bool IsSafeRelativeName(std::wstring_view relative)
{
    std::vector<std::wstring> segments;
    return SplitSafe(relative, segments);
}

bool IsSafeRelativeName(std::string_view relativeUtf8) { return IsSafeRelativeName(Utf8ToWide(relativeUtf8)); }

bool SafeJoin(const fs::path& base, std::wstring_view relative, fs::path& out)
{
    std::vector<std::wstring> segments;
    if (!SplitSafe(relative, segments))
        return false;
    fs::path joined = base;
    for (const auto& s : segments)
        joined /= WideToPath(s);

    // A link inside the folder may still point outside it: resolve what exists and compare.
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists and keeps the rest lexically, so a
    // file not yet created can still be checked.
    const fs::path realBase = fs::weakly_canonical(base, ec);
    if (ec)
        return false;
    const fs::path realJoined = fs::weakly_canonical(joined, ec);
    if (ec)
        return false;
    if (!IsWithin(realJoined, realBase))
        return false;
    // `out` receives the joined path as spelled, not the resolved one.
    out = joined;
    return true;
}

bool SafeJoin(const fs::path& base, std::string_view relativeUtf8, fs::path& out)
{
    return SafeJoin(base, std::wstring_view(Utf8ToWide(relativeUtf8)), out);
}
