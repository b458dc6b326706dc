// CDlgCanvas: the drawing surface in its three roles (0 desktop overlay, 1 whiteboard, 2 camera view). It owns the
// document's pages, keeps them in off-screen layers and shows the current page either as a per-pixel-alpha
// layered window (overlay, camera view; the overlay split into two half windows over two displays) or
// letterboxed into its window (whiteboard). Stroke input, selection, text entry, pages and the document files
// build on the operations declared here.
#pragma once

#include <atomic>
#include <thread>

#include "board/document/PageListUndoCanvas.h"
#include "board/document/SLWPageList.h"
#include "board/document/SimpleCUndoObject.h"
#include "board/panels/CanvasServices.h"
#include "board/panels/DlgToolBoxBase.h"
#include "board/panels/ToolBoxSubButton.h"
#include "board/services/DIB.h"
#include "platform/base/Collections.h"
#include "platform/window/AfxSync.h"

class CSLWGraphic;
class CSLWText;
class CDlgTextInput;
class CSimpleCUndoObject;
class CToolBoxSubDlg;
class CKEXEngineClient;
struct _PASSWORD_REQUEST;
namespace Gdiplus {
class Graphics;
}

// One of the overlay's two half windows over two side-by-side displays: a plain layered window that hands every
// mouse message to the default handling.
class CDlgCanvasSub : public CWnd {
public:
    CDlgCanvasSub() = default;
    ~CDlgCanvasSub() override;
};

// Per device slot: the stroke an automatic group is anchored to and the group's id.
struct _AUTOGROUP_INFO {
    int nAnchorId = 0;
    int nGroupId = 0;
};

// A stroke ended at pen-up, waiting for its commit.
struct _ENDOBJECT_INFO {
    int nDevice = -1;
    ULONGLONG tick = 0;
};

class CDlgThumbnail;

class CDlgCanvas : public CDlgToolBoxBase, public ICanvasServices, public IUndoCanvas {
public:
    static constexpr UINT kTemplateId = 150;
    static constexpr UINT_PTR kTimerThumbnail = 4;
    static constexpr UINT_PTR kTimerLayeredRetry = 5;
    static constexpr int kDevices = 16;
    static constexpr int kAutoGroups = 15;
    // The selection gesture's operation when none runs.
    static constexpr int kNoGesture = 15;
    static constexpr DWORD kBackdropColor = 0xFF606060;
    static constexpr int kMaxPages = 999;
    // Private messages: a text area and a magnifier area committed (heap RECT in lParam, freed here), and the
    // watcher's word that a commit is due.
    static constexpr UINT kMsgTextArea = WM_APP + 4;
    static constexpr UINT kMsgAreaPick = WM_APP + 5;
    static constexpr UINT kMsgCommitDue = WM_APP + 40;

    CDlgCanvas(int kind, CWnd* parent);
    ~CDlgCanvas() override;
    CDlgCanvas(const CDlgCanvas&) = delete;
    CDlgCanvas& operator=(const CDlgCanvas&) = delete;

    // ---- window ----
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void DrawLayer(CDIB* layer) override;
    void OnButtonCommand(COMMAND_DATA* command) override { ForwardCommand(command); }
    virtual void SetOwnerWindow(HWND owner);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- stroke input: per device press, move and release, commit with undo, erasing ----
    int GetGestureState() const override { return m_selOperation; }
    void BeginStroke(int device, POINT point, int flag) override;
    void ContinueStroke(int device, POINT point) override;
    void EndStroke(int device, POINT point) override;
    // The same with the result: FALSE when the input was ignored.
    BOOL PenDown(int device, POINT point, BOOL doubleClick);
    BOOL PenMove(int device, POINT point);
    BOOL PenUp(int device, POINT point);
    void CancelStroke(int device, POINT point);
    void DiscardStroke(int device);
    void CommitStroke(int device, BOOL discardAreaPicks, BOOL postFollowUps);
    BOOL EraseAt(POINT pagePoint, int eraserWidth);
    void EndErasing(int device, POINT point, int eraserWidth);
    void CommitUndoRecords(CUndoBatch& batch);
    void EndEditing(BOOL keepStrokes);
    void ResetAutoGroup(int device);
    void ResetAllAutoGroups();
    BOOL IsOtherCanvasBusy();
    void NudgeReversal(int device, Gdiplus::PointF& point);
    // Commits, on the user-interface thread, every ended stroke whose pen-up is more than 32 ms old.
    void CommitDueStrokes();
    CDIB* GetLayer() override { return &m_objectLayer; }
    HWND GetCanvasWindow() const override { return m_hWnd; }

