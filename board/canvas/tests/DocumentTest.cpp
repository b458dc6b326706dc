// Document load and save of the canvas through the file engine: result codes, the document identity after
// success and failure, the page limit, a full disk, the password prompt and the wait dialog, and painting while
// a load runs on another thread.
#include <atomic>
#include <filesystem>
#include <thread>

#include "board/canvas/DlgFileAccess.h"
#include "board/canvas/tests/CanvasFixture.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWImageData.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWText.h"
#include "board/services/DIB.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/CommCtrl.h"
#include "platform/zip/ZipWriter.h"
#include "testsupport/PngBytes.h"
#include "testsupport/KwfTestUtil.h"

namespace fs = std::filesystem;
using namespace slwtest;
namespace wt = platform::window::testing;

namespace {

// Goes through PathToWide, so the canvas API, which takes a CString, gets the same wide text whose
// length the path test below measures.
CString PathText(const fs::path& p) { return CString(PathToWide(p).c_str()); }

// Fixture for the document tests; each test writes and reads its files in its own TempFolder,
// m_folder.
class DocumentTest : public CanvasTest {
protected:
    // Builds canvas 1 and enters it in slot 1 of the main window's document canvas table; the
    // loads run through RunWait are then checked on this canvas.
    CDlgCanvas& Whiteboard()
    {
        CDlgCanvas& canvas = Make(1);
        main_->m_pDocumentCanvases[1] = &canvas;
        return canvas;
    }
    // `count` pages, page i holding i % 3 + 1 lines.
    static void Fill(CDlgCanvas& canvas, int count)
    {
        // Existing pages are dropped first so the count is exact; e.g. Fill(canvas, 5) gives pages
        // of 1, 2, 3, 1 and 2 lines, and line k of a page runs from (10 + 20k, 10) to (200, 100 +
        // k).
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
        // Page 0 is made current; the round-trip test expects m_nCurrent 0 again after its load.
        canvas.m_pages.m_nCurrent = 0;
    }
    // Runs the wait dialog as a file command does and returns its result.
    int RunWait(int kind, const CString& path, int screen = 2)
    {
        // DoModal blocks until the job ends, and m_result then holds the job's code. These tests
        // use kind 1 for loads and kind 2 for saves. The third SetJob argument follows the kind: 0
        // for kind 1, 2 for any other.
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
    // m_thread is declared last, so it is built, and Run starts, only after m_answers, m_stop and
    // m_last hold their values; declared earlier, Run could read members not yet set.
    explicit PromptAnswerer(std::vector<std::wstring> answers)
        : m_answers(std::move(answers)), m_thread([this] { Run(); })
    {
    }
    ~PromptAnswerer()
    {
        // Run checks m_stop on each pass, so the join returns within one pass of its loop.
        m_stop = true;
        m_thread.join();
    }
    std::atomic<int> m_prompts{0};
    std::vector<std::wstring> m_promptTexts;

private:
    void Run()
    {
        // Polls without sleeping, yielding while no new prompt is visible.
        while (!m_stop) {
            HWND prompt = FindPrompt();
            // m_last keeps a prompt that was answered but is still open from being answered a
            // second time.
            if (!prompt || prompt == m_last) {
                std::this_thread::yield();
                continue;
            }
            m_last = prompt;
            wchar_t text[128] = {};
            ::GetDlgItemTextW(prompt, CDlgPassword::kPromptId, text, 128);
            m_promptTexts.emplace_back(text);
            // The post-increment gives the n-th prompt (from 0) the n-th answer. Prompts past the
            // end of the list get an empty answer and are cancelled; e.g. answers {a} and two
            // prompts cancel the second.
            const size_t n = static_cast<size_t>(m_prompts++);
            const std::wstring answer = n < m_answers.size() ? m_answers[n] : L"";
            // PostMessage does not wait for the prompt to handle the command, so this thread goes
            // straight back to polling.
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
        // EnumWindows walks the top-level windows. The callback writes the first visible one with
        // the password edit box through the LPARAM and returns FALSE to stop; otherwise it returns
        // TRUE to go on. found stays nullptr when no window matches.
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

// A 40 x 30 PNG of one straight RGBA colour.
std::string FlatPng(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    // Raw PNG scanlines: each of the 30 rows starts with filter byte 0 (no filter), then 40 RGBA
    // pixels, 30 * (1 + 160) = 4830 bytes in all.
    std::string raw;
    for (int y = 0; y < 30; ++y) {
        raw += '\0';
        for (int x = 0; x < 40; ++x)
            raw += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b), static_cast<char>(a)};
    }
    // compressBound gives zlib's worst-case output size; compress sets size to the real length,
    // which the resize keeps. Colour type 6 below is PNG's RGBA type.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    idat.resize(size);
    return pngbytes::PngFile(40, 30, '\x06', idat);
}

// Three pages as other programs write them: texts in two faces with bold and a line break and a text link; a
// picture the package lacks on page 2; a half-transparent red picture over a green page 3, once as an object and
// once as a background picture placed on the page.
void WriteThreePageIwb(const fs::path& file)
{
    // Both page-3 images point at images/overlay.png. images/missing.png is never added to the
    // package, which is why loading this file reports 1.
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<iwb version=\"1.0\" xmlns:iwb=\"http://www.imsglobal.org/xsd/iwb_v1p0\" "
        "xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<svg:svg viewbox=\"0 0 1280 720\"><svg:pageset>"
        "<svg:page width=\"1280\" height=\"720\">"
        "<svg:textarea id=\"t1\" x=\"100\" y=\"100\" width=\"400\" height=\"120\" font-family=\"DejaVu Serif\" "
        "font-size=\"32\" fill=\"#000000\"><svg:tspan font-weight=\"bold\">Bold serif</svg:tspan><svg:tbreak/>"
        "<svg:tspan>second line</svg:tspan></svg:textarea>"
        "<svg:textarea id=\"t2\" x=\"100\" y=\"300\" width=\"400\" height=\"80\" font-family=\"DejaVu Sans\" "
        "font-size=\"28\" fill=\"#0000ff\"><svg:tspan>Sans words</svg:tspan></svg:textarea>"
        "<svg:a id=\"l1\" xlink:href=\"http://example.org/licence\"><svg:textarea id=\"lt\" x=\"100\" y=\"500\" "
        "width=\"300\" height=\"60\" font-size=\"24\"><svg:tspan>Licence link</svg:tspan></svg:textarea></svg:a>"
        "</svg:page>"
        "<svg:page width=\"1280\" height=\"720\">"
        "<svg:image id=\"gone\" xlink:href=\"images/missing.png\" x=\"10\" y=\"10\" width=\"100\" height=\"100\"/>"
        "<svg:textarea id=\"t3\" x=\"200\" y=\"200\" width=\"400\" height=\"80\" font-size=\"28\">"
        "<svg:tspan>Page two</svg:tspan></svg:textarea>"
        "</svg:page>"
        "<svg:page width=\"1280\" height=\"720\">"
        "<svg:rect id=\"bg3\" x=\"0\" y=\"0\" width=\"1280\" height=\"720\" fill=\"#00c000\"/>"
        "<svg:image id=\"ov\" xlink:href=\"images/overlay.png\" x=\"300\" y=\"200\" width=\"400\" height=\"300\"/>"
        "<svg:image id=\"under\" xlink:href=\"images/overlay.png\" x=\"100\" y=\"450\" width=\"200\" "
        "height=\"150\"/>"
        "<svg:textarea id=\"t4\" x=\"800\" y=\"100\" width=\"300\" height=\"80\" font-size=\"28\">"
        "<svg:tspan>Page three</svg:tspan></svg:textarea>"
        "</svg:page>"
        "</svg:pageset></svg:svg>"
        "<iwb:element ref=\"bg3\" background=\"true\"/><iwb:element ref=\"under\" background=\"true\"/>"
        "</iwb>\n";
    // Alpha 128 of 255 makes the picture about half transparent: full red, no green or blue.
    const std::string overlay = FlatPng(255, 0, 0, 128);
    platform::zip::ZipWriter zip;
    // An ASSERT in this void helper only returns from the helper, leaving the package unfinished;
    // the calling test then fails on its own checks.
    ASSERT_EQ(zip.Create(file), 0);
    ASSERT_EQ(zip.AddEntry("content.xml", {}, content.data(), content.size()), 0);
    ASSERT_EQ(zip.AddEntry("images/overlay.png", {}, overlay.data(), overlay.size()), 0);
    ASSERT_EQ(zip.Close(), 0);
}

// A link keeps its RTF text in base64.
std::string FromBase64(const std::string& text)
{
    // Characters outside the alphabet, such as '=' padding or line breaks, are skipped. Each 6-bit
    // digit is pushed into bits, and once 8 or more bits wait, the top 8 form a byte. Example
    // "TWE=": T (19) gives 6 bits; W (22) makes 1238 with 12 bits, which emits 1238 >> 4 = 77 'M';
    // E (4) makes 79236 with 10 bits, which emits (79236 >> 2) & 0xFF = 97 'a'. The result is
    // "Ma".
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const size_t d = digits.find(c);
        if (d == std::string::npos)
            continue;
        // Older bits shift out of the top of the unsigned value. Only the lowest count + 8 bits
        // are ever read, so nothing is lost.
        bits = bits << 6 | static_cast<unsigned>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return out;
}

// The half-transparent picture of page 3: its centre's alpha and red (-1 without a picture).
std::pair<int, int> OverlayCentre(const CSLWPage& page)
{
    // Returns the first image on the page that has pixel bits. Page 3's two images share one PNG,
    // so either gives the same answer.
    for (int i = 0; i < page.GetGraphicCount(); ++i) {
        const auto* image = dynamic_cast<const CSLWImage*>(page.GetGraphic(i));
        if (!image || !image->m_pData || !image->m_pData->m_pDib || !image->m_pData->m_pDib->m_pBits)
            continue;
        const CDIB& pixels = *image->m_pData->m_pDib;
        // A 32-bit DIB keeps each pixel as 4 bytes in B, G, R, A order. For a 40 x 30 picture the
        // centre is (15 * 40 + 20) * 4 = 2480 bytes in. The picture is one colour, so the DIB's
        // row order does not matter.
        const BYTE* centre = pixels.m_pBits + (static_cast<size_t>(pixels.m_nHeight / 2) * pixels.m_nWidth +
                                               pixels.m_nWidth / 2) * 4;
        // Alpha is read only when m_bAlpha is 1; otherwise 255 is returned for alpha.
        return {image->m_bAlpha == 1 ? centre[3] : 255, centre[2]};
    }
    return {-1, -1};
}

// Page 3 drawn: green where nothing lies on it, the pictures' red mixed with the green where they lie.
void ExpectGreenUnderRed(CDlgCanvas& canvas)
{
    CDIB shot;
    // Renders page index 2, the third page, into shot.
    ASSERT_TRUE(canvas.RenderPage(&shot, 2, 0, 1, 0, nullptr, nullptr, 0, 0, nullptr));
    const struct {
        const char* where;
        int x, y;
        int red, green;
    } spots[] = {{"page", 40, 40, 0, 192}, {"object", 500, 350, 128, 96}, {"background picture", 200, 525, 128, 96}};
    for (const auto& spot : spots) {
        // The shifts below read LayerPixel's result as 0xRRGGBB in its low 24 bits.
        const DWORD pixel = LayerPixel(shot, spot.x, spot.y);
        EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), spot.red, 12) << spot.where << " " << std::hex << pixel;
        EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), spot.green, 12) << spot.where << " " << std::hex << pixel;
        EXPECT_LT(static_cast<int>(pixel & 0xFF), 12) << spot.where << " " << std::hex << pixel;
    }
}

