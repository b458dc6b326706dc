// Opening and saving a whiteboard document through the main dialog (wait dialog, worker, pages swapped in),
// beside the bare package work in the same run:
// - open: OpenDocument of the fixture until its pages are in the canvas, against unzipToFolder of the same file;
// - save: SaveDocumentFile of the loaded document, against addFolderToZip of the engine's data folder.
// The fixture is made at start: 200 pages of 40 strokes of 150 points and a text box, a 640 x 360 picture on
// every tenth page. The ratio dialog / package of each pair is the figure to read (goal: within 4x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "board/app/SLW300Dlg.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"
#include "board/document/SLWText.h"
#include "board/engine/KEXEngineClient.h"
#include "board/services/AppMessageBox.h"
#include "board/services/MgrLanguage.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "board/services/UiLanguage.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Resources.h"
#include "platform/window/Testing.h"
#include "platform/zip/ZipFolder.h"
#include "platform/zip/ZipWriter.h"

namespace {

namespace fs = std::filesystem;
// Both the fixture build and the open check use these numbers: 200 pages × 40 strokes × 150 points
// gives 1,200,000 stroke points in the saved file.
constexpr int kPages = 200, kStrokes = 40, kPoints = 150;

struct Fixture {
    // HOME and SLW_MACHINE_REGISTRY point into the private folder before the dialog exists, and
    // the destructor removes that whole folder.
    Fixture() : dir(MakePrivateTempDir("bench-documents-"))
    {
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (dir / "machine").c_str(), 1);
        fs::create_directories(dir / "home");
        platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
        language.LoadDefaultTexts();
        SetUiLanguage(&language);
        settings.LastCheckedPrivacyStatementVersion = 1;
        settings.LastReserachUsageSituationVersion = 1;
        settings.LaunchMode = 0;  // no start-mode chooser: nobody answers it here
        // The context holds raw pointers to members declared above dialog, so they are built
        // before it and destroyed after it.
        context.settings = &settings;
        context.language = &language;
        context.messageBox = &box;
        context.recent = &recent;
        dialog = std::make_unique<CSLW300Dlg>(context);
        if (!dialog->CreateModeless())
            throw std::runtime_error("no main dialog");
        platform::window::testing::PumpMessages();
        // Whiteboard mode and a new document come before Build, which fills the whiteboard canvas.
        // The result is saved once, with the same first argument as the save benchmark, as the
        // file every benchmark opens.
        dialog->EnterWhiteboardMode(0, 0, 0, 0);
        dialog->NewDocument();
        Build(dialog->m_dlgWhiteboardCanvas);
        document = CString(PathToWide(dir / "fixture.slw").c_str());
        if (!dialog->SaveDocumentFile(2, document, nullptr, FALSE))
            throw std::runtime_error("fixture not saved");
    }
    ~Fixture()
    {
        // The window is destroyed first, and the queue is pumped after the dialog is freed. The UI
        // language is cleared before language, the member it points to, is destroyed.
        dialog->DestroyWindow();
        dialog.reset();
        platform::window::testing::PumpMessages();
        SetUiLanguage(nullptr);
        RemoveTreeNoFollow(dir);
    }

