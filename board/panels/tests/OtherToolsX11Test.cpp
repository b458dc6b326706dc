// The Other tools panel on a real X display: a click on Recent Files opens the recent-files menu on the display,
// and a pick in it with the pointer opens that document.
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "board/panels/DlgOtherTools.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/gdi/detail/Codecs.h"
#include "board/panels/tests/PanelX11Fixture.h"

using namespace slwtest;

namespace {

// Registered during static initialisation, before any test in this file runs.
const auto* g_env = RegisterX11Env();

// The panel, with what happens while its menu waits for the person.
class CPickingOtherTools : public CDlgOtherTools {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // WM_ENTERIDLE with wParam 2 (MSGF_MENU) arrives while a menu waits for input, with the
        // menu's window in lParam. The callback is moved out and cleared before it runs, so the
        // idle messages that follow its own click cannot start it a second time. The message then
        // goes on to the panel as usual.
        if (message == WM_ENTERIDLE && wParam == 2 && m_onMenuIdle) {
            auto run = std::move(m_onMenuIdle);
            m_onMenuIdle = nullptr;
            run(reinterpret_cast<HWND>(lParam));
        }
        return CDlgOtherTools::WindowProc(message, wParam, lParam);
    }
    std::function<void(HWND)> m_onMenuIdle;
};

// The display's pixels of a rectangle (0xRRGGBB), one request.
std::vector<uint32_t> Grab(const RECT& r)
{
    // If the display refuses the image, the zero-filled buffer is returned. Only the low 24 bits
    // of each pixel are kept, dropping any alpha.
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0);
    XImage* img = XGetImage(TestDpy(), DefaultRootWindow(TestDpy()), r.left, r.top, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!img)
        return px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
    XDestroyImage(img);
    return px;
}

TEST_F(PanelX11Test, APickInTheRecentFilesMenuOnTheDisplayStartsTheDocument)
{
    // User and machine registries go to this test's temporary folder.
    TempFolder folder;
    ::setenv("SLW_REGISTRY_DIR", (folder.path() / "config").c_str(), 1);
    ::setenv("SLW_MACHINE_REGISTRY", (folder.path() / "machine").c_str(), 1);
    CMgrSettingData settings;
    CMgrRecentData recent(&settings);
    std::vector<CString> files;
    // lesson.slw is added first, so it is the first row of the menu and the file the click below
    // must open.
    for (const char* name : {"lesson.slw", "clip.AVI"}) {
        const std::filesystem::path path = folder.path() / name;
        std::ofstream(path) << "x";
        files.emplace_back(PathToWide(path).c_str());
        recent.Files.Add(files.back());
    }
    CPickingOtherTools panel;
    panel.m_pRecent = &recent;
    panel.m_pSettings = &settings;
    ASSERT_TRUE(panel.Create(IDD_LAYERED_PANEL, nullptr));
    main_->InstallIn(panel);
    panel.m_nLayout = 0;
    panel.m_nSize = 1;
    panel.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    panel.ApplyLayout();
    panel.ShowWindow(SW_SHOWNOACTIVATE);
    platform::window::testing::PumpMessages();

    CToolBoxButton* button = panel.FindButton(CDlgOtherTools::kRecentFiles);
    ASSERT_NE(button, nullptr);
    RECT buttonRect;
    button->GetWindowRect(&buttonRect);
    RECT menuRect{};
    panel.m_onMenuIdle = [&](HWND menu) {
        GetWindowRect(menu, &menuRect);
        // The first row of ink is the first file; a person clicks its middle.
        const auto px = Grab(menuRect);
        const int w = menuRect.right - menuRect.left;
        // The pixel at (3,3) is taken as the menu's face colour. Rows are scanned inside a 2-pixel
        // border, and the first band of rows with any other colour is the first item's text. With
        // ink on rows 5 to 17, the click lands on row (5 + 17) / 2 = 11 of the menu.
        const uint32_t face = px[3 * static_cast<size_t>(w) + 3];
        int first = -1, last = -1;
        for (int y = 2; y < menuRect.bottom - menuRect.top - 2; ++y) {
            bool ink = false;
            for (int x = 2; x < w - 2 && !ink; ++x)
                ink = px[static_cast<size_t>(y) * w + x] != face;
            if (ink && first < 0)
                first = y;
            if (first >= 0 && ink)
                last = y;
            if (first >= 0 && !ink)
                break;
        }
        // When SLW_KEEP_PANEL_PNG_DIR is set, the grabbed menu is saved there as recent-menu.png,
        // with the alpha byte forced opaque.
        if (const char* dir = std::getenv("SLW_KEEP_PANEL_PNG_DIR")) {
            platform::gdi::codec::Picture pic;
            pic.width = w;
            pic.height = menuRect.bottom - menuRect.top;
            for (uint32_t p : px)
                pic.pixels.push_back(p | 0xFF000000u);
            std::vector<uint8_t> bytes;
            platform::gdi::codec::Encode(platform::gdi::codec::Format::Png, pic, false, 0, bytes);
            std::ofstream(std::filesystem::path(dir) / "recent-menu.png", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        Click(POINT{(menuRect.left + menuRect.right) / 2, menuRect.top + (first + last) / 2});
    };
    // Clicking the button opens the menu. The idle callback then picks the file while the menu
    // waits, and the pump runs until a document has been started or PumpUntil gives up.
    Click(POINT{(buttonRect.left + buttonRect.right) / 2, (buttonRect.top + buttonRect.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return !main_->m_documents.empty(); }));
    ASSERT_EQ(main_->m_documents.size(), 1u);
    EXPECT_EQ(main_->m_documents[0].path, files[0].Str());
    EXPECT_EQ(main_->m_documents[0].kind, 1);
    // The menu hung from the button's top right corner.
    EXPECT_EQ(menuRect.left, buttonRect.right);
    EXPECT_EQ(menuRect.top, buttonRect.top);
    // One click on the button must close the quick toolbars exactly once.
    EXPECT_EQ(main_->CountCalls("CloseQuickToolBars -1"), 1);
}

}  // namespace
