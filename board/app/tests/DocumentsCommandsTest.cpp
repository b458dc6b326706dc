// The main dialog's camera, background and insert-image commands, the companion thread around file dialogs, the
// interludes it offers the canvases and the camera window, and the type a document save records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/app/DlgDrawingCheckMsg.h"
#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/document/SLWPage.h"
#include "board/services/MgrRecentData.h"
#include "platform/base/StrConv.h"
#include "platform/window/Clock.h"
#include "platform/window/FileDialogs.h"
#include "platform/window/OsVersion.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

namespace {

namespace fs = std::filesystem;
namespace wt = platform::window::testing;
using Step = wt::FileDialogStep;

// What the dialog looked like while one of its modal steps ran.
struct Inside {
    // -1 marks a field not yet captured. toolBoxEnabled and magnifierVisible keep -1 when there is
    // no tool box window or no magnifier.
    int commandBusy = -1;
    int toolWindowsDisabled = -1;
    int fileOperation = -1;
    int toolBoxEnabled = -1;
    bool backgroundRecorded = false;
    int magnifierVisible = -1;
    int magnifierRefresh = -1;
};

// Overrides that would open windows or count usage only record what they were given, together with
// the main dialog's flags at that moment.
class CommandDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    void OpenCamera(int purpose, BOOL modal) override
    {
        // Each call is encoded as purpose * 10 + modal, so purpose 1 opened modeless records 10.
        cameras.push_back(purpose * 10 + (modal ? 1 : 0));
        inside.push_back(Snapshot());
    }
    INT_PTR RunBackgroundDialog(CDialog& dialog) override
    {
        Inside now = Snapshot();
        // Records whether the main dialog has registered this very dialog as m_pBackgroundDialog
        // while it runs. It returns IDCANCEL so nothing is applied.
        now.backgroundRecorded = m_pBackgroundDialog == &dialog;
        inside.push_back(now);
        return IDCANCEL;
    }
    // The framed window's one-user notice and any other check message are answered at once.
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg&) override { return IDOK; }
    void CountUsage(LPCWSTR name, const CString& value) override
    {
        // Each count is recorded as "name=value", for example "Func_Camera=1".
        usage.push_back(std::wstring(name) + L"=" + value.Str());
    }
    Inside Snapshot()
    {
        Inside now;
        now.commandBusy = m_bCommandBusy;
        now.toolWindowsDisabled = m_bToolWindowsDisabled;
        now.fileOperation = m_bFileOperation;
        // -1 when the tool box has no window, otherwise 1 or 0 for enabled or disabled.
        now.toolBoxEnabled = m_dlgToolBox.GetSafeHwnd() ? (m_dlgToolBox.IsWindowEnabled() ? 1 : 0) : -1;
        CWnd* magnifier = MagnifierWindowInUse();
        now.magnifierVisible = magnifier ? (magnifier->IsWindowVisible() ? 1 : 0) : -1;
        now.magnifierRefresh = m_bMagnifierRefresh;
        return now;
    }
    std::vector<int> cameras;
    std::vector<Inside> inside;
    std::vector<std::wstring> usage;
};

class DocumentsCommandsTest : public MainDialogTest<CommandDialog> {
protected:
    const char* TempPrefix() const override { return "documents-commands-test"; }
    void SetUp() override
    {
        MainDialogTest::SetUp();
        // The scripts and the message box log are process-wide, so each test starts with both
        // empty.
        wt::ClearFileDialogScripts();
        wt::ClearMessageBoxLog();
    }
    void TearDown() override
    {
        MainDialogTest::TearDown();
        wt::ClearFileDialogScripts();
        // The version profile is reset because one test lowers it, and later tests must see the
        // default again.
        platform::os::SetVersionProfile(platform::os::VersionProfile{});
    }
    // The dialog on a screen: 0 the desktop overlay, 1 the full-screen whiteboard, 2 the framed window.
    CommandDialog& StartOn(int screen)
    {
        // Screen 0 enters annotation mode. Screens 1 and 2 enter whiteboard mode with 0 or 1 as
        // the second argument. The pump lets the mode change finish before the test looks at
        // m_nScreen.
        CommandDialog& d = Start();
        if (screen == 0)
            d.EnterAnnotationMode(0, 0);
        else
            d.EnterWhiteboardMode(0, screen == 1 ? 0 : 1, 0, 0);
        wt::PumpMessages();
        return d;
    }
    static void Command(CSLW300Dlg& d, int id)
    {
        // Only the id is filled in; both other fields stay 0.
        COMMAND_DATA c{id, 0, 0};
        d.DispatchToolCommand(&c);
    }
};

