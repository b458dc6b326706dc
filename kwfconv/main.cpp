// kwfconv: converts one legacy .kwf package into .kwf2 packages (see kwfconv --help).
#include "kwfconv/CommandLine.h"
#include "kwfconv/ExitCodes.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The user's locale for everything but numbers: page numbers are read and written with a full stop.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kwfconv::HelpText().c_str(), stdout);
        return 0;
    }
    int code = kwfconv::kUnexpectedError;
    try {
        code = kwfconv::RunKwfConv(args, stdin, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kwfconv: %s\n", e.what());
    }
    if (code < 1)
        std::fprintf(stderr, "kwfconv: %s\n", kwfconv::ExitCodeMeaning(code));
    std::printf("%s\n", kwfconv::ResultLine(code).c_str());
    std::fflush(stdout);
    return kwfconv::ExitStatusFor(code);
}
