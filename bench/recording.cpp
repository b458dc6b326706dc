// The recording branch against bare libavcodec and libavformat on the same 1280 x 720 frames in the same run:
// - BM_RecordingBranch: a source sample (bottom-up BGRA) -> the encoder filter -> the AVI mux -> the file
//   writer, as a recording runs them;
// - BM_BareEncodeAndMux: the same frames converted with libswscale, encoded with libavcodec's mpeg4 at the same
//   quantiser and written with libavformat's AVI muxer.
// Goal: the branch within 1.2 x the bare time per frame, and at least 40 frames per second (twice the camera).
#include "filters/slwsource/SLWSource.h"
#include "platform/camera/RecordingFilters.h"
#include "platform/media/Graph.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720, kFps = 20;
constexpr int kFrames = 16; // a cycle of different pictures, so the encoder sees motion

// Each frame is bottom-up BGRA at 4 bytes a pixel (1280 × 720 × 4 = 3,686,400 bytes) with a 200 ×
// 200 box that moves 40 pixels to the right per frame; in frame 15 it covers x 600 to 799.
std::vector<std::vector<uint8_t>> MakeFrames()
{
    std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(size_t(kW) * kH * 4));
    for (int f = 0; f < kFrames; ++f) {
        uint8_t* p = frames[f].data();
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x, p += 4) {
                const bool box = x >= 40 * f && x < 40 * f + 200 && y >= 200 && y < 400;
                p[0] = box ? 255 : uint8_t(x / 5);
                p[1] = box ? 40 : uint8_t(y / 3);
                p[2] = uint8_t((x + y + 8 * f) / 8);
                p[3] = 0;
            }
        }
    }
    return frames;
}

// The tag and the process id keep the two benchmarks, and any parallel runs, from writing to the
// same file.
std::string OutFile(const char* tag)
{
    return (std::filesystem::temp_directory_path() / ("slw-bench-recording-" + std::string(tag) + "-" +
                                                      std::to_string(getpid()) + ".avi"))
        .string();
}

