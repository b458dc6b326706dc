// Text objects typed in place: opening the canvas's entry on a new area or an existing text, the commit with its
// undo step, and the hidden layouts of resized, loaded and pasted texts.
#include <algorithm>
#include <cmath>
#include <memory>

#include "board/canvas/DlgCanvas.h"
#include "board/canvas/DlgTextInput.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWText.h"
#include "board/panels/MainDialogServices.h"
#include "board/services/MgrSettingData.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/window/Display.h"
#include "platform/system/Clipboard.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

// Creates the text entry on first use and reuses it afterwards; it returns null while the canvas
// has no window or when the entry's dialog cannot be created, so every caller must handle a null
// entry.
CDlgTextInput* CDlgCanvas::TextInput()
{
    if (m_textInput)
        return m_textInput;
    if (!m_hWnd)
        return nullptr;
    CDlgTextInput::RegisterTemplate();
    auto* entry = new CDlgTextInput;
    if (!entry->Create(CDlgTextInput::kTemplateId, this)) {
        delete entry;
        return nullptr;
    }
    // Keeps the entry above other windows without taking activation or changing its position or
    // size.
    entry->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (IMainDialogServices* main = GetMainDialog(); main && main->GetMainWindow()) {
        // The main dialog's dispatcher commits the text on the panel's close button.
        entry->m_pfnCommand = m_pfnCommand;
        entry->m_pCommandContext = m_pCommandContext;
    }
    m_textInput = entry;
    return entry;
}

// Destroys the window before freeing the object and clears the pointer, so the next TextInput call
// builds a new entry.
void CDlgCanvas::DestroyTextInput()
{
    if (!m_textInput)
        return;
    if (m_textInput->m_hWnd)
        m_textInput->DestroyWindow();
    delete m_textInput;
    m_textInput = nullptr;
}

// Returns the layout index used to format the entry, either 0 or 1, and writes any out-of-range
// setting back as 1; for example, a stored -1 reads as a large unsigned value and becomes 1.
// Without settings it returns 1.
int CDlgCanvas::TextLayoutIndex()
{
    IMainDialogServices* main = GetMainDialog();
    CMgrSettingData* settings = main ? main->GetSettings() : nullptr;
    if (!settings)
        return 1;
    // Read unsigned: a negative value counts as too large.
    if (static_cast<unsigned>(settings->ToolBarSize) > 1)
        settings->ToolBarSize = 1;
    return settings->ToolBarSize;
}

// For an existing text the given area is replaced by the text's line rectangle; a null text opens
// an empty entry on the given area.
void CDlgCanvas::OpenTextInput(int device, CSLWText* text, RECT area)
{
    IMainDialogServices* main = GetMainDialog();
    CDlgTextInput* entry = main ? TextInput() : nullptr;
    if (!entry)
        return;
    const int modal = main->BeginModalUi(device, this);
    entry->ResetFormat(TextLayoutIndex());
    if (text)
        area = text->GetLineRect();
    // The keyboard flag passed to Setup is 1 only when the on-screen keyboard was shown.
    const int keyboard = main->ShowOnScreenKeyboard(TRUE) ? 1 : 0;
    RECT screen = area;
    if (text && text->m_nRotation != 0) {
        // The entry is centred where the turned text's picture is centred.
        const RectF bounds = text->GetPointsBounds();
        const PointF m(bounds.X + bounds.Width / 2, bounds.Y + bounds.Height / 2);
        int w = area.right - area.left, h = area.bottom - area.top;
        if (Gdiplus::Bitmap* picture = text->GetRenderedBitmap()) {
            w = static_cast<int>(picture->GetWidth());
            h = static_cast<int>(picture->GetHeight());
        }
        // Takes the centre of the unturned area, sized by the rendered picture when one exists,
        // and turns it by m_nRotation degrees about the centre of the text's point bounds. The
        // entry's top-left is then half the size back from that turned centre.
        PointF c(static_cast<float>(area.left + w / 2), static_cast<float>(area.top + h / 2));
        Gdiplus::Matrix turn;
        turn.RotateAt(static_cast<float>(text->m_nRotation), m);
        turn.TransformPoints(&c, 1);
        const int left = static_cast<int>(c.X) - w / 2, top = static_cast<int>(c.Y) - h / 2;
        ::OffsetRect(&screen, left - screen.left, top - screen.top);
    }
    // When this holds and the resolved display selection is 2, the screen rectangle's origin is
    // added before the page-to-screen mapping.
    const bool unscaled = m_kind == 0 || (m_kind == 1 && IsActualSize() && main->GetScreenKind() != 2);
    POINT topLeft{screen.left, screen.top};
    if (main->ResolveDisplaySelection(main->GetDisplaySelection()) == 2 && unscaled) {
        RECT shown{0, 0, 0, 0};
        main->GetScreenRect(&shown);
        topLeft.x += shown.left;
        topLeft.y += shown.top;
    }
    PageToScreen(topLeft);
    ::OffsetRect(&screen, topLeft.x - screen.left, topLeft.y - screen.top);
    // At actual size the entry is placed at zoom 1; otherwise it is placed at the canvas's view
    // scale.
    const float zoom = IsActualSize() ? 1.0f : m_viewScale;
    entry->Setup(modal, keyboard, text, &area, 0);
    entry->Place(TRUE, screen, zoom);
    // Rendering again after Setup lets the canvas redraw now that the entry holds the text.
    RenderObjects();
    Invalidate(FALSE);
}

