// Camera recordings: whole recordings from the scripted camera read back with ffprobe and libavcodec, the time
// lapse, failed starts, the file name and its Save As dialog, the audio questions, the recording clock with its
// limits and checks, and the frame-rate correction of a finished file.
#include "board/camera/tests/CameraFixture.h"

#include "board/panels/PanelText.h"
#include "board/services/DIB.h"
#include "board/services/MgrLanguage.h"
#include "filters/slwsource/SLWSource.h"
#include "platform/audio/CaptureDevices.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/camera/CameraCapture.h"
#include "platform/camera/RecordingFilters.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/Graph.h"
#include "platform/media/testing/FakeCapture.h"
#include "platform/window/FileDialogs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

using namespace camtest;
namespace wt = platform::window::testing;
namespace fs = std::filesystem;
using platform::audio::CaptureDevice;
using platform::audio::ScopedFakeCaptureDevices;
using platform::media::testing::CFakeCapture;
using platform::media::testing::FakeFrame;

namespace {

// What ffprobe says of a file: "format.format_name", "video.codec_name", "audio.duration", ...
std::map<std::string, std::string> Probe(const fs::path& file)
{
    // Flat map of ffprobe facts, keyed by section and field name; it stays empty when the pipe
    // cannot be opened.
    std::map<std::string, std::string> facts;
    // With noprint_wrappers=0, ffprobe wraps each stream and the format in [STREAM]/[FORMAT]
    // blocks of key=value lines, and -count_frames makes it decode the file to fill
    // nb_read_frames. The path is quoted so folders with spaces still work.
    const std::string command = "ffprobe -v error -count_frames -show_entries "
                                "stream=codec_type,codec_name,width,height,nb_read_frames,nb_frames,sample_rate,duration,r_frame_rate:"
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
        // fgets keeps the line end, and a trailing carriage return would otherwise end up in the
        // value.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // A new block starts with no fields. Stream blocks leave section empty so that their
        // prefix is taken later from their own codec_type.
        if (text == "[STREAM]" || text == "[FORMAT]") {
            current.clear();
            section = text == "[FORMAT]" ? "format" : "";
        } else if (text == "[/STREAM]" || text == "[/FORMAT]") {
            // A stream is filed under its codec_type, e.g. "video.width" or "audio.sample_rate". A
            // second stream of the same type overwrites the first's facts.
            const std::string name = section.empty() ? current["codec_type"] : section;
            for (const auto& [k, v] : current)
                facts[name + "." + k] = v;
        } else if (const size_t eq = text.find('='); eq != std::string::npos) {
            // Only the first '=' splits, so values that contain '=' stay whole.
            current[text.substr(0, eq)] = text.substr(eq + 1);
        }
    }
    ::pclose(pipe);
    return facts;
}

// Reads a probed fact as a number. A missing key gives -1, so comparisons against real counts fail
// visibly; a non-numeric value such as "N/A" gives 0 through atof.
double Number(const std::map<std::string, std::string>& facts, const std::string& key)
{
    auto it = facts.find(key);
    return it == facts.end() ? -1 : std::atof(it->second.c_str());
}

// Every video frame of a file, decoded: the fake camera's number drawn into it and its time in seconds.
std::vector<std::pair<int, double>> DecodeNumbers(const fs::path& file)
{
    std::vector<std::pair<int, double>> frames;
    // Opens the file, picks its best video stream and decodes every packet of that stream,
    // skipping other streams such as audio.
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0)
        return frames;
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* st = fmt->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, st->codecpar);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> bgra;
    // Drains every frame the decoder has ready. Each is converted to BGRA with nearest-point
    // sampling, so the fake camera's number blocks keep their exact colours for
    // FakeFrame::ReadNumber. The best-effort timestamp times the stream time base gives the time
    // in seconds.
    auto take = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            bgra.assign(size_t(frame->width) * frame->height * 4, 0);
            SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                             frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            uint8_t* dst[1] = {bgra.data()};
            const int stride[1] = {frame->width * 4};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            sws_freeContext(sws);
            frames.emplace_back(FakeFrame::ReadNumber(bgra.data(), frame->width, frame->height, false),
                                frame->best_effort_timestamp * av_q2d(st->time_base));
        }
    };
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(ctx, packet) >= 0)
            take();
        av_packet_unref(packet);
    }
    // Sending a null packet puts the decoder into draining mode, so frames it still holds back are
    // returned by the last take().
    avcodec_send_packet(ctx, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return frames;
}

// Texts of all message boxes logged so far, in the order they were shown.
std::vector<std::wstring> Texts()
{
    std::vector<std::wstring> texts;
    for (const auto& record : wt::MessageBoxLog())
        texts.push_back(record.text);
    return texts;
}

// The panel text for a numeric id, so expected message boxes can be compared with what the window
// shows.
std::wstring LangText(int id)
{
    return std::wstring(static_cast<LPCWSTR>(PanelText(static_cast<TextId>(id))));
}

