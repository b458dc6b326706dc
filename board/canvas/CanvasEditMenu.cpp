// The canvas's floating edit menu (its item table, captions and enable rules, its commands) and the clipboard:
// copy of the selection as the private object record plus the last selected picture as a bitmap, and paste of
// the record, a bitmap or plain text.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "board/canvas/DlgCanvas.h"
#include "board/document/GraphicSnapshot.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWImageData.h"
#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/ToolBoxSubDlg.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/Clipboard.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int kButton = kSubStyleGutter;
constexpr int kSeparator = kSubStyleSeparator;

// The macro writes the three image numbers twice and puts the same position in both ptPos slots.
// The caption starts empty and BuildEditMenuTexts fills it in for each canvas.
#define SLW_MENU_ITEM(id, i0, i1, i2, style, x, y) {id, i0, i1, i2, i0, i1, i2, L"", style, {{x, y}, {x, y}}}

// The shared, never-changed table; each canvas derives its own entries from it.
const SUBMENU_ENTRY kEditMenu[] = {
    SLW_MENU_ITEM(130, 0, 0, 0, kButton, 18, 2),
    SLW_MENU_ITEM(131, 894, 241, 893, kButton, 18, 12),
    SLW_MENU_ITEM(132, 897, 243, 896, kButton, 50, 12),
    SLW_MENU_ITEM(133, 900, 245, 899, kButton, 82, 12),
    SLW_MENU_ITEM(134, 903, 247, 902, kButton, 114, 12),
    SLW_MENU_ITEM(135, 906, 249, 905, kButton, 146, 12),
    SLW_MENU_ITEM(136, 909, 251, 908, kButton, 178, 12),
    SLW_MENU_ITEM(120, 0, 0, 0, kSeparator, 18, 54),
    SLW_MENU_ITEM(101, 0, 0, 0, kButton, 18, 59),
    SLW_MENU_ITEM(112, 0, 0, 0, kButton, 18, 84),
    SLW_MENU_ITEM(113, 0, 0, 0, kButton, 18, 109),
    SLW_MENU_ITEM(102, 0, 0, 0, kButton, 18, 134),
    SLW_MENU_ITEM(103, 0, 0, 0, kButton, 18, 159),
    SLW_MENU_ITEM(111, 0, 0, 0, kButton, 18, 184),
    SLW_MENU_ITEM(120, 0, 0, 0, kSeparator, 18, 209),
    SLW_MENU_ITEM(104, 0, 0, 0, kButton, 18, 214),
    SLW_MENU_ITEM(105, 0, 0, 0, kButton, 18, 239),
    SLW_MENU_ITEM(120, 0, 0, 0, kSeparator, 18, 264),
    SLW_MENU_ITEM(106, 0, 0, 0, kButton, 18, 269),
    SLW_MENU_ITEM(107, 0, 0, 0, kButton, 18, 294),
    SLW_MENU_ITEM(108, 0, 0, 0, kButton, 18, 319),
    SLW_MENU_ITEM(109, 0, 0, 0, kButton, 18, 344),
    SLW_MENU_ITEM(120, 0, 0, 0, kSeparator, 18, 369),
    SLW_MENU_ITEM(110, 0, 0, 0, kButton, 18, 374),
    {kSubMenuEnd, 0, 0, 0, 0, 0, 0, L"", 1, {{0, 0}, {0, 0}}},
};
// There are 25 entries, the end marker included. BuildEditMenuTexts walks exactly 25 entries for
// the right-to-left layout, so that loop bound must change together with this table.
static_assert(sizeof(kEditMenu) / sizeof(kEditMenu[0]) == 25);

#undef SLW_MENU_ITEM

// Stroke widths for the six width buttons 131 to 136 and commands 1131 to 1136, taken by offset.
// For example, button 133 and command 1133 both map to index 2, which is 10.
constexpr int kLineWidths[6] = {1, 2, 10, 15, 20, 30};

