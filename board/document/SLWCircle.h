// CSLWCircle: an ellipse (type 4), or a circle when its regular flag is 1 (type 3 only from documents/copies).
#pragma once

#include "board/document/SLWGraphic.h"

class CSLWCircle : public CSLWGraphic {
  public:
    CSLWCircle();
    ~CSLWCircle() override;

    BOOL IsRegular() const override;
    BOOL SetRegular(BOOL on) override;
    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWCircle& operator=(const CSLWCircle& source);
    using CSLWGraphic::operator=;

    // 1 = circle: width and height stay equal while resizing.
    int m_bRegular;
};
