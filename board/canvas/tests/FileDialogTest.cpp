// The Save As and Open dialogs as the file commands set them up: the hook keeps the offered number current over
// folder and type changes and writes the path typed; the first Open dialog starts in the whiteboard folder.
#include <filesystem>

#include "board/canvas/tests/CanvasFixture.h"
#include "board/panels/FileDialogHook.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"

namespace fs = std::filesystem;
using namespace slwtest;
namespace wt = platform::window::testing;
using Step = wt::FileDialogStep;

namespace {

// JPEG, Bitmap, PNG, PDF, native, IWB: filter index = type + 1.
const wchar_t kFullList[] = L"JPEG (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0Bitmap (*.bmp)\0*.bmp\0PNG (*.png)\0*.png\0"
                            L"PDF File (*.pdf)\0*.pdf\0Slatewise (*.slw)\0*.slw\0Interactive Whiteboard (*.iwb)\0"
                            L"*.iwb\0";

class FileDialogTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // The dialog scripts are shared between tests. Clearing them here and in TearDown keeps
        // leftover steps from driving another test's dialog.
        wt::ClearFileDialogScripts();
        // Folder a holds 0001.png, 0002-001.png and 0001.pdf; folder b holds only 0001.png. The
        // cases below expect 0002 as the PDF offer in a and 0002 as the offer in b.
        for (const char* name : {"0001.png", "0002-001.png", "0001.pdf", "notes.txt"})
            WriteFile(m_folder.path() / "a" / name, "x");
        fs::create_directories(m_folder.path() / "b");
        WriteFile(m_folder.path() / "b" / "0001.png", "x");
    }
    void TearDown() override
    {
        wt::ClearFileDialogScripts();
        CanvasTest::TearDown();
    }
    // The trailing slash lets a file name be appended directly.
    std::wstring Folder(const char* name) const { return PathToWide(m_folder.path() / name) + L"/"; }

    // Runs the Save As dialog as the save command does and returns what the file buffer then holds ("" when
    // cancelled) and the hook's state.
    std::wstring SaveAs(int type, const std::wstring& proposed, const std::wstring& typeTag,
                        const std::vector<Step>& steps)
    {
        // The hook reads and updates this one shared state; resetting it on each run keeps one
        // case's offer or tag from leaking into the next.
        SaveAsHookState& state = GetSaveAsHookState();
        state = SaveAsHookState{};
        state.proposedName = proposed.c_str();
        state.typeTagName = typeTag.c_str();
        wchar_t buffer[260] = {};
        const std::wstring initial = Folder("a") + proposed;
        // Copying at most 259 characters leaves the buffer's last element as the terminating zero.
        std::wcsncpy(buffer, initial.c_str(), 259);
        const std::wstring folder = Folder("a");
        OPENFILENAMEW ofn;
        // The filter index is type + 1, following the order of kFullList.
        PrepareSaveAsDialog(ofn, nullptr, kFullList, type + 1, folder.c_str(), buffer, L"Save As");
        wt::PushFileDialogScript(steps);
        m_shown.clear();
        // A false return, as on cancel, gives the empty string the cases expect.
        return GetSaveFileNameW(&ofn) ? std::wstring(buffer) : std::wstring();
    }

    TempFolder m_folder;
    std::vector<std::wstring> m_shown;
};

}  // namespace

TEST_F(FileDialogTest, FileTypesOfTheFilterLists)
{
    const struct {
        int index;
        BOOL exportList;
        int type;
    } cases[] = {{1, FALSE, 0}, {4, FALSE, 3}, {6, FALSE, 5}, {1, TRUE, 4}, {2, TRUE, 3},
                 {3, TRUE, 5},  {4, TRUE, 7},  {9, TRUE, 4}};
    // In the export list, indexes 1, 2, 3 and 4 give types 4, 3, 5 and 7. Index 9, past the end of
    // the list, gives 4, the same as index 1.
    for (const auto& c : cases)
        EXPECT_EQ(FilterIndexToFileType(c.index, c.exportList), c.type) << c.index << " " << c.exportList;
    // Only types 0, 1 and 2 (JPEG, bitmap and PNG) count as picture types.
    for (int type = 0; type < 8; ++type)
        EXPECT_EQ(IsImageFileType(type), type <= 2 ? TRUE : FALSE) << type;
}