// ---- the commands --------------------------------------------------------------------------------------------

TEST_F(DocumentsCommandsTest, CameraCommandFreesTheGuardAndBracketsOnlyTheWhiteboardScreens)
{
    for (int screen : {0, 1, 2}) {
        CommandDialog& d = StartOn(screen);
        ASSERT_EQ(d.m_nScreen, screen);
        // Command 118 must open exactly one modeless camera with purpose 1 (recorded as 10). While
        // it opens, the command guard is off so the camera window's own commands still run, and
        // the tool windows are disabled only on screens 1 and 2.
        Command(d, 118);
        ASSERT_EQ(d.cameras, std::vector<int>{10}) << screen;
        const Inside& in = d.inside.at(0);
        EXPECT_EQ(in.commandBusy, 0) << "the camera window's own commands must not be dropped, screen " << screen;
        EXPECT_EQ(in.toolWindowsDisabled, screen == 0 ? 0 : 1) << screen;
        // After the command returns, both flags are back at 0, and the use is counted exactly
        // once.
        EXPECT_EQ(d.m_bToolWindowsDisabled, 0) << screen;
        EXPECT_EQ(d.m_bCommandBusy, 0) << screen;
        EXPECT_EQ(d.usage, std::vector<std::wstring>{L"Func_Camera=1"}) << screen;
        // The fixture is torn down and rebuilt so that each screen starts with a new dialog and
        // empty records.
        TearDown();
        SetUp();
    }
}

TEST_F(DocumentsCommandsTest, BackgroundCommandRunsTheDialogAsAFileOperationWithoutTheGuard)
{
    for (int screen : {0, 1, 2}) {
        CommandDialog& d = StartOn(screen);
        // Command 124 runs the background dialog once. While it runs, the dialog is registered,
        // the guard is off, the file-operation flag is 1, and the tool windows and the tool box
        // are disabled. Afterwards every flag and the registration are cleared, and no camera was
        // opened.
        Command(d, 124);
        ASSERT_EQ(d.inside.size(), 1u) << screen;
        const Inside& in = d.inside[0];
        EXPECT_TRUE(in.backgroundRecorded) << screen;
        EXPECT_EQ(in.commandBusy, 0) << screen;
        EXPECT_EQ(in.fileOperation, 1) << screen;
        EXPECT_EQ(in.toolWindowsDisabled, 1) << screen;
        EXPECT_EQ(in.toolBoxEnabled, 0) << screen;
        EXPECT_EQ(d.m_pBackgroundDialog, nullptr);
        EXPECT_EQ(d.m_bFileOperation, 0);
        EXPECT_EQ(d.m_bToolWindowsDisabled, 0);
        EXPECT_TRUE(d.m_dlgToolBox.IsWindowEnabled());
        EXPECT_TRUE(d.cameras.empty());
        TearDown();
        SetUp();
    }
}

TEST_F(DocumentsCommandsTest, BackgroundDialogHidesAVisibleMagnifierAndShowsItAgain)
{
    CommandDialog& d = StartOn(1);
    // Magnifiers must be prepared before MagnifierWindowInUse can return a window.
    d.PrepareMagnifiers();
    CWnd* magnifier = d.MagnifierWindowInUse();
    ASSERT_NE(magnifier, nullptr);
    magnifier->ShowWindow(SW_SHOWNOACTIVATE);
    Command(d, 124);
    ASSERT_EQ(d.inside.size(), 1u);
    // During the dialog the magnifier is hidden and its refresh is off. Afterwards it is visible
    // again with m_bMagnifierHidden 0 and m_bMagnifierRefresh 1.
    EXPECT_EQ(d.inside[0].magnifierVisible, 0);
    EXPECT_EQ(d.inside[0].magnifierRefresh, 0);
    EXPECT_TRUE(magnifier->IsWindowVisible()) << "shown again after the dialog";
    EXPECT_EQ(d.m_bMagnifierHidden, 0);
    EXPECT_EQ(d.m_bMagnifierRefresh, 1);
}

