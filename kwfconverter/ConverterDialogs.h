// KWFConverter's small dialogs: the output folder, the password prompt of an encrypted file and the version box.
// Texts come from the language table by id, every control takes the language's dialog font, and a right-to-left
// language mirrors the window as it is created.
#pragma once

#include "platform/window/AfxEditBrowse.h"
#include "platform/base/CString.h"
#include "platform/window/AfxControls.h"
#include "platform/window/AfxDialog.h"

#include <string>

class CMgrConverterSettingData;

namespace kwfconverter {

enum : UINT {
    IDD_VERSION = 100,
    IDD_OUTPUT_SETTING = 135,
    IDD_PASSWORD = 138,
    IDC_VERSION_TEXT = 1000,
    IDC_SAVE_LABEL = 1007,
    IDC_SAVE_FOLDER = 1009,
    IDC_OUTPUT_RESTORE_DEFAULTS = 1010,
    IDC_PASSWORD_FILE = 1011,
    IDC_PASSWORD_TEXT = 1012,
    IDC_PASSWORD = 1013,
    IDC_PASSWORD_EXIT = 1014,
    IDC_PASSWORD_LABEL = 1015,
};

// The text of an id in the registered language table; empty when it has none.
CString GetLangText(int id);
// Sets the window's text when the id has one; false, the window keeping its text, otherwise.
bool SetWindowLangText(CWnd& window, int id);
// KWFConverter's message box: caption text 517, the language's reading direction and button words (texts 207,
// 208, 205, 206) whatever the type, placed by the system. Returns the button pressed.
int ShowMessageBox(HWND owner, LPCWSTR text, UINT type);

// Base of the converter's dialogs: the language's font on the dialog and its controls, and the mirrored layout.
class CConverterDialog : public CDialog {
  public:
    using CDialog::CDialog;

  protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void ApplyDialogFont();
};

class CDlgOutputSetting : public CConverterDialog {
  public:
    CDlgOutputSetting(CMgrConverterSettingData& settings, CWnd* parent = nullptr);

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

  private:
    CMgrConverterSettingData& m_settings;
    CStatic m_label;
    CMFCEditBrowseCtrl m_folder;
    CButton m_restore;
    CButton m_ok;
    CButton m_cancel;
};

class CDlgPassword : public CConverterDialog {
  public:
    enum Outcome { kOk = 0, kSkip = 1, kStop = 2 };

    CDlgPassword(std::wstring inputPath, bool wrongPassword, CWnd* parent = nullptr);
    ~CDlgPassword() override;

    std::wstring m_password;
    int m_outcome = kSkip;
    bool m_wrongPassword;
    std::wstring m_inputPath;

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    CStatic m_file;
    CStatic m_instructions;
    CStatic m_label;
    CEdit m_edit;
    CButton m_ok;
    CButton m_cancel;
    CButton m_exit;
};

class CDlgVersion : public CConverterDialog {
  public:
    explicit CDlgVersion(CWnd* parent = nullptr);

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;

  private:
    CStatic m_text;
    CButton m_ok;
};

} // namespace kwfconverter
