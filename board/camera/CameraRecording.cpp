// The recording graph: slwsource -> Smart Tee -> (null renderer, MPEG-4 encoder -> AVI mux -> file writer),
// with an audio source into the mux for the cameras that have sound; the audio device questions; stopping and
// releasing; and the frame-rate correction of a finished file.
#include "board/camera/DlgCamera.h"

#include "board/panels/MainDialogServices.h"
#include "board/panels/PanelText.h"
#include "board/services/AudioDevices.h"
#include "board/services/DIB.h"
#include "board/services/MgrSettingData.h"
#include "filters/slwsource/SLWSource.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/StrConv.h"
#include "platform/camera/PreviewFilters.h"
#include "platform/camera/RecordingFilters.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/FrameMapping.h"
#include "platform/media/Graph.h"
#include "platform/window/Clock.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

using platform::camera::EncoderProperty;
using platform::camera::IVideoEncoder;

// Returns the requested interface of filter, or null when the filter is null or does not have it.
template <typename T> T* Ask(IBaseFilter* filter, REFIID iid)
{
    void* p = nullptr;
    return filter && filter->QueryInterface(iid, &p) == S_OK ? static_cast<T*>(p) : nullptr;
}

// Null when there is no main dialog.
CMgrSettingData* Settings()
{
    IMainDialogServices* main = GetMainDialog();
    return main ? main->GetSettings() : nullptr;
}

} // namespace

// Returns the configured device only when asked to prefer it and an input has exactly that name
// (case-sensitive). Otherwise it returns the first input, or an empty string when there are none.
CString ChooseRecordingAudioDevice(BOOL preferConfigured)
{
    CString wanted;
    if (preferConfigured) {
        if (CMgrSettingData* settings = Settings())
            wanted = settings->GetRecordAudioDevice();
    }
    CArray<CDeviceAudioData> devices;
    EnumAudioInputDevices(&devices);
    for (int i = 0; i < devices.GetSize(); ++i) {
        if (!wanted.IsEmpty() && devices[i].FriendlyName == wanted)
            return devices[i].FriendlyName;
    }
    return devices.GetSize() > 0 ? devices[0].FriendlyName : CString();
}

// Returns 0 to cancel, 1 to record without sound, 2 with sound. Models outside 6 to 9, missing
// settings or audio turned off give 1 without asking. Auto-select with any device, or a configured
// device that is present, gives 2. Otherwise the user is asked: Yes gives 2 when another device
// exists and 1 when none does, and No gives 0.
int CDlgCamera::ConfirmRecordingAudio()
{
    CMgrSettingData* settings = Settings();
    if (m_nModelCode < 6 || m_nModelCode > 9 || !settings || !settings->RecordAudioOnOff)
        return 1;
    CString device;
    bool askA = false;
    if (settings->RecordAudioAutoSelect) {
        device = ChooseRecordingAudioDevice(FALSE);
        if (!device.IsEmpty())
            return 2;
    } else {
        const CString configured = settings->GetRecordAudioDevice();
        device = ChooseRecordingAudioDevice(TRUE);
        if (!device.IsEmpty() && device == configured)
            return 2;
        askA = !device.IsEmpty();
    }
    const CString text = PanelText(static_cast<TextId>(454)) + L"\r\n" +
                         PanelText(static_cast<TextId>(askA ? 456 : 455));
    // The modal flag is set only for the time the question is shown.
    IMainDialogServices* main = GetMainDialog();
    if (main)
        main->SetModalDialogFlag(1);
    const int answer = ShowMessage(text, MB_YESNO | MB_ICONINFORMATION, FALSE);
    if (main)
        main->SetModalDialogFlag(0);
    if (answer != IDYES)
        return 0;
    return askA ? 2 : 1;
}