// This relies on the graphic types from GRAPHIC_LINE to GRAPHIC_TRIANGLE being contiguous values.
// Only those types are given a stroke width here.
bool IsLineOrShape(const CSLWGraphic* object)
{
    return object && object->m_nType >= GRAPHIC_LINE && object->m_nType <= GRAPHIC_TRIANGLE;
}

// Registering the same name again returns the same format number, so copy and paste agree on it
// without keeping it in a variable.
UINT ObjectFormat() { return ::RegisterClipboardFormatW(SLW_OBJECT_CLIPBOARD_FORMAT); }

}  // namespace

const SUBMENU_ENTRY* CDlgCanvas::EditMenuTable() { return kEditMenu; }

void CDlgCanvas::BuildEditMenuTexts()
{
    // Positions come from the shared table each time, so a second initialisation never shifts them again.
    static_assert(sizeof(m_editMenuTable) >= sizeof(kEditMenu));
    std::memcpy(m_editMenuTable, kEditMenu, sizeof(kEditMenu));
    struct Caption {
        int id;
        TextId text;
    };
    // Caption text ids, listed by menu id. Separators (120), the width buttons and item 130 have
    // no caption here and keep the empty text from the table.
    static constexpr Caption captions[] = {{101, 267}, {112, 441}, {113, 442}, {102, 261}, {103, 262},
                                           {111, 338}, {104, 268}, {105, 269}, {106, 270}, {107, 271},
                                           {108, 272}, {109, 273}, {110, 274}};
    const CMgrLanguage* language = GetUiLanguage();
    for (SUBMENU_ENTRY& entry : m_editMenuTable) {
        if (entry.nID == kSubMenuEnd)
            break;
        for (const Caption& c : captions) {
            // With no UI language available, every caption stays empty.
            if (c.id != entry.nID || !language)
                continue;
            const CString text = GetLangText(*language, c.text);
            // A caption longer than 63 characters is cut to 63, and the terminator is written
            // right after the copied characters.
            const int n = std::min(63, text.GetLength());
            std::wmemcpy(entry.szText, text.GetString(), static_cast<size_t>(n));
            entry.szText[n] = 0;
        }
    }
    // In right-to-left layout, width buttons 131 to 136 move 4 to the left (18 becomes 14, 50
    // becomes 46). Every other entry, separators and the end marker included, is set to x = 4.
    // Both position slots are changed.
    if (UiLanguageIsRightToLeft()) {
        for (int i = 0; i < 25; ++i) {
            SUBMENU_ENTRY& entry = m_editMenuTable[i];
            for (POINT& at : entry.ptPos)
                at.x = entry.nID >= 131 && entry.nID <= 136 ? at.x - 4 : 4;
        }
    }
}

