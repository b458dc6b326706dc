// Small helpers shared by the zip tests: a temporary folder and whole-file reads and writes.
#pragma once

#include "platform/base/testing/TestFiles.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace ziptest {

class TempFolder {
  public:
    TempFolder()
    {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "slwzip.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = tmpl;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

using slwtest::ReadFile;
using slwtest::WriteFile;

// Runs a shell command, returns its exit status and fills `output` with its standard output.
inline int RunShell(const std::string& command, std::string* output = nullptr)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        return -1;
    }
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
        out.append(buf, n);
    }
    const int status = pclose(p);
    if (output) {
        *output = out;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const std::filesystem::path& p)
{
    std::string s = "'";
    for (char c : p.string()) {
        if (c == '\'') {
            s += "'\\''";
        } else {
            s += c;
        }
    }
    return s + "'";
}

} // namespace ziptest