// Returns whether an interactive commit took place, taken from the out flag rather than from the
// inner call's return value.
BOOL CDlgCanvas::CommitTextInput()
{
    int out = 0;
    CommitTextInput(&out, 0);
    return out;
}

// With createMode 0 it commits a visible entry that the user typed in; with any other value it
// also commits a hidden entry and never treats it as an edit of an existing object. It returns
// FALSE only when the main dialog, the entry window or the current page is missing, or when an
// interactive entry is hidden.
BOOL CDlgCanvas::CommitTextInput(int* committed, int createMode)
{
    m_clickGuard = 0;
    if (committed)
        *committed = 0;
    IMainDialogServices* main = GetMainDialog();
    CDlgTextInput* entry = m_textInput;
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!main || !entry || !entry->m_hWnd || !page)
        return FALSE;
    if (createMode == 0 && !entry->IsWindowVisible())
        return FALSE;
    entry->ShowWindow(SW_HIDE);
    // Gives the entry back its unscaled size before the text is read; for example, a 300 by 120
    // window placed at zoom 1.5 becomes 200 by 80.
    if (entry->m_fZoom != 1.0f) {
        entry->m_rcPlaced = entry->m_rcPage;
        RECT wr;
        entry->GetWindowRect(&wr);
        entry->SetWindowPos(nullptr, 0, 0, static_cast<int>((wr.right - wr.left) / entry->m_fZoom),
                            static_cast<int>((wr.bottom - wr.top) / entry->m_fZoom),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        entry->m_fZoom = 1.0f;
        if (!entry->m_bNoResize)
            entry->RequestResize();
    }
    std::unique_ptr<CSLWGraphic> before;
    if (createMode == 0) {
        if (entry->m_bKeyboardOpened)
            main->CloseOnScreenKeyboard();
        if (main->GetScreenKind() != 2)
            main->SetToolWindowsTopMost();
        if (entry->m_nModalState == 0) {
            main->SetMouseState(0);
            main->UpdateDeviceCursors();
            if (main->GetMouseState() == 0) {
                // ShowCursor returns the new display counter, so this loop lowers it to -11 and
                // the pointer stays hidden; the other branch raises the counter back to 0.
                while (::ShowCursor(FALSE) >= -10) {
                }
                main->StartPointerTimer();
            } else {
                while (::ShowCursor(TRUE) < 0) {
                }
            }
            main->ShowDeviceCursors(TRUE);
        }
        if (committed)
            *committed = 1;
    }
    CSLWText* edited = createMode == 0 ? entry->m_pObject : nullptr;
    if (edited) {
        // The undo snapshot is a clone of the outermost group that holds the text, or of the text
        // alone, so the undo step can restore the whole top-level object.
        CSLWGroup* outer = page->FindParentGroup(edited->m_nId, TRUE);
        before.reset(outer ? outer->Clone() : edited->Clone());
    }
    std::unique_ptr<CSLWText> fresh;
    CSLWText* target = edited;
    if (!target) {
        // A new text starts with two zero points; ReadTextInput sets them from the entry's page
        // rectangle.
        fresh.reset(static_cast<CSLWText*>(CSLWGraphic::CreateForType(GRAPHIC_TEXT)));
        fresh->m_points = {PointF(0, 0), PointF(0, 0)};
        target = fresh.get();
    }
    // Result 0 means the text was applied, 1 means an interactive edit changed nothing, and -1
    // means there was no entry, no text or no rendered picture.
    const int result = ReadTextInput(target, createMode == 0, target == fresh.get());
    CUndoBatch batch;
    if (result == 0 && fresh) {
        if (fresh->m_nId == 0)
            fresh->AssignNewId(page, TRUE);
        CSLWGraphic* added = page->AddGraphic(fresh.get(), TRUE);
        AppendUndoRecord(batch, UNDO_ADDED, -1, added);
    } else if (result == 0 && edited && before) {
        // The snapshot's id is that of the top-level object, so a text inside a group is found by
        // its group, which then refreshes its nested frames.
        const int index = page->FindGraphicIndex(before->m_nId);
        CSLWGraphic* now = index >= 0 ? page->GetGraphic(index) : nullptr;
        if (now && now->m_nType == GRAPHIC_GROUP)
            static_cast<CSLWGroup*>(now)->UpdateNestedFrames();
        if (now)
            AppendUndoRecord(batch, UNDO_CHANGED, index, now, before.get());
    } else if (result == -1 && edited) {
        CSLWGroup* parent = page->FindParentGroup(edited->m_nId, FALSE);
        if (!parent) {
            page->DeleteGraphic(&batch, edited->m_nId, TRUE);
        } else {
            // The removal starts at the outermost group and records it with the clone taken before (which it
            // takes over).
            CSLWGroup* outer = page->FindParentGroup(edited->m_nId, TRUE);
            const int index = outer ? page->FindGraphicIndex(outer->m_nId) : -1;
            if (outer)
                CSLWPage::RemoveFromGroup(page, batch, edited->m_nId, index, outer, nullptr, before.release());
        }
        ClearSelection();
    }
    // The document is marked modified and the undo buttons refreshed only when a step was
    // recorded, so an unchanged edit leaves the document clean.
    if (!batch.empty()) {
        CommitUndoRecords(batch);
        main->UpdateUndoRedoButtons();
        m_contentModified = 1;
        m_documentModified = 1;
    }
    // Clears the entry's object and area but keeps its modal state and no-resize flag.
    entry->Setup(entry->m_nModalState, 0, nullptr, nullptr, entry->m_bNoResize);
    m_rerender = 1;
    RenderObjects();
    Invalidate(FALSE);
    // Schedules a thumbnail update 500 ms later.
    SetTimer(kTimerThumbnail, 500, nullptr);
    return TRUE;
}

