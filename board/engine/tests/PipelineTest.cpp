// The converter base's folder steps, the recursive copy and the folder removal, on real folders.
#include "board/engine/KEXEngineClient.h"
#include "platform/base/testing/TestFiles.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXTools.h"
#include "board/engine/tests/EngineTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// The result callback is set only so the tools have one; the steps' results are ignored.
void NoCallback(int, KEXResultMap, void*) {}

using slwtest::ListTree;

// A creator that records its turn and answers as told.
struct RecordingCreator {
    // The vector belongs to the test and is shared by several creators, so it records the order
    // across all of them.
    std::vector<int>* order;
    int id;
    bool result;
    // The call is const but appends through the pointer, so the recording still works.
    bool create(const std::wstring&, const std::wstring&) const
    {
        order->push_back(id);
        return result;
    }
};

class PipelineTest : public testing::Test {
  protected:
    void SetUp() override
    {
        KEXDisableLogging(); // as the engine does; these tests run the steps without one
        m_tools.setWorkingPath(PathToWide(m_scratch / "work"));
        m_tools.setResultCallback(&NoCallback);
        KEXSetTools(&m_tools);
        // The outside folder is the target of planted links. Its secret file must survive every
        // step, which proves links are never followed.
        fs::create_directories(m_scratch / "outside");
        WriteFile(m_scratch / "outside" / "secret.txt", "secret");
    }
    fs::path Work() const { return m_scratch / "work"; }

    Scratch m_scratch;
    CKEXTools m_tools;
};

} // namespace

TEST_F(PipelineTest, LoadSetupEmptiesTheWorkingFolderWithoutFollowingLinks)
{
    WriteFile(Work() / "data" / "content.xml", "old");
    WriteFile(Work() / "process1" / "x", "x");
    // A link to a directory is planted inside the working folder. Emptying the folder must remove
    // the link itself without touching what it points to.
    fs::create_directory_symlink(m_scratch / "outside", Work() / "planted");
    CBaseConverter converter;
    converter.addCopyFile(L"a", L"b");
    ASSERT_TRUE(converter.readSetup());
    EXPECT_TRUE(fs::is_directory(Work()));
    EXPECT_TRUE(fs::is_empty(Work()));
    // The setup also clears the copy list filled just before it.
    EXPECT_TRUE(converter.copyList().empty());
    EXPECT_EQ("secret", ReadFile(m_scratch / "outside" / "secret.txt"));

    // The base steps convert nothing: a load stops after its setup.
    WriteFile(Work() / "data" / "content.xml", "old");
    // The working folder is empty again after readProcess, so the setup runs before the empty
    // conversion reports failure.
    EXPECT_FALSE(converter.readProcess());
    EXPECT_TRUE(fs::is_empty(Work()));
}

TEST_F(PipelineTest, LoadTeardownCopiesProcess2IntoTheDataFolder)
{
    // The stale file must be gone afterwards, so the data folder is replaced rather than merged
    // into.
    WriteFile(Work() / "data" / "stale.xml", "stale");
    WriteFile(Work() / "process2" / "content.xml", "<slw/>");
    WriteFile(Work() / "process2" / "images" / "deep" / "a.png", "png");
    CBaseConverter converter;
    converter.readDstPath = PathToWide(Work() / "data");
    ASSERT_TRUE(converter.readTeardown());
    EXPECT_EQ((std::set<std::string>{"content.xml", "images/", "images/deep/", "images/deep/a.png"}),
              ListTree(Work() / "data"));

    fs::remove_all(Work() / "process2");
    fs::create_directories(Work() / "process2");
    // An empty process2 leaves an empty data folder, confirming the old contents are removed
    // first.
    ASSERT_TRUE(converter.readTeardown());
    EXPECT_TRUE(fs::is_empty(Work() / "data"));
}

TEST_F(PipelineTest, SaveSetupKeepsOnlyTheDataFolder)
{
    WriteFile(Work() / "data" / "content.xml", "doc");
    WriteFile(Work() / "process1" / "data" / "content.xml", "old");
    WriteFile(Work() / "process2" / "old.slw", "old");
    WriteFile(Work() / "other.txt", "other");
    CBaseConverter converter;
    converter.writeSrcPath = PathToWide(Work() / "data");
    ASSERT_TRUE(converter.writeSetup());
    // Everything in the working folder except the data folder is deleted, including the stale
    // process folders and loose files.
    EXPECT_EQ((std::set<std::string>{"data/", "data/content.xml"}), ListTree(Work()));
    // The base steps convert nothing: a save stops before it reaches any target.
    converter.writeDstPath = PathToWide(m_scratch / "target.slw");
    EXPECT_FALSE(converter.writeProcess());
    EXPECT_FALSE(fs::exists(m_scratch / "target.slw"));
}

