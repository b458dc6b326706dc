// The one gate for names that come from documents, packages or the network before they touch the file system.
#pragma once

#include <filesystem>
#include <string_view>

// True when `relative` is a plain relative name: both '/' and '\' separate segments; no empty name, no absolute
// or root-prefixed name, no drive prefix ("C:", "C:x"), no ".." segment, no NUL. "." segments are allowed.
bool IsSafeRelativeName(std::wstring_view relative);
bool IsSafeRelativeName(std::string_view relativeUtf8);

// Joins a safe relative name to `base`. Refuses (returns false, `out` untouched) what IsSafeRelativeName refuses,
// and a result whose existing part resolves through symbolic links to a place outside `base`.
bool SafeJoin(const std::filesystem::path& base, std::wstring_view relative, std::filesystem::path& out);
bool SafeJoin(const std::filesystem::path& base, std::string_view relativeUtf8, std::filesystem::path& out);
