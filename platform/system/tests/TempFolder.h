// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include "platform/base/StrConv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

// Each instance makes a unique folder under testing::TempDir() and removes it with its contents
// when destroyed; copying is deleted so only one object removes a given folder.
class TempFolder {
  public:
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so pattern ends up holding the created
        // path.
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "slwtest.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::wstring WidePath() const { return PathToWide(m_path); }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) const
    {
        const auto p = m_path / name;
        // Binary mode writes the bytes unchanged, and trunc makes a second write of the same name
        // replace the old content.
        std::ofstream(p, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // UTF-8 without a byte-order mark.
    std::filesystem::path WriteUtf8(const std::string& name, const std::wstring& text) const
    {
        return Write(name, WideToUtf8(text));
    }
    std::filesystem::path WriteUtf16(const std::string& name, const std::wstring& text) const
    {
        return Write(name, "\xFF\xFE" + WideToUtf16LEBytes(text));
    }

  private:
    std::filesystem::path m_path;
};
