// The group element: its members' elements in z-order, stored unturned, with the group's turn on the group.
#include "board/document/SLWContentXml.h"
#include "board/document/SLWGroup.h"

#include <algorithm>
#include <memory>

namespace {

// Groups being read on this thread, outermost included. Documents are read on one worker thread each.
thread_local int t_groupNesting = 0;

class NestingLevel {
  public:
    NestingLevel() { ++t_groupNesting; }
    ~NestingLevel() { --t_groupNesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

} // namespace

int CSLWGroup::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                       GraphicRenderCallback callback, void* context)
{
    if (t_groupNesting >= kMaxXmlNesting)
        return XML_READ_SKIPPED;
    const NestingLevel level;

    int result = XML_READ_OK;
    const MSXML2::XmlNodeList nodes = element->childNodes();
    for (long i = 0; i < nodes.length(); ++i) {
        IXMLDOMElement child(nodes.item(i));
        if (child.IsNull() || child.nodeType() != MSXML2::NODE_ELEMENT)
            continue; // the indentation
        CSLWGraphic* raw = nullptr;
        const int r = CreateGraphicFromXml(&raw, reader, &child, pageWidth, pageHeight, callback, context);
        std::unique_ptr<CSLWGraphic> object(raw);
        if (r < 0 || r == XML_READ_SKIPPED) {
            // One unreadable member does not lose the others.
            result = std::max(result, static_cast<int>(XML_READ_CORRECTED));
            continue;
        }
        if (object) {
            m_children.Add(object.get());
            (void)object.release(); // the group owns it now
            result = std::max(result, r);
        }
    }
    return result;
}

int CSLWGroup::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight)
{
    // The members are stored unturned and the group's "transform" carries the turn. They are unturned in a copy:
    // the group on the page stays as it is while the canvas may still paint it, and no turn back and forth
    // wears at its coordinates with every save.
    const CSLWGroup* source = this;
    std::unique_ptr<CSLWGraphic> copy;
    if (m_nRotation != 0) {
        copy.reset(Clone());
        auto* unturned = static_cast<CSLWGroup*>(copy.get());
        unturned->m_ptPendingResize = Gdiplus::PointF(0.0f, 0.0f);
        unturned->m_ptPendingMove = Gdiplus::PointF(0.0f, 0.0f);
        unturned->m_nPendingRotation = -m_nRotation;
        unturned->m_ptPivot = unturned->m_ptCenter;
        unturned->ApplyTransform(nullptr, nullptr, FALSE);
        source = unturned;
    }
    for (CSLWGraphic* child : source->m_children) {
        const int r = WriteXmlCommon(child, writer, element, depth + 1, pageWidth, pageHeight);
        if (r != 0)
            return r;
    }
    writer->AppendIndent(element, depth);
    return 0;
}
