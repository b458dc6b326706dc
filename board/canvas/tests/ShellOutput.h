// Runs a command line through the shell and returns what it printed, for the tests that check their files
// with the PDF and picture tools.
#pragma once

#include <cstdio>
#include <string>

namespace slwtest {

// The command's standard output; empty when it cannot be started.
inline std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

}  // namespace slwtest
