// CSLWText: a text box (type 14). The content is RTF typed into the canvas's rich-edit box; the canvas lays it
// out and hands back a rendered 32-bit ARGB bitmap of the box with one rectangle per laid-out line, which the
// object keeps so that it can be painted, copied and erased without laying the text out again.
#pragma once

#include "board/document/SLWRectangle.h"

#include <vector>

namespace Gdiplus {
class Bitmap;
}

class CSLWText : public CSLWRectangle {
  public:
    CSLWText();
    ~CSLWText() override;

    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    float GetMinWidth() const override;
    float GetMinHeight() const override;
    void RefreshRendering(CSLWGraphic* previous, GraphicRenderCallback callback, void* user) override;
    void DiscardRendering() override;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWText& operator=(const CSLWText& source);
    using CSLWGraphic::operator=;

    // Stores RTF bytes: a copy with `copy`, else the object takes ownership of `data` (allocated with new[]).
    // -1 for no data (the old text stays), -2 when the copy cannot be allocated (the object then has no text),
    // else 0. *changed, when given, tells whether the bytes differ from those held before.
    virtual int SetRtfText(BYTE* data, UINT length, BOOL copy, int* changed);
    // Without a buffer: *length := the RTF length. Otherwise copies the RTF when *length is big enough (-1 when
    // it is not, nothing copied).
    virtual int GetRtfText(BYTE* buffer, UINT* length) const;
    // Replaces the rendered bitmap (a clone with `clone`, else taking ownership) and the line rectangles;
    // nothing without a bitmap or without lines.
    virtual void SetRenderedBitmap(Gdiplus::Bitmap* bitmap, const std::vector<Gdiplus::RectF>* lines, BOOL clone);
    virtual void ReservedOperation();

    void FreeRtfText();
    Gdiplus::Bitmap* GetRenderedBitmap() const { return m_pRendered; }
    const BYTE* GetRtfData() const { return m_pRtf; }
    int GetRtfLength() const { return m_nRtfLength; }

    // One rectangle per laid-out line, relative to the box's first point: where the eraser finds text.
    std::vector<Gdiplus::RectF> m_lines;

  private:
    BYTE* m_pRtf;
    int m_nRtfLength;
    Gdiplus::Bitmap* m_pRendered;
};
