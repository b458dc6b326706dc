// The main dialog's file commands, the tool windows around screen pictures, the undo relay, the questions and
// check messages, and partial captures, on a main dialog built headless with scripted file dialogs and answers.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/app/DocumentRules.h"
#include "board/app/DlgDrawingCheckMsg.h"
#include "board/app/SLW300Dlg.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"
#include "board/services/AppMessageBox.h"
#include "board/services/DefaultSaveFolder.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/FileDialogs.h"
#include "platform/window/Printing.h"
#include "platform/window/Testing.h"

namespace {

namespace fs = std::filesystem;
namespace wt = platform::window::testing;
using Step = wt::FileDialogStep;

// ---- rules ---------------------------------------------------------------------------------------------------

TEST(DocumentRules, SaveWritesInPlaceOrMakesANewFile)
{
    struct Case {
        // command and mode are the arguments passed to IsDirectSave; ask is the flag the table
        // notes as the dialog setting; current is the open document's type (-1 when nothing is
        // open); target is the type to write; direct is the expected result.
        int command, mode;
        BOOL ask;
        int current, target;
        BOOL direct;
    } cases[] = {
        {53, 2, TRUE, -1, 4, FALSE},  // nothing open yet
        {53, 2, TRUE, 4, 4, TRUE},    // an open native document with the dialog setting
        {53, 2, TRUE, 7, 4, FALSE},   // KWF2 is never written back
        {53, 2, TRUE, 6, 4, FALSE},
        {53, 2, TRUE, 3, 4, TRUE},    // any other current type is written again
        {53, 2, FALSE, 4, 4, TRUE},   // without the dialog only the configured type
        {53, 2, FALSE, 5, 4, FALSE},
        {109, 2, TRUE, 4, 4, TRUE},   // the tool box's Save on the whiteboard is Save
        {109, 0, TRUE, 4, 4, FALSE},  // on the desktop it is Save As
        {-1, 2, TRUE, 4, 4, TRUE},    // the save question on the whiteboard
        {-1, 2, TRUE, 5, 5, FALSE},
        {-1, 2, FALSE, 4, 2, FALSE},
        {-1, 0, TRUE, 4, 4, FALSE},   // the desktop annotation always makes a new file
        {52, 2, TRUE, 4, 4, FALSE},
        {139, 2, TRUE, 4, 4, FALSE},
        {414, 2, TRUE, 0, 0, FALSE},
    };
    // A direct save writes back in place. For example, command 53 in mode 2 with current 4 gives
    // TRUE, while the same command with current -1 or 7 gives FALSE.
    for (const Case& c : cases)
        EXPECT_EQ(IsDirectSave(c.command, c.mode, c.ask, c.current, c.target), c.direct)
            << c.command << " mode " << c.mode << " ask " << c.ask << " current " << c.current;
}

TEST(DocumentRules, CaptureCropTable)
{
    // The interior is 384 x 384, running from (108, 58) to (492, 442).
    const RECT interior{108, 58, 492, 442};
    struct Case {
        const char* name;
        bool withArea;
        RECT area;
        int w, h;
        RECT expected;
    } cases[] = {
        {"desktop or 1:1: the interior itself", false, {}, 0, 0, {108, 58, 492, 442}},
        {"page area twice the picture", true, {8, 8, 1928, 1088}, 960, 540, {50, 25, 242, 217}},
        {"page area half the picture", true, {0, 0, 640, 360}, 1280, 720, {216, 116, 984, 884}},
        {"odd factors truncate toward zero", true, {1, 1, 800, 451}, 1920, 1080, {257, 136, 1179, 1058}},
        {"minimised window: empty page area", true, {0, 0, 0, 0}, 1920, 1080, {0, 0, 0, 0}},
        {"negative size", true, {10, 10, 5, 20}, 1920, 1080, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RECT r = CaptureCropRect(interior, c.withArea ? &c.area : nullptr, c.w, c.h);
        EXPECT_TRUE(r.left == c.expected.left && r.top == c.expected.top && r.right == c.expected.right &&
                    r.bottom == c.expected.bottom)
            << c.name << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // The full-screen whiteboard letterboxes its page into the screen area.
    struct Box {
        RECT area;
        int pw, ph;
        RECT expected;
    } boxes[] = {
        {{0, 0, 1920, 1080}, 1920, 1080, {0, 0, 1920, 1080}},
        {{0, 0, 1920, 1080}, 1024, 768, {240, 0, 1680, 1080}},
        {{0, 0, 1280, 1024}, 1920, 1080, {0, 152, 1280, 872}},
        {{0, 0, 1280, 1024}, 0, 1080, {0, 0, 0, 0}},
    };
    for (const Box& b : boxes) {
        const RECT r = LetterboxPageInto(b.area, b.pw, b.ph);
        EXPECT_TRUE(r.left == b.expected.left && r.top == b.expected.top && r.right == b.expected.right &&
                    r.bottom == b.expected.bottom)
            << b.pw << "x" << b.ph << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// ---- the dialog ----------------------------------------------------------------------------------------------

class DocDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    // Tool commands do nothing here, so tests call the command methods directly.
    void DispatchToolCommand(COMMAND_DATA*) override {}
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg& dialog) override
    {
        // Each check message records its kind and returns checkAnswer, which defaults to IDYES.
        checkKinds.push_back(dialog.m_nKind);
        return checkAnswer;
    }
    void CountUsage(LPCWSTR name, const CString& value) override
    {
        usage.push_back(std::wstring(name) + L"=" + value.Str());
    }
    // Recorded as kind * 10 + anchor, so 54 is kind 5 with anchor 4.
    void ShowNotification(int kind, int anchor) override { notices.push_back(kind * 10 + anchor); }
    std::vector<int> checkKinds;
    INT_PTR checkAnswer = IDYES;
    std::vector<std::wstring> usage;
    std::vector<int> notices;
};

class DocumentsTest : public MainDialogTest<DocDialog> {
protected:
    const char* TempPrefix() const override { return "documents-test"; }
    void SetUp() override
    {
        MainDialogTest::SetUp();
        fs::create_directories(m_dir / "save");
        wt::ClearFileDialogScripts();
        wt::ClearMessageBoxLog();
        // Both save folders point at one existing folder. SaveInputSetting 1 saves without a file
        // dialog, as one test below confirms.
        m_settings.SaveFilePathWhiteBoard = Wide(m_dir / "save").c_str();
        m_settings.SaveFilePathAnnotation = Wide(m_dir / "save").c_str();
        m_settings.SaveInputSetting = 1;
        m_context.recent = &m_recent;
    }
    void TearDown() override
    {
        MainDialogTest::TearDown();
        wt::ClearFileDialogScripts();
    }
    static std::wstring Wide(const fs::path& p) { return PathToWide(p); }
    // The dialog in whiteboard mode on the full screen with a fresh document of `pages` pages.
    DocDialog& StartWhiteboard(int pages = 1)
    {
        DocDialog& d = Start();
        d.EnterWhiteboardMode(0, 0, 0, 0);
        d.NewDocument();
        // A fresh document has one page, so pages - 1 more are added.
        for (int i = 1; i < pages; ++i)
            d.m_dlgWhiteboardCanvas.AddPage(0);
        return d;
    }
    static void Touch(const fs::path& p)
    {
        fs::create_directories(p.parent_path());
        // Creates the parent folders and a one-byte file, enough for the name counter to see it.
        std::ofstream(p) << "x";
    }
    std::vector<std::wstring> BoxTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& r : wt::MessageBoxLog())
            texts.push_back(r.text);
        return texts;
    }

    // Declared after the base fixture, so m_settings exists before this list is built from it.
    CMgrRecentData m_recent{&m_settings};
};

TEST_F(DocumentsTest, MissingSaveFolderShowsBothTextsInOneBoxAndWritesNothing)
{
    // The folder does not exist; a save must report it and create nothing.
    m_settings.SaveFilePathWhiteBoard = Wide(m_dir / "gone").c_str();
    DocDialog& d = StartWhiteboard();
    EXPECT_FALSE(d.SaveToFile(2, 53));
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    // Both texts appear in a single box, joined by a newline.
    EXPECT_EQ(texts[0], L"The specified save location does not exist.\nSpecify another save location.");
    EXPECT_TRUE(wt::FileDialogLog().empty());
    // m_bDialogRunning is back at 0 even though the save stopped early.
    EXPECT_EQ(d.m_bDialogRunning, 0);
    EXPECT_FALSE(fs::exists(m_dir / "gone"));
}

TEST_F(DocumentsTest, NamesTypedInTheSaveAsDialogGetTheFirstFreeNumber)
{
    struct Case {
        const char* name;
        int type;                 // configured whiteboard type
        std::vector<Step> steps;  // what the user does in the dialog
        std::vector<const char*> existing;
        const char* expected;     // the file written
    } cases[] = {
        {"offered number kept", 3, {{Step::Ok, L""}}, {"0001.pdf", "0002.pdf", "0003.pdf"}, "0004.pdf"},
        {"typed name gets a number", 3, {{Step::Name, L"lesson"}, {Step::Ok, L""}}, {}, "lesson0001.pdf"},
        {"typed extension kept as typed", 3, {{Step::Name, L"Notes.PDF"}, {Step::Ok, L""}}, {"Notes0001.pdf"},
         "Notes0002.PDF"},
        {"another extension stays part of the name", 2, {{Step::Name, L"plan.txt"}, {Step::Ok, L""}}, {},
         "plan.txt0001-001.png"},
        {"type chosen in the dialog", 3, {{Step::Type, L"", 3}, {Step::Name, L"b"}, {Step::Ok, L""}}, {},
         "b0001-001.png"},
    };
    // 0 makes every save show the scripted dialog.
    m_settings.SaveInputSetting = 0;
    DocDialog& d = StartWhiteboard();
    for (const Case& c : cases) {
        const fs::path folder = m_dir / "save" / c.name;
        // Each case gets its own folder so that files from other cases do not shift its numbers.
        fs::create_directories(folder);
        for (const char* e : c.existing)
            Touch(folder / e);
        m_settings.SaveFilePathWhiteBoard = Wide(folder).c_str();
        m_settings.SaveFileTypeWhiteBoard = c.type;
        wt::PushFileDialogScript(c.steps);
        EXPECT_TRUE(d.SaveToFile(2, 52)) << c.name;
        EXPECT_TRUE(fs::exists(folder / c.expected)) << c.name;
        // A successful save clears m_contentModified.
        EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_contentModified, 0) << c.name;
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(DocumentsTest, AutomaticNamesCountOnlyTheTargetsOwnFiles)
{
    // A type-2 save then writes 0003-001.png, so both the plain and the paged PNG names count. The
    // PDF save starts again at 0001 because no PDF exists.
    Touch(m_dir / "save" / "0001.png");
    Touch(m_dir / "save" / "0002-001.png");
    DocDialog& d = StartWhiteboard();
    m_settings.SaveFileTypeWhiteBoard = 2;
    EXPECT_TRUE(d.SaveToFile(2, 52));
    EXPECT_TRUE(fs::exists(m_dir / "save" / "0003-001.png"));
    m_settings.SaveFileTypeWhiteBoard = 3;
    EXPECT_TRUE(d.SaveToFile(2, 52));
    EXPECT_TRUE(fs::exists(m_dir / "save" / "0001.pdf"));
    EXPECT_TRUE(wt::FileDialogLog().empty()) << "SaveInputSetting 1 asks nothing";
}

TEST_F(DocumentsTest, EmptySaveFolderTakesTheDefaultFolderAndAsks)
{
    // An empty folder setting falls back to the default save folder and shows the dialog.
    m_settings.SaveFilePathWhiteBoard = L"";
    m_settings.SaveFileTypeWhiteBoard = 3;
    DocDialog& d = StartWhiteboard();
    wt::PushFileDialogScript({{Step::Cancel, L""}});
    EXPECT_FALSE(d.SaveToFile(2, 52));
    ASSERT_EQ(wt::FileDialogLog().size(), 1u);
    CString folder;
    GetDefaultSaveFolder(folder);
    std::wstring expected = folder.GetString();
    // A trailing slash is trimmed on both sides, so only the folders themselves are compared.
    if (!expected.empty() && expected.back() == L'/')
        expected.pop_back();
    std::wstring shown = wt::FileDialogLog()[0].folder;
    if (!shown.empty() && shown.back() == L'/')
        shown.pop_back();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(BoxTexts().empty()) << "a cancelled dialog says nothing";
    EXPECT_EQ(d.m_bDialogRunning, 0);
}

TEST_F(DocumentsTest, PathLengthLimitLeavesRoomForThePageSuffix)
{
    // Folders whose paths make the saved file exactly `length` characters long.
    auto folderFor = [&](int length, int tail) {
        fs::path p = m_dir / "save";
        int now = static_cast<int>(Wide(p).size()) + 1;
        const int want = length - tail;
        while (now < want) {
            const int part = std::min(200, want - now - 1);
            if (part <= 0) {
                p = fs::path(p.string() + std::string(want - now, 'c'));
                now = want;
                break;
            }
            p /= std::string(part, 'd');
            now += part + 1;
        }
        fs::create_directories(p);
        return p;
    };
    struct Case {
        int type, length;
        bool written;
    } cases[] = {
        {3, 258, true}, {3, 259, false},  // "0001.pdf"
        {2, 254, true}, {2, 255, false},  // whiteboard pictures need four more for "-001"
    };
    DocDialog& d = StartWhiteboard();
    for (const Case& c : cases) {
        const fs::path folder = folderFor(c.length, 8);
        // The tail of 8 matches "0001.pdf", so the folder length plus separator plus 8 equals the
        // case length.
        ASSERT_EQ(static_cast<int>(Wide(folder).size()) + 1 + 8, c.length);
        m_settings.SaveFilePathWhiteBoard = Wide(folder).c_str();
        m_settings.SaveFileTypeWhiteBoard = c.type;
        wt::ClearMessageBoxLog();
        EXPECT_EQ(d.SaveToFile(2, 52), c.written ? TRUE : FALSE) << c.type << " " << c.length;
        const auto texts = BoxTexts();
        if (c.written) {
            EXPECT_TRUE(texts.empty()) << c.length;
        } else {
            ASSERT_EQ(texts.size(), 1u) << c.length;
            // Only the start of the text is checked, with rfind at position 0.
            EXPECT_EQ(texts[0].rfind(L"The file name is too long.", 0), 0u);
        }
        // Removes both the long nested tree and the folder, so the next case builds its path from
        // scratch.
        fs::remove_all(m_dir / "save" / std::string(200, 'd'));
        fs::remove_all(folder);
    }
}

TEST_F(DocumentsTest, ExportLeavesTheDocumentModifiedAndTheTitleAlone)
{
    DocDialog& d = StartWhiteboard(2);
    d.m_dlgWhiteboardCanvas.m_contentModified = 1;
    d.m_dlgWhiteboardCanvas.m_documentModified = 1;
    d.SetDocumentTitle(L"kept");
    // Command 139 with type choice 2 and the name "out" writes out0001.pdf. This clears
    // m_contentModified, but m_documentModified and the title stay as they were.
    wt::PushFileDialogScript({{Step::Type, L"", 2}, {Step::Name, L"out"}, {Step::Ok, L""}});
    EXPECT_TRUE(d.SaveToFile(2, 139));
    EXPECT_TRUE(fs::exists(m_dir / "save" / "out0001.pdf"));
    EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_contentModified, 0);
    EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_documentModified, 1) << "the save question still asks";
    CString title;
    d.m_dlgWhiteboard.GetWindowText(title);
    EXPECT_EQ(title.Str(), L"kept");
}

