/*
 * Runs the program's command-line switches through BmmTest's fresh module and checks what each one
 * leaves behind. The checks cover the COM registration keys under HKEY_CLASSES_ROOT, the AppID's
 * service values, the systemd unit file and the systemctl calls recorded. Each table case first
 * runs its `before` lines, which must succeed, then clears the recorded calls, runs one line and
 * compares every result with its expected flags. Two more tests cover a machine registry that
 * refuses writes and how error codes map to exit statuses.
 */
#include "bmm/tests/BmmTestEnv.h"
#include "platform/base/testing/TestFiles.h"

namespace slwbmm::test {
namespace {

// Key paths under HKEY_CLASSES_ROOT that the checks look for.
const std::wstring kAppIdKey = std::wstring(L"AppID\\") + kAppId;
const std::wstring kClsidKey = std::wstring(L"CLSID\\") + kClsid;

struct CommandLineCase {
    const char* name;
    std::vector<std::wstring> before; // command lines run first
    std::wstring line;
    int exitCode;
    bool registered; // both scripts' entries and the type library's
    bool localService;
    bool unit;
    std::vector<std::string> systemctl; // what `line` asked of systemctl
};

// With this, gtest shows a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineTest : public BmmTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, RegistersInstallsAndStartsAsTheSwitchSays)
{
    const CommandLineCase& c = GetParam();
    for (const auto& line : c.before)
        ASSERT_EQ(Run(line), 0);
    // Only the calls made by the line under test are compared.
    m_systemctl.calls.clear();

    EXPECT_EQ(Run(c.line), c.exitCode);

    EXPECT_EQ(m_systemctl.calls, c.systemctl);
    EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, kAppIdKey), c.registered);
    // value_or("") turns an absent value into an empty string, so one comparison covers both the
    // registered and the unregistered case.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"AppID\\slwbmm.EXE", L"AppID").value_or(L""), c.registered ? kAppId : L"");
    for (const wchar_t* key : {L"slwbmm.slwbmmAccess.1\\CLSID", L"slwbmm.slwbmmAccess\\CurVer"})
        EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, key), c.registered) << WideToUtf8(key);
    // The unnamed default value of LocalServer32 must be the program's own path.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kClsidKey + L"\\LocalServer32", nullptr).value_or(L""),
              c.registered ? Utf8ToWide(SLWBMM_PROGRAM) : L"");
    EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, kClsidKey + L"\\Programmable"), c.registered);
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, std::wstring(L"TypeLib\\") + kLibid + L"\\1.0", nullptr).value_or(L""),
              c.registered ? kTypeLibHelp : L"");

    // The LocalService value, and the parameters checked with it, must be present exactly when the
    // case expects a service.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kAppIdKey, L"LocalService").has_value(), c.localService);
    if (c.localService) {
        EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kAppIdKey, L"LocalService"), L"slwbmm");
        EXPECT_EQ(Text(HKEY_CLASSES_ROOT, kAppIdKey, L"ServiceParameters"), L"-Service");
    }
    // After an install the unit folder holds exactly the one unit file. Otherwise it holds
    // nothing.
    EXPECT_EQ(slwtest::ListTree(UnitDir()), c.unit ? std::set<std::string>{"slwbmm.service"} : std::set<std::string>{});

    // Keys other programs register below stay whatever happens to ours.
    if (!c.before.empty() || c.registered) {
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"AppID"));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID"));
    }
}

const std::vector<std::string> kInstall = {"daemon-reload", "enable --now slwbmm.service"};
const std::vector<std::string> kUninstall = {"disable --now slwbmm.service", "daemon-reload"};

// Appends b to a. Then(kUninstall, kInstall) gives disable, daemon-reload, daemon-reload, enable:
// the old service is removed before it is installed again.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lambda names each instantiated test after its case, such as
// Switches/CommandLineTest.Service/0 showing as Service.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"RegServerInAnyCase", {}, L"-regserver", 0, true, false, false, {}},
        CommandLineCase{
            "RegServerAfterServiceRemovesTheService", {L"-Service"}, L"/RegServer", 0, true, false, false, kUninstall},
        // A token runs to the end of the line: this is no switch, and without an AppID key the start fails.
        CommandLineCase{
            "SwitchFollowedByTextIsNoSwitch", {}, L"/RegServer extra", ERROR_FILE_NOT_FOUND, false, false, false, {}},
        CommandLineCase{"NoSwitchWithoutAppIdFails", {}, L"", ERROR_FILE_NOT_FOUND, false, false, false, {}},
        CommandLineCase{"Service", {}, L"-Service", 0, true, true, true, kInstall},
        CommandLineCase{
            "ServiceTwiceInstallsAfresh", {L"-Service"}, L"/service", 0, true, true, true, Then(kUninstall, kInstall)},
        CommandLineCase{
            "UnregServerRemovesEverything", {L"-Service"}, L"-UnregServer", 0, false, false, false, kUninstall},
        CommandLineCase{"UnregServerWhenNothingIsRegistered", {}, L"-UnregServer", 0, false, false, false, {}}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST_F(BmmTest, RegistrationIntoAMachineFileThatCannotBeWrittenFailsWithAccessDenied)
{
    // This undoes what SetUp enabled, so every machine write fails from here on.
    platform::registry::AllowMachineWrites(false);
    EXPECT_EQ(Run(L"-RegServer"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Run(L"-Service"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(m_systemctl.calls.empty()) << "no service without its registration";
    // A failed registration must not leave even an empty machine registry file behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "etc" / "machine-registry"));
}

TEST_F(BmmTest, ExitStatusesKeepSmallCodesAndNeverTurnAFailureIntoSuccess)
{
    EXPECT_EQ(ExitStatusOf(0), 0);
    EXPECT_EQ(ExitStatusOf(ERROR_FILE_NOT_FOUND), 2);
    EXPECT_EQ(ExitStatusOf(static_cast<int>(E_ACCESSDENIED)), 5);
    // This code's low byte is zero. The test expects 1, so the failure can never come out as exit
    // status 0.
    EXPECT_EQ(ExitStatusOf(0x80070100), 1);
    EXPECT_EQ(ExitStatusOf(ERROR_ALREADY_EXISTS), 183);
}

} // namespace
} // namespace slwbmm::test
