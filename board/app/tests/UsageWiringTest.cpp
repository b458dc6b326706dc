// The usage survey as slwboard runs it: the application's own collector, fed by the real main dialog from its
// start to its exit through the tray, posting to an HTTPS collect endpoint of the test on 127.0.0.1 whose
// authority is named in the machine settings file. With the survey agreed the start and exit records arrive with
// their fields; declined, nothing is sent; without the test's authority the server is not trusted.
#include "board/app/SLW300App.h"
#include "board/app/tests/MainDialogFixture.h"
#include "board/options/GAEndpointConfig.h"
#include "board/options/tests/HttpsSink.h"
#include "board/services/MgrSettingData.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
namespace wt = platform::window::testing;
using usagetest::HttpsSink;
using usagetest::TestCertificates;

namespace {

class UsageWiringTest : public MainDialogTest<CSLW300Dlg> {
protected:
    const char* TempPrefix() const override { return "usage-wiring-test"; }
    void SetUp() override
    {
        MainDialogTest::SetUp();
        // The sender paces itself by the clock: this run is on real time.
        platform::clock::UseRealClock();
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy"})
            ::unsetenv(name);
        ::setenv("XDG_DOCUMENTS_DIR", (m_dir / "docs").c_str(), 1);
        fs::create_directories(m_dir / "docs");
        m_runtime = m_dir / "run";
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
        m_program = m_dir / "program";
        fs::create_directories(m_program / "languages");
        fs::create_directories(m_program / "resources" / "png");
        std::ofstream(m_program / "languages" / "languageEN.ini") << "\n";
    }
    static void SeedMachine(const wchar_t* name, const std::wstring& text)
    {
        const std::string data = WideToUtf16LEBytes(text + L'\0');
        ASSERT_EQ(platform::registry::SeedMachineValue(SLW_USAGE_STATISTICS_KEY, name, REG_SZ, data.data(),
                                                       static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    // The questions answered at an earlier start: the privacy statement accepted, the survey as given.
    static void SeedAnswers(int survey)
    {
        CMgrSettingData s;
        s.Load();
        s.LaunchMode = 0;
        ASSERT_TRUE(s.Save());
        ASSERT_TRUE(s.Registry->WriteDWord(L"LastCheckedPrivacyStatementVersion", 1));
        ASSERT_TRUE(s.Registry->WriteDWord(L"LastReserachUsageSituationVersion", 1));
        ASSERT_TRUE(s.Registry->WriteDWord(L"ReserachUsageSituation", survey));
    }
    // slwboard from its start to the tray's Exit; the application object goes with the run, which sends what the
    // collector holds.
    void RunToExit()
    {
        static bool reached;
        reached = false;
        {
            CSLW300App app;
            app.m_strProgramFolderOverride = CString(PathToWide(m_program));
            app.m_runtimeFolder = m_runtime;
            app.m_pfnBeforeModal = [](CSLW300Dlg* dialog) {
                dialog->m_pfnWindowCreated = [old = dialog->m_pfnWindowCreated](HWND h) {
                    if (old)
                        old(h);
                    if (h && !reached) {
                        reached = true;
                        wt::PushMenuChoice(CSLW300Dlg::kCmdExit);
                        wt::ClickTrayIcon(h, 1, WM_RBUTTONUP);
                    }
                };
            };
            std::string program = "slwboard";
            char* argv[] = {program.data()};
            AfxWinMain(1, argv);
            EXPECT_EQ(app.m_outcome, CSLW300App::Outcome::Ran);
        }
        EXPECT_TRUE(reached);
    }

    fs::path m_runtime;
    fs::path m_program;
};

boost::property_tree::ptree ParseBody(const std::string& body)
{
    std::istringstream in(body);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

} // namespace

TEST_F(UsageWiringTest, AnAgreedSurveySendsTheStartAndExitRecordsOverTrustedHttps)
{
    HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
    SeedMachine(L"CollectUrl", sink.CollectUrl());
    SeedMachine(L"ApiSecret", L"wiring-secret");
    SeedMachine(L"MeasurementId", L"G-WIRING0001");
    SeedMachine(L"CaFile", PathToWide(TestCertificates().caFile));
    SeedAnswers(1);
    RunToExit();

    ASSERT_TRUE(sink.WaitForRequests(1));
    std::vector<std::pair<std::string, std::string>> events;
    std::string clientId;
    for (const auto& request : sink.Requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/mp/collect?api_secret=wiring-secret&measurement_id=G-WIRING0001");
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        const auto tree = ParseBody(request.body);
        clientId = tree.get<std::string>("client_id");
        for (const auto& item : tree.get_child("events")) {
            const auto& params = item.second.get_child("params");
            EXPECT_EQ(params.get<std::string>("app_version"), "Ver.5.2.0");
            EXPECT_EQ(params.get<std::string>("os"), "Slatewise for Windows");
            EXPECT_TRUE(params.get_child_optional("lang_area"));
            events.emplace_back(item.second.get<std::string>("name"), params.get<std::string>("event_action"));
        }
    }
    EXPECT_EQ(clientId.size(), 36u) << clientId;
    ASSERT_GE(events.size(), 30u);
    // The start records, in order, with the screen area the dialog works on (annotation start: no whiteboard).
    EXPECT_EQ(events[0].first, "DevInfo_OS");
    EXPECT_EQ(events[1].first, "DevInfo_BrandModel");
    EXPECT_EQ(events[2].first, "DevInfo_AppVersion");
    EXPECT_EQ(events[2].second, "Varno Slatewise Ver.5.20(Win)");
    EXPECT_EQ(events[3], (std::pair<std::string, std::string>{"Func_WB_Resolution", "1280/800"}));
    // The exit records follow, from the usage status to the launch-mode changes.
    EXPECT_EQ(events[4].first, "UsageStatus");
    EXPECT_EQ(events.back().first, "UsageChange");
    const auto find = [&](const char* name) {
        for (const auto& e : events)
            if (e.first == name)
                return e.second;
        return std::string("(missing)");
    };
    EXPECT_EQ(find("OperateMode_Num"), "0/0/0");
    EXPECT_EQ(find("Func_Env_Setting2"), "Annotation");
    EXPECT_EQ(find("Func_Pen_Tool"), "1");
}

TEST_F(UsageWiringTest, ADeclinedSurveyOrAnUntrustedServerGetsNothing)
{
    struct Case {
        const char* name;
        int survey;
        bool authority; // the test's authority named in the machine settings
    } cases[] = {{"survey declined", 0, true}, {"server not trusted", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsSink sink(TestCertificates().serverCert, TestCertificates().serverKey);
        SeedMachine(L"CollectUrl", sink.CollectUrl());
        SeedMachine(L"CaFile", c.authority ? PathToWide(TestCertificates().caFile) : std::wstring());
        SeedAnswers(c.survey);
        RunToExit();
        if (c.survey)
            EXPECT_TRUE(sink.WaitForRefusedConnections(1)) << "the client refused the server's certificate";
        else
            EXPECT_EQ(sink.Connections(), 0u);
        EXPECT_TRUE(sink.Requests().empty());
    }
}