    // ---- pages and undo ----
    void AddPage(int redraw);
    void MovePage(int source, int position);
    void DeletePage();
    void ClearPage();
    void SwitchPage(int index);
    void ApplyUndo(CUndoObject* record) override;
    void ApplyRedo(CUndoObject* record) override;
    BOOL CanUndo() const;
    BOOL CanRedo() const;
    BOOL InsertImageFile();
    BOOL InsertImage(int pageIndex, CDIB* bitmap);
    BOOL SetPageBackgroundImage(CDIB* bitmap, int screens);
    void UpdatePageLimitButton();
    void MarkModified();
    // The page-list strip (whiteboard only; null on the other kinds).
    CDlgThumbnail* GetPageList() const { return m_pageListDlg; }
    void RenderThumbnail(int pageNumber, CDIB* thumbnail);
    void UpdateAllThumbnails();

    // ---- layers and display ----
    void CreateLayers(int width, int height);
    void ClearOverlay();
    void ReplaceOverlayAlpha(int newAlpha, int oldAlpha);
    void RedrawBackground(BOOL keepObjects);
    void BuildBackdrop();
    void RenderObjects(CSLWPage* page = nullptr, CDIB* target = nullptr);
    Gdiplus::RectF PaintObject(CDIB* layer, CSLWGraphic* object);
    void DrawSelectionFrame(Gdiplus::Graphics* graphics, CSLWGraphic* object, BOOL textOnly);
    Gdiplus::RectF DrawStrokesInProgress();
    // Paints segments first..last - 1 of a free stroke's smoothed curve; the painted bounds in layer coordinates.
    Gdiplus::RectF PaintStrokeSegments(CDIB* layer, CSLWGraphic* stroke, size_t first, size_t last);
    void ComposeAll();
    void ComposeRegion(RECT region);
    BOOL UpdateLayered(int halves, BOOL pushWhole);
    using CDlgLayeredBase::UpdateLayered;
    void UpdateViewScale();
    BOOL IsActualSize();
    BOOL WindowToPage(POINT& point, BOOL screenToClient, BOOL allowOutside);
    BOOL PageToScreen(POINT& point);
    static RECT FitRectToAspect(RECT rect, int width, int height);
    void ResetHorzScroll();
    // Near-transparent ARGB of the overlay and camera layers (alpha 8 at 16 bits), 0 on the whiteboard.
    DWORD EmptyValue() const;
    // The letterbox of the page in the window's client area.
    RECT GetLetterbox();

    // ---- selection and transformation (CanvasSelection.cpp) ----
    // Gesture codes: 0-7 resize by handle, 8 pinch, 9 rotate, 10 twist, 11 edit menu, 12 move, 13 pressed on a
    // body, 14 infinite-cloning toggle, 15 none.
    void SelectionDown(int device, POINT point, int doubleTap);
    BOOL DragSelection(int device, POINT point);
    BOOL SelectionUp(int device, POINT point);
    void FinishSelectionDrag();
    void SelectInBand(int device, RECT band);
    BOOL HitTestHandles(POINT point, int* code, int* id);
    CSLWGraphic* ObjectAt(POINT point);
    CSLWGraphic* HitTestObject(RECT rect, CSLWGraphic* object);
    BOOL BeginSelectionDrag(int device, int id, int code, POINT point);
    BOOL ApplyPendingTransform(int index);
    void CloseEditMenu();
    void DetachAutoGroup(CSLWGraphic* object);
    void ClearScratchLayer();
    static int AngleDegrees(double dx, double dy);
    void OpenEditMenu(int device, int targetId, POINT point);
    // The selection move of a select-tool device (page point); the rubber band follows under the lock.
    void SelectionMove(int device, POINT point);
    // A device's rubber band at its release or cancel: what lies inside joins the selection.
    void ResolveBand(int device);

