/*
 * Implements the check-message dialog on CDialog, with nearly every handler passing straight to
 * the base class. The logic is in two static lookups keyed by the kind. RegistryValueName picks
 * the settings value that remembers the check box, and IsQuestion separates the yes / no kinds
 * from the notices. Both send any unlisted kind down kind 1's path, so they agree for every value.
 * The constructor binds template 158, and Create makes the modeless window from the same template.
 */
#include "board/app/DlgDrawingCheckMsg.h"

#include "platform/window/AfxDataExchange.h"

CDlgDrawingCheckMsg::CDlgDrawingCheckMsg(CWnd* parent) : CDialog(kTemplateId, parent) {}

CDlgDrawingCheckMsg::~CDlgDrawingCheckMsg() = default;

BOOL CDlgDrawingCheckMsg::Create(CWnd* parent)
{
    return CDialog::Create(kTemplateId, parent);
}

void CDlgDrawingCheckMsg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
}

BOOL CDlgDrawingCheckMsg::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

BOOL CDlgDrawingCheckMsg::PreTranslateMessage(MSG* msg)
{
    return CDialog::PreTranslateMessage(msg);
}

BOOL CDlgDrawingCheckMsg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgDrawingCheckMsg::OnOK() { CDialog::OnOK(); }
void CDlgDrawingCheckMsg::OnCancel() { CDialog::OnCancel(); }
void CDlgDrawingCheckMsg::OnPaint() { CDialog::OnPaint(); }
// Returns TRUE without calling the base, so F1 over the dialog is consumed and no help is
// requested.
BOOL CDlgDrawingCheckMsg::OnHelpInfo(HELPINFO*) { return TRUE; }
int CDlgDrawingCheckMsg::OnCreate(LPCREATESTRUCT cs) { return CDialog::OnCreate(cs); }
void CDlgDrawingCheckMsg::OnShowWindow(BOOL show, UINT status) { CDialog::OnShowWindow(show, status); }
LRESULT CDlgDrawingCheckMsg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDialog::WindowProc(message, wParam, lParam);
}

// Unlisted kinds fall to the default, as does kScreenClear. For example, kind 7 or -1 both give
// ShowScreenClearOffMessage.
LPCWSTR CDlgDrawingCheckMsg::RegistryValueName(int kind)
{
    switch (kind) {
    case kMultiUserOff: return L"ShowMultiUserOffMessage";
    case kAutoScreenClear: return L"ShowAutoScreenClearOffMessage";
    case kRecordingCompleted: return L"ShowScreenRecordedCompletionMessage";
    case kAudioNotSupported: return L"AudioNotSupportMessage";
    case kDisplayChanged: return L"MultiDisplayChangeMessage";
    default: return L"ShowScreenClearOffMessage";
    }
}

// Excludes only the notice kinds 0, 3, 4 and 5. Everything else counts as a question: 1, 2 and
// out-of-range values such as 9, matching RegistryValueName's fallback.
bool CDlgDrawingCheckMsg::IsQuestion(int kind)
{
    return kind != kMultiUserOff && kind != kRecordingCompleted && kind != kAudioNotSupported &&
           kind != kDisplayChanged;
}

BOOL CDlgDrawingCheckMsg::ReadStoredValue(int&) { return FALSE; }
BOOL CDlgDrawingCheckMsg::WriteStoredValue(int) { return FALSE; }
void CDlgDrawingCheckMsg::StoreAndEnd(int result) { EndDialog(result); }
void CDlgDrawingCheckMsg::LayoutButtons() {}
void CDlgDrawingCheckMsg::PlaceDialog() {}