// Forgets any earlier audio filter, then binds the first capture device whose name matches without
// regard to case. A match that cannot be bound gives FALSE.
BOOL CDlgCamera::FindAudioCaptureFilter(const CString& name)
{
    m_pAudioFilter.reset();
    platform::camera::RegisterAudioDeviceProvider();
    std::vector<std::shared_ptr<IMoniker>> entries;
    if (CreateClassEnumerator(CLSID_AudioInputDeviceCategory, &entries) != S_OK)
        return FALSE;
    for (auto& entry : entries) {
        std::wstring friendly;
        if (entry->Read(L"FriendlyName", &friendly) != S_OK)
            continue;
        if (CString(friendly.c_str()).CompareNoCase(name) != 0)
            continue;
        std::shared_ptr<IBaseFilter> filter;
        if (entry->BindToObject(&filter) != S_OK || !filter)
            return FALSE;
        m_pAudioFilter = filter;
        return TRUE;
    }
    return FALSE;
}

// Appends encoder, AVI mux and file writer after upstream in m_pRecordGraph, which must already
// exist. It returns the file writer on success and upstream itself when the encoder lacks
// IVideoEncoder. Other failures give null, and the caller treats anything but the file writer as
// failure.
IBaseFilter* CDlgCamera::AddWmvEncoder(IBaseFilter* upstream, int width, int height, int fps)
{
    if (!upstream)
        return nullptr;
    m_pEncoder = platform::camera::MakeVideoEncoder();
    IVideoEncoder* encoder = Ask<IVideoEncoder>(m_pEncoder.get(), IID_IVideoEncoder);
    if (!encoder) {
        m_pEncoder.reset();
        return upstream;
    }
    // The property names the encoder has always been given; quality 85 with VBR on is constant quality, the key
    // distance is in milliseconds.
    const std::pair<const WCHAR*, EncoderProperty> properties[] = {
        {L"_VBRENABLED", true},
        {L"_VBRQUALITY", int32_t{85}},
        {L"_COMPLEXITYEX", int32_t{0}},
        {L"_VIDEOWINDOW", int32_t{3000}},
        {L"_DECODERCOMPLEXITYREQUESTED", std::wstring(L"MP")},
        {L"_KEYDIST", int32_t{8000}},
        {L"_CRISP", int32_t{75}},
        {L"_ASFOVERHEADPERFRAME", int32_t{0}},
    };
    // Property write results are not checked.
    for (const auto& [name, value] : properties)
        encoder->WriteProperty(name, value);
    std::vector<uint8_t> privateData;
    // The partial output type lets the encoder produce its private data, which then goes into the
    // full MPEG-4 type.
    if (FAILED(encoder->SetPartialOutputType(width, height, fps)) || FAILED(encoder->GetPrivateData(&privateData))) {
        m_pEncoder.reset();
        return nullptr;
    }
    CMediaType type;
    platform::camera::MakeMpeg4OutputType(width, height, fps, privateData, &type);
    if (FAILED(encoder->SetOutputType(&type))) {
        m_pEncoder.reset();
        return nullptr;
    }
    if (FAILED(m_pRecordGraph->AddFilter(m_pEncoder, L"WMV Encodre")) ||
        FAILED(ConnectFilters(m_pRecordGraph.get(), upstream, m_pEncoder.get(), nullptr)))
        return nullptr;
    m_pAviMux = platform::camera::MakeAviMux();
    if (FAILED(m_pRecordGraph->AddFilter(m_pAviMux, L"AviDest")) ||
        FAILED(ConnectFilters(m_pRecordGraph.get(), m_pEncoder.get(), m_pAviMux.get(), nullptr)))
        return nullptr;
    m_pFileWriter = platform::camera::MakeFileWriter();
    auto* sink = Ask<platform::camera::IFileSinkFilter>(m_pFileWriter.get(), IID_IFileSinkFilter);
    // The output name is set before the writer joins the graph.
    if (!sink || FAILED(sink->SetFileName(std::wstring(static_cast<LPCWSTR>(m_strOutputPath)), nullptr)))
        return nullptr;
    if (FAILED(m_pRecordGraph->AddFilter(m_pFileWriter, L"File Writer")) ||
        FAILED(ConnectFilters(m_pRecordGraph.get(), m_pAviMux.get(), m_pFileWriter.get(), nullptr)))
        return nullptr;
    return m_pFileWriter.get();
}

