// Loading the five .kwf2 packages that kwfconv makes from its 100-page legacy package, against loading the same
// five documents as .slw packages in the same run. Reports pages per second of the .kwf2 loads, their time as a
// multiple of the .slw loads' (goal: at most 3) and the share of the .kwf2 time spent drawing page backgrounds.
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXToolsWin.h"
#include "board/engine/SLWConverter.h"
#include "board/formats/kwf2/KWF2Converter.h"
#include "kwfconv/PageConverter.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "testsupport/LegacyPackage.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 100;
// Number of .kwf2 packages ConvertKwfFile must report for the 100-page legacy package; any other
// count makes the constructor throw.
constexpr int kPackages = 5;

void NoResult(int, KEXResultMap, void*) {}

// The program's services, with the time spent drawing backgrounds counted.
class TimedTools : public CKEXToolsWin {
  public:
    // Times the base class's background drawing and adds the time to backgroundTime whether the
    // drawing succeeded or not. The total keeps growing across calls until the benchmark resets
    // it.
    bool createBGImage(const std::wstring& path, const KEXAttributeMap& page, const KEXAttributeMap& place) override
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = CKEXToolsWin::createBGImage(path, page, place);
        backgroundTime += std::chrono::steady_clock::now() - start;
        return ok;
    }
    // Starts at zero; the benchmark clears it before each pass of .kwf2 loads.
    std::chrono::steady_clock::duration backgroundTime{};
};

class Fixture {
  public:
    Fixture() : m_folder(MakePrivateTempDir("bench-kwf2-"))
    {
        KEXDisableLogging();
        m_tools.setWorkingPath(PathToWide(m_folder / "work"));
        m_tools.setResultCallback(&NoResult);
        KEXSetTools(&m_tools);
        const fs::path legacy = m_folder / "doc.kwf";
        kwfconv::PageConverter converter;
        // The loop below expects the converter's output as doc_1.kwf2 to doc_5.kwf2; a missing
        // file shows up as a failed load there.
        if (kwftest::WriteLegacyPackage(legacy, kPages) == 0 ||
            converter.ConvertKwfFile(legacy.wstring(), (m_folder / "doc.kwf2").wstring(), "") != kPackages) {
            throw std::runtime_error("the .kwf2 packages could not be made");
        }
        for (int i = 1; i <= kPackages; ++i) {
            const fs::path kwf2 = m_folder / ("doc_" + std::to_string(i) + ".kwf2");
            // Each package is loaded into work/data and that folder is copied before the next
            // package's load replaces it, so loading and copying must alternate per package.
            if (!Load<CKWF2Converter>(kwf2)) {
                throw std::runtime_error("a .kwf2 package could not be loaded");
            }
            // The same document as a native package, saved from what the .kwf2 load gave.
            const fs::path data = m_folder / ("document" + std::to_string(i));
            fs::create_directories(data);
            fs::copy(m_folder / "work" / "data", data, fs::copy_options::recursive);
            CSLWConverter save;
            save.writeSrcPath = PathToWide(data);
            save.writeDstPath = PathToWide(m_folder / ("doc_" + std::to_string(i) + ".slw"));
            if (!save.writeProcess()) {
                throw std::runtime_error("a native package could not be saved");
            }
            // Both lists are filled only after the load and the save succeed, so entry i-1 of
            // m_kwf2 and of m_slw hold the same document.
            m_kwf2.push_back(kwf2);
            m_slw.push_back(m_folder / ("doc_" + std::to_string(i) + ".slw"));
        }
    }
    ~Fixture()
    {
        KEXSetTools(nullptr);
        RemoveTreeNoFollow(m_folder);
    }

    // Loads one package into work/data with the given converter and returns its readProcess
    // result.
    template <class Converter> bool Load(const fs::path& package)
    {
        Converter converter;
        converter.readSrcPath = PathToWide(package);
        converter.readDstPath = PathToWide(m_folder / "work" / "data");
        return converter.readProcess();
    }
    // Stops at the first failed load and returns false; the packages after it are not loaded.
    template <class Converter> bool LoadAll(const std::vector<fs::path>& packages)
    {
        for (const fs::path& package : packages) {
            if (!Load<Converter>(package)) {
                return false;
            }
        }
        return true;
    }

    fs::path m_folder;
    // TimedTools rather than the plain tools, so the background drawing done during loads is
    // counted.
    TimedTools m_tools;
    std::vector<fs::path> m_kwf2, m_slw;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_LoadFiveKwf2PackagesAgainstSlw(benchmark::State& state)
{
    // Built on the first run, before the timed loop, so converting and saving the packages is not
    // measured.
    static Fixture fixture;
    double kwf2Seconds = 0, slwSeconds = 0, backgroundSeconds = 0;
    for (auto _ : state) {
        // Cleared before each pass of .kwf2 loads and read right after them, so the background
        // time covers only this iteration's .kwf2 loads, not the .slw loads that follow.
        fixture.m_tools.backgroundTime = {};
        const auto start = std::chrono::steady_clock::now();
        const bool kwf2 = fixture.LoadAll<CKWF2Converter>(fixture.m_kwf2);
        const auto middle = std::chrono::steady_clock::now();
        backgroundSeconds += Seconds(fixture.m_tools.backgroundTime);
        // The .slw loads run with timing paused, so the benchmark's own time is that of the five
        // .kwf2 loads alone.
        state.PauseTiming();
        const bool slw = fixture.LoadAll<CSLWConverter>(fixture.m_slw);
        const auto end = std::chrono::steady_clock::now();
        state.ResumeTiming();
        if (!kwf2 || !slw) {
            state.SkipWithError("a load failed");
            return;
        }
        kwf2Seconds += Seconds(middle - start);
        slwSeconds += Seconds(end - middle);
    }
    // An invariant rate gives kPages times the iterations divided by the measured time, for
    // example 10 iterations in 2 s give 500 pages per second.
    state.counters["pages_per_s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["kwf2_vs_slw"] = slwSeconds > 0 ? kwf2Seconds / slwSeconds : 0.0;
    // Share of .kwf2 load time spent in createBGImage, for example 0.6 s of backgrounds in 4 s of
    // loads gives 15.
    state.counters["background_share_%"] = kwf2Seconds > 0 ? 100.0 * backgroundSeconds / kwf2Seconds : 0.0;
}
BENCHMARK(BM_LoadFiveKwf2PackagesAgainstSlw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