int CDlgCanvas::ReadTextInput(CSLWText* text, BOOL interactive, BOOL isNew)
{
    CDlgTextInput* entry = TextInput();
    if (!entry || !text)
        return -1;
    int size = 0;
    // The first call with a null buffer only asks for the RTF size.
    entry->m_edit.GetRtf(nullptr, &size);
    int changed = 0;
    if (size > 0) {
        // The zero-filled extra byte ends the data; this buffer is freed here only when the second
        // read fails.
        BYTE* rtf = new BYTE[static_cast<size_t>(size) + 1]();
        if (entry->m_edit.GetRtf(rtf, &size) == 0)
            text->SetRtfText(rtf, static_cast<UINT>(size), FALSE, &changed);
        else
            delete[] rtf;
    }
    const DWORD background = entry->GetBackgroundArgb();
    // A new background colour counts as a change even when the text itself is unchanged.
    if (text->m_clrStroke != background || text->m_clrFill != background)
        changed = 1;
    text->m_clrStroke = text->m_clrFill = background;
    std::vector<RectF> lines;
    Gdiplus::Bitmap* picture = entry->RenderText(&lines);
    if (!picture)
        return -1;
    const bool hadPicture = text->GetRenderedBitmap() != nullptr;
    const int height = static_cast<int>(picture->GetHeight());
    text->SetRenderedBitmap(picture, &lines, FALSE);
    RECT box = entry->m_rcPage;
    int d = 0;
    // After an interactive change the box takes the picture's height; for an existing text the
    // difference is kept, for example a 40-high box with a 55-high picture gives d = 15.
    if (interactive && changed) {
        if (!isNew)
            d = height - (box.bottom - box.top);
        box.bottom = box.top + height;
    }
    if (isNew) {
        text->m_points = {PointF(static_cast<float>(box.left), static_cast<float>(box.top)),
                          PointF(static_cast<float>(box.right), static_cast<float>(box.bottom))};
        text->m_committed = text->m_points;
        text->UpdateFrame();
        text->UpdateHandles();
        return 0;
    }
    // Grows or shrinks an existing text by d through its bottom handle, then clears the pending
    // move, resize and rotation so no further transform is left over.
    if (!interactive || d != 0 || changed || !hadPicture) {
        if (d != 0) {
            text->m_nGrabbedHandle = HANDLE_BOTTOM;
            text->m_ptResizeDelta = PointF(0, static_cast<float>(d));
            text->m_ptPendingResize = PointF(0, static_cast<float>(d));
            RectF bounds(0, 0, 0, 0);
            text->ApplyTransform(nullptr, &bounds, FALSE);
            text->m_ptPendingResize = PointF(0, 0);
            text->m_ptPendingMove = PointF(0, 0);
            text->m_nPendingRotation = 0;
        }
        return 0;
    }
    // Only an interactive edit with no change, no height difference and an existing picture gets
    // here.
    return 1;
}

