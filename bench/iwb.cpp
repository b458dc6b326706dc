// Saving a 100-page document as .iwb beside saving the same data folder as .slw, in the same run. Each page holds
// 50 freehand strokes of 139 points, a rectangle, a triangle, an ellipse, a line, a text box, a 256x256 picture
// and a colour background. BM_IwbSavePhases repeats the .iwb save step by step to report the shares of reading
// the native XML, writing the package XML and zipping.
// Opening: the exported .iwb package beside the same document as .slw, each through the engine client and then
// read by the document model (x_slw is the ratio to the .slw open; goal within 4). The rectangle, triangle and
// ellipse of every page come back as pictures drawn at import; BM_IwbOpenPhases reports that share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "bench/EngineSaveFixture.h"
#include "board/document/DocumentXml.h"
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWPageList.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXToolsWin.h"
#include "board/engine/ConvertHelpers.h"
#include "board/engine/NativeReaders.h"
#include "board/engine/NativeWriters.h"
#include "board/engine/SLWConverter.h"
#include "board/engine/XmlFile.h"
#include "board/formats/cff/CFFConverter.h"
#include "board/formats/cff/CFFPackageXml.h"
#include "board/formats/cff/CFFWriters.h"
#include "board/services/DIB.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"

namespace {

constexpr int kPages = 100, kStrokes = 50, kPoints = 139;

template <class T> T* Framed(T* object, float x, float y, float w, float h)
{
    object->m_points = {Gdiplus::PointF(x, y), Gdiplus::PointF(x + w, y + h)};
    object->m_committed = object->m_points;
    object->UpdateFrame();
    object->UpdateHandles();
    return object;
}

void Add(CSLWPage* page, CSLWGraphic* object)
{
    object->AssignNewId(page, FALSE);
    page->m_graphics.Add(object);
}

void BuildDocument(CSLWPageList& pages)
{
    CDIB pixels;
    pixels.Create(256, 256, 32);
    for (int i = 0; i < 256 * 256; ++i)
        reinterpret_cast<DWORD*>(pixels.m_pBits)[i] = 0xFF000000u | static_cast<DWORD>(i * 2654435761u >> 8);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 A text box\\par with two lines}";
    for (int p = 0; p < kPages; ++p) {
        auto* page = new CSLWPage();
        for (int s = 0; s < kStrokes; ++s) {
            auto* stroke = new CSLWBezierPath();
            for (int i = 0; i < kPoints; ++i)
                stroke->m_points.emplace_back(10.0f + i * 3.25f, 20.0f + s * 7 + 15.0f * std::sin(i * 0.2f));
            stroke->m_committed = stroke->m_points;
            stroke->m_bFinished = 1;
            stroke->UpdateFrame();
            stroke->UpdateHandles();
            Add(page, stroke);
        }
        Add(page, Framed(new CSLWRectangle(), 100, 100, 80, 40));
        Add(page, Framed(new CSLWTriangle(), 300, 100, 60, 40));
        Add(page, Framed(new CSLWCircle(), 500, 100, 80, 40));
        Add(page, Framed(new CSLWLine(), 700, 100, 100, 50));
        auto* text = Framed(new CSLWText(), 100, 600, 300, 60);
        text->SetRtfText(reinterpret_cast<BYTE*>(rtf.data()), static_cast<UINT>(rtf.size() + 1), TRUE, nullptr);
        Add(page, text);
        auto* picture = Framed(new CSLWImage(), 900, 300, 256, 256);
        picture->SetPicture(pixels);
        Add(page, picture);
        page->m_nBackType = 0;
        page->m_clrBack = 0xFFF0F0F0;
        pages.m_pages.Add(page);
    }
    pages.m_nCurrent = 0;
}