std::string RtfOf(const CSLWText& text)
{
    // Takes exactly GetRtfLength bytes, so the RTF needs no terminator.
    return std::string(reinterpret_cast<const char*>(text.GetRtfData()), static_cast<size_t>(text.GetRtfLength()));
}

// What a person reads of a page: each text box's RTF (laid out, else marked) and each link's text.
std::vector<std::string> PageTexts(const CSLWPage& page)
{
    // Objects that are neither texts nor links, such as the rectangle and the pictures, add
    // nothing, so a page's count is its texts plus its links. A text with no rendered bitmap or no
    // lines becomes "not laid out", which holds none of the words the tests search for.
    std::vector<std::string> texts;
    for (int i = 0; i < page.GetGraphicCount(); ++i) {
        const CSLWGraphic* object = page.GetGraphic(i);
        if (const auto* text = dynamic_cast<const CSLWText*>(object))
            texts.push_back(text->GetRenderedBitmap() && !text->m_lines.empty() ? RtfOf(*text) : "not laid out");
        else if (object->m_nType == GRAPHIC_LINK)
            texts.push_back(FromBase64(WideToUtf8(static_cast<const CSLWNonSupport*>(object)->m_strText.GetString())));
    }
    return texts;
}

}  // namespace

TEST_F(DocumentTest, SaveThenLoadKeepsPagesAndIdentity)
{
    CDlgCanvas& canvas = Whiteboard();
    Fill(canvas, 3);
    // Both flags are set so the load below must be seen clearing them.
    canvas.m_contentModified = canvas.m_documentModified = 1;
    const fs::path file = m_folder.path() / "lesson.slw";

    // With true as the last argument the save does not take the file as the document, and the type
    // stays -1. The false save below does take it: path, last native path and type 4.
    ASSERT_EQ(canvas.SaveDocument(PathText(file), L"image/png", nullptr, true), 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(canvas.m_documentType, -1) << "don't remember";
    ASSERT_EQ(canvas.SaveDocument(PathText(file), L"image/png", nullptr, false), 0);
    EXPECT_EQ(canvas.m_documentPath, PathText(file));
    EXPECT_EQ(canvas.m_lastNativePath, PathText(file));
    EXPECT_EQ(canvas.m_documentType, 4);

    // ResetDocument leaves one empty page, with no path and no type.
    canvas.ResetDocument();
    EXPECT_EQ(canvas.m_pages.GetPageCount(), 1);
    EXPECT_TRUE(canvas.m_documentPath.IsEmpty());
    EXPECT_EQ(canvas.m_documentType, -1);

    canvas.m_contentModified = canvas.m_documentModified = 1;
    EXPECT_EQ(RunWait(1, PathText(file)), 0);
    ASSERT_EQ(canvas.m_pages.GetPageCount(), 3);
    // When saved, the three pages held 1, 2 and 3 lines.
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
        // An old identity is planted before each load, so the test sees the failed load clear it.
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
    // The failed load left the file's bytes as they were.
    EXPECT_EQ(ReadFile(m_folder.path() / "broken.slw"), "not a package");
}

TEST_F(DocumentTest, PathsOf259CharactersAreRefusedBeforeTheEngine)
{
    CDlgCanvas& canvas = Whiteboard();
    Fill(canvas, 2);
    // Folders of 100 characters, then a name that makes the whole path exactly 258 characters.
    fs::path folder = m_folder.path() / std::string(100, 'a');
    fs::create_directories(folder);
    // base counts the folder's wide characters plus one separator.
    const size_t base = PathToWide(folder).size() + 1;
    // base + 5 < 258 leaves at least two 'b's before ".slw".
    ASSERT_LT(base + 5, 258u);
    // The name is (258 - base - 4) 'b's plus the 4 characters of ".slw", so the path is base + 258
    // - base = 258 characters; e.g. base 150 gives 104 b's.
    const fs::path file258 = folder / (std::string(258 - base - 4, 'b') + ".slw");
    ASSERT_EQ(PathToWide(file258).size(), 258u);
    ASSERT_EQ(canvas.SaveDocument(PathText(file258), L"image/png", nullptr, true), 0);

    canvas.ResetDocument();
    EXPECT_EQ(RunWait(1, PathText(file258)), 0);
    EXPECT_EQ(canvas.m_pages.GetPageCount(), 2);

    canvas.ResetDocument();
    // One more 'b' makes 259 characters. copy_file gives it the same bytes, so only its length
    // differs from the file that loaded.
    const fs::path file259 = folder / (std::string(258 - base - 3, 'b') + ".slw");
    fs::copy_file(file258, file259);
    // Result 16 and the single empty page show the load was refused.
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
    // Result 1 and 999 pages. Page 998, the 999th, holds 998 % 3 + 1 = 3 lines as saved, so the
    // kept pages are in their order.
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
        // The fault is active only inside this block, so the second save below fails on its own.
        platform::fault::ScopedFault full("xml-save-disk-full");
        EXPECT_EQ(RunWait(2, PathText(file)), 8);
    }
    // The target keeps its previous bytes: the failed save did not write over it.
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
    // The package is zipped with a password, so the load has to ask for one.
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
            // At the end of this block the answerer's destructor stops and joins its thread; its
            // prompt texts are copied out before that.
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
    // The two cases raise 1 + 3 = 4 prompts in all, matching the 4 keyboard shows and 4 closes
    // expected.
    EXPECT_EQ(main_->m_nKeyboardShown.load(), 4);
    EXPECT_EQ(main_->m_nKeyboardClosed.load(), 4);
}

