// Installing the root service: only for a program only root can change, and never reported as done when it failed.
#include "bmm/tests/BmmTestEnv.h"

#include <sys/stat.h>

namespace slwbmm::test {
namespace {

// Registry key under HKEY_CLASSES_ROOT where an install writes the LocalService value. Both tests
// require that value to be absent after a refused or failed install.
const std::wstring kAppIdKey = std::wstring(L"AppID\\") + kAppId;

// Returns failure (1) only for an "enable" call with at least one more argument, such as
// {"enable", "--now", ...}. Every other call returns success (0), so only the enabling step of an
// install fails.
class FailingSystemctl : public ISystemctl {
  public:
    int Run(const std::vector<std::string>& args) override { return args.size() > 1 && args[0] == "enable" ? 1 : 0; }
};

class ServiceSecurityTest : public BmmTest {
  protected:
    // Builds a module from the fixture's options, replacing the program path and systemctl, and
    // returns what "-Service" parses to. Nonzero means the install was refused or failed.
    int RunWith(const std::filesystem::path& program, ISystemctl& systemctl)
    {
        SlwbmmOptions options = Options();
        options.programPath = program;
        CServiceModule module(options, systemctl);
        return module.ParseCommandLine(L"-Service");
    }
    // A copy of the program in a folder of the given mode, itself with the given mode.
    std::filesystem::path Copy(const std::string& folder, unsigned folderMode, unsigned programMode)
    {
        const std::filesystem::path dir = m_dir / folder;
        std::filesystem::create_directories(dir);
        const std::filesystem::path program = dir / "slwbmm";
        // copy_file with default options throws if the target already exists, so each folder name
        // can be used only once per test.
        std::filesystem::copy_file(SLWBMM_PROGRAM, program);
        ::chmod(program.c_str(), programMode);
        ::chmod(dir.c_str(), folderMode);
        return program;
    }
};

TEST_F(ServiceSecurityTest, AProgramOthersCanChangeGetsNoService)
{
    // Three ways others can change the program: a folder writable by everyone (0777), a folder
    // writable by its group (0775), and a program file writable by everyone else (0757).
    for (const auto& program : {Copy("open", 0777, 0755), Copy("group", 0775, 0755), Copy("file", 0755, 0757)}) {
        SCOPED_TRACE(program.string());
        testing::internal::CaptureStderr();
        EXPECT_NE(RunWith(program, m_systemctl), 0);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("writable by others"), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(UnitDir() / "slwbmm.service"));
        EXPECT_FALSE(Text(HKEY_CLASSES_ROOT, kAppIdKey, L"LocalService").has_value());
    }
    // Checked after all three runs, so the refusal must come before anything is enabled through
    // the fixture's systemctl.
    for (const std::string& call : m_systemctl.calls)
        EXPECT_EQ(call.find("enable"), std::string::npos) << call;
}

TEST_F(ServiceSecurityTest, AFailedEnableIsReported)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a program only root can change needs root to make";
    FailingSystemctl failing;
    testing::internal::CaptureStderr();
    // The real program passes the ownership check, so only the enable step can fail here. The
    // error must name that step, and no registry value may be left behind.
    EXPECT_NE(RunWith(SLWBMM_PROGRAM, failing), 0);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("enable --now"), std::string::npos) << message;
    EXPECT_FALSE(Text(HKEY_CLASSES_ROOT, kAppIdKey, L"LocalService").has_value());
}

} // namespace
} // namespace slwbmm::test