// A lapse interval of 0 records every grabbed sample through the callback. Any other value starts
// the pump thread and gives the source that interval in milliseconds. The source reads frames from
// the shared mapping, so the mapping exists before the graph and one frame is published before
// Run.
BOOL CDlgCamera::BuildRecordingGraph(int lapseInterval)
{
    if (!m_pCaptureFilter || !m_pGrabber)
        return FALSE;
    // Whatever an earlier start left behind goes first.
    StopRecording();
    const bool lapse = lapseInterval != 0;
    bool sound = false;
    if (!lapse) {
        const int answer = ConfirmRecordingAudio();
        if (answer == 0)
            return FALSE;
        sound = answer == 2;
    }
    // Every failure from here on stops and releases what was made, removes the unfinished file and leaves the
    // window idle. Only a graph that will not run says so (383); the other failures say nothing.
    auto fail = [this](bool tell = false) {
        if (auto* sink = Ask<platform::camera::IFileSinkFilter>(m_pFileWriter.get(), IID_IFileSinkFilter))
            sink->Discard();
        StopRecording();
        SetIdleRecordingButtons();
        if (tell)
            ShowMessage(PanelText(static_cast<TextId>(383)), MB_ICONWARNING, FALSE);
        return FALSE;
    };

    // The folder is everything up to the last '/', so "rec/a.avi" gives "rec/". A path without a
    // slash gives "./".
    const int slash = m_strOutputPath.ReverseFind(L'/');
    const CString folder = slash >= 0 ? m_strOutputPath.Left(slash + 1) : CString(L"./");
    uint64_t freeBytes = 0;
    if (!platform::camera::ProbeFreeSpace(std::wstring(static_cast<LPCWSTR>(folder)), &freeBytes)) {
        StopRecording();
        ShowMessage(PanelText(static_cast<TextId>(230)), MB_ICONWARNING, FALSE);
        return FALSE;
    }

    // The frame must be known before the mapping is sized from it.
    CDIB* frame = PrepareFrameBitmap();
    const int width = m_rcFrame.right - m_rcFrame.left, height = m_rcFrame.bottom - m_rcFrame.top;
    if (!frame)
        return fail();
    bool mapped = false;
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        if (!platform::fault::ShouldFail("recording-mapping"))
            m_pFrameMapping = platform::media::CFrameMapping::OpenOrCreate(platform::media::FrameMappingName(),
                                                                            size_t(width) * height * 4 + 64);
        // The mapping is opened with 64 bytes beyond the pixels; for 640x480 it asks for 1228864
        // bytes and accepts at least 1228800. The "recording-mapping" fault leaves it null.
        mapped = m_pFrameMapping && m_pFrameMapping->Capacity() >= size_t(width) * height * 4;
    }
    // Without the mapping the source would encode black frames: no recording at all is better.
    if (!mapped)
        return fail();
    m_bLimitReached = 0;

    // The source class is registered on first use.
    if (!IsClassRegistered(CLSID_SLWSource))
        slwsource::DllRegisterServer();
    m_pRecordGraph = std::make_unique<CFilterGraph>();
    if (FAILED(CoCreateFilter(CLSID_SLWSource, &m_pRecordSource)) || !m_pRecordSource)
        return fail();
    m_pRecordTee = std::make_shared<platform::camera::CSmartTee>();
    m_pNullRenderer = platform::camera::MakeNullRenderer();

    // The source's format: the frame size at the wanted interval.
    const LONGLONG wanted = lapse ? 333333 : m_nFrameInterval;
    IPin* sourcePin = m_pRecordSource->GetPinCount() > 0 ? m_pRecordSource->GetPin(0) : nullptr;
    IAMStreamConfig* config = nullptr;
    void* pc = nullptr;
    if (sourcePin && sourcePin->QueryInterface(IID_IAMStreamConfig, &pc) == S_OK)
        config = static_cast<IAMStreamConfig*>(pc);
    int fps = 0;
    if (config) {
        int count = 0, size = 0;
        config->GetNumberOfCapabilities(&count, &size);
        // The first capability with the frame size and a minimum interval within one unit of the
        // wanted one is applied, and its rate becomes fps: 500000 gives 20.
        for (int i = 0; i < count && fps == 0; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps{};
            if (config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK) {
                DeleteMediaType(mt);
                continue;
            }
            if (caps.InputSize.cx == width && caps.InputSize.cy == height &&
                std::llabs(caps.MinFrameInterval - wanted) < 2 && caps.MinFrameInterval > 0) {
                config->SetFormat(mt);
                fps = static_cast<int>(10000000 / caps.MinFrameInterval);
            }
            DeleteMediaType(mt);
        }
    }
    if (fps == 0)
        return fail();

    // The tee's preview pin feeds the null renderer, leaving its other output free for the
    // encoder.
    if (FAILED(m_pRecordGraph->AddFilter(m_pRecordSource, L"Source")) ||
        FAILED(m_pRecordGraph->AddFilter(m_pRecordTee, L"Smart Tee")) ||
        FAILED(ConnectFilters(m_pRecordGraph.get(), m_pRecordSource.get(), m_pRecordTee.get(), nullptr)) ||
        FAILED(m_pRecordGraph->AddFilter(m_pNullRenderer, L"Video Renderer")) ||
        FAILED(ConnectFilters(m_pRecordGraph.get(), m_pRecordTee.get(), m_pNullRenderer.get(), L"Preview")))
        return fail();

    // An encoder that cannot be made or refuses its type would write no file: the start fails instead.
    if (AddWmvEncoder(m_pRecordTee.get(), width, height, fps) != m_pFileWriter.get() || !m_pFileWriter)
        return fail();

    auto* source = Ask<ISLWSource>(m_pRecordSource.get(), IID_ISLWSource);
    if (!source)
        return fail();
    // The source interval is in milliseconds: 500000 units give 50 ms.
    source->SetFrameInterval(lapse ? lapseInterval : static_cast<int32_t>(m_nFrameInterval / 10000));

    if (sound) {
        // The configured device is preferred unless auto-select is on. An audio device that cannot
        // be added or connected is removed, and recording goes on silent.
        const CString name = ChooseRecordingAudioDevice(Settings() && !Settings()->RecordAudioAutoSelect);
        if (!name.IsEmpty() && FindAudioCaptureFilter(name)) {
            if (SUCCEEDED(m_pRecordGraph->AddFilter(m_pAudioFilter, L"Audio source")) &&
                SUCCEEDED(ConnectFilters(m_pRecordGraph.get(), m_pAudioFilter.get(), m_pAviMux.get(), nullptr)))
                m_strAudioDevice = name;
            else
                m_pRecordGraph->RemoveFilter(m_pAudioFilter.get());
        }
    }

    // One frame is there before the source asks for its first.
    ConvertFrameToBgra(this, frame, nullptr, 0);
    PublishFrame(this);

    // Only a Run failure, real or from the "recording-run" fault, shows message 383.
    if (platform::fault::ShouldFail("recording-run") || FAILED(m_pRecordGraph->Run()))
        return fail(true);

    // The flag is set before the frame feed starts, so later failures pass through StopRecording
    // like a running recording.
    m_bRecording = 1;
    if (FAILED(m_pGrabber->SetBufferSamples(TRUE)))
        return fail();
    if (!lapse) {
        // Mode 1 makes the grabber call BufferCB with a copy of each sample.
        if (!m_pGrabberCallback)
            m_pGrabberCallback = std::make_unique<ISLWSampleGrabberCB>(this);
        if (platform::fault::ShouldFail("recording-grabber-callback") ||
            FAILED(m_pGrabber->SetCallback(m_pGrabberCallback.get(), 1)))
            return fail();
    } else {
        using namespace std::chrono;
        // Due time set about ten intervals back (interval × 1e9 / 990000 ns): 500000 units give
        // about 505 ms, so the pump publishes about ten frames at once.
        const nanoseconds now = m_pumpClock ? m_pumpClock()
                                            : duration_cast<nanoseconds>(steady_clock::now().time_since_epoch());
        // About ten intervals back, so the pump publishes at once.
        m_pumpDue = now - nanoseconds(m_nFrameInterval * 1000000000LL / 990000);
        m_bPumpStop = false;
        m_pPumpThread = std::make_unique<std::thread>([this] { FramePumpThread(this); });
    }
    // Timer 8 fires every 200 ms; the clock text starts at "00:00", and time lapse shows none.
    m_nStartTime = static_cast<DWORD>(platform::clock::NowMs());
    m_bTimeLapse = lapse ? 1 : 0;
    m_strClockText = lapse ? L"" : L"00:00";
    m_indicator.SetText(m_strClockText);
    PlaceIndicator();
    SetTimer(8, 200);
    // Whether command 402 was enabled is remembered, so StopRecording re-enables it only in that
    // case.
    CCustomButton* quality = FindCommandButton(402);
    m_bPictureQualityEnabled = quality && quality->m_hWnd && quality->IsWindowEnabled();
    EnableCommand(401, TRUE);
    for (int command : {400, 410, 402, 406})
        EnableCommand(command, FALSE);
    RestackIndicator();
    return TRUE;
}