TEST_F(DocumentTest, WaitDialogCyclesItsBarAndIgnoresEscAndClose)
{
    CDlgWaitFileAccess wait;
    // Create makes the dialog modeless, so the test drives the timer itself instead of going
    // through DoModal.
    wait.SetJob(7, 2, 0, L"", nullptr, false);
    ASSERT_TRUE(wait.Create(CDlgWaitFileAccess::kTemplateId));
    // Job 7 is unknown: the worker posts -1 at once; hold the message back to watch the bar first.
    std::vector<int> positions;
    // Thirteen ticks: the bar counts 1 to 11, wraps to 0 on the twelfth and starts over.
    for (int i = 0; i < 13; ++i) {
        wait.OnTimer(CDlgWaitFileAccess::kTimerProgress);
        positions.push_back(static_cast<int>(::SendMessageW(wait.m_progress, PBM_GETPOS, 0, 0)));
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
    ::SendMessageW(wait.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    MSG esc{wait.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    // Neither SC_CLOSE nor Escape closes the dialog: PreTranslateMessage reports Escape as
    // handled, and the window still exists.
    EXPECT_TRUE(wait.PreTranslateMessage(&esc));
    EXPECT_TRUE(::IsWindow(wait.m_hWnd));
    // Messages are pumped only now, so the worker's -1 arrives after the checks above.
    wt::PumpMessages();
    EXPECT_EQ(wait.m_result, -1);
    wait.DestroyWindow();
}

TEST_F(DocumentTest, WindowsPaintAndRefreshThumbnailsWhileALoadRuns)
{
    CDlgCanvas& canvas = Whiteboard();
    // 200 pages make the load take long enough for the loop below to run.
    Fill(canvas, 200);
    const fs::path file = m_folder.path() / "big.slw";
    ASSERT_EQ(canvas.SaveDocument(PathText(file), L"image/png", nullptr, true), 0);
    // While the file loads, the canvas holds 5 other pages.
    Fill(canvas, 5);

    std::atomic<bool> done{false};
    int result = -100;
    CString path = PathText(file);
    // LoadDocument runs directly on a second thread, without the wait dialog. result is read only
    // after the join.
    std::thread worker([&] {
        result = canvas.LoadDocument(path);
        done = true;
    });
    int rounds = 0;
    // Each round re-arms the thumbnail timer at 10 ms, advances 20 ms while pumping, and repaints,
    // so paints and thumbnail refreshes happen while the load runs.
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
    // rounds > 0 needs the load to be still running at the first check of done.
    EXPECT_GT(rounds, 0);
}

TEST_F(DocumentTest, AnIwbOpensEveryPageWithItsTextsAndKeepsThemThroughBothSaves)
{
    CDlgCanvas& canvas = Whiteboard();
    const fs::path file = m_folder.path() / "three.iwb";
    WriteThreePageIwb(file);
    // The missing picture is the one part left out: the message for it, and every page.
    EXPECT_EQ(RunWait(1, PathText(file)), 1);
    ASSERT_EQ(canvas.m_pages.GetPageCount(), 3);

    const std::vector<std::string> first = PageTexts(*canvas.m_pages.GetPage(0));
    // Page 1 gives three entries: the two text boxes and the link.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[0].find("Bold serif"), std::string::npos) << first[0];
    EXPECT_NE(first[0].find("second line"), std::string::npos) << first[0];
    // "\\b" is RTF's bold control word.
    EXPECT_NE(first[0].find("\\b"), std::string::npos) << first[0];
    EXPECT_NE(first[0].find("DejaVu Serif"), std::string::npos) << first[0];
    EXPECT_NE(first[1].find("Sans words"), std::string::npos) << first[1];
    EXPECT_NE(first[1].find("DejaVu Sans"), std::string::npos) << first[1];
    EXPECT_NE(first[2].find("Licence link"), std::string::npos) << first[2];
    {
        // Drawn, a text is letters on the page: some ink in its box, most of the box the page's white.
        CDIB shot;
        ASSERT_TRUE(canvas.RenderPage(&shot, 0, 0, 1, 0, nullptr, nullptr, 0, 0, nullptr));
        int ink = 0, all = 0;
        // Samples every second pixel of the first text box (100..500 x 100..220), 200 * 60 = 12000
        // samples. More than 240 and fewer than 6000 of them must be non-white.
        for (int y = 100; y < 220; y += 2)
            for (int x = 100; x < 500; x += 2, ++all)
                ink += (LayerPixel(shot, x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(ink, all / 50) << ink << " of " << all;
        EXPECT_LT(ink, all / 2) << ink << " of " << all;
    }
    const std::vector<std::string> second = PageTexts(*canvas.m_pages.GetPage(1));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].find("Page two"), std::string::npos) << second[0];
    EXPECT_EQ(canvas.m_pages.GetPage(1)->GetGraphicCount(), 1) << "the missing picture is left out";

    // Page 3: green, under pictures that stay half transparent.
    const CSLWPage& third = *canvas.m_pages.GetPage(2);
    const std::pair<int, int> overlay = OverlayCentre(third);
    // Red 255 at alpha 128 means straight colour; premultiplied storage would give red near 128.
    EXPECT_NEAR(overlay.first, 128, 2) << "alpha";
    EXPECT_NEAR(overlay.second, 255, 2) << "straight red";
    ExpectGreenUnderRed(canvas);
    // The green rectangle and both pictures add no entry, so only the "Page three" text counts.
    const std::vector<std::string> texts3 = PageTexts(third);
    ASSERT_EQ(texts3.size(), 1u);
    EXPECT_NE(texts3[0].find("Page three"), std::string::npos) << texts3[0];

    // Saved as both packages and opened again: the same texts and the link on every page, and nothing missing.
    std::vector<std::vector<std::string>> original;
    // original holds each page's texts before the saves. Each round compares, entry by entry,
    // whether each phrase is present, rather than the whole RTF.
    for (int p = 0; p < 3; ++p)
        original.push_back(PageTexts(*canvas.m_pages.GetPage(p)));
    for (const char* name : {"again.iwb", "again.slw"}) {
        SCOPED_TRACE(name);
        const fs::path saved = m_folder.path() / name;
        // Saved with true, so the saved file is not taken as the document.
        ASSERT_EQ(canvas.SaveDocument(PathText(saved), L"image/png", nullptr, true), 0);
        canvas.ResetDocument();
        EXPECT_EQ(RunWait(1, PathText(saved)), 0);
        ASSERT_EQ(canvas.m_pages.GetPageCount(), 3);
        for (int p = 0; p < 3; ++p) {
            const std::vector<std::string> texts = PageTexts(*canvas.m_pages.GetPage(p));
            ASSERT_EQ(texts.size(), original[p].size()) << p;
            for (size_t t = 0; t < texts.size(); ++t)
                for (const char* words : {"Bold serif", "second line", "Sans words", "Licence link", "Page two",
                                          "Page three"})
                    EXPECT_EQ(texts[t].find(words) != std::string::npos,
                              original[p][t].find(words) != std::string::npos)
                        << p << " " << t << " " << words << "\n" << texts[t];
        }
        ExpectGreenUnderRed(canvas);
        EXPECT_NEAR(OverlayCentre(*canvas.m_pages.GetPage(2)).first, 128, 2) << "alpha";
        canvas.ResetDocument();
        // The original file is loaded again, with result 1 for its missing picture, so the next
        // round saves from the same pages.
        ASSERT_EQ(RunWait(1, PathText(file)), 1);
    }
}
