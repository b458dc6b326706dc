// The file engine's converter of legacy .kwf packages: a zip archive (traditional encryption allowed) whose top
// level holds one SVG file per page. A load unpacks it into process1, reads every page through the KWF readers
// and writes the native content.xml into process2. The .kwf2 converter derives from it for its packing and its
// save-side file copying.
#pragma once

#include "board/engine/BaseConverter.h"

#include <boost/filesystem/path.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CXMLDocument;
class CXMLReaderFactory;

class CKWFConverter : public CBaseConverter {
  public:
    CKWFConverter();
    // Deletes the conversion's factories when a conversion left them installed.
    ~CKWFConverter() override;

    // Unpacks the package into process1 with the password; "Z_DATA_ERROR" when it needs another one.
    bool unzip() override;
    bool convertToSLW() override;
    // process2 holds only this load's output: it moves into the data folder.
    bool readTeardown() override { return moveProcess2IntoData(); }
    bool convertFromSLW() override;
    // Packs process1/data into process2/<target's file name>: deflate level 1, no folder entries, names
    // starting with "." left out, comment "version2.0_0.0".
    bool zip() override;

    virtual bool convertToSLW_Refactor();
    virtual bool convertFromSLW_Refactor();
    // True for the package kind this converter reads, whatever the case of the letters.
    virtual bool checkExtension(const std::wstring& extension);

    // Direct translation of one page's SVG tree into native page items (defined in board/formats/direct).
    // Checks the root "svg" (a "version" is required) and sets the page size through setPageSize.
    virtual bool parserForElementSvg(const boost::property_tree::wptree& document);
    // Native size 1280 x 800; pageScale follows the page's own "width" and "height".
    virtual bool setPageSize(const boost::property_tree::wptree& svg);
    // Forgets the previous page's definitions, then walks "defs" and "g" until one of them fails.
    virtual bool parserForElementSvgSub(const boost::property_tree::wptree& svg, boost::property_tree::wptree& page);

    // Moves and scales copied group items by a use's transform about `centre`; rotation stays with the group.
    void transformUseItems(const std::wstring& transform, KEXAttributeMap& centre, boost::property_tree::wptree& items);
    void transformLine(const std::wstring& transform, KEXAttributeMap& centre, boost::property_tree::wptree& item);
    void transformPolyLine(const std::wstring& transform, KEXAttributeMap& centre, boost::property_tree::wptree& item);
    void transformRectangle(const std::wstring& transform, KEXAttributeMap& centre, boost::property_tree::wptree& item);

    // A "path" classified by its commands and built as at most one native item.
    bool parserForElementPath(const boost::property_tree::wptree& path, boost::property_tree::wptree& target);
    bool convertPathToLine(const std::wstring& style, std::vector<std::wstring> numbers, std::wstring transform,
                           boost::property_tree::wptree& target);
    bool convertPathToTriangle(const std::wstring& style, std::vector<std::wstring> numbers, std::wstring transform,
                               boost::property_tree::wptree& target);
    bool convertPathToRectangle(const std::wstring& style, std::vector<std::wstring> numbers, std::wstring transform,
                                boost::property_tree::wptree& target);
    bool convertPathToEllipse(const std::wstring& style, std::vector<std::wstring> numbers, std::wstring transform,
                              boost::property_tree::wptree& target);
    bool convertPathToPolyline(const std::wstring& style, std::vector<std::wstring> numbers, std::wstring transform,
                               boost::property_tree::wptree& target);
    // round(width x pageScale), halves away from zero, as "%f".
    std::wstring scaledStrokeWidth(const std::wstring& width) const;
    // False, `out` untouched, when any of the ten values is empty.
    static bool makeTriangleAttributes(boost::property_tree::wptree& out, const std::wstring& x, const std::wstring& y,
                                       const std::wstring& width, const std::wstring& height, const std::wstring& fill,
                                       const std::wstring& triangleType, const std::wstring& stroke,
                                       const std::wstring& strokeWidth, const std::wstring& transform,
                                       const std::wstring& infinity);

    bool parserForElementDefs(const boost::property_tree::wptree& defs, boost::property_tree::wptree& target);
    bool parserForGroupChildren(const boost::property_tree::wptree& group, boost::property_tree::wptree& target);
    bool parserForElementImage(const boost::property_tree::wptree& image);
    bool parserForElementPattern(const boost::property_tree::wptree& pattern);
    bool bindPatternImage(const boost::property_tree::wptree& pattern, const std::wstring& patternId,
                          const std::wstring& patternTransform);
    bool parserForElementGroup(const boost::property_tree::wptree& group, boost::property_tree::wptree& target);
    bool parserForElementUse(const boost::property_tree::wptree& use, boost::property_tree::wptree& target);
    // Copies the picture into the output's images folder and adds an "slw:image" item naming it.
    bool makeImageItem(const std::wstring& name, const std::wstring& x, const std::wstring& y,
                       const std::wstring& width, const std::wstring& height, const std::wstring& transform,
                       const std::wstring& infinity, boost::property_tree::wptree& parent);
    // Copies the picture to images/bgImage_<n>.png, renders it into a white page and names it in "bg-image".
    bool makeBackgroundImage(const std::wstring& reference, const std::wstring& x, const std::wstring& y,
                             const std::wstring& width, const std::wstring& height, boost::property_tree::wptree& page);

    // State of the direct translation; the page walk clears the per-page part.
    std::int32_t backgroundImageCount = 0; // background files made so far, numbered on across pages
    KEXAttributeMap carriedAttributes;     // the pending attribute carrier
    KEXAttributeList imageDefinitions;
    bool inGroup = false; // while a group definition's children are converted
    boost::property_tree::wptree currentItems;
    KEXAttributeMap currentBounds;
    std::map<std::wstring, boost::property_tree::wptree> groupItems;
    std::map<std::wstring, KEXAttributeMap> groupBounds;
    double pageScale = 1.0; // stroke widths are multiplied by it

    // The save side's copies and file creators: registered pairs from sourceFolder to targetFolder, then every
    // creator with its file directly in targetFolder. Throws "file create error" when a creator fails.
    bool convertCallbackForWriteProcess(const std::wstring& sourceFolder, const std::wstring& targetFolder);

    // The top-level ".svg" files of a folder, ordered by their names' UTF-16 code units.
    static std::vector<boost::filesystem::path> pageFiles(const boost::filesystem::path& folder);

  protected:
    // The serial load steps from parsing the pages to the file callbacks, for a document reader the KWF readers
    // did not make.
    void convertPagesInTurn(const std::vector<boost::filesystem::path>& files, boost::property_tree::wptree& first,
                            CXMLReaderFactory& readerFactory, CXMLDocument& document);
    // The reader factory of a load (owned by the caller): the .kwf readers here, the .kwf2 readers in the
    // derived converter, which shares the whole load otherwise.
    virtual CXMLReaderFactory* newReaderFactory();
};

// Registers ".kwf" with the file engine.
void KEXRegisterKWFConverter();
