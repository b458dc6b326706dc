// CSLWGraphic: the root of every drawn object on a page (strokes, shapes, pictures, text, placeholders, groups).
//
// Ownership: an object has exactly one owner at a time (a page's array, a group's member array, an undo record,
// the canvas's object in progress, or whoever called Clone or CreateFromSnapshot) and is deleted through the
// virtual destructor. Copies are deep; the only shared part is a picture's pixel data (CSLWImageData).
//
// Geometry invariant: the points are always derived from the committed points, the scale pair and the offset,
// point = (committed - m) * scale + m + offset, m being the centre of the committed points' bounds. The rotation
// is never applied to the points: painting, hit tests and bounds turn them about the rotation centre.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/GdiplusTypes.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <vector>

class CSLWPage;
class CSLWGroup;
class CSLWGraphic;
class CSLWContentXml;
struct IXMLDOMElement;

// Kind codes held in an object's first field. 3 and 5 only arrive from a document or a copy.
enum GraphicType : int32_t {
    GRAPHIC_FREEHAND = 1,
    GRAPHIC_LINE = 2,
    GRAPHIC_CIRCLE = 3,
    GRAPHIC_ELLIPSE = 4,
    GRAPHIC_SQUARE = 5,
    GRAPHIC_RECTANGLE = 6,
    GRAPHIC_TRIANGLE = 7,
    GRAPHIC_IMAGE = 8,
    GRAPHIC_GROUP = 12,
    GRAPHIC_TEXT = 14,
    GRAPHIC_VIDEO = 19,
    GRAPHIC_LINK = 20,
};

// Lays a text box out again: callback(user, object, mode). Mode 0 lays out at once, mode 1 asks the window
// thread to do it. Non-zero means the layout succeeded.
typedef int (*GraphicRenderCallback)(void* user, CSLWGraphic* object, int mode);

// Handle indices of the selection frame; 8 is the rotate handle and, while resizing, the centre grab.
enum {
    HANDLE_TOP_LEFT = 0,
    HANDLE_TOP = 1,
    HANDLE_TOP_RIGHT = 2,
    HANDLE_LEFT = 3,
    HANDLE_RIGHT = 4,
    HANDLE_BOTTOM_LEFT = 5,
    HANDLE_BOTTOM = 6,
    HANDLE_BOTTOM_RIGHT = 7,
    HANDLE_ROTATE = 8,
    HANDLE_MARK_LOWER_RIGHT = 9,
    HANDLE_MARK_UPPER_RIGHT = 10,
    HANDLE_CENTRE = 11,
    HANDLE_COUNT = 12,
    HANDLE_NONE = 15,
};

class CSLWGraphic {
  public:
    CSLWGraphic();
    CSLWGraphic(const CSLWGraphic&) = delete; // copies go through Clone or operator=

