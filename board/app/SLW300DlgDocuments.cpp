// The main dialog's documents, command dialogs and screen pictures: save, open, print, the tool windows hidden
// around screen pictures, undo and redo, and the modal interludes.
#include "board/app/SLW300Dlg.h"

#include "board/services/DIB.h"

BOOL CSLW300Dlg::SaveToFile(int mode, int command)
{
    (void)mode, (void)command;
    return FALSE;
}

BOOL CSLW300Dlg::SaveDocumentFile(int mode, const CString& path, CDIB* background, BOOL exportOnly)
{
    (void)mode, (void)path, (void)background, (void)exportOnly;
    return FALSE;
}

void CSLW300Dlg::OnOpenCommand() {}

void CSLW300Dlg::OnPrintCommand(CWnd* owner)
{
    (void)owner;
}

void CSLW300Dlg::HideToolWindows(CDlgCanvas* canvas, int hideMagnifier, int hideSpotShade, ToolWindowState* state,
                                 int skipOnFramed)
{
    (void)canvas, (void)hideMagnifier, (void)hideSpotShade, (void)skipOnFramed;
    if (state)
        *state = ToolWindowState{};
}

void CSLW300Dlg::RestoreToolWindows(CDlgCanvas* canvas, const ToolWindowState* state, int skipOnFramed)
{
    (void)canvas, (void)state, (void)skipOnFramed;
}

void CSLW300Dlg::TakePageSnapshot(int mode, CDIB* background, CDIB* currentPage, int backgroundOnly,
                                  int hideSpotlightAfter, int stamp, int hideCanvas, CDIB* withCanvas)
{
    (void)mode, (void)background, (void)currentPage, (void)backgroundOnly, (void)hideSpotlightAfter, (void)stamp,
        (void)hideCanvas, (void)withCanvas;
}

void CSLW300Dlg::Undo() {}
void CSLW300Dlg::Redo() {}
void CSLW300Dlg::AskClearScreen() {}
void CSLW300Dlg::AskAutoClearScreen() {}

INT_PTR CSLW300Dlg::ShowCheckMessage(CWnd* owner, int kind, const CString& text)
{
    (void)owner, (void)kind, (void)text;
    return 2;
}

int CSLW300Dlg::RunDialogCommand(COMMAND_DATA* command)
{
    (void)command;
    return -1;
}

CWnd* CSLW300Dlg::GetDialogOwner()
{
    return this;
}

void CSLW300Dlg::PartialCapture(COMMAND_DATA* command)
{
    (void)command;
}

void CSLW300Dlg::AddCapturedPage(CDIB image)
{
    (void)image;
}
