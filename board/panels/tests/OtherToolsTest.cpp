// Other tools panel: its grid and captions per layout, the recent-files menu and what its items open.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "board/panels/DlgOtherTools.h"
#include "board/panels/tests/PanelFixture.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "board/services/RegistryAccess.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/Menu.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// Each test gets its own temporary folder for the user and machine registries, set through
// environment variables. The recent-files manager is created only after they are set, so anything
// it stores lands in that folder.
class OtherToolsTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        ::setenv("SLW_REGISTRY_DIR", (folder_.path() / "config").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (folder_.path() / "machine").c_str(), 1);
        // The recent-files manager is built on the fixture's settings object, which outlives it
        // because members are destroyed in reverse order.
        recent_ = std::make_unique<CMgrRecentData>(&settings_);
    }
    void TearDown() override
    {
        // The panel is destroyed before the base fixture's own teardown runs.
        panel_.reset();
        PanelTest::TearDown();
    }
    // Replaces any earlier panel, destroying it, so references from an earlier Open must not be
    // used afterwards. The manager pointers are set before Create and the main dialog is installed
    // right after. The layout is applied only once the panel is at (100,100), the origin every
    // expected position below is measured from.
    CDlgOtherTools& Open(int layout, int size = 1)
    {
        panel_ = std::make_unique<CDlgOtherTools>();
        panel_->m_pRecent = recent_.get();
        panel_->m_pSettings = &settings_;
        EXPECT_TRUE(panel_->Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(*panel_);
        panel_->m_nLayout = layout;
        panel_->m_nSize = size;
        panel_->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        panel_->ApplyLayout();
        panel_->ShowWindow(SW_SHOWNOACTIVATE);
        PumpMessages();
        return *panel_;
    }
    // A file of that name in the test folder; its full path.
    CString MakeFile(const std::string& name, bool create = true)
    {
        const std::filesystem::path path = folder_.path() / name;
        // With create false only the path is built, giving a file that does not exist for the
        // missing-file case.
        if (create)
            std::ofstream(path) << "x";
        return CString(PathToWide(path).c_str());
    }
    // Copies the list into plain wide strings so it compares directly against a vector of expected
    // paths.
    std::vector<std::wstring> Listed() const
    {
        std::vector<std::wstring> out;
        for (const CString& f : recent_->Files)
            out.push_back(f.Str());
        return out;
    }

    TempFolder folder_;
    CMgrSettingData settings_;
    std::unique_ptr<CMgrRecentData> recent_;
    std::unique_ptr<CDlgOtherTools> panel_;
};

TEST_F(OtherToolsTest, GridAndCaptionBoxesPerLayout)
{
    struct Case {
        int layout;
        int id;
        bool present;
        int column, row;
    };
    // Layout 0 has New and Paste but not Save or Help. Layout 1 adds a fourth row with Save and
    // Capture. Layout 2 puts Export, Settings and Help in the grid and drops Recent Files, New,
    // Open and Paste. Column and row are checked only where the cell exists.
    const Case cases[] = {
        {0, CDlgOtherTools::kNew, true, 0, 0},        {0, CDlgOtherTools::kPaste, true, 3, 2},
        {0, CDlgOtherTools::kSave, false, 0, 0},      {0, CDlgOtherTools::kHelp, false, 0, 0},
        {1, CDlgOtherTools::kSave, true, 0, 3},       {1, CDlgOtherTools::kCapture, true, 2, 3},
        {2, CDlgOtherTools::kExport, true, 0, 0},     {2, CDlgOtherTools::kSettings, true, 0, 1},
        {2, CDlgOtherTools::kHelp, true, 3, 2},       {2, CDlgOtherTools::kRecentFiles, false, 0, 0},
        {2, CDlgOtherTools::kNew, false, 0, 0},       {2, CDlgOtherTools::kOpen, false, 0, 0},
        {2, CDlgOtherTools::kPaste, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " id " << c.id);
        int column = -1;
        int row = -1;
        EXPECT_EQ(CDlgOtherTools::GridCell(c.layout, c.id, &column, &row), c.present ? TRUE : FALSE);
        if (c.present) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, c.row);
        }
    }
    // Caption boxes: x per column, y per row, for both sizes.
    const int xs[2][4] = {{14, 109, 226, 321}, {18, 115, 240, 337}};
    const int ys[2][4] = {{72, 143, 214, 285}, {91, 175, 259, 343}};
    for (int size = 0; size < 2; ++size)
        for (int i = 0; i < 4; ++i) {
            const RECT box = CDlgOtherTools::CaptionBox(size, i, i);
            EXPECT_EQ(box.left, xs[size][i]);
            EXPECT_EQ(box.top, ys[size][i]);
            EXPECT_EQ(box.right - box.left, 88);
            EXPECT_EQ(box.bottom - box.top, size == 0 ? 25 : 26);
        }
    // The buttons stand on the grid of the program's icons.
    CDlgOtherTools& p = Open(1, 0);
    // Button i is expected at grid point (i,i). Each icon sits 28 pixels right of its caption box
    // and 32 above it: 42 - 28 = 14 and 40 + 32 = 72 match the size-0 caption box of cell (0,0).
    const POINT icons[] = {{42, 40}, {137, 111}, {254, 182}, {349, 253}};
    const int ids[] = {CDlgOtherTools::kNew, CDlgOtherTools::kPrint, CDlgOtherTools::kKeyboard, 0};
    for (int i = 0; i < 3; ++i) {
        CToolBoxButton* button = p.FindButton(ids[i]);
        ASSERT_NE(button, nullptr);
        RECT rc;
        button->GetWindowRect(&rc);
        EXPECT_EQ(rc.left - 100, icons[i].x);
        EXPECT_EQ(rc.top - 100, icons[i].y);
    }
    EXPECT_NE(p.FindButton(CDlgOtherTools::kCapture), nullptr);
}

