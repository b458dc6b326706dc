// The recording's filters on their own: ALSA capture on the "null" device, the encoder's properties, and the
// file writer, which never puts an unfinished file in place of an existing one.
#include "platform/camera/RecordingFilters.h"
#include "platform/media/FilterRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform::camera;

namespace {

// Returns the interface only when the filter exists and QueryInterface answers S_OK; otherwise it
// returns null, so callers can assert on the result.
template <typename T> T* Ask(IBaseFilter* filter, REFIID iid)
{
    void* p = nullptr;
    return filter && filter->QueryInterface(iid, &p) == S_OK ? static_cast<T*>(p) : nullptr;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

TEST(AlsaCapture, NullDeviceOpensAtTheRateNearestCdAndReads)
{
    auto capture = CAlsaCapture::Open("null");
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->Rate(), 44100);
    EXPECT_GE(capture->Channels(), 1);
    // Room for 4410 frames, a tenth of a second at 44100, each holding Channels() samples.
    std::vector<int16_t> samples(4410 * capture->Channels(), 1);
    long got = 0;
    // Up to 50 tries, stopping at the first read that returns any frames.
    for (int i = 0; i < 50 && got == 0; ++i)
        got = capture->Read(samples.data(), 4410, 100);
    EXPECT_GT(got, 0);
    EXPECT_LE(got, 4410);
    // An unknown device name gives null rather than a capture object.
    EXPECT_EQ(CAlsaCapture::Open("no-such-device-xyz"), nullptr);
}

TEST(VideoEncoder, PropertiesChooseQuantiserAndKeyDistance)
{
    // The expected quantiser is 5 for quality 85, 2 for quality 100 and 31 for quality 0. Each key
    // distance equals _KEYDIST times fps over 1000: 8000 at 20 fps gives 160, and 1000 at 30 gives
    // 30. Without _KEYDIST the distance is 240 frames at 30 fps.
    struct Case {
        std::vector<std::pair<const WCHAR*, EncoderProperty>> properties;
        int fps;
        int quantiser;
        int keyDistance;
    } cases[] = {
        {{{L"_VBRENABLED", true}, {L"_VBRQUALITY", int32_t{85}}, {L"_KEYDIST", int32_t{8000}}}, 20, 5, 160},
        {{{L"_VBRENABLED", true}, {L"_VBRQUALITY", int32_t{100}}, {L"_KEYDIST", int32_t{1000}}}, 30, 2, 30},
        {{{L"_VBRENABLED", true}, {L"_VBRQUALITY", int32_t{0}}, {L"_CRISP", int32_t{75}}}, 30, 31, 240},
    };
    for (const Case& c : cases) {
        auto filter = MakeVideoEncoder();
        auto* encoder = Ask<IVideoEncoder>(filter.get(), IID_IVideoEncoder);
        ASSERT_NE(encoder, nullptr);
        for (const auto& [name, value] : c.properties)
            encoder->WriteProperty(name, value);
        // Called before reading Quantiser and KeyFrameDistance, because the expected key distances
        // depend on the fps given here.
        ASSERT_EQ(encoder->SetPartialOutputType(320, 240, c.fps), S_OK);
        EXPECT_EQ(encoder->Quantiser(), c.quantiser);
        EXPECT_EQ(encoder->KeyFrameDistance(), c.keyDistance);
        // Kept in the order written.
        const auto kept = encoder->Properties();
        ASSERT_EQ(kept.size(), c.properties.size());
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i].first, c.properties[i].first);
        std::vector<uint8_t> privateData;
        ASSERT_EQ(encoder->GetPrivateData(&privateData), S_OK);
        // The decoder configuration starts with a visual object sequence start code.
        ASSERT_GE(privateData.size(), 4u);
        EXPECT_EQ(privateData[3], 0xB0);
        CMediaType type;
        MakeMpeg4OutputType(320, 240, c.fps, privateData, &type);
        // 88 and 40 are the sizes of VIDEOINFOHEADER and BITMAPINFOHEADER, and the decoder
        // configuration follows both. AvgTimePerFrame counts 100-nanosecond units, so 30 fps gives
        // 333333.
        EXPECT_EQ(type.cbFormat, 88 + privateData.size());
        EXPECT_EQ(type.VideoInfo()->bmiHeader.biSize, 40 + privateData.size());
        EXPECT_EQ(type.VideoInfo()->AvgTimePerFrame, 10000000 / c.fps);
        EXPECT_EQ(encoder->SetOutputType(&type), S_OK);
    }
    auto filter = MakeVideoEncoder();
    auto* encoder = Ask<IVideoEncoder>(filter.get(), IID_IVideoEncoder);
    EXPECT_EQ(encoder->SetPartialOutputType(321, 240, 20), E_INVALIDARG); // odd sizes have no 4:2:0 picture
    // A zero width is refused the same way.
    EXPECT_EQ(encoder->SetPartialOutputType(0, 240, 20), E_INVALIDARG);
}

TEST(FileWriter, FinishedFileTakesItsNameOnlyWhereNoneIs)
{
    // The process id keeps this folder apart from other runs. The folder is emptied first so
    // leftovers cannot be counted as files.
    const fs::path folder = fs::temp_directory_path() / ("slw-file-writer-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    struct Case {
        const char* name;
        bool existing;
        bool keep;
        bool discard;
        std::string result; // content of the name afterwards ("" = no file)
    } cases[] = {
        {"kept", false, true, false, "new"},
        {"not kept", false, false, false, ""},
        {"discarded start", false, true, true, ""},
        {"existing file stays", true, true, false, "old"},
    };
    // In "discarded start", Close asks to keep the file but no file remains, because Discard came
    // first. In "existing file stays", the name still holds "old" afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = folder / "0001.avi";
        fs::remove(target);
        if (c.existing)
            std::ofstream(target) << "old";
        auto filter = MakeFileWriter();
        auto* sink = Ask<IFileSinkFilter>(filter.get(), IID_IFileSinkFilter);
        auto* bytes = dynamic_cast<CFileWriterSink*>(filter.get());
        ASSERT_TRUE(sink && bytes);
        ASSERT_EQ(sink->SetFileName(target.wstring(), nullptr), S_OK);
        ASSERT_TRUE(bytes->Open());
        // Write reports the number of bytes taken, 3 here.
        EXPECT_EQ(bytes->Write(reinterpret_cast<const uint8_t*>("new"), 3), 3);
        if (c.discard)
            sink->Discard();
        bytes->Close(c.keep);
        EXPECT_EQ(fs::exists(target) ? Read(target) : std::string(), c.result);
        // Nothing half-written is left beside it.
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
            ++files;
        // There is exactly one file when the name has content and none otherwise, so no temporary
        // file may remain.
        EXPECT_EQ(files, c.result.empty() ? 0u : 1u);
    }
    fs::remove_all(folder);
}

TEST(FreeSpace, ProbeAndFaultPoints)
{
    uint64_t bytes = 0;
    EXPECT_TRUE(ProbeFreeSpace(fs::temp_directory_path().wstring(), &bytes));
    EXPECT_GT(bytes, 0u);
    // A folder that does not exist makes the probe fail.
    EXPECT_FALSE(ProbeFreeSpace(L"/no/such/folder/at/all", &bytes));
}