// Sets the enable state from the current page's selection. Width buttons need a non-empty
// selection made only of lines and shapes. Group needs more than one object, ungroup needs a group
// among them, text editing needs exactly one text object, and paste follows the main dialog's
// check. Nothing happens when no menu is open or there is no current page.
void CDlgCanvas::UpdateEditMenuItems()
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!m_editMenu || !page)
        return;
    IMainDialogServices* main = GetMainDialog();
    const CSLWGraphic* target = page->FindGraphic(m_editMenuTarget);
    // Starts true only when something is selected, so an empty selection disables the width
    // buttons. An id that is no longer on the page also makes it false.
    bool allLines = page->m_selection.GetSize() > 0;
    bool anyGroup = false;
    for (INT_PTR i = 0; i < page->m_selection.GetSize(); ++i) {
        const CSLWGraphic* object = page->FindGraphic(static_cast<int>(page->m_selection[i]));
        allLines = allLines && IsLineOrShape(object);
        anyGroup = anyGroup || (object && object->m_nType == GRAPHIC_GROUP);
    }
    const INT_PTR count = page->m_selection.GetSize();
    const CSLWGraphic* single = count == 1 ? page->FindGraphic(static_cast<int>(page->m_selection[0])) : nullptr;
    // Command 1112 makes the selection infinite and 1113 clears that, so the pair is enabled from
    // the target's current state. With no target found, 112 is enabled and 113 is not.
    const bool infinite = target && target->m_bInfinite;
    m_editMenu->EnableButton(130, FALSE);
    for (int i = 0; i < 6; ++i)
        m_editMenu->EnableButton(131 + i, allLines);
    m_editMenu->EnableButton(112, !infinite);
    m_editMenu->EnableButton(113, infinite);
    m_editMenu->EnableButton(103, main && main->CanPaste());
    m_editMenu->EnableButton(111, single && single->m_nType == GRAPHIC_TEXT);
    m_editMenu->EnableButton(104, count > 1);
    m_editMenu->EnableButton(105, anyGroup);
    for (int id : {101, 102, 106, 107, 108, 109, 110})
        m_editMenu->EnableButton(id, TRUE);
    for (CToolBoxSubButton* button : m_editMenu->m_pButtons) {
        if (!button)
            continue;
        // Control ids carry kButtonIdOffset. Subtracting it gives the table id, so only the width
        // buttons 131 to 136 are checked or cleared here.
        const int id = static_cast<int>(button->GetDlgCtrlID()) - kButtonIdOffset;
        if (id < 131 || id > 136)
            continue;
        // The button whose width equals the target's stroke width is checked. For example, a
        // target of width 15 matches kLineWidths[3] and checks 134. A mixed selection checks none.
        button->m_bChecked = allLines && target && target->m_nStrokeWidth == kLineWidths[id - 131] ? 1 : 0;
    }
}

// Takes ownership of the command record and frees it on every return. The exclusive device is
// released and the menu closed before the record is checked, so a null command still closes the
// menu. Changes collect in one undo batch: refresh commits and repaints, and done also marks the
// page and the document modified.
void CDlgCanvas::OnEditMenuCommand(COMMAND_DATA* command)
{
    std::unique_ptr<COMMAND_DATA> record(command);
    m_exclusiveDevice = -1;
    CloseEditMenu();
    if (!record)
        return;
    IMainDialogServices* main = GetMainDialog();
    CSLWPage* page = m_pages.GetCurrentPage();
    CUndoBatch batch;
    // Commands 1106 to 1109 use refresh alone, so they add undo records and schedule a thumbnail
    // update but leave both modified flags as they were.
    auto refresh = [&] {
        CommitUndoRecords(batch);
        if (main)
            main->UpdateUndoRedoButtons();
        m_rerender = 1;
        Invalidate(FALSE);
        // The 100 ms thumbnail timer coalesces repeated edits into one thumbnail redraw.
        SetTimer(kTimerThumbnail, 100, nullptr);
    };
    auto done = [&] {
        refresh();
        m_contentModified = 1;
        m_documentModified = 1;
    };
    const int id = record->nID;
    if (page) {
        switch (id) {
        case 1101:
            page->DuplicateSelection(batch, FALSE);
            done();
            break;
        case 1102:
            CopySelection();
            break;
        case 1103:
            // Paste records its own undo and modified state in the object and bitmap cases, so
            // only the repaint and thumbnail timer follow here.
            Paste();
            m_rerender = 1;
            Invalidate(FALSE);
            SetTimer(kTimerThumbnail, 100, nullptr);
            break;
        case 1104:
            page->GroupSelection(page->m_selection, batch, nullptr);
            done();
            break;
        case 1105:
            page->UngroupSelection(page->m_selection, batch);
            done();
            break;
        case 1106:
            page->BringSelectionForward(TRUE, batch);
            refresh();
            break;
        case 1107:
            // With every object on the page selected, nothing is moved.
            if (page->m_selection.GetSize() < page->GetGraphicCount()) {
                // From the last selected to the first: the first selected ends lowest.
                for (INT_PTR i = page->m_selection.GetSize() - 1; i >= 0; --i) {
                    const int index = page->FindGraphicIndex(static_cast<int>(page->m_selection[i]));
                    // Selected ids that are no longer on the page are skipped.
                    if (index >= 0)
                        page->MoveGraphic(batch, index, 0);
                }
            }
            refresh();
            break;
        case 1108:
            page->BringSelectionForward(FALSE, batch);
            refresh();
            break;
        case 1109:
            page->SendSelectionBackward(batch);
            refresh();
            break;
        case 1110: {
            // The ids are copied before deleting, so the loop does not depend on m_selection
            // staying the same while DeleteGraphic runs.
            const CUIntArray ids = page->m_selection;
            for (INT_PTR i = 0; i < ids.GetSize(); ++i)
                page->DeleteGraphic(&batch, static_cast<int>(ids[i]), TRUE);
            done();
            break;
        }
        case 1111:
            EditSelectedText();
            break;
        case 1112:
        case 1113:
            // The infinite change goes into no undo batch and starts no thumbnail timer.
            page->SetSelectionInfinite(id == 1112 ? TRUE : FALSE);
            m_rerender = 1;
            Invalidate(FALSE);
            break;
        default:
            // Commands map by offset like the buttons: 1131 sets width 1 and 1136 sets width 30.
            // Any other unknown id does nothing.
            if (id >= 1131 && id <= 1136) {
                SetSelectionLineWidth(kLineWidths[id - 1131]);
                m_rerender = 1;
                Invalidate(FALSE);
                SetTimer(kTimerThumbnail, 100, nullptr);
            }
            break;
        }
    }
    // The menu's target is cleared on every path, even when there is no current page.
    m_editMenuTarget = -1;
}

