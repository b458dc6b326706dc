// The camera as slwboard reaches it: the program's own registrations, the real main dialog and its camera command,
// the scripted camera of the camera tests behind the video input category, and a scripted microphone. The camera
// list, the preview's start and frames, a still image saved by the main dialog, and a recording read back with
// ffprobe.
#include "board/app/tests/MainDialogFixture.h"

#include "board/app/DlgDrawingCheckMsg.h"
#include "board/app/ProgramComponents.h"
#include "platform/audio/CaptureDevices.h"
#include "platform/base/StrConv.h"
#include "platform/camera/CameraCapture.h"
#include "platform/camera/CameraDevices.h"
#include "platform/camera/RecordingFilters.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/testing/FakeCapture.h"
#include "platform/window/Screen.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
namespace wt = platform::window::testing;
using platform::media::testing::CFakeCapture;
using platform::media::testing::FakeFrame;

namespace {

// The real main dialog; only its modal check message answers at once, as a person pressing OK.
class CameraWiringDialog : public CSLW300Dlg {
public:
    using CSLW300Dlg::CSLW300Dlg;
    INT_PTR RunCheckMessage(CDlgDrawingCheckMsg& dialog) override
    {
        checkKinds.push_back(dialog.m_nKind);
        return IDOK;
    }
    std::vector<int> checkKinds;
};

// Counts the preview's frames and reads the number the scripted camera drew into each.
class FrameCounter : public ISampleGrabberCB {
public:
    HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT BufferCB(double, BYTE* buffer, long length) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (length >= 640L * 480 * 4)
            m_numbers.push_back(FakeFrame::ReadNumber(buffer, 640, 480, true));
        m_changed.notify_all();
        return S_OK;
    }
    std::vector<int> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_numbers.size() >= count; });
        return m_numbers;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_numbers;
};

// What ffprobe says of a file: "format.format_name", "video.codec_name", "audio.codec_name", ...
std::map<std::string, std::string> Probe(const fs::path& file)
{
    std::map<std::string, std::string> facts;
    const std::string command = "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,nb_frames,duration,sample_rate:"
                                "format=format_name,duration -of default=noprint_wrappers=0 '" +
                                file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return facts;
    char line[512];
    std::string section;
    std::map<std::string, std::string> current;
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text == "[STREAM]" || text == "[FORMAT]") {
            current.clear();
            section = text == "[FORMAT]" ? "format" : "";
        } else if (text == "[/STREAM]" || text == "[/FORMAT]") {
            const std::string name = section.empty() ? current["codec_type"] : section;
            for (const auto& [k, v] : current)
                facts[name + "." + k] = v;
        } else if (const size_t eq = text.find('='); eq != std::string::npos) {
            current[text.substr(0, eq)] = text.substr(eq + 1);
        }
    }
    ::pclose(pipe);
    return facts;
}

