// Owner-drawn controls and the drop-down list.
#include "board/panels/CustomControls.h"
#include "board/panels/ToolBoxComboBox.h"
#include "board/panels/tests/PanelFixture.h"
#include "platform/window/Screen.h"

using namespace slwtest;
using platform::window::testing::PumpMessages;

namespace {

// A plain parent window that notes what its controls send and post.
class CParent : public CWnd {
public:
    // Logs WM_COMMAND and every message from WM_USER upward, then passes each message on, so the
    // window otherwise behaves as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND || message >= WM_USER)
            m_log.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Reuses the main dialog's record type, so messages can be compared field by field in the same
    // way.
    std::vector<CFakeMainDialog::Posted> m_log;
};

class ControlsTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The popup's client origin is screen (100, 100), so a control at client (x, y) is hit at
        // screen (x + 100, y + 100).
        parent_.CreateEx(0, AfxWndClassName(), L"Parent", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                         nullptr);
    }
    void TearDown() override
    {
        parent_.DestroyWindow();
        PanelTest::TearDown();
    }
    CParent parent_;
};

TEST_F(ControlsTest, CustomButtonMessagesInBothModes)
{
    CCustomButton button;
    ASSERT_TRUE(button.Create(L"", WS_VISIBLE, RECT{10, 10, 50, 50}, &parent_, 1234));
    // The button spans 10 to 50 in the parent, so its centre (30, 30) lies at screen (130, 130).
    const POINT at{100 + 30, 100 + 30};
    const LPARAM self = reinterpret_cast<LPARAM>(button.m_hWnd);

    // Routing mode: a plain click only reports the release; a routed one also posts the command.
    main_->m_nMouseState = 0;
    platform::window::testing::Click(at.x, at.y);
    PumpMessages();
    ASSERT_EQ(parent_.m_log.size(), 1u);
    EXPECT_EQ(parent_.m_log[0].message, WM_CUSTOM_BUTTON_UP);
    EXPECT_EQ(parent_.m_log[0].wParam, 1234u);
    // lParam carries the button's own window handle, and wParam carries its control id.
    EXPECT_EQ(parent_.m_log[0].lParam, self);
    EXPECT_FALSE(button.m_bArmed);

    parent_.m_log.clear();
    // A pen-down routed through the main window arms the button and remembers which device pressed
    // it (2 here).
    main_->OnPenDown(2, &button, at);
    EXPECT_TRUE(button.m_bArmed);
    EXPECT_EQ(button.m_nDevice, 2);
    // The matching pen-up, from the same device, releases the button. The parent then gets the
    // release followed by WM_COMMAND with the bare id in wParam and no notification code.
    main_->OnPenUp(2, at);
    PumpMessages();
    ASSERT_EQ(parent_.m_log.size(), 2u);
    EXPECT_EQ(parent_.m_log[0].message, WM_CUSTOM_BUTTON_UP);
    EXPECT_EQ(parent_.m_log[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(parent_.m_log[1].wParam, 1234u);
    EXPECT_EQ(parent_.m_log[1].lParam, self);
    EXPECT_FALSE(button.m_bArmed);

    // Direct mode: the button's own click notification, then the posted release.
    parent_.m_log.clear();
    main_->m_nMouseState = 1;
    // Advances the manual clock by 1000 and pumps, so this click is separated in time from the
    // earlier ones.
    platform::window::testing::AdvanceAndPump(1000);
    platform::window::testing::Click(at.x, at.y);
    PumpMessages();
    ASSERT_EQ(parent_.m_log.size(), 2u);
    EXPECT_EQ(parent_.m_log[0].message, static_cast<UINT>(WM_COMMAND));
    // MAKEWPARAM puts id 1234 in the low word and BN_CLICKED in the high word, the standard button
    // notification layout.
    EXPECT_EQ(parent_.m_log[0].wParam, static_cast<WPARAM>(MAKEWPARAM(1234, BN_CLICKED)));
    EXPECT_EQ(parent_.m_log[1].message, WM_CUSTOM_BUTTON_UP);
}

// A picture of one colour, straight alpha.
Gdiplus::Bitmap* Solid(int w, int h, Gdiplus::ARGB colour)
{
    // The caller owns the returned bitmap. The Graphics object only clears it and is destroyed
    // when the function returns.
    auto* bitmap = new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(bitmap);
    g.Clear(Gdiplus::Color(colour));
    return bitmap;
}

TEST_F(ControlsTest, DisabledCustomButtonShowsGreyPressedOrDisabledPicture)
{
    // 124 is 0x7C, so the disabled-and-toggled case below expects this grey of the pressed
    // picture's colour in all three channels.
    EXPECT_EQ(CCustomButton::GreyOf(200, 100, 50), 124);
    CCustomButton button;
    ASSERT_TRUE(button.Create(L"", WS_VISIBLE, RECT{0, 0, 8, 8}, &parent_, 7));
    button.m_pImage = Solid(8, 8, 0xFF0000FF);
    button.m_pPressedImage = Solid(8, 8, 0xFFC86432);  // R 200, G 100, B 50
    button.m_pDisabledImage = Solid(8, 8, 0xFF00FF00);
    // Only a toggle button shows its pressed picture while toggled, which is what the second and
    // third cases rely on.
    button.m_bToggle = TRUE;
    struct Case {
        const char* name;
        BOOL toggled;
        UINT state;
        uint32_t expected;
    };
    const Case cases[] = {
        {"enabled", FALSE, 0, 0xFF0000FF},
        {"enabled and toggled", TRUE, 0, 0xFFC86432},
        {"disabled and toggled: grey of the pressed picture", TRUE, ODS_DISABLED, 0xFF7C7C7C},
        {"disabled", FALSE, ODS_DISABLED, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh 8 x 8 target for each case means no pixels from an earlier case can satisfy the
        // check.
        CDIB target;
        target.Create(8, 8, 32);
        button.m_bToggled = c.toggled;
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = c.state;
        dis.hDC = target.m_hDC;
        dis.rcItem = RECT{0, 0, 8, 8};
        button.DrawItem(&dis);
        // Index 3 × 8 + 3 is a pixel well inside the item. Every picture is a single colour, so
        // the row order of the target does not matter.
        EXPECT_EQ(reinterpret_cast<uint32_t*>(target.m_pBits)[3 * 8 + 3], c.expected);
    }
}

TEST_F(ControlsTest, OnlyTheCheckedRadioButtonKeepsTheTabStop)
{
    CMyRadioButton first, second;
    ASSERT_TRUE(first.Create(L"One", WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP, RECT{0, 0, 100, 20}, &parent_, 11));
    ASSERT_TRUE(second.Create(L"Two", WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP, RECT{0, 30, 100, 50}, &parent_, 12));
    // Each radio button draws through m_pDC, so both get a device context before painting and
    // release it at the end.
    first.m_pDC = first.GetDC();
    second.m_pDC = second.GetDC();
    second.m_bChecked = TRUE;
    first.Invalidate();
    second.Invalidate();
    // Painting is what updates the tab stop: after it, only the checked button keeps WS_TABSTOP.
    PumpMessages();
    EXPECT_EQ(first.GetStyle() & WS_TABSTOP, 0u);
    EXPECT_NE(second.GetStyle() & WS_TABSTOP, 0u);
    first.ReleaseDC(first.m_pDC);
    second.ReleaseDC(second.m_pDC);
}

TEST_F(ControlsTest, LinkWithoutFontPaintsNothing)
{
    CCustomMFCLinkCtrl link;
    CDIB target;
    target.Create(10, 10, 32);
    // The target is prefilled with a known colour. The link has no font set, so the centre pixel
    // (index 55, which is row 5, column 5) must still hold that colour after DrawItem.
    std::fill_n(reinterpret_cast<uint32_t*>(target.m_pBits), 100, 0xFF123456u);
    DRAWITEMSTRUCT dis{};
    dis.hDC = target.m_hDC;
    dis.rcItem = RECT{0, 0, 10, 10};
    link.DrawItem(&dis);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(target.m_pBits)[55], 0xFF123456u);
}

TEST_F(ControlsTest, TrackingToolTipToolFlags)
{
    CTrackingToolTip tip;
    tip.Create(parent_.m_hWnd, nullptr, 0x2);
    ASSERT_NE(tip.m_hTip, nullptr);
    TOOLINFOW ti;
    ti.hwnd = parent_.m_hWnd;
    // The tool is looked up by the parent handle given as both hwnd and uId.
    ti.uId = reinterpret_cast<UINT_PTR>(parent_.m_hWnd);
    ASSERT_TRUE(::SendMessageW(tip.m_hTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(ti.uFlags, 0x1A1u);
    // Besides the tool flags, the maximum tip width is expected to be 800.
    EXPECT_EQ(::SendMessageW(tip.m_hTip, TTM_GETMAXTIPWIDTH, 0, 0), 800);
}

class DropDownTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(list_.Create(IDD_DROPDOWN_LIST, &parent_));
        // The list box member is bound only once the dialog initialises, so a null handle means
        // the template did not load it.
        ASSERT_NE(list_.m_listBox.m_hWnd, nullptr) << "list 1028 is bound when the dialog initialises";
    }
    void TearDown() override
    {
        list_.DestroyWindow();
        ControlsTest::TearDown();
    }
    // Builds a data array from (data, text) pairs. value is the data whose entry should become
    // selected.
    void Fill(std::initializer_list<std::pair<int, const wchar_t*>> entries, int value)
    {
        CToolBoxComboDataArray items;
        for (const auto& [data, text] : entries)
            items.Add(CToolBoxComboData{data, text});
        list_.SetItems(&items, value);
    }
    // Keeps only WM_DROPDOWN_CHOSEN from the parent's log, so other posted messages do not disturb
    // the counts.
    std::vector<CFakeMainDialog::Posted> Chosen() const
    {
        std::vector<CFakeMainDialog::Posted> out;
        for (const auto& m : parent_.m_log)
            if (m.message == WM_DROPDOWN_CHOSEN)
                out.push_back(m);
        return out;
    }
    CToolBoxComboBox list_;
};

TEST_F(DropDownTest, FillAndSelectRules)
{
    // An empty array gives an empty list, whatever value is asked for.
    Fill({}, 3);
    EXPECT_EQ(list_.m_listBox.GetCount(), 0);

    Fill({{8, L"8"}, {10, L"10"}, {12, L"12"}, {10, L"10 again"}}, 10);
    EXPECT_EQ(list_.m_listBox.GetCount(), 4);
    // Two entries carry data 10. The selection lands on the later one, index 3.
    EXPECT_EQ(list_.m_listBox.GetCurSel(), 3) << "the last entry with the value";
    EXPECT_EQ(list_.m_listBox.GetItemData(2), 12u);

    Fill({{8, L"8"}, {10, L"10"}}, 99);
    EXPECT_EQ(list_.m_listBox.GetCurSel(), 0) << "no entry with the value";

    Fill({{1, L"Serif"}, {2, L"Sans"}, {3, L"sans"}}, 1);
    // Data 3 belongs to "sans", but index 1 ("Sans") is chosen: the first entry whose text matches
    // that entry's text, ignoring case. Unknown data (42) falls back to index 0.
    list_.SelectItem(3);
    EXPECT_EQ(list_.m_listBox.GetCurSel(), 1) << "the first entry of that text, in any case";
    list_.SelectItem(42);
    EXPECT_EQ(list_.m_listBox.GetCurSel(), 0);
    PumpMessages();
    // Only a user's choice reports to the owner. Filling and programmatic selection post nothing.
    EXPECT_TRUE(Chosen().empty()) << "filling and selecting post nothing";
}

TEST_F(DropDownTest, ChoosingAnEntryAndLosingActivationTellTheOwner)
{
    Fill({{8, L"8 pt"}, {10, L"10 pt"}, {12, L"12 pt"}}, 8);
    list_.MoveWindow(400, 300, 200, 150);
    list_.ShowWindow(SW_SHOW);
    // The list is activated so that the later activation of another application takes activation
    // away from it.
    list_.SetActiveWindow();
    PumpMessages();
    RECT item;
    list_.m_listBox.GetItemRect(1, &item);
    // Clicks the centre of item 1, whose data is 10, converted from list-box client coordinates to
    // the screen.
    POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    list_.m_listBox.ClientToScreen(&at);
    platform::window::testing::Click(at.x, at.y);
    PumpMessages();
    const auto chosen = Chosen();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].wParam, reinterpret_cast<WPARAM>(list_.m_hWnd));
    // The chosen message carries the list's handle in wParam and the item data in lParam, not its
    // index.
    EXPECT_EQ(chosen[0].lParam, 10);

    // The chosen entry in the highlight colours, another one on white.
    platform::screen::Compose();
    POINT selected{item.left + 2, item.top + 1};
    list_.m_listBox.ClientToScreen(&selected);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    // GetSysColor returns a COLORREF laid out as 0x00BBGGRR. It is rebuilt as opaque 0xFFRRGGBB to
    // compare with screen pixels.
    const uint32_t expected = 0xFF000000u | (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) |
                              GetBValue(highlight);
    EXPECT_EQ(platform::screen::GetPixel(selected.x, selected.y), expected);
    RECT other;
    list_.m_listBox.GetItemRect(2, &other);
    // Points 2 right and 1 down from an item's top-left corner fall inside the item's own
    // background.
    POINT white{other.left + 2, other.top + 1};
    list_.m_listBox.ClientToScreen(&white);
    EXPECT_EQ(platform::screen::GetPixel(white.x, white.y), 0xFFFFFFFFu);

    parent_.m_log.clear();
    platform::window::testing::ActivateForeignApplication();
    PumpMessages();
    ASSERT_FALSE(parent_.m_log.empty());
    bool inactive = false;
    // Other messages may arrive as activation moves, so the test only requires one
    // WM_DROPDOWN_INACTIVE with both parameters 0 somewhere in the log.
    for (const auto& m : parent_.m_log)
        inactive = inactive || (m.message == WM_DROPDOWN_INACTIVE && m.wParam == 0 && m.lParam == 0);
    EXPECT_TRUE(inactive);
}

}  // namespace
