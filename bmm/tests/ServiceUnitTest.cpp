/*
 * Checks how service unit words are quoted, and that installing the service writes a confined unit
 * that systemd accepts. The quoting cases call QuoteUnitWord and ServiceUnitText directly. The
 * install test runs "-Service" through the fixture and reads the unit file it wrote. If
 * systemd-analyze is on the PATH, it also runs the verifier on that file through Capture, which
 * returns a shell command's output and exit status.
 */
#include "bmm/tests/BmmTestEnv.h"
#include "platform/base/testing/TestFiles.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace slwbmm::test {
namespace {

TEST(ServiceUnitWords, AreQuotedSoNothingInThemIsExpandedOrSplit)
{
    struct Case {
        const char* text;
        bool commandLine;
        const char* quoted;
    };
    // Both kinds of word are wrapped in double quotes, with '"' and '\' escaped by a backslash and
    // '%' doubled. Only command-line words also double '$', so "$HOME" becomes "$$HOME" in the
    // fourth case but stays as it is in the fifth. A newline or tab gives an empty string, meaning
    // the word cannot be written.
    const Case cases[] = {
        {"/usr/lib/slatewise/slwbmm", true, "\"/usr/lib/slatewise/slwbmm\""},
        {"/opt/my tools/slwbmm", true, "\"/opt/my tools/slwbmm\""},
        {"/opt/a\"b\\c", true, "\"/opt/a\\\"b\\\\c\""},
        {"/opt/100%/$HOME", true, "\"/opt/100%%/$$HOME\""},
        {"/etc/100%/$HOME", false, "\"/etc/100%%/$HOME\""},
        {"/opt/new\nline", true, ""},
        {"/opt/tab\there", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteUnitWord(c.text, c.commandLine), c.quoted) << c.text;

    // No unit text is produced for a relative program path or for a writable folder containing a
    // newline.
    EXPECT_EQ(ServiceUnitText("relative/slwbmm", "/etc/slatewise"), "");
    EXPECT_EQ(ServiceUnitText("/opt/slwbmm", "/etc/bad\nfolder"), "");
}

// Runs a fixed shell command (the paths in it are the test's own) and returns its exit status and output.
int Capture(const std::string& command, std::string& output)
{
    output.clear();
    // popen runs the command through /bin/sh, and "r" reads its standard output.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buf{};
    size_t n;
    // Appends exactly the n bytes read each time. fread returns 0 at end of output and also on a
    // read error, and either one ends the loop.
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        output.append(buf.data(), n);
    const int status = ::pclose(pipe);
    // A command killed by a signal returns -1, the same as a failed popen, so only a real exit
    // status can be 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BmmTest, TheInstalledUnitRunsTheProgramConfinedAndPassesVerification)
{
    ASSERT_EQ(Run(L"-Service"), 0);
    const std::string unit = slwtest::ReadFile(UnitDir() / "slwbmm.service");
    // Each expected line is searched for with a newline on both sides, so it must match a whole
    // line of the unit. ExecStart names the quoted program, and ReadWritePaths names the fixture's
    // quoted etc folder.
    for (const std::string& line : std::vector<std::string>{
             "Type=simple", "ExecStart=\"" SLWBMM_PROGRAM "\"", "RuntimeDirectory=slwbmm", "NoNewPrivileges=yes",
             "ProtectSystem=strict", "ReadWritePaths=\"" + (m_dir / "etc").string() + "\"", "ProtectHome=yes",
             "WantedBy=multi-user.target"})
        EXPECT_NE(unit.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << unit;
    // Masking with perms::all keeps only the nine rwx bits, so the file must be exactly rw-r--r--.
    EXPECT_EQ(std::filesystem::status(UnitDir() / "slwbmm.service").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));

    std::string output;
    // command -v exits nonzero when the tool is not found, which turns into a skip rather than a
    // failure.
    if (Capture("command -v systemd-analyze", output) != 0)
        GTEST_SKIP() << "systemd-analyze is not installed (package systemd)";
    const std::string unitFile = (UnitDir() / "slwbmm.service").string();
    // stderr is merged into the output so the verifier's warnings are captured as well.
    EXPECT_EQ(Capture("systemd-analyze verify '" + unitFile + "' 2>&1", output), 0) << output;
    // A warning that names the unit file fails the test even when the verifier exits with 0.
    EXPECT_EQ(output.find("slwbmm.service:"), std::string::npos) << output;
}

} // namespace
} // namespace slwbmm::test
