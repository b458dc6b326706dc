// CSLWPage: one page of a document, an ordered stack of drawn objects (index 0 at the bottom, drawn first) with
// its own object-id counter, background, selection and undo history.
//
// Ownership: the page owns the objects in m_graphics and deletes them with itself. Operations that hand an object
// from one holder to another (page, group, undo record) never copy it; operations that record it store a clone.
// Editing operations append their undo records to the caller's batch; the page never commits them itself.
#pragma once

#include "board/document/SLWGraphic.h"
#include "board/document/SimpleCUndoObject.h"
#include "board/document/UndoManager.h"
#include "board/services/DIB.h"
#include "platform/base/Collections.h"

class CSLWGroup;
class CSLWImage;
class CSLWContentXml;
struct IXMLDOMElement;

class CSLWPage {
  public:
    CSLWPage();
    ~CSLWPage();
    CSLWPage(const CSLWPage&) = delete;
    CSLWPage& operator=(const CSLWPage&) = delete;

    // Object access.
    CSLWGraphic* GetGraphic(int index) const;
    int GetGraphicCount() const { return static_cast<int>(m_graphics.GetSize()); }
    int FindGraphicIndex(int id) const;
    CSLWGraphic* FindGraphic(int id) const;
    // The group that holds the id: the top-level group with `outermost`, else the one holding it directly; NULL for
    // a top-level id or an id that is nowhere.
    CSLWGroup* FindParentGroup(int id, BOOL outermost) const;
    BOOL IsSelected(int id, BOOL deep) const;
    CSLWGraphic* AddGraphic(CSLWGraphic* object, BOOL clone);
    CSLWGraphic* InsertGraphic(int index, CSLWGraphic* object, BOOL clone);
    CSLWGraphic* AssignGraphic(int index, const CSLWGraphic* object);
    void RemoveAllGraphics();
    CSLWImage* AddImageFromDIB(CDIB& picture, int maxWidth, int maxHeight);
    void SetBackgroundImage(CDIB& source, int width, int height, BOOL split, int columns);

    // Editing with undo records.
    int DuplicateSelection(CUndoBatch& batch, BOOL clearInfinite);
    void BringSelectionForward(BOOL toFront, CUndoBatch& batch);
    void SendSelectionBackward(CUndoBatch& batch);
    void MoveGraphic(CUndoBatch& batch, int from, int to);
    int MoveGraphicIndex(int from, int* to);
    CSLWGroup* GroupSelection(CUIntArray& ids, CUndoBatch& batch, const CSLWGraphic* extra);
    void UngroupSelection(CUIntArray& ids, CUndoBatch& batch);
    void DeleteGraphic(CUndoBatch* batch, int id, BOOL deleteObject);
    void SetSelectionInfinite(BOOL flag);

    // Undo history.
    BOOL AddUndoRecord(BOOL groupStart, int action, int index, CSLWGraphic* object, CSLWGraphic* before,
                       BOOL cloneObject, BOOL cloneBefore);
    // Performs the undo of one record on this page; objects put back lay out their text again through callback.
    void RevertUndoRecord(CUndoObject* record, GraphicRenderCallback callback, void* context);
    // Performs the redo of one record on this page, the same way.
    void ReplayRedoRecord(CUndoObject* record, GraphicRenderCallback callback, void* context);

    // Erasing (the eraser's circle: integer centre and radius, in page pixels).
    static BOOL Erase(CSLWPage* page, CUndoBatch& batch, int* indexShift, CSLWGraphic* object, int index,
                      CSLWGroup* parent, HDC hdc, int radius, POINT centre, BOOL testOnly);
    static int NormalizeGroup(CSLWPage* page, CUndoBatch& batch, int* indexShift, int index, CSLWGroup* group,
                              CSLWGroup* parent, CSLWGraphic* before);
    static BOOL RemoveFromGroup(CSLWPage* page, CUndoBatch& batch, int id, int index, CSLWGroup* group,
                                CSLWGroup* parent, CSLWGraphic* before);

    // Native document XML: the page element with its background and objects. A failing document object model
    // call ends the page with a failure result (-5 writing, -2 reading) instead of escaping.
    int WriteXml(CSLWContentXml* document, int width, int height, int columns, CDIB* backgroundOverride);
    int ReadXml(CSLWContentXml* document, IXMLDOMElement* element, int width, int height, int columns,
                GraphicRenderCallback callback, void* context);
    int WriteBackground(CSLWContentXml* document, IXMLDOMElement* element, CDIB* backgroundOverride, int width,
                        int height, int divisor);
    int ReadBackgroundImages(CSLWContentXml* document, IXMLDOMElement* element, int width, int height, int columns);
    int ReadBackground(CSLWContentXml* document, IXMLDOMElement* element, int width, int height, int columns);

    CArray<CSLWGraphic*, CSLWGraphic*> m_graphics;
    CUndoManager m_undo;
    // Last object id handed out on this page; AssignNewId takes the next one.
    int m_nLastId;
    int m_nBackType;        // PageBackgroundType
    DWORD m_clrBack;        // ARGB colour of background kind 0
    CDIB m_dibBack;         // background picture of kinds 16 and 17
    int m_nBackColumns;     // screen columns a kind-16 picture is split into; -1 when not split
    CUIntArray m_selection; // ids of the selected top-level objects, in selection order

  private:
    void RemoveAt(int index, BOOL deleteObject);
};

// Commits a batch as one undo group on the page (the first record starts the group) and empties the batch; the
// records' objects move into the history. FALSE when the batch was empty or there is no page.
BOOL CommitUndoBatch(CSLWPage* page, CUndoBatch& batch);
