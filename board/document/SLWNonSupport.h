// CSLWNonSupport: a document element the program keeps but cannot show or edit (19 video, 20 link), so that it
// is written back unchanged. On the page it behaves like a rectangle; the eraser never touches it.
#pragma once

#include "board/document/SLWRectangle.h"

class CSLWNonSupport : public CSLWRectangle {
  public:
    explicit CSLWNonSupport(int kind);
    ~CSLWNonSupport() override;

    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWNonSupport& operator=(const CSLWNonSupport& source);
    using CSLWGraphic::operator=;

    CString m_strLink;  // "link" attribute, joined to the document's folder when read
    CString m_strText;  // "text" attribute
    CString m_strImage; // "image" attribute
};
