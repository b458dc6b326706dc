// The file engine's converter of legacy .kwf packages: a zip archive (traditional encryption allowed) whose top
// level holds one SVG file per page. A load unpacks it into process1, reads every page through the KWF readers
// and writes the native content.xml into process2. The .kwf2 converter derives from it for its packing and its
// save-side file copying.
#pragma once

#include "board/engine/BaseConverter.h"

#include <boost/filesystem/path.hpp>
#include <string>
#include <vector>

class CXMLReaderFactory;

class CKWFConverter : public CBaseConverter {
  public:
    CKWFConverter();
    // Deletes the conversion's factories when a conversion left them installed.
    ~CKWFConverter() override;

    // Unpacks the package into process1 with the password; "Z_DATA_ERROR" when it needs another one.
    bool unzip() override;
    bool convertToSLW() override;
    bool convertFromSLW() override;
    // Packs process1/data into process2/<target's file name>: deflate level 1, no folder entries, names
    // starting with "." left out, comment "version2.0_0.0".
    bool zip() override;

    virtual bool convertToSLW_Refactor();
    virtual bool convertFromSLW_Refactor();
    // True for the package kind this converter reads, whatever the case of the letters.
    virtual bool checkExtension(const std::wstring& extension);

    // The save side's copies and file creators: registered pairs from sourceFolder to targetFolder, then every
    // creator with its file directly in targetFolder. Throws "file create error" when a creator fails.
    bool convertCallbackForWriteProcess(const std::wstring& sourceFolder, const std::wstring& targetFolder);

    // The top-level ".svg" files of a folder, ordered by their names' UTF-16 code units.
    static std::vector<boost::filesystem::path> pageFiles(const boost::filesystem::path& folder);

  protected:
    // The reader factory of a load (owned by the caller): the .kwf readers here, the .kwf2 readers in the
    // derived converter, which shares the whole load otherwise.
    virtual CXMLReaderFactory* newReaderFactory();
};

// Registers ".kwf" with the file engine.
void KEXRegisterKWFConverter();