class RecordingTest : public CameraTest {
  protected:
    // The capture factory hands out whatever capture_ holds when a graph is built, not when SetUp
    // runs. A test can therefore replace capture_ before building a new preview, and that preview
    // gets the new fake.
    void SetUp() override
    {
        CameraTest::SetUp();
        platform::camera::SetCaptureFilterFactory([this](const platform::camera::CameraDevice&) {
            return std::static_pointer_cast<IBaseFilter>(capture_);
        });
        platform::camera::SetAudioCaptureFactory(
            [](const std::wstring&) { return platform::camera::MakeFakeAudioCapture(); });
        // The frame mapping name and the temporary folder carry the process id, so test processes
        // running side by side do not share either.
        platform::media::SetFrameMappingName("/slw-recording-test-" + std::to_string(getpid()));
        folder_ = fs::temp_directory_path() / ("slw-recording-" + std::to_string(getpid()));
        // The folder is cleared first, so FolderContents sees only files written by this test.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        capture_ = std::make_shared<CFakeCapture>(640, 480, MEDIASUBTYPE_RGB24);
        capture_->SetNumberBlocks(true);
        capture_->SetRealTimeRate(20);
        settings_.RecordAudioAutoSelect = true;
    }
    void TearDown() override
    {
        // A recording still running is stopped before the preview graph goes and before the base
        // fixture tears the window down.
        if (camera_) {
            camera_->StopRecording();
            camera_->TearDownPreviewGraph();
        }
        CameraTest::TearDown();
        capture_.reset();
        // Empty factories put back the default behaviour for later tests in the same process.
        platform::camera::SetCaptureFilterFactory({});
        platform::camera::SetAudioCaptureFactory({});
        platform::media::SetFrameMappingName("");
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // A window whose preview of the scripted camera runs, at 20 frames a second.
    CDlgCamera& Preview(int model = -1)
    {
        // One scripted camera is listed and selected. The selection handler must run before
        // BuildPreviewGraph, which has to return 1 for the tests to go on.
        CDlgCamera& camera = MakeCamera({Other("video0", "Cam", "1-1")});
        camera.m_cmbCamera.SetCurSel(0);
        camera.OnCbnSelchangeCamera();
        camera.KillTimer(0);
        EXPECT_EQ(camera.BuildPreviewGraph(), 1);
        // In 100-ns units, 500000 is 50 ms, which matches the 20 frames a second the fake
        // delivers.
        camera.m_nFrameInterval = 500000;
        camera.m_nModelCode = model;
        return camera;
    }
    std::wstring Out(const char* name) const { return (folder_ / name).wstring(); }
    // Waits until the encoder has taken `frames` frames (what the camera and the source deliver in real time).
    void WaitForEncoded(CDlgCamera& camera, long frames)
    {
        void* p = nullptr;
        // ASSERT_TRUE returns from this function only; the calling test goes on and its own checks
        // fail if no encoder exists.
        ASSERT_TRUE(camera.m_pEncoder && camera.m_pEncoder->QueryInterface(IID_IVideoEncoder, &p) == S_OK);
        auto* encoder = static_cast<platform::camera::IVideoEncoder*>(p);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 5 ms and gives up after 60 seconds without failing. A shortfall shows in the
        // caller's frame counts instead.
        while (encoder->FramesEncoded() < frames && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<std::string> FolderContents() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        // Sorted so the listing compares equal to an expected vector no matter the directory
        // order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether the window's command button with this id is enabled; the test expects it to exist.
    bool Enabled(CDlgCamera& camera, int command) { return camera.FindCommandButton(command)->IsWindowEnabled(); }

    std::shared_ptr<CFakeCapture> capture_;
    fs::path folder_;
};

} // namespace

// ---- whole recordings -------------------------------------------------------------------------------------------

TEST_F(RecordingTest, ThreeSecondsFromTheCameraWithAndWithoutSound)
{
    struct Case {
        int model;
        bool sound;
    } cases[] = {{3, false}, {6, true}};
    ScopedFakeCaptureDevices devices({{L"USB Audio (Desk)", L"Desk microphone", L"hw:CARD=Desk,DEV=0", 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        platform::clock::UseRealClock();
        // Each pass gets a new fake camera, which the factory picks up when Preview builds the
        // graph.
        capture_ = std::make_shared<CFakeCapture>(640, 480, MEDIASUBTYPE_RGB24);
        capture_->SetNumberBlocks(true);
        capture_->SetRealTimeRate(20);
        CDlgCamera& camera = Preview(c.model);
        const std::string name = "000" + std::to_string(c.model) + ".avi";
        camera.m_strOutputPath = Out(name.c_str()).c_str();
        ASSERT_TRUE(camera.BuildRecordingGraph(0));
        EXPECT_EQ(camera.m_bRecording, 1);
        EXPECT_EQ(std::wstring(camera.m_strAudioDevice), c.sound ? L"USB Audio (Desk)" : L"");
        // While recording, 401 is enabled and 400 and 410 are disabled. The failed-start test
        // expects the reverse after a failed start.
        EXPECT_TRUE(Enabled(camera, 401));
        EXPECT_FALSE(Enabled(camera, 400));
        EXPECT_FALSE(Enabled(camera, 410));
        // Nothing but the finished file carries its name.
        EXPECT_FALSE(fs::exists(folder_ / name));
        // 60 frames at 20 a second is the three seconds the checks below expect: 60 ± 6 frames and
        // 3.0 ± 0.3 s.
        WaitForEncoded(camera, 60);
        camera.StopRecording();
        // Stopping releases the recording graph, and only the finished file is left in the folder.
        EXPECT_EQ(camera.m_pRecordGraph, nullptr);
        EXPECT_EQ(FolderContents(), std::vector<std::string>{name});

        const auto facts = Probe(folder_ / name);
        // Checked before the at() calls below, which would throw on a missing key.
        EXPECT_NE(facts.count("format.format_name"), 0u) << "ffprobe read nothing";
        EXPECT_EQ(facts.at("format.format_name"), "avi");
        EXPECT_EQ(facts.at("video.codec_name"), "mpeg4");
        EXPECT_EQ(Number(facts, "video.width"), 640);
        EXPECT_EQ(Number(facts, "video.height"), 480);
        EXPECT_NEAR(Number(facts, "video.nb_read_frames"), 60, 6);
        EXPECT_NEAR(Number(facts, "format.duration"), 3.0, 0.3);
        if (c.sound) {
            EXPECT_EQ(facts.at("audio.codec_name"), "pcm_s16le");
            // PCM in AVI has no stream duration of its own: its length in samples over the rate.
            EXPECT_NEAR(Number(facts, "audio.nb_frames") / Number(facts, "audio.sample_rate"),
                        Number(facts, "video.duration"), 0.3);
        } else {
            EXPECT_EQ(facts.count("audio.codec_name"), 0u);
        }
        const auto frames = DecodeNumbers(folder_ / name);
        // 54 is the 60 expected frames less the same 6-frame tolerance used for ffprobe's count.
        ASSERT_GE(frames.size(), 54u);
        // The numbers drawn by the fake never go down from frame to frame, so frames are neither
        // reordered nor taken from the past. A repeat is allowed, but the last must be later than
        // the first.
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_LE(frames[i - 1].first, frames[i].first) << "frame " << i;
        EXPECT_GT(frames.back().first, frames.front().first);
        camera.TearDownPreviewGraph();
        // Dropping the window and its canvas lets the next pass's Preview build a new window.
        camera_.reset();
        canvas_.reset();
        main_->m_pCameraCanvas = nullptr;
        fs::remove(folder_ / name);
    }
}

TEST_F(RecordingTest, TimeLapseTakesOneFrameASecondPlayedAtThirty)
{
    platform::clock::UseRealClock();
    // 20 frames a second arrive, but the time lapse keeps only one frame a second of them.
    capture_->SetRealTimeRate(20);
    ScopedFakeCaptureDevices devices({{L"USB Audio (Desk)", L"", L"hw:CARD=Desk,DEV=0", 0}});
    CDlgCamera& camera = Preview(6);
    camera.m_strOutputPath = Out("0001.avi").c_str();
    // Here 1000 goes with a frame step of 10000000, one second in 100-ns units, and a frame
    // duration of 333333, one thirtieth of a second.
    ASSERT_TRUE(camera.BuildRecordingGraph(1000));
    // Model 6 with a microphone present still asks no audio question in time lapse, and the probe
    // below finds no audio stream.
    EXPECT_TRUE(Texts().empty()); // no audio question
    EXPECT_EQ(camera.m_bTimeLapse, 1);
    EXPECT_EQ(std::wstring(camera.m_strClockText), L"");
    auto* source = dynamic_cast<CSLWSource*>(camera.m_pRecordSource.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Stream()->FrameStep(), 10000000);
    EXPECT_EQ(source->Stream()->FormatFrameDuration(), 333333);
    // Five encoded frames take about five seconds of real time at one frame a second.
    WaitForEncoded(camera, 5);
    camera.StopRecording();
    const auto facts = Probe(folder_ / "0001.avi");
    EXPECT_EQ(facts.count("audio.codec_name"), 0u);
    EXPECT_NEAR(Number(facts, "video.nb_read_frames"), 5, 1);
    EXPECT_EQ(facts.at("video.r_frame_rate"), "30/1");
    const auto frames = DecodeNumbers(folder_ / "0001.avi");
    ASSERT_GE(frames.size(), 4u);
    // Whatever the capture spacing, consecutive frames are stamped exactly 1/30 s apart in the
    // file.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i].second - frames[i - 1].second, 1.0 / 30, 1e-6);
}

TEST_F(RecordingTest, FullDiskKeepsWhatWasWritten)
{
    platform::clock::UseRealClock();
    CDlgCamera& camera = Preview(3);
    camera.m_strOutputPath = Out("0001.avi").c_str();
    ASSERT_TRUE(camera.BuildRecordingGraph(0));
    {
        // The disk refuses every write from some way into the recording on.
        platform::fault::ScopedFault full("recording-disk-write", 6);
        WaitForEncoded(camera, 40);
        camera.StopRecording();
    }
    // The file keeps its final name even though writing failed.
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"0001.avi"});
    const auto frames = DecodeNumbers(folder_ / "0001.avi");
    EXPECT_GT(frames.size(), 0u);
    // Some frames were kept, but fewer than the 40 encoded, since later writes were refused.
    EXPECT_LT(frames.size(), 40u);
}

TEST_F(RecordingTest, PreviewTeardownFinishesTheFile)
{
    platform::clock::UseRealClock();
    CDlgCamera& camera = Preview(3);
    camera.m_strOutputPath = Out("0001.avi").c_str();
    ASSERT_TRUE(camera.BuildRecordingGraph(0));
    WaitForEncoded(camera, 20);
    // Tearing down the preview also stops the recording, and the file is finished without a
    // StopRecording call.
    camera.TearDownPreviewGraph();
    EXPECT_EQ(camera.m_bRecording, 0);
    EXPECT_EQ(camera.m_pRecordGraph, nullptr);
    const auto facts = Probe(folder_ / "0001.avi");
    EXPECT_EQ(facts.count("video.codec_name"), 1u);
    // The rate in the headers is the one measured over the recording.
    EXPECT_NEAR(Number(facts, "video.nb_read_frames") / Number(facts, "format.duration"), 20, 1.5);
}

// ---- failed starts ----------------------------------------------------------------------------------------------

// Only a graph that will not run says the system cannot record (383); the other failures say nothing.
TEST_F(RecordingTest, FailedStartsLeaveNothingBehind)
{
    CDlgCamera& camera = Preview(3);
    // Each fault point fails a different step of starting. told marks the one case that shows a
    // message box.
    const struct {
        const char* point;
        bool told;
    } cases[] = {{"recording-encoder", false},
                 {"recording-mapping", false},
                 {"recording-run", true},
                 {"recording-grabber-callback", false}};
    for (const auto& c : cases) {
        const char* point = c.point;
        SCOPED_TRACE(point);
        wt::ClearMessageBoxLog();
        // The same window and path are reused for every case. Each failed start must leave nothing
        // behind, or the next case would see it.
        camera.m_strOutputPath = Out("0001.avi").c_str();
        {
            // The fault is armed only while the start runs, so its scope ends before the checks.
            platform::fault::ScopedFault fault(point);
            EXPECT_FALSE(camera.BuildRecordingGraph(0));
        }
        EXPECT_EQ(Texts(), c.told ? std::vector<std::wstring>{LangText(383)} : std::vector<std::wstring>{});
        EXPECT_EQ(camera.m_bRecording, 0);
        EXPECT_EQ(camera.m_pRecordGraph, nullptr);
        EXPECT_EQ(camera.m_pFrameMapping, nullptr);
        EXPECT_FALSE(Enabled(camera, 401));
        EXPECT_TRUE(Enabled(camera, 400));
        EXPECT_TRUE(Enabled(camera, 410));
        EXPECT_TRUE(FolderContents().empty());
        // The clock does not run: a tick changes nothing.
        camera.OnRecordingClock();
        // The count is unchanged from just before the tick: 1 after the run failure's message and
        // 0 otherwise.
        EXPECT_EQ(Texts().size(), c.told ? 1u : 0u);
    }
    // A start after the failures works and leaks nothing.
    EXPECT_TRUE(camera.BuildRecordingGraph(0));
    camera.StopRecording();
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"0001.avi"});
}