    // ---- text entry (CanvasText.cpp) ----
    static constexpr UINT kMsgTextLayout = WM_APP + 3;
    // Asks the window's thread for the text entry (made on first use); the result is the entry or 0.
    static constexpr UINT kMsgTextEntry = WM_APP + 6;
    void OpenTextInput(int device, CSLWText* text, RECT area);
    BOOL CommitTextInput(int* committed, int createMode);
    int ReadTextInput(CSLWText* text, BOOL interactive, BOOL isNew);
    BOOL LayoutText(CSLWText* text);
    // The layout callback of text objects and document readers (user = the canvas; mode 1 = another thread).
    static int TextLayoutCallback(void* user, CSLWGraphic* object, int mode);
    // Plain text from the clipboard as a new 174 x 80 text box in the middle of the page.
    void PastePlainTextBox();
    // The entry, made on first use (null without a window to own it).
    CDlgTextInput* TextInput();
    void DestroyTextInput();
    // The tool-bar size setting clamped to 0..1 (and written back when it was out of range).
    int TextLayoutIndex();
    CDlgTextInput* m_textInput = nullptr;

    // ---- edit menu and clipboard (CanvasEditMenu.cpp) ----
    void OnEditMenuCommand(COMMAND_DATA* command);
    void CopySelection();
    void Paste();
    void SetSelectionLineWidth(int width);
    void EditSelectedText();
    void UpdateEditMenuItems();
    static const SUBMENU_ENTRY* EditMenuTable();
    CToolBoxSubDlg* GetEditMenu() const { return m_editMenu; }

    // ---- filled by the stroke, selection, text, page and thumbnail work ----
    BOOL CommitTextInput();
    void ClearSelection();
    void CloseEditMenuFor(int device);
    void UpdateThumbnail(int page);
    void UpdatePageControls();
    void LayoutPageList();
    void ShowPageList(BOOL show);
    void BuildEditMenuTexts();
    void StampPageNumber(CDIB* layer, RECT rect, int page);
    // One pass of the stroke-end watcher: commits the strokes whose pen-up is old enough.
    void StrokeEndPass();
    BOOL HasSelection() const;

    // ---- documents: load and save (CanvasDocument.cpp), export (CanvasExport.cpp), printing (CanvasPrint.cpp) ----
    static constexpr UINT kLoadedMessage = WM_APP + 2;
    void ResetDocument();
    // On the wait dialog's worker. Results: 0, 4, 8 (save); 0, 1, 2, 4, 32, 64 (load).
    int SaveDocument(const CString& path, LPCWSTR mimeType, LPCWSTR picturePath, bool dontRemember);
    int LoadDocument(CString& path);
    static unsigned char PasswordCallback(void* context, int kind, _PASSWORD_REQUEST* request);
    // Around a save on the user-interface thread: strokes are refused while the worker reads the pages.
    void BeginDocumentSave();
    void EndDocumentSave();
    BOOL RenderPage(CDIB* target, int page, int stamp, int notShown, int backgroundOnly, CDIB* desktopBackground,
                    CDIB* currentPicture, int fromScreen, int hideCanvas, CDIB* withCanvasTarget);
    int ExportPagesAsImages(const CString& path, int type, CDIB* bitmap, CDIB* currentPicture, int notShown,
                            int useBitmap);
    int ExportPagesAsPdf(const CString& path, CDIB* bitmap, CDIB* currentPicture, int notShown, int dontRemember,
                         int useBitmap);
    // A load's pages handed over from its worker (WM_APP+2); TRUE when the message was that.
    BOOL OnDocumentMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The file-engine client (made on first use; null when it cannot start) and its release with the canvas.
    CKEXEngineClient* DocumentEngine();
    void ReleaseDocumentEngine();
    int m_savedInputBlocked = 0;

