// The writers of the native shapes: each native item becomes one vector SVG element of its page (no shape is
// rendered into a picture). Colours are split into "#RRGGBB" and an opacity ("none" stays "none"), stroke widths
// are whole numbers, and every shape carries "translate(0,0) rotate(a,cx,cy)" about its box centre.
//
//   slw:polyline  -> svg:polyline (+ a root element entry: highlight, line ends)
//   slw:image     -> svg:image (the picture travels with the package)
//   slw:video     -> svg:video (the reference as written; the file travels when it is one of the document)
//   slw:link      -> svg:a holding the link's svg:textarea, then its svg:image
//   slw:ellipse   -> svg:circle or svg:ellipse
//   slw:line      -> svg:line (+ a root element entry when it has line ends)
//   slw:rectangle, slw:triangle -> svg:polygon
//   slw:text      -> svg:textarea with its spans
#pragma once

#include "board/formats/cff/CFFWriters.h"

// Strokes as points; its box and group rotation work on the written points (shared with the polygon writer).
class CCFFPolyLineWriter : public CCFFShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap boundingRect() override;
};

class CCFFImageWriter : public CCFFShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
};

class CCFFVideoWriter : public CCFFShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
};

// "svg:a" with the link's text and picture as nested items that share its box and rotation.
class CCFFLinkWriter : public CCFFShapeWriter {
  public:
    ~CCFFLinkWriter() override;
    void clear() override;
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    // The id of the text item, else of the picture item, else the link's own.
    std::wstring elementId() override;

    std::shared_ptr<CCFFTextAreaItemWriter> textItemWriter;
    std::shared_ptr<CCFFImageItemWriter> imageItemWriter;
};

class CCFFCircleWriter : public CCFFShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap boundingRect() override;
};

class CCFFLineWriter : public CCFFShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap boundingRect() override;
};

// Rectangles, squares and triangles as their corners.
class CCFFPolygonWriter : public CCFFShapeWriter {
  public:
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    KEXAttributeMap boundingRect() override;
};

// A text box: its item writes the "svg:textarea"; this writer prepares the box and takes the item's element.
class CCFFTextAreaWriter : public CCFFShapeWriter {
  public:
    ~CCFFTextAreaWriter() override;
    void clear() override;
    bool convertFromNative() override;
    bool generate() override;
    bool updateTransform(const std::wstring& groupTransform, const KEXAttributeMap& groupCenter) override;
    // The item's box: this writer's own attribute map stays empty.
    KEXAttributeMap boundingRect() override;
    std::wstring elementId() override;

    std::shared_ptr<CCFFTextAreaItemWriter> textItemWriter;
};

// Corner lists of a box: plain corners keep the native texts, computed ones are "%f"; corners separated by blanks.
std::wstring rectanglePoints(const KEXAttributeMap& box);
// "upper": top middle, bottom left, bottom right; any other type: top left, top right, bottom middle.
std::wstring trianglePoints(const KEXAttributeMap& box, const std::wstring& triangleType);