// ---- file name and Save As --------------------------------------------------------------------------------------

TEST_F(RecordingTest, FileNameCases)
{
    using Step = wt::FileDialogStep;
    // present lists files made beforehand; prefix and noDialogSetting are written into the save
    // settings.
    struct Case {
        const char* name;
        std::vector<const char*> present;
        const wchar_t* prefix;
        bool noDialogSetting;
        std::vector<Step> script; // empty: no dialog expected
        std::wstring shown;       // the name box when the dialog opened
        std::wstring result;      // file name, or empty
    } cases[] = {
        {"keep proposed", {"0001.avi", "0002.avi"}, L"", false, {{Step::Ok, L""}}, L"0003.avi", L"0003.avi"},
        {"typed title", {"0001.avi", "0002.avi"}, L"", false, {{Step::Name, L"talk"}, {Step::Ok, L""}}, L"0003.avi",
         L"talk0001.avi"},
        {"prefix", {}, L"Lesson", false, {{Step::Ok, L""}}, L"Lesson.avi", L"Lesson0001.avi"},
        {"upper-case extension", {}, L"", false, {{Step::Name, L"Talk.AVI"}, {Step::Ok, L""}}, L"0001.avi",
         L"Talk0001.AVI"},
        {"other extension", {}, L"", false, {{Step::Name, L"clip.mp4"}, {Step::Ok, L""}}, L"0001.avi",
         L"clip.mp40001.avi"},
        {"cancel", {}, L"", false, {{Step::Cancel, L""}}, L"0001.avi", L""},
        {"no dialog", {"0001.avi"}, L"", true, {}, L"", L"0002.avi"},
    };
    CDlgCamera& camera = MakeCamera();
    main_->m_pCameraWindowOfScreen = &camera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh folder holding just its present files.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const char* file : c.present)
            std::ofstream(folder_ / file) << "x";
        settings_.RecordSaveFilePath = folder_.wstring().c_str();
        settings_.RecordSaveFileName = c.prefix;
        settings_.RecordSaveInputSetting = c.noDialogSetting;
        wt::FileDialogLog().clear();
        // Scripts left over from an earlier case are dropped, so a case expecting no dialog finds
        // no script.
        wt::ClearFileDialogScripts();
        if (!c.script.empty())
            wt::PushFileDialogScript(c.script);
        CString result;
        camera.AskRecordingFileName(result);
        EXPECT_EQ(wt::FileDialogLog().size(), c.script.empty() ? 0u : 1u);
        if (!c.script.empty() && !wt::FileDialogLog().empty()) {
            EXPECT_EQ(wt::FileDialogLog()[0].name, c.shown);
        }
        // The result is the full path in the save folder, or empty when the dialog is cancelled.
        EXPECT_EQ(std::wstring(result), c.result.empty() ? L"" : (folder_ / c.result).wstring());
    }
    wt::ClearFileDialogScripts();
}

