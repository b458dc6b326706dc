// Deferred creation of the files that converted items refer to. A reader or writer that meets an item whose file
// does not exist yet fills a creator, names itself its delegate and registers it with the running converter,
// which runs it once after the conversion step. The creator picks a free name in the images folder, makes the
// file (mostly through the platform services' rendering operations) and hands its delegate the attribute values
// that refer to the new file.
#pragma once

#include "board/engine/KEXTypes.h"

#include <string>

class CFileCreator;

// The owner of a creator: told once per successful run. Owners copy every entry of the creator's result
// attributes into their own attribute map, replacing existing values.
class CFileCreatorDelegate {
  public:
    virtual ~CFileCreatorDelegate() = default;
    virtual void onFileCreated(CFileCreator* creator) = 0;
};

class CFileCreator {
  public:
    CFileCreator() = default;
    virtual ~CFileCreator() = default;
    CFileCreator(const CFileCreator&) = delete;
    CFileCreator& operator=(const CFileCreator&) = delete;

    // Delegate null, results and the creator's own fields empty.
    virtual void clear();
    // The first name built from the pattern ("%1%" replaced by 1, 2, ...) that does not exist in folder, going on
    // after the name this thread handed out last for the folder and pattern while that file exists.
    virtual std::wstring uniqueFileName(const std::wstring& folder, const std::wstring& pattern);
    // The name pattern with one "%1%"; empty in the base.
    virtual std::wstring fileNamePattern();
    // Prepares the target file before it is made; true in the base.
    virtual bool setup(const std::wstring& sourceFolder, const std::wstring& targetFile);
    // Makes the file and fills the result attributes; true in the base.
    virtual bool createFile(const std::wstring& targetFile);

    // Makes the file in targetFolder/images (created when missing) and tells the delegate. False after any
    // failure, with the reason in the trace; never throws. Nothing already made is removed on failure.
    bool create(const std::wstring& sourceFolder, const std::wstring& targetFolder);
    // The same with the file directly in targetFolder.
    bool createWithoutImageFolder(const std::wstring& sourceFolder, const std::wstring& targetFolder);

    CFileCreatorDelegate* delegate = nullptr; // not owned; must outlive the run
    KEXAttributeMap resultAttributes;         // what the delegate takes over

  protected:
    // "images/<file>", or "./images/<file>" with the leading dot: how converted items refer to created files.
    static std::wstring imageReference(const std::wstring& targetFile, bool leadingDot);

  private:
    bool run(const char* operation, const std::wstring& sourceFolder, const std::wstring& folder);
};