TEST_F(DocumentsTest, FullDiskSaysSoAndLeavesThePreviousFileAsItWas)
{
    DocDialog& d = StartWhiteboard(2);
    struct Case {
        const char* fault;
        int type;
        const char* file;
    } cases[] = {{"pdf-write", 3, "0001.pdf"}, {"xml-save-disk-full", 4, "0001.slw"}};
    for (const Case& c : cases) {
        const fs::path target = m_dir / "save" / c.file;
        m_settings.SaveFileTypeWhiteBoard = c.type;
        // A first save writes the file; the second one, in place, meets the full disk.
        ASSERT_TRUE(d.SaveToFile(2, 52)) << c.fault;
        ASSERT_TRUE(fs::exists(target)) << c.fault;
        const auto size = fs::file_size(target);
        d.m_dlgWhiteboardCanvas.m_documentPath = PathToWide(target).c_str();
        d.m_dlgWhiteboardCanvas.m_documentType = c.type;
        d.m_dlgWhiteboardCanvas.m_contentModified = 1;
        // An added page gives the in-place save different content to write.
        d.m_dlgWhiteboardCanvas.AddPage(0);
        wt::ClearMessageBoxLog();
        {
            // The injected fault is active only inside this block, so the cleanup below runs
            // normally.
            platform::fault::ScopedFault full(c.fault);
            EXPECT_FALSE(d.SaveToFile(2, 53)) << c.fault;
        }
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1u) << c.fault;
        EXPECT_EQ(texts[0].rfind(L"The file cannot be saved because there is not enough available space", 0), 0u)
            << c.fault;
        // The file keeps its earlier size, and m_contentModified stays 1.
        EXPECT_EQ(fs::file_size(target), size) << c.fault;
        EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_contentModified, 1) << "the pages are still unsaved";
        fs::remove(target);
    }
}

