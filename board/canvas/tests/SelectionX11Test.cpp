// Copy and paste between a canvas and another X11 program (xclip), and text typed into the entry on a real
// display. The test pumps its messages while xclip runs: our side of the selection is served by the loop.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/canvas/DlgCanvas.h"
#include "board/canvas/DlgTextInput.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWText.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "platform/gdi/Resources.h"
#include "platform/system/Clipboard.h"
#include "platform/window/tests/X11Env.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace slwtest;
namespace wt = platform::window::testing;

const auto* g_env = RegisterX11Env();

// Pumps messages until `done` holds, looking again at least every 20 ms (the condition may change without a
// message arriving); false after `ms`.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (PumpUntil(done, 20))
            return true;
    }
    return done();
}

// Runs a program on the test display while this thread pumps messages; its standard output and exit status.
std::string RunPumping(const std::vector<std::string>& argv, int* status = nullptr)
{
    int out = -1;
    const pid_t pid = Spawn(argv, &out, nullptr, {{"DISPLAY", X11Env::Instance()->Name()}});
    if (pid <= 0)
        return {};
    ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
    std::string text;
    int code = -1;
    bool ended = false;
    WaitFor(
        [&] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(out, buffer, sizeof(buffer))) > 0;)
                text.append(buffer, static_cast<size_t>(n));
            if (!ended && ::waitpid(pid, &code, WNOHANG) == pid)
                ended = true;
            return ended;
        },
        10000);
    char buffer[4096];
    for (ssize_t n; (n = ::read(out, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out);
    if (!ended)
        ::waitpid(pid, &code, 0);
    if (status)
        *status = code;
    return text;
}

std::vector<pid_t> g_copiers;

void EndCopiers()
{
    for (pid_t pid : g_copiers) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    g_copiers.clear();
}

// Another program takes the clipboard with a file's bytes under a target, and stays to serve it.
void CopyFromOutside(const std::string& bytes, const char* target)
{
    const auto file = std::filesystem::temp_directory_path() / ("slw_sel_x11_" + std::to_string(::getpid()));
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    Display* d = TestDpy();
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Window before = XGetSelectionOwner(d, clipboard);
    // xclip hands the selection to a child of its own, which stays to serve it; the first one ends.
    const pid_t pid = Spawn({"xclip", "-selection", "clipboard", "-t", target, "-i", file.string()}, nullptr, nullptr,
                            {{"DISPLAY", X11Env::Instance()->Name()}});
    WaitFor([&] { return XGetSelectionOwner(d, clipboard) != before; }, 10000);
    // It ends once another owner takes the selection; the last one is ended here when it has not.
    g_copiers.push_back(pid);
    std::filesystem::remove(file);
}

class SelectionX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseRealClock();
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        main_ = std::make_unique<CFakeMainDialog>();
        main_->m_rcScreen = RECT{0, 0, 800, 600};
        main_->m_devices.resize(1);
        main_->m_devices[0].m_penCurrent = _PEN_INFO{11, 0xFFFF0000, 0, 4};
        canvas_ = std::make_unique<CDlgCanvas>(1, nullptr);
        ASSERT_TRUE(canvas_->Create(CDlgCanvas::kTemplateId, nullptr));
        canvas_->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
        canvas_->ShowWindow(SW_SHOWNOACTIVATE);
        wt::PumpMessages();
    }
    void TearDown() override
    {
        EndCopiers();
        canvas_.reset();
        wt::PumpMessages();
        main_.reset();
    }
    CSLWPage& Page() { return *canvas_->m_pages.GetCurrentPage(); }
    std::unique_ptr<CFakeMainDialog> main_;
    std::unique_ptr<CDlgCanvas> canvas_;
};