// Works with nothing running and always returns 0. The graph stops and the pump thread is joined
// before the mapping is released under the lock, so no frame is published into a released mapping.
// The filters are released after that, the graph last.
int CDlgCamera::StopRecording()
{
    const bool was = m_bRecording != 0;
    if (m_hWnd)
        KillTimer(8);
    m_bRecording = 0;
    PlaceIndicator();
    m_strAudioDevice.Empty();
    // Stopping joins the source threads; the mux writes its index and the file takes its name.
    if (m_pRecordGraph)
        m_pRecordGraph->Stop();
    if (m_pPumpThread) {
        m_bPumpStop = true;
        if (m_pPumpThread->joinable())
            m_pPumpThread->join();
        m_pPumpThread.reset();
    }
    if (m_pGrabber)
        m_pGrabber->SetCallback(nullptr, 1);
    {
        std::lock_guard<std::mutex> guard(m_frameLock);
        m_pFrameMapping.reset();
    }
    m_pFileWriter.reset();
    m_pAviMux.reset();
    m_pEncoder.reset();
    m_pNullRenderer.reset();
    m_pRecordTee.reset();
    m_pAudioFilter.reset();
    m_pRecordSource.reset();
    m_pRecordGraph.reset();
    if (was && m_bPictureQualityEnabled)
        EnableCommand(402, TRUE);
    return 0;
}