TEST_F(DocumentsCommandsTest, InsertImageCommandPutsThePictureOnTheModesPageAndEndsTheFileOperation)
{
    const fs::path picture = m_dir / "picture.png";
    CommandDialog& d = StartOn(1);
    // The composed screen is written as the PNG that the scripted file dialog then selects.
    ASSERT_TRUE(platform::screen::WritePng(picture));
    CSLWPage* page = d.m_dlgWhiteboardCanvas.m_pages.GetCurrentPage();
    ASSERT_NE(page, nullptr);
    const int before = page->GetGraphicCount();
    // The script picks the folder, types the name and confirms; command 125 must add exactly one
    // graphic to the current whiteboard page.
    wt::PushFileDialogScript({{Step::Folder, PathToWide(m_dir)}, {Step::Name, L"picture.png"}, {Step::Ok, L""}});
    Command(d, 125);
    EXPECT_EQ(page->GetGraphicCount(), before + 1);
    EXPECT_EQ(d.m_bFileOperation, 0);
    EXPECT_EQ(d.m_bStrokeInputBlocked, 0);
    EXPECT_EQ(d.m_bToolWindowsDisabled, 0);
    EXPECT_EQ(d.m_bCommandBusy, 0);
    // After the dialog, the companion pointer is null and the stop flag is set, so no companion
    // thread outlives the command.
    EXPECT_EQ(d.m_pFileDialogCompanion, nullptr) << "the companion thread is joined with the dialog";
    EXPECT_EQ(d.m_bCompanionStop.load(), true);
    // A cancelled dialog adds nothing and leaves the same state.
    wt::PushFileDialogScript({{Step::Cancel, L""}});
    Command(d, 125);
    EXPECT_EQ(page->GetGraphicCount(), before + 1);
    EXPECT_EQ(d.m_bFileOperation, 0);
    EXPECT_EQ(d.m_bToolWindowsDisabled, 0);
    // Two entries, one for each command, so the cancelled run also showed the dialog.
    EXPECT_EQ(wt::FileDialogLog().size(), 2u);
}

// ---- the file-dialog companion -------------------------------------------------------------------------------

