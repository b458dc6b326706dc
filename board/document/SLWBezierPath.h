// CSLWBezierPath: a freehand stroke (type 1). Its raw points are smoothed and flattened when the pen lifts.
#pragma once

#include "board/document/SLWGraphic.h"

class CSLWBezierPath : public CSLWGraphic {
  public:
    CSLWBezierPath();
    ~CSLWBezierPath() override;

    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    // "points": x,y pairs joined by commas.
    int ReadPoints(CSLWContentXml* reader, IXMLDOMElement* element);
    int WritePoints(CSLWContentXml* writer, IXMLDOMElement* element);
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWBezierPath& operator=(const CSLWBezierPath& source);
    using CSLWGraphic::operator=;

    // 0 while the stroke is drawn (the painter smooths the live points), 1 once the points are final.
    int m_bFinished;
};