TEST_F(RecordingTest, DialogFolderChangeRenumbersOnlyTheProposal)
{
    using Step = wt::FileDialogStep;
    CDlgCamera& camera = MakeCamera();
    main_->m_pCameraWindowOfScreen = &camera;
    const fs::path other = folder_ / "other";
    fs::create_directories(other);
    // The starting folder is empty, so the proposal there is 0001.
    for (const char* file : {"0001.avi", "0002.avi", "0003.avi", "0004.avi"})
        std::ofstream(other / file) << "x";
    settings_.RecordSaveFilePath = folder_.wstring().c_str();
    // The proposal 0001 follows into the other folder, where 0005 is free.
    wt::PushFileDialogScript({{Step::Folder, other.wstring()}, {Step::Ok, L""}});
    CString result;
    camera.AskRecordingFileName(result);
    // After the folder change, the proposal is renumbered against the new folder's 0001–0004 and
    // becomes 0005.
    EXPECT_EQ(std::wstring(result), (other / "0005.avi").wstring());
    // A typed name stays what it is.
    wt::PushFileDialogScript({{Step::Name, L"mine"}, {Step::Folder, other.wstring()}, {Step::Ok, L""}});
    camera.AskRecordingFileName(result);
    // The typed title is not renumbered as a proposal. It is numbered for itself, and no "mine"
    // files exist in the other folder.
    EXPECT_EQ(std::wstring(result), (other / "mine0001.avi").wstring());
    wt::ClearFileDialogScripts();
}

