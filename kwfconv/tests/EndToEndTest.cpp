// The kwfconv program on packages built here: names and entries of the packages, a page byte for byte, passwords,
// the exit-code channel, and the safety of the user's files.
#include "testsupport/KwfTestUtil.h"
#include "kwfconv/ExitCodes.h"
#include "platform/zip/ZipTypes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kwftest;
namespace fs = std::filesystem;

namespace {

// The exact bytes expected for page 1 after conversion, with CR LF after every line as LineWriter
// writes them. Any change to a number, the attribute order or the line ends fails the comparisons.
const char kGoldenOutput[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1920pt\" "
    "height=\"1080pt\" viewBox=\"0 0 1920 1080\" version=\"1.2\">\r\n"
    "    <image id=\"background00001\" x=\"0\" y=\"0\" width=\"1920\" height=\"1080\" xlink:href=\"background.png\" "
    "transform=\"matrix(1,0,0,1,0,0)\"/>\r\n"
    "    <image id=\"item00001\" x=\"976\" y=\"489\" width=\"640\" height=\"480\" xlink:href=\"photo.png\" "
    "transform=\"matrix(1.350000,0.000000,0.000000,1.350000,-1182.600000,-592.650000)\"/>\r\n"
    "    <line id=\"item00002\" stroke=\"rgb(0%,0%,0%)\" stroke-width=\"2.700000\" fill=\"none\" "
    "stroke-linecap=\"round\" x1=\"13\" y1=\"27\" x2=\"40\" y2=\"54\" "
    "transform=\"matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)\"/>\r\n"
    "    <polyline id=\"item00003\" stroke=\"rgb(0%,0%,100%)\" stroke-width=\"4.050000\" fill=\"none\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"0,0 13,0 13,13 \" "
    "transform=\"matrix(1.000000,0.000000,0.000000,1.000000,13.500000,27.000000)\"/>\r\n"
    "    <rect id=\"item00004\" stroke=\"rgb(0%,0%,0%)\" stroke-width=\"2.700000\" fill=\"rgb(100%,0%,0%)\" x=\"13\" "
    "y=\"27\" width=\"27\" height=\"27\" "
    "transform=\"matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)\"/>\r\n"
    "    <rect id=\"item00005\" stroke=\"rgb(0%,100%,0%)\" stroke-width=\"2.700000\" fill=\"rgb(0%,100%,0%)\" "
    "fill-rule=\"nonzero\" x=\"67\" y=\"27\" width=\"27\" height=\"27\" "
    "transform=\"matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)\"/>\r\n"
    "    <polygon id=\"item00006\" stroke=\"rgb(0%,0%,0%)\" stroke-width=\"5.400000\" fill=\"none\" "
    "stroke-linejoin=\"round\" points=\"270,135 351,135 310,202 \" "
    "transform=\"matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)\"/>\r\n"
    "    <ellipse id=\"item00007\" stroke=\"rgb(0%,0%,0%)\" stroke-width=\"2.700000\" fill=\"rgb(0%,100%,0%)\" "
    "cx=\"405\" cy=\"270\" rx=\"67\" ry=\"40\" "
    "transform=\"matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)\"/>\r\n"
    "    <line id=\"item00008\" stroke=\"rgb(0%,0%,0%)\" stroke-width=\"2.700000\" fill=\"none\" "
    "stroke-linecap=\"butt\" x1=\"1\" y1=\"2\" x2=\"4\" y2=\"5\" "
    "transform=\"matrix(1.000000,0.000000,0.000000,1.000000,40.500000,54.000000)\"/>\r\n"
    "</svg>\r\n";

std::vector<std::string> SortedNames(const fs::path& archive)
{
    // Sorting lets names be compared regardless of the order of entries in the archive.
    std::vector<std::string> names;
    for (const auto& e : ListZip(archive))
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The entries one output package should hold: background.png, then a bgInfoPage_ entry and an SVG
// for each page, plus photo.png when asked for.
std::vector<std::string> PackageNames(int pages, bool withPhoto)
{
    std::vector<std::string> names{"background.png"};
    for (int i = 1; i <= pages; ++i) {
        // Pads to three digits only for pages below 100: page 7 gives "007", and page 20 gives
        // "020".
        const std::string n = std::string(i < 10 ? "00" : "0") + std::to_string(i);
        names.push_back("bgInfoPage_" + n);
        names.push_back("page_" + n + ".svg");
    }
    if (withPhoto)
        names.push_back("photo.png");
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each test gets a fresh temporary root that holds the package sources, a current directory for
// the program, an output folder and a runtime folder.
class Program : public ::testing::Test {
  protected:
    Program()
    {
        // cwd sits two folders below root, so "../../" from it reaches root. The runtime folder is
        // then given mode 0700, as a private runtime directory has.
        fs::create_directories(cwd);
        fs::create_directories(outFolder);
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
    }

    // Builds a package of `pages` pages; page 1 is the golden page and refers to photo.png.
    fs::path Package(int pages, const std::string& password = "", const std::string& name = "doc.kwf")
    {
        // Each package's sources go into a folder named after it, so several packages in one test
        // stay apart.
        const fs::path src = root.path() / ("src-" + name);
        std::vector<std::string> names{"photo.png"};
        WriteFile(src / "photo.png", TinyPng());
        for (int i = 1; i <= pages; ++i) {
            // Entry names in the input have no underscore (page001.svg), unlike the output's
            // page_001.svg.
            const std::string file =
                "page" + std::string(i < 10 ? "00" : (i < 100 ? "0" : "")) + std::to_string(i) + ".svg";
            WriteFile(src / file, i == 1 ? GoldenLegacyPage() : SimplePage(i));
            names.push_back(file);
        }
        const fs::path archive = root.path() / name;
        ZipWithTool(src, names, archive, password);
        return archive;
    }

    RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
                  std::vector<std::string> environment = {})
    {
        // The program's work folder goes under this runtime folder, which is the folder
        // ExpectNoWorkLeft inspects.
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        return RunKwfConvProgram(args, cwd, input, environment);
    }

    // The result line the program prints on standard output, compared below with the whole output
    // of a run.
    static std::string Line(int code) { return kwfconv::ResultLine(code) + "\n"; }

    // Every run removes its private work folder.
    void ExpectNoWorkLeft() const
    {
        // The work folder may never have been created; if it was, the run must have emptied it.
        if (fs::exists(runtime / "slatewise")) {
            EXPECT_TRUE(fs::is_empty(runtime / "slatewise"));
        }
    }

    TempFolder root;
    fs::path cwd = root.path() / "work" / "here";
    fs::path outFolder = root.path() / "out";
    fs::path runtime = root.path() / "runtime";
};

TEST_F(Program, TwentyOnePagesGiveTwoPackages)
{
    const fs::path input = Package(21);
    // Twenty-one pages are split into a package of 20 pages and one of 1, named with _1 and _2,
    // and nothing is written under the plain name.
    const RunResult r = Run({input.string(), (outFolder / "out.kwf2").string()});
    // The positive result is the number of packages written: 2 here, and 1 for the 20-page run
    // below.
    EXPECT_EQ(r.output, Line(2));
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_FALSE(fs::exists(outFolder / "out.kwf2"));
    EXPECT_EQ(SortedNames(outFolder / "out_1.kwf2"), PackageNames(20, true));
    // The image record lives through the run, so the second package carries the picture again.
    EXPECT_EQ(SortedNames(outFolder / "out_2.kwf2"), PackageNames(1, true));
    EXPECT_EQ(ReadZipEntry(outFolder / "out_1.kwf2", "page_001.svg"), kGoldenOutput);
    // Page 21 became the first page of the second package: its line starts at x 21, 28 when scaled.
    EXPECT_NE(ReadZipEntry(outFolder / "out_2.kwf2", "page_001.svg").find(R"~(id="item00001" )~"), std::string::npos);
    EXPECT_NE(ReadZipEntry(outFolder / "out_2.kwf2", "page_001.svg").find(R"~(x1="28" y1="27")~"), std::string::npos);
    EXPECT_EQ(ReadZipEntry(outFolder / "out_2.kwf2", "photo.png"), TinyPng());
    // Exactly two files remain in the output folder, with nothing left behind from the run.
    EXPECT_EQ(std::distance(fs::directory_iterator(outFolder), fs::directory_iterator()), 2);
    ExpectNoWorkLeft();
}

TEST_F(Program, TwentyPagesGiveTheOutputItself)
{
    // Twenty pages fit in one package, so the output name is used as given.
    const fs::path input = Package(20);
    const RunResult r = Run({input.string(), (outFolder / "single.kwf2").string()});
    EXPECT_EQ(r.output, Line(1));
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(SortedNames(outFolder / "single.kwf2"), PackageNames(20, true));
    EXPECT_EQ(ReadZipEntry(outFolder / "single.kwf2", "page_001.svg"), kGoldenOutput);
}

TEST_F(Program, EncryptedPackageNeedsTheRightPassword)
{
    const fs::path input = Package(2, "pw");
    const std::string out = (outFolder / "locked.kwf2").string();
    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
        int code;
    };
    // "-" reads the password from standard input, where a trailing CR LF is not part of it. Only
    // the correct password produces the package.
    const Case cases[] = {
        {{input.string(), out}, "", kwfconv::kPasswordMissing},
        {{input.string(), out, "wrong"}, "", kwfconv::kEntryDataError},
        {{input.string(), out, "-"}, "wrong\n", kwfconv::kEntryDataError},
        {{input.string(), out, "pw"}, "", 1},
        {{input.string(), out, "-"}, "pw\r\n", 1},
    };
    for (const Case& c : cases) {
        // Removing the output first lets the existence check see whether this case wrote it.
        fs::remove(out);
        const RunResult r = Run(c.args, c.stdinText);
        EXPECT_EQ(r.output, Line(c.code)) << c.args.size() << " " << c.stdinText;
        EXPECT_EQ(r.exitStatus, kwfconv::ExitStatusFor(c.code));
        // The output exists afterwards only for the case that succeeded.
        EXPECT_EQ(fs::exists(out), c.code == 1);
        ExpectNoWorkLeft();
    }
    // The package is encrypted with the same password, and readable by other tools.
    EXPECT_EQ(ListZip(out).front().flag & 1, 1);
    // These checks use the package written by the last case. The flag bit tested above marks an
    // encrypted ZIP entry, and unzip -t checks every entry with the password without extracting
    // anything.
    EXPECT_EQ(Shell("unzip -qq -t -P pw '" + out + "' >/dev/null"), 0);
    EXPECT_EQ(ReadZipEntry(out, "page_001.svg", "pw"), kGoldenOutput);
}

TEST_F(Program, PackageErrorsReachTheExitChannel)
{
    // A password given for this unencrypted package is refused as not needed.
    const fs::path plain = Package(1);
    WriteFile(root.path() / "text.kwf", "not a zip at all\n");
    const std::string out = (outFolder / "x.kwf2").string();
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{plain.string(), out, "pw"}, kwfconv::kPasswordNotNeeded},
        {{(root.path() / "text.kwf").string(), out}, kwfconv::kNotAZip},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.output, Line(c.code));
        EXPECT_EQ(r.exitStatus, kwfconv::ExitStatusFor(c.code));
        // Neither error leaves an output file behind.
        EXPECT_FALSE(fs::exists(out));
        ExpectNoWorkLeft();
    }
}

