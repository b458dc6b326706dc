// Working and temporary folders that belong to the user alone: the shared temp folder is open to every user,
// so a fixed name there could be pre-created or linked elsewhere by someone else.
#pragma once

#include <filesystem>
#include <string_view>

// The per-user root: $XDG_RUNTIME_DIR/slatewise, else <temp>/slatewise-<uid>. Created with mode 0700; an
// existing one must be a real folder (not a link) owned by this user with no access for others, or this throws
// std::runtime_error.
std::filesystem::path UserRuntimeRoot();

// A fresh, uniquely named 0700 folder under UserRuntimeRoot(), like mkdtemp, named "<prefix>@<pid>-XXXXXX" after
// this process. The first call of a process sweeps stale work folders first. Throws std::runtime_error.
std::filesystem::path MakePrivateTempDir(std::string_view prefix);

// Removes this user's work folders under UserRuntimeRoot() whose process is gone (what a crash or a kill left);
// folders of living processes and every other name stay. Returns how many were removed.
int SweepStaleWorkFolders();

// Deletes a tree without following symbolic links: a link is removed as a link, never what it points to.
// Returns false if anything could not be removed (what could be removed is gone).
bool RemoveTreeNoFollow(const std::filesystem::path& root);
