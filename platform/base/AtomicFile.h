// Replaces a user's file only once the new content is complete: the content goes to a temporary file beside
// the target (same folder, so the rename is atomic) and is renamed over the target on Commit.
#pragma once

#include <filesystem>

class CAtomicFile {
public:
    // Creates the temporary file (empty, mode 0600) beside `target`. Throws std::runtime_error if it cannot.
    explicit CAtomicFile(std::filesystem::path target);
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    const std::filesystem::path& TempPath() const { return m_temp; }
    const std::filesystem::path& TargetPath() const { return m_target; }

    // Flushes the temporary to disk and renames it over the target. False (temporary removed, target untouched)
    // if that fails or the fault point "atomic-commit" is armed. Without `durable` the flush to disk is left out:
    // for intermediate files in a private working folder, where only the rename's all-or-nothing matters.
    bool Commit(bool durable = true);
    // The file gets exactly `mode` at Commit, instead of the replaced file's permissions or the usual ones.
    void SetMode(unsigned mode) { m_mode = mode; }
    // Removes the temporary; the target stays as it was.
    void Abandon();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    bool m_done = false;
    int m_mode = -1;
};