// ---- frame-rate correction of a finished file ---------------------------------------------------------------------

namespace {

// RIFF chunk header; size is little-endian and excludes the 8-byte header and any pad byte.
struct Chunk {
    char id[4];
    uint32_t size;
    long offset; // of the chunk header
};

// Leaves the file just past the 8-byte header, which FindChunk relies on to read a list's type.
bool ReadChunk(FILE* f, long at, Chunk* chunk)
{
    unsigned char h[8];
    if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8)
        return false;
    std::memcpy(chunk->id, h, 4);
    chunk->size = uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
    chunk->offset = at;
    return true;
}

bool Is(const Chunk& c, const char* id)
{
    return std::memcmp(c.id, id, 4) == 0;
}

// The first chunk `id` (or list of type `listType`) inside [begin, end).
std::optional<Chunk> FindChunk(FILE* f, long begin, long end, const char* id, const char* listType = nullptr)
{
    // Steps over sibling chunks: 8 header bytes, the size and one pad byte for an odd size, so a
    // size of 57 moves 66 bytes. It stops when fewer than 8 bytes remain or a read fails.
    long at = begin;
    while (at + 8 <= end) {
        Chunk c{};
        if (!ReadChunk(f, at, &c))
            return std::nullopt;
        if (Is(c, id)) {
            if (!listType)
                return c;
            char type[4];
            if (std::fread(type, 1, 4, f) == 4 && std::memcmp(type, listType, 4) == 0)
                return c;
        }
        at += 8 + long(c.size) + long(c.size & 1);
    }
    return std::nullopt;
}

