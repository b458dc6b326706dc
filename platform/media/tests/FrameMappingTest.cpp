/*
 * Tests the shared-memory frame mapping: creating and opening it by name, the mode and size a
 * second opener sees, its removal with the creator, the fault point, publishing frames that fit or
 * not, bounded reads driven by the state word, and the ten-millisecond wait each side makes on the
 * other. Every test runs on a manual clock, so the waits show up as exact millisecond counts, and
 * each test uses its own object name.
 */
#include "platform/media/FrameMapping.h"

#include "platform/base/FaultInjection.h"
#include "platform/window/Clock.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::media::CFrameMapping;
using platform::media::FrameHeader;

namespace {

// A name of this process and test, so parallel test processes never meet.
std::string UniqueName()
{
    static std::atomic<int> n{0};
    // The leading slash is part of the shm_open naming form; the process id separates test
    // processes, and the counter separates fixtures within one process.
    return "/slw-test-mapping-" + std::to_string(getpid()) + "-" + std::to_string(n++);
}

class FrameMappingTest : public ::testing::Test {
  protected:
    // With the manual clock at 0, each wait inside PublishFrame or ReadFrame shows up as an exact
    // difference in NowMs. TearDown puts the real clock back for later tests.
    void SetUp() override { platform::clock::UseManualClock(0); }
    void TearDown() override { platform::clock::UseRealClock(); }
    std::string name = UniqueName();
};

TEST_F(FrameMappingTest, CreatorMakesAPrivateObjectOfItsSizeAndRemovesIt)
{
    {
        // The first 20 bytes are header, so asking for 4096 + 20 bytes gives a frame capacity of
        // exactly 4096.
        auto created = CFrameMapping::OpenOrCreate(name, 4096 + 20);
        ASSERT_TRUE(created);
        EXPECT_TRUE(created->Created());
        EXPECT_EQ(4096u + 20u, created->Size());
        EXPECT_EQ(4096u, created->Capacity());
        struct stat st {};
        int fd = shm_open(name.c_str(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, fstat(fd, &st));
        close(fd);
        // The object is made readable and writable by its owner only.
        EXPECT_EQ(0600u, st.st_mode & 0777u);

        // A second side gets the creator's object with the creator's size, whatever it asks for.
        auto opened = CFrameMapping::OpenOrCreate(name, 8304640);
        ASSERT_TRUE(opened);
        EXPECT_FALSE(opened->Created());
        EXPECT_EQ(4096u + 20u, opened->Size());
        created->StoreState(77);
        EXPECT_EQ(77, opened->LoadState());
    }
    // Leaving the scope destroys the creator, which removes the name, so an open-only call finds
    // nothing.
    EXPECT_FALSE(CFrameMapping::Open(name));
}

TEST_F(FrameMappingTest, FaultPointFailsOpeningAndCreating)
{
    // The fault stays armed for this scope and is checked on both the create path and the
    // open-only path.
    platform::fault::ScopedFault fault("media.frame-mapping");
    EXPECT_FALSE(CFrameMapping::OpenOrCreate(name, 64));
    EXPECT_FALSE(CFrameMapping::Open(name));
}

TEST_F(FrameMappingTest, FrameThatDoesNotFitIsNotWritten)
{
    // That is 36 bytes: 20 of header and 16 of frame. A 17-byte frame is one too many, so it is
    // refused and the word stays 0. A 16-byte frame fits, and the word becomes its length.
    auto m = CFrameMapping::OpenOrCreate(name, 20 + 16);
    ASSERT_TRUE(m);
    std::vector<uint8_t> pixels(17, 0xAA);
    EXPECT_FALSE(m->PublishFrame({1, 2, 2, 333333}, pixels.data(), pixels.size()));
    EXPECT_EQ(0, m->LoadState());
    EXPECT_TRUE(m->PublishFrame({1, 2, 2, 333333}, pixels.data(), 16));
    EXPECT_EQ(16, m->LoadState());
    int32_t header[4];
    // The header fields passed to PublishFrame sit as four int32 values at the start of the
    // mapping.
    std::memcpy(header, m->Data(), sizeof(header));
    EXPECT_EQ(1, header[0]);
    EXPECT_EQ(2, header[1]);
    EXPECT_EQ(2, header[2]);
    EXPECT_EQ(333333, header[3]);
}

TEST_F(FrameMappingTest, ReaderCopiesWhatTheWordClaimsWithinTheMappingAndRestoresIt)
{
    struct Case {
        int32_t word;
        size_t target;
        size_t copied;
    };
    // The mapping holds 44 frame bytes.
    const Case cases[] = {{0, 100, 0}, {10, 100, 10}, {44, 100, 44}, {0x7FFFFFFF, 100, 44}, {30, 12, 12}, {-5, 100, 0}};
    auto m = CFrameMapping::OpenOrCreate(name, 64);
    ASSERT_TRUE(m);
    // Frame byte i holds i + 1, so any zero left in the target marks a byte that was not copied.
    for (size_t i = 0; i < 44; ++i)
        m->Data()[20 + i] = static_cast<uint8_t>(i + 1);
    for (const Case& c : cases) {
        m->StoreState(c.word);
        std::vector<uint8_t> target(c.target, 0);
        EXPECT_EQ(c.copied, m->ReadFrame(target.data(), target.size())) << c.word;
        for (size_t i = 0; i < c.target; ++i)
            EXPECT_EQ(i < c.copied ? i + 1 : 0u, target[i]) << c.word << " at " << i;
        // Reading leaves the word exactly as it was stored.
        EXPECT_EQ(c.word, m->LoadState());
    }
}

TEST_F(FrameMappingTest, EachSideWaitsTenMillisecondsForTheOtherThenGoesOn)
{
    auto m = CFrameMapping::OpenOrCreate(name, 64);
    ASSERT_TRUE(m);
    // A reader holding the word: the writer sleeps ten times, then writes over it.
    m->StoreState(platform::media::kStateReading);
    const uint64_t t0 = platform::clock::NowMs();
    uint8_t frame[4] = {1, 2, 3, 4};
    EXPECT_TRUE(m->PublishFrame({}, frame, 4));
    EXPECT_EQ(10u, platform::clock::NowMs() - t0);
    EXPECT_EQ(4, m->LoadState());

    // A writer holding it: the reader takes the value 1 as it is after ten sleeps.
    m->StoreState(platform::media::kStateWriting);
    uint8_t target[4] = {9, 9, 9, 9};
    EXPECT_EQ(1u, m->ReadFrame(target, 4));
    // The total is 20 ms, so the reader also waited ten times before going on, and it leaves
    // kStateWriting in place.
    EXPECT_EQ(20u, platform::clock::NowMs() - t0);
    EXPECT_EQ(1, target[0]);
    EXPECT_EQ(platform::media::kStateWriting, m->LoadState());
}

TEST_F(FrameMappingTest, DefaultNameIsPerUserAndTestsCanReplaceIt)
{
    // An empty name restores the default, which carries the effective uid so each user has an
    // object of their own. The name is reset at the end so later tests see the default.
    platform::media::SetFrameMappingName("");
    EXPECT_EQ("/__SLW_SOURCE__-" + std::to_string(geteuid()), platform::media::FrameMappingName());
    platform::media::SetFrameMappingName(name);
    EXPECT_EQ(name, platform::media::FrameMappingName());
    platform::media::SetFrameMappingName("");
}

} // namespace
