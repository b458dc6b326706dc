/*
 * Carries the base-class behaviour of page objects. CreateForType maps a type code to a new
 * default object, and Clone fills that object through the virtual operator=. Both operator= and
 * CopyIfSameId go through CopyFrom, which copies every base field and then passes the kind's own
 * fields to CopyExtra. Ids come from a counter on the page. Several virtuals here are empty
 * defaults that return 0 or FALSE, left for the kinds to override.
 */
#include "board/document/SLWGraphic.h"

#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

CSLWGraphic::CSLWGraphic()
    : m_nType(GRAPHIC_FREEHAND), m_nId(0), m_clrStroke(0xFF000000), m_nStrokeWidth(1), m_clrFill(0), m_fScaleX(1.0f),
      m_fScaleY(1.0f), m_nRotation(0), m_nPendingRotation(0), m_nGrabbedHandle(HANDLE_NONE), m_bInfinite(0)
{
}

CSLWGraphic::~CSLWGraphic() = default;

BOOL CSLWGraphic::IsRegular() const
{
    return FALSE;
}

BOOL CSLWGraphic::SetRegular(BOOL)
{
    return FALSE;
}

CSLWGraphic& CSLWGraphic::operator=(const CSLWGraphic& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

void CSLWGraphic::CopyIfSameId(const CSLWGraphic& source)
{
    CopyFrom(&source, TRUE);
}

// Some codes share a class: 3 and 4 make a circle, 5 and 6 a rectangle, and 19 and 20 a
// placeholder that is given the code. Any other code gives null, and Clone passes that null on.
CSLWGraphic* CSLWGraphic::CreateForType(int type)
{
    switch (type) {
    case GRAPHIC_FREEHAND:
        return new CSLWBezierPath();
    case GRAPHIC_LINE:
        return new CSLWLine();
    case GRAPHIC_CIRCLE:
    case GRAPHIC_ELLIPSE:
        return new CSLWCircle();
    case GRAPHIC_SQUARE:
    case GRAPHIC_RECTANGLE:
        return new CSLWRectangle();
    case GRAPHIC_TRIANGLE:
        return new CSLWTriangle();
    case GRAPHIC_IMAGE:
        return new CSLWImage();
    case GRAPHIC_GROUP:
        return new CSLWGroup();
    case GRAPHIC_TEXT:
        return new CSLWText();
    case GRAPHIC_VIDEO:
    case GRAPHIC_LINK:
        return new CSLWNonSupport(type);
    default:
        return nullptr;
    }
}

CSLWGraphic* CSLWGraphic::Clone() const
{
    // The new object is only a default one until the assignment copies every field, the type code
    // included, into it.
    CSLWGraphic* clone = CreateForType(m_nType);
    if (clone != nullptr)
        *clone = *this; // keeps the type value (3 and 5 included) and the id
    return clone;
}

// The new id is the page's m_nLastId after incrementing it. Without a page the id stays as it is.
// The second argument is not used here.
int CSLWGraphic::AssignNewId(CSLWPage* page, BOOL)
{
    if (page == nullptr)
        return m_nId;
    m_nId = ++page->m_nLastId;
    return m_nId;
}

void CSLWGraphic::Duplicate(CSLWPage* page)
{
    OffsetDuplicate(page);
}

// For example, offset (0,0) and point (100,50) become (20,20) and (120,70). The frame and handles
// are then rebuilt from the moved points.
void CSLWGraphic::OffsetDuplicate(CSLWPage* page)
{
    AssignNewId(page, FALSE);
    const PointF step(20.0f, 20.0f);
    m_ptOffset = m_ptOffset + step;
    // The committed points stay: with the offset moved too the points still follow from them.
    for (PointF& p : m_points)
        p = p + step;
    UpdateFrame();
    UpdateHandles();
}

float CSLWGraphic::GetMinWidth() const
{
    return 0.0f;
}

float CSLWGraphic::GetMinHeight() const
{
    return 0.0f;
}

void CSLWGraphic::RefreshRendering(CSLWGraphic*, GraphicRenderCallback, void*) {}

void CSLWGraphic::CopyFrom(const CSLWGraphic* source, BOOL sameIdOnly)
{
    // A null source or a copy onto itself leaves the object unchanged.
    if (source == nullptr || source == this)
        return;
    // When the ids differ, nothing is copied, not even the kind's own fields.
    if (sameIdOnly && source->m_nId != m_nId)
        return;
    m_nId = source->m_nId;
    m_clrStroke = source->m_clrStroke;
    m_nStrokeWidth = source->m_nStrokeWidth;
    m_strDashArray = source->m_strDashArray;
    m_strLineCap = source->m_strLineCap;
    m_strStartShape = source->m_strStartShape;
    m_strEndShape = source->m_strEndShape;
    m_nType = source->m_nType;
    m_clrFill = source->m_clrFill;
    m_points = source->m_points;
    m_fScaleX = source->m_fScaleX;
    m_fScaleY = source->m_fScaleY;
    m_nRotation = source->m_nRotation;
    m_ptOffset = source->m_ptOffset;
    m_ptCenter = source->m_ptCenter;
    m_committed = source->m_committed;
    m_rcFrame = source->m_rcFrame;
    for (int i = 0; i < HANDLE_COUNT; ++i)
        m_handles[i] = source->m_handles[i];
    m_ptPendingResize = source->m_ptPendingResize;
    m_ptPendingMove = source->m_ptPendingMove;
    m_nPendingRotation = source->m_nPendingRotation;
    m_ptPivot = source->m_ptPivot;
    m_ptResizeDelta = source->m_ptResizeDelta;
    m_nGrabbedHandle = source->m_nGrabbedHandle;
    m_bInfinite = source->m_bInfinite;
    // The kind's fields are copied last, with the same id rule.
    CopyExtra(source, sameIdOnly);
}

void CSLWGraphic::DiscardRendering() {}

int CSLWGraphic::ReadXml(CSLWContentXml*, IXMLDOMElement*, int, int, GraphicRenderCallback, void*)
{
    return 0;
}

int CSLWGraphic::WriteXml(CSLWContentXml*, IXMLDOMElement*, int, int, int)
{
    return 0;
}

void CSLWGraphic::CopyExtra(const CSLWGraphic*, BOOL) {}

void CSLWGraphic::FreeSnapshot()
{
    m_snapshot.clear();
    // The clear call alone keeps the memory. Shrinking releases it, and GetSnapshotBuffer returns
    // null afterwards.
    m_snapshot.shrink_to_fit();
}
