// Base of every package converter: the load and save pipelines over the working folder's sub-folders (data,
// process1, process2), and the files that a conversion copies or creates beside the converted document.
#pragma once

#include "board/engine/KEXTypes.h"

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree_fwd.hpp>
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

    // Native item attribute sets of the direct page translation (defined in board/formats/direct). A builder
    // fills a fresh "<xmlattr>" set and replaces `out` with it only when every required value is non-empty;
    // otherwise it returns false and `out` stays as it was. `withLineStyles` false leaves the line styles out.
    virtual bool makeDocumentAttributes(boost::property_tree::wptree& out, const std::wstring& version,
                                        const std::wstring& application, const std::wstring& os,
                                        const std::wstring& date, const std::wstring& width, const std::wstring& height,
                                        const std::wstring& screen);
    virtual bool makePageBackgroundAttributes(boost::property_tree::wptree& out, const std::wstring& bgColor,
                                              const std::wstring& bgType, const std::vector<std::wstring>& images);
    virtual bool makePolylineAttributes(boost::property_tree::wptree& out, const std::wstring& points,
                                        const std::wstring& stroke, const std::wstring& strokeWidth,
                                        const std::wstring& dasharray, const std::wstring& linecap,
                                        const std::wstring& lineshapeStart, const std::wstring& lineshapeEnd,
                                        const std::wstring& transform, const std::wstring& infinity,
                                        bool withLineStyles);
    virtual bool makeImageAttributes(boost::property_tree::wptree& out, const std::wstring& x, const std::wstring& y,
                                     const std::wstring& width, const std::wstring& height, const std::wstring& image,
                                     const std::wstring& transform, const std::wstring& infinity);
    virtual bool makeTextAttributes(boost::property_tree::wptree& out, const std::wstring& x, const std::wstring& y,
                                    const std::wstring& width, const std::wstring& height, const std::wstring& text,
                                    const std::wstring& fill, const std::wstring& link, const std::wstring& transform,
                                    const std::wstring& infinity);
    virtual bool makeLinkAttributes(boost::property_tree::wptree& out, const std::wstring& x, const std::wstring& y,
                                    const std::wstring& width, const std::wstring& height, const std::wstring& link,
                                    const std::wstring& transform, const std::wstring& infinity);
    virtual bool makeBoundsAttributes(boost::property_tree::wptree& out, const std::wstring& x, const std::wstring& y,
                                      const std::wstring& width, const std::wstring& height,
                                      const std::wstring& transform, const std::wstring& infinity);
    virtual bool makeEllipseAttributes(boost::property_tree::wptree& out, const std::wstring& x, const std::wstring& y,
                                       const std::wstring& width, const std::wstring& height,
                                       const std::wstring& stroke, const std::wstring& strokeWidth,
                                       const std::wstring& dasharray, const std::wstring& linecap,
                                       const std::wstring& fill, const std::wstring& ellipseType,
                                       const std::wstring& transform, const std::wstring& infinity,
                                       bool withLineStyles);
    // Both x values come first, then both y values, and are written in that order.
    virtual bool makeLineAttributes(boost::property_tree::wptree& out, const std::wstring& x1, const std::wstring& x2,
                                    const std::wstring& y1, const std::wstring& y2, const std::wstring& stroke,
                                    const std::wstring& strokeWidth, const std::wstring& dasharray,
                                    const std::wstring& linecap, const std::wstring& lineshapeStart,
                                    const std::wstring& lineshapeEnd, const std::wstring& transform,
                                    const std::wstring& infinity, bool withLineStyles);
    // Takes fill and type before the stroke values but writes the stroke values first.
    virtual bool makeRectangleAttributes(boost::property_tree::wptree& out, const std::wstring& x,
                                         const std::wstring& y, const std::wstring& width, const std::wstring& height,
                                         const std::wstring& fill, const std::wstring& rectangleType,
                                         const std::wstring& stroke, const std::wstring& strokeWidth,
                                         const std::wstring& dasharray, const std::wstring& linecap,
                                         const std::wstring& linejoin, const std::wstring& transform,
                                         const std::wstring& infinity, bool withLineStyles);
    virtual bool makeTextBoxAttributes(boost::property_tree::wptree& out, const std::wstring& x, const std::wstring& y,
                                       const std::wstring& width, const std::wstring& height, const std::wstring& text,
                                       const std::wstring& bgColor, const std::wstring& transform,
                                       const std::wstring& infinity);
    // Box of "x1,y1,x2,y2,..." inserted as x, y, width, height (names already in `box` keep their values);
    // false for an odd number of values.
    virtual bool makePointsBoundingBox(const std::wstring& points, KEXNumberMap& box);
    // Copies process1/<name> to process2/images/<name>. False for a name that leads out of either folder, a
    // missing source or a failed copy.
    virtual bool copyImageToOutput(const std::wstring& name);
    // The native page size of the direct page translation, set by its setPageSize; empty until then.
    std::wstring pageWidth;
    std::wstring pageHeight;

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
        registrations().creators.push_back(std::move(entry));
    }

    // A registered creator: kept alive here, run through the calls bound at registration.
    struct FileCreatorEntry {
        std::shared_ptr<void> creator;
        std::function<bool(const std::wstring&, const std::wstring&)> create;
        std::function<bool(const std::wstring&, const std::wstring&)> createWithoutImageFolder; // may be empty
    };

    // What addCopyFile and addFileCreator register, in order.
    struct Registrations {
        std::vector<std::pair<std::wstring, std::wstring>> copies;
        std::vector<FileCreatorEntry> creators;
    };
    // While one lives, this thread's registrations (with any converter) go to `into` instead: conversion steps
    // run on several threads keep theirs apart, and the converter adopts them in a fixed order, which decides
    // the names of the created files.
    class DeferredRegistrations {
      public:
        explicit DeferredRegistrations(Registrations& into);
        ~DeferredRegistrations();
        DeferredRegistrations(const DeferredRegistrations&) = delete;
        DeferredRegistrations& operator=(const DeferredRegistrations&) = delete;

      private:
        Registrations* m_previous;
    };
    // Appends what was deferred, as if registered now.
    void adoptRegistrations(Registrations&& deferred);

    const std::vector<std::pair<std::wstring, std::wstring>>& copyList() const { return m_registered.copies; }
    const std::vector<FileCreatorEntry>& fileCreators() const { return m_registered.creators; }

    std::wstring readSrcPath;  // the package to load
    std::wstring readDstPath;  // the data folder a load fills
    std::wstring writeSrcPath; // the data folder a save reads
    std::wstring writeDstPath; // the package a save writes
    std::string password;      // legacy narrow password of a load; empty for a save

  protected:
    boost::filesystem::path workingPath() const;
    // readTeardown for converters whose process2 is their own finished output: its entries are renamed into the
    // emptied data folder instead of copied; an entry that cannot be renamed (another file system) is copied.
    bool moveProcess2IntoData();

  private:
    // The deferring list of this thread, else this converter's own.
    Registrations& registrations();

    Registrations m_registered;
};
