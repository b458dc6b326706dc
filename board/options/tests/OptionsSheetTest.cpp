// The options sheet: what OK, Cancel, the close box and Restore defaults leave in the settings and the store,
// the change flags for the main dialog, the start pages of the settings commands, and the pages' rules.
#include "board/options/tests/OptionsFixture.h"

#include <algorithm>
#include <cwchar>
#include <tuple>
#include <vector>

#include "board/services/DefaultSaveFolder.h"

using namespace optionstest;
using platform::window::testing::MessageBoxLog;
using platform::window::testing::PushMessageBoxAnswer;

namespace {

CMyRadioButton* Radio(COptPageBase& page, int id)
{
    // Goes through FromHandlePermanent to reach the page's own C++ control object rather than a
    // temporary wrapper; dynamic_cast yields null when the control is not of that class.
    return dynamic_cast<CMyRadioButton*>(CWnd::FromHandlePermanent(page.GetDlgItem(id)->m_hWnd));
}
CMyCheckButton* Check(COptPageBase& page, int id)
{
    return dynamic_cast<CMyCheckButton*>(CWnd::FromHandlePermanent(page.GetDlgItem(id)->m_hWnd));
}
CString TextOf(CWnd* w)
{
    CString text;
    // A null window gives an empty text.
    if (w)
        w->GetWindowText(text);
    return text;
}

// Settings different from every default of every page.
void MakeEverythingNonDefault(CMgrSettingData& s)
{
    s.ToolBarSize = 0;
    s.ToolBarOrientation = 1;
    s.SpotlightShape = 1;
    s.UseSlideshowTool = 0;
    s.RightClickBehavior = 3;
    s.AutoClearScreen = 0;
    s.LaunchMode = 0;
    // The survey stays at 1, the same value the restore test expects afterwards, so that test
    // shows Restore defaults leaves the survey consent alone.
    s.ReserachUsageSituation = 1;
    s.ScreenEnhanceMode = 2;
    s.WhiteModeListPosition = 1;
    s.Language = L"DE";
    s.LanguageDefault = L"FR";
    s.SaveInputSetting = 1;
    s.SaveFilePathAnnotation = L"/tmp/a";
    s.SaveFileNameAnnotation = L"ann";
    s.SaveFileTypeAnnotation = 2;
    s.SaveFilePathWhiteBoard = L"/tmp/w";
    s.SaveFileNameWhiteBoard = L"wb";
    s.SaveFileTypeWhiteBoard = 3;
    s.RecordSaveInputSetting = true;
    s.RecordSaveFilePath = L"/tmp/r";
    s.RecordSaveFileName = L"rec";
    s.CameraImageSaveFilePath = L"/tmp/i";
    s.CameraImageSaveFileName = L"img";
    s.CameraImageSaveFileType = 3;
    s.RecordAudioOnOff = false;
    s.RecordAudioAutoSelect = false;
    s.RecordAudioDevice = L"Old Mic";
    s.CameraAspectRatio = 1;
}

// Store names the restore test sets to 1 beforehand and expects to read back as 0 after Restore
// defaults and OK.
const LPCWSTR kCheckMessages[] = {L"MultiDisplayChangeMessage", L"ShowMultiUserOffMessage",
                                  L"ShowScreenClearOffMessage", L"ShowAutoScreenClearOffMessage",
                                  L"ShowScreenRecordedCompletionMessage", L"AudioNotSupportMessage"};

}  // namespace