TEST_F(PipelineTest, ConvertCallbackCopiesListedFilesAndRunsCreatorsInOrder)
{
    const fs::path src = m_scratch / "src";
    const fs::path dst = m_scratch / "dst";
    WriteFile(src / "images" / "a.png", "a");
    WriteFile(src / "b.png", "b");
    fs::create_symlink(m_scratch / "outside" / "secret.txt", src / "link.png");
    WriteFile(dst / "copied" / "b.png", "older");
    CBaseConverter converter;
    // Source and target names are relative to the source and destination folders.
    converter.addCopyFile(L"images\\a.png", L"out\\a.png");    // backslash names from documents
    converter.addCopyFile(L"b.png", L"copied/b.png");          // replaces an existing file
    converter.addCopyFile(L"missing.png", L"missing.png");     // skipped silently
    converter.addCopyFile(L"../outside/secret.txt", L"s.txt"); // leads outside: skipped
    converter.addCopyFile(L"link.png", L"l.png");              // a link out of the folder: skipped
    converter.addCopyFile(L"b.png", L"../escaped.png");        // target outside: skipped
    std::vector<int> order;
    converter.addFileCreator(std::make_shared<RecordingCreator>(RecordingCreator{&order, 1, true}));
    converter.addFileCreator(std::make_shared<RecordingCreator>(RecordingCreator{&order, 2, true}));
    ASSERT_TRUE(converter.convertCallback(PathToWide(src), PathToWide(dst)));
    // The creators run in the order they were added, after the copies.
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    EXPECT_EQ((std::set<std::string>{"copied/", "copied/b.png", "out/", "out/a.png"}), ListTree(dst));
    // The existing target now holds the new content, so copies overwrite.
    EXPECT_EQ("b", ReadFile(dst / "copied" / "b.png"));
    EXPECT_FALSE(fs::exists(m_scratch / "escaped.png"));

    CBaseConverter failing;
    std::vector<int> turns;
    failing.addFileCreator(std::make_shared<RecordingCreator>(RecordingCreator{&turns, 1, false}));
    failing.addFileCreator(std::make_shared<RecordingCreator>(RecordingCreator{&turns, 2, true}));
    // A creator returning false makes the whole callback throw, and the creators after it are not
    // called.
    EXPECT_THROW(failing.convertCallback(PathToWide(src), PathToWide(dst)), std::runtime_error);
    EXPECT_EQ((std::vector<int>{1}), turns);
}

TEST_F(PipelineTest, CopyImageFileStaysInsideTheDataFolder)
{
    WriteFile(Work() / "data" / "images" / "image0001.png", "png");
    CBaseConverter converter;
    converter.writeSrcPath = PathToWide(Work() / "data");
    // Copies land under process1/data with the same relative path they have below writeSrcPath.
    const fs::path packed = Work() / "process1" / "data";
    EXPECT_TRUE(converter.copyImageFile(L"images\\image0001.png"));
    EXPECT_TRUE(converter.copyImageFile(L"images/none.png")); // missing: folders made, nothing copied
    // Relative escapes and absolute paths still return true, but nothing is copied, as the listing
    // below shows.
    EXPECT_TRUE(converter.copyImageFile(L"..\\..\\outside\\secret.txt"));
    EXPECT_TRUE(converter.copyImageFile(L"/etc/passwd"));
    EXPECT_EQ((std::set<std::string>{"images/", "images/image0001.png"}), ListTree(packed));
}

TEST_F(PipelineTest, RecursiveCopyRefusesBeforeCopyingAnything)
{
    const boost::filesystem::path src((m_scratch / "tree").string());
    WriteFile(m_scratch / "tree" / "a.txt", "a");
    WriteFile(m_scratch / "tree" / "sub" / "b.txt", "b");
    const boost::filesystem::path copy((m_scratch / "copy").string());
    ASSERT_TRUE(KEXRecursiveCopy(src, copy));
    EXPECT_EQ((std::set<std::string>{"a.txt", "sub/", "sub/b.txt"}), ListTree(m_scratch / "copy"));

    WriteFile(m_scratch / "existing" / "keep.txt", "keep");
    // An existing destination makes the copy throw, and its contents are left exactly as they
    // were.
    EXPECT_THROW(KEXRecursiveCopy(src, boost::filesystem::path((m_scratch / "existing").string())), std::exception);
    EXPECT_EQ((std::set<std::string>{"keep.txt"}), ListTree(m_scratch / "existing"));
    EXPECT_THROW(KEXRecursiveCopy(src / "none", copy / "none"), std::exception);
    fs::create_symlink(m_scratch / "outside", m_scratch / "tree" / "link");
    // A symbolic link anywhere in the source tree makes the copy throw.
    EXPECT_THROW(KEXRecursiveCopy(src, boost::filesystem::path((m_scratch / "copy2").string())), std::exception);
}

TEST_F(PipelineTest, DeleteFolderTreeRemovesReadOnlyEntriesButNotWhatLinksPointTo)
{
    const fs::path tree = m_scratch / "tree";
    WriteFile(tree / "ro.txt", "ro");
    WriteFile(tree / "sub" / "ro2.txt", "ro");
    // The read-only file and the non-writable subfolder, whose entries cannot be unlinked as they
    // are, must still be removed.
    chmod((tree / "ro.txt").c_str(), 0400);
    chmod((tree / "sub").c_str(), 0500);
    fs::create_directory_symlink(m_scratch / "outside", tree / "link");
    // A nonzero result means success, and a trailing slash on the path is accepted.
    EXPECT_NE(0, DeleteFolderTree(PathToWide(tree) + L"/"));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ("secret", ReadFile(m_scratch / "outside" / "secret.txt"));
    // An empty path and a folder that no longer exists both return 0.
    EXPECT_EQ(0, DeleteFolderTree(L""));
    EXPECT_EQ(0, DeleteFolderTree(PathToWide(tree)));
}