// Each selected line or shape gets one UNDO_CHANGED record whose old state is a clone taken before
// the width changes; other selected types are skipped. The batch is committed only if something
// changed, so an all-text selection leaves the undo history untouched. The modified flags are not
// set here.
void CDlgCanvas::SetSelectionLineWidth(int width)
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!page)
        return;
    CUndoBatch batch;
    for (INT_PTR i = 0; i < page->m_selection.GetSize(); ++i) {
        const int index = page->FindGraphicIndex(static_cast<int>(page->m_selection[i]));
        CSLWGraphic* object = index >= 0 ? page->GetGraphic(index) : nullptr;
        if (!IsLineOrShape(object))
            continue;
        // The unique_ptr frees the clone once the iteration ends, after AppendUndoRecord has
        // returned.
        std::unique_ptr<CSLWGraphic> before(object->Clone());
        object->m_nStrokeWidth = width;
        AppendUndoRecord(batch, UNDO_CHANGED, index, object, before.get());
    }
    if (!batch.empty()) {
        CommitUndoRecords(batch);
        if (IMainDialogServices* main = GetMainDialog())
            main->UpdateUndoRedoButtons();
    }
}

// Opens the text entry on the selected object only when exactly one object is selected and it is a
// text object.
void CDlgCanvas::EditSelectedText()
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!page || page->m_selection.GetSize() != 1)
        return;
    const int index = page->FindGraphicIndex(static_cast<int>(page->m_selection[0]));
    CSLWGraphic* object = index >= 0 ? page->GetGraphic(index) : nullptr;
    if (object && object->m_nType == GRAPHIC_TEXT)
        OpenTextInput(-1, reinterpret_cast<CSLWText*>(object), RECT{0, 0, 0, 0});
}

