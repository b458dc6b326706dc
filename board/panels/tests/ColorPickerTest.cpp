// Colour picker: palette and sizes, colour look-ups, marking, the order of the parent's message and the callback,
// and its face on the screen.
#include <cstdlib>
#include <filesystem>

#include "board/panels/DlgColorPicker.h"
#include "board/panels/tests/PanelFixture.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// Keeps one picker in picker_ for the whole test. Tests that build several pickers reset it and
// pump messages between cases, so the old window is gone before the next one is created under the
// same main window.
class ColorPickerTest : public PanelTest {
protected:
    void TearDown() override
    {
        // The picker is destroyed before the base fixture's TearDown runs, so its window goes away
        // while its parent main window still exists.
        picker_.reset();
        PanelTest::TearDown();
    }
    // A picker owned by the stand-in main window, created, laid out, placed and shown.
    CDlgColorPicker& MakePicker(int mark, int layout = 1, void (*configure)(CDlgColorPicker&) = nullptr)
    {
        // The constructor argument is the marking flag that the click test varies between 0 and 1.
        picker_ = std::make_unique<CDlgColorPicker>(mark);
        // configure runs after construction but before Create, so any palette or geometry it sets
        // is already in place when the window is built and laid out.
        if (configure)
            configure(*picker_);
        // This is EXPECT rather than ASSERT because the helper returns a reference. A failed
        // Create is reported, but the caller still gets the picker.
        EXPECT_TRUE(picker_->Create(IDD_LAYERED_PANEL, CWnd::FromHandle(main_->GetMainWindow())));
        picker_->SetLayout(layout);
        picker_->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        picker_->ShowWindow(SW_SHOWNOACTIVATE);
        // Drawing the layered face and then pumping leaves the window shown and settled before the
        // caller measures or clicks it.
        picker_->UpdateLayered();
        PumpMessages();
        return *picker_;
    }
    void ClickSwatch(int id)
    {
        // FindButton yields nullptr for an id without a button. The ASSERT then returns from this
        // helper only, not from the calling test.
        CToolBoxButton* button = picker_->FindButton(id);
        ASSERT_NE(button, nullptr) << id;
        const POINT c = Centre(button);
        platform::window::testing::Click(c.x, c.y);
        // Commands that the picker defers to timers are delivered here, so the caller can check
        // them straight after the click.
        RunCommandTimers();
    }
    static void SlideShowConfiguration(CDlgColorPicker& p)
    {
        CColorPickerDataArray colors;
        for (int id = 71; id <= 78; ++id) {
            CColorPickerData d;
            d.m_nID = id;
            // Each byte of 0x030201 times the id stays under 256 for these ids, so nothing
            // carries. For example, id 71 gives 0xD58E47, which becomes 0xFFD58E47 with opaque
            // alpha, and id 78 gives 0xFFEA9C4E.
            d.m_crColor = 0xFF000000u | static_cast<DWORD>(id * 0x030201);
            colors.Add(d);
        }
        p.SetColors(&colors);
        p.m_nColumns = 1;
        // The same one-column 50 x 20 geometry with margin 3 is set for both layouts, 0 and 1, so
        // the case holds whichever layout is chosen.
        for (int l = 0; l < 2; ++l) {
            p.m_sizeSwatch[l] = SIZE{50, 20};
            p.m_nMargin[l] = 3;
        }
        p.m_bLightStyle = 1;
    }

    std::unique_ptr<CDlgColorPicker> picker_;
};