TEST_F(Program, ArgumentErrors)
{
    const fs::path input = Package(1);
    // A real file named ".kwf" exists, so that case fails on its name and not because the file is
    // missing.
    WriteFile(cwd / ".kwf", "x");
    const std::string in = input.string();
    const std::string out = (outFolder / "o.kwf2").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        int status;
    };
    // Mappings seen here: -10 and -11 give 130 and 131, -50 to -52 give 140 to 142, and -103 and
    // -104 give 153 and 154. Uppercase extensions are rejected for both input and output, and an
    // output with no folder, or in a missing folder, gives -104.
    const Case cases[] = {
        {{}, -50, 140},
        {{in}, -50, 140},
        {{in, out, "pw", "extra"}, -50, 140},
        {{"nodot", out}, -51, 141},
        {{"a.KWF", out}, -52, 142},
        {{"a.kwfx", out}, -52, 142},
        {{".kwf", out}, -10, 130}, // a name that is only an extension has none
        {{in, (outFolder / "o.KWF2").string()}, -11, 131},
        {{(root.path() / "missing.kwf").string(), out}, -103, 153},
        {{in, "bare.kwf2"}, -104, 154},
        {{in, (root.path() / "no-folder" / "o.kwf2").string()}, -104, 154},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.output, Line(c.code)) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(kwfconv::ExitStatusFor(c.code), c.status);
    }
    // An unknown code page name in the setting stops the run with -53 and writes no output.
    const RunResult badCodePage = Run({in, out}, "", {"KWFCONV_CODEPAGE=NO-SUCH-CHARSET"});
    EXPECT_EQ(badCodePage.output, Line(-53));
    EXPECT_EQ(badCodePage.exitStatus, 143);
    EXPECT_FALSE(fs::exists(out));
    ExpectNoWorkLeft();
}