TEST_F(RecordingTest, FileNameRefusals)
{
    CDlgCamera& camera = MakeCamera();
    // A folder that does not exist: told even while messages are held back, and nothing asked.
    settings_.RecordSaveFilePath = (folder_ / "missing").wstring().c_str();
    // The missing-folder message appears even with tool windows disabled.
    main_->m_bToolWindowsDisabled = TRUE;
    CString result;
    camera.AskRecordingFileName(result);
    EXPECT_TRUE(result.IsEmpty());
    // Both texts appear in one box, joined by a single newline.
    EXPECT_EQ(Texts(), std::vector<std::wstring>{LangText(228) + L"\n" + LangText(229)});
    EXPECT_TRUE(wt::FileDialogLog().empty());
    main_->m_bToolWindowsDisabled = FALSE;
    // 260 characters or more: text 240 before anything counts as accepted.
    wt::ClearMessageBoxLog();
    settings_.RecordSaveFilePath = folder_.wstring().c_str();
    // 260 characters of title, together with the folder, reach the length the existing comment
    // states, so text 240 is shown and nothing is returned.
    settings_.RecordSaveFileName = CString(std::wstring(260, L'n').c_str());
    // The no-dialog setting means the refusal comes with no dialog opened.
    settings_.RecordSaveInputSetting = true;
    camera.AskRecordingFileName(result);
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_EQ(Texts(), std::vector<std::wstring>{LangText(240)});
}

// ---- audio questions --------------------------------------------------------------------------------------------