TEST_F(DocumentsTest, OpenResultsGiveTheirTextsAndKeepTheRecentList)
{
    DocDialog& d = StartWhiteboard();
    const fs::path broken = m_dir / "save" / "broken.slw";
    std::ofstream(broken) << "not a package";
    // The folder, one slash and (259 - folder length - 1) 'l' characters add up to exactly 259.
    std::wstring longPath = Wide(m_dir / "save") + L"/" + std::wstring(259 - Wide(m_dir / "save").size() - 1, L'l');
    ASSERT_EQ(longPath.size(), 259u);
    struct Case {
        std::wstring path;
        const wchar_t* text;
    } cases[] = {
        {Wide(broken), L"Cannot open the selected file."},
        {Wide(m_dir / "save" / "missing.slw"), L"Cannot open the selected file."},
        {longPath, L"Specified file not found."},
    };
    // Each failure shows exactly one box and drops its path from the top of the recent list. The
    // document stays a fresh single page with no path and type -1, and both flags end cleared.
    for (const Case& c : cases) {
        m_recent.Add(c.path.c_str());
        wt::ClearMessageBoxLog();
        d.OpenDocument(c.path.c_str());
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1u) << c.path;
        EXPECT_EQ(texts[0].rfind(c.text, 0), 0u) << texts[0];
        EXPECT_NE(m_recent.GetAt(0).Str(), c.path) << "the entry leaves the recent list";
        EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_pages.GetPageCount(), 1);
        EXPECT_TRUE(d.m_dlgWhiteboardCanvas.m_documentPath.IsEmpty());
        EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_documentType, -1);
        EXPECT_EQ(d.m_bDialogRunning, 0);
        EXPECT_FALSE(d.m_bToolWindowsDisabled);
    }
}