// One engine client's working folder with the document in its data folder, and a folder for the packages.
struct Fixture : CEngineSaveFixture {
    Fixture() : CEngineSaveFixture("bench-iwb-", [] { KEXSetRichTextWithoutControl(true); })
    {
        CSLWPageList pages;
        BuildDocument(pages);
        if (SaveDocumentXml(pages, L"", CString(client.getWorkingPath().c_str()), CString(client.getDataPath().c_str()),
                            1920, 1080, 1) != 0)
            throw std::runtime_error("document not written");
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

double g_slwSeconds = 0; // the baseline of the run: one .slw save

void Report(benchmark::State& state, double seconds)
{
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    if (g_slwSeconds > 0)
        state.counters["x_slw"] = seconds / static_cast<double>(state.iterations()) / g_slwSeconds;
}

void BM_SlwSave(benchmark::State& state)
{
    Fixture& f = Shared();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!f.Save<CSLWConverter>("doc.slw"))
            state.SkipWithError("save failed");
        total += SecondsSince(start);
    }
    g_slwSeconds = total / static_cast<double>(state.iterations());
    Report(state, total);
}

void BM_IwbSave(benchmark::State& state)
{
    Fixture& f = Shared();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!f.Save<CCFFConverter>("doc.iwb"))
            state.SkipWithError("save failed");
        total += SecondsSince(start);
    }
    Report(state, total);
}

