// Writing and reading back a 200-page document of 100 strokes of 100 points each through the document XML,
// beside pugixml alone parsing and serialising the same content file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "board/document/DocumentXml.h"
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWPageList.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"

namespace {

constexpr int kPages = 200, kStrokes = 100, kPoints = 100;

// Builds the pages straight into the list. Each stroke's committed points copy its points, the
// stroke is marked finished, its frame and handles are updated, and it gets an id from its page
// before being added.
void BuildDocument(CSLWPageList& pages)
{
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
            stroke->AssignNewId(page, FALSE);
            page->m_graphics.Add(stroke);
        }
        pages.m_pages.Add(page);
    }
    pages.m_nCurrent = 0;
}

struct Fixture {
    Fixture() : dir(MakePrivateTempDir("bench-docxml-"))
    {
        BuildDocument(pages);
        work = CString(PathToWide(dir));
        data = CString(PathToWide(dir / "data"));
        // One save at start writes the content.xml that the pugixml benchmark parses, and a
        // non-zero result throws.
        if (SaveDocumentXml(pages, L"", work, data, 1920, 1080, 1) != 0)
            throw std::runtime_error("save failed");
        std::ifstream in(dir / "data" / "content.xml", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        content = ss.str();
    }
    ~Fixture() { RemoveTreeNoFollow(dir); }
    std::filesystem::path dir;
    CSLWPageList pages;
    CString work, data;
    std::string content;
};

Fixture& Shared()
{
    // Built on the first call and destroyed at program exit.
    static Fixture f;
    return f;
}

void BM_DocumentWriteAndRead(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        if (SaveDocumentXml(f.pages, L"", f.work, f.data, 1920, 1080, 1) != 0)
            state.SkipWithError("save failed");
        // Each pass uses a fresh list, filled only by the load, and its page count must equal
        // kPages.
        CSLWPageList back;
        const DocumentXmlLoad load = LoadDocumentXml(back, L"", f.work, f.data, 1, nullptr, nullptr);
        if (load.result != 0 || load.pages != kPages)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(back.GetPageCount());
    }
    // Counts the content file twice per pass, one write and one read, as the pugixml benchmark
    // does, so the two byte rates can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.content.size()) * 2);
}

void BM_PugixmlParseAndSerialise(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(f.content.data(), f.content.size()))
            state.SkipWithError("parse failed");
        std::ostringstream out;
        // format_raw writes no indentation or line breaks.
        doc.save(out, "", pugi::format_raw);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.content.size()) * 2);
}

}  // namespace

BENCHMARK(BM_DocumentWriteAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseAndSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