BOOL CDlgCanvas::LayoutText(CSLWText* text)
{
    if (!text || text->m_nType != GRAPHIC_TEXT)
        return FALSE;
    CDlgTextInput* entry = TextInput();
    if (!entry)
        return FALSE;
    // Normalises the first two points into a box; with a single point the box has zero size.
    const PointF a = text->m_points.empty() ? PointF(0, 0) : text->m_points[0];
    const PointF b = text->m_points.size() > 1 ? text->m_points[1] : a;
    const RECT box{static_cast<LONG>(std::min(a.X, b.X)), static_cast<LONG>(std::min(a.Y, b.Y)),
                   static_cast<LONG>(std::max(a.X, b.X)), static_cast<LONG>(std::max(a.Y, b.Y))};
    entry->ResetFormat(TextLayoutIndex());
    // Sets up and places the entry hidden at zoom 1, reads the layout into the text, then clears
    // the entry again.
    entry->Setup(0, 0, text, &box, 1);
    entry->Place(FALSE, box, 1.0f);
    const int result = ReadTextInput(text, FALSE, FALSE);
    entry->Setup(0, 0, nullptr, nullptr, 0);
    return result >= 0;
}

int CDlgCanvas::TextLayoutCallback(void* user, CSLWGraphic* object, int mode)
{
    auto* canvas = static_cast<CDlgCanvas*>(user);
    if (!canvas || !object || object->m_nType != GRAPHIC_TEXT)
        return 0;
    // The entry's window belongs to the user-interface thread: other threads ask it through the window.
    if (mode == 1 && canvas->m_hWnd)
        return static_cast<int>(::SendMessageW(canvas->m_hWnd, kMsgTextLayout, 0, reinterpret_cast<LPARAM>(object)));
    return canvas->LayoutText(static_cast<CSLWText*>(object)) ? 1 : 0;
}

void CDlgCanvas::PastePlainTextBox()
{
    CDlgTextInput* entry = TextInput();
    if (!entry || !(::IsClipboardFormatAvailable(CF_UNICODETEXT) || ::IsClipboardFormatAvailable(CF_TEXT)))
        return;
    // Centres a 174 by 80 box on the page; for a 1000 by 600 page it spans 413,260 to 587,340.
    const RECT box{(m_pageWidth - 174) / 2, (m_pageHeight - 80) / 2, (m_pageWidth - 174) / 2 + 174,
                   (m_pageHeight - 80) / 2 + 80};
    entry->ResetFormat(TextLayoutIndex());
    entry->Setup(entry->m_nModalState, 0, nullptr, &box, 0);
    entry->Place(FALSE, box, 1.0f);
    entry->SetBackground(RGB(255, 255, 255), TRUE);
    entry->m_edit.PastePlainText();
    entry->RequestResize();
    int committed = 0;
    // Commits with createMode 1, so the hidden entry's pasted text becomes a new object without an
    // interactive close.
    CommitTextInput(&committed, 1);
    m_contentModified = 1;
    m_documentModified = 1;
}
