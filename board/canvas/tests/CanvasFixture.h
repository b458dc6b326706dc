// Shared set-up of the canvas tests: the manual clock, a display layout, the generated pictures, a stand-in main
// dialog with the display selection the canvases read, and helpers that build canvases and drawn objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "board/canvas/DlgCanvas.h"
#include "board/document/SLWGraphic.h"
#include "board/panels/PanelTypes.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Testing.h"
#include "platform/window/TestingCounters.h"

namespace slwtest {

class CCanvasFakeMain : public CFakeMainDialog {
public:
    int GetDisplaySelection() const override { return m_nSelection; }
    ICanvasServices* GetCameraCanvas() const override { return m_pCamera; }
    int m_nSelection = 1;
    ICanvasServices* m_pCamera = nullptr;
};

// A pixel of a layer (any row order) as 0xAARRGGBB.
inline DWORD LayerPixel(const CDIB& dib, int x, int y)
{
    ::GdiFlush();
    const bool bottomUp = dib.m_bmi.bmiHeader.biHeight > 0;
    const int row = bottomUp ? dib.m_nHeight - 1 - y : y;
    return reinterpret_cast<const DWORD*>(dib.m_pBits)[static_cast<size_t>(row) * dib.m_nWidth + x];
}

inline bool Near(DWORD a, DWORD b, int tolerance = 6)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > tolerance)
            return false;
    }
    return true;
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock(1000);
        SetScreen(1024, 768, 1);
        platform::window::testing::ResetInputState();
        platform::window::testing::ResetLayeredPushCounts();
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        main_ = std::make_unique<CCanvasFakeMain>();
        main_->m_rcScreen = RECT{0, 0, 1024, 768};
    }
    void TearDown() override
    {
        canvases_.clear();
        platform::window::testing::PumpMessages();
        main_.reset();
        platform::window::testing::ResetInputState();
        platform::display::ResetDisplays();
        platform::clock::UseRealClock();
    }
    // `count` displays of width x height side by side, the first primary.
    static void SetScreen(int width, int height, int count)
    {
        std::vector<platform::display::DisplayDesc> displays;
        for (int i = 0; i < count; ++i) {
            platform::display::DisplayDesc d;
            d.rect = RECT{i * width, 0, (i + 1) * width, height};
            d.work = d.rect;
            d.primary = i == 0;
            displays.push_back(d);
        }
        platform::display::SetDisplays(displays);
    }
    // A canvas of the kind created as the main dialog creates it, over the screen area and shown.
    CDlgCanvas& Make(int kind, CWnd* parent = nullptr)
    {
        auto canvas = std::make_unique<CDlgCanvas>(kind, parent);
        if (kind != 1) {
            canvas->m_backgroundKind = 2;
            canvas->m_backgroundColor = 0x01000000;
        }
        EXPECT_TRUE(canvas->Create(kind == 1 ? CDlgCanvas::kTemplateId : IDD_LAYERED_PANEL, parent));
        if (kind == 1)
            canvas->ModifyStyleEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, 0);
        const RECT& s = main_->m_rcScreen;
        canvas->SetWindowPos(nullptr, s.left, s.top, s.right - s.left, s.bottom - s.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
        canvas->ShowWindow(SW_SHOWNOACTIVATE);
        platform::window::testing::PumpMessages();
        canvases_.push_back(std::move(canvas));
        return *canvases_.back();
    }
    // A drawn object of the type between two points.
    static CSLWGraphic* Shape(int type, Gdiplus::PointF p0, Gdiplus::PointF p1, int width, DWORD stroke,
                              DWORD fill = 0)
    {
        CSLWGraphic* object = CSLWGraphic::CreateForType(type);
        object->m_points = {p0, p1};
        object->m_nStrokeWidth = width;
        object->m_clrStroke = stroke;
        object->m_clrFill = fill;
        return object;
    }
    // Repaints the canvas at once.
    static void Repaint(CDlgCanvas& canvas)
    {
        canvas.Invalidate(FALSE);
        canvas.UpdateWindow();
        platform::window::testing::PumpMessages();
    }

    std::unique_ptr<CCanvasFakeMain> main_;
    std::vector<std::unique_ptr<CDlgCanvas>> canvases_;
};

}  // namespace slwtest
