// The converter of interactive-whiteboard Common File Format packages (.iwb): a zip archive with the package
// document "content.xml" at its root and the pictures it refers to under "images/". A load unpacks it into
// process1 and converts it with the CFF reader factory into the native document of process2; a save reads the
// native document of the data folder and writes the package document and its files into process1/data with the
// CFF writer factory, then packs that folder into process2.
#pragma once

#include "board/engine/BaseConverter.h"

#include <string>

class CXMLReaderFactory;

class CCFFConverter : public CBaseConverter {
  public:
    CCFFConverter();
    // Deletes the process-wide factories when a conversion left them set.
    ~CCFFConverter() override;

    // Unpacks readSrcPath (extension ".iwb" in any case) into process1 without a password; the package must
    // hold content.xml at its root.
    bool unzip() override;
    bool convertToSLW() override;
    bool convertFromSLW() override;
    // process2 is this converter's own output (the native document, copied and drawn pictures): moved into
    // place, not copied once more.
    bool readTeardown() override { return moveProcess2IntoData(); }
    // Packs process1/data into process2/<file name of writeDstPath>: no folder entries, default compression.
    bool zip() override;

    // Package document to native document: process1 -> process2.
    virtual bool convertToSLW_Refactor();
    // Native document to package document: the data folder -> process1/data. False (nothing thrown) for a
    // file-system error; the save then stops before anything is packed.
    virtual bool convertFromSLW_Refactor();

    // Turns the "<CDATA>" markers of a written package document into CDATA sections. False when the file could
    // not be read or rewritten; never throws.
    bool replaceCDATAElementName(const std::wstring& path);

    // Direct page translation: blank-separated pairs are accepted (the list is normalised first), and
    // pictures keep their folder: process1/<name> goes to process2/<name>.
    bool makePointsBoundingBox(const std::wstring& points, KEXNumberMap& box) override;
    bool copyImageToOutput(const std::wstring& name) override;
};

// The reader factory of one load, with this converter as its back pointer set by the caller; null while the
// reading side is not linked, and the load then fails. Defined beside the reading side's factory.
CXMLReaderFactory* newCFFReaderFactory();

// Registers the .iwb converter with the engine (once at start-up, with the program's other services).
void KEXRegisterCFFConverter();
