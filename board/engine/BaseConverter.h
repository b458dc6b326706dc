// Base of every package converter: the load and save pipelines over the working folder's sub-folders (data,
// process1, process2), and the files that a conversion copies or creates beside the converted document.
#pragma once

#include <boost/filesystem/path.hpp>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFileCreator;

class CBaseConverter {
  public:
    CBaseConverter();
    virtual ~CBaseConverter();
    CBaseConverter(const CBaseConverter&) = delete;
    CBaseConverter& operator=(const CBaseConverter&) = delete;

    // Load: readSetup, unzip, convertToSLW, readTeardown; stops at the first step that returns false.
    virtual bool readProcess();
    // Empties the whole working folder (data included), creates it, and empties the copy and creator lists.
    virtual bool readSetup();
    virtual bool unzip();
    virtual bool convertToSLW();
    // Replaces the data folder by a copy of process2.
    virtual bool readTeardown();

    // Save: writeSetup, convertFromSLW, zip, writeTeardown; stops at the first step that returns false, so a
    // failed step never reaches the target.
    virtual bool writeProcess();
    // Empties the working folder except the data folder.
    virtual bool writeSetup();
    virtual bool convertFromSLW();
    virtual bool zip();
    // Puts process2's package over the target: written beside it first, then renamed, so a failure leaves
    // the old target as it was.
    virtual bool writeTeardown();

    // Copies a picture named relative to the data folder into process1's data folder. A name that leads out of
    // the data folder is skipped.
    virtual bool copyImageFile(const std::wstring& name);

    // Runs the copy list (source root -> target root) and then every file creator in order.
    bool convertCallback(const std::wstring& sourceRoot, const std::wstring& targetRoot);
    // The copy list alone: each pair whose source is a regular file inside the source root is copied over the
    // target inside the target root (parent folders made); a pair leading out of either root, or naming no
    // regular file, is skipped. Throws on file-system errors.
    void copyListedFiles(const std::wstring& sourceRoot, const std::wstring& targetRoot);
    std::wstring getProcess2Path() const;
    // Copies a regular file over the target; does nothing for anything else.
    bool copyFile(const boost::filesystem::path& source, const boost::filesystem::path& target);

    // A file of the source that the converted document refers to (both relative to their roots).
    void addCopyFile(const std::wstring& source, const std::wstring& target);
    // A deferred file creator, run by convertCallback. The call is bound here, in the caller's code, so this
    // base needs only the creator's declaration.
    template <class Creator> void addFileCreator(std::shared_ptr<Creator> creator)
    {
        FileCreatorEntry entry;
        entry.creator = creator;
        entry.create = [creator](const std::wstring& sourceRoot, const std::wstring& targetRoot) {
            return creator->create(sourceRoot, targetRoot);
        };
        if constexpr (requires { creator->createWithoutImageFolder(std::wstring(), std::wstring()); }) {
            entry.createWithoutImageFolder = [creator](const std::wstring& sourceRoot, const std::wstring& targetRoot) {
                return creator->createWithoutImageFolder(sourceRoot, targetRoot);
            };
        }
        m_fileCreators.push_back(std::move(entry));
    }

    // A registered creator: kept alive here, run through the calls bound at registration.
    struct FileCreatorEntry {
        std::shared_ptr<void> creator;
        std::function<bool(const std::wstring&, const std::wstring&)> create;
        std::function<bool(const std::wstring&, const std::wstring&)> createWithoutImageFolder; // may be empty
    };

    const std::vector<std::pair<std::wstring, std::wstring>>& copyList() const { return m_copyList; }
    const std::vector<FileCreatorEntry>& fileCreators() const { return m_fileCreators; }

    std::wstring readSrcPath;  // the package to load
    std::wstring readDstPath;  // the data folder a load fills
    std::wstring writeSrcPath; // the data folder a save reads
    std::wstring writeDstPath; // the package a save writes
    std::string password;      // legacy narrow password of a load; empty for a save

  protected:
    boost::filesystem::path workingPath() const;

  private:
    std::vector<std::pair<std::wstring, std::wstring>> m_copyList;
    std::vector<FileCreatorEntry> m_fileCreators;
};