// The steps of the .iwb save one by one, with the converter's own pieces.
void BM_IwbSavePhases(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto data = KEXPath(f.client.getDataPath());
    const auto target = KEXToolsGetWorkingPath() / "process1" / "data";
    double read = 0, convert = 0, write = 0, zip = 0, total = 0;
    for (auto _ : state) {
        CCFFConverter converter;
        converter.writeSrcPath = f.client.getDataPath();
        converter.writeDstPath = PathToWide(f.out / "phases.iwb");
        converter.writeSetup();
        boost::filesystem::create_directories(target);

        auto start = std::chrono::steady_clock::now();
        auto* readers = new CNativeReaderFactory();
        readers->m_converter = &converter;
        KEXSetReaderFactory(readers);
        auto* writers = new CCFFWriterFactory();
        writers->m_converter = &converter;
        KEXSetWriterFactory(writers);
        KEXTree tree;
        ReadXmlFile(data / "content.xml", tree);
        std::unique_ptr<CXMLDocument> reader(readers->createDocumentReader(tree));
        read += SecondsSince(start);

        start = std::chrono::steady_clock::now();
        std::unique_ptr<CXMLDocument> writer(writers->createDocumentWriter(reader.get()));
        writer->convertFromNative();
        converter.convertCallback(converter.writeSrcPath, KEXWide(target));
        writer->generate();
        convert += SecondsSince(start);

        start = std::chrono::steady_clock::now();
        WriteCFFPackageXml(std::filesystem::path((target / "content.xml").string()), writer->m_tree);
        converter.replaceCDATAElementName(KEXWide(target / "content.xml"));
        write += SecondsSince(start);

        writer.reset();
        reader.reset();
        deleteGlobalFactories();

        start = std::chrono::steady_clock::now();
        converter.zip();
        zip += SecondsSince(start);
    }
    total = read + convert + write + zip;
    state.counters["xml_read_%"] = 100 * read / total;
    state.counters["convert_%"] = 100 * convert / total;
    state.counters["xml_write_%"] = 100 * write / total;
    state.counters["zip_%"] = 100 * zip / total;
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

// The document exported once as both packages, for the open benchmarks.
std::filesystem::path Exported(const char* name)
{
    static const bool saved = Shared().Save<CSLWConverter>("open.slw") && Shared().Save<CCFFConverter>("open.iwb");
    if (!saved)
        throw std::runtime_error("export failed");
    return Shared().out / name;
}

// Reads the opened data folder with the document model, as the canvas does after a load.
bool LoadIntoModel(CKEXEngineClient& client)
{
    CSLWPageList pages;
    const DocumentXmlLoad load = LoadDocumentXml(pages, L"", CString(client.getWorkingPath().c_str()),
                                                 CString(client.getDataPath().c_str()), 1, nullptr, nullptr);
    return load.result >= 0 && pages.GetPageCount() == kPages;
}

double g_slwOpenSeconds = 0; // the baseline of the open benchmarks: one .slw open

void BM_SlwOpen(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto package = PathToWide(Exported("open.slw"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int kind = 0;
        if (f.client.LoadFile(package, 1920, 1080, kind) != 0 || !LoadIntoModel(f.client))
            state.SkipWithError("open failed");
        total += SecondsSince(start);
    }
    g_slwOpenSeconds = total / static_cast<double>(state.iterations());
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_IwbOpen(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto package = PathToWide(Exported("open.iwb"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int kind = 0;
        if (f.client.LoadFile(package, 1920, 1080, kind) != 0 || !LoadIntoModel(f.client))
            state.SkipWithError("open failed");
        total += SecondsSince(start);
    }
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    if (g_slwOpenSeconds > 0)
        state.counters["x_slw"] = total / static_cast<double>(state.iterations()) / g_slwOpenSeconds;
}

// The steps of the .iwb open one by one, with the converter's own pieces: unpacking, reading the package XML into
// native items, copying the package's files, drawing the shapes' pictures, writing the native XML, and the
// document model's read.
void BM_IwbOpenPhases(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto package = PathToWide(Exported("open.iwb"));
    const auto working = KEXToolsGetWorkingPath();
    double unzip = 0, read = 0, copy = 0, draw = 0, write = 0, model = 0;
    for (auto _ : state) {
        CCFFConverter converter;
        converter.readSrcPath = package;
        converter.readDstPath = f.client.getDataPath();
        auto start = std::chrono::steady_clock::now();
        if (!converter.readSetup() || !converter.unzip())
            state.SkipWithError("unzip failed");
        unzip += SecondsSince(start);

        start = std::chrono::steady_clock::now();
        const auto p1 = working / "process1", p2 = working / "process2";
        boost::filesystem::remove_all(p2);
        boost::filesystem::create_directories(p2);
        auto* readers = newCFFReaderFactory();
        readers->m_converter = &converter;
        KEXSetReaderFactory(readers);
        auto* writers = new CNativeWriterFactory();
        writers->m_converter = &converter;
        KEXSetWriterFactory(writers);
        KEXTree tree;
        ReadXmlFile(p1 / "content.xml", tree);
        std::unique_ptr<CXMLDocument> reader(readers->createDocumentReader(tree));
        if (!reader->convertToNative())
            state.SkipWithError("read failed");
        read += SecondsSince(start);

        start = std::chrono::steady_clock::now();
        converter.copyListedFiles(KEXWide(p1), KEXWide(p2));
        copy += SecondsSince(start);

        start = std::chrono::steady_clock::now();
        for (const auto& creator : converter.fileCreators())
            if (!creator.create(KEXWide(p1), KEXWide(p2)))
                state.SkipWithError("drawing failed");
        draw += SecondsSince(start);

        start = std::chrono::steady_clock::now();
        std::unique_ptr<CXMLDocument> writer(writers->createDocumentWriter(reader.get()));
        WriteXmlFile(p2 / "content.xml", writer->m_tree);
        writer.reset();
        reader.reset();
        deleteGlobalFactories();
        write += SecondsSince(start);

        start = std::chrono::steady_clock::now();
        if (!converter.readTeardown() || !LoadIntoModel(f.client))
            state.SkipWithError("model read failed");
        model += SecondsSince(start);
    }
    const double total = unzip + read + copy + draw + write + model;
    state.counters["unzip_%"] = 100 * unzip / total;
    state.counters["xml_read_%"] = 100 * read / total;
    state.counters["copy_%"] = 100 * copy / total;
    state.counters["draw_pictures_%"] = 100 * draw / total;
    state.counters["xml_write_%"] = 100 * write / total;
    state.counters["model_read_%"] = 100 * model / total;
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_SlwSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IwbSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IwbSavePhases)->Unit(benchmark::kMillisecond)->UseRealTime();
// After the saves: opening replaces the client's data folder.
BENCHMARK(BM_SlwOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IwbOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IwbOpenPhases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