TEST_F(DocumentsTest, SaveAfterAFailedLoadMakesANewFileAndLeavesTheUnreadableOneAlone)
{
    DocDialog& d = StartWhiteboard();
    const fs::path broken = m_dir / "save" / "broken.slw";
    std::ofstream(broken) << "not a package";
    // The pushed answer closes the "cannot open" box.
    wt::PushMessageBoxAnswer(IDOK);
    d.OpenDocument(Wide(broken).c_str());
    m_settings.SaveInputSetting = 0;
    d.m_dlgWhiteboardCanvas.m_contentModified = 1;
    wt::PushFileDialogScript({{Step::Ok, L""}});
    // After the failed load, Save asks for a new file and writes 0001.slw. The unreadable file
    // keeps its bytes and m_documentModified drops to 0.
    EXPECT_TRUE(d.SaveToFile(2, 53));
    EXPECT_EQ(wt::FileDialogLog().size(), 1u) << "Save asks for a new file";
    std::ifstream in(broken);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "not a package");
    EXPECT_TRUE(fs::exists(m_dir / "save" / "0001.slw"));
    EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_documentModified, 0);
    // The saved document opens again and is then written back in place without a dialog.
    d.OpenDocument(Wide(m_dir / "save" / "0001.slw").c_str());
    EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_documentType, 4);
    EXPECT_EQ(m_recent.GetAt(0).Str(), Wide(m_dir / "save" / "0001.slw"));
    wt::ClearFileDialogScripts();
    const size_t dialogs = wt::FileDialogLog().size();
    EXPECT_TRUE(d.SaveToFile(2, 53));
    EXPECT_EQ(wt::FileDialogLog().size(), dialogs);
    EXPECT_FALSE(fs::exists(m_dir / "save" / "0002.slw"));
}

