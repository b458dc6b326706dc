// The per-user setting file: the proxy the sender names, and credentials only from a file private to the user.
#include "board/options/GAHttpCommunicateControl.h"
#include "board/options/tests/UsageTestEnv.h"

namespace usagetest {
namespace {

// Each test gets the fresh home, documents folder and machine file that UsageTest sets up.
class SettingFileTest : public UsageTest {};

TEST_F(SettingFileTest, ProxyTextFromHostAndPort)
{
    struct Case {
        const char* file;
        const wchar_t* proxy;
    } cases[] = {
        {"[HTTP]\nProxy=h\nProxyPort=0\n", L"h"},
        {"[HTTP]\nProxy=h\nProxyPort=8080\n", L"h:8080"},
        {"[HTTP]\nProxyPort=8080\n", L":8080"},
        {"[http]\nproxy=proxy.example\nproxyport=3128\n", L"proxy.example:3128"},
        {"[HTTP]\nProxy=\n", L""},
        {"[Other]\nProxy=h\n", L""},
    };
    // Port 0 adds no suffix, a port without a host gives ":8080", section and key names match in
    // any case, and an empty proxy or another section gives empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSettingFile(c.file);
        // A new control is built for each case, because it reads the file when it is constructed.
        CGAHttpCommunicateControl control;
        EXPECT_STREQ(control.GetProxy(), c.proxy);
        // None of these files sets TestServerFlg.
        EXPECT_FALSE(control.IsTestServer());
    }
}

TEST_F(SettingFileTest, NoFileOrNoDocumentsFolderKeepsTheDefaults)
{
    {
        CGAHttpCommunicateControl control;
        EXPECT_STREQ(control.GetProxy(), L"");
        EXPECT_FALSE(control.IsTestServer());
    }
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("HOME");
    // With neither variable set no setting file can be found; construction still succeeds and the
    // proxy stays empty.
    CGAHttpCommunicateControl control;
    EXPECT_STREQ(control.GetProxy(), L"");
}

// The endpoint and the keys of both data streams are the program's own until the machine file names others; an
// empty value there switches sending off.
TEST_F(SettingFileTest, EndpointAndKeysDefaultToTheProgramsOwnAndTheMachineFileReplacesThem)
{
    const std::wstring production = L"https://www.google-analytics.com/mp/collect"
                                    L"?api_secret=Qm8rJwSa4LmUy0QvWh6jJp&measurement_id=G-P4RW7M2TXH";
    const std::wstring test = L"https://www.google-analytics.com/mp/collect"
                              L"?api_secret=Hb5hCp0CqOh1Ge8YrV2hCh&measurement_id=G-9LQC3VBD6F";
    // Defaults() gives the built-in production and test URLs and no CA file.
    EXPECT_EQ(GAEndpointConfig::Defaults().RequestUrl(false), production);
    EXPECT_EQ(GAEndpointConfig::Defaults().RequestUrl(true), test);
    EXPECT_TRUE(GAEndpointConfig::Defaults().caFile.empty());

    // The fixture's empty CollectUrl: nothing can be sent.
    EXPECT_EQ(GAEndpointConfig::Read().RequestUrl(false), L"");
    SeedMachine(L"CollectUrl", L"https://stats.example/mp/collect");
    SeedMachine(L"MeasurementId", L"G-OWN0000001");
    SeedMachine(L"CaFile", L"/etc/slw/ca.pem");
    // Only the seeded values are replaced; the unseeded api secret and test secret keep their
    // defaults in both the URL and testApiSecret.
    const GAEndpointConfig read = GAEndpointConfig::Read();
    EXPECT_EQ(read.RequestUrl(false),
              L"https://stats.example/mp/collect?api_secret=Qm8rJwSa4LmUy0QvWh6jJp&measurement_id=G-OWN0000001");
    EXPECT_EQ(read.testApiSecret, L"Hb5hCp0CqOh1Ge8YrV2hCh");
    EXPECT_EQ(read.caFile, L"/etc/slw/ca.pem");
}

TEST_F(SettingFileTest, CredentialsOnlyFromAFileNoOneElseCanRead)
{
    const std::string file = "[HTTP]\nProxy=proxy.example\nProxyPort=3128\nUserName=alice\nPassword=pw-not-logged\n";
    // Only 0600 and 0400 give no bits to group or others; 0644, 0640 and 0604 each expose the
    // file.
    for (unsigned mode : {0600u, 0400u, 0644u, 0640u, 0604u}) {
        SCOPED_TRACE(mode);
        WriteSettingFile(file, mode);
        // stderr is captured so the test can check that any warning names neither the user name
        // nor the password.
        testing::internal::CaptureStderr();
        CGAHttpCommunicateControl control;
        const std::string warning = testing::internal::GetCapturedStderr();
        // A mode counts as private when it grants no group or other permission bits.
        const bool private_ = (mode & 077) == 0;
        EXPECT_STREQ(control.GetProxy(), L"proxy.example:3128") << "the proxy itself is no secret";
        // From a readable file the proxy is still used, but the user name and password are ignored
        // and a warning is written.
        EXPECT_STREQ(control.GetProxyUserName(), private_ ? L"alice" : L"");
        EXPECT_EQ(control.HasProxyPassword(), private_);
        EXPECT_EQ(warning.empty(), private_);
        EXPECT_EQ(warning.find("pw-not-logged"), std::string::npos);
        EXPECT_EQ(warning.find("alice"), std::string::npos);
    }
}

} // namespace
} // namespace usagetest
