// Loading kwfconv's 100-page legacy package through the .kwf converter, against loading the same document as a
// .slw package in the same run. Reports pages per second of the .kwf load and its time as a multiple of the
// .slw load's (goal: at most 3).
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXToolsWin.h"
#include "board/engine/SLWConverter.h"
#include "board/formats/kwf/KWFConverter.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "testsupport/LegacyPackage.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Pages in the legacy package that WriteLegacyPackage is asked to make; it is also the page count
// behind the pages_per_s counter.
constexpr int kPages = 100;

// Result callback that ignores everything it is given, so the tools have a callback to report to
// without keeping any result.
void NoResult(int, KEXResultMap, void*) {}

class Fixture {
  public:
    Fixture() : m_folder(MakePrivateTempDir("bench-kwf-"))
    {
        KEXDisableLogging();
        m_tools.setWorkingPath(PathToWide(m_folder / "work"));
        m_tools.setResultCallback(&NoResult);
        KEXSetTools(&m_tools);
        // A zero from WriteLegacyPackage counts as failure. The first .kwf load must succeed here,
        // because the data folder it leaves in work/data is what the .slw package below is saved
        // from.
        if (kwftest::WriteLegacyPackage(Kwf(), kPages) == 0 || !Load<CKWFConverter>(Kwf())) {
            throw std::runtime_error("the legacy package could not be made or loaded");
        }
        // The same document as a native package, saved from what the .kwf load gave.
        const fs::path data = m_folder / "document";
        fs::create_directories(data);
        // The loaded data is copied to its own folder before saving, since every later Load writes
        // into work/data again.
        fs::copy(m_folder / "work" / "data", data, fs::copy_options::recursive);
        CSLWConverter save;
        save.writeSrcPath = PathToWide(data);
        save.writeDstPath = PathToWide(Slw());
        if (!save.writeProcess()) {
            throw std::runtime_error("the native package could not be saved");
        }
    }
    // Unregisters the tools before m_tools is destroyed, then removes the whole temporary folder
    // with both packages.
    ~Fixture()
    {
        KEXSetTools(nullptr);
        RemoveTreeNoFollow(m_folder);
    }

    fs::path Kwf() const { return m_folder / "doc.kwf"; }
    fs::path Slw() const { return m_folder / "doc.slw"; }

    // Every load, whichever converter, uses work/data as its destination, so each load replaces
    // what the previous one left there.
    template <class Converter> bool Load(const fs::path& package)
    {
        Converter converter;
        converter.readSrcPath = PathToWide(package);
        converter.readDstPath = PathToWide(m_folder / "work" / "data");
        return converter.readProcess();
    }

  private:
    fs::path m_folder;
    CKEXToolsWin m_tools;
};

// Turns a steady_clock duration into floating-point seconds, for example 1500 ms into 1.5.
double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_LoadHundredKwfPagesAgainstSlw(benchmark::State& state)
{
    // Built on the first run, before the timed loop starts, so making and saving the packages is
    // never measured.
    static Fixture fixture;
    double kwfSeconds = 0, slwSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool kwf = fixture.Load<CKWFConverter>(fixture.Kwf());
        const auto middle = std::chrono::steady_clock::now();
        // The .slw load runs with timing paused, so the benchmark's own time covers only the .kwf
        // load; the .slw time is taken by hand from middle to end.
        state.PauseTiming();
        const bool slw = fixture.Load<CSLWConverter>(fixture.Slw());
        const auto end = std::chrono::steady_clock::now();
        state.ResumeTiming();
        // On any failed load the run stops at once and the counters below are not set.
        if (!kwf || !slw) {
            state.SkipWithError("a load failed");
            return;
        }
        kwfSeconds += Seconds(middle - start);
        slwSeconds += Seconds(end - middle);
    }
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    // Ratio of the summed times, for example 6 s of .kwf loads against 2 s of .slw loads gives 3,
    // the goal's limit; it stays 0 when no .slw time was recorded.
    state.counters["kwf_vs_slw"] = slwSeconds > 0 ? kwfSeconds / slwSeconds : 0.0;
}
BENCHMARK(BM_LoadHundredKwfPagesAgainstSlw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
