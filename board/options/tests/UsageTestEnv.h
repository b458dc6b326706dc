// A private home, documents folder, settings store and machine file for each usage test, the manual clock, and
// the machine's configuration pointed at a sink on 127.0.0.1 with dummy keys (sending off until then).
#pragma once

#include "board/options/GAEndpointConfig.h"
#include "board/options/GAHttpCommunicateControl.h"
#include "board/options/tests/HttpsSink.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/registry/Registry.h"
#include "platform/window/Clock.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace usagetest {

constexpr const wchar_t* kDummySecret = L"dummy-secret";
constexpr const wchar_t* kDummyMeasurement = L"G-DUMMY00001";
constexpr const wchar_t* kDummyTestSecret = L"dummy-test-secret";
constexpr const wchar_t* kDummyTestMeasurement = L"G-DUMMYTEST2";

class UsageTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ::setenv("HOME", (m_dir.path() / "home").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", Documents().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("SLW_REGISTRY_DIR", (m_dir.path() / "config").c_str(), 1);
        ::setenv("SLW_MACHINE_REGISTRY", (m_dir.path() / "machine-registry").c_str(), 1);
        // Nothing may leave for a proxy or another address: the sink is reached directly.
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy"})
            ::unsetenv(name);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "ja_JP.UTF-8", 1);
        std::filesystem::create_directories(Documents());
        platform::clock::UseManualClock(kStartMs);
        CGAHttpCommunicateControl::SetTransportTimeouts(10000, 20000);
        // The program's own endpoint is never reached from a test: sending stays off until Configure.
        SeedMachine(L"CollectUrl", L"");
    }
    void TearDown() override { platform::clock::UseRealClock(); }

    std::filesystem::path Documents() const { return m_dir.path() / "docs"; }

    static void SeedMachine(const wchar_t* name, const std::wstring& text)
    {
        const std::string data = WideToUtf16LEBytes(text + L'\0');
        ASSERT_EQ(platform::registry::SeedMachineValue(SLW_USAGE_STATISTICS_KEY, name, REG_SZ, data.data(),
                                                       static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    // The configuration of a deployment whose collect endpoint is the sink.
    static void Configure(const HttpsSink& sink)
    {
        SeedMachine(L"CollectUrl", sink.CollectUrl());
        SeedMachine(L"ApiSecret", kDummySecret);
        SeedMachine(L"MeasurementId", kDummyMeasurement);
        SeedMachine(L"TestApiSecret", kDummyTestSecret);
        SeedMachine(L"TestMeasurementId", kDummyTestMeasurement);
        SeedMachine(L"CaFile", PathToWide(TestCertificates().caFile));
    }
    void WriteSettingFile(const std::string& text, unsigned mode = 0600) const
    {
        const auto file = Documents() / "Slatewise Setting.ini";
        slwtest::WriteFile(file, text);
        std::filesystem::permissions(file, static_cast<std::filesystem::perms>(mode));
    }

    static constexpr uint64_t kStartMs = 500000;
    slwtest::TempFolder m_dir;
};

// The (name, event_action) pairs of a request body, and the whole tree for closer looks.
inline boost::property_tree::ptree ParseBody(const std::string& body)
{
    std::istringstream in(body);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

inline std::vector<std::pair<std::string, std::string>> BodyEvents(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> out;
    const boost::property_tree::ptree tree = ParseBody(body);
    for (const auto& item : tree.get_child("events"))
        out.emplace_back(item.second.get<std::string>("name"), item.second.get<std::string>("params.event_action"));
    return out;
}

} // namespace usagetest
