// Inputs crafted to make a parser's work grow faster than its size, each against a linear baseline of the same size,
// at two sizes: while the parser is linear the ratio to its baseline stays the same at four times the size; a
// quadratic one multiplies it by four.
//  - RTF with a new character format for each of 60,000 runs, against the same runs all in one format.
//  - One XML element with 100,000 attributes through the document model, against pugixml parsing the same text.
#include "platform/richtext/RichTextDoc.h"
#include "platform/xml/XmlDom.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <string>

namespace {

std::string Rtf(int runs, int distinct)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    for (int i = 0; i < runs; ++i) {
        const int k = i % distinct;
        rtf += "\\fs" + std::to_string(2 + k / 2) + (k % 2 ? "\\b " : "\\b0 ") + "a";
    }
    return rtf + "}";
}

void LoadRtf(benchmark::State& state, int distinct)
{
    const std::string rtf = Rtf(static_cast<int>(state.range(0)), distinct);
    for (auto _ : state) {
        richtext::CRichTextDoc doc;
        benchmark::DoNotOptimize(doc.SetRtf(rtf));
    }
}

void BM_RtfOneFormat(benchmark::State& state) { LoadRtf(state, 1); }
void BM_RtfEveryRunItsOwnFormat(benchmark::State& state) { LoadRtf(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_RtfOneFormat)->Arg(15000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfEveryRunItsOwnFormat)->Arg(15000)->Arg(60000)->Unit(benchmark::kMillisecond);

std::string ManyAttributes(int count)
{
    std::string xml = "<slw";
    for (int i = 0; i < count; ++i)
        xml += " a" + std::to_string(i) + "=\"1\"";
    return xml + "/>";
}

void BM_PugixmlManyAttributes(benchmark::State& state)
{
    const std::string xml = ManyAttributes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
    }
}

void BM_DomManyAttributes(benchmark::State& state)
{
    const std::string xml = ManyAttributes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto doc = MSXML2::XmlDocument::Create();
        benchmark::DoNotOptimize(doc->loadXML(xml));
    }
}

BENCHMARK(BM_PugixmlManyAttributes)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DomManyAttributes)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