// Counts dark (caption-coloured) and grey pixels in a caption box of the panel at (100, 100).
struct Ink {
    int dark = 0;
    int grey = 0;
};
Ink InkIn(const RECT& box)
{
    Ink ink;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const uint32_t px = platform::screen::GetPixel(100 + x, 100 + y);
            const int r = (px >> 16) & 0xFF;
            const int g = (px >> 8) & 0xFF;
            const int b = px & 0xFF;
            // Dark means every channel is below 0x40. Grey means equal channels between 0x98 and
            // 0xB0, so tinted pixels count as neither.
            if (r < 0x40 && g < 0x40 && b < 0x40)
                ++ink.dark;
            else if (r == g && g == b && r >= 0x98 && r <= 0xB0)
                ++ink.grey;
        }
    return ink;
}

TEST_F(OtherToolsTest, CaptionsFollowTheLayoutAndDisabledOnesAreGrey)
{
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    {
        // Each block's reference is scoped so it is gone before the next Open replaces the panel
        // it refers to.
        CDlgOtherTools& p = Open(0, 1);
        p.m_bPasteDisabled = 1;
        p.RedrawLayer();
        PumpMessages();
        TempFolder keep;
        ASSERT_TRUE(platform::screen::WritePng(keep.path() / "o.png"));
        if (const char* k = std::getenv("SLW_KEEP_PANEL_PNG"))
            std::filesystem::copy_file(keep.path() / "o.png", std::string(k) + "-othertools0.png",
                                       std::filesystem::copy_options::overwrite_existing);
        // At size 1, cell (3,2) is Paste in layout 0. While disabled it must show grey and no dark
        // ink, while Recent Files at (1,2) stays dark.
        const Ink paste = InkIn(CDlgOtherTools::CaptionBox(1, 3, 2));
        EXPECT_EQ(paste.dark, 0);
        EXPECT_GT(paste.grey, 10) << "Paste is grey while disabled";
        const Ink recent = InkIn(CDlgOtherTools::CaptionBox(1, 1, 2));
        EXPECT_GT(recent.dark, 10);
    }
    {
        CDlgOtherTools& p = Open(2, 1);
        p.m_bHelpDisabled = 0;
        p.RedrawLayer();
        PumpMessages();
        TempFolder keep;
        ASSERT_TRUE(platform::screen::WritePng(keep.path() / "o.png"));
        if (const char* k = std::getenv("SLW_KEEP_PANEL_PNG"))
            std::filesystem::copy_file(keep.path() / "o.png", std::string(k) + "-othertools2.png",
                                       std::filesystem::copy_options::overwrite_existing);
        // In layout 2 the same cell holds Help, enabled here. Cells (1,2) and (0,2) are empty, and
        // Export takes (0,0).
        EXPECT_GT(InkIn(CDlgOtherTools::CaptionBox(1, 3, 2)).dark, 10) << "Help where Paste was";
        EXPECT_EQ(InkIn(CDlgOtherTools::CaptionBox(1, 1, 2)).dark, 0) << "no Recent Files caption";
        EXPECT_EQ(InkIn(CDlgOtherTools::CaptionBox(1, 0, 2)).dark, 0) << "nothing under the empty cell";
        EXPECT_GT(InkIn(CDlgOtherTools::CaptionBox(1, 0, 0)).dark, 10) << "Export first";
    }
}