TEST_F(ColorPickerTest, SizesFollowThePaletteAndGeometry)
{
    struct Case {
        const char* name;
        void (*configure)(CDlgColorPicker&);
        int layout;
        SIZE size;
    };
    // Normal layout, worked: three columns of 40 with gaps of 1 and a border of 1 give 1 + 120 + 2
    // + 1 = 124. Four rows give 1 + 160 + 3 + 1 = 165. The slide-show bar is 50 + 2 × 3 = 56 wide.
    const Case cases[] = {
        {"default, small", nullptr, 0, {100, 133}},
        {"default, normal", nullptr, 1, {124, 165}},
        {"slide-show bar", &ColorPickerTest::SlideShowConfiguration, 1, {56, 173}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgColorPicker& p = MakePicker(0, c.layout, c.configure);
        RECT rc;
        p.GetWindowRect(&rc);
        EXPECT_EQ(rc.right - rc.left, c.size.cx);
        EXPECT_EQ(rc.bottom - rc.top, c.size.cy);
        // The layered bitmap must match the window size, or the face would be clipped or
        // stretched.
        EXPECT_EQ(p.m_dibLayer.m_nWidth, c.size.cx);
        EXPECT_EQ(p.m_dibLayer.m_nHeight, c.size.cy);
        // Resetting and pumping between cases destroys each picker before MakePicker replaces it.
        picker_.reset();
        PumpMessages();
    }
}

TEST_F(ColorPickerTest, DefaultPaletteLookUpsAllFourChannels)
{
    CDlgColorPicker& p = MakePicker(0);
    // Thirteen palette entries, with id 70 last. The click test shows that the twelve buttons
    // carry ids 71 to 82.
    ASSERT_EQ(p.m_arrColors.GetSize(), 13);
    EXPECT_EQ(p.m_arrColors[0].m_strName, CString(L"Black"));
    EXPECT_EQ(p.m_arrColors[12].m_nID, 70);
    EXPECT_EQ(p.m_arrSwatches.GetSize(), 12) << "the special entry gets no button while hidden";
    EXPECT_EQ(p.FindButton(70), nullptr);

    // A look-up matches the kind and the full ARGB value together. A miss returns 0, so a change
    // in alpha alone or in kind alone finds nothing.
    EXPECT_EQ(p.FindColorId(0, 0xFF0078FF), 77);
    EXPECT_EQ(p.FindColorId(0, 0xFE0078FF), 0) << "alpha counts";
    EXPECT_EQ(p.FindColorId(1, 0xFF0078FF), 0) << "kind counts";
    EXPECT_EQ(p.FindColorId(1, 0x00000000), 70);

    // Sentinel values show that GetColor writes both outputs on success and leaves them alone on
    // failure.
    int kind = -5;
    DWORD color = 0x12345678;
    EXPECT_TRUE(p.GetColor(70, &kind, &color)) << "found without a button";
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(color, 0u);
    kind = -5;
    EXPECT_FALSE(p.GetColor(99, &kind, &color));
    EXPECT_EQ(kind, -5) << "outputs untouched";
}

TEST_F(ColorPickerTest, ClickMarksOnlyWithTheFlagAndTellsTheParentBeforeTheCallback)
{
    // At each callback, receivedAtCallback records how many messages the main window had by then.
    // This lets the test compare the position of each chosen message with the moment of its
    // callback.
    struct Order {
        CFakeMainDialog* main;
        std::vector<size_t> receivedAtCallback;
        std::vector<COMMAND_DATA> commands;
    };
    for (int mark : {0, 1}) {
        SCOPED_TRACE(mark);
        CDlgColorPicker& p = MakePicker(mark);
        Order order{main_.get(), {}, {}};
        p.m_pCommandContext = &order;
        // A lambda without captures converts to the plain function pointer m_pfnCommand. The
        // picker hands m_pCommandContext back as the first argument.
        p.m_pfnCommand = [](void* context, COMMAND_DATA* command) {
            auto* o = static_cast<Order*>(context);
            o->receivedAtCallback.push_back(o->main->m_received.size());
            o->commands.push_back(*command);
        };
        // Clearing after MakePicker leaves only messages caused by the two clicks.
        main_->m_received.clear();
        ClickSwatch(76);
        ClickSwatch(80);
        ASSERT_EQ(order.commands.size(), 2u);
        EXPECT_EQ(order.commands[1].nID, 80);
        EXPECT_EQ(order.commands[1].nValue, kCommandValueClick);
        size_t chosen = 0;
        for (size_t i = 0; i < main_->m_received.size(); ++i) {
            if (main_->m_received[i].message != WM_COLORPICKER_CHOSEN)
                continue;
            ++chosen;
            EXPECT_EQ(main_->m_received[i].wParam, reinterpret_cast<WPARAM>(p.m_hWnd));
            // i + 1 counts the messages up to and including this chosen message. For example, a
            // message at index 4 requires the matching callback to have seen at least 5, so the
            // parent was told first.
            EXPECT_LE(i + 1, order.receivedAtCallback[chosen - 1]) << "the parent hears first";
        }
        EXPECT_EQ(chosen, 2u);
        EXPECT_EQ(p.m_nSelectedId, 80);
        for (int id = 71; id <= 82; ++id)
            EXPECT_EQ(p.FindButton(id)->m_bChecked, mark && id == 80 ? 1 : 0) << id;
        picker_.reset();
        PumpMessages();
    }
}

TEST_F(ColorPickerTest, IdsOutsideTheRangeAreInertAndLosingActivationTellsTheParent)
{
    // The palette mixes id 72, which the test treats as inside the range, with id 90, which it
    // treats as outside.
    CDlgColorPicker& p = MakePicker(1, 1, [](CDlgColorPicker& q) {
        CColorPickerDataArray colors;
        CColorPickerData in;
        in.m_nID = 72;
        in.m_crColor = 0xFF112233;
        CColorPickerData out;
        out.m_nID = 90;
        out.m_crColor = 0xFF445566;
        colors.Add(in);
        colors.Add(out);
        q.SetColors(&colors);
    });
    ASSERT_EQ(p.m_arrSwatches.GetSize(), 2);
    const CButtonInfo& outside = p.m_arrSwatches[1];
    // The outside entry still gets a swatch record, but it has no icon and zero width in layout 1,
    // so nothing is drawn for it.
    EXPECT_EQ(outside.m_layout[1].pIcon, nullptr);
    EXPECT_EQ(outside.m_layout[1].size.cx, 0);
    main_->InstallIn(p);
    main_->m_received.clear();
    COMMAND_DATA record{90, kCommandValueClick, 0};
    // Calling the handler directly skips hit-testing. This checks that id 90 itself is ignored: no
    // command, no message, and the selection stays at 71.
    p.OnButtonCommand(&record);
    EXPECT_TRUE(main_->m_commands.empty());
    EXPECT_TRUE(main_->m_received.empty());
    EXPECT_EQ(p.m_nSelectedId, 71);

    // Sending WA_INACTIVE imitates losing activation. The picker should post exactly one
    // WM_COLORPICKER_INACTIVE with wParam 0.
    p.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    PumpMessages();
    ASSERT_EQ(main_->m_received.size(), 1u);
    EXPECT_EQ(main_->m_received[0].message, WM_COLORPICKER_INACTIVE);
    EXPECT_EQ(main_->m_received[0].wParam, 0u);
}

// Writes the picker's face and probes swatch colours, the pressed plate of a marked swatch and the white outline.
TEST_F(ColorPickerTest, FaceShowsSwatchesAndTheOutlineOnlyInTheLightStyle)
{
    // A black desktop gives a known colour behind the layered window.
    platform::screen::SetDesktopColor(RGB(0, 0, 0));
    auto whitePalette = [](CDlgColorPicker& q) {
        q.SetDefaultColors();
        q.m_arrColors[11].m_crColor = 0xFFFFFFFF;  // pure white in place of the default off-white
        // The black swatch gets dark grey, so its centre reads differently from pure black.
        q.m_arrColors[0].m_crColor = 0xFF3C3C3C;
    };
    struct Case {
        const char* name;
        bool light;
        uint32_t outline;  // at the white swatch's inner edge
    };
    // Dark style expects a white outline at the white swatch's inner edge. Light style expects
    // opaque black there.
    const Case cases[] = {{"dark style", false, 0xFFFFFFFF}, {"light style", true, 0xFF000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is built by hand rather than through MakePicker: its configure hook is a plain
        // function pointer, which cannot carry the per-case light flag, and this case also needs
        // SetSelectedColor and RedrawLayer.
        picker_ = std::make_unique<CDlgColorPicker>(1);
        whitePalette(*picker_);
        picker_->m_bLightStyle = c.light ? 1 : 0;
        ASSERT_TRUE(picker_->Create(IDD_LAYERED_PANEL, CWnd::FromHandle(main_->GetMainWindow())));
        picker_->SetLayout(1);
        picker_->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        picker_->ShowWindow(SW_SHOWNOACTIVATE);
        // Marking is on (argument 1), so selecting 77 gives that swatch the pressed plate.
        picker_->SetSelectedColor(77);
        picker_->RedrawLayer();
        PumpMessages();

        TempFolder folder;
        const std::filesystem::path png = folder.path() / "picker.png";
        ASSERT_TRUE(platform::screen::WritePng(png));
        // When SLW_KEEP_PANEL_PNG is set, its value is used as a path prefix. The face is copied
        // there with a -light or -dark suffix, replacing any earlier file.
        if (const char* keep = std::getenv("SLW_KEEP_PANEL_PNG"))
            std::filesystem::copy_file(png, std::string(keep) + (c.light ? "-light.png" : "-dark.png"),
                                       std::filesystem::copy_options::overwrite_existing);

        // Layout 1: 40 x 40 swatches from (1, 1) with gaps of 1; white (82) is the last of four rows.
        auto at = [](int column, int row, int dx, int dy) {
            // The window sits at 100, and each swatch starts 1 pixel in with a 41-pixel stride (40
            // plus a gap of 1). For example, at(2, 3, 20, 20) reads screen point (203, 244).
            return platform::screen::GetPixel(100 + 1 + column * 41 + dx, 100 + 1 + row * 41 + dy);
        };
        EXPECT_EQ(at(0, 0, 20, 20), 0xFF3C3C3Cu) << "black swatch";
        EXPECT_EQ(at(1, 1, 20, 20), 0xFFFF00FFu) << "purple swatch";
        EXPECT_EQ(at(2, 3, 20, 20), 0xFFFFFFFFu) << "white swatch";
        // dx = 1 is one pixel inside the white swatch's left edge, where the outline is drawn.
        EXPECT_EQ(at(2, 3, 1, 20), c.outline) << "outline of the white swatch";
        EXPECT_EQ(at(2, 2, 1, 20), 0xFF00FF00u) << "lime never gets an outline";
        picker_.reset();
        PumpMessages();
    }
}

}  // namespace