    // ---- members, in the order of the class's record ----
    int m_kind;
    int m_backgroundKind = 0;
    Gdiplus::Bitmap* m_backgroundImage = nullptr;  // not owned
    DWORD m_backgroundColor = 0;
    int m_contentModified = 0;
    int m_documentModified = 0;
    CSLWPageList m_pages;
    CArray<CSLWGraphic*, CSLWGraphic*> m_beforeCopies;
    CDIB m_objectLayer;
    CDIB m_committedLayer;
    CDIB m_backgroundLayer;
    CDIB m_fittedBackgroundLayer;
    CDIB m_windowLayer;
    CDIB m_backdropLayer;
    CDIB m_scratchLayer;
    CDIB m_leftHalfLayer;
    CDIB m_rightHalfLayer;
    CDlgCanvasSub m_halfWindows[2];
    HDC m_windowDC = nullptr;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_colorDepth = 0;
    int m_columns = 1;
    CSLWGraphic* m_strokes[kDevices] = {};
    int m_erasingDevice = -1;
    Gdiplus::RectF m_dirtyRect{0, 0, 0, 0};
    CUndoBatch m_eraseUndo;
    CUndoBatch m_duplicateBatch;
    int m_rerender = 0;
    int m_fullBlit = 0;
    int m_paintSuspended = 0;
    // Selection gesture.
    int m_selPrimaryDevice = -1;
    int m_selOperation = kNoGesture;
    POINT m_selPrimaryPoint{0, 0};
    int m_selGrabbedId = 0;
    POINT m_selPrimaryStart{0, 0};
    int m_selSecondaryDevice = -1;
    POINT m_selSecondaryPoint{0, 0};
    POINT m_selSecondaryStart{0, 0};
    int m_selDuplicated = 0;
    int m_editMenuDevice = -1;
    int m_editMenuTarget = -1;
    int m_selOwnerDevice = -1;
    // The entries of this canvas's edit menu: captions and right-to-left positions derived from the shared
    // table afresh at each initialisation.
    SUBMENU_ENTRY m_editMenuTable[26] = {};
    // Resize 259, rotate 239, menu 238, ticked 253, empty 252, move 261, placeholder 973.
    Gdiplus::Bitmap* m_marks[7] = {};
    SIZE m_markSizes[6] = {};
    float m_viewScale = 1.0f;
    _AUTOGROUP_INFO m_autoGroups[kAutoGroups];
    CToolBoxSubDlg* m_editMenu = nullptr;
    CString m_documentPath;
    int m_documentType = -1;
    CString m_lastNativePath;
    int m_lastNativeType = -1;
    CString m_lastExportPath;
    int m_lastExportType = -1;
    int m_mouseCaptured = 0;
    int m_clickGuard = 0;
    DWORD m_clickGuardTick = 0;
    int m_hidePageNumber = 1;
    int m_exclusiveDevice = -1;
    int m_framedDevice = -1;
    CArray<_ENDOBJECT_INFO, _ENDOBJECT_INFO> m_strokeEnds;
    std::atomic<bool> m_stopWatcher{false};
    CCriticalSection m_lock;
    int m_gestureDistance = 20;
    int m_gestureAngle = 7;
    CKEXEngineClient* m_engineClient = nullptr;
    int m_inputBlocked = 0;
    CDlgThumbnail* m_pageListDlg = nullptr;
    // Undone and redone text boxes are laid out again by the canvas's entry.
    CPageListUndoCanvas m_undoCanvas{&m_pages, &CDlgCanvas::TextLayoutCallback, this};
    // The thread that made the window: the commits run there.
    std::thread::id m_uiThread;
    std::thread::id m_lastCommitThread;
    std::atomic<bool> m_commitPosted{false};
    // The incremental drawing of each device's object in progress: the smoothed segments already final in
    // m_inkBaseLayer and the part of the object layer the changing tail took last.
    struct InkProgress {
        const CSLWGraphic* object = nullptr;
        size_t points = 0;
        size_t stableSegments = 0;
        RECT tail{0, 0, 0, 0};
    };
    InkProgress m_ink[kDevices];
    // The committed layer plus the final part of every stroke in progress; the tails are restored from it.
    CDIB m_inkBaseLayer;
    bool m_inkBaseStale = true;
    // Where the strokes in progress drew since the base was last taken from the committed layer.
    RECT m_inkFootprint{0, 0, 0, 0};

    // The rectangle DrawStrokesInProgress restored last (one per canvas).
    Gdiplus::RectF m_lastStrokeRect{0, 0, 0, 0};
    // The halves pushed by the previous UpdateLayered.
    int m_lastHalves = -1;
    // Set while the objects in progress are painted (a free stroke is then smoothed afresh).
    bool m_paintingInProgress = false;
    // The part of the object layer DrawStrokesInProgress changed last (layer coordinates), and the part a paint
    // hands to the layered windows (none: all of it).
    RECT m_lastRestore{0, 0, 0, 0};
    const RECT* m_pushDirty = nullptr;

private:
    void OnMouseDown(POINT point, int doubleClick);
    void StopWatcher();
    void WatcherLoop();
    BOOL PushLayer(HWND window, CDIB& layer, POINT position, SIZE size, const RECT* dirty);
    void FillLayer(CDIB& layer, DWORD value);
    void CopyLayerRegion(CDIB& from, CDIB& to, int x, int y, int width, int height);

    std::thread m_watcher;
    HDC m_screenDC = nullptr;
};

// The duplicate-page command of the main dialog on the canvas of the mode: input on it and on the camera canvas
// ends, then a copy of the current page follows it and becomes current.
void DuplicateCanvasPage(CDlgCanvas& canvas, CDlgCanvas* camera);