TEST_F(DocumentsCommandsTest, CompanionPutsProgressWindowsOnTopAfterTheFirstSecondAndStopsWhenAsked)
{
    CommandDialog& d = StartOn(0);
    // The progress window must carry exactly this class name. The second window's name only
    // extends it and must never be moved.
    const HWND progress = wt::CreateForeignWindow(L"OperationStatusWindow", L"Copying", RECT{10, 10, 200, 100});
    const HWND other = wt::CreateForeignWindow(L"OperationStatusWindowX", L"Other", RECT{10, 10, 200, 100});
    auto topmost = [](HWND h) { return (::GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    ASSERT_FALSE(topmost(progress));

    // Stopped within the first second: nothing moves, and the thread is gone.
    ASSERT_TRUE(d.StartFileDialogCompanion());
    // Stopping at 999 ms, just under the one-second mark, leaves the progress window as it was.
    // The pointer is null after the stop.
    platform::clock::Advance(999);
    d.StopFileDialogCompanion();
    EXPECT_EQ(d.m_pFileDialogCompanion, nullptr);
    EXPECT_FALSE(topmost(progress));

    // After the first second the progress window (exactly that class) joins the topmost band.
    ASSERT_TRUE(d.StartFileDialogCompanion());
    // At exactly 1000 ms the companion may raise the progress window; the loop below waits until
    // it has done so.
    platform::clock::Advance(1000);
    while (!topmost(progress))
        ::WaitMessage();  // answers the companion's move of this thread's window
    d.StopFileDialogCompanion();
    EXPECT_TRUE(topmost(progress));
    EXPECT_FALSE(topmost(other));
    ::DestroyWindow(progress);
    ::DestroyWindow(other);
}

TEST_F(DocumentsCommandsTest, NoCompanionBeforeSystemCode602)
{
    CommandDialog& d = StartOn(0);
    platform::os::VersionProfile profile;
    // With major 6 and minor 1, StartFileDialogCompanion refuses, returning FALSE and leaving no
    // thread.
    profile.major = 6;
    profile.minor = 1;
    platform::os::SetVersionProfile(profile);
    EXPECT_FALSE(d.StartFileDialogCompanion());
    EXPECT_EQ(d.m_pFileDialogCompanion, nullptr);
    d.StopFileDialogCompanion();  // nothing to stop
    KeepOperationStatusOnTop(nullptr);  // a null dialog ends at once
}

// ---- interludes ----------------------------------------------------------------------------------------------

TEST_F(DocumentsCommandsTest, CameraInterludeDisablesToolWindowsBlocksStrokesAndRefusesHandOvers)
{
    CommandDialog& d = StartOn(1);
    // The interlude calls go through the services interface that canvases and the camera window
    // use.
    IMainDialogServices& services = d;
    for (int mouse : {0, 1}) {
        d.m_nMouseState = mouse;
        // The return value is TRUE only when the mouse state was nonzero on entry. In both cases
        // the state is forced to 1, which shows the system cursor.
        const BOOL keep = services.BeginModalInterlude();
        EXPECT_EQ(keep, mouse != 0 ? TRUE : FALSE) << mouse;
        EXPECT_EQ(d.m_nMouseState, 1) << "the system cursor is shown, mouse " << mouse;
        EXPECT_TRUE(services.AreToolWindowsDisabled()) << mouse;
        EXPECT_FALSE(d.m_dlgToolBox.IsWindowEnabled()) << mouse;
        EXPECT_EQ(services.IsStrokeInputBlocked(), 1) << mouse;
        // The modal flag is read back through GetDialogRunning on its own, before the interlude
        // ends.
        services.SetModalDialogFlag(1);
        EXPECT_EQ(services.GetDialogRunning(), 1) << mouse;
        services.SetModalDialogFlag(0);
        EXPECT_EQ(services.GetDialogRunning(), 0) << mouse;
        // EndModalInterlude with the value that Begin returned brings back state 0 only when it
        // was 0 before.
        services.EndModalInterlude(keep);
        EXPECT_FALSE(services.AreToolWindowsDisabled()) << mouse;
        EXPECT_TRUE(d.m_dlgToolBox.IsWindowEnabled()) << mouse;
        EXPECT_EQ(services.IsStrokeInputBlocked(), 0) << mouse;
        EXPECT_EQ(d.m_nMouseState, mouse == 0 ? 0 : 1) << "the own pointers come back, mouse " << mouse;
    }
}

TEST_F(DocumentsCommandsTest, TextEntryInterludeThroughTheServicesEndsTheCanvasEditingAndLeavesTheTopmostBand)
{
    CommandDialog& d = StartOn(1);
    CDlgCanvas& canvas = d.m_dlgWhiteboardCanvas;
    ::SetWindowPos(canvas.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    canvas.m_exclusiveDevice = 3;
    d.m_nMouseState = 0;
    IMainDialogServices& services = d;
    // BeginModalUi with 0 and the canvas returns 0. It resets m_exclusiveDevice to -1, removes
    // WS_EX_TOPMOST and sets the mouse state to 1.
    EXPECT_EQ(services.BeginModalUi(0, &canvas), 0);
    EXPECT_EQ(canvas.m_exclusiveDevice, -1) << "editing of the canvas ended";
    EXPECT_EQ(::GetWindowLongW(canvas.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(d.m_nMouseState, 1);
    // Closes the bracket so that teardown meets a dialog outside any modal UI.
    d.EndModalUi(FALSE);
}

}  // namespace

namespace {

// ---- the type a save records ---------------------------------------------------------------------------------

TEST_F(DocumentsCommandsTest, SavedPackagesKeepTheTypeOfTheirExtensionSoSaveTreatsThemLikeOpenedOnes)
{
    fs::create_directories(m_dir / "save");
    m_settings.SaveFilePathWhiteBoard = PathToWide(m_dir / "save").c_str();
    m_settings.SaveInputSetting = 0;  // Save asks unless it writes in place
    CMgrRecentData recent(&m_settings);
    m_context.recent = &recent;
    CommandDialog& d = StartOn(1);
    d.NewDocument();
    struct Case {
        const char* name;
        int type;
        bool saveAsks;  // a later Save shows the Save As dialog instead of writing in place
    } cases[] = {{"board.slw", 4, false}, {"board.iwb", 5, false}, {"board.kwf2", 7, true}};
    for (const Case& c : cases) {
        const fs::path target = m_dir / "save" / c.name;
        // The save records the extension's type both as the document type and as the last native
        // type.
        ASSERT_TRUE(d.SaveDocumentFile(2, CString(PathToWide(target).c_str()), nullptr, FALSE)) << c.name;
        EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_documentType, c.type) << c.name;
        EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_lastNativeType, c.type) << c.name;
        // The log is cleared so the size check counts only this Save's dialog.
        wt::FileDialogLog().clear();
        wt::PushFileDialogScript({{Step::Cancel, L""}});
        // Content is marked modified so that Save has something to write.
        d.m_dlgWhiteboardCanvas.m_contentModified = 1;
        const BOOL saved = d.SaveToFile(2, 53);
        EXPECT_EQ(wt::FileDialogLog().size(), c.saveAsks ? 1u : 0u) << c.name;
        EXPECT_EQ(saved, c.saveAsks ? FALSE : TRUE) << c.name;
        wt::ClearFileDialogScripts();
    }
}

}  // namespace