// Puts the selected objects on the clipboard in the private record format. When one of them is a
// picture with a device context, a screen-compatible copy of it is added as CF_BITMAP. Nothing is
// placed on the clipboard when no selected id resolves to an object or the record comes out empty.
void CDlgCanvas::CopySelection()
{
    CSLWPage* page = m_pages.GetCurrentPage();
    if (!page)
        return;
    std::vector<CSLWGraphic*> objects;
    for (INT_PTR i = 0; i < page->m_selection.GetSize(); ++i) {
        if (CSLWGraphic* object = page->FindGraphic(static_cast<int>(page->m_selection[i])))
            objects.push_back(object);
    }
    if (objects.empty())
        return;
    const std::vector<BYTE> record = BuildObjectClipboardRecord(objects);
    if (record.empty())
        return;
    const CSLWImage* picture = nullptr;
    // Walks the selection from its end, so when several pictures are selected, the last one
    // selected is the one copied as a bitmap.
    for (auto it = objects.rbegin(); it != objects.rend() && !picture; ++it) {
        if ((*it)->m_nType == GRAPHIC_IMAGE) {
            const auto* image = static_cast<const CSLWImage*>(*it);
            if (image->m_pData && image->m_pData->m_pDib && image->m_pData->m_pDib->m_hDC)
                picture = image;
        }
    }
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, record.size());
    if (!block)
        return;
    if (void* p = ::GlobalLock(block)) {
        std::memcpy(p, record.data(), record.size());
        ::GlobalUnlock(block);
    }
    if (!::OpenClipboard(nullptr)) {
        ::GlobalFree(block);
        return;
    }
    ::EmptyClipboard();
    // Once SetClipboardData succeeds the clipboard owns the block; only on failure is it freed
    // here, and then no bitmap is added either.
    if (!::SetClipboardData(ObjectFormat(), block)) {
        ::GlobalFree(block);
    } else if (picture) {
        const CDIB& dib = *picture->m_pData->m_pDib;
        HDC screen = ::GetDC(nullptr);
        // The bitmap is made compatible with the screen DC rather than with the DIB, so its depth
        // follows the display.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, dib.m_nWidth, dib.m_nHeight);
        HDC dc = ::CreateCompatibleDC(screen);
        if (bitmap && dc) {
            HGDIOBJ old = ::SelectObject(dc, bitmap);
            ::BitBlt(dc, 0, 0, dib.m_nWidth, dib.m_nHeight, dib.m_hDC, 0, 0, SRCCOPY);
            ::SelectObject(dc, old);
            // As with the block, a bitmap the clipboard accepted must not be deleted here; only a
            // refused one is.
            if (!::SetClipboardData(CF_BITMAP, bitmap))
                ::DeleteObject(bitmap);
        } else if (bitmap) {
            ::DeleteObject(bitmap);
        }
        if (dc)
            ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
    }
    ::CloseClipboard();
}

