// The main dialog's tool commands: the dispatcher with its common prelude and id table, the per-device tool
// choices and presets, the button lookups the panels highlight by, the save question and the exit command.
#include "board/app/SLW300Dlg.h"

#include <algorithm>
#include <thread>

#include "board/panels/PanelTypes.h"
#include "board/panels/ToolBoxButton.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/window/Clock.h"
#include "platform/window/KeyInput.h"

namespace {

// Returns an empty string when no language manager is attached, so a missing language service
// gives an empty message box text instead of a failed lookup.
CString Text(const CMgrLanguage* language, TextId id)
{
    return language ? GetLangText(*language, id) : CString();
}

// Width presets by index 0..5. GetDeviceToolButtons maps a stroke width back to a button by its
// position here, so a width not in this table has no button (0), and reordering it changes which
// button each width lights.
constexpr int kWidths[6] = {1, 2, 10, 15, 20, 30};
// Pen and shape colour presets by index 0..5. GetColorButton maps a colour back as 209 + its
// index, so the order fixes the button ids. Every entry has a non-zero top byte, so a filled shape
// never stores 0 as its fill, which SetShapeTool treats as unfilled.
constexpr DWORD kPenColours[6] = {0xFF3C3C3C, 0xFFFF643C, 0xFF0078FF, 0xFF12B489, 0xFFFFFF00, 0xFFF5F5F5};
// Highlighter presets by index 0..5, each with 0x80 in the top byte where the pen presets carry
// 0xFF. GetColorButton maps them back through its own button table, not by index arithmetic.
constexpr DWORD kHighlighterColours[6] = {0x80FFFF00, 0x8012B489, 0x8098BBE3, 0x80FF99C8, 0x80FF643C, 0x800078FF};

// Guards every preset table index. Callers fall back to a fixed width or to index 0 when a
// command's value is outside 0..5.
bool InRange(int index) { return index >= 0 && index < 6; }

bool IsOneOf(int id, std::initializer_list<int> ids)
{
    // A linear search over a short literal list, used by the dispatcher for its command id groups.
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A shape code 0..6 as kind and whether it is filled; any other code is a line.
void ShapeCode(int code, int* kind, bool* filled)
{
    // Codes 0..3 are unfilled and 4..6 are the filled forms of kinds 7, 6 and 4. For example, code
    // 5 gives kind 6 filled and code 2 gives kind 6 unfilled. A code outside 0..6 is treated as
    // code 0, giving kind 2 unfilled.
    static constexpr int kinds[7] = {2, 7, 6, 4, 7, 6, 4};
    if (code < 0 || code > 6)
        code = 0;
    *kind = kinds[code];
    *filled = code >= 4;
}

int ShapeCodeOfButton(int button)
{
    // Two sets of button ids map onto the same codes; 233 is the only button for code 6. Any
    // unknown button falls to code 0. For example, button 234 gives code 5, which ShapeCode turns
    // into kind 6 filled.
    switch (button) {
    case 229: case 209: return 0;
    case 232: case 210: return 1;
    case 231: case 211: return 2;
    case 230: case 212: return 3;
    case 235: case 213: return 4;
    case 234: case 214: return 5;
    case 233: return 6;
    default: return 0;
    }
}

// Called between a synthetic press and its release and after closing windows. Under a manual clock
// it returns at once, so tests do not stall.
void Wait(int ms)
{
    // The manual clock of tests does not move by itself; the real one sleeps.
    if (!platform::clock::IsManual())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// Clamps the stored size into 0..1 and writes the repaired value back, so later reads agree: 5
// becomes 1 and -3 becomes 0. Without a settings object it reports 1 and stores nothing.
int CSLW300Dlg::ToolBarSize()
{
    if (!m_ctx.settings)
        return 1;
    if (m_ctx.settings->ToolBarSize >= 2)
        m_ctx.settings->ToolBarSize = 1;
    if (m_ctx.settings->ToolBarSize < 0)
        m_ctx.settings->ToolBarSize = 0;
    return m_ctx.settings->ToolBarSize;
}

// Any stored value other than 0 or 1 is reset to 0 and saved. Without settings it reports 0.
int CSLW300Dlg::ToolBarOrientation()
{
    if (!m_ctx.settings)
        return 0;
    if (m_ctx.settings->ToolBarOrientation != 0 && m_ctx.settings->ToolBarOrientation != 1)
        m_ctx.settings->ToolBarOrientation = 0;
    return m_ctx.settings->ToolBarOrientation;
}

// ---- the dispatcher -----------------------------------------------------------------------------------------

void CSLW300Dlg::PanelCommandCallback(void* context, COMMAND_DATA* command)
{
    if (!context || !command)
        return;
    // The dispatcher rewrites nDevice below, so it works on a copy and the panel's own command
    // record stays as it was sent.
    COMMAND_DATA copy = *command;
    static_cast<CSLW300Dlg*>(context)->DispatchToolCommand(&copy);
}

void CSLW300Dlg::DispatchToolCommand(COMMAND_DATA* command)
{
    if (!command)
        return;
    const int id = command->nID;
    // 1. The framed window is one-user: every command there is device 0's.
    if (command->nDevice == -1)
        command->nDevice = m_nLastInputDevice;
    // A device of -1 first becomes the last input device, and then screen 2 overrides whatever was
    // chosen. On screen 2 every handler therefore sees device 0.
    if (m_nScreen == 2)
        command->nDevice = 0;
    const int device = command->nDevice;
    // 2.
    if (!IsOneOf(id, {115, 116, 200, 201}) && m_hWnd)
        ForceForeground(this);
    // 3.
    m_nLastCommandDevice = device;
    // Both device fields are set before any handler runs, so code called from the handlers can
    // read which device issued the command.
    m_nCommandDevice = device;
    // Size and orientation are read once, repairing the settings if needed, and shared by every
    // panel-placing handler below.
    const int size = ToolBarSize();
    const int orientation = ToolBarOrientation();
    // 4. Sub panels stay open for the commands that act inside them.
    auto visible = [](CWnd& w) { return w.GetSafeHwnd() && w.IsWindowVisible(); };
    // Each pair keeps open the panel a command acts in, and only while that panel is visible. For
    // example, 223 with the eraser panel showing keeps it open, and the handler then toggles it.
    // The last list keeps panels open whatever is showing.
    const bool keepPanels = (id == 138 && visible(m_dlgPenSettings)) || (id == 223 && visible(m_dlgEraser)) ||
                            (IsOneOf(id, {141, 200, 201, 203, 206, 227}) && visible(m_dlgFormatting)) ||
                            IsOneOf(id, {202, 207, 208, 217, 218, 219, 224, 225, 226});
    // Hiding here is what makes the 138 and 141 handlers work as toggles. If the panel was visible
    // it survives and the handler hides it. Otherwise it was just hidden and the handler shows it.
    if (!keepPanels)
        HideSubPanels();
    // 5. Quick tool bars.
    if (id >= 434 && id <= 465) {
    } else if (IsOneOf(id, {108, 110, 111, 112, 113, 114, 115, 116, 118, 121, 122, 123, 124, 125, 130, 135})) {
        // Ids 434..465 leave the quick tool bars alone. The listed ids close every device's bar
        // (-1). Any other id closes only the bar of the device that sent it.
        CloseQuickToolBars(-1);
    } else {
        CloseQuickToolBars(device);
    }
    CDlgCanvas& screen = ScreenCanvas();
    // Null when there is no camera canvas. Every loop below checks both the pointer and the window
    // before use.
    CDlgCanvas* camera = CameraCanvasIfAny();
    // 6.-7.
    if (id != 120) {
        // Id 120 is skipped because ExitProgram ends editing and commits text on its own canvases.
        for (CDlgCanvas* c : {&screen, camera})
            if (c && c->GetSafeHwnd()) {
                c->ResetAutoGroup(device);
                c->CommitTextInput();
            }
    }
    // On screen 2 the auto groups of every device are reset, not only the issuing device's.
    if (m_nScreen == 2)
        for (CDlgCanvas* c : {&screen, camera})
            if (c && c->GetSafeHwnd())
                c->ResetAllAutoGroups();
    // 8. A command ends the selection of the device that made it.
    auto selected = [](CDlgCanvas* c) {
        if (!c || !c->GetSafeHwnd())
            return false;
        return c->HasSelection() != FALSE;
    };
    // Mode commands 100..104 always clear the selection. Other commands clear it when this device
    // owns a selection on either canvas, or on screen 2. 51 copies the selection and 135 pastes,
    // so neither clears it.
    if (selected(&screen) || selected(camera)) {
        const bool selecting = device == screen.m_selOwnerDevice || (camera && device == camera->m_selOwnerDevice);
        if ((id >= 100 && id <= 104) || ((selecting || m_nScreen == 2) && id != 51 && id != 135)) {
            for (CDlgCanvas* c : {&screen, camera})
                if (c && c->GetSafeHwnd()) {
                    c->ClearSelection();
                    c->RenderObjects();
                    c->Invalidate(FALSE);
                }
            // In mode 2 the whiteboard thumbnail is redrawn so it no longer shows the cleared
            // selection.
            if (m_nMode == 2)
                screen.UpdateThumbnail(-1);
        }
    }

    // Brings the framed whiteboard window back to the front on screen 2 after handlers that can
    // move the focus, such as the delete-page question.
    auto refocus = [this] {
        if (m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
            ::SetForegroundWindow(m_dlgWhiteboard.m_hWnd);
    };
    // Brackets a handler with TryBeginCommand and EndCommand. While another command is running the
    // new one is dropped silently. A return inside a handler lambda leaves only the lambda, so
    // EndCommand still runs.
    auto guarded = [this](auto&& handler) {
        if (!TryBeginCommand())
            return;
        handler();
        EndCommand();
    };

    switch (id) {
    case 50:
        HideSubPanels();
        break;
    case 51:
        guarded([&] {
            if (screen.GetSafeHwnd())
                screen.CopySelection();
        });
        break;
    case 52:
    case 53:
    case 54:
    case 109:
    case 139:
    case 414:
        // Not wrapped in guarded: RunFileSave does its own begin and end, and lets 414 through
        // even while a command is running.
        RunFileSave(command);
        break;
    case 55:
    case 124:
    case 125:
    case 126:
    case 227:
    case 443:
        guarded([&] { RunDialogCommand(command); });
        break;
    case 127:
    case 128:
    case 129:
        // The options sheet runs once at a time, with the tool windows out of the way.
        guarded([&] {
            // A second flag on top of the command guard. It is set only while the sheet is open,
            // so a repeat of 127..129 arriving then does nothing.
            if (m_bDialogCommandRunning)
                return;
            m_bDialogCommandRunning = 1;
            // The value BeginModalUi returns is handed back to EndModalUi as a flag once the sheet
            // closes.
            const int mouse = BeginModalUi(device, &screen);
            ShowSettings(command);
            EndModalUi(mouse != 0);
            m_bDialogCommandRunning = 0;
        });
        break;
    case 100:
    case 101:
    case 102:
    case 103:
    case 104:
        // Mode commands run without the command guard.
        RunModeCommand(command);
        break;
    case 107:
    case 108:
        guarded([&] {
            for (CDlgCanvas* c : {&screen, camera})
                if (c && c->GetSafeHwnd())
                    c->EndEditing(0);
            CancelPointerStates();
            if (id == 107) {
                // 107 starts a new document. 108 opens one with m_bFileOperation held at 1 only
                // for the open, the same bracket used by RunFileSave and the save question.
                StartDocument(1, CString(), FALSE);
            } else {
                m_bFileOperation = 1;
                OnOpenCommand();
                m_bFileOperation = 0;
            }
        });
        refocus();
        break;
    case 110:
    case 111:
        // 110 shows the page list and 111 hides it.
        guarded([&] { ShowPageList(id == 110); });
        break;
    case 112:
        guarded([&] {
            // Works on the mode's canvas, not the screen canvas. Editing, auto groups, text input
            // and selection are all settled on both canvases before AddPage(1), so nothing pending
            // carries onto the new page.
            CDlgCanvas& c = ModeCanvas();
            for (CDlgCanvas* k : {&c, camera})
                if (k && k->GetSafeHwnd())
                    k->EndEditing(0);
            for (CDlgCanvas* k : {&c, camera})
                if (k && k->GetSafeHwnd()) {
                    k->ResetAllAutoGroups();
                    k->CommitTextInput();
                    k->ClearSelection();
                    k->RenderObjects();
                }
            if (c.GetSafeHwnd())
                c.AddPage(1);
            UpdateUndoRedoButtons();
        });
        refocus();
        break;
    case 113:
        guarded([&] {
            CDlgCanvas& c = ModeCanvas();
            if (c.GetSafeHwnd())
                DuplicateCanvasPage(c, camera);
        });
        break;
    case 114:
        guarded([&] {
            CDlgCanvas& c = ModeCanvas();
            for (CDlgCanvas* k : {&c, camera})
                if (k && k->GetSafeHwnd())
                    k->EndEditing(0);
            CancelPointerStates();
            // The page is deleted only on OK, and the canvas window is checked after the question
            // rather than before it.
            if (MessageBox(Text(m_ctx.language, 241).Str().c_str(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK &&
                c.GetSafeHwnd()) {
                c.DeletePage();
                UpdateUndoRedoButtons();
            }
            // A visible magnifier gets its timer restarted after the delete, unless m_bLupeExInUse
            // is set.
            if (m_dlgLupe.GetSafeHwnd() && m_dlgLupe.IsWindowVisible() && !m_bLupeExInUse)
                m_dlgLupe.SetTimer(0, 100);
        });
        refocus();
        break;
    case 115:
    case 116:
        // 116 steps forward and 115 steps back. Both are among the ids that skip ForceForeground
        // in step 2, so on the desktop the program in front keeps the foreground for the key
        // press.
        guarded([&] { TurnPage(id == 116 ? 1 : -1); });
        refocus();
        break;
    case 117:
        guarded([&] { ShowOtherToolsPanel(m_nScreen, size, command, orientation); });
        break;
    case 118:
        guarded([&] {
            // The usage counter is bumped before the dialog runs, whether or not the dialog then
            // succeeds.
            CountUsage(L"Func_Camera", CString(L"1"));
            RunDialogCommand(command);
        });
        break;
    case 119:
        guarded([&] {
            // In mode 2 with the whiteboard camera open, this command does nothing.
            if (m_nMode == 2 && m_bWhiteboardCameraOpen)
                return;
            if (m_dlgWhiteboardCanvas.GetSafeHwnd() && m_dibCameraStill.m_pBits) {
                // The picture is released only once the page holds its copy.
                if (m_dlgWhiteboardCanvas.InsertImage(m_dlgWhiteboardCanvas.m_pages.m_nCurrent, &m_dibCameraStill))
                    m_dibCameraStill.Release();
            }
            // Switches to whiteboard mode when not already in it. The second argument is 0 while a
            // slide show is running and -1 otherwise.
            if (m_nMode != 2)
                EnterWhiteboardMode(0, IsSlideShowRunningNow() ? 0 : -1, 0, 0);
            if (m_dlgWhiteboardCanvas.GetSafeHwnd())
                m_dlgWhiteboardCanvas.UpdateThumbnail(-1);
        });
        break;
    case 120:
        guarded([&] { ExitProgram(); });
        break;
    case 121:
    case 202: case 219: case 222: case 437: case 464: case 465:
    case 203: case 439:
    case 206: case 440:
    case 207: case 217: case 220: case 435: case 460: case 461:
    case 208: case 218: case 221: case 436: case 462: case 463:
    case 223: case 224: case 225: case 226: case 438: case 457: case 458: case 459:
        guarded([&] { SelectDeviceTool(command); });
        break;
    case 122:
    case 123:
        guarded([&] {
            // The last argument is 0 only for whiteboard mode on screen 2, and 1 in every other
            // case.
            ToggleSpotShade(id, &m_dlgPageCtrl, m_nMode == 2 && m_nScreen == 2 ? 0 : 1);
            Invalidate(TRUE);
        });
        break;
    case 130:
        guarded([&] { ToggleOnScreenKeyboard(); });
        break;
    case 131:
    case 132:
        guarded([&] { CaptureFullScreenPage(); });
        break;
    case 133:
    case 134:
        guarded([&] { PartialCapture(command); });
        break;
    case 135:
        guarded([&] {
            CountUsage(L"Func_Paste", CString(L"1"));
            // Pastes into the camera canvas only when it is the active canvas (1) and exists;
            // otherwise into the screen canvas. Timer 4 is then started on that canvas at 100 ms.
            CDlgCanvas* target = m_nActiveCanvas == 1 && camera ? camera : &screen;
            if (!target->GetSafeHwnd())
                return;
            target->Paste();
            target->Invalidate(FALSE);
            target->SetTimer(4, 100, nullptr);
        });
        break;
    case 136:
        guarded([&] { ArmRightClick(device); });
        break;
    case 137:
        guarded([&] { OpenHelp(); });
        break;
    case 138:
        guarded([&] {
            // Forwards the command's value as a tool command for the same device, so the tool is
            // chosen before the settings panel toggles.
            COMMAND_DATA tool{command->nValue, command->nValue, device};
            SelectDeviceTool(&tool);
            // The panel was left open only if it was visible (see keepPanels). A visible panel is
            // unchecked and hidden; otherwise the button is checked and the panel shown.
            if (visible(m_dlgPenSettings)) {
                SetToolBoxButtonChecked(138, 0);
                m_dlgPenSettings.ShowWindow(SW_HIDE);
            } else {
                SetToolBoxButtonChecked(138, 1);
                ShowPenSettingsPanel(size, command, orientation);
            }
        });
        break;
    case 141:
        guarded([&] {
            if (visible(m_dlgFormatting)) {
                SetToolBoxButtonChecked(141, 0);
                m_dlgFormatting.ShowWindow(SW_HIDE);
            } else {
                SetToolBoxButtonChecked(141, 1);
                ShowFormattingPanel(size, command, orientation);
            }
        });
        break;
    case 142:
        // Runs without the command guard.
        StartKwfConverter();
        break;
    case 200:
    case 441:
        guarded([&] { Undo(); });
        break;
    case 201:
    case 442:
        guarded([&] { Redo(); });
        break;
    // Only commits pending text on both canvases, without the guard.
    case 307:
        for (CDlgCanvas* c : {&screen, camera})
            if (c && c->GetSafeHwnd())
                c->CommitTextInput();
        break;
    case 350: case 351: case 352: case 353: case 354: case 355: case 356: case 357:
        OnSlideShowCommand(command);  // without the guard: the show is driven while other work runs
        break;
    default:
        break;
    }
}

void CSLW300Dlg::RunFileSave(COMMAND_DATA* command)
{
    const int id = command->nID;
    // 414 runs even while another command holds the guard, and at the end it leaves the whiteboard
    // focus where it is.
    if (id != 414 && !TryBeginCommand())
        return;
    // Menus are closed, selections cleared and a redraw flagged on both canvases before the save
    // starts.
    for (CDlgCanvas* c : {&ScreenCanvas(), CameraCanvasIfAny()})
        if (c && c->GetSafeHwnd()) {
            c->CloseEditMenuFor(-1);
            c->ClearSelection();
            c->m_rerender = 1;
            c->Invalidate(FALSE);
        }
    CloseQuickToolBars(-1);
    // Waits 100 ms after the quick tool bars close and before the tool windows are disabled.
    Wait(100);
    EnableToolWindows(FALSE, TRUE);
    // Stroke input stays blocked and the file flag stays raised only around SaveToFile; both
    // return to 0 before the tool windows are enabled again.
    m_bStrokeInputBlocked = 1;
    m_bFileOperation = 1;
    SaveToFile(m_nMode, id);
    m_bStrokeInputBlocked = 0;
    m_bFileOperation = 0;
    EnableToolWindows(TRUE, TRUE);
    EndCommand();
    if (id != 414 && m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
        ::SetForegroundWindow(m_dlgWhiteboard.m_hWnd);
}

void CSLW300Dlg::ShowPageList(BOOL show)
{
    CDlgCanvas& c = ScreenCanvas();
    // The list itself is shown only on the whiteboard canvas when it has a page list. The sub
    // toolbar button, its placement and the saved PageListVisible setting follow the request in
    // every case.
    if (&c == &m_dlgWhiteboardCanvas && c.GetSafeHwnd() && c.GetPageList()) {
        c.ShowPageList(show);
        // On hide the canvas is flagged for a redraw, so the area the list covered is painted
        // again.
        if (!show) {
            c.m_rerender = 1;
            c.Invalidate(FALSE);
        }
    }
    if (m_dlgSubToolbar.GetSafeHwnd())
        m_dlgSubToolbar.SetPageListButton(show);
    PlaceSubToolbar();
    if (m_ctx.settings)
        m_ctx.settings->PageListVisible = show != 0;
}

void CSLW300Dlg::TurnPage(int step)
{
    // In mode 2 the page turns inside the whiteboard canvas. The current page's thumbnail is saved
    // first, then the page switches only if in range. For example, step +1 on page 2 of 3 gives 3,
    // which is not below 3, so nothing switches but the redraw still runs.
    if (m_nMode == 2) {
        CDlgCanvas& w = m_dlgWhiteboardCanvas;
        CDlgCanvas* camera = CameraCanvasIfAny();
        if (!w.GetSafeHwnd())
            return;
        w.EndEditing(0);
        if (camera)
            camera->EndEditing(0);
        if (w.m_pages.GetCurrentPage())
            w.UpdateThumbnail(w.m_pages.m_nCurrent);
        const int next = w.m_pages.m_nCurrent + step;
        if (next >= 0 && next < w.m_pages.GetPageCount())
            w.SwitchPage(next);
        // Page controls are updated before the redraw when going forward and after it when going
        // back.
        if (step > 0)
            w.UpdatePageControls();
        w.ResetHorzScroll();
        w.RedrawBackground(FALSE);
        w.RenderObjects();
        w.Invalidate(FALSE);
        w.UpdateThumbnail(-1);
        if (step < 0)
            w.UpdatePageControls();
        UpdateUndoRedoButtons();
        return;
    }
    // On the desktop the page turns in the program that was in front (a presentation, a viewer).
    if (m_nMode == 0)
        AskAutoClearScreen();
    // Outside mode 2 the target program is activated and sent Page Up for a negative step, Page
    // Down otherwise. In mode 0 the screen-clearing question comes first.
    ActivateForeignWindow();
    SendKeyPress(step < 0 ? VK_PRIOR : VK_NEXT);
}

void CSLW300Dlg::SendKeyPress(WORD virtualKey)
{
    // Key down and key up go in a single SendInput call, which inserts them as one uninterrupted
    // sequence.
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = virtualKey;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

// Sets only the button's checked flag and repaints it; no command runs.
void CSLW300Dlg::SetToolBoxButtonChecked(int id, int checked)
{
    if (!m_dlgToolBox.GetSafeHwnd())
        return;
    if (CToolBoxButton* b = m_dlgToolBox.FindButton(id)) {
        b->m_bChecked = checked;
        if (b->GetSafeHwnd())
            b->Invalidate(FALSE);
    }
}

// ---- the right click ----------------------------------------------------------------------------------------

void CSLW300Dlg::ArmRightClick(int device)
{
    // Arms one pick. The current pen is saved unless its kind is already 10, so a second arm does
    // not overwrite the saved tool with the pick kind. The pick cursor is placed 12 pixels up and
    // left of the pointer, and the mouse is captured.
    CMouseInfo* r = GetDeviceInfo(device);
    if (!r)
        return;
    HideSubPanels();
    m_bPickPending = 1;
    // A value of 1 marks the capture taken here. OnCaptureChanged reads it to treat the first
    // capture change as a loss rather than a cancel.
    m_bPickCapture = 1;
    if (r->m_penCurrent.nKind != 10)
        m_penPickSaved = r->m_penCurrent;
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    if (m_dlgPickCursor.GetSafeHwnd())
        ::SetWindowPos(m_dlgPickCursor.m_hWnd, HWND_TOPMOST, cursor.x - 12, cursor.y - 12, 0, 0,
                       SWP_NOSIZE | SWP_NOACTIVATE);
    r->m_penCurrent.nKind = 10;
    if (m_dlgPickCursor.GetSafeHwnd())
        m_dlgPickCursor.ShowWindow(SW_SHOWNOACTIVATE);
    SetActiveWindow();
    SetCapture();
}

void CSLW300Dlg::OnCaptureChanged(CWnd* window)
{
    // State 1: the first capture change after arming is recorded as lost and the pick stays
    // pending. With state 0 and a pick still pending, a later change cancels the pick, hides its
    // cursor and releases capture. State 2 matches neither branch.
    if (m_bPickCapture == 1) {
        m_bPickCapture = 0;
        m_bPickCaptureLost = 1;
    } else if (m_bPickPending) {
        m_bPickPending = 0;
        if (m_dlgPickCursor.GetSafeHwnd())
            m_dlgPickCursor.ShowWindow(SW_HIDE);
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    CDialog::OnCaptureChanged(window);
}

void CSLW300Dlg::OnLButtonUp(UINT flags, POINT point)
{
    // A left button up while a pick is pending completes it and is not passed on to CDialog.
    if (m_bPickPending) {
        m_bPickCapture = 0;
        m_bPickCaptureLost = 0;
        CompleteRightClick();
        return;
    }
    CDialog::OnLButtonUp(flags, point);
}

void CSLW300Dlg::CompleteRightClick()
{
    // Pending is cleared and m_bPickCapture is set to 2 before the release below, so the capture
    // change it causes takes neither branch in OnCaptureChanged.
    m_bPickPending = 0;
    // Only the current tool comes back: the shape preset keeps its own kind.
    for (int i = 0; i < m_arrDevices.GetSize(); ++i)
        if (auto* r = m_arrDevices[i]; r && r->m_penCurrent.nKind == 10)
            r->m_penCurrent = m_penPickSaved;
    if (m_dlgPickCursor.GetSafeHwnd())
        m_dlgPickCursor.ShowWindow(SW_HIDE);
    m_bPickCapture = 2;  // our own release is not the capture loss of a second change
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_bPickCapture = 0;
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    // The root owner of the window under the pointer is brought to the front before the synthetic
    // click.
    if (HWND under = ::WindowFromPoint(cursor)) {
        HWND root = ::GetAncestor(under, GA_ROOTOWNER);
        if (root) {
            ::SetForegroundWindow(root);
            ::SetActiveWindow(root);
        }
    }
    Wait(50);
    // A left-button click is sent when the system has the mouse buttons swapped, a right-button
    // click otherwise.
    SendButtonClick(::GetSystemMetrics(SM_SWAPBUTTON) != 0);
}

void CSLW300Dlg::SendButtonClick(BOOL leftButton)
{
    // Press and release go to the window under the cursor, as a click there.
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    HWND under = ::WindowFromPoint(cursor);
    if (!under)
        return;
    if (!::IsWindow(under)) {
        // Another program's window: the click goes through the system's input, as a person's would.
        INPUT inputs[2]{};
        inputs[0].type = inputs[1].type = INPUT_MOUSE;
        inputs[0].mi.dx = inputs[1].mi.dx = cursor.x;
        inputs[0].mi.dy = inputs[1].mi.dy = cursor.y;
        inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE |
                               (leftButton ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN);
        inputs[1].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | (leftButton ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP);
        ::SendInput(1, &inputs[0], sizeof(INPUT));
        Wait(50);
        ::SendInput(1, &inputs[1], sizeof(INPUT));
        return;
    }
    // Client coordinates are packed with MAKELPARAM. Down and up are posted 50 ms apart, and the
    // up message carries no button flags.
    POINT client = cursor;
    ::ScreenToClient(under, &client);
    const LPARAM at = MAKELPARAM(client.x, client.y);
    ::PostMessageW(under, leftButton ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, leftButton ? MK_LBUTTON : MK_RBUTTON, at);
    Wait(50);
    ::PostMessageW(under, leftButton ? WM_LBUTTONUP : WM_RBUTTONUP, 0, at);
}

// ---- per-device tools ---------------------------------------------------------------------------------------

void CSLW300Dlg::SelectDeviceTool(COMMAND_DATA* command)
{
    const int id = command->nID;
    const int device = command->nDevice;
    CShellDeviceInfo* r = device >= 0 && device < m_arrDevices.GetSize() ? m_arrDevices[device] : nullptr;
    if (!r)
        return;
    // A device counts as touch if it is flagged, or if its key starts with the prefix (Find
    // returns 0 only for a match at position 0).
    const bool touch = r->m_bTouch || r->m_strKey.Find(L"WM_TOUCH_DEVICE") == 0;
    if (touch) {
        // Touch contacts share one tool: only the first contact's commands change it.
        if (r->m_strKey != CString(L"WM_TOUCH_DEVICE_00")) {
            // For any other contact, only the tool buttons are refreshed for that device; no tool
            // changes.
            if (m_dlgToolBox.GetSafeHwnd())
                m_dlgToolBox.UpdateToolButtons(device, 0, 0);
            return;
        }
        // Even the first contact's command is ignored while another touch contact has its tip down
        // (m_nTipState nonzero). The buttons then show that contact's tool.
        for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
            auto* other = m_arrDevices[i];
            if (i != device && other && (other->m_bTouch || other->m_strKey.Find(L"WM_TOUCH_DEVICE") == 0) &&
                other->m_nTipState) {
                if (m_dlgToolBox.GetSafeHwnd())
                    m_dlgToolBox.UpdateToolButtons(i, 0, 0);
                return;
            }
        }
    }
    const int size = ToolBarSize();
    const int orientation = ToolBarOrientation();
    const bool box = m_dlgToolBox.GetSafeHwnd() != nullptr;
    switch (id) {
    case 121:
        // In mode 1 the tool box is switched to layout 3, and its touch buttons are registered
        // again.
        if (m_nMode == 1 && box) {
            m_dlgToolBox.SetLayout(3, size, orientation);
            RegisterTouchButtons(&m_dlgToolBox);
        }
        // The tool being replaced is kept in m_penSaved unless the current kind is already 15 or
        // 16, so repeating 121 does not lose it. GetDeviceToolButtons reads this saved kind while
        // 15 or 16 is active.
        if (r->m_penCurrent.nKind != 15 && r->m_penCurrent.nKind != 16)
            r->m_penSaved = r->m_penCurrent;
        ActivateOverlayInput(device);
        HideMagnifierWindow();
        r->m_penCurrent.nKind = 15;
        break;
    case 202: case 219: case 437: case 464: case 465:
        SetShapeTool(command);
        if (box)
            m_dlgToolBox.UpdateToolButtons(device, 0, id);
        break;
    case 203: case 439:
        ActivateOverlayInput(device);
        // Replaces the whole current pen, whereas 206 below changes only the kind and keeps width
        // and colours.
        r->m_penCurrent = _PEN_INFO{14, 0, 0, 0};
        if (box) {
            m_dlgToolBox.CheckToolButton(203);
            m_dlgToolBox.m_nToolButton = 203;
        }
        break;
    case 206: case 440:
        ActivateOverlayInput(device);
        r->m_penCurrent.nKind = 11;
        if (box) {
            m_dlgToolBox.CheckToolButton(206);
            m_dlgToolBox.m_nToolButton = 206;
        }
        break;
    case 207: case 217: case 435: case 460: case 461:
        SetPenTool(command);
        if (box)
            m_dlgToolBox.UpdateToolButtons(device, 0, id);
        break;
    case 208: case 218: case 436: case 462: case 463:
        SetHighlighterTool(command);
        if (box)
            m_dlgToolBox.UpdateToolButtons(device, 0, id);
        break;
    // 220, 221 and 222 change the tool without refreshing the tool box buttons.
    case 220:
        SetPenTool(command);
        break;
    case 221:
        SetHighlighterTool(command);
        break;
    case 222:
        SetShapeTool(command);
        break;
    case 223: case 224: case 225: case 226: case 438: case 457: case 458: case 459:
        SetEraserTool(command);
        if (box) {
            m_dlgToolBox.CheckToolButton(223);
            m_dlgToolBox.m_nToolButton = 223;
        }
        // Only 223 toggles the eraser panel. The size presets set the eraser and, through
        // keepPanels, leave the panel open.
        if (id == 223) {
            if (m_dlgEraser.GetSafeHwnd() && m_dlgEraser.IsWindowVisible()) {
                SetToolBoxButtonChecked(223, 1);
                m_dlgEraser.ShowWindow(SW_HIDE);
            } else {
                ShowEraserPanel(size, command, orientation);
            }
        }
        break;
    default:
        // Unknown ids return here, before the touch copy below.
        return;
    }
    if (touch) {
        // The first contact's tool becomes every contact's.
        for (int i = 0; i < m_arrDevices.GetSize(); ++i) {
            // Every other touch device gets all six pen records of the first contact. The auto
            // groups of every touch device, the first included, are reset on both canvases.
            auto* t = m_arrDevices[i];
            if (!t || !(t->m_bTouch || t->m_strKey.Find(L"WM_TOUCH_DEVICE") == 0))
                continue;
            if (t != r) {
                t->m_penCurrent = r->m_penCurrent;
                t->m_penPen = r->m_penPen;
                t->m_penHighlighter = r->m_penHighlighter;
                t->m_penShape = r->m_penShape;
                t->m_penEraser = r->m_penEraser;
                t->m_penSaved = r->m_penSaved;
            }
            for (CDlgCanvas* c : {&ScreenCanvas(), CameraCanvasIfAny()})
                if (c && c->GetSafeHwnd())
                    c->ResetAutoGroup(i);
        }
    }
}

// Unknown ids return without changing the current pen, though overlay input has already been
// activated. 207 and 435 only make the stored pen current again.
void CSLW300Dlg::SetPenTool(COMMAND_DATA* command)
{
    CMouseInfo* r = GetDeviceInfo(command->nDevice);
    if (!r)
        return;
    ActivateOverlayInput(command->nDevice);
    const int v = command->nValue;
    switch (command->nID) {
    case 207: case 435:
        break;
    case 217: case 460:
        // For example, value 3 gives width 15. A value outside 0..5 gives width 2.
        r->m_penPen.nWidth = InRange(v) ? kWidths[v] : 2;
        break;
    case 220: case 461:
        r->m_penPen.crColor = kPenColours[InRange(v) ? v : 0];
        break;
    default:
        return;
    }
    r->m_penCurrent = r->m_penPen;
}

void CSLW300Dlg::SetHighlighterTool(COMMAND_DATA* command)
{
    CMouseInfo* r = GetDeviceInfo(command->nDevice);
    if (!r)
        return;
    ActivateOverlayInput(command->nDevice);
    const int v = command->nValue;
    switch (command->nID) {
    case 208: case 436:
        break;
    case 218: case 462:
        // A value outside 0..5 gives width 20, the same as preset 4.
        r->m_penHighlighter.nWidth = InRange(v) ? kWidths[v] : 20;
        break;
    case 221: case 463:
        r->m_penHighlighter.crColor = kHighlighterColours[InRange(v) ? v : 0];
        break;
    default:
        return;
    }
    r->m_penCurrent = r->m_penHighlighter;
}

void CSLW300Dlg::SetShapeTool(COMMAND_DATA* command)
{
    CMouseInfo* r = GetDeviceInfo(command->nDevice);
    if (!r)
        return;
    ActivateOverlayInput(command->nDevice);
    const int v = command->nValue;
    _PEN_INFO& shape = r->m_penShape;
    int kind = 2;
    bool filled = false;
    // crFill of 0 means unfilled; a filled shape copies its outline colour into crFill. For
    // example, 219 with value 4 gives kind 7, filled in the current colour.
    switch (command->nID) {
    case 202: case 437:
        break;
    case 219: case 464:
        ShapeCode(v, &kind, &filled);
        shape.nKind = kind;
        shape.crFill = filled ? shape.crColor : 0;
        break;
    case 222: {
        shape.crColor = kPenColours[InRange(v) ? v : 0];
        // The colour changes and the kind is derived again from the tool box's shape button, which
        // is 229 without a tool box: code 0, kind 2 unfilled. The fill therefore follows the new
        // colour.
        const int button = m_dlgToolBox.GetSafeHwnd() ? m_dlgToolBox.m_nShapeButton : 229;
        ShapeCode(ShapeCodeOfButton(button), &kind, &filled);
        shape.nKind = kind;
        shape.crFill = filled ? shape.crColor : 0;
        break;
    }
    case 465:
        shape.crColor = kPenColours[InRange(v) ? v : 0];
        // A colour-only change. The fill takes the new colour only when the shape is already
        // filled.
        if (shape.crFill)
            shape.crFill = shape.crColor;
        break;
    default:
        return;
    }
    r->m_penCurrent = shape;
}

void CSLW300Dlg::SetEraserTool(COMMAND_DATA* command)
{
    CMouseInfo* r = GetDeviceInfo(command->nDevice);
    if (!r)
        return;
    ActivateOverlayInput(command->nDevice);
    _PEN_INFO& eraser = r->m_penEraser;
    // Kind, colour and fill are reset by every eraser command. Width changes only for the size
    // presets, so 223 and 438 keep the last width; for example, 225 sets 60.
    eraser.nKind = 9;
    eraser.crColor = 0xFF000000;
    eraser.crFill = 0;
    switch (command->nID) {
    case 224: case 459: eraser.nWidth = 106; break;
    case 225: case 458: eraser.nWidth = 60; break;
    case 226: case 457: eraser.nWidth = 35; break;
    default: break;
    }
    r->m_penCurrent = eraser;
}

// ---- button lookups -----------------------------------------------------------------------------------------

int CSLW300Dlg::GetColorButton(int group, int device)
{
    CMouseInfo* r = GetDeviceInfo(device);
    if (!r)
        return 0;
    const DWORD colour = r->m_penCurrent.crColor;
    // Groups 0 and 2 map pen colours to 209..214 by index. Group 1 maps highlighter colours
    // through its table, so index 0 gives 213. No match, or any other group, gives 0.
    if (group == 0 || group == 2) {
        for (int i = 0; i < 6; ++i)
            if (colour == kPenColours[i])
                return 209 + i;
        return 0;
    }
    if (group == 1) {
        static constexpr int buttons[6] = {213, 212, 215, 216, 210, 211};
        for (int i = 0; i < 6; ++i)
            if (colour == kHighlighterColours[i])
                return buttons[i];
    }
    return 0;
}

BOOL CSLW300Dlg::GetDeviceToolButtons(int device, int* group, int* button, int* shapeButton, BOOL widthMode)
{
    // Returns FALSE when no output is requested or the device is unknown. Outputs whose case does
    // not match are left untouched.
    if (!group && !button && !shapeButton)
        return FALSE;
    CMouseInfo* r = GetDeviceInfo(device);
    if (!r)
        return FALSE;
    const _PEN_INFO& current = r->m_penCurrent;
    // While kind 15 or 16 is active, groups and shape buttons reflect the tool it replaced, taken
    // from m_penSaved.
    const int kind = current.nKind == 15 || current.nKind == 16 ? r->m_penSaved.nKind : current.nKind;
    auto widthButton = [](int width, int first) {
        for (int i = 0; i < 6; ++i)
            if (width == kWidths[i])
                return first + i;
        return 0;
    };
    // Pen and highlighter are told apart by comparing colours with the stored records. A colour
    // equal to both counts as pen, and a kind-1 colour matching neither leaves group and button
    // unset.
    const bool pen = current.crColor == r->m_penPen.crColor;
    const bool highlighter = !pen && current.crColor == r->m_penHighlighter.crColor;
    if (group) {
        if (kind == 1) {
            if (pen)
                *group = 0;
            else if (highlighter)
                *group = 1;
        } else if (kind >= 2 && kind <= 7) {
            *group = 2;
        } else if (kind == 9) {
            *group = 3;
        } else if (kind == 14) {
            *group = 4;
        } else if (kind == 11) {
            *group = 5;
        }
    }
    if (button) {
        // In width mode the button is found by width: a highlighter of width 20 is preset 4,
        // giving 428 + 4 = 432. Otherwise it is the colour button.
        if (kind == 1 && pen)
            *button = widthMode ? widthButton(current.nWidth, 422) : GetColorButton(0, device);
        else if (kind == 1 && highlighter)
            *button = widthMode ? widthButton(current.nWidth, 428) : GetColorButton(1, device);
        else if (kind >= 2 && kind <= 7)
            *button = widthMode ? ShapeKindToButtonId(current.nKind, current.crFill) : GetColorButton(0, device);
        else if (kind == 9)
            *button = 223;
        else if (kind == 14)
            *button = 203;
        else if (kind == 11)
            *button = 206;
    }
    if (shapeButton)
        *shapeButton = ShapeKindToButtonId(kind, current.crFill);
    return TRUE;
}

// ---- the save question and the exit ---------------------------------------------------------------------------

BOOL CSLW300Dlg::AskToSaveChanges(int skipAnnotation)
{
    for (CDlgCanvas* c : {&ModeCanvas(), CameraCanvasIfAny()})
        if (c && c->GetSafeHwnd())
            c->CloseEditMenuFor(-1);
    CloseQuickToolBars(-1);
    // Stroke input is blocked only if it was not already, and only a block set here is lifted at
    // the end.
    const bool blockedHere = !m_bStrokeInputBlocked;
    if (blockedHere)
        m_bStrokeInputBlocked = 1;
    BOOL result = TRUE;
    CMgrSettingData* s = m_ctx.settings;
    // A stored SaveInputSetting of 2 or more is reset to 0 and written back.
    if (s && s->SaveInputSetting >= 2)
        s->SaveInputSetting = 0;
    // An immediately called lambda. When it yields true, only m_contentModified counts as a
    // change; otherwise m_documentModified counts too.
    const bool firstOnly = [&](int type) { return s && s->SaveInputSetting == 1 && type != 4; }
                           (s ? s->SaveFileTypeAnnotation : 4);
    // Returns 0 on Cancel or a failed save, and 1 on No or a successful save. m_bFileOperation is
    // held at 1 around both the question and the save.
    auto ask = [&](TextId text, int saveMode) -> int {
        m_bFileOperation = 1;
        const int answer = MessageBox(Text(m_ctx.language, text).Str().c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
        m_bFileOperation = 0;
        if (answer == IDCANCEL)
            return 0;
        if (answer == IDYES) {
            EnableToolWindows(FALSE, TRUE);
            m_bFileOperation = 1;
            const BOOL saved = SaveToFile(saveMode, 0);
            m_bFileOperation = 0;
            EnableToolWindows(TRUE, TRUE);
            if (!saved)
                return 0;
        }
        return 1;
    };
    CDlgCanvas& overlay = m_dlgDesktopCanvas;
    const bool overlayModified =
        firstOnly ? overlay.m_contentModified != 0 : (overlay.m_contentModified || overlay.m_documentModified);
    // The annotation question is skipped when skipAnnotation is set. It saves with mode 1 in mode
    // 1 and mode 0 otherwise, and a 0 from ask skips every later question.
    if (!skipAnnotation && overlayModified && !ask(224, m_nMode == 1 ? 1 : 0))
        result = FALSE;
    if (result) {
        CDlgCanvas& board = m_dlgWhiteboardCanvas;
        const bool wbFirstOnly = s && s->SaveInputSetting == 1 && s->SaveFileTypeWhiteBoard != 4;
        const bool boardModified =
            wbFirstOnly ? board.m_contentModified == 1 : (board.m_contentModified || board.m_documentModified);
        if (boardModified && !ask(225, 2))
            result = FALSE;
    }
    // The camera window is asked last, with m_bClosingByApplication raised for the question and
    // the close. Cancel makes the result FALSE; otherwise a visible camera window is closed
    // through OnCancel.
    if (result && m_dlgCamera.GetSafeHwnd()) {
        m_dlgCamera.m_bClosingByApplication = 1;
        result = m_dlgCamera.AskSaveDrawing(TRUE, nullptr, TRUE) != IDCANCEL;
        if (result && m_dlgCamera.IsWindowVisible())
            m_dlgCamera.OnCancel();
        m_dlgCamera.m_bClosingByApplication = 0;
    }
    if (blockedHere)
        m_bStrokeInputBlocked = 0;
    return result;
}

void CSLW300Dlg::EndSession()
{
    // Setting m_bEndingSession makes ExitProgram skip the save question and end the dialog
    // directly.
    m_bEndingSession = true;
    ExitProgram();
    // A message box or dialog open at this moment runs a loop of its own: the quit ends each of them.
    ::PostQuitMessage(0);
}

void CSLW300Dlg::ExitProgram()
{
    // CancelPointerStates runs once, for the first canvas whose window exists.
    bool first = true;
    for (CDlgCanvas* c : {&ModeCanvas(), CameraCanvasIfAny()}) {
        if (!c || !c->GetSafeHwnd())
            continue;
        c->EndEditing(0);
        if (first)
            CancelPointerStates();
        first = false;
        c->CommitTextInput();
        c->UpdateWindow();
    }
    CloseQuickToolBars(-1);
    // Set before anything closes. It is cleared again only if the save question is cancelled.
    m_bInputBlockedExit = 1;
    // The program's other top-level windows close first: the version dialog, the options sheet, the home screen.
    bool closed = false;
    // The version dialog is found through the member or, failing that, by its window class. Each
    // close uses SendMessageW, so it completes before the search goes on.
    HWND version = m_pOpenVersionDialog ? m_pOpenVersionDialog->GetSafeHwnd() : nullptr;
    if (!version)
        version = ::FindWindowW(L"SlwV3:002000:0002", nullptr);
    if (version) {
        ::SendMessageW(version, WM_SYSCOMMAND, SC_CLOSE, 0);
        closed = true;
    }
    // Walks the top-level standard dialog windows and closes only the first that has a child of
    // the given class. If something was already closed, it waits 100 ms first.
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
         w = ::FindWindowExW(nullptr, w, L"#32770", nullptr)) {
        if (::FindWindowExW(w, nullptr, L"SlwV3:002000:0001", nullptr)) {
            if (closed)
                Wait(100);
            ::SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            closed = true;
            break;
        }
    }
    if (HWND home = ::FindWindowW(L"SlwV3:002000:0004", nullptr)) {
        ::SendMessageW(home, WM_SYSCOMMAND, SC_CLOSE, 0);
        closed = true;
    }
    // One further 100 ms wait follows if any window was closed.
    if (closed)
        Wait(100);
    if (m_nScreen != 2 && m_dlgToolBox.GetSafeHwnd()) {
        ::SetForegroundWindow(m_dlgToolBox.m_hWnd);
        ::SetActiveWindow(m_dlgToolBox.m_hWnd);
    }
    // On success the tool box, whiteboard and slide show windows are hidden and the dialog ends
    // with IDOK. On cancel, input is unblocked and the program keeps running.
    if (m_bEndingSession || AskToSaveChanges(0)) {
        for (CWnd* w : {static_cast<CWnd*>(&m_dlgToolBox), static_cast<CWnd*>(&m_dlgWhiteboard),
                        static_cast<CWnd*>(&m_dlgSlideShow)})
            if (w->GetSafeHwnd())
                w->ShowWindow(SW_HIDE);
        m_nEndResult = IDOK;
        EndDialog(IDOK);
    } else {
        m_bInputBlockedExit = 0;
    }
    // On screen 2 the whiteboard window is brought to the front again, whichever way the exit
    // went.
    if (m_nScreen == 2 && m_dlgWhiteboard.GetSafeHwnd())
        ::SetForegroundWindow(m_dlgWhiteboard.m_hWnd);
}
