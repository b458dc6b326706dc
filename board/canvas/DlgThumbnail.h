// The whiteboard's page-list strip: a 200-px dialog at the left or right edge of the drawing area with one
// scrolling view of page thumbnails. A press on a thumbnail makes its page current, a drag moves the page, and
// the current page's thumbnail carries the add, duplicate and delete icons.
#pragma once

#include <vector>

#include "board/services/DIB.h"
#include "platform/window/AfxDialog.h"
#include "platform/window/AfxView.h"

class CDlgCanvas;
class CDlgLayeredWindow;
class CDlgThumbnail;
namespace Gdiplus {
class Bitmap;
}

// One page's thumbnail: its bitmap and whether it must be rendered again from the page before it is drawn.
struct ThumbnailRecord {
    CDIB* bitmap = nullptr;
    int stale = 0;
};

class CThumbnailView : public CView {
public:
    static constexpr int kCellWidth = 160;
    static constexpr int kCellHeight = 100;
    static constexpr int kCellLeft = 15;
    static constexpr int kFirstRow = 7;
    static constexpr int kIconSize = 40;
    static constexpr int kIconX[3] = {27, 77, 127};
    static constexpr int kIconCommands[3] = {112, 113, 114};
    static constexpr UINT_PTR kTimerAutoScroll = 1;

    CThumbnailView();
    ~CThumbnailView() override;

    // The row after one that starts at y.
    static int NextRow(int y) { return (y + kCellHeight + 30 + 9) / 10 * 10; }
    // The page (1-based) whose cell holds the content point; 0 for none. Rows are counted over every page.
    int HitPage(POINT content) const;
    // The drop target for a content y: the page before which the dragged page goes, -1 below every row.
    int DropTargetAt(int contentY) const;

    void OnDraw(CDC* dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnRButtonUp(UINT flags, POINT point) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnTimer(UINT_PTR id) override;
    void OnVScroll(UINT code, UINT position, CWnd* bar) override;
    void OnHScroll(UINT code, UINT position, CWnd* bar) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void EndDeviceDrag(int device, POINT client);
    void UpdateScrollBars();
    BOOL ScrollToCurrentPage();
    void ReleaseBuffer();
    BOOL CreateDragImage();
    void MoveDragImage(POINT screen);
    void CancelDrag();

    CDlgThumbnail* m_owner = nullptr;
    CDIB m_buffer;
    int m_cellWidth = kCellWidth;
    int m_cellHeight = kCellHeight;
    HWND m_touchWindow = nullptr;
    int m_routedDevice = -1;
    int m_routed = 0;
    // Add 232/233/231, duplicate 229/230/228, delete 226/227.
    Gdiplus::Bitmap* m_icons[8] = {};
    int m_pressedCommand = 0;
    int m_pressed = 0;
    RECT m_pressedBox{0, 0, 0, 0};
    int m_buttonDown = 0;
    POINT m_downPoint{0, 0};
    int m_dragActive = 0;
    int m_scrollDrag = 0;
    int m_imageShown = 0;
    int m_leftView = 0;
    int m_dragSource = -1;
    int m_dropTarget = -1;
    int m_autoScrollUp = 0;
    int m_autoScrollDown = 0;
    CDlgLayeredWindow* m_dragWindow = nullptr;
    int m_dragWidth = 0;
    int m_dragHeight = 0;
    int m_savedScroll[2] = {-1, -1};

private:
    void LoadIcons();
    int ScrollPos(int bar) const;
    void SetScrollPosition(int bar, int position);
};

class CDlgThumbnail : public CDialog {
public:
    static constexpr UINT kTemplateId = 146;
    static constexpr int kWidth = 200;
    static constexpr int kViewTop = 40;

    explicit CDlgThumbnail(CDlgCanvas* canvas);
    ~CDlgThumbnail() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    void UpdateLayout();
    BOOL MarkThumbnailStale(int pageNumber, int stale);
    BOOL ClearThumbnails();
    void ReleaseBuffer();
    // A new page's empty slot at the index, and a deleted page's slot removed with its bitmap.
    void InsertSlot(int index);
    void RemoveSlot(int index);
    // Replaces the record of a page index.
    void SetRecord(int index, CDIB* bitmap, int stale);
    // Whether the strip sits at the right edge (WhiteModeListPosition 1); any value but 0 and 1 is stored back as 0.
    bool IsOnRight() const;

    CDlgCanvas* m_canvas;
    int m_viewTop = kViewTop;
    CDIB m_buffer;
    CThumbnailView* m_view = nullptr;
    int m_selectedPage = 0;
    std::vector<ThumbnailRecord*> m_records;
    HWND m_touchWindow = nullptr;
};
