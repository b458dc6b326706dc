// CSLWTriangle: a triangle (type 7) given by two points, the apex row and the base row. The outline follows the
// order of the two points; the triangle type only records the document's orientation attribute.
#pragma once

#include "board/document/SLWGraphic.h"

class CSLWTriangle : public CSLWGraphic {
  public:
    CSLWTriangle();
    ~CSLWTriangle() override;

    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWTriangle& operator=(const CSLWTriangle& source);
    using CSLWGraphic::operator=;

    // 0 upper, 1 lower.
    int m_nTriangleType;
};