uint32_t Le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

// Works only while m_bRecording is set and for models 2 to 5; otherwise it returns TRUE without
// opening the file. It compares the header rate with frames divided by elapsed milliseconds and
// rewrites the headers only when they differ by more than 0.5 fps.
BOOL CDlgCamera::FixAviFrameRate(CString path)
{
    if (!m_bRecording || m_nModelCode < 2 || m_nModelCode > 5)
        return TRUE;
    const long long elapsed = static_cast<long long>(m_nEndTime) - static_cast<long long>(m_nStartTime);
    FILE* f = std::fopen(WideToUtf8(static_cast<LPCWSTR>(path)).c_str(), "r+b");
    if (!f)
        return FALSE;
    auto done = [f](BOOL result) {
        std::fclose(f);
        return result;
    };
    Chunk riff{};
    char form[4];
    if (!ReadChunk(f, 0, &riff) || !Is(riff, "RIFF") || std::fread(form, 1, 4, f) != 4 ||
        std::memcmp(form, "AVI ", 4) != 0)
        return done(FALSE);
    std::fseek(f, 0, SEEK_END);
    const long fileEnd = std::ftell(f);
    // Searches are limited to the shorter of the file and the RIFF's declared size.
    const long riffEnd = std::min<long>(fileEnd, 8 + long(riff.size));
    auto hdrl = FindChunk(f, 12, riffEnd, "LIST", "hdrl");
    if (!hdrl)
        return done(FALSE);
    const long hdrlEnd = std::min<long>(riffEnd, hdrl->offset + 8 + long(hdrl->size));
    auto avih = FindChunk(f, hdrl->offset + 12, hdrlEnd, "avih");
    auto strl = FindChunk(f, hdrl->offset + 12, hdrlEnd, "LIST", "strl");
    if (!avih || !strl || avih->size < 56)
        return done(FALSE);
    auto strh = FindChunk(f, strl->offset + 12, std::min<long>(hdrlEnd, strl->offset + 8 + long(strl->size)), "strh");
    if (!strh || strh->size < 56)
        return done(FALSE);
    unsigned char main[56], stream[56];
    if (std::fseek(f, avih->offset + 8, SEEK_SET) != 0 || std::fread(main, 1, 56, f) != 56 ||
        std::fseek(f, strh->offset + 8, SEEK_SET) != 0 || std::fread(stream, 1, 56, f) != 56)
        return done(FALSE);
    const uint32_t microsPerFrame = Le32(main);
    // dwMicroSecPerFrame is at avih offset 0. In strh the scale is at 20, the rate at 24 and the
    // length at 32.
    const uint32_t frames = Le32(stream + 32);
    // No time or no frames: nothing to measure, and a zero rate would break the file.
    if (elapsed <= 0 || frames == 0 || microsPerFrame == 0)
        return done(TRUE);
    const float headerRate = 1000000.0f / static_cast<float>(microsPerFrame);
    const float measured = static_cast<float>(frames) / static_cast<float>(elapsed) * 1000.0f;
    const float diff = headerRate - measured;
    if (diff >= -0.5f && diff <= 0.5f)
        return done(TRUE);
    // Example: a 50000 µs header (20 fps) with 300 frames in 20000 ms measures 15 fps, so avih
    // gets 66666 and strh gets scale 1000 and rate 15000.
    PutLe32(main, static_cast<uint32_t>(1000000.0f / measured));
    PutLe32(stream + 20, 1000);                                       // scale
    PutLe32(stream + 24, static_cast<uint32_t>(measured * 1000.0f)); // rate
    if (std::fseek(f, avih->offset + 8, SEEK_SET) != 0 || std::fwrite(main, 1, 56, f) != 56 ||
        std::fseek(f, strh->offset + 8, SEEK_SET) != 0 || std::fwrite(stream, 1, 56, f) != 56)
        return done(FALSE);
    // The result reports whether the rewritten headers were flushed.
    return done(std::fflush(f) == 0);
}
