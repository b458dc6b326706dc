// KWFConverter's main window: up to ten .kwf files in a list, the output folder, and Convert, which hands the list
// to the batch worker, asks for the passwords of encrypted files, takes converted files off the list and reports
// the batch in one message.
#pragma once

#include "kwfconverter/ConversionWorker.h"
#include "kwfconverter/ConverterDialogs.h"
#include "platform/gdi/AfxGdi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CConvToolUsage;
class CMgrConverterSettingData;

namespace kwfconverter {

enum : UINT {
    IDD_KWFCONVERTER = 102,
    IDR_KWFCONVERTER_MENU = 130,
    IDC_TITLE = 1001,
    IDC_HINT = 1002,
    IDC_SELECT_FILE = 1003,
    IDC_FILE_LIST = 1004,
    IDC_CHANGE_SAVE_LOCATION = 1005,
    IDC_CLEAR_LIST = 1006,
    ID_FILE_SELECT = 32771,
    ID_FILE_VERSION = 32772,
    ID_FILE_EXIT = 32774,
};

constexpr int kMaxListedFiles = 10;
constexpr COLORREF kTitleColor = RGB(3, 58, 160);

class CKWFConverterDlg : public CConverterDialog {
  public:
    // The open-file dialog's result in its multiple-selection form: the folder, then each name, each ended by a
    // terminator, a second terminator at the end (one selected file: its full path alone). Empty when cancelled.
    using OpenFiles = std::function<std::wstring(HWND owner)>;
    // What the password prompt answered: its outcome (CDlgPassword::Outcome) and the password typed.
    using PasswordPrompt = std::function<std::pair<int, std::wstring>(HWND owner, const std::wstring& inputPath,
                                                                      bool wrongPassword)>;
    // The privacy statement (true: accepted) and usage-survey questions of the first start.
    using Consent = std::function<bool(HWND owner, bool privacyStatement)>;

    CKWFConverterDlg(CMgrConverterSettingData& settings, CConvToolUsage* usage, std::filesystem::path converter,
                     bool startedFromMenu, CWnd* parent = nullptr);
    ~CKWFConverterDlg() override;

    OpenFiles m_openFiles;
    PasswordPrompt m_passwordPrompt;
    Consent m_consent;
    // Told the dialog's window once it is initialised (the single-instance listener's target).
    std::function<void(HWND)> m_onInit;

    // Adds the result of the open-file dialog to the list: at most ten entries, a path already listed once.
    void AddSelection(const std::wstring& result);
    void SelectFiles();
    void StartBatch();
    void UpdateControls();
    LRESULT OnConvertNotify(WPARAM wParam, LPARAM lParam);
    BOOL DestroyWindow() override;

    std::vector<std::wstring> ListedFiles() const;
    int ListExtent() const;
    bool Busy() const { return m_busy; }

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnOK() override;

  private:
    int FindListed(const std::wstring& path) const;
    void StopWorker();

    CMgrConverterSettingData& m_settings;
    CConvToolUsage* m_usage;
    bool m_startedFromMenu;
    CStatic m_title;
    CStatic m_hint;
    CButton m_selectFile;
    CListBox m_fileList;
    CButton m_changeSaveLocation;
    CButton m_clearList;
    CButton m_convert;
    CButton m_exit;
    CFont m_titleFont;
    bool m_busy = false;
    std::vector<std::unique_ptr<ConversionJob>> m_jobs;
    CConversionWorker m_worker;
};

} // namespace kwfconverter