TEST_F(DocumentsTest, FirstOpenDialogStartsInTheWhiteboardFolderOnly)
{
    DocDialog& d = StartWhiteboard();
    wt::PushFileDialogScript({{Step::Cancel, L""}});
    // Both opens are cancelled. The first dialog starts in the whiteboard save folder titled
    // "Open", and m_bFirstOpen is 0 afterwards.
    d.OnOpenCommand();
    wt::PushFileDialogScript({{Step::Cancel, L""}});
    d.OnOpenCommand();
    const auto log = wt::FileDialogLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].folder, Wide(m_dir / "save"));
    EXPECT_EQ(log[0].title, L"Open");
    EXPECT_EQ(d.m_bFirstOpen, 0);
    EXPECT_FALSE(d.m_bToolWindowsDisabled);
}

// Passed to posix_spawn so the tool inherits the test's environment.
extern "C" char** environ;

// Runs the package tool and returns its exit status.
int RunPackageTool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    // The arguments are copied so that data() gives writable char pointers that stay alive until
    // the spawn. Returns -1 when the spawn fails or the tool does not exit normally.
    std::string program = SLWPKG_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DocumentsTest, PackagesTravelBetweenTheBoardAndThePackageTool)
{
    DocDialog& d = StartWhiteboard(3);
    CDIB picture;
    picture.Create(64, 48, 32);
    // The picture goes on page 1 of three, so the round trip must keep both the page count and the
    // graphic's page.
    d.m_dlgWhiteboardCanvas.InsertImage(1, &picture);
    m_settings.SaveFileTypeWhiteBoard = 4;
    ASSERT_TRUE(d.SaveToFile(2, 52));
    const fs::path saved = m_dir / "save" / "0001.slw";
    ASSERT_TRUE(fs::exists(saved));
    const fs::path converted = m_dir / "converted.slw";
    ASSERT_EQ(RunPackageTool({"convert", saved.string(), converted.string()}), 0);
    d.NewDocument();
    d.OpenDocument(PathToWide(converted).c_str());
    EXPECT_TRUE(BoxTexts().empty());
    CDlgCanvas& c = d.m_dlgWhiteboardCanvas;
    ASSERT_EQ(c.m_pages.GetPageCount(), 3);
    EXPECT_EQ(c.m_pages.GetPage(1)->GetGraphicCount(), 1);
    EXPECT_EQ(c.m_documentType, 4);
    CString title;
    d.m_dlgWhiteboard.GetWindowText(title);
    // The title is taken from the file name without its extension.
    EXPECT_EQ(title.Str(), L"converted");
}

// ---- tool windows around screen pictures ----------------------------------------------------------------------

TEST_F(DocumentsTest, HideAndRestoreToolWindows)
{
    DocDialog& d = StartWhiteboard();
    d.m_dlgToolBox.ShowWindow(SW_SHOW);
    d.m_dlgTitleBar.ShowWindow(SW_SHOW);
    // The framed window with skip set: nothing hidden, no wait.
    d.m_nScreen = 2;
    CSLW300Dlg::ToolWindowState state;
    state.toolBox = 7;
    uint64_t before = platform::clock::NowMs();
    d.HideToolWindows(&d.m_dlgWhiteboardCanvas, 1, 1, &state, 1);
    EXPECT_EQ(platform::clock::NowMs(), before);
    EXPECT_EQ(state.toolBox, 0) << "the record is cleared even when nothing is hidden";
    EXPECT_TRUE(d.m_dlgToolBox.IsWindowVisible());
    // The full screen: hidden with their record, then back.
    d.m_nScreen = 1;
    before = platform::clock::NowMs();
    d.HideToolWindows(&d.m_dlgWhiteboardCanvas, 1, 1, &state, 1);
    // On the full screen, hiding waits at least 100 ms and records 1 for each window it hid.
    EXPECT_GE(platform::clock::NowMs() - before, 100u);
    EXPECT_EQ(state.toolBox, 1);
    EXPECT_EQ(state.titleBar, 1);
    EXPECT_FALSE(d.m_dlgToolBox.IsWindowVisible());
    EXPECT_FALSE(d.m_dlgTitleBar.IsWindowVisible());
    d.RestoreToolWindows(&d.m_dlgWhiteboardCanvas, &state, 1);
    EXPECT_TRUE(d.m_dlgToolBox.IsWindowVisible());
    EXPECT_TRUE(d.m_dlgTitleBar.IsWindowVisible());
    // A tool box hidden before stays hidden.
    d.m_dlgToolBox.ShowWindow(SW_HIDE);
    // A tool box already hidden is recorded as 0, so the restore leaves it hidden.
    d.HideToolWindows(&d.m_dlgWhiteboardCanvas, 0, 0, &state, 1);
    EXPECT_EQ(state.toolBox, 0);
    d.RestoreToolWindows(&d.m_dlgWhiteboardCanvas, &state, 1);
    EXPECT_FALSE(d.m_dlgToolBox.IsWindowVisible());
}