TEST_F(RecordingTest, AudioQuestions)
{
    struct Case {
        const char* name;
        // result is what ConfirmRecordingAudio returns. Only result 2 is checked against
        // ChooseRecordingAudioDevice.
        int model;
        bool autoSelect;
        const wchar_t* configured;
        std::vector<const wchar_t*> devices;
        int answer;            // pressed on a question
        std::wstring question; // empty: none asked
        int result;
        const wchar_t* chosen; // device the recording takes
    } cases[] = {
        {"model 3 never asks", 3, false, L"Gone", {}, IDYES, L"", 1, L""},
        {"auto select", 6, true, L"", {L"Mic B", L"Mic C"}, IDYES, L"", 2, L"Mic B"},
        {"configured present", 7, false, L"Mic C", {L"Mic B", L"Mic C"}, IDYES, L"", 2, L"Mic C"},
        {"configured gone, Yes", 8, false, L"Mic A", {L"Mic B"}, IDYES, L"456", 2, L"Mic B"},
        {"configured gone, No", 8, false, L"Mic A", {L"Mic B"}, IDNO, L"456", 0, L""},
        {"none, Yes", 9, false, L"Mic A", {}, IDYES, L"455", 1, L""},
        {"none, No", 6, true, L"", {}, IDNO, L"455", 0, L""},
    };
    CDlgCamera& camera = MakeCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CaptureDevice> list;
        // Only the device names differ between entries; they are what the selection is compared by
        // here.
        for (const wchar_t* d : c.devices)
            list.push_back({d, L"", L"hw:CARD=X,DEV=0", 0});
        ScopedFakeCaptureDevices devices(list);
        settings_.RecordAudioAutoSelect = c.autoSelect;
        settings_.RecordAudioDevice = c.configured;
        camera.m_nModelCode = c.model;
        wt::ClearMessageBoxLog();
        // Every message box shown in this case is answered with the case's button.
        wt::SetMessageBoxResponder([&c](const wt::MessageBoxRecord&) { return c.answer; });
        EXPECT_EQ(camera.ConfirmRecordingAudio(), c.result);
        const auto texts = Texts();
        if (c.question.empty()) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            // Each question is text 454 followed by the question's own text, joined by CR LF; stoi
            // turns "456" into its id.
            EXPECT_EQ(texts[0], LangText(454) + L"\r\n" + LangText(std::stoi(c.question)));
        }
        if (c.result == 2) {
            // The argument is true when automatic selection is off, so the configured device is
            // looked at first.
            EXPECT_EQ(std::wstring(ChooseRecordingAudioDevice(!c.autoSelect)), c.chosen);
        }
        // Cleared so boxes in later cases and tests are not answered with this case's button.
        wt::SetMessageBoxResponder({});
    }
}

// ---- the clock, limits and checks -------------------------------------------------------------------------------

TEST_F(RecordingTest, ClockTexts)
{
    CDlgCamera& camera = MakeCamera();
    camera.m_strOutputPath = Out("0001.avi").c_str();
    struct Case {
        uint64_t elapsedMs;
        bool lapse;
        std::wstring text;
    } cases[] = {{0, false, L"00:00"},         {59 * 60000 + 59999, false, L"59:59"},
                 {3600000, false, L"01:00:00"}, {3600000 + 61000, false, L"01:01:01"},
                 {125000, true, L""}};
    for (const Case& c : cases) {
        // The window is marked as recording without any graph, which the clock tick needs before
        // it updates the text.
        camera.m_bRecording = 1;
        camera.m_bTimeLapse = c.lapse;
        camera.m_strClockText = L"";
        // The start is stamped at the current fake time, so advancing by elapsedMs makes exactly
        // that much time pass.
        camera.m_nStartTime = static_cast<DWORD>(platform::clock::NowMs());
        platform::clock::Advance(c.elapsedMs);
        camera.OnRecordingClock();
        EXPECT_EQ(std::wstring(camera.m_strClockText), c.text) << c.elapsedMs;
    }
    // Set back so the window is no longer marked as recording.
    camera.m_bRecording = 0;
}

