// CSLWRectangle: a rectangle (type 6), or a square when its regular flag is 1 (type 5 only from documents/copies).
// Pictures, text boxes and placeholders derive from it and share its geometry.
#pragma once

#include "board/document/SLWGraphic.h"

class CSLWRectangle : public CSLWGraphic {
  public:
    CSLWRectangle();
    ~CSLWRectangle() override;

    BOOL IsRegular() const override;
    BOOL SetRegular(BOOL on) override;
    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWRectangle& operator=(const CSLWRectangle& source);
    using CSLWGraphic::operator=;

    // 1 = square.
    int m_bRegular;
};
