// The six pages of the options sheet. Each page remembers whether OK read its controls (applied) and whether
// Restore defaults was pressed (defaults); ShowSettings fills the controls, StoreSettings copies the read values,
// or the defaults of a page never opened, into the settings record.
#pragma once

#include <memory>
#include <vector>

#include "board/panels/CustomControls.h"
#include "board/services/TextId.h"
#include "platform/window/AfxEditBrowse.h"
#include "platform/window/AfxPropertySheet.h"

class CMgrSettingData;
class CGAUsageSituation;

// The spotlight-shape buttons: the feature-pack button with its picture (BM_SETIMAGE) centred on the face.
class COptImageButton : public CMFCButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
};

// Characters a folder field (seven) and a file-name field (nine) must not hold.
extern const wchar_t kInvalidFolderChars[];
extern const wchar_t kInvalidFileNameChars[];
// Removes the characters of `set` that lie before the caret of the edit control `id` of `page`; when any went,
// the text is replaced and the caret stays after the characters kept. Characters after the caret are left alone.
void RemoveInvalidChars(CWnd* page, int id, const wchar_t* set);
// Fills a dialog's ground around its visible controls (group boxes are filled through), so a late paint of the
// dialog leaves controls that painted first alone.
void FillAroundChildren(HWND parent, HDC dc, HBRUSH brush);

class COptPageBase : public CMFCPropertyPage {
public:
    COptPageBase(UINT templateId, CMgrSettingData* settings);
    ~COptPageBase() override;

    virtual void ShowSettings() = 0;
    virtual void StoreSettings() = 0;

    bool m_bApplied = false;
    bool m_bDefaults = false;
    CMgrSettingData* m_pSettings;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void PreSubclassWindow() override;
    BOOL OnHelpInfo(HELPINFO* info) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    static HBRUSH PageBrush();
    // A page whose layout is never mirrored and which leaves F1 to the sheet (the screen page).
    bool m_bPlainPage = false;

    // The UI font on the page and every child; texts by id.
    void ApplyUiFont();
    void SetText(int control, TextId text);
    void ScaleChildren();
    // Owner-drawn choice buttons: attach, owner-draw style, own DC with the UI font.
    void AddChoiceGroup(std::vector<std::pair<CMyRadioButton*, int>> buttons);
    void AddCheck(CMyCheckButton& check, int id);
    // Checks button `index` of the choice group and unchecks the others; repaints the group.
    void SetChoice(size_t group, size_t index);
    size_t GetChoice(size_t group) const;
    void SetChecked(CMyCheckButton& check, BOOL checked);
    // After a choice button or check box changed by the user.
    virtual void OnChoiceNotify(int /*id*/, int /*code*/) {}

    std::vector<std::vector<CMyRadioButton*>> m_groups;
    std::vector<CMyCheckButton*> m_checks;
    std::vector<CWnd*> m_drawn;
};

class CDlgOptGeneralPage : public COptPageBase {
public:
    explicit CDlgOptGeneralPage(CMgrSettingData* settings);
    ~CDlgOptGeneralPage() override;
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void ShowSettings() override;
    void StoreSettings() override;
    void OnVersionInfo();

    bool m_bToolBarSizeChanged = false;
    bool m_bToolBarOrientationChanged = false;
    int m_nInitialLaunchMode = 0;
    int m_nToolBarSize = 1, m_nOrientation = 0, m_nSpotlightShape = 0, m_nSlideshowTool = 1, m_nRightClick = 0,
        m_nAutoClear = 1, m_nLaunchMode = 1, m_nUsageSurvey = 0;

    CMyRadioButton m_rdoSmall, m_rdoNormal, m_rdoHorizontal, m_rdoVertical, m_rdoSlideUse, m_rdoSlideNoUse,
        m_rdoClear, m_rdoNoClear, m_rdoAnnotation, m_rdoWhiteboard;
    CMyCheckButton m_chkSurvey;
    COptImageButton m_btnCircle, m_btnSquare;
    CComboBox m_cmbRightClick;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void SetSpotlight(int shape, bool fromFocus);
    HBITMAP m_hCircle = nullptr;
    HBITMAP m_hSquare = nullptr;
};