TEST_F(SelectionX11Test, OtherProgramsReadOurObjectsAndTheirBlocksAndTextPasteSafely)
{
    CSLWGraphic* line = CSLWGraphic::CreateForType(GRAPHIC_LINE);
    line->m_points = {Gdiplus::PointF(100, 100), Gdiplus::PointF(300, 150)};
    line->m_committed = line->m_points;
    line->m_nStrokeWidth = 5;
    line->m_clrStroke = 0xFF0000FF;
    line->AssignNewId(&Page(), TRUE);
    line->UpdateFrame();
    line->UpdateHandles();
    Page().AddGraphic(line, FALSE);
    Page().m_selection.Add(static_cast<UINT>(line->m_nId));
    canvas_->CopySelection();
    std::string ours;
    ASSERT_TRUE(::OpenClipboard(nullptr));
    if (HANDLE h = ::GetClipboardData(::RegisterClipboardFormatW(L"SLW300_OBJECT_DATA"))) {
        ours.assign(static_cast<const char*>(::GlobalLock(h)), ::GlobalSize(h));
        ::GlobalUnlock(h);
    }
    ::CloseClipboard();
    ASSERT_FALSE(ours.empty());
    const std::string read = RunPumping({"xclip", "-selection", "clipboard", "-o", "-t", "SLW300_OBJECT_DATA"});
    EXPECT_EQ(read, ours) << "xclip reads back the same bytes";

    // A hostile block: a count of 1000 with one entry.
    std::string hostile = ours;
    const int32_t count = 1000;
    std::memcpy(hostile.data(), &count, 4);
    CopyFromOutside(hostile, "SLW300_OBJECT_DATA");
    canvas_->Paste();
    EXPECT_EQ(Page().GetGraphicCount(), 1) << "nothing pasted";

    // The well-formed block from outside pastes.
    CopyFromOutside(ours, "SLW300_OBJECT_DATA");
    canvas_->Paste();
    EXPECT_EQ(Page().GetGraphicCount(), 2);

    // Plain text becomes a 174 x 80 text box in the middle of the page.
    CopyFromOutside("Hello from xclip", "UTF8_STRING");
    canvas_->Paste();
    ASSERT_EQ(Page().GetGraphicCount(), 3);
    CSLWGraphic* text = Page().GetGraphic(2);
    ASSERT_EQ(text->m_nType, GRAPHIC_TEXT);
    const RECT box = text->GetLineRect();
    EXPECT_EQ(box.left, (canvas_->m_pageWidth - 174) / 2);
    EXPECT_EQ(box.top, (canvas_->m_pageHeight - 80) / 2);
    EXPECT_EQ(box.right - box.left, 174);
    EXPECT_EQ(box.bottom - box.top, 80);
    EXPECT_FALSE(static_cast<CSLWText*>(text)->m_lines.empty());
}

TEST_F(SelectionX11Test, TypedTextShowsInTheEntry)
{
    canvas_->OpenTextInput(0, nullptr, RECT{200, 200, 500, 300});
    CDlgTextInput* entry = canvas_->m_textInput;
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return entry->IsWindowVisible() != FALSE; }));
    entry->m_edit.SetFocus();
    RECT box;
    entry->m_edit.GetWindowRect(&box);
    // Click into the box first so that the display gives it the keyboard.
    Display* d = TestDpy();
    XTestFakeMotionEvent(d, -1, box.left + 150, box.top + 60, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    PumpUntil([] { return false; }, 200);
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    auto key = [&](KeySym sym, bool shifted) {
        if (shifted)
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(d, sym);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(d, shift, False, CurrentTime);
    };
    key(XK_h, true);
    for (KeySym s : {XK_e, XK_l, XK_l, XK_o})
        key(s, false);
    XSync(d, False);
    CString typed;
    EXPECT_TRUE(PumpUntil([&] {
        entry->m_edit.GetWindowText(typed);
        return typed == L"Hello";
    })) << "typed: " << CStringA(typed).GetString();
    bool dark = false;
    PumpUntil([&] {
        for (int y = box.top + 2; y < box.top + 40 && !dark; y += 1)
            for (int x = box.left + 2; x < box.left + 120 && !dark; x += 1)
                dark = (RootPixel(x, y) & 0xFF) < 0x70 && ((RootPixel(x, y) >> 8) & 0xFF) < 0x70;
        return dark;
    });
    EXPECT_TRUE(dark) << "dark pixels of the text in the box";
    canvas_->CommitTextInput();
    ASSERT_EQ(Page().GetGraphicCount(), 1);
}

}  // namespace
