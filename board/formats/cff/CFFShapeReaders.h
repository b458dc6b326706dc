// The closed shapes of an .iwb page: svg:rect as a native rectangle or the page colour; svg:polygon, svg:circle and
// svg:ellipse as pictures drawn after the conversion.
#pragma once

#include "board/engine/FileCreator.h"
#include "board/formats/cff/CFFReaderFactory.h"

class CCFFRectReader : public CCFFShapeReader {
  public:
    bool convertToNative() override;
    // A background rectangle of a page without its own size grows the document to its size.
    void adjustDocumentSize() override;
};

// Takes over the drawn picture's name (and, for polygons, its place) into the native attributes.
class CCFFPictureShapeReader : public CCFFShapeReader, public CFileCreatorDelegate {
  public:
    void onFileCreated(CFileCreator* creator) override;
};

class CCFFPolygonReader : public CCFFPictureShapeReader {
  public:
    bool convertToNative() override;
};

class CCFFCircleImageReader : public CCFFPictureShapeReader {
  public:
    void clear() override;
    bool convertToNative() override;

    bool isCircle = false; // svg:circle (radius "r"), else svg:ellipse ("rx", "ry")
};
