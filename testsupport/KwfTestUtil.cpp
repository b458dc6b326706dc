/*
 * Test helpers in groups that share no state: a temporary folder deleted with its contents on
 * destruction, a sorted folder snapshot, builders of legacy page text, and package and process
 * helpers. For page text, each element helper returns one line and CairoPage joins the lines with
 * LF. Archives are written either by the external zip program through Shell or by
 * platform::zip::ZipWriter, and read back either as raw minizip listings or through ZipReader.
 * RunProgram starts a child with piped standard input and output and a merged environment, and
 * waits for it only after its output reaches end of file.
 */
#include "testsupport/KwfTestUtil.h"

#include "platform/zip/ZipReader.h"
#include "platform/zip/ZipWriter.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <unzip.h>

// Read by RunProgram to pass this process's environment on to the child.
extern char** environ;

namespace fs = std::filesystem;

namespace kwftest {

// Creates a fresh, uniquely named folder under gtest's temporary folder; the constructor throws
// std::runtime_error when it cannot, so m_path is only ever set to a folder mkdtemp created.
TempFolder::TempFolder()
{
    std::string pattern = (fs::path(testing::TempDir()) / "kwf-test.XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX of pattern in place, which is why the path is held in a
    // mutable std::string and copied to m_path only afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // Owner permissions are added to the top folder first so that a test that made it read-only
    // still has it emptied; the error_code overloads keep the destructor from throwing, and
    // failures are ignored.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& root)
{
    std::vector<std::pair<std::string, std::string>> files;
    // The iterator visits folders as well as files, in no fixed order.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        // Folders get the marker "<folder>" so empty folders still appear, e.g. {"out",
        // "<folder>"} beside {"out/page.svg", its contents}.
        files.emplace_back(rel, e.is_regular_file() ? ReadFile(e.path()) : std::string("<folder>"));
    }
    // Sorting by relative path makes two snapshots comparable with == whatever order the iteration
    // produced.
    std::sort(files.begin(), files.end());
    return files;
}

std::string CairoHeader(int width, int height)
{
    // E.g. 1280 and 800 give width="1280pt" height="800pt" viewBox="0 0 1280 800".
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w +
           "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\" version=\"1.1\">";
}

std::string StrokePath(const std::string& d, const std::string& width, const std::string& rgb,
                       const std::string& transform, const std::string& cap)
{
    // The line join follows the cap: "butt" gets "miter", every other cap gets "round".
    const std::string join = cap == "butt" ? "miter" : "round";
    std::string line = "<path style=\"fill:none;stroke-width:" + width + ";stroke-linecap:" + cap +
                       ";stroke-linejoin:" + join + ";stroke:rgb(" + rgb +
                       ");stroke-opacity:1;stroke-miterlimit:10;\" d=\"" + d + "\"";
    // An empty transform leaves the attribute out; otherwise the six given numbers are wrapped as
    // matrix(...).
    if (!transform.empty())
        line += " transform=\"matrix(" + transform + ")\"";
    return line + "/>";
}

std::string FillOnlyPath(const std::string& d, const std::string& fill)
{
    // A fill starting with "url" (a pattern reference) gets no fill-opacity, as in the picture
    // rectangle of GoldenLegacyPage; the space after the opening quote of style is part of the
    // produced text.
    return "<path style=\" stroke:none;fill-rule:nonzero;fill:" + fill + ";" +
           (fill.rfind("url", 0) == 0 ? "" : "fill-opacity:1;") + "\" d=\"" + d + "\"/>";
}

std::string FillStrokePath(const std::string& d, const std::string& fill, const std::string& width)
{
    // The stroke is fixed to black with round caps and joins; only fill, width and path vary.
    return "<path style=\"fill-rule:nonzero;fill:" + fill + ";fill-opacity:1;stroke-width:" + width +
           ";stroke-linecap:round;stroke-linejoin:round;stroke:rgb(0%,0%,0%);stroke-opacity:1;stroke-miterlimit:10;\" "
           "d=\"" +
           d + "\"/>";
}

std::string ImageDef(int id, int width, int height, const std::string& href)
{
    return "<image id=\"image" + std::to_string(id) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" xlink:href=\"" + href + "\"/>";
}

std::string PatternDef(int id, int width, int height, const std::string& transform)
{
    // The two spaces before patternTransform are part of the text and match the pattern that
    // MakePage in LegacyPackage.cpp writes.
    return "<pattern id=\"pattern" + std::to_string(id) + "\" patternUnits=\"userSpaceOnUse\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"  patternTransform=\"matrix(" +
           transform + ")\">";
}

std::string CairoPage(const std::vector<std::string>& defs, const std::vector<std::string>& body)
{
    std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + CairoHeader() + "\n";
    // The <defs> block is written only when defs has lines; the surface1 group is always written,
    // even with an empty body.
    if (!defs.empty()) {
        page += "<defs>\n";
        for (const auto& l : defs)
            page += l + "\n";
        page += "</defs>\n";
    }
    page += "<g id=\"surface1\">\n";
    for (const auto& l : body)
        page += l + "\n";
    return page + "</g>\n</svg>\n";
}

std::string GoldenLegacyPage()
{
    const std::string ellipse = "M 350 200 C 350 216.570312 327.613281 230 300 230 C 272.386719 230 250 216.570312 "
                                "250 200 C 250 183.429688 272.386719 170 300 170 C 327.613281 170 350 183.429688 350 "
                                "200 ";
    // The picture rectangle runs from 100,50 to 740,530, i.e. 640 by 480 like image5 and pattern0,
    // and pattern0's transform moves the picture by the same 100,50; surface7 is only defined in
    // defs and is drawn by the last body line, moved by 30,40.
    return CairoPage(
        {ImageDef(5, 640, 480, "photo.png"), PatternDef(0, 640, 480, "1,0,0,1,100,50"),
         "  <use xlink:href=\"#image5\"/>", "</pattern>", "<g id=\"surface7\" clip-path=\"url(#clip1)\">",
         StrokePath("M 1 2 L 3 4 Z M 1 2 ", "2", "0%,0%,0%", "", "butt"), "</g>"},
        {"<rect x=\"0\" y=\"0\" width=\"1280\" height=\"800\" style=\"fill:rgb(100%,100%,100%);fill-opacity:1;"
         "stroke:none;\"/>",
         FillOnlyPath("M 100 50 L 740 50 L 740 530 L 100 530 Z M 100 50 ", "url(#pattern0)"),
         StrokePath("M 10 20 L 30 40 Z M 10 20 "),
         StrokePath("M 0 0 L 10 0 L 10 10 ", "3", "0%,0%,100%", "1,0,0,1,10,20"),
         FillStrokePath("M 10 20 L 30 20 L 30 40 L 10 40 Z M 10 20 ", "rgb(100%,0%,0%)"),
         StrokePath("M 50 20 L 70 20 L 70 40 L 50 40 Z M 50 20 "),
         FillOnlyPath("M 50 20 L 70 20 L 70 40 L 50 40 Z M 50 20 ", "rgb(0%,100%,0%)"),
         StrokePath("M 200 100 L 260 100 L 230 150 Z M 200 100 ", "4"), FillStrokePath(ellipse, "rgb(0%,100%,0%)"),
         "<use xlink:href=\"#surface7\" transform=\"matrix(1,0,0,1,30,40)\"/>"});
}

std::string SimplePage(int number)
{
    const std::string x = std::to_string(number);
    // The number becomes the start x, so SimplePage(3) holds "M 3 20 L 30 40 Z M 3 20 " and pages
    // with different numbers differ.
    return CairoPage({}, {StrokePath("M " + x + " 20 L 30 40 Z M " + x + " 20 ")});
}

std::string TinyPng()
{
    // 4 x 3 opaque red pixels, RGBA.
    static const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                                         0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06,
                                         0x00, 0x00, 0x00, 0xb4, 0xf4, 0xae, 0xc6, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44,
                                         0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x19, 0x33, 0x10,
                                         0x14, 0x00, 0x00, 0x61, 0xed, 0x17, 0xe9, 0x6b, 0x1e, 0xc1, 0xf8, 0x00, 0x00,
                                         0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length comes from sizeof, not from a terminator, so zero bytes inside the table are
    // kept.
    return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

int Shell(const std::string& command)
{
    const int rc = std::system(command.c_str());
    // std::system returns a wait status; a command ended by a signal yields -1 instead of an exit
    // code.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

namespace {

// Wraps s in single quotes for a POSIX shell; each embedded quote becomes '\'' so that it's turns
// into 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

void ZipWithTool(const fs::path& folder, const std::vector<std::string>& names, const fs::path& archive,
                 const std::string& password)
{
    // Changing into folder first makes zip store the names exactly as given, relative to that
    // folder; -X leaves out extra file attributes.
    std::string command = "cd " + Quote(folder.string()) + " && zip -q -X ";
    if (!password.empty())
        command += "-P " + Quote(password) + " ";
    command += Quote(archive.string());
    for (const auto& n : names)
        command += " " + Quote(n);
    // On failure ASSERT_EQ returns from this void function and prints the whole command.
    ASSERT_EQ(Shell(command), 0) << command;
}

void ZipRaw(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& entries,
            const char* password)
{
    platform::zip::ZipWriter zip;
    ASSERT_EQ(zip.Create(archive), platform::zip::kZipOk);
    for (const auto& [name, data] : entries) {
        platform::zip::ZipEntryOptions options;
        options.flagBase = 0;
        // The password is handed on as given, nullptr included, for every entry.
        options.password = password;
        // A failing entry ends the function through ASSERT_EQ, with its name in the message.
        ASSERT_EQ(zip.AddEntry(name, options, data.data(), data.size()), platform::zip::kZipOk) << name;
    }
    ASSERT_EQ(zip.Close(), platform::zip::kZipOk);
}

std::vector<ZipListing> ListZip(const fs::path& archive)
{
    std::vector<ZipListing> list;
    // An archive that cannot be opened yields an empty list, the same as an archive with no
    // entries.
    unzFile z = unzOpen64(archive.c_str());
    if (!z)
        return list;
    for (int rc = unzGoToFirstFile(z); rc == UNZ_OK; rc = unzGoToNextFile(z)) {
        unz_file_info64 info{};
        char name[1024] = {};
        // An entry whose header cannot be read ends the listing; the entries before it are still
        // returned.
        if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        ZipListing e;
        e.name = name;
        e.method = static_cast<int>(info.compression_method);
        e.flag = static_cast<int>(info.flag);
        e.versionNeeded = static_cast<int>(info.version_needed);
        e.dosDate = info.dosDate;
        e.externalAttributes = info.external_fa;
        e.extraSize = info.size_file_extra;
        e.commentSize = info.size_file_comment;
        list.push_back(e);
    }
    unzClose(z);
    return list;
}

std::string ReadZipEntry(const fs::path& archive, const std::string& name, const char* password)
{
    platform::zip::ZipReader zip;
    std::string data;
    // The three steps run in order and stop at the first failure; any failure, a wrong password
    // included, gives the marker "<unreadable>" instead of an error.
    if (zip.Open(archive) != platform::zip::kZipOk || zip.LocateEntry(name) != platform::zip::kZipOk ||
        zip.ReadEntryToString(data, password) != platform::zip::kZipOk)
        return "<unreadable>";
    return data;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& workingFolder,
                     const std::string& standardInput, const std::vector<std::string>& environment)
{
    // Overrides come first, then each inherited entry whose name they do not set; e.g. {"LANG=C"}
    // drops the inherited LANG but keeps PATH.
    std::vector<std::string> envStrings = environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so an override HOME=... does not also hide an inherited
        // HOMEDIR=....
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool overridden = std::any_of(environment.begin(), environment.end(),
                                            [&](const std::string& o) { return o.rfind(name, 0) == 0; });
        if (!overridden)
            envStrings.push_back(entry);
    }
    // envp points into envStrings, which must stay alive until posix_spawn has run.
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    RunResult result;
    int in[2], out[2];
    // If a pipe cannot be created, the default result (status -1, no output) is returned without
    // spawning.
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads the in pipe as standard input and writes the out pipe as standard output,
    // while standard error is inherited; closing the parent's ends in the child keeps those ends
    // from holding the pipes open.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // addchdir_np is a non-portable extension of posix_spawn.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so program must be a path; it is also passed as argv[0].
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, cargv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // Input is written only to a started child; closing in[1] afterwards gives the child end of
    // file on its standard input.
    if (spawned == 0 && !standardInput.empty()) {
        // Short inputs fit the pipe buffer, so this cannot block against a child that is still starting.
        [[maybe_unused]] const ssize_t n = ::write(in[1], standardInput.data(), standardInput.size());
    }
    ::close(in[1]);
    char buffer[4096];
    // The loop ends at end of file, which comes only once every writer of out has closed it; that
    // is why the parent's out[1] was closed above. Reading all output before waitpid also keeps a
    // child with much output from blocking on a full pipe.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    // After a failed spawn the loop above ends at once, and the result keeps status -1.
    if (spawned != 0)
        return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace kwftest