TEST_F(OptionsTest, RestoreDefaultsThenOkStoresEveryPagesDefaultsWithOnlyTheGeneralPageOpened)
{
    // Two fake capture devices; the restored default device is expected to be the first one
    // listed, "Desk Mic".
    platform::audio::ScopedFakeCaptureDevices devices({{L"Desk Mic", L"", L"hw:0", 0}, {L"Cam Mic", L"", L"hw:1", 1}});
    MakeEverythingNonDefault(*settings_);
    settings_->Save();
    for (LPCWSTR name : kCheckMessages)
        settings_->Registry->WriteDWord(name, 1);
    // The lambda keeps the expected folder const while GetDefaultSaveFolder fills a local and
    // returns it.
    const CString folder = [] {
        CString f;
        return GetDefaultSaveFolder(f);
    }();
    ASSERT_FALSE(folder.IsEmpty());

    ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
    std::vector<bool> opened;
    sheet.script = [&](ScriptedSheet& s) {
        s.Press(IDC_RESTORE_DEFAULTS);
        // The open page shows the defaults at once, the survey box as it was.
        EXPECT_TRUE(Radio(s.m_pageGeneral, 1033)->m_bChecked);
        EXPECT_FALSE(Radio(s.m_pageGeneral, 1032)->m_bChecked);
        EXPECT_TRUE(Check(s.m_pageGeneral, 1124)->m_bChecked);
        // A page whose m_hWnd is still null was never created, so the defaults of the Screen and
        // Save pages must be applied without opening them.
        for (COptPageBase* page : {static_cast<COptPageBase*>(&s.m_pageScreen), static_cast<COptPageBase*>(&s.m_pageSave)})
            opened.push_back(page->m_hWnd != nullptr);
        s.Press(IDOK);
    };
    // The argument is the start page; 0 opens the General page.
    sheet.ShowAndApply(0);
    EXPECT_EQ(opened, (std::vector<bool>{false, false}));

    // Memory and store alike hold every page's defaults; the survey consent is left alone.
    const auto stored = Reload();
    // The same expectations are checked on the in-memory settings and on a reload from the store,
    // so both Apply and Save are covered.
    for (const auto& s : {settings_.get(), stored.get()}) {
        SCOPED_TRACE(s == settings_.get() ? "in memory" : "in the store");
        EXPECT_EQ(s->ToolBarSize, 1);
        EXPECT_EQ(s->ToolBarOrientation, 0);
        EXPECT_EQ(s->SpotlightShape, 0);
        EXPECT_EQ(s->UseSlideshowTool, 1);
        EXPECT_EQ(s->RightClickBehavior, 0);
        EXPECT_EQ(s->AutoClearScreen, 1);
        EXPECT_EQ(s->LaunchMode, 1);
        EXPECT_EQ(s->ReserachUsageSituation, 1);
        EXPECT_EQ(s->ScreenEnhanceMode, 1);
        EXPECT_EQ(s->WhiteModeListPosition, 0);
        // Language takes the value of LanguageDefault ("FR"), not a fixed language.
        EXPECT_EQ(s->Language, L"FR");
        EXPECT_EQ(s->SaveInputSetting, 0);
        EXPECT_EQ(s->SaveFilePathAnnotation, folder);
        EXPECT_EQ(s->SaveFileNameAnnotation, L"");
        EXPECT_EQ(s->SaveFileTypeAnnotation, 4);
        EXPECT_EQ(s->SaveFilePathWhiteBoard, folder);
        EXPECT_EQ(s->SaveFileNameWhiteBoard, L"");
        EXPECT_EQ(s->SaveFileTypeWhiteBoard, 4);
        EXPECT_FALSE(s->RecordSaveInputSetting);
        EXPECT_EQ(s->RecordSaveFilePath, folder);
        EXPECT_EQ(s->CameraImageSaveFilePath, folder);
        EXPECT_EQ(s->CameraImageSaveFileName, L"");
        EXPECT_EQ(s->CameraImageSaveFileType, 0);
        EXPECT_TRUE(s->RecordAudioOnOff);
        EXPECT_TRUE(s->RecordAudioAutoSelect);
        EXPECT_EQ(s->RecordAudioDevice, L"Desk Mic");
        EXPECT_EQ(s->CameraAspectRatio, 0);
    }
    for (LPCWSTR name : kCheckMessages)
        EXPECT_EQ(StoredDword(name), 0) << static_cast<LPCWSTR>(CString(name));
    // All four change flags are set, telling the main dialog to rebuild its tool box, page list
    // and screen use.
    EXPECT_TRUE(sheet.m_bToolBarSizeChanged);
    EXPECT_TRUE(sheet.m_bToolBarOrientationChanged);
    EXPECT_TRUE(sheet.m_bPageListPositionChanged);
    EXPECT_TRUE(sheet.m_bScreenUseChanged);
    // DE became FR: the restart notice, once.
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    // Exactly one box: the language changed from DE to FR, and no other notice may appear.
    EXPECT_EQ(MessageBoxLog()[0].text, L"The language has been changed.\nYou need to restart Slatewise to apply the changes.");
    EXPECT_EQ(MessageBoxLog()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(OptionsTest, RestoreDefaultsThenCancelCloseBoxOrExitPathStoresNothing)
{
    MakeEverythingNonDefault(*settings_);
    settings_->Save();
    for (LPCWSTR name : kCheckMessages)
        settings_->Registry->WriteDWord(name, 1);
    const std::string before = ReadBytes(StoreFile());
    ASSERT_FALSE(before.empty());

    // The main dialog's exit path: the first top-level dialog that holds an options page, sent SC_CLOSE.
    auto exitPath = [](ScriptedSheet& s) {
        HWND found = nullptr;
        EnumWindows(
            [](HWND top, LPARAM out) -> BOOL {
                HWND page = FindWindowExW(top, nullptr, SLW_OPTION_PAGE_CLASS, nullptr);
                if (!page)
                    return TRUE;
                *reinterpret_cast<HWND*>(out) = top;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        EXPECT_EQ(found, s.m_hWnd);
        ::SendMessageW(found, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    // Each case closes the sheet a different way after Restore defaults; all of them must leave
    // the store byte-for-byte as it was and the in-memory settings unchanged.
    const struct {
        const char* name;
        std::function<void(ScriptedSheet&)> close;
    } ways[] = {
        {"Cancel", [](ScriptedSheet& s) { s.Press(IDCANCEL); }},
        {"Escape", [](ScriptedSheet& s) {
             // The focus goes to the tab control first so the Escape keystrokes reach the sheet
             // rather than an edit on a page.
             s.GetTabControl()->SetFocus();
             platform::window::testing::KeyDown(VK_ESCAPE);
             platform::window::testing::KeyUp(VK_ESCAPE);
         }},
        {"close box", [](ScriptedSheet& s) { s.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"WM_CLOSE", [](ScriptedSheet& s) { s.PostMessage(WM_CLOSE, 0, 0); }},
        {"exit path", exitPath},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        sheet.script = [&](ScriptedSheet& s) {
            s.Press(IDC_RESTORE_DEFAULTS);
            way.close(s);
        };
        sheet.ShowAndApply(0);
        EXPECT_EQ(ReadBytes(StoreFile()), before);
        EXPECT_EQ(settings_->ToolBarSize, 0);
        EXPECT_EQ(settings_->Language, L"DE");
        EXPECT_FALSE(sheet.m_bToolBarSizeChanged || sheet.m_bScreenUseChanged);
    }
    // Checked once after all five cases: no way of discarding Restore defaults may show a restart
    // notice.
    EXPECT_TRUE(MessageBoxLog().empty());
}

TEST_F(OptionsTest, OkWithoutChangeSavesAndRunsTheDisplayCheck)
{
    const struct {
        int screenUse;
        bool warned;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenUse);
        // The store is removed first, so the value read below can only come from this OK.
        std::filesystem::remove(StoreFile());
        settings_->ScreenEnhanceMode = c.screenUse;
        main_->m_calls.clear();
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        sheet.script = [](ScriptedSheet& s) { s.Press(IDOK); };
        sheet.ShowAndApply(0);
        EXPECT_EQ(StoredDword(L"ScreenEnhanceMode"), c.screenUse) << "saved";
        // The main dialog receives the display check command for screen use 0 and 2 but not for 1,
        // even though nothing was changed.
        EXPECT_EQ(main_->CountCalls("RunDialogCommand 57 0 0"), c.warned ? 1 : 0);
        // The flag stays false because the value is the same as before.
        EXPECT_FALSE(sheet.m_bScreenUseChanged);
    }
}

TEST_F(OptionsTest, SettingsCommandsOpenTheirTabsInTheFixedOrder)
{
    const struct {
        int command;
        int tab;
    } cases[] = {{127, 0}, {128, 3}, {129, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        std::vector<CString> tabs;
        int active = -1;
        HWND shown = nullptr;
        sheet.script = [&](ScriptedSheet& s) {
            active = s.GetTabControl()->GetCurSel();
            shown = s.GetActivePage()->m_hWnd;
            for (int i = 0; i < s.GetTabControl()->GetItemCount(); ++i) {
                RECT r;
                s.GetTabControl()->GetItemRect(i, &r);
                (void)r;
            }
            EXPECT_EQ(TextOf(&s), L"Settings");
            s.Press(IDCANCEL);
        };
        sheet.ShowAndApply(OptionsStartPage(c.command));
        EXPECT_EQ(active, c.tab);
        EXPECT_NE(shown, nullptr);
    }
    EXPECT_EQ(OptionsStartPage(130), -1);
}

TEST_F(OptionsTest, RestoreDefaultsButtonSitsBesideOkOnTheReadingSide)
{
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        language_.RightToLeft = rtl;
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        RECT ok{}, cancel{}, restore{}, tab{};
        CString text;
        sheet.script = [&](ScriptedSheet& s) {
            tab = ScreenRectOf(s.GetDlgItem(AFX_IDC_TAB_CONTROL)->m_hWnd);
            ok = ScreenRectOf(s.GetDlgItem(IDOK)->m_hWnd);
            cancel = ScreenRectOf(s.GetDlgItem(IDCANCEL)->m_hWnd);
            restore = ScreenRectOf(s.GetDlgItem(IDC_RESTORE_DEFAULTS)->m_hWnd);
            text = TextOf(s.GetDlgItem(IDC_RESTORE_DEFAULTS));
            s.Press(IDCANCEL);
        };
        sheet.ShowAndApply(0);
        EXPECT_EQ(text, L"Restore defaults");
        EXPECT_EQ(restore.top, ok.top);
        EXPECT_EQ(restore.bottom, ok.bottom);
        if (!rtl) {
            // d is the step from OK to Cancel. Left to right, the button spans from three steps
            // left of OK to one step before OK's right edge, clamped to the tabs' left edge. For
            // example, with OK at 300 and Cancel at 380, d is 80 and the left edge is max(60,
            // tab.left).
            const int d = cancel.left - ok.left;
            ASSERT_GT(d, 0);
            // Within the sheet: it stops where the tabs do rather than past the sheet's edge.
            EXPECT_EQ(restore.left, std::max(ok.left - 3 * d, tab.left));
            EXPECT_EQ(restore.right, ok.right - d);
        } else {
            // Mirrored for right to left: Cancel lies left of OK, and the button extends
            // rightwards, clamped to the tabs' right edge.
            const int d = ok.left - cancel.left;
            ASSERT_GT(d, 0);
            EXPECT_EQ(restore.left, ok.left + d);
            EXPECT_EQ(restore.right, std::min(ok.right + 3 * d, tab.right));
        }
    }
    // Put back because language_ is shared by the rest of this test's sheets.
    language_.RightToLeft = false;
}

// ---- general page ---------------------------------------------------------------------------------------------

TEST_F(OptionsTest, GeneralToolBoxSizeChangeIsReportedOnlyForAnActualChange)
{
    const struct {
        std::vector<int> clicks;
        int size;
        bool changed;
    } cases[] = {{{1032}, 0, true}, {{1032, 1033}, 1, false}, {{}, 1, false}};
    for (const auto& c : cases) {
        // Reset for every case because each OK writes the new size back into settings_.
        settings_->ToolBarSize = 1;
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        sheet.script = [&](ScriptedSheet& s) {
            for (int id : c.clicks)
                ScriptedSheet::Press(s.m_pageGeneral, id);
            s.Press(IDOK);
        };
        sheet.ShowAndApply(0);
        EXPECT_EQ(settings_->ToolBarSize, c.size);
        EXPECT_EQ(sheet.m_bToolBarSizeChanged, c.changed);
    }
}

TEST_F(OptionsTest, GeneralLaunchModeAskIsStoredAsWhiteboardAndMarksAreOnlyEverSet)
{
    settings_->LaunchMode = 2;
    auto run = [&](int click) {
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        sheet.script = [&](ScriptedSheet& s) {
            // Launch mode 2 has no radio of its own and is shown as the Whiteboard choice, so OK
            // without a click stores 1 and touches neither mark.
            EXPECT_TRUE(Radio(s.m_pageGeneral, 1163)->m_bChecked) << "shown as Whiteboard unless annotation";
            if (click)
                ScriptedSheet::Press(s.m_pageGeneral, click);
            s.Press(IDOK);
        };
        sheet.ShowAndApply(0);
    };
    run(0);
    EXPECT_EQ(settings_->LaunchMode, 1);
    EXPECT_EQ(settings_->LaunchModeChangeMarkA, 0);
    EXPECT_EQ(settings_->LaunchModeChangeMarkB, 0);

    settings_->LaunchMode = 0;
    const struct {
        int click;
        int launch;
        int markA;
        int markB;
    } runs[] = {{1163, 1, 1, 0}, {1162, 0, 1, 1}, {1163, 1, 1, 1}};
    for (const auto& r : runs) {
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        sheet.script = [&](ScriptedSheet& s) {
            ScriptedSheet::Press(s.m_pageGeneral, r.click);
            s.Press(IDOK);
        };
        sheet.ShowAndApply(0);
        EXPECT_EQ(settings_->LaunchMode, r.launch);
        EXPECT_EQ(settings_->LaunchModeChangeMarkA, r.markA);
        EXPECT_EQ(settings_->LaunchModeChangeMarkB, r.markB);
    }
}

TEST_F(OptionsTest, KeyboardFocusMovesTheChoiceOfAGroup)
{
    settings_->ScreenEnhanceMode = 1;
    settings_->ToolBarOrientation = 0;
    settings_->SpotlightShape = 0;
    ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
    sheet.script = [&](ScriptedSheet& s) {
        ::SetFocus(s.m_pageGeneral.GetDlgItem(1139)->m_hWnd);
        EXPECT_TRUE(Radio(s.m_pageGeneral, 1139)->m_bChecked);
        EXPECT_FALSE(Radio(s.m_pageGeneral, 1138)->m_bChecked);
        EXPECT_TRUE(Radio(s.m_pageGeneral, 1139)->m_bFocus);
        ::SetFocus(s.m_pageGeneral.GetDlgItem(1039)->m_hWnd);
        EXPECT_EQ(s.m_pageGeneral.m_btnSquare.GetCheck(), BST_CHECKED);
        EXPECT_EQ(s.m_pageGeneral.m_btnCircle.GetCheck(), BST_UNCHECKED);
        s.SetActivePage(1);
        ::SetFocus(s.m_pageScreen.GetDlgItem(1133)->m_hWnd);
        EXPECT_TRUE(Radio(s.m_pageScreen, 1133)->m_bChecked);
        EXPECT_FALSE(Radio(s.m_pageScreen, 1132)->m_bChecked);
        EXPECT_FALSE(Radio(s.m_pageScreen, 1131)->m_bChecked);
        EXPECT_FALSE(Radio(s.m_pageGeneral, 1139)->m_bFocus) << "losing the focus clears the flag";
        s.Press(IDOK);
    };
    sheet.ShowAndApply(0);
    EXPECT_EQ(settings_->ToolBarOrientation, 1);
    EXPECT_EQ(settings_->SpotlightShape, 1);
    EXPECT_EQ(settings_->ScreenEnhanceMode, 2);
    EXPECT_TRUE(sheet.m_bScreenUseChanged);
    EXPECT_TRUE(sheet.m_bToolBarOrientationChanged);
}

TEST_F(OptionsTest, RightClickListShowsMouseModeSecondAndStoresItsValue)
{
    settings_->RightClickBehavior = 1;
    ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
    sheet.script = [&](ScriptedSheet& s) {
        CComboBox& list = s.m_pageGeneral.m_cmbRightClick;
        // The list order differs from the stored values: value 1 sits at index 2, and index 1,
        // "Change to Mouse Mode", stores 2.
        EXPECT_EQ(list.GetCurSel(), 2);
        CString second;
        list.GetLBText(1, second);
        EXPECT_EQ(second, L"Change to Mouse Mode");
        list.SetCurSel(1);
        s.Press(IDOK);
    };
    sheet.ShowAndApply(0);
    EXPECT_EQ(settings_->RightClickBehavior, 2);
}

// ---- language page --------------------------------------------------------------------------------------------

TEST_F(OptionsTest, LanguageListFollowsTheSystemLanguageGroup)
{
    const struct {
        WORD system;
        int items;
    } cases[] = {{0x0407, 25}, {0x0411, 34}, {MAKELANGID(0x04, 2), 34}, {MAKELANGID(0x04, 3), 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        platform::langid::SetSystemDefaultLangID(c.system);
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        int count = 0;
        CString traditional;
        sheet.script = [&](ScriptedSheet& s) {
            s.SetActivePage(2);
            count = s.m_pageLanguage.m_cmbLanguage.GetCount();
            for (int i = 0; i < count; ++i)
                if (s.m_pageLanguage.m_cmbLanguage.GetItemData(i) == 20)
                    s.m_pageLanguage.m_cmbLanguage.GetLBText(i, traditional);
            s.Press(IDCANCEL);
        };
        sheet.ShowAndApply(0);
        EXPECT_EQ(count, c.items);
        if (c.items == 34) {
            EXPECT_EQ(traditional, L"Chinese (Traditional) ") << "row 20 keeps its trailing blank";
        }
    }
}

TEST_F(OptionsTest, LanguageChoiceIsFoundIgnoringCaseButComparedExactly)
{
    const struct {
        WORD system;
        const wchar_t* language;
        const wchar_t* languageDefault;
        bool restore;
        const wchar_t* shown;
        const wchar_t* stored;
        bool notice;
    } cases[] = {
        {0x0411, L"ja", L"EN", false, L"Japanese", L"JA", true},
        {0x0411, L"JA", L"EN", false, L"Japanese", L"JA", false},
        {0x0407, L"JA", L"EN", false, L"English", L"EN", true},
        {0x0407, L"DE", L"", true, L"English", L"EN", true},
        {0x0407, L"EN", L"", true, L"English", L"EN", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<LPCWSTR>(CString(c.language)));
        platform::langid::SetSystemDefaultLangID(c.system);
        platform::window::testing::ClearMessageBoxLog();
        settings_->Language = c.language;
        settings_->LanguageDefault = c.languageDefault;
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        CString shown;
        sheet.script = [&](ScriptedSheet& s) {
            s.SetActivePage(2);
            if (c.restore)
                s.Press(IDC_RESTORE_DEFAULTS);
            CComboBox& list = s.m_pageLanguage.m_cmbLanguage;
            list.GetLBText(list.GetCurSel(), shown);
            s.Press(IDOK);
        };
        sheet.ShowAndApply(0);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(settings_->Language, c.stored);
        EXPECT_EQ(MessageBoxLog().size(), c.notice ? 1u : 0u);
    }
}

// ---- save-location fields -------------------------------------------------------------------------------------

TEST_F(OptionsTest, InvalidCharactersGoAsTheyAreTypedOrPasted)
{
    const struct {
        const char* name;
        int field;
        const wchar_t* start;
        int caret;
        const wchar_t* typed;   // typed one by one at the caret
        const wchar_t* pasted;  // or put in at the caret at once
        const wchar_t* text;
        int caretAfter;
    } cases[] = {
        {"folder", 1058, L"", 0, L"/data/a*b\\c", nullptr, L"/data/abc", 9},
        {"colon in a name", 1060, L"ab", 2, L":", nullptr, L"ab", 2},
        {"paste in the middle", 1071, L"xy", 1, nullptr, L"a<b>c", L"xabcy", 4},
        {"everything before the caret", 1069, L"\\", 1, L"/home|x", nullptr, L"/homex", 6},
        {"nothing after the caret", 1069, L"a|b", 0, L"x", nullptr, L"xa|b", 1},
        {"camera name", 1083, L"", 0, L"r?e\"c", nullptr, L"rec", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        CString text;
        int caret = -1;
        sheet.script = [&](ScriptedSheet& s) {
            COptPageBase& page = c.field == 1083 ? static_cast<COptPageBase&>(s.m_pageCamera)
                                                 : static_cast<COptPageBase&>(s.m_pageSave);
            s.SetActivePage(&page);
            CWnd* edit = page.GetDlgItem(c.field);
            edit->SetWindowText(c.start);
            edit->SetFocus();
            // Equal start and end place a bare caret at that position.
            edit->SendMessage(EM_SETSEL, static_cast<WPARAM>(c.caret), c.caret);
            if (c.typed) {
                for (const wchar_t* p = c.typed; *p; ++p)
                    platform::window::testing::TypeChar(*p);
                platform::window::testing::PumpMessages();
            } else {
                // What a paste leaves: the characters in at the caret, then the edit's update notice.
                std::wstring t = c.start;
                t.insert(static_cast<size_t>(c.caret), c.pasted);
                edit->SetWindowText(t.c_str());
                const int end = c.caret + static_cast<int>(std::wcslen(c.pasted));
                edit->SendMessage(EM_SETSEL, static_cast<WPARAM>(end), end);
                page.SendMessage(WM_COMMAND, MAKEWPARAM(c.field, EN_UPDATE), reinterpret_cast<LPARAM>(edit->m_hWnd));
            }
            edit->GetWindowText(text);
            DWORD a = 0, b = 0;
            edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
            caret = static_cast<int>(a);
            s.Press(IDCANCEL);
        };
        // Starts on the Save page; the camera field switches to the Camera page first.
        sheet.ShowAndApply(3);
        EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(text)), c.text);
        EXPECT_EQ(caret, c.caretAfter);
    }
}

TEST_F(OptionsTest, FieldsRefuseTheCharacterBeyondTheirLimit)
{
    ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
    int nameLength = 0, folderLength = 0;
    sheet.script = [&](ScriptedSheet& s) {
        // One character beyond each limit is typed: 33 for the name field and 193 for the folder
        // field, and the last one must be refused.
        for (auto [id, count, out] : {std::tuple{1060, 33, &nameLength}, std::tuple{1058, 193, &folderLength}}) {
            CWnd* edit = s.m_pageSave.GetDlgItem(id);
            edit->SetWindowText(L"");
            edit->SetFocus();
            for (int i = 0; i < count; ++i)
                platform::window::testing::TypeChar(L'a' + static_cast<wchar_t>(i % 26));
            platform::window::testing::PumpMessages();
            *out = edit->GetWindowTextLength();
        }
        s.Press(IDCANCEL);
    };
    sheet.ShowAndApply(3);
    EXPECT_EQ(nameLength, 32);
    EXPECT_EQ(folderLength, 192);
}

TEST_F(OptionsTest, EmptyFoldersKeepTheSheetOpenAndOnlyTheFirstIsReported)
{
    settings_->SaveFilePathAnnotation = L"/tmp/a";
    settings_->SaveFilePathWhiteBoard = L"/tmp/w";
    settings_->ToolBarSize = 1;
    settings_->Save();
    const std::string before = ReadBytes(StoreFile());
    ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
    bool stayed = false;
    int active = -1;
    HWND focus = nullptr;
    sheet.script = [&](ScriptedSheet& s) {
        // This size change must not be stored, since OK below is refused.
        ScriptedSheet::Press(s.m_pageGeneral, 1032);
        s.SetActivePage(3);
        s.m_pageSave.GetDlgItem(1058)->SetWindowText(L"");
        s.m_pageSave.GetDlgItem(1069)->SetWindowText(L"");
        s.SetActivePage(0);
        // Queues the answer for the warning box so it does not wait for input.
        PushMessageBoxAnswer(IDOK);
        s.Press(IDOK);
        stayed = ::IsWindow(s.m_hWnd) && !platform::window::IsDialogEnded(s.m_hWnd);
        active = s.GetActiveIndex();
        focus = ::GetFocus();
        // The sheet goes to the Save page and focuses the first empty field; the second empty
        // folder is not reported.
        EXPECT_EQ(focus, s.m_pageSave.GetDlgItem(1058)->m_hWnd);
        s.Press(IDCANCEL);
    };
    sheet.ShowAndApply(0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(active, 3);
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_EQ(MessageBoxLog()[0].text, L"Enter a folder name.");
    EXPECT_EQ(MessageBoxLog()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    // Neither the store nor the in-memory settings took the pending size change, because OK
    // applied nothing.
    EXPECT_EQ(ReadBytes(StoreFile()), before);
    EXPECT_EQ(settings_->ToolBarSize, 1);
}

TEST_F(OptionsTest, SaveTypesMapBetweenListAndSetting)
{
    settings_->SaveFileTypeAnnotation = 7;
    settings_->SaveFileTypeWhiteBoard = 1;
    ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
    int annotationIndex = -1, whiteboardIndex = -1;
    sheet.script = [&](ScriptedSheet& s) {
        annotationIndex = s.m_pageSave.m_cmbAnnotationType.GetCurSel();
        whiteboardIndex = s.m_pageSave.m_cmbWhiteboardType.GetCurSel();
        s.Press(IDOK);
    };
    sheet.ShowAndApply(3);
    // Stored value 7 shows as index 0, and OK then stores 4 for it; value 1 shows as index 3 and
    // comes back as 1.
    EXPECT_EQ(annotationIndex, 0);
    EXPECT_EQ(whiteboardIndex, 3);
    EXPECT_EQ(settings_->SaveFileTypeAnnotation, 4);
    EXPECT_EQ(settings_->SaveFileTypeWhiteBoard, 1);
}

// ---- camera page ----------------------------------------------------------------------------------------------

TEST_F(OptionsTest, CameraAudioControlsFollowTheEnablingMatrix)
{
    platform::audio::ScopedFakeCaptureDevices devices({{L"Desk Mic", L"", L"hw:0", 0}});
    const struct {
        bool audioOn;
        bool autoDevice;
        bool autoEnabled;
        bool listEnabled;
    } cases[] = {{false, true, false, false}, {false, false, false, false}, {true, true, true, false},
                 {true, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.audioOn << c.autoDevice);
        settings_->RecordAudioOnOff = c.audioOn;
        settings_->RecordAudioAutoSelect = c.autoDevice;
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        sheet.script = [&](ScriptedSheet& s) {
            CDlgOptCameraPage& p = s.m_pageCamera;
            EXPECT_EQ(p.m_chkAutoDevice.IsWindowEnabled() != FALSE, c.autoEnabled);
            EXPECT_EQ(p.m_cmbDevice.IsWindowEnabled() != FALSE, c.listEnabled);
            // Toggling "No Audio" twice comes back to the same state.
            ScriptedSheet::Press(p, 1087);
            // After one press of 1087 the list is enabled only if audio was off and auto-select
            // off; a second press must restore the first state.
            EXPECT_EQ(p.m_cmbDevice.IsWindowEnabled() != FALSE, c.audioOn ? false : !c.autoDevice);
            ScriptedSheet::Press(p, 1087);
            EXPECT_EQ(p.m_chkAutoDevice.IsWindowEnabled() != FALSE, c.autoEnabled);
            EXPECT_EQ(p.m_cmbDevice.IsWindowEnabled() != FALSE, c.listEnabled);
            s.Press(IDCANCEL);
        };
        sheet.ShowAndApply(4);
    }
}

TEST_F(OptionsTest, CameraDeviceIsFoundByItsBeginningElseTheFirstIsTaken)
{
    using Devices = std::vector<platform::audio::CaptureDevice>;
    const struct {
        const char* name;
        Devices devices;
        const wchar_t* stored;
        const wchar_t* selected;
    } cases[] = {
        {"prefix", {{L"Room Mic", L"", L"hw:0", 0}, {L"USB Mic Pro", L"", L"hw:1", 1}, {L"USB Mic", L"", L"hw:2", 2}},
         L"usb mic", L"USB Mic Pro"},
        {"missing", {{L"Room Mic", L"", L"hw:0", 0}, {L"USB Mic", L"", L"hw:1", 1}}, L"Gone Mic", L"Room Mic"},
        {"no devices", {}, L"Gone Mic", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::audio::ScopedFakeCaptureDevices devices(c.devices);
        settings_->RecordAudioDevice = c.stored;
        ScriptedSheet sheet(settings_.get(), nullptr, nullptr);
        sheet.script = [](ScriptedSheet& s) { s.Press(IDOK); };
        sheet.ShowAndApply(4);
        EXPECT_EQ(settings_->RecordAudioDevice, c.selected);
    }
}

TEST_F(OptionsTest, LeavingTheSurveyOnTheGeneralPageEmptiesTheCollectorsQueue)
{
    settings_->ReserachUsageSituation = 1;
    CGAUsageSituation usage(settings_.get());
    usage.AddEvent(L"Func_Test", L"1");
    ASSERT_EQ(usage.QueuedEventCount(), 1u);
    // The collector is passed as the third argument so the sheet can act on it when OK turns the
    // survey off.
    ScriptedSheet sheet(settings_.get(), nullptr, &usage);
    sheet.script = [](ScriptedSheet& s) {
        // Unchecks the survey box, which the general page shows checked for the value 1.
        ScriptedSheet::Press(s.m_pageGeneral, 1124);
        s.Press(IDOK);
    };
    sheet.ShowAndApply(0);
    EXPECT_EQ(settings_->ReserachUsageSituation, 0);
    EXPECT_EQ(StoredDword(L"ReserachUsageSituation"), 0);
    EXPECT_EQ(usage.QueuedEventCount(), 0u);
}
