// Fakes shared by the engine and format tests: a converter whose steps are scripted, recording platform
// services, and a scratch folder.
#pragma once

#include "board/engine/BaseConverter.h"
#include "platform/base/testing/TestFiles.h"
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/KEXTools.h"
#include "platform/base/StrConv.h"

#include <atomic>
#include <boost/filesystem/operations.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

class Scratch {
  public:
    Scratch()
    {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "slwengine.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = tmpl;
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

// Platform services whose rendering writes a marker file where asked, or fails on request, and remembers what it
// was given. The document height, which the imports read, is set with setDocumentSize.
class FakeTools : public CKEXTools {
  public:
    bool result = true;
    bool writeFile = true;
    KEXAttributeMap placementToGive;
    std::vector<std::wstring> paths;
    std::vector<bool> targetExistedAtCall;
    std::vector<std::wstring> lineupSources;
    std::int32_t columns = 0;
    std::wstring pattern;
    std::vector<KEXAttributeList> richTexts;

    bool createPolygonImage(const std::wstring& path, const KEXAttributeMap&, KEXAttributeMap& placement) override
    {
        for (const auto& [k, v] : placementToGive) {
            placement[k] = v;
        }
        return Record(path);
    }
    bool createEllipseImage(const std::wstring& path, const KEXAttributeMap&) override { return Record(path); }
    bool createBGLineupImage(const std::wstring& path, const KEXAttributeMap&,
                             const std::vector<std::wstring>& images) override
    {
        lineupSources = images;
        return Record(path);
    }
    bool createBGImage(const std::wstring& path, const KEXAttributeMap&, const KEXAttributeMap&) override
    {
        return Record(path);
    }
    bool createBGRepeatedImage(const std::wstring& path, const KEXAttributeMap&) override { return Record(path); }
    // The spans as given, and a text naming the call.
    std::wstring createRichText(const KEXAttributeList& spans) override
    {
        richTexts.push_back(spans);
        return L"rich" + std::to_wstring(richTexts.size());
    }
    bool createBGPatternImage(const std::wstring& path, const KEXAttributeMap&, std::int32_t columnCount,
                              const std::wstring& patternName) override
    {
        columns = columnCount;
        pattern = patternName;
        return Record(path);
    }

  private:
    bool Record(const std::wstring& path)
    {
        paths.push_back(path);
        targetExistedAtCall.push_back(std::filesystem::exists(WideToPath(path)));
        if (result && writeFile) {
            std::ofstream(WideToPath(path), std::ios::app) << "png";
        }
        return result;
    }
};

using slwtest::ReadFile;
using slwtest::WriteFile;

// What the scripted converter does; one process-wide script, as converters are made by a plain function.
struct FakeScript {
    std::mutex mutex;
    std::string rightPassword; // unzip throws "Z_DATA_ERROR" for any other password
    std::string unzipError;    // thrown by unzip when not empty (after the password check)
    bool convertFromSLWResult = true;
    bool zipResult = true;
    std::atomic<int> reads{0};
    std::atomic<int> alive{0}; // converters not yet deleted
    std::atomic<int> aliveAtLastStep{-1};

    void Reset()
    {
        std::lock_guard lock(mutex);
        rightPassword.clear();
        unzipError.clear();
        convertFromSLWResult = true;
        zipResult = true;
        reads = 0;
    }
};

inline FakeScript& Script()
{
    static FakeScript script;
    return script;
}

// Load: the "package" is a text file; its content lands in data/content.xml. A name containing "fail" fails.
// Save: data/content.xml is copied into process2 under the target's name.
class FakeConverter : public CBaseConverter {
  public:
    FakeConverter() { ++Script().alive; }
    ~FakeConverter() override { --Script().alive; }

    bool unzip() override
    {
        ++Script().reads;
        std::lock_guard lock(Script().mutex);
        if (password != Script().rightPassword) {
            throw std::runtime_error("Z_DATA_ERROR");
        }
        if (!Script().unzipError.empty()) {
            throw std::runtime_error(Script().unzipError);
        }
        return readSrcPath.find(L"fail") == std::wstring::npos;
    }
    bool convertToSLW() override
    {
        const auto process2 = KEXToolsGetWorkingPath() / "process2";
        boost::filesystem::create_directories(process2);
        WriteFile(std::filesystem::path((process2 / "content.xml").string()),
                  ReadFile(std::filesystem::path(KEXPath(readSrcPath).string())));
        return true;
    }
    bool convertFromSLW() override
    {
        std::lock_guard lock(Script().mutex);
        return Script().convertFromSLWResult;
    }
    bool zip() override
    {
        {
            std::lock_guard lock(Script().mutex);
            if (!Script().zipResult) {
                return false;
            }
        }
        const auto target = KEXPath(getProcess2Path()) / KEXPath(writeDstPath).filename();
        boost::filesystem::create_directories(target.parent_path());
        WriteFile(std::filesystem::path(target.string()),
                  ReadFile(std::filesystem::path((KEXPath(writeSrcPath) / "content.xml").string())));
        return true;
    }
    bool writeTeardown() override
    {
        Script().aliveAtLastStep = Script().alive.load();
        return CBaseConverter::writeTeardown();
    }
};

inline std::unique_ptr<CBaseConverter> MakeFakeConverter()
{
    return std::make_unique<FakeConverter>();
}

} // namespace enginetest