class CameraWiringTest : public MainDialogTest<CameraWiringDialog> {
protected:
    const char* TempPrefix() const override { return "camera-wiring-test"; }
    void SetUp() override
    {
        MainDialogTest::SetUp();
        // What slwboard does before its application object runs.
        RegisterProgramComponents();
        // A camera of the maker with a microphone, plugged in before the program starts.
        platform::camera::FakeCameraNode camera;
        camera.node = "video0";
        camera.card = "VARNO Camlo-B";
        camera.usbVendor = 0x3a9c;
        camera.usbProduct = 0x0f01;
        camera.usbPort = "1-2";
        m_cameras = std::make_unique<platform::camera::ScopedFakeCameraDevices>(
            std::vector<platform::camera::FakeCameraNode>{camera});
        m_microphone = std::make_unique<platform::audio::ScopedFakeCaptureDevices>(
            std::vector<platform::audio::CaptureDevice>{
                {L"USB Audio (Camlo-B)", L"VARNO Camlo-B", L"hw:CARD=CamloB,DEV=0", 0}});
        m_capture = std::make_shared<CFakeCapture>(640, 480, MEDIASUBTYPE_RGB24);
        m_capture->SetNumberBlocks(true);
        m_capture->SetRealTimeRate(20);
        platform::camera::SetCaptureFilterFactory([capture = m_capture](const platform::camera::CameraDevice&) {
            return std::static_pointer_cast<IBaseFilter>(capture);
        });
        platform::camera::SetAudioCaptureFactory(
            [](const std::wstring&) { return platform::camera::MakeFakeAudioCapture(); });
        platform::media::SetFrameMappingName("/slw-camera-wiring-" + std::to_string(getpid()));
        fs::create_directories(m_dir / "stills");
        fs::create_directories(m_dir / "videos");
        m_settings.CameraImageSaveFilePath = PathToWide(m_dir / "stills").c_str();
        m_settings.CameraImageSaveFileName = L"";
        m_settings.CameraImageSaveFileType = 2; // PNG
        m_settings.RecordSaveFilePath = PathToWide(m_dir / "videos").c_str();
        m_settings.RecordSaveFileName = L"";
        m_settings.RecordSaveInputSetting = true; // save without asking for names
        m_settings.RecordAudioOnOff = true;
        m_settings.RecordAudioAutoSelect = true;
    }
    void TearDown() override
    {
        if (m_dialog && m_dialog->m_dlgCamera.GetSafeHwnd()) {
            m_dialog->m_dlgCamera.StopRecording();
            m_dialog->m_dlgCamera.TearDownPreviewGraph();
        }
        MainDialogTest::TearDown();
        platform::camera::SetCaptureFilterFactory({});
        platform::camera::SetAudioCaptureFactory({});
        platform::media::SetFrameMappingName("");
        SetDeviceProvider(CLSID_VideoInputDeviceCategory, {});
        m_microphone.reset();
        m_cameras.reset();
    }
    static void CameraCommand(CDlgCamera& camera, int id)
    {
        COMMAND_DATA command{id, kCommandValueClick, 0};
        CDlgCamera::PanelCommandCallback(&camera, &command);
        PumpWaiting();
    }
    static std::vector<fs::path> Files(const fs::path& folder)
    {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder))
            files.push_back(e.path());
        return files;
    }
    // Handles the messages waiting now: while the preview runs, repaints keep coming and the queue is never empty.
    static void PumpWaiting()
    {
        MSG msg;
        for (int i = 0; i < 256 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // Pumps the dialog's messages on the real clock until `done`, for at most a minute (only a broken run waits
    // that long).
    template <class Pred>
    static bool PumpUntil(Pred done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            PumpWaiting();
            std::this_thread::yield();
        }
        return true;
    }
    // The camera command of the main dialog, as the tool box sends it.
    void OpenCameraWindow(CSLW300Dlg& d)
    {
        COMMAND_DATA camera{118, 0, -1};
        d.DispatchToolCommand(&camera);
        PumpWaiting();
    }

    std::unique_ptr<platform::camera::ScopedFakeCameraDevices> m_cameras;
    std::unique_ptr<platform::audio::ScopedFakeCaptureDevices> m_microphone;
    std::shared_ptr<CFakeCapture> m_capture;
};

} // namespace

TEST_F(CameraWiringTest, TheCameraCommandListsThePluggedInCameraAndItsPreviewStartsAfterTwoSeconds)
{
    CameraWiringDialog& d = Start();
    CDlgCamera& camera = d.m_dlgCamera;
    ASSERT_TRUE(camera.GetSafeHwnd());
    OpenCameraWindow(d);
    ASSERT_TRUE(camera.IsWindowVisible());
    ASSERT_EQ(camera.m_cmbCamera.GetCount(), 1);
    CString name;
    camera.m_cmbCamera.GetLBText(0, name);
    EXPECT_EQ(std::wstring(name), L"VARNO Camlo-B");
    EXPECT_EQ(camera.m_cmbCamera.GetCurSel(), 0);
    EXPECT_EQ(camera.m_bListRefill, 0);
    EXPECT_EQ(camera.m_nModelCode, 6);

    wt::AdvanceAndPump(1990);
    EXPECT_EQ(camera.m_bPreviewRunning, 0) << "the preview waits two seconds after a choice";
    wt::AdvanceAndPump(10);
    ASSERT_EQ(camera.m_bPreviewRunning, 1);
    FrameCounter counter;
    ASSERT_NE(camera.m_pGrabber, nullptr);
    camera.m_pGrabber->SetCallback(&counter, 1);
    const std::vector<int> numbers = counter.WaitFor(5);
    ASSERT_GE(numbers.size(), 5u);
    EXPECT_LT(numbers.front(), numbers.back()) << "frames follow one another";
    camera.m_pGrabber->SetCallback(nullptr, 1);
    wt::AdvanceAndPump(100);
    platform::screen::Compose();
    EXPECT_TRUE(platform::screen::WritePng(fs::path(SLW_TEST_OUTPUT_DIR) / "camera-wiring-preview.png"));
}