void BM_RecordingBranch(benchmark::State& state)
{
    const auto frames = MakeFrames();
    const std::string path = OutFile("branch");
    {
        HRESULT hr = S_OK;
        auto source = std::make_shared<CSLWSource>(&hr); // negotiates the branch's input type
        auto encoder = platform::camera::MakeVideoEncoder();
        auto mux = platform::camera::MakeAviMux();
        auto writer = platform::camera::MakeFileWriter();
        void* p = nullptr;
        encoder->QueryInterface(IID_IVideoEncoder, &p);
        auto* enc = static_cast<platform::camera::IVideoEncoder*>(p);
        enc->WriteProperty(L"_VBRENABLED", true);
        // The bare benchmark turns the same quality value, 85, into its quantiser through
        // QuantiserForQuality.
        enc->WriteProperty(L"_VBRQUALITY", int32_t{85});
        enc->WriteProperty(L"_KEYDIST", int32_t{8000});
        // The partial type is set first; the private data read after it is built into the full
        // MPEG-4 type, which is then set as the output.
        enc->SetPartialOutputType(kW, kH, kFps);
        std::vector<uint8_t> extra;
        enc->GetPrivateData(&extra);
        CMediaType type;
        platform::camera::MakeMpeg4OutputType(kW, kH, kFps, extra, &type);
        enc->SetOutputType(&type);
        source->QueryInterface(IID_IAMStreamConfig, &p);
        IAMStreamConfig* config = nullptr;
        if (source->GetPin(0)->QueryInterface(IID_IAMStreamConfig, &p) == S_OK)
            config = static_cast<IAMStreamConfig*>(p);
        AM_MEDIA_TYPE* caps = nullptr;
        VIDEO_STREAM_CONFIG_CAPS record{};
        config->GetStreamCaps(15, &caps, reinterpret_cast<BYTE*>(&record)); // 1280 x 720 at 1/20 s
        config->SetFormat(caps);
        // GetStreamCaps allocates caps, so it is freed here once SetFormat has used it.
        DeleteMediaType(caps);
        writer->QueryInterface(IID_IFileSinkFilter, &p);
        // Widens each byte of the path into one wchar_t.
        static_cast<platform::camera::IFileSinkFilter*>(p)->SetFileName(std::wstring(path.begin(), path.end()),
                                                                         nullptr);
        CFilterGraph graph;
        graph.AddFilter(source, L"Source");
        graph.AddFilter(encoder, L"WMV Encodre");
        graph.AddFilter(mux, L"AviDest");
        graph.AddFilter(writer, L"File Writer");
        // Connects the pins in the order the data travels: source, then encoder, then mux, then
        // file writer.
        graph.Connect(source->GetPin(0), encoder->GetPin(0));
        graph.Connect(encoder->GetPin(1), mux->GetPin(0));
        graph.Connect(mux->GetPin(2), writer->GetPin(0));
        // The branch runs; the source's own thread stays off, the benchmark hands it the samples.
        for (IBaseFilter* f : {writer.get(), mux.get(), encoder.get()})
            f->Run(0);
        // Receive is called on the encoder directly, so neither the source's pin nor its thread
        // appears in the measured time.
        auto* transform = static_cast<CTransformFilter*>(encoder.get());
        int i = 0;
        for (auto _ : state) {
            CMediaSample sample(const_cast<BYTE*>(frames[i % kFrames].data()), long(frames[i % kFrames].size()));
            transform->Receive(&sample);
            ++i;
        }
        // Stopping reverses the starting order, upstream first, so a running filter never passes
        // output on to one that has already stopped.
        for (IBaseFilter* f : {encoder.get(), mux.get(), writer.get()})
            f->Stop();
        // kIsRate divides the iteration count by the elapsed time, so 800 frames in 16 s reads as
        // 50 fps.
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    std::filesystem::remove(path);
}
// Measured by the wall clock, so work done on any thread of the branch counts toward the time.
BENCHMARK(BM_RecordingBranch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareEncodeAndMux(benchmark::State& state)
{
    const auto frames = MakeFrames();
    const std::string path = OutFile("bare");
    AVFormatContext* fmt = nullptr;
    avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str());
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = kW;
    ctx->height = kH;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, kFps};
    // A key frame every 160 frames, which is 8 seconds at 20 fps.
    ctx->gop_size = kFps * 8;
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    // The global header places the stream headers in the codec's extradata, as the AVI muxer
    // needs, and QSCALE encodes at the fixed quantiser set in global_quality.
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * platform::camera::QuantiserForQuality(85);
    avcodec_open2(ctx, codec, nullptr);
    AVStream* st = avformat_new_stream(fmt, nullptr);
    // Copied only after avcodec_open2, so the extradata made while opening the encoder reaches the
    // stream.
    avcodec_parameters_from_context(st->codecpar, ctx);
    st->time_base = ctx->time_base;
    avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
    avformat_write_header(fmt, nullptr);
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_BGRA, kW, kH, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                                     nullptr);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kW;
    frame->height = kH;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    int64_t i = 0;
    for (auto _ : state) {
        const uint8_t* src = frames[i % kFrames].data();
        // Starting at the last row with a negative stride reads the bottom-up source upright; the
        // last row begins 1280 × 4 × 719 = 3,681,280 bytes in.
        const uint8_t* rows[1] = {src + size_t(kW) * 4 * (kH - 1)};
        const int strides[1] = {-kW * 4};
        // The encoder may still hold a reference to the frame's buffers, so they are made writable
        // before sws_scale writes into them.
        av_frame_make_writable(frame);
        sws_scale(sws, rows, strides, 0, kH, frame->data, frame->linesize);
        // One tick per frame in the 1/20 s time base.
        frame->pts = i++;
        avcodec_send_frame(ctx, frame);
        while (avcodec_receive_packet(ctx, packet) == 0) {
            // avformat_write_header may change the stream's time base, so each packet is rescaled
            // from the codec's time base to the stream's.
            av_packet_rescale_ts(packet, ctx->time_base, st->time_base);
            packet->stream_index = st->index;
            av_interleaved_write_frame(fmt, packet);
        }
    }
    av_write_trailer(fmt);
    avio_closep(&fmt->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(sws);
    avcodec_free_context(&ctx);
    avformat_free_context(fmt);
    // Removed only after avio_closep has closed the file.
    std::filesystem::remove(path);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareEncodeAndMux)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