TEST_F(FileDialogTest, SaveAsHookKeepsTheOfferedNumberCurrent)
{
    const std::wstring a = Folder("a");
    const std::wstring b = Folder("b");
    const struct {
        const char* what;
        int type;
        std::wstring proposed;
        std::wstring typeTag;
        std::vector<Step> steps;
        std::wstring result;
        std::wstring proposedAfter;
        std::wstring tagAfter;
    } cases[] = {
        {"keep the offer", 2, L"0003", L"", {{Step::Ok}}, a + L"0003", L"0003", L""},
        {"offer follows the type", 2, L"0003", L"", {{Step::Type, L"", 4}, {Step::Png, PathToWide(fs::path(SLW_TEST_OUTPUT_DIR) / "save-as.png")}, {Step::Ok}}, a + L"0002.pdf", L"0002", L""},
        {"typed name keeps its stem", 2, L"0003", L"", {{Step::Name, L"lesson.png"}, {Step::Type, L"", 4}, {Step::Ok}},
         a + L"lesson.pdf", L"0003", L""},
        {"another folder, its first free number", 2, L"0003", L"", {{Step::Folder, b}, {Step::Ok}}, b + L"0002", L"0002",
         L""},
        {"empty box in the same folder", 2, L"0003", L"", {{Step::Name, L""}, {Step::Folder, a}, {Step::Ok}},
         a + L"0003", L"0003", L""},
        {"type tag", 4, L"", L"SLW", {{Step::Name, L"SLW.slw"}, {Step::Type, L"", 4}, {Step::Ok}}, a + L"SLW.slw", L"",
         L"PDF"},
        {"type tag twice", 4, L"", L"SLW",
         {{Step::Name, L"SLW.slw"}, {Step::Type, L"", 4}, {Step::Type, L"", 3}, {Step::Ok}}, a + L"SLW.png", L"", L""},
        {"typed path", 2, L"0003", L"", {{Step::Name, L"abc"}, {Step::Ok}}, a + L"abc", L"0003", L""},
        {"cancelled", 2, L"0003", L"", {{Step::Cancel}}, L"", L"0003", L""},
    };
    // Each case runs a fresh dialog; proposedAfter and tagAfter are the hook state once it closes.
    // Switching to filter 4 (PDF) in a replaces the offer 0003 with 0002, because 0001.pdf is
    // taken there. A typed stem such as lesson keeps its name and only swaps its extension.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SaveAs(c.type, c.proposed, c.typeTag, c.steps), c.result);
        const SaveAsHookState& state = GetSaveAsHookState();
        EXPECT_EQ(std::wstring(state.proposedName.GetString()), c.proposedAfter);
        EXPECT_EQ(std::wstring(state.typeTagName.GetString()), c.tagAfter);
    }
    ASSERT_FALSE(wt::FileDialogLog().empty());
    // The first logged dialog carries the title that was passed to PrepareSaveAsDialog.
    EXPECT_EQ(wt::FileDialogLog()[0].title, L"Save As");
}

TEST_F(FileDialogTest, OpenDialogListsByPatternAndStartsInTheWhiteboardFolderOnlyTheFirstTime)
{
    int firstOpen = 1;
    const CString whiteboard(PathToWide(m_folder.path() / "a").c_str());
    // The first call returns the whiteboard folder with a trailing slash and clears the flag;
    // every later call returns an empty string.
    EXPECT_EQ(OpenDialogInitialFolder(whiteboard, firstOpen), whiteboard + L"/");
    EXPECT_EQ(firstOpen, 0);
    EXPECT_TRUE(OpenDialogInitialFolder(whiteboard, firstOpen).IsEmpty());

    const wchar_t filter[] = L"PNG (*.png)\0*.png\0";
    wchar_t buffer[260];
    OPENFILENAMEW ofn;
    const std::wstring folder = Folder("a");
    PrepareOpenDialog(ofn, nullptr, filter, buffer, folder.c_str(), L"Open");
    // A file that does not exist is refused; an existing one is taken.
    wt::PushFileDialogScript({{Step::Name, L"missing.png"}, {Step::Ok}, {Step::Name, L"0001.png"}, {Step::Ok}});
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::wstring(buffer), folder + L"0001.png");
    // No start folder is given this time, and a cancel makes GetOpenFileNameW return false.
    PrepareOpenDialog(ofn, nullptr, filter, buffer, nullptr, L"Open");
    wt::PushFileDialogScript({{Step::Cancel}});
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
}
