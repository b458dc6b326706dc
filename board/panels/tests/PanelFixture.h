// Shared set-up of the panel tests: the manual clock, one primary display, the panel templates, the program's
// generated pictures, a stand-in main dialog, and a small panel with a background and three buttons.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/panels/DlgToolBoxBase.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "board/services/ImageFiles.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Testing.h"
#include "platform/window/TestingCounters.h"

namespace slwtest {

// Pen (push), Line (toggle) and Undo (push, with a disabled picture) on the pen-settings background.
class CTestPanel : public CDlgToolBoxBase {
public:
    static constexpr int kPen = 207;
    static constexpr int kLine = 229;
    static constexpr int kUndo = 200;

    CTestPanel() : CDlgToolBoxBase(IDD_LAYERED_PANEL, nullptr) {}

    BOOL OnInitDialog() override
    {
        CDlgToolBoxBase::OnInitDialog();
        m_pBack = Load(635);
        AddButton(kPen, kButtonPush, {16, 20}, 650, 651, 0);
        AddButton(kLine, kButtonToggle, {64, 20}, 664, 665, 0);
        AddButton(kUndo, kButtonPush, {112, 20}, 421, 422, 420);
        ResizeLayer(m_pBack ? static_cast<int>(m_pBack->GetWidth()) : 160,
                    m_pBack ? static_cast<int>(m_pBack->GetHeight()) : 60);
        CreateButtons(&m_table, 0);
        return TRUE;
    }
    void DrawLayer(CDIB* layer) override
    {
        ++m_drawLayerCalls;
        Gdiplus::Graphics g(layer->m_hDC);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        if (m_pBack)
            g.DrawImage(m_pBack, 0, 0, layer->m_nWidth, layer->m_nHeight);
        CDlgToolBoxBase::DrawLayer(layer);
    }
    void OnButtonCommand(COMMAND_DATA* command) override
    {
        m_seen.push_back(*command);
        ForwardCommand(command);
    }

    Gdiplus::Bitmap* Load(int id)
    {
        Gdiplus::Bitmap* bitmap = nullptr;
        if (LoadPngResource(id, &bitmap) && bitmap) {
            AddResource(static_cast<UINT>(id), bitmap);
            return bitmap;
        }
        return nullptr;
    }
    void AddButton(int id, int type, POINT pos, int icon, int pressed, int disabled)
    {
        CButtonInfo info(id, type, L"");
        BUTTON_LAYOUT& small = info.m_layout[0];
        small.ptPos = pos;
        small.pIcon = Load(icon);
        small.pPressedIcon = Load(pressed);
        if (disabled)
            small.pDisabledIcon = Load(disabled);
        small.size = SIZE{32, 32};
        m_table.Add(info);
    }

    Gdiplus::Bitmap* m_pBack = nullptr;
    CButtonInfoArray m_table;
    std::vector<COMMAND_DATA> m_seen;
    int m_drawLayerCalls = 0;
};

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock(1000);
        platform::display::ResetDisplays();
        SetUpPanels();
    }
    // What every panel test starts from, whatever its clock and displays.
    void SetUpPanels()
    {
        platform::window::testing::ResetInputState();
        platform::window::testing::ResetLayeredPushCounts();
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        RegisterPanelTemplates();
        main_ = std::make_unique<CFakeMainDialog>();
    }
    void TearDown() override
    {
        panel_.reset();
        platform::window::testing::PumpMessages();
        main_.reset();
        platform::window::testing::ResetInputState();
        platform::clock::UseRealClock();
    }

    // The test panel, created, placed at (x, y), shown without activation and settled.
    CTestPanel& ShowPanel(int x = 200, int y = 150)
    {
        panel_ = std::make_unique<CTestPanel>();
        EXPECT_TRUE(panel_->Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(*panel_);
        panel_->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        panel_->ShowWindow(SW_SHOWNOACTIVATE);
        panel_->UpdateLayered();
        platform::window::testing::PumpMessages();
        return *panel_;
    }
    // Line checked and Undo disabled, drawn: one button in each state.
    static void SetEachState(CTestPanel& panel)
    {
        CToolBoxButton* line = panel.FindButton(CTestPanel::kLine);
        CToolBoxButton* undo = panel.FindButton(CTestPanel::kUndo);
        ASSERT_TRUE(line && undo);
        line->m_bChecked = 1;
        line->Invalidate();
        undo->m_bDisabled = 1;
        undo->EnableWindow(FALSE);
        undo->Invalidate();
        platform::window::testing::PumpMessages();
    }
    // The centre of a button in screen coordinates.
    POINT Centre(CToolBoxButton* button) const
    {
        RECT rc;
        button->GetWindowRect(&rc);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    // Lets timer 5 (period 0, run as the shortest period) post its command and the panel handle it.
    static void RunCommandTimers() { platform::window::testing::AdvanceAndPump(10); }

    std::unique_ptr<CFakeMainDialog> main_;
    std::unique_ptr<CTestPanel> panel_;
};

}  // namespace slwtest