TEST_F(RecordingTest, LimitsAndChecksEndTheRecording)
{
    ScopedFakeCaptureDevices devices({{L"USB Audio (Desk)", L"", L"hw:CARD=Desk,DEV=0", 0}});
    // Text 384 with the file path filled in is the check message expected when a disk-full stop
    // saves the file.
    const std::wstring saved = std::wstring(static_cast<LPCWSTR>(
        FillTextPlaceholder(PanelText(static_cast<TextId>(384)), Out("0001.avi").c_str())));
    struct Case {
        const char* name;
        bool lapse;
        int minutes;           // clock moved forward this far before the tick
        const char* fault;     // armed during the tick
        bool removeAudio;      // the audio device is unplugged, then the re-scan's check runs
        std::vector<std::wstring> boxes;
        std::vector<std::wstring> checks;
        bool kept;
    } cases[] = {
        {"60 minutes", false, 60, nullptr, false, {LangText(457)}, {}, true},
        {"59 minutes go on", false, 59, nullptr, false, {}, {}, false},
        {"time lapse 1800 minutes", true, 1800, nullptr, false, {LangText(457)}, {}, true},
        {"disk full", false, 1, "recording-disk-full", false, {LangText(232)}, {saved}, true},
        {"probe fails", false, 1, "recording-space-probe", false, {LangText(230)}, {}, true},
        {"audio removed", false, 1, nullptr, true, {LangText(458)}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgCamera& camera = Preview(6);
        camera.m_strOutputPath = Out("0001.avi").c_str();
        ASSERT_TRUE(camera.BuildRecordingGraph(c.lapse ? 1000 : 0));
        wt::ClearMessageBoxLog();
        main_->m_checkMessages.clear();
        // Moving the fake clock before the tick makes the tick see the recording as this old.
        platform::clock::Advance(uint64_t(c.minutes) * 60000);
        {
            std::unique_ptr<platform::fault::ScopedFault> fault;
            if (c.fault)
                fault = std::make_unique<platform::fault::ScopedFault>(c.fault);
            if (c.removeAudio) {
                // The device list is empty only while the check runs.
                ScopedFakeCaptureDevices none({});
                camera.CheckRecordingAudioDevice();
            } else {
                camera.OnRecordingClock();
            }
        }
        // The limit ends the recording through timer 7.
        if (camera.m_bLimitReached)
            camera.OnRecordingTimer(7);
        EXPECT_EQ(Texts(), c.boxes);
        EXPECT_EQ(main_->m_checkMessages, c.checks);
        // Every case that shows a box has stopped, and only the 59-minute case shows none and goes
        // on.
        const bool stopped = !c.boxes.empty();
        EXPECT_EQ(camera.m_bRecording, stopped ? 0 : 1);
        if (stopped) {
            EXPECT_EQ(camera.m_pRecordGraph, nullptr);
            EXPECT_FALSE(Enabled(camera, 401));
            EXPECT_TRUE(Enabled(camera, 400));
        }
        camera.StopRecording();
        // The file exists in every case, stopped by a limit, a check or the final StopRecording.
        EXPECT_TRUE(fs::exists(folder_ / "0001.avi"));
        fs::remove(folder_ / "0001.avi");
        camera.TearDownPreviewGraph();
        // Dropped so the next case's Preview builds a new window.
        camera_.reset();
        canvas_.reset();
        main_->m_pCameraCanvas = nullptr;
    }
}

TEST_F(RecordingTest, StopTellsWhereTheFileIsUnlessSwitchedOff)
{
    CDlgCamera& camera = Preview(3);
    // The second pass writes 0002.avi, so each pass checks its own file.
    for (BOOL off : {FALSE, TRUE}) {
        SCOPED_TRACE(off);
        main_->m_bRecordedMessageOff = off;
        main_->m_checkMessages.clear();
        camera.m_strOutputPath = Out(off ? "0002.avi" : "0001.avi").c_str();
        ASSERT_TRUE(camera.BuildRecordingGraph(0));
        camera.OnRecordingTimer(7); // what Stop starts
        EXPECT_EQ(camera.m_bRecording, 0);
        const std::wstring text = std::wstring(static_cast<LPCWSTR>(
            FillTextPlaceholder(PanelText(static_cast<TextId>(384)), camera.m_strOutputPath)));
        // The saved-file message goes to m_checkMessages, not to a message box, and is skipped
        // when m_bRecordedMessageOff is set.
        EXPECT_EQ(main_->m_checkMessages, off ? std::vector<std::wstring>{} : std::vector<std::wstring>{text});
        EXPECT_TRUE(Texts().empty());
        EXPECT_TRUE(fs::exists(std::wstring(camera.m_strOutputPath)));
    }
}

// A camera that takes its microphone along: the re-scan handles the lost camera first, so the recording ends with
// the saved-file message (384), not the lost-microphone one.
TEST_F(RecordingTest, UnpluggingACameraWithItsMicrophoneSaysTheFileWasSaved)
{
    // The microphone is held by pointer so it can be removed partway through the test.
    auto microphone = std::make_unique<ScopedFakeCaptureDevices>(
        std::vector<CaptureDevice>{{L"USB Audio (Desk)", L"", L"hw:CARD=Desk,DEV=0", 0}});
    CDlgCamera& camera = Preview(6);
    camera.ShowWindow(SW_SHOWNOACTIVATE);
    camera.m_strOutputPath = Out("0001.avi").c_str();
    ASSERT_TRUE(camera.BuildRecordingGraph(0));
    ASSERT_EQ(std::wstring(camera.m_strAudioDevice), L"USB Audio (Desk)");
    wt::ClearMessageBoxLog();
    main_->m_checkMessages.clear();
    // Any box the re-scan raises is answered No.
    wt::SetMessageBoxResponder([](const wt::MessageBoxRecord&) { return IDNO; });
    microphone.reset();
    ScopedFakeCaptureDevices none({});
    // The camera list is emptied, and timer 4 then runs the re-scan that finds the camera gone.
    fake_->Replace({});
    camera.OnCameraTimer(4);
    wt::SetMessageBoxResponder({});
    EXPECT_EQ(camera.m_bRecording, 0);
    const std::wstring saved = std::wstring(static_cast<LPCWSTR>(
        FillTextPlaceholder(PanelText(static_cast<TextId>(384)), Out("0001.avi").c_str())));
    // Exactly one saved-file message is recorded, naming the file.
    EXPECT_EQ(main_->m_checkMessages, std::vector<std::wstring>{saved});
    for (const std::wstring& text : Texts())
        EXPECT_NE(text, LangText(458));
    EXPECT_TRUE(fs::exists(folder_ / "0001.avi"));
}

TEST_F(RecordingTest, OldPlayerRefusesBeforeAnyDialog)
{
    CDlgCamera& camera = MakeCamera();
    // With media player version 9, both commands refuse with text 383 before any file dialog, and
    // no output path is set.
    main_->m_nMediaPlayerVersion = 9;
    settings_.RecordSaveFilePath = folder_.wstring().c_str();
    camera.OnRecord();
    camera.OnTimeLapse();
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{LangText(383), LangText(383)}));
    EXPECT_TRUE(wt::FileDialogLog().empty());
    EXPECT_TRUE(camera.m_strOutputPath.IsEmpty());
}