    // Virtual operations, in slot order.
    virtual ~CSLWGraphic();
    virtual BOOL IsRegular() const;
    virtual BOOL SetRegular(BOOL on);
    virtual int BuildSnapshot(BOOL build);
    virtual const BYTE* ReadSnapshot(const BYTE* data, int size);
    virtual int GetSnapshotSize(int* pointBytes, int* committedBytes);
    virtual int WriteSnapshot(BYTE* out, int pointBytes, int committedBytes);
    virtual const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) = 0;
    virtual int GetSnapshotExtraSize() = 0;
    virtual int WriteSnapshotExtra(BYTE* out) = 0;
    virtual CSLWGraphic& operator=(const CSLWGraphic& source);
    virtual void CopyIfSameId(const CSLWGraphic& source);
    virtual CSLWGraphic* Clone() const;
    virtual int AssignNewId(CSLWPage* page, BOOL children);
    virtual void Duplicate(CSLWPage* page);
    virtual void OffsetDuplicate(CSLWPage* page);
    virtual void UnionBounds(BOOL asIs, BOOL withStroke, Gdiplus::RectF* inout, int parentRotation,
                             const Gdiplus::PointF* parentCentre);
    virtual void MoveBy(const Gdiplus::PointF* delta);
    virtual BOOL ApplyTransform(CSLWGroup* parent, Gdiplus::RectF* reference, BOOL checkOnly);
    virtual float GetMinWidth() const;
    virtual float GetMinHeight() const;
    virtual void RefreshRendering(CSLWGraphic* previous, GraphicRenderCallback callback, void* user);
    virtual void CopyFrom(const CSLWGraphic* source, BOOL sameIdOnly);
    virtual void DiscardRendering();
    virtual int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                        GraphicRenderCallback callback, void* context);
    virtual int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight);
    virtual void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly);

    // Native document XML: the frame around every object element and the attribute groups the kinds share.
    static int ReadXmlCommon(CSLWGraphic* object, CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth,
                             int pageHeight, GraphicRenderCallback callback, void* context);
    // Creates the object's element, fills it and appends it to `parent` after a line break and `depth` tabs.
    static int WriteXmlCommon(CSLWGraphic* object, CSLWContentXml* writer, IXMLDOMElement* parent, int depth,
                              int pageWidth, int pageHeight);
    int ReadRectAttributes(CSLWContentXml* reader, IXMLDOMElement* element);
    int WriteRectAttributes(CSLWContentXml* writer, IXMLDOMElement* element);
    int ReadStrokeAttributes(CSLWContentXml* reader, IXMLDOMElement* element);
    int WriteStrokeAttributes(CSLWContentXml* writer, IXMLDOMElement* element);
    int ReadDashArray(CSLWContentXml* reader, IXMLDOMElement* element);
    int WriteDashArray(CSLWContentXml* writer, IXMLDOMElement* element);
    int ReadLineCap(CSLWContentXml* reader, IXMLDOMElement* element);
    int WriteLineCap(CSLWContentXml* writer, IXMLDOMElement* element);
    int ReadLineShapes(CSLWContentXml* reader, IXMLDOMElement* element);
    int WriteLineShapes(CSLWContentXml* writer, IXMLDOMElement* element);
    int ReadFillAttribute(CSLWContentXml* reader, IXMLDOMElement* element, const wchar_t* name);
    int WriteFillAttribute(CSLWContentXml* writer, IXMLDOMElement* element, const wchar_t* name);
    int ReadTransform(CSLWContentXml* reader, IXMLDOMElement* element);
    int WriteTransform(CSLWContentXml* writer, IXMLDOMElement* element);

    // Geometry.
    Gdiplus::RectF GetPointsBounds() const;
    Gdiplus::RectF GetRotatedBounds(BOOL withStroke, int angle) const;
    static float GetMiterOffset(int width, float w, float h, BOOL apex);
    void UpdateFrame();
    void UpdateHandles();
    void RecomputePoints();
    void NormalizeGeometry();
    BOOL ApplyPendingTransform(CSLWGraphic* object, CSLWGroup* parent, Gdiplus::RectF reference,
                               Gdiplus::PointF maximum, BOOL checkOnly);
    Gdiplus::RectF ResizeFrame(Gdiplus::RectF in, BOOL regular, int handle, Gdiplus::PointF* displacement,
                               Gdiplus::PointF maximum) const;
    Gdiplus::RectF GetResizeRect(Gdiplus::PointF* minimum, Gdiplus::PointF* maximum) const;
    int GetMinFrameSize() const;
    RECT GetLineRect() const;

    // A new object from one snapshot, or NULL when the snapshot does not hold a whole, consistent object.
    static CSLWGraphic* CreateFromSnapshot(const BYTE* data, int size);
    // A new, default object of the class for a type code; NULL for a code that names no class.
    static CSLWGraphic* CreateForType(int type);
    // The buffer of the last BuildSnapshot(TRUE); NULL when there is none.
    const BYTE* GetSnapshotBuffer() const { return m_snapshot.empty() ? nullptr : m_snapshot.data(); }
    void FreeSnapshot();

    // Fields, in the order of the object model.
    int m_nType;
    int m_nId;
    DWORD m_clrStroke;
    int m_nStrokeWidth;
    CString m_strDashArray;
    CString m_strLineCap;
    CString m_strStartShape;
    CString m_strEndShape;
    DWORD m_clrFill;
    std::vector<Gdiplus::PointF> m_points;
    float m_fScaleX;
    float m_fScaleY;
    int m_nRotation;
    Gdiplus::PointF m_ptOffset;
    Gdiplus::RectF m_rcFrame;
    Gdiplus::PointF m_ptCenter;
    std::vector<Gdiplus::PointF> m_committed;
    Gdiplus::PointF m_handles[HANDLE_COUNT];
    // The pending transform request written by the canvas during a drag and consumed by ApplyTransform.
    Gdiplus::PointF m_ptPendingResize; // X: change of width, Y: change of height
    Gdiplus::PointF m_ptPendingMove;   // in the object's own, unturned axes
    int m_nPendingRotation;
    Gdiplus::PointF m_ptPivot;
    Gdiplus::PointF m_ptResizeDelta; // X for left/right edges, Y for top/bottom edges
    int m_nGrabbedHandle;
    int m_bInfinite;

  protected:
    std::vector<BYTE> m_snapshot;
};

// 0..3 for the quarter an angle in degrees lies in (0 around 0 degrees, 1 around 90, ...).
int GetQuadrant(int degrees);

// Reads one object element of a page or group into a new object that the caller owns (*object, else NULL).
// Result 0 or 1 with an object; 1 without one for an element that is no object; 2 or below 0 when it failed.
int CreateGraphicFromXml(CSLWGraphic** object, CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth,
                         int pageHeight, GraphicRenderCallback callback, void* context);
