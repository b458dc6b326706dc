// CSLWGroup: drawn objects bound together (type 12). A group has no points of its own: its frame is the union of
// its members' bounds, and every transform of the group is passed on to the members, which keep their own page
// coordinates and rotations. Groups nest to any depth.
//
// Ownership: the group owns its members (m_children) and deletes them with itself; a member belongs to exactly
// one group or page.
#pragma once

#include "board/document/SLWGraphic.h"
#include "platform/base/Collections.h"

class CSLWGroup : public CSLWGraphic {
  public:
    CSLWGroup();
    ~CSLWGroup() override;

    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    int AssignNewId(CSLWPage* page, BOOL children) override;
    void Duplicate(CSLWPage* page) override;
    void UnionBounds(BOOL asIs, BOOL withStroke, Gdiplus::RectF* inout, int parentRotation,
                     const Gdiplus::PointF* parentCentre) override;
    void MoveBy(const Gdiplus::PointF* delta) override;
    BOOL ApplyTransform(CSLWGroup* parent, Gdiplus::RectF* reference, BOOL checkOnly) override;
    void RefreshRendering(CSLWGraphic* previous, GraphicRenderCallback callback, void* user) override;
    void DiscardRendering() override;
    // Groups nested deeper than this in a document are skipped when read (result 2), so that a crafted document
    // cannot exhaust the stack.
    static constexpr int kMaxXmlNesting = 64;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWGroup& operator=(const CSLWGroup& source);
    using CSLWGraphic::operator=;
    // Recomputes the frames of nested groups (innermost first), then its own frame and handles.
    virtual void UpdateNestedFrames();

    void DeleteChildren();
    void RemoveChildAt(int index);
    // The group's frame from its members; shadows CSLWGraphic::UpdateFrame, which knows no members.
    void UpdateFrame();
    BOOL ApplyGroupTransform(CSLWGroup* parent);

    int GetChildCount() const { return static_cast<int>(m_children.GetSize()); }
    CSLWGraphic* GetChild(int index) const
    {
        return index >= 0 && index < GetChildCount() ? m_children[index] : nullptr;
    }

    // Union of the members' bounds (with their strokes) in the group's unturned frame, before the frame's growth.
    Gdiplus::RectF m_rcUnion;
    CArray<CSLWGraphic*, CSLWGraphic*> m_children;
};