class CDlgOptScreenPage : public COptPageBase {
public:
    explicit CDlgOptScreenPage(CMgrSettingData* settings);
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void ShowSettings() override;
    void StoreSettings() override;

    int m_nResult = 0;
    bool m_bScreenUseChanged = false;
    CMyRadioButton m_rdoPrimary, m_rdoSecondary, m_rdoQuiltcast;
};

class CDlgOptWhiteBoardPage : public COptPageBase {
public:
    explicit CDlgOptWhiteBoardPage(CMgrSettingData* settings);
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void ShowSettings() override;
    void StoreSettings() override;

    int m_nResult = 1;
    bool m_bListPositionChanged = false;
    CMyRadioButton m_rdoLeft, m_rdoRight;
};

struct LanguageListRow {
    TextId textId;
    wchar_t code[3];
    int position;
};
// 34 rows, then the row with text id 0.
extern const LanguageListRow LanguageList[];
// Group 1 or 2 of a row position and of a system language id.
int LanguageGroupOfPosition(int position);
int LanguageGroupOfSystem(WORD langId);

class CDlgOptLanguagePage : public COptPageBase {
public:
    explicit CDlgOptLanguagePage(CMgrSettingData* settings);
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void ShowSettings() override;
    void StoreSettings() override;

    CString m_strResult;
    bool m_bLanguageChanged = false;
    CComboBox m_cmbLanguage;

private:
    bool SelectCode(const CString& code);
};

// Folder and file-name fields shared by the save and camera pages.
class COptSaveFieldsPage : public COptPageBase {
public:
    using COptPageBase::COptPageBase;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void SetUpFields(std::vector<int> folders, std::vector<int> names);
    // First empty folder field, in order: focus, warning 226 owned by the page, FALSE.
    BOOL CheckFolderFields();
    std::vector<int> m_folderIds;
    std::vector<int> m_nameIds;
    std::vector<std::unique_ptr<CMFCEditBrowseCtrl>> m_folderFields;  // the folder fields with their browse buttons
};

class CDlgOptSavePage : public COptSaveFieldsPage {
public:
    explicit CDlgOptSavePage(CMgrSettingData* settings);
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void ShowSettings() override;
    void StoreSettings() override;
    BOOL CheckFolders() { return CheckFolderFields(); }

    int m_nCheckWhenSaving = 1;
    CString m_strAnnotationFolder, m_strAnnotationName, m_strWhiteboardFolder, m_strWhiteboardName;
    int m_nAnnotationType = 4, m_nWhiteboardType = 4;
    CMyCheckButton m_chkCheckWhenSaving;
    CComboBox m_cmbAnnotationType, m_cmbWhiteboardType;
};

class CDlgOptCameraPage : public COptSaveFieldsPage {
public:
    explicit CDlgOptCameraPage(CMgrSettingData* settings);
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void ShowSettings() override;
    void StoreSettings() override;
    BOOL CheckFolders() { return CheckFolderFields(); }

    int m_nCheckWhenSaving = 1;
    CString m_strRecordFolder, m_strRecordName, m_strImageFolder, m_strImageName, m_strAudioDevice;
    int m_nImageType = 0, m_nAudioOn = 1, m_nAutoDevice = 1, m_nAspect = 0;
    CMyCheckButton m_chkCheckWhenSaving, m_chkNoAudio, m_chkAutoDevice;
    CMyRadioButton m_rdo169, m_rdo43;
    CComboBox m_cmbImageType, m_cmbDevice;

protected:
    void OnChoiceNotify(int id, int code) override;

private:
    void UpdateAudioEnabling();
};
