// Work folders a crash or a kill left behind, and the runtime root they live in.
#include "platform/base/PrivateDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A process id that was just in use and is gone now.
pid_t DeadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

// A work folder holds up to the whole extraction budget; one left by a dead process goes at the next start, while
// the folders of living processes and the program's other files stay.
TEST(PrivateDirSecurity, WorkFoldersOfDeadProcessesAreSweptAtTheFirstWorkFolder)
{
    std::string base = (fs::temp_directory_path() / "slw-sweep-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    const fs::path root = UserRuntimeRoot();

    const std::string dead = std::to_string(DeadPid());
    const std::string alive = std::to_string(::getpid());
    for (const std::string& name : std::vector<std::string>{"work@" + dead + "-abc123", "work@" + alive + "-abc123", "slwboard.lock",
                                    "work@" + dead + "-short", "other@x" + dead + "-abc123"}) {
        fs::create_directories(root / name / "images");
        std::ofstream(root / name / "images" / "a.png") << "picture";
    }
    const fs::path outside = fs::path(base) / "keep";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, root / ("link@" + dead + "-abc123"));

    EXPECT_EQ(SweepStaleWorkFolders(), 1);
    EXPECT_FALSE(fs::exists(root / ("work@" + dead + "-abc123")));
    for (const std::string& name : std::vector<std::string>{"work@" + alive + "-abc123", "slwboard.lock", "work@" + dead + "-short",
                                    "other@x" + dead + "-abc123", "link@" + dead + "-abc123"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(root / name))) << name;
    EXPECT_TRUE(fs::exists(outside));

    // A new work folder carries this process's id.
    const fs::path made = MakePrivateTempDir("work");
    EXPECT_EQ(made.filename().string().rfind("work@" + alive + "-", 0), 0u) << made;

    saved ? ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(base);
}
