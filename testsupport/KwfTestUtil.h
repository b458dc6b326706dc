// Shared helpers of the tests of kwfconv and of the .kwf converter: temporary folders, whole-file access, legacy
// pages in the form cairo 1.16's SVG surface writes them, zip packages and runs of a program.
#pragma once

#include "platform/base/testing/TestFiles.h"
#include <filesystem>
#include <string>
#include <vector>

namespace kwftest {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

using slwtest::ReadFile;
using slwtest::WriteFile;
// Every file below `root` with its content, for comparing a folder before and after a run.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& root);

// --- legacy pages: one element per line, LF line ends, as cairo 1.16 writes them ---
std::string CairoHeader(int width = 1280, int height = 800);
std::string StrokePath(const std::string& d, const std::string& width = "2", const std::string& rgb = "0%,0%,0%",
                       const std::string& transform = "", const std::string& cap = "round");
std::string FillOnlyPath(const std::string& d, const std::string& fill);
std::string FillStrokePath(const std::string& d, const std::string& fill, const std::string& width = "2");
std::string ImageDef(int id, int width, int height, const std::string& href);
std::string PatternDef(int id, int width, int height, const std::string& transform);
// A whole page: header, <defs> with `defs`, the surface group with `body`, closing tags.
std::string CairoPage(const std::vector<std::string>& defs, const std::vector<std::string>& body);
// kwfconv's golden page: a picture, a line, a polyline, two rectangles, a triangle, an ellipse and a group
// used with a move.
std::string GoldenLegacyPage();
// A small page with one line, for packages where only the page count matters.
std::string SimplePage(int number);

// A real 4 x 3 RGBA PNG.
std::string TinyPng();

// --- packages ---
// Zips the files of `folder` (names as given) with the zip program; a password gives traditional encryption.
void ZipWithTool(const std::filesystem::path& folder, const std::vector<std::string>& names,
                 const std::filesystem::path& archive, const std::string& password = "");
// Writes entries with exactly the given names and contents (names that zip tools would refuse or rewrite).
void ZipRaw(const std::filesystem::path& archive, const std::vector<std::pair<std::string, std::string>>& entries,
            const char* password = nullptr);

struct ZipListing {
    std::string name;
    int method = 0;
    int flag = 0;
    int versionNeeded = 0;
    unsigned long dosDate = 0;
    unsigned long externalAttributes = 0;
    unsigned long extraSize = 0;
    unsigned long commentSize = 0;
};
std::vector<ZipListing> ListZip(const std::filesystem::path& archive);
std::string ReadZipEntry(const std::filesystem::path& archive, const std::string& name, const char* password = nullptr);

// --- programs ---
struct RunResult {
    int exitStatus = -1; // -1 when the program did not exit normally
    std::string output;  // standard output
};
// `environment` entries ("NAME=value") are added to this process's environment for the child.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& workingFolder, const std::string& standardInput = "",
                     const std::vector<std::string>& environment = {});
#ifdef KWFCONV_PROGRAM
inline RunResult RunKwfConvProgram(const std::vector<std::string>& args, const std::filesystem::path& workingFolder,
                                   const std::string& standardInput = "",
                                   const std::vector<std::string>& environment = {})
{
    return RunProgram(KWFCONV_PROGRAM, args, workingFolder, standardInput, environment);
}
#endif
// Runs a shell command and returns its exit status.
int Shell(const std::string& command);

} // namespace kwftest
