// Document load and save of the canvas through the file engine: result codes, the document identity after
// success and failure, the page limit, a full disk, the password prompt and the wait dialog, and painting while
// a load runs on another thread.
#include <atomic>
#include <filesystem>
#include <thread>

#include "board/canvas/DlgFileAccess.h"
#include "board/canvas/tests/CanvasFixture.h"
#include "board/document/SLWPage.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/CommCtrl.h"
#include "testsupport/KwfTestUtil.h"

namespace fs = std::filesystem;
using namespace slwtest;
namespace wt = platform::window::testing;

namespace {

CString PathText(const fs::path& p) { return CString(PathToWide(p).c_str()); }

class DocumentTest : public CanvasTest {
protected:
    CDlgCanvas& Whiteboard()
    {
        CDlgCanvas& canvas = Make(1);
        main_->m_pDocumentCanvases[1] = &canvas;
        return canvas;
    }
    // `count` pages, page i holding i % 3 + 1 lines.
    static void Fill(CDlgCanvas& canvas, int count)
    {
        canvas.m_pages.RemoveAll();
        for (int i = 0; i < count; ++i) {
            auto* page = new CSLWPage();
            for (int k = 0; k <= i % 3; ++k) {
                CSLWGraphic* line = Shape(2, {10.0f + k * 20, 10.0f}, {200.0f, 100.0f + k}, 4, 0xFF0000FF);
                line->AssignNewId(page, TRUE);
                page->m_graphics.Add(line);
            }
            canvas.m_pages.m_pages.Add(page);
        }
        canvas.m_pages.m_nCurrent = 0;
    }
    // Runs the wait dialog as a file command does and returns its result.
    int RunWait(int kind, const CString& path, int screen = 2)
    {
        CDlgWaitFileAccess wait;
        wait.SetJob(kind, screen, kind == 1 ? 0 : 2, path, nullptr, false);
        EXPECT_EQ(wait.DoModal(), IDOK);
        return wait.m_result;
    }