TEST_F(DocumentsTest, SnapshotRestoresTheToolWindowsAndTheOwnPointers)
{
    DocDialog& d = StartWhiteboard();
    d.m_dlgToolBox.ShowWindow(SW_SHOW);
    CDIB background, current;
    // Both bitmaps get pixels, the background is as wide as the page, and the tool box is visible
    // again afterwards.
    d.TakePageSnapshot(2, &background, &current, 1, 1, 1, 0, nullptr);
    EXPECT_TRUE(background.m_pBits);
    EXPECT_TRUE(current.m_pBits);
    EXPECT_EQ(background.m_nWidth, d.m_dlgWhiteboardCanvas.m_pageWidth);
    EXPECT_TRUE(d.m_dlgToolBox.IsWindowVisible());
}

// ---- undo relay ----------------------------------------------------------------------------------------------

TEST_F(DocumentsTest, UndoAndRedoOfAPictureAndOfAnEmptyHistory)
{
    DocDialog& d = StartWhiteboard();
    CDlgCanvas& c = d.m_dlgWhiteboardCanvas;
    // An empty history changes no graphics but still sets m_rerender to 1.
    d.Undo();
    EXPECT_EQ(c.m_pages.GetCurrentPage()->GetGraphicCount(), 0) << "an empty history changes nothing";
    EXPECT_EQ(c.m_rerender, 1);
    CDIB picture;
    picture.Create(40, 30, 32);
    ASSERT_TRUE(c.InsertImage(0, &picture));
    ASSERT_EQ(c.m_pages.GetCurrentPage()->GetGraphicCount(), 1);
    d.Undo();
    EXPECT_EQ(c.m_pages.GetCurrentPage()->GetGraphicCount(), 0);
    EXPECT_TRUE(c.CanRedo());
    d.Redo();
    EXPECT_EQ(c.m_pages.GetCurrentPage()->GetGraphicCount(), 1);
    // The camera canvas takes the relay while it is the active canvas.
    d.m_nActiveCanvas = 1;
    d.Undo();
    EXPECT_EQ(c.m_pages.GetCurrentPage()->GetGraphicCount(), 1);
    d.m_nActiveCanvas = 0;
}

TEST_F(DocumentsTest, UndoWhileErasingClosesTheEraseAsOneStepAndUndoesExactlyThat)
{
    DocDialog& d = StartWhiteboard();
    CDlgCanvas& c = d.m_dlgWhiteboardCanvas;
    CSLWPage* page = c.m_pages.GetCurrentPage();
    for (int s = 0; s < 2; ++s) {
        // Two 40-point strokes, 10 px apart, run along y = 200 and y = 500 from x = 100 to 490.
        // They are added with FALSE, so neither becomes an undo step.
        CSLWGraphic* stroke = CSLWGraphic::CreateForType(1);
        for (int i = 0; i < 40; ++i)
            stroke->m_points.emplace_back(100.0f + i * 10, 200.0f + s * 300);
        stroke->m_nStrokeWidth = 6;
        stroke->SetRegular(TRUE);
        page->AddGraphic(stroke, FALSE);
    }
    c.RenderObjects();
    // The eraser is still down on the second stroke when undo comes.
    c.m_erasingDevice = 0;
    ASSERT_TRUE(c.EraseAt(POINT{300, 500}, 60));
    const int afterErase = page->GetGraphicCount();
    // Undo first ends the erase, setting the device to -1, then undoes it as one step, restoring
    // both strokes whole. Nothing is left to undo afterwards.
    d.Undo();
    EXPECT_EQ(c.m_erasingDevice, -1);
    EXPECT_EQ(page->GetGraphicCount(), 2) << "the erase came back whole (" << afterErase << " pieces before)";
    EXPECT_FALSE(c.CanUndo()) << "the strokes themselves were never an undo step";
    EXPECT_TRUE(c.CanRedo());
}

// ---- questions and check messages -----------------------------------------------------------------------------