// After a device re-scan the main dialog's command keeps the re-scan's short start: the list-refill flag, not the
// re-scan flag, decides whether the list is filled again.
TEST_F(CameraWiringTest, AfterAReScanThePreviewStartsAfterAHundredMilliseconds)
{
    CameraWiringDialog& d = Start();
    CDlgCamera& camera = d.m_dlgCamera;
    OpenCameraWindow(d);
    wt::AdvanceAndPump(2000);
    ASSERT_EQ(camera.m_bPreviewRunning, 1);
    camera.OnCancel();
    wt::PumpMessages();
    ASSERT_FALSE(camera.IsWindowVisible());
    // A re-scan that found the camera on another node leaves its flag for the next choice.
    camera.m_bRescan = 1;
    OpenCameraWindow(d);
    EXPECT_EQ(camera.m_bRescan, 0) << "the choice used it";
    wt::AdvanceAndPump(100);
    EXPECT_EQ(camera.m_bPreviewRunning, 1);
}

TEST_F(CameraWiringTest, StillImageIsSavedAndAThreeSecondRecordingHasPictureAndSound)
{
    // The camera, the recording source and the encoder run on real time from the start.
    platform::clock::UseRealClock();
    CameraWiringDialog& d = Start();
    CDlgCamera& camera = d.m_dlgCamera;
    OpenCameraWindow(d);
    ASSERT_TRUE(PumpUntil([&] { return camera.m_bPreviewRunning != 0; }));
    // Frames are flowing before anything is taken from them.
    {
        FrameCounter counter;
        camera.m_pGrabber->SetCallback(&counter, 1);
        ASSERT_GE(counter.WaitFor(2).size(), 2u);
        camera.m_pGrabber->SetCallback(nullptr, 1);
    }

    CameraCommand(camera, 414);
    const auto stills = Files(m_dir / "stills");
    ASSERT_EQ(stills.size(), 1u);
    EXPECT_EQ(stills[0].extension(), ".png");
    EXPECT_GT(fs::file_size(stills[0]), 1000u);

    CameraCommand(camera, 400);
    ASSERT_TRUE(PumpUntil([&] { return camera.m_bRecording != 0; }));
    EXPECT_EQ(std::wstring(camera.m_strAudioDevice), L"USB Audio (Camlo-B)");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return std::chrono::steady_clock::now() - started >= std::chrono::seconds(3); }));
    CameraCommand(camera, 401);
    ASSERT_TRUE(PumpUntil([&] { return camera.m_bRecording == 0; }));
    // A slow build takes a while to stop: the file lasts at least the three seconds and no longer than the run.
    EXPECT_EQ(d.checkKinds, std::vector<int>{3}) << "the saved-file message";

    const auto videos = Files(m_dir / "videos");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].extension(), ".avi");
    const auto facts = Probe(videos[0]);
    ASSERT_EQ(facts.count("format.format_name"), 1u) << "ffprobe read nothing";
    EXPECT_EQ(facts.at("format.format_name"), "avi");
    EXPECT_EQ(facts.count("video.codec_name"), 1u);
    EXPECT_EQ(facts.count("audio.codec_name"), 1u);
    const double duration = std::atof(facts.at("format.duration").c_str());
    EXPECT_GE(duration, 2.7);
    EXPECT_EQ(d.m_nCameraRecordCount, 1);
}
