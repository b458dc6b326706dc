// Shared set-up of the camera window tests: manual clock, one 1920 x 1080 display, the program's pictures, a
// stand-in main dialog with settings and a camera canvas, and fake cameras behind the video input category.
#pragma once

#include "board/camera/DlgCamera.h"
#include "board/camera/testing/FakeCameraCanvas.h"
#include "board/panels/testing/FakeMainDialog.h"
#include "board/services/MgrSettingData.h"
#include "platform/camera/CameraDevices.h"
#include "platform/gdi/Resources.h"
#include "platform/media/FilterRegistry.h"
#include "platform/window/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/Screen.h"
#include "platform/window/Testing.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace camtest {

using platform::camera::FakeCameraNode;

inline FakeCameraNode Cam(const char* node, const char* card, int vendor, int product, const char* port)
{
    FakeCameraNode n;
    n.node = node;
    n.card = card;
    n.usbVendor = vendor;
    n.usbProduct = product;
    n.usbPort = port;
    return n;
}
inline FakeCameraNode Maker(const char* node, const char* card, int product, const char* port)
{
    return Cam(node, card, 0x3a9c, product, port);
}
inline FakeCameraNode Other(const char* node, const char* card, const char* port)
{
    return Cam(node, card, 0x046d, 0x0825, port);
}

// The camera window and what it talks to, on whatever display and clock the test runs with.
class CameraWindowTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        RegisterPanelTemplates();
        platform::camera::RegisterCameraDeviceProvider();
        main_ = std::make_unique<CFakeMainDialog>();
        main_->m_pSettings = &settings_;
        fake_ = std::make_unique<platform::camera::ScopedFakeCameraDevices>();
    }
    void TearDown() override
    {
        canvas_.reset();
        camera_.reset();
        platform::window::testing::PumpMessages();
        main_.reset();
        fake_.reset();
        SetDeviceProvider(CLSID_VideoInputDeviceCategory, {});
    }

    // The member instance as the main dialog makes it: created hidden, then its canvas owned by it.
    CDlgCamera& MakeCamera(std::vector<FakeCameraNode> cameras = {})
    {
        fake_->Replace(std::move(cameras));
        camera_ = std::make_unique<CDlgCamera>();
        EXPECT_TRUE(camera_->Create(IDD_CAMERA, nullptr));
        canvas_ = std::make_unique<CFakeCameraCanvas>(camera_.get());
        main_->m_pCameraCanvas = canvas_.get();
        camera_->m_pCanvas = canvas_.get();
        platform::window::testing::PumpMessages();
        return *camera_;
    }
    std::vector<std::wstring> ListTexts() const
    {
        std::vector<std::wstring> texts;
        for (int i = 0; i < camera_->m_cmbCamera.GetCount(); ++i) {
            CString text;
            camera_->m_cmbCamera.GetLBText(i, text);
            texts.emplace_back(static_cast<LPCWSTR>(text));
        }
        return texts;
    }

    CMgrSettingData settings_;
    std::unique_ptr<CFakeMainDialog> main_;
    std::unique_ptr<platform::camera::ScopedFakeCameraDevices> fake_;
    std::unique_ptr<CFakeCameraCanvas> canvas_;
    std::unique_ptr<CDlgCamera> camera_;
};

// The same on the manual clock and one 1920 x 1080 display.
class CameraTest : public CameraWindowTest {
  protected:
    void SetUp() override
    {
        platform::clock::UseManualClock(1000);
        platform::display::ResetDisplays();
        platform::window::testing::ResetInputState();
        platform::window::testing::ClearMessageBoxLog();
        CameraWindowTest::SetUp();
        main_->m_rcScreen = RECT{0, 0, 1920, 1080};
    }
    void TearDown() override
    {
        CameraWindowTest::TearDown();
        platform::window::testing::SetMessageBoxResponder({});
        platform::window::testing::ResetInputState();
        platform::clock::UseRealClock();
    }
};

} // namespace camtest