TEST_F(DocumentsTest, ClearScreenAnswers)
{
    struct Case {
        const char* name;
        INT_PTR answer;
        bool cleared;
        bool notice;
    } cases[] = {
        {"question switched off", 0, true, true},
        {"yes", IDYES, true, false},
        {"no", IDNO, false, false},
        {"dialog failed", -1, false, false},
    };
    DocDialog& d = StartWhiteboard();
    CDlgCanvas& c = d.m_dlgWhiteboardCanvas;
    for (const Case& k : cases) {
        CDIB picture;
        picture.Create(20, 20, 32);
        // Each case adds a picture first, so "cleared" means the page went from at least one
        // graphic to none.
        c.InsertImage(c.m_pages.m_nCurrent, &picture);
        const int before = c.m_pages.GetCurrentPage()->GetGraphicCount();
        d.notices.clear();
        d.checkAnswer = k.answer;
        d.AskClearScreen();
        EXPECT_EQ(c.m_pages.GetCurrentPage()->GetGraphicCount() == 0, k.cleared) << k.name << " " << before;
        EXPECT_EQ(!d.notices.empty(), k.notice) << k.name;
        EXPECT_EQ(d.m_bStrokeInputBlocked, 0) << k.name;
        EXPECT_EQ(d.m_bDialogRunning, 0) << k.name;
    }
    EXPECT_EQ(d.checkKinds.size(), 4u);
    // The automatic question with AutoClearScreen 0 shows nothing and clears nothing.
    m_settings.AutoClearScreen = 0;
    d.checkKinds.clear();
    d.AskAutoClearScreen();
    EXPECT_TRUE(d.checkKinds.empty());
}

// A device picking a right click gets back the tool the pick put aside, from either question, whatever it answers.
TEST_F(DocumentsTest, ClearScreenQuestionsGiveAPickingDeviceItsToolBack)
{
    DocDialog& d = StartWhiteboard();
    d.EnsureMouseDevice();
    CShellDeviceInfo& r = *d.m_arrDevices[0];
    const _PEN_INFO highlighter{1, 0x80FFFF00, 0, 20};
    const _PEN_INFO eraser{9, 0xFF000000, 0, 35};
    m_settings.AutoClearScreen = 1;
    for (bool automatic : {false, true}) {
        for (INT_PTR answer : {IDYES, IDNO}) {
            SCOPED_TRACE(std::string(automatic ? "automatic " : "command ") + (answer == IDYES ? "yes" : "no"));
            // The pick's saved tool and the device's own saved tool differ, so the check can tell
            // which one came back.
            d.m_penPickSaved = highlighter; // what the pick put aside
            r.m_penSaved = eraser;          // the device's own saved tool, another one
            r.m_penCurrent = _PEN_INFO{10, 0, 0, 24};
            d.checkAnswer = answer;
            automatic ? d.AskAutoClearScreen() : d.AskClearScreen();
            EXPECT_EQ(r.m_penCurrent.nKind, highlighter.nKind);
            EXPECT_EQ(r.m_penCurrent.crColor, highlighter.crColor);
            EXPECT_EQ(r.m_penCurrent.nWidth, highlighter.nWidth);
        }
    }
}

TEST_F(DocumentsTest, CheckMessageIsRefusedWhileTheToolWindowsAreDisabled)
{
    DocDialog& d = StartWhiteboard();
    // While the tool windows are disabled, ShowCheckMessage returns IDCANCEL without running the
    // dialog.
    d.EnableToolWindows(FALSE, TRUE);
    EXPECT_FALSE(d.m_dlgToolBox.IsWindowEnabled());
    EXPECT_EQ(d.ShowCheckMessage(&d.m_dlgToolBox, 3, L"done"), IDCANCEL);
    EXPECT_TRUE(d.checkKinds.empty());
    d.EnableToolWindows(TRUE, TRUE);
    d.checkAnswer = IDOK;
    EXPECT_EQ(d.ShowCheckMessage(&d.m_dlgToolBox, 3, L"done"), IDOK);
    EXPECT_EQ(d.checkKinds.size(), 1u);
    // After a check message that did run, the tool box and the main dialog are enabled and strokes
    // are unblocked.
    EXPECT_TRUE(d.m_dlgToolBox.IsWindowEnabled());
    EXPECT_TRUE(d.IsWindowEnabled());
    EXPECT_EQ(d.m_bStrokeInputBlocked, 0);
}

TEST_F(DocumentsTest, MessageBoxDisablesTheToolWindowsForItsTime)
{
    DocDialog& d = StartWhiteboard();
    BOOL enabledInside = TRUE;
    wt::SetMessageBoxResponder([&](const wt::MessageBoxRecord&) {
        // The responder records the tool box state while the box is open.
        enabledInside = d.m_dlgToolBox.IsWindowEnabled();
        return IDOK;
    });
    d.MessageBox(L"note", MB_OK);
    // The responder is cleared so later tests get the default answers.
    wt::SetMessageBoxResponder(nullptr);
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(d.m_dlgToolBox.IsWindowEnabled());
    EXPECT_FALSE(d.m_bToolWindowsDisabled);
}

// ---- captures ------------------------------------------------------------------------------------------------