TEST_F(RecordingTest, RecordCommandStartsAfterTheDelay)
{
    CDlgCamera& camera = Preview(3);
    settings_.RecordSaveFilePath = folder_.wstring().c_str();
    // Without a dialog, the output path is set at once to the first free name.
    settings_.RecordSaveInputSetting = true;
    camera.OnRecord();
    EXPECT_EQ(std::wstring(camera.m_strOutputPath), Out("0001.avi"));
    EXPECT_EQ(camera.m_bRecording, 0);
    // The recording starts exactly 2000 ms after the command: at 1999 ms it has not started, and
    // one more millisecond starts it.
    wt::AdvanceAndPump(1999);
    EXPECT_EQ(camera.m_bRecording, 0);
    wt::AdvanceAndPump(1);
    EXPECT_EQ(camera.m_bRecording, 1);
    EXPECT_TRUE(Enabled(camera, 401));
    camera.StopRecording();
    EXPECT_TRUE(fs::exists(folder_ / "0001.avi"));
}

// ---- frame-rate correction --------------------------------------------------------------------------------------

namespace {

// An AVI of `frames` frames at 30 frames a second, laid out as a recording's (MPEG-4 Part 2 video).
void WriteAvi(const fs::path& file, int frames)
{
    AVFormatContext* fmt = nullptr;
    // The muxer is picked by the name "avi" rather than guessed from the file name.
    ASSERT_GE(avformat_alloc_output_context2(&fmt, nullptr, "avi", file.c_str()), 0);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = 64;
    ctx->height = 48;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // A time base of 1/30 with pts counting up by one gives 30 frames a second. 30 frames make a
    // one-second file.
    ctx->time_base = AVRational{1, 30};
    // The AVI muxer takes the codec headers from the stream parameters, so the encoder is asked
    // for global headers.
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_GE(avcodec_open2(ctx, codec, nullptr), 0);
    AVStream* st = avformat_new_stream(fmt, nullptr);
    avcodec_parameters_from_context(st->codecpar, ctx);
    st->time_base = ctx->time_base;
    ASSERT_GE(avio_open(&fmt->pb, file.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(fmt, nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    frame->format = ctx->pix_fmt;
    frame->width = 64;
    frame->height = 48;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // Writes out every packet the encoder has ready, rescaled from the encoder's time base to the
    // stream's.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            av_packet_rescale_ts(packet, ctx->time_base, st->time_base);
            packet->stream_index = st->index;
            av_interleaved_write_frame(fmt, packet);
        }
    };
    for (int i = 0; i < frames; ++i) {
        // The buffer may still be referenced by the encoder, so it is made writable before it is
        // filled.
        av_frame_make_writable(frame);
        for (int plane = 0; plane < 3; ++plane)
            std::memset(frame->data[plane], 128, size_t(frame->linesize[plane]) * (plane ? 24 : 48));
        frame->pts = i;
        avcodec_send_frame(ctx, frame);
        drain();
    }
    // A null frame flushes the encoder, so the last drain writes the packets it held back.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_write_trailer(fmt);
    avio_closep(&fmt->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    avformat_free_context(fmt);
}

} // namespace

TEST_F(RecordingTest, FixAviFrameRateMeasuresTheRealRate)
{
    CDlgCamera& camera = MakeCamera();
    const fs::path file = folder_ / "0001.avi";
    // elapsed is set as the difference of the recorded end and start times, in milliseconds.
    struct Case {
        const char* name;
        int model;
        DWORD elapsed;
        bool changed;
        double duration;
    } cases[] = {
        {"off by more than 0.5", 3, 2000, true, 2.0},
        {"within 0.5", 3, 1010, false, 1.0},
        {"no time", 3, 0, false, 1.0},
        {"model 6 is left alone", 6, 2000, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh 30-frame file for each case, read whole so any rewrite shows as a byte
        // difference.
        WriteAvi(file, 30);
        std::ifstream before(file, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(before)), {});
        camera.m_bRecording = 1;
        camera.m_nModelCode = c.model;
        camera.m_nStartTime = 5000;
        camera.m_nEndTime = 5000 + c.elapsed;
        // It returns true both when it rewrote the file and when it left it alone.
        EXPECT_TRUE(camera.FixAviFrameRate(file.wstring().c_str()));
        camera.m_bRecording = 0;
        std::ifstream after(file, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(after)), {});
        EXPECT_EQ(now != original, c.changed);
        // ffprobe's stream duration shows the rate now in the header.
        EXPECT_NEAR(Number(Probe(file), "video.duration"), c.duration, 0.05);
        fs::remove(file);
    }
    // Not an AVI: refused, left alone.
    std::ofstream(file) << "RIFF....WAVEfmt ";
    camera.m_bRecording = 1;
    camera.m_nModelCode = 3;
    EXPECT_FALSE(camera.FixAviFrameRate(file.wstring().c_str()));
    camera.m_bRecording = 0;
}