    static void Build(CDlgCanvas& canvas)
    {
        CDIB picture;
        picture.Create(640, 360, 32);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x)
                reinterpret_cast<DWORD*>(picture.m_pBits)[y * 640 + x] = 0xFF000000u | (x * 0x3F1) ^ (y * 0x10101);
        for (int p = 0; p < kPages; ++p) {
            // Page 0 is not added: the loop uses the page the new document already has at that
            // index.
            if (p > 0)
                canvas.AddPage(0);
            CSLWPage* page = canvas.m_pages.GetPage(p);
            for (int s = 0; s < kStrokes; ++s) {
                CSLWGraphic* stroke = CSLWGraphic::CreateForType(1);
                for (int i = 0; i < kPoints; ++i)
                    stroke->m_points.emplace_back(20.0f + i * 11.0f, 20.0f + s * 25 + 10.0f * std::sin(i * 0.3f));
                stroke->m_nStrokeWidth = 4;
                stroke->m_clrStroke = 0xFF143CC8;
                stroke->SetRegular(TRUE);
                page->AddGraphic(stroke, FALSE);
            }
            // The text box is added only when type 14 yields a CSLWText. sizeof minus one leaves
            // the closing NUL out of the RTF length.
            if (auto* text = dynamic_cast<CSLWText*>(CSLWGraphic::CreateForType(14))) {
                static const char rtf[] = "{\\rtf1\\ansi Page notes}";
                text->m_points = {Gdiplus::PointF(100, 900), Gdiplus::PointF(600, 980)};
                text->SetRtfText(reinterpret_cast<BYTE*>(const_cast<char*>(rtf)), sizeof(rtf) - 1, TRUE, nullptr);
                page->AddGraphic(text, FALSE);
            }
            // Pages 0, 10, …, 190 get the picture, 20 in all, each inserted after that page's
            // strokes and text.
            if (p % 10 == 0)
                canvas.InsertImage(p, &picture);
        }
    }

    fs::path dir;
    CMgrSettingData settings;
    CMgrLanguage language;
    CAppMessageBox box;
    // recent takes &settings, which is declared above it and so is built first.
    CMgrRecentData recent{&settings};
    MainDialogContext context;
    std::unique_ptr<CSLW300Dlg> dialog;
    CString document;
};

// Made on first use and removed before the program ends, while the window layer still exists.
std::unique_ptr<Fixture> g_fixture;

Fixture& Shared()
{
    // The fixture is built inside the first benchmark that asks for it, before that benchmark's
    // timed loop. Later benchmarks reuse it, so every open and save run sees one dialog and one
    // fixture file.
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_OpenThroughTheMainDialog(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        // Each pass reopens the same file into the one dialog, and a page count other than kPages
        // marks the run as failed.
        f.dialog->OpenDocument(f.document);
        if (f.dialog->m_dlgWhiteboardCanvas.m_pages.GetPageCount() != kPages)
            state.SkipWithError("not every page opened");
    }
}

void BM_OpenUnzipOnly(benchmark::State& state)
{
    Fixture& f = Shared();
    const fs::path target = f.dir / "unzipped";
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the previous pass's output is untimed, so each unzip writes into an absent
        // folder. remove_all on a missing path is not an error.
        fs::remove_all(target);
        state.ResumeTiming();
        if (platform::zip::unzipToFolder(WideToPath(f.document.GetString()), target, nullptr) != 0)
            state.SkipWithError("unzip failed");
    }
}

void BM_SaveThroughTheMainDialog(benchmark::State& state)
{
    Fixture& f = Shared();
    // The open is untimed, so the save writes the fixture's pages. Each pass overwrites saved.slw.
    f.dialog->OpenDocument(f.document);
    const CString out(PathToWide(f.dir / "saved.slw").c_str());
    for (auto _ : state)
        if (!f.dialog->SaveDocumentFile(2, out, nullptr, FALSE))
            state.SkipWithError("save failed");
}

void BM_SaveZipOnly(benchmark::State& state)
{
    Fixture& f = Shared();
    f.dialog->OpenDocument(f.document);
    CKEXEngineClient* engine = f.dialog->m_dlgWhiteboardCanvas.DocumentEngine();
    // Without an engine, the benchmark is skipped before its loop.
    if (!engine) {
        state.SkipWithError("no engine");
        return;
    }
    const fs::path data = WideToPath(engine->getDataPath());
    const fs::path out = f.dir / "zipped.slw";
    for (auto _ : state) {
        platform::zip::ZipWriter writer;
        // Each pass uses a fresh writer. || stops at the first non-zero step, so a failed Create
        // skips both the add and Close.
        if (writer.Create(out) != 0 ||
            platform::zip::addFolderToZip(data, "", &writer, nullptr, false, 6) != 0 || writer.Close() != 0)
            state.SkipWithError("zip failed");
    }
}

}  // namespace

// UseRealTime reports wall-clock time rather than this thread's CPU time.
BENCHMARK(BM_OpenThroughTheMainDialog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenUnzipOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveThroughTheMainDialog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveZipOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // This destroys the fixture before main returns rather than along with the statics.
    g_fixture.reset();
    return 0;
}