TEST_F(DocumentsTest, CapturedPagesGoAfterTheCurrentPageInTheWhiteboardElseAtTheEnd)
{
    DocDialog& d = StartWhiteboard(3);
    CDlgCanvas& c = d.m_dlgWhiteboardCanvas;
    // With page 0 current, the capture is inserted at index 1 and page 0 stays current.
    c.SwitchPage(0);
    CDIB picture;
    picture.Create(64, 48, 32);
    d.AddCapturedPage(picture);
    ASSERT_EQ(c.m_pages.GetPageCount(), 4);
    EXPECT_EQ(c.m_pages.m_nCurrent, 0) << "the current page stays";
    EXPECT_EQ(c.m_pages.GetPage(1)->GetGraphicCount(), 1);
    EXPECT_EQ(c.m_documentModified, 1);
    d.EnterAnnotationMode(0, 0);
    // In annotation mode the capture is appended, so it lands at index 4 of 5.
    d.AddCapturedPage(picture);
    ASSERT_EQ(c.m_pages.GetPageCount(), 5);
    EXPECT_EQ(c.m_pages.GetPage(4)->GetGraphicCount(), 1);
}

TEST_F(DocumentsTest, PartialCaptureOnTheDesktopCropsTheFramesInterior)
{
    DocDialog& d = StartWhiteboard(2);
    d.EnterAnnotationMode(0, 0);
    COMMAND_DATA start{133, 0, 0};
    // Command 133 starts the capture; m_bDialogRunning and m_bToolWindowsDisabled stay 1 until it
    // ends.
    d.PartialCapture(&start);
    EXPECT_EQ(d.m_bDialogRunning, 1);
    EXPECT_EQ(d.m_bToolWindowsDisabled, 1);
    d.m_dlgCaptureRange.m_rcCapture = RECT{100, 50, 500, 450};
    // Command 134 with 1 in the second field takes the capture, which becomes a new last page.
    // Afterwards every flag is 0 and notice 54 is the last recorded.
    COMMAND_DATA take{134, 1, 0};
    d.PartialCapture(&take);
    CDlgCanvas& c = d.m_dlgWhiteboardCanvas;
    ASSERT_EQ(c.m_pages.GetPageCount(), 3);
    CSLWPage* page = c.m_pages.GetPage(2);
    ASSERT_EQ(page->GetGraphicCount(), 1);
    EXPECT_EQ(d.m_bDialogRunning, 0);
    EXPECT_EQ(d.m_bFileOperation, 0);
    EXPECT_EQ(d.m_bToolWindowsDisabled, 0);
    ASSERT_FALSE(d.notices.empty());
    EXPECT_EQ(d.notices.back(), 54) << "the capture-complete notice comes last";
    // A cancel adds no page but counts the use.
    d.usage.clear();
    d.PartialCapture(&start);
    // 134 with 0 in the second field cancels: no page is added, but the use is counted once.
    COMMAND_DATA cancel{134, 0, 0};
    d.PartialCapture(&cancel);
    EXPECT_EQ(c.m_pages.GetPageCount(), 3);
    EXPECT_EQ(d.usage, std::vector<std::wstring>{L"Func_Partial_Capture=1"});
}

TEST_F(DocumentsTest, PartialCaptureWithoutAPageAreaAddsNoPage)
{
    DocDialog& d = StartWhiteboard();
    d.EnterWhiteboardMode(0, 1, 0, 0);
    ASSERT_EQ(d.m_nScreen, 2);
    COMMAND_DATA start{133, 0, 0};
    d.PartialCapture(&start);
    // With the window minimised the page area is empty, so the crop is empty and no page is added.
    d.m_dlgWhiteboard.ShowWindow(SW_MINIMIZE);
    COMMAND_DATA take{134, 1, 0};
    d.PartialCapture(&take);
    EXPECT_EQ(d.m_dlgWhiteboardCanvas.m_pages.GetPageCount(), 1);
    EXPECT_EQ(d.m_bDialogRunning, 0);
}

// ---- printing ------------------------------------------------------------------------------------------------

TEST_F(DocumentsTest, PrintCommandPrintsTheChosenPagesAndRestoresTheWindows)
{
    const fs::path output = m_dir / "printed.pdf";
    ::setenv("SLW_PRINT_TO_FILE", output.c_str(), 1);
    DocDialog& d = StartWhiteboard(3);
    d.m_dlgToolBox.ShowWindow(SW_SHOW);
    wt::PushPrintSheetScript({-1, L"3,1", 0, 0, IDOK});
    d.OnPrintCommand(nullptr);
    ::unsetenv("SLW_PRINT_TO_FILE");
    EXPECT_TRUE(fs::exists(output));
    EXPECT_GT(fs::file_size(output), 0u);
    EXPECT_EQ(d.m_bDialogRunning, 0);
    EXPECT_EQ(d.m_bFileOperation, 0);
    // The tool box is shown again and no message box appeared at any step.
    EXPECT_TRUE(d.m_dlgToolBox.IsWindowVisible());
    EXPECT_TRUE(wt::MessageBoxLog().empty()) << "no message box anywhere in printing";
    // Without a printer nothing is printed and nothing breaks.
    ::setenv("SLW_PRINT_TO_FILE", "", 1);
    wt::PushPrintSheetScript({-1, L"", 0, 0, IDCANCEL});
    d.OnPrintCommand(&d.m_dlgToolBox);
    ::unsetenv("SLW_PRINT_TO_FILE");
    EXPECT_EQ(d.m_bDialogRunning, 0);
}

}  // namespace