    TempFolder m_folder;
};

// The password prompt of the worker thread, answered from a third thread: each answer is typed and confirmed,
// an empty one cancels.
class PromptAnswerer {
public:
    explicit PromptAnswerer(std::vector<std::wstring> answers)
        : m_answers(std::move(answers)), m_thread([this] { Run(); })
    {
    }
    ~PromptAnswerer()
    {
        m_stop = true;
        m_thread.join();
    }
    std::atomic<int> m_prompts{0};
    std::vector<std::wstring> m_promptTexts;

private:
    void Run()
    {
        while (!m_stop) {
            HWND prompt = FindPrompt();
            if (!prompt || prompt == m_last) {
                std::this_thread::yield();
                continue;
            }
            m_last = prompt;
            wchar_t text[128] = {};
            ::GetDlgItemTextW(prompt, CDlgPassword::kPromptId, text, 128);
            m_promptTexts.emplace_back(text);
            const size_t n = static_cast<size_t>(m_prompts++);
            const std::wstring answer = n < m_answers.size() ? m_answers[n] : L"";
            if (answer.empty()) {
                ::PostMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
            } else {
                ::SetWindowTextW(::GetDlgItem(prompt, CDlgPassword::kEditId), answer.c_str());
                ::PostMessageW(prompt, WM_COMMAND, IDOK, 0);
            }
        }
    }
    // The visible prompt (the wait dialog has the same caption, but no edit box).
    static HWND FindPrompt()
    {
        HWND found = nullptr;
        ::EnumWindows(
            [](HWND w, LPARAM out) -> BOOL {
                if (::IsWindowVisible(w) && ::GetDlgItem(w, CDlgPassword::kEditId)) {
                    *reinterpret_cast<HWND*>(out) = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    std::vector<std::wstring> m_answers;
    std::atomic<bool> m_stop{false};
    HWND m_last = nullptr;
    std::thread m_thread;
};

}  // namespace

TEST_F(DocumentTest, SaveThenLoadKeepsPagesAndIdentity)
{
    CDlgCanvas& canvas = Whiteboard();
    Fill(canvas, 3);
    canvas.m_contentModified = canvas.m_documentModified = 1;
    const fs::path file = m_folder.path() / "lesson.slw";

    ASSERT_EQ(canvas.SaveDocument(PathText(file), L"image/png", nullptr, true), 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(canvas.m_documentType, -1) << "don't remember";
    ASSERT_EQ(canvas.SaveDocument(PathText(file), L"image/png", nullptr, false), 0);
    EXPECT_EQ(canvas.m_documentPath, PathText(file));
    EXPECT_EQ(canvas.m_lastNativePath, PathText(file));
    EXPECT_EQ(canvas.m_documentType, 4);

    canvas.ResetDocument();
    EXPECT_EQ(canvas.m_pages.GetPageCount(), 1);
    EXPECT_TRUE(canvas.m_documentPath.IsEmpty());
    EXPECT_EQ(canvas.m_documentType, -1);

    canvas.m_contentModified = canvas.m_documentModified = 1;
    EXPECT_EQ(RunWait(1, PathText(file)), 0);
    ASSERT_EQ(canvas.m_pages.GetPageCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(canvas.m_pages.GetPage(i)->GetGraphicCount(), i % 3 + 1) << i;
    EXPECT_EQ(canvas.m_pages.m_nCurrent, 0);
    EXPECT_EQ(canvas.m_contentModified, 0);
    EXPECT_EQ(canvas.m_documentModified, 0);
    EXPECT_EQ(canvas.m_documentPath, PathText(file));
    EXPECT_EQ(canvas.m_documentType, 4);
}

TEST_F(DocumentTest, LoadFailuresLeaveOneEmptyPageAndNoDocument)
{
    CDlgCanvas& canvas = Whiteboard();
    WriteFile(m_folder.path() / "broken.slw", "not a package");
    const struct {
        const char* what;
        fs::path path;
        int result;
    } cases[] = {
        {"missing", m_folder.path() / "missing.slw", 4},
        {"not a package", m_folder.path() / "broken.slw", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.ResetDocument();
        canvas.m_documentPath = L"/old/document.slw";
        canvas.m_documentType = 4;
        EXPECT_EQ(RunWait(1, PathText(c.path)), c.result);
        EXPECT_EQ(canvas.m_pages.GetPageCount(), 1);
        EXPECT_EQ(canvas.m_pages.GetPage(0)->GetGraphicCount(), 0);
        // A Save afterwards must make a new file, never overwrite the unreadable one.
        EXPECT_TRUE(canvas.m_documentPath.IsEmpty());
        EXPECT_EQ(canvas.m_documentType, -1);
        EXPECT_TRUE(canvas.m_lastNativePath.IsEmpty());
    }
    EXPECT_EQ(ReadFile(m_folder.path() / "broken.slw"), "not a package");
}

TEST_F(DocumentTest, PathsOf259CharactersAreRefusedBeforeTheEngine)
{
    CDlgCanvas& canvas = Whiteboard();
    Fill(canvas, 2);
    // Folders of 100 characters, then a name that makes the whole path exactly 258 characters.
    fs::path folder = m_folder.path() / std::string(100, 'a');
    fs::create_directories(folder);
    const size_t base = PathToWide(folder).size() + 1;
    ASSERT_LT(base + 5, 258u);
    const fs::path file258 = folder / (std::string(258 - base - 4, 'b') + ".slw");
    ASSERT_EQ(PathToWide(file258).size(), 258u);
    ASSERT_EQ(canvas.SaveDocument(PathText(file258), L"image/png", nullptr, true), 0);

    canvas.ResetDocument();
    EXPECT_EQ(RunWait(1, PathText(file258)), 0);
    EXPECT_EQ(canvas.m_pages.GetPageCount(), 2);

    canvas.ResetDocument();
    const fs::path file259 = folder / (std::string(258 - base - 3, 'b') + ".slw");
    fs::copy_file(file258, file259);
    EXPECT_EQ(RunWait(1, PathText(file259)), 16);
    EXPECT_EQ(canvas.m_pages.GetPageCount(), 1) << "the engine would have read it";
}

TEST_F(DocumentTest, MoreThan999PagesLoadTheFirst999AndReportSkippedParts)
{
    CDlgCanvas& canvas = Whiteboard();
    // One page over the limit shows the cut as well as many would.
    Fill(canvas, 1000);
    const fs::path file = m_folder.path() / "long.slw";
    ASSERT_EQ(canvas.SaveDocument(PathText(file), L"image/png", nullptr, true), 0);
    canvas.ResetDocument();
    EXPECT_EQ(RunWait(1, PathText(file)), 1);
    ASSERT_EQ(canvas.m_pages.GetPageCount(), 999);
    EXPECT_EQ(canvas.m_pages.GetPage(998)->GetGraphicCount(), 998 % 3 + 1);
}

TEST_F(DocumentTest, FullDiskGives8AndLeavesTheTargetAlone)
{
    CDlgCanvas& canvas = Whiteboard();
    Fill(canvas, 2);
    const fs::path file = m_folder.path() / "kept.slw";
    WriteFile(file, "previous document");
    {
        platform::fault::ScopedFault full("xml-save-disk-full");
        EXPECT_EQ(RunWait(2, PathText(file)), 8);
    }
    EXPECT_EQ(ReadFile(file), "previous document");
    EXPECT_TRUE(canvas.m_documentPath.IsEmpty());
    EXPECT_EQ(canvas.m_inputBlocked, 0) << "strokes are allowed again after the save";
    // A folder that does not exist: failure, nothing remembered.
    EXPECT_EQ(RunWait(2, PathText(m_folder.path() / "no" / "such.slw")), 4);
    EXPECT_EQ(canvas.m_documentType, -1);
}

TEST_F(DocumentTest, PasswordPromptOnTheWorkerThread)
{
    CDlgCanvas& canvas = Whiteboard();
    const fs::path locked = m_folder.path() / "locked.kwf";
    kwftest::ZipRaw(locked, {{"page1.svg", "<svg/>"}}, "secret");
    const struct {
        const char* what;
        std::vector<std::wstring> answers;
        int result;
        std::vector<std::wstring> prompts;
    } cases[] = {
        {"cancelled", {L""}, 32, {L"Enter the password."}},
        {"wrong too often", {L"a", L"b", L"c"}, 64,
         {L"Enter the password.", L"Enter the correct password.", L"Enter the correct password."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.ResetDocument();
        canvas.m_documentPath = L"/old/document.slw";
        int result = 0;
        std::vector<std::wstring> prompts;
        {
            PromptAnswerer answerer(c.answers);
            result = RunWait(1, PathText(locked));
            prompts = answerer.m_promptTexts;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(canvas.m_pages.GetPageCount(), 1);
        EXPECT_TRUE(canvas.m_documentPath.IsEmpty());
        EXPECT_EQ(canvas.m_documentType, -1);
    }
    EXPECT_EQ(main_->m_nKeyboardShown.load(), 4);
    EXPECT_EQ(main_->m_nKeyboardClosed.load(), 4);
}

TEST_F(DocumentTest, WaitDialogCyclesItsBarAndIgnoresEscAndClose)
{
    CDlgWaitFileAccess wait;
    wait.SetJob(7, 2, 0, L"", nullptr, false);
    ASSERT_TRUE(wait.Create(CDlgWaitFileAccess::kTemplateId));
    // Job 7 is unknown: the worker posts -1 at once; hold the message back to watch the bar first.
    std::vector<int> positions;
    for (int i = 0; i < 13; ++i) {
        wait.OnTimer(CDlgWaitFileAccess::kTimerProgress);
        positions.push_back(static_cast<int>(::SendMessageW(wait.m_progress, PBM_GETPOS, 0, 0)));
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
    ::SendMessageW(wait.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    MSG esc{wait.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_TRUE(wait.PreTranslateMessage(&esc));
    EXPECT_TRUE(::IsWindow(wait.m_hWnd));
    wt::PumpMessages();
    EXPECT_EQ(wait.m_result, -1);
    wait.DestroyWindow();
}

TEST_F(DocumentTest, WindowsPaintAndRefreshThumbnailsWhileALoadRuns)
{
    CDlgCanvas& canvas = Whiteboard();
    Fill(canvas, 200);
    const fs::path file = m_folder.path() / "big.slw";
    ASSERT_EQ(canvas.SaveDocument(PathText(file), L"image/png", nullptr, true), 0);
    Fill(canvas, 5);

    std::atomic<bool> done{false};
    int result = -100;
    CString path = PathText(file);
    std::thread worker([&] {
        result = canvas.LoadDocument(path);
        done = true;
    });
    int rounds = 0;
    while (!done) {
        canvas.SetTimer(CDlgCanvas::kTimerThumbnail, 10, nullptr);
        wt::AdvanceAndPump(20);
        Repaint(canvas);
        ++rounds;
    }
    worker.join();
    wt::PumpMessages();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(canvas.m_pages.GetPageCount(), 200);
    EXPECT_GT(rounds, 0);
}
