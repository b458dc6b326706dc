/*
 * Exercises the file helpers on the real filesystem: private temp folders, tree removal that does
 * not follow links, atomic replacement of a file, and named fault points. Each test removes the
 * folders it made with RemoveTreeNoFollow.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/base/AtomicFile.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/testing/TestFiles.h"

namespace fs = std::filesystem;

namespace {

}  // namespace

TEST(PrivateDir, FoldersArePrivateAndUnique)
{
    const fs::path a = MakePrivateTempDir("t-");
    const fs::path b = MakePrivateTempDir("t-");
    EXPECT_NE(a, b);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits. 0700 means only the owner may read, write or
    // enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    RemoveTreeNoFollow(a);
    RemoveTreeNoFollow(b);
}

TEST(PrivateDir, RemoveTreeLeavesLinkTargetsAlone)
{
    const fs::path victim = MakePrivateTempDir("victim-");
    slwtest::WriteFile(victim / "keep.txt", "precious");
    const fs::path tree = MakePrivateTempDir("tree-");
    fs::create_directories(tree / "sub");
    slwtest::WriteFile(tree / "sub" / "f.txt", "x");
    // The link inside the tree points at the victim folder, so a removal that followed it would
    // delete keep.txt.
    fs::create_directory_symlink(victim, tree / "sub" / "link");

    EXPECT_TRUE(RemoveTreeNoFollow(tree));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(slwtest::ReadFile(victim / "keep.txt"), "precious");
    RemoveTreeNoFollow(victim);
}

TEST(AtomicFile, CommitReplacesAndAbandonKeepsTheOldFile)
{
    const fs::path dir = MakePrivateTempDir("atomic-");
    const fs::path target = dir / "doc.slw";
    slwtest::WriteFile(target, "old");
    ::chmod(target.c_str(), 0640);

    {
        // The target goes through three phases: an abandoned write, a commit that an injected
        // fault makes fail, and a successful commit. The old content must survive the first two.
        CAtomicFile f(target);
        slwtest::WriteFile(f.TempPath(), "half");
        // going out of scope without Commit abandons the new content
    }
    EXPECT_EQ(slwtest::ReadFile(target), "old");

    {
        CAtomicFile f(target);
        slwtest::WriteFile(f.TempPath(), "new");
        platform::fault::ScopedFault fault("atomic-commit");
        EXPECT_FALSE(f.Commit());
        EXPECT_FALSE(fs::exists(f.TempPath()));
    }
    EXPECT_EQ(slwtest::ReadFile(target), "old");

    {
        CAtomicFile f(target);
        slwtest::WriteFile(f.TempPath(), "new");
        EXPECT_TRUE(f.Commit());
    }
    EXPECT_EQ(slwtest::ReadFile(target), "new");
    struct stat st {};
    ::stat(target.c_str(), &st);
    // The replacement keeps the old file's 0640 mode, and the folder holds one entry, so no
    // temporary file is left behind.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    RemoveTreeNoFollow(dir);
}

TEST(FaultInjection, FiresAfterTheGivenNumberOfChecks)
{
    EXPECT_FALSE(platform::fault::ShouldFail("p"));
    {
        // With a count of 2, the first two checks of p pass and the third fails. Other names are
        // unaffected, and leaving the scope disarms p.
        platform::fault::ScopedFault f("p", 2);
        EXPECT_FALSE(platform::fault::ShouldFail("p"));
        EXPECT_FALSE(platform::fault::ShouldFail("p"));
        EXPECT_TRUE(platform::fault::ShouldFail("p"));
        EXPECT_FALSE(platform::fault::ShouldFail("q"));
    }
    EXPECT_FALSE(platform::fault::ShouldFail("p"));
}
