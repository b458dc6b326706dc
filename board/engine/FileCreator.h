// Deferred creation of the files that converted items refer to. A reader or writer that meets an item whose file
// does not exist yet fills a creator, names itself its delegate and registers it with the running converter,
// which runs it once after the conversion step. The creator picks a free name in the images folder, makes the
// file (mostly through the platform services' rendering operations) and hands its delegate the attribute values
// that refer to the new file.
#pragma once

#include "board/engine/KEXTypes.h"

#include <memory>
#include <string>
#include <unordered_map>

class CFileCreator;

// Pictures the creators of one conversion have drawn, by everything they were drawn from. A page set with one
// background, or many equal shapes, then costs one drawing: later creators copy the earlier file, byte for byte
// what drawing it again would give, into their own file. One memo per conversion: the source folder does not
// change while a conversion runs, so a source picture's path stands for its content.
class CDrawnFileMemo {
  public:
    struct Entry {
        std::wstring file;         // the earlier picture
        KEXAttributeMap placement; // what the drawing gave besides the file
    };
    // The entry drawn from the same inputs, or null when there is none or its file is gone.
    const Entry* find(const std::wstring& key) const;
    void remember(const std::wstring& key, const std::wstring& file, const KEXAttributeMap& placement = {});

    // A key naming every text and map it is given, unambiguously (each part with its length).
    static void appendKey(std::wstring& key, const std::wstring& text);
    static void appendKey(std::wstring& key, const KEXAttributeMap& map);

  private:
    std::unordered_map<std::wstring, Entry> m_entries;
};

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
    // The conversion's drawn pictures; creators that draw use it when set (reader factories set it).
    std::shared_ptr<CDrawnFileMemo> memo;

  protected:
    // Copies an earlier drawn picture to the new target (which setup may have filled already).
    static void copyDrawnFile(const std::wstring& earlier, const std::wstring& targetFile);

    // "images/<file>", or "./images/<file>" with the leading dot: how converted items refer to created files.
    static std::wstring imageReference(const std::wstring& targetFile, bool leadingDot);

  private:
    bool run(const char* operation, const std::wstring& sourceFolder, const std::wstring& folder);
};