TEST_F(Program, HelpDocumentsTheExitStatuses)
{
    const RunResult r = Run({"--help"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.output.find("KWFCONV-RESULT: <code>"), std::string::npos);
    EXPECT_NE(r.output.find("KWFCONV_CODEPAGE"), std::string::npos);
    // The help table lists each code beside its exit status, and the spaces match the table's
    // columns.
    EXPECT_NE(r.output.find("    -204     204  "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("    -306     236  "), std::string::npos);
}

TEST(ExitStatus, EveryFailureHasItsOwnStatus)
{
    // Codes from -10 to -308 as listed here must each map into 128 to 254, with no two sharing a
    // status.
    std::vector<int> codes{-10, -11};
    for (int c = -50; c >= -53; --c)
        codes.push_back(c);
    for (int c = -102; c >= -111; --c)
        codes.push_back(c);
    for (int c = -200; c >= -212; --c)
        codes.push_back(c);
    for (int c = -300; c >= -308; --c)
        codes.push_back(c);
    std::vector<int> statuses;
    for (int c : codes) {
        const int s = kwfconv::ExitStatusFor(c);
        EXPECT_GE(s, 128) << c;
        EXPECT_LE(s, 254) << c;
        statuses.push_back(s);
    }
    std::sort(statuses.begin(), statuses.end());
    // On the sorted list, adjacent_find finds any status that appears twice.
    EXPECT_EQ(std::adjacent_find(statuses.begin(), statuses.end()), statuses.end()) << "two codes share a status";
    // -50 and -306 end in the same byte; here they differ.
    EXPECT_NE(kwfconv::ExitStatusFor(-50), kwfconv::ExitStatusFor(-306));
    // Positive codes up to 127 pass through unchanged and larger ones are capped at 127, while 0
    // or an unknown negative code gives 255.
    EXPECT_EQ(kwfconv::ExitStatusFor(1), 1);
    EXPECT_EQ(kwfconv::ExitStatusFor(127), 127);
    EXPECT_EQ(kwfconv::ExitStatusFor(400), 127);
    EXPECT_EQ(kwfconv::ExitStatusFor(0), 255);
    EXPECT_EQ(kwfconv::ExitStatusFor(-999), 255);
}

TEST_F(Program, HostileNamesTouchNothingOutside)
{
    // A picture reference that climbs out of the work folder to a file that is there.
    const fs::path secret = runtime / "slatewise" / "x.png";
    // The same file is placed where the work folder lives, under runtime/slatewise, and at
    // root/x.png, which "../../x.png" reaches from cwd.
    fs::create_directories(secret.parent_path());
    ::chmod(secret.parent_path().c_str(), 0700);
    WriteFile(secret, "private picture");
    WriteFile(cwd / ".." / ".." / "x.png", "private picture");
    const fs::path src = root.path() / "hostile";
    // The page fills a path with a pattern whose image refers to "../../x.png".
    const std::string picture = ImageDef(5, 10, 10, "../../x.png") + "\n" + PatternDef(0, 10, 10, "1,0,0,1,0,0") +
                                "\n" + FillOnlyPath("M 0 0 L 1 0 L 1 1 Z ", "url(#pattern0)");
    WriteFile(src / "page001.svg", CairoPage({}, {picture}));
    ZipWithTool(src, {"page001.svg"}, root.path() / "href.kwf");
    // A second package holds an entry named "../evil.svg" next to a valid page.
    ZipRaw(root.path() / "entry.kwf", {{"page001.svg", SimplePage(1)}, {"../evil.svg", SimplePage(2)}});

    const auto before = Snapshot(root.path());
    const RunResult href = Run({(root.path() / "href.kwf").string(), (outFolder / "href.kwf2").string()});
    EXPECT_EQ(href.output, Line(1));
    // The run succeeds, but the package holds no photo.png, so the file the reference climbs to is
    // not copied in.
    EXPECT_EQ(SortedNames(outFolder / "href.kwf2"), PackageNames(1, false));
    const RunResult entry = Run({(root.path() / "entry.kwf").string(), (outFolder / "entry.kwf2").string()});
    // The unsafe entry name fails the whole run with exit status 211.
    EXPECT_EQ(entry.output, Line(kwfconv::kEntryNameUnsafe));
    EXPECT_EQ(entry.exitStatus, 211);

    auto after = Snapshot(root.path());
    // rfind at position 0 works as a starts-with test, so only paths under out/href.kwf2 are
    // ignored, and entry.kwf2 must not exist.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const auto& f) { return f.first.rfind("out/href.kwf2", 0) == 0; }),
                after.end());
    EXPECT_EQ(after, before) << "only the converted package is new";
}

TEST_F(Program, FoldersOfTheUserInTheCurrentDirectorySurvive)
{
    // The names the work folders of a run once had in the current directory.
    WriteFile(cwd / "expanddoc" / "mine.txt", "keep me");
    WriteFile(cwd / "convertout" / "notes.svg", "keep me too");
    const auto before = Snapshot(cwd);
    const fs::path input = Package(1);
    const RunResult r = Run({input.string(), (outFolder / "out.kwf2").string()});
    EXPECT_EQ(r.output, Line(1));
    // The snapshot of cwd must be identical, so the run neither used nor removed the user's
    // folders.
    EXPECT_EQ(Snapshot(cwd), before);
    // A second run in the same place works as well.
    EXPECT_EQ(Run({input.string(), (outFolder / "out.kwf2").string()}).output, Line(1));
    EXPECT_EQ(Snapshot(cwd), before);
    ExpectNoWorkLeft();
}

TEST_F(Program, LegacyCodePageCarriesNamesAndPasswords)
{
    // Made on a Japanese system: names and the password in code page 932. "写真.png" and the password "日本".
    const std::string pictureName = "\x8e\xca\x90\x5e.png";
    const std::string password = "\x93\xfa\x96\x7b";
    const std::string picture = ImageDef(5, 10, 10, pictureName) + "\n" + PatternDef(0, 10, 10, "1,0,0,1,0,0") + "\n" +
                                FillOnlyPath("M 0 0 L 1 0 L 1 1 Z ", "url(#pattern0)");
    // The last byte of "表" is the byte of a backslash: still a file, not a folder.
    ZipRaw(root.path() / "ja.kwf",
           {{"page001.svg", CairoPage({}, {picture})}, {pictureName, TinyPng()}, {"\x95\x5c", "table"}},
           password.c_str());
    const std::string in = (root.path() / "ja.kwf").string();
    const std::string out = (outFolder / "ja.kwf2").string();
    const std::string typed = "\xe6\x97\xa5\xe6\x9c\xac\n"; // "日本" as the user types it, in UTF-8

    // The Windows-1252 default cannot write that password: the package asks for one again.
    EXPECT_EQ(Run({in, out, "-"}, typed, {"LC_ALL=", "LC_CTYPE=", "LANG=", "KWFCONV_CODEPAGE="}).output,
              Line(kwfconv::kPasswordMissing));
    // Both an explicit CP932 setting and a Japanese locale with no setting let the typed password
    // be written in code page 932, so the package opens.
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{"KWFCONV_CODEPAGE=CP932"},
          std::vector<std::string>{"LC_ALL=", "LC_CTYPE=", "LANG=ja_JP.UTF-8", "KWFCONV_CODEPAGE="}}) {
        fs::remove(out);
        EXPECT_EQ(Run({in, out, "-"}, typed, environment).output, Line(1)) << environment.back();
        const auto names = SortedNames(out);
        // The picture entry keeps its name in the legacy encoding, byte for byte.
        EXPECT_NE(std::find(names.begin(), names.end(), pictureName), names.end());
        platform::zip::SetLegacyCodePage("CP932"); // for reading the package back here
        // The entry name and the page's reference are the same bytes.
        const std::string page = ReadZipEntry(out, "page_001.svg", password.c_str());
        EXPECT_NE(page.find("xlink:href=\"" + pictureName + "\""), std::string::npos);
        EXPECT_EQ(ReadZipEntry(out, pictureName, password.c_str()), TinyPng());
        // Resetting after each pass keeps the code page setting out of the next pass and later
        // tests.
        platform::zip::SetLegacyCodePage(nullptr);
    }
    ExpectNoWorkLeft();
}

TEST_F(Program, AFailingPageFailsTheRunAndWritesNothing)
{
    const fs::path src = root.path() / "bad";
    WriteFile(src / "page001.svg", SimplePage(1));
    // Page 2 holds a stroke path followed by an element <x/>, which makes its conversion fail,
    // while page 1 is valid.
    WriteFile(src / "page002.svg", CairoPage({}, {StrokePath("M 0 0 L 1 0 L 1 1 L 0 1 L 0 0 Z "), "<x/>"}));
    ZipWithTool(src, {"page001.svg", "page002.svg"}, root.path() / "bad.kwf");
    const RunResult r = Run({(root.path() / "bad.kwf").string(), (outFolder / "bad.kwf2").string()});
    EXPECT_EQ(r.output, Line(kwfconv::kPageConversionFailed));
    EXPECT_EQ(r.exitStatus, 157);
    // Even though page 1 converted, the failing page leaves the output folder empty.
    EXPECT_TRUE(fs::is_empty(outFolder));
    ExpectNoWorkLeft();
}
