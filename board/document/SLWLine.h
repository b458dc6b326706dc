// CSLWLine: a straight two-point line (type 2). Never smoothed; its inherited finished flag stays 0 and is
// neither copied nor carried in a snapshot.
#pragma once

#include "board/document/SLWBezierPath.h"

class CSLWLine : public CSLWBezierPath {
  public:
    CSLWLine();
    ~CSLWLine() override;

    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWLine& operator=(const CSLWLine& source);
    using CSLWGraphic::operator=;
};
