// The file engine's converter of .kwf2 packages: a flat zip archive (traditional encryption allowed) of one SVG
// file per page with its pictures. It is the .kwf converter with its own page readers: the packing, unpacking and
// the save side's file copying are the base's.
#pragma once

#include "board/formats/kwf/KWFConverter.h"

#include <string>

class CXMLWriterFactory;

class CKWF2Converter : public CKWFConverter {
  public:
    // Deletes the conversion's factories when a conversion left them installed.
    ~CKWF2Converter() override;

    bool convertFromSLW_Refactor() override;
    // ".kwf2", whatever the case of the letters, as the engine routes it here.
    bool checkExtension(const std::wstring& extension) override;

    // "page_001.svg" for 1.
    static std::wstring pageFileName(int number);

    // Direct translation of one .kwf2 page (defined in board/formats/direct): the size comes from the page,
    // and every "polyline", "line", "polygon", "rect", "ellipse" and "image" child becomes one native item
    // (an image whose id starts with "background" the page background); a failed element does not stop the walk.
    bool setPageSize(const boost::property_tree::wptree& svg) override;
    bool parserForElementSvgSub(const boost::property_tree::wptree& svg, boost::property_tree::wptree& page) override;
    bool convertToPolyline(const boost::property_tree::wptree& element, boost::property_tree::wptree& page);
    bool convertToLine(const boost::property_tree::wptree& element, boost::property_tree::wptree& page);
    bool convertToPolygon(const boost::property_tree::wptree& element, boost::property_tree::wptree& page);
    bool convertToRect(const boost::property_tree::wptree& element, boost::property_tree::wptree& page);
    bool convertToEllipse(const boost::property_tree::wptree& element, boost::property_tree::wptree& page);
    bool convertToImageOrBGImage(const boost::property_tree::wptree& element, boost::property_tree::wptree& page);

  protected:
    CXMLReaderFactory* newReaderFactory() override;
    // The writer factory of a save (owned by the caller): the .kwf2 page and shape writers.
    virtual CXMLWriterFactory* newWriterFactory();
};

// Registers ".kwf2" with the file engine.
void KEXRegisterKWF2Converter();
