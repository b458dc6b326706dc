// slwpkg: a developer's tool for packages. It drives the same engine client that the canvases use.
//   slwpkg save <data-folder> <package>            packs a native data folder (content.xml, images/)
//   slwpkg load <package> <output-folder> [-p PW]   unpacks a package into a new or empty folder
//   slwpkg convert <input> <output> [--size WxH] [-p PW]
//                                                   loads any package the engine reads and saves it as the kind of
//                                                   the output's extension (.slw, .iwb, .kwf2; .kwf is read
//                                                   only); size 1920x1080 by default
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/KEXToolsWin.h"
#include "platform/base/StrConv.h"

#include <boost/filesystem/operations.hpp>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* g_password = nullptr;

// Answers the first password prompt with the password given on the command line, and cancels after that.
unsigned char CommandLinePassword(void*, int mode, _PASSWORD_REQUEST* request)
{
    if (mode != 0 || !request) {
        return 0;
    }
    if (g_password && !request->retry) {
        request->dialogResult = 1;
        request->password = Utf8ToWide(g_password);
    } else {
        request->dialogResult = 2;
    }
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: slwpkg save <data-folder> <package>\n"
                         "       slwpkg load <package> <output-folder> [-p password]\n"
                         "       slwpkg convert <input> <output> [--size WxH] [-p password]\n");
    return 2;
}

// Replaces the contents of `to` by copies of the entries of `from`.
bool CopyEntries(const fs::path& from, const fs::path& to)
{
    try {
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from)) {
            KEXRecursiveCopy(boost::filesystem::path(entry.path().string()),
                             boost::filesystem::path((to / entry.path().filename()).string()));
        }
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "slwpkg: %s\n", e.what());
        return false;
    }
}

// "WxH" with two positive whole numbers.
bool ParseSize(const char* text, int& width, int& height)
{
    int w = 0, h = 0;
    char extra = 0;
    if (std::sscanf(text, "%d%*[xX]%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

const char* LoadResultText(int result)
{
    switch (result) {
    case 0:
        return "loaded";
    case -8:
        return "the package needs a password";
    case -9:
        return "wrong password";
    default:
        return "the package could not be loaded";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        return Usage();
    }
    const std::string command = argv[1];
    const fs::path first = fs::absolute(argv[2]);
    const fs::path second = fs::absolute(argv[3]);
    int width = 1920;
    int height = 1080;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
            g_password = argv[++i];
        } else if (command == "convert" && std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (!ParseSize(argv[++i], width, height)) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }

    KEXInstallProgramServices();
    // No canvas serves this tool: texts are converted without a text-entry control.
    KEXSetRichTextWithoutControl(true);
    CKEXEngineClient client;
    client.SetPasswordCallback(&CommandLinePassword);
    if (!client.Initialize(nullptr, nullptr, nullptr, 0)) {
        std::fprintf(stderr, "slwpkg: the engine could not be started\n");
        return 1;
    }
    int exitCode = 1;
    if (command == "save") {
        const fs::path data = WideToPath(client.getDataPath());
        if (!fs::is_regular_file(first / "content.xml")) {
            std::fprintf(stderr, "slwpkg: %s holds no content.xml\n", first.c_str());
        } else if (CopyEntries(first, data)) {
            const int result = client.SaveFile(PathToWide(second), 0, 0);
            std::printf("%s: %s (%d)\n", second.c_str(), result == 0 ? "saved" : "not saved", result);
            exitCode = result == 0 ? 0 : 1;
        }
    } else if (command == "load") {
        std::error_code ec;
        if (fs::exists(second, ec) && !fs::is_empty(second, ec)) {
            std::fprintf(stderr, "slwpkg: %s is not empty\n", second.c_str());
        } else {
            int kind = 0;
            const int result = client.LoadFile(PathToWide(first), 0, 0, kind);
            std::printf("%s: %s (%d)\n", first.c_str(), LoadResultText(result), result);
            if (result == 0 && CopyEntries(WideToPath(client.getDataPath()), second)) {
                exitCode = 0;
            }
        }
    } else if (command == "convert") {
        std::string extension = second.extension().string();
        for (char& c : extension) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        int kind = 0;
        if (extension == ".kwf") {
            std::fprintf(stderr, "slwpkg: .kwf packages can be read, not written\n");
            exitCode = 2;
        } else if (const int loaded = client.LoadFile(PathToWide(first), width, height, kind); loaded != 0) {
            std::printf("%s: %s (%d)\n", first.c_str(), LoadResultText(loaded), loaded);
        } else {
            const int saved = client.SaveFile(PathToWide(second), width, height);
            std::printf("%s: %s (%d)\n", second.c_str(), saved == 0 ? "saved" : "not saved", saved);
            exitCode = saved == 0 ? 0 : 1;
        }
    } else {
        exitCode = Usage();
    }
    client.DeleteWorkingFolder();
    client.ReleaseEngine();
    return exitCode;
}