TEST_F(OtherToolsTest, RecentMenuListsTheFiles)
{
    CDlgOtherTools& p = Open(0);
    struct Case {
        const char* name;
        std::vector<std::wstring> files;
        std::vector<std::pair<UINT, std::wstring>> items;
    };
    // With no files the menu is "(None)", a separator and Clear History. File items get 32775 plus
    // their index. The empty path gets no item, so 32777 is skipped. Only the file name after "/"
    // or "\" is shown. Names over 20 characters keep 17 and end in "...": the 25-character name
    // becomes "abcdefghijklmnopq...", while "abcdefghijklmnop.slw", exactly 20, stays whole.
    const Case cases[] = {
        {"empty", {}, {{32773, L"(None)"}, {0, L""}, {32774, L"Clear History"}}},
        {"long, exact and empty paths",
         {L"/d/abcdefghijklmnopqrstu.slw", L"/d/abcdefghijklmnop.slw", L"", L"C:\\x\\y.avi"},
         {{32775, L"abcdefghijklmnopq..."},
          {32776, L"abcdefghijklmnop.slw"},
          {32778, L"y.avi"},
          {0, L""},
          {32774, L"Clear History"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recent_->Files.RemoveAll();
        for (const auto& f : c.files)
            recent_->Files.Add(CString(f.c_str()));
        platform::window::testing::ClearMenuLog();
        // Choice 0 makes the menu come back without a pick, so nothing is opened.
        platform::window::testing::PushMenuChoice(0);
        main_->m_calls.clear();
        COMMAND_DATA click{CDlgOtherTools::kRecentFiles, kCommandValueClick, 3};
        p.OnButtonCommand(&click);
        const auto log = platform::window::testing::MenuLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].owner, p.m_hWnd);
        EXPECT_EQ(log[0].items, c.items);
        // Clear History is greyed only while the list is empty.
        const UINT grey = c.files.empty() ? MF_GRAYED : 0;
        EXPECT_EQ(::GetMenuState(p.m_menuRecent, CDlgOtherTools::kMenuClearHistory, MF_BYCOMMAND) & MF_GRAYED, grey);
        // The calls were cleared before the click, so each click must close the quick toolbars
        // exactly once.
        EXPECT_EQ(main_->CountCalls("CloseQuickToolBars -1"), 1);
        RECT rc;
        p.FindButton(CDlgOtherTools::kRecentFiles)->GetWindowRect(&rc);
        // The menu opens at the button's top right corner in screen coordinates.
        EXPECT_EQ(log[0].pt.x, rc.right);
        EXPECT_EQ(log[0].pt.y, rc.top);
    }
}

TEST_F(OtherToolsTest, PicksOpenTheirFileOrReportAMissingOne)
{
    CDlgOtherTools& p = Open(0);
    const CString slw = MakeFile("lesson.slw");
    const CString avi = MakeFile("clip.AVI");
    const CString gone = MakeFile("gone.iwb", false);
    struct Case {
        const char* name;
        CString pick;
        int expectedKind;  // 0: none started
        std::vector<std::wstring> listAfter;
    };
    // A picked file that exists opens as kind 1 for .slw or kind 2 for the upper-case .AVI, and
    // moves to the front of the list. A missing one is dropped from the list, opens nothing and
    // gives one warning box owned by the panel.
    const Case cases[] = {
        {"native document", slw, 1, {slw.Str(), avi.Str(), gone.Str()}},
        {"video", avi, 2, {avi.Str(), slw.Str(), gone.Str()}},
        {"missing file", gone, 0, {slw.Str(), avi.Str()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recent_->Files.RemoveAll();
        for (const CString& f : {slw, avi, gone})
            recent_->Files.Add(f);
        main_->m_documents.clear();
        platform::window::testing::ClearMessageBoxLog();
        int index = 0;
        // Finds the pick's index in the list; every case's pick is one of the three files added
        // just above.
        while (recent_->Files[index] != c.pick)
            ++index;
        platform::window::testing::PushMenuChoice(CDlgOtherTools::kMenuFirstFile + index);
        // Goes through the panel's click message rather than OnButtonCommand, so the pick is
        // handled on the window's message path.
        p.SendMessage(CDlgOtherTools::WM_OTHERTOOLS_CLICK, CDlgOtherTools::kRecentFiles, 0);
        PumpMessages();
        EXPECT_EQ(Listed(), c.listAfter);
        const auto boxes = platform::window::testing::MessageBoxLog();
        if (c.expectedKind) {
            ASSERT_EQ(main_->m_documents.size(), 1u);
            EXPECT_EQ(main_->m_documents[0].path, c.pick.Str());
            EXPECT_EQ(main_->m_documents[0].kind, c.expectedKind);
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_TRUE(main_->m_documents.empty());
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, std::wstring(L"Specified file not found. Check that the file name and the "
                                                  L"location the file was saved are correct."));
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
            EXPECT_EQ(boxes[0].owner, p.m_hWnd);
        }
    }
}

TEST_F(OtherToolsTest, ClearHistoryStoresAnEmptyList)
{
    CDlgOtherTools& p = Open(0);
    // Add stores the list in the registry folder, which is why one entry can be read back before
    // clearing.
    recent_->Add(MakeFile("a.slw"));
    CStringArray before;
    ASSERT_TRUE(settings_.Registry->ReadRecentFiles(before));
    ASSERT_EQ(before.GetSize(), 1);
    platform::window::testing::PushMenuChoice(CDlgOtherTools::kMenuClearHistory);
    COMMAND_DATA click{CDlgOtherTools::kRecentFiles, kCommandValueClick, 0};
    p.OnButtonCommand(&click);
    PumpMessages();
    // Clearing must empty both the list in memory and the stored one.
    EXPECT_TRUE(recent_->Files.IsEmpty());
    CStringArray after;
    ASSERT_TRUE(settings_.Registry->ReadRecentFiles(after));
    EXPECT_EQ(after.GetSize(), 0);
}

TEST_F(OtherToolsTest, HighlightedItemShowsItsFullPathUntilTheMenuCloses)
{
    CDlgOtherTools& p = Open(0);
    const CString path = MakeFile("a-rather-long-file-name-for-the-menu.slw");
    recent_->Files.Add(path);
    ASSERT_NE(p.m_toolTip.m_hTip, nullptr);
    // The tooltip is looked up with the panel's own window handle as its id, and its text is read
    // into a 512-character buffer.
    auto tipText = [&] {
        wchar_t buffer[512] = {};
        TOOLINFOW ti;
        ti.hwnd = p.m_hWnd;
        ti.uId = reinterpret_cast<UINT_PTR>(p.m_hWnd);
        ti.lpszText = buffer;
        ::SendMessageW(p.m_toolTip.m_hTip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&ti));
        return std::wstring(buffer);
    };
    // Highlighting the first file item must set the tip to that file's full path and show it.
    p.SendMessage(WM_MENUSELECT, MAKEWPARAM(CDlgOtherTools::kMenuFirstFile, MF_STRING), 0);
    EXPECT_EQ(tipText(), path.Str());
    EXPECT_TRUE(::IsWindowVisible(p.m_toolTip.m_hTip));
    // High word 0xFFFF with a null menu is the Win32 signal that the menu closed, which hides the
    // tip.
    p.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_FALSE(::IsWindowVisible(p.m_toolTip.m_hTip));
}

TEST_F(OtherToolsTest, CaptureOpensTheCaptureMenuAndOtherClicksGoToTheMainDialog)
{
    CDlgOtherTools& p = Open(1);
    // A click on Capture from device 2 opens the capture menu through two calls, "0 0" then "2 5",
    // and forwards no command to the main dialog.
    COMMAND_DATA capture{CDlgOtherTools::kCapture, kCommandValueClick, 2};
    p.OnButtonCommand(&capture);
    std::vector<std::string> menuCalls;
    // Keeps only calls that start with "ShowToolBoxMenu", since rfind at position 0 matches a
    // prefix only.
    std::copy_if(main_->m_calls.begin(), main_->m_calls.end(), std::back_inserter(menuCalls),
                 [](const std::string& call) { return call.rfind("ShowToolBoxMenu", 0) == 0; });
    EXPECT_EQ(menuCalls, (std::vector<std::string>{"ShowToolBoxMenu 0 0", "ShowToolBoxMenu 2 5"}));
    EXPECT_TRUE(main_->m_commands.empty());
    // Any other id, such as 128, is forwarded once as a click from device 0.
    p.SendMessage(CDlgOtherTools::WM_OTHERTOOLS_CLICK, 128, 0);
    ASSERT_EQ(main_->m_commands.size(), 1u);
    EXPECT_EQ(main_->m_commands[0].nID, 128);
    EXPECT_EQ(main_->m_commands[0].nValue, kCommandValueClick);
    EXPECT_EQ(main_->m_commands[0].nDevice, 0);
}

}  // namespace