// Prefers the private object record, then a bitmap, then plain text. The bitmap is looked at only
// when no record is present. The clipboard is closed on each path before the page changes.
void CDlgCanvas::Paste()
{
    CSLWPage* page = m_pages.GetCurrentPage();
    IMainDialogServices* main = GetMainDialog();
    if (!page)
        return;
    const UINT format = ObjectFormat();
    // Opening the clipboard brings in what another program holds; the choice is made on that content.
    if (!::OpenClipboard(nullptr))
        return;
    HANDLE block = ::GetClipboardData(format);
    HBITMAP bitmap = block ? nullptr : static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP));
    if (block) {
        std::vector<BYTE> bytes;
        // GlobalSize gives the block's allocated size, which can be larger than the record that
        // was put into it.
        const size_t size = ::GlobalSize(block);
        if (size > 0) {
            if (const void* p = ::GlobalLock(block)) {
                bytes.assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + size);
                ::GlobalUnlock(block);
            }
        }
        ::CloseClipboard();
        // Another program can fill this block: it is decoded only through the checked reader, and a block whose
        // framing does not add up pastes nothing.
        std::vector<CSLWGraphic*> objects;
        if (bytes.empty() || !ReadObjectClipboardRecord(bytes.data(), bytes.size(), objects))
            return;
        RectF box(0, 0, 0, 0);
        std::vector<CSLWGraphic*> pasted;
        for (CSLWGraphic* object : objects) {
            // A fresh id keeps the pasted object from clashing with the objects it was copied
            // from. If the first try gives 0, there is one more try.
            object->AssignNewId(page, TRUE);
            if (object->m_nId == 0)
                object->AssignNewId(page, TRUE);
            CSLWGraphic* added = page->AddGraphic(object, FALSE);
            // An object the page refuses is deleted here and left out of the bounds and the
            // selection.
            if (!added) {
                delete object;
                continue;
            }
            pasted.push_back(added);
            if (added->m_nType == GRAPHIC_GROUP)
                static_cast<CSLWGroup*>(added)->UpdateFrame();
            else
                added->UpdateFrame();
            added->UpdateHandles();
            // The object's box is the smallest and largest X and Y over handles 0, 2, 5 and 7,
            // starting from handle 0.
            float l = added->m_handles[0].X, t = added->m_handles[0].Y, r = l, b = t;
            for (int h : {0, 2, 5, 7}) {
                l = std::min(l, added->m_handles[h].X);
                t = std::min(t, added->m_handles[h].Y);
                r = std::max(r, added->m_handles[h].X);
                b = std::max(b, added->m_handles[h].Y);
            }
            const RectF own(l, t, r - l, b - t);
            // The union starts from the first box whose width and height are both above float
            // epsilon. For example, a zero-width first object is replaced by the next object's box
            // instead of being merged into it.
            if (box.Width <= 1.1920929e-7f || box.Height <= 1.1920929e-7f)
                box = own;
            else
                RectF::Union(box, box, own);
        }
        if (pasted.empty())
            return;
        // Centres the union on the page. With a 1920x1080 page and a 200x100 box at (50, 40), the
        // shift is (810, 450), which moves the box to (860, 490).
        const PointF shift((m_pageWidth - box.Width) / 2 - box.X, (m_pageHeight - box.Height) / 2 - box.Y);
        CUndoBatch batch;
        // The pasted objects replace the selection, so the next command acts on them.
        page->m_selection.RemoveAll();
        for (CSLWGraphic* object : pasted) {
            object->MoveBy(&shift);
            object->UpdateHandles();
            // Each pasted object is recorded after it has been moved, with index -1, and all of
            // them go into one undo batch.
            AppendUndoRecord(batch, UNDO_ADDED, -1, object);
            page->m_selection.Add(static_cast<UINT>(object->m_nId));
        }
        CommitUndoRecords(batch);
        m_contentModified = 1;
        m_documentModified = 1;
        if (main)
            main->UpdateUndoRedoButtons();
        m_rerender = 1;
        return;
    }
    if (bitmap) {
        CDIB picture;
        bool made = false;
        {
            BITMAP info{};
            // A bitmap whose size can't be read, or whose width or height is zero, gives no
            // picture, and nothing is inserted.
            if (::GetObjectW(bitmap, sizeof(info), &info) && info.bmWidth > 0 && info.bmHeight > 0) {
                picture.Create(info.bmWidth, -info.bmHeight, 32);
                // The clipboard's bitmap is selected into a temporary DC only to copy it. The
                // clipboard still owns it, so it is never deleted here.
                HDC dc = ::CreateCompatibleDC(picture.m_hDC);
                HGDIOBJ old = ::SelectObject(dc, bitmap);
                ::BitBlt(picture.m_hDC, 0, 0, info.bmWidth, info.bmHeight, dc, 0, 0, SRCCOPY);
                ::SelectObject(dc, old);
                ::DeleteDC(dc);
                made = picture.m_hDC != nullptr;
            }
        }
        ::CloseClipboard();
        // The modified flags are set only when InsertImage succeeds on the current page.
        if (made && InsertImage(m_pages.m_nCurrent, &picture)) {
            m_contentModified = 1;
            m_documentModified = 1;
        }
        return;
    }
    ::CloseClipboard();
    // With neither a record nor a bitmap available, plain text is tried last, after the clipboard
    // has been closed.
    PastePlainTextBox();
}
