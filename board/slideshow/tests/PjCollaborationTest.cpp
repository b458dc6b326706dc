/*
 * Runs CSLWPjCollaboration against a fake HID device set on a manual clock, so each 2000 ms wait
 * ends only when a test moves time forward. The fixture's helpers wait on the link thread through
 * WaitsBegun and LastExitCode without moving the clock. Each test then advances time by hand and
 * checks the reports the fake recorded (node, time, bytes), how many devices stay open, and the
 * thread's exit code: 0 after a stop or a removal, -1 when nothing usable is found, -2 when a send
 * fails.
 */
#include <gtest/gtest.h>

#include <future>

#include "board/slideshow/SLWPjCollaboration.h"
#include "platform/hid/testing/FakeHidSet.h"
#include "platform/window/Clock.h"

namespace {

using platform::hid::testing::FakeHidSet;
using platform::hid::testing::FeatureDescriptor;
using Bytes = std::vector<uint8_t>;

// The expected report is five fixed bytes followed by zeros up to the report length. For example,
// Command(8) is those five bytes plus three zeros.
Bytes Command(size_t length)
{
    Bytes b(length, 0);
    b[0] = 0x50;
    b[1] = 0x3A;
    b[2] = 0x4B;
    b[3] = 0x32;
    b[4] = 0x0D;
    return b;
}

class PjLink : public ::testing::Test {
protected:
    // Starting the manual clock at 0 makes every report time an exact multiple of 2000.
    void SetUp() override { platform::clock::UseManualClock(0); }
    void TearDown() override
    {
        EndLink();
        platform::clock::UseRealClock();
    }
    // A running link stops only after its current wait, which only a move of the clock ends.
    void EndLink()
    {
        // The destructor waits for the thread, which is itself waiting on the clock. So the reset
        // runs on another thread while this one moves the clock 2000 ms for every 20 ms of real
        // time until the reset returns.
        auto ended = std::async(std::launch::async, [&] { link.reset(); });
        while (ended.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            platform::clock::Advance(2000);
    }
    // Blocks until the link thread began its n-th wait or ended; never moves the clock.
    void AwaitWait(int n)
    {
        platform::clock::WaitUntil([&](uint64_t, uint64_t&) {
            // Checking the exit code as well keeps this from hanging when the thread ends before
            // reaching wait n.
            return link->WaitsBegun() >= n || link->LastExitCode() != STILL_ACTIVE;
        });
    }
    int AwaitExit()
    {
        platform::clock::WaitUntil([&](uint64_t, uint64_t&) { return link->LastExitCode() != STILL_ACTIVE; });
        return link->LastExitCode();
    }
    LRESULT Notify(WPARAM event, const std::wstring& path)
    {
        Bytes record = platform::hid::BuildInterfaceBroadcast(path);
        // The broadcast record stays alive until OnDeviceChange returns, which is as long as the
        // call reads the path from it.
        return link->OnDeviceChange(event, reinterpret_cast<LPARAM>(record.data()));
    }

    FakeHidSet hid;
    std::unique_ptr<CSLWPjCollaboration> link = std::make_unique<CSLWPjCollaboration>();
};

TEST_F(PjLink, SendsTheCommandEvery2000MsOnceTheProjectorIsFound)
{
    // A device with a different vendor id comes first in the set, so the search has to pass over
    // it.
    hid.Add("hidraw0", 0x046D, 0xB01A, FeatureDescriptor(0x50, 64));  // another maker's device first
    const std::wstring path = hid.Add("hidraw1", 0x3A9C, 0x5A42, FeatureDescriptor(0x50, 64));
    ASSERT_TRUE(link->Start());
    // In each round, 1999 ms leaves the report count unchanged and the last 1 ms brings report i.
    // This puts the reports at 2000, 4000 and 6000 ms.
    for (int i = 1; i <= 3; ++i) {
        AwaitWait(i);
        platform::clock::Advance(1999);
        EXPECT_EQ(hid.Reports().size(), static_cast<size_t>(i - 1));
        platform::clock::Advance(1);
        ASSERT_TRUE(hid.WaitForReports(i));
    }
    const auto reports = hid.Reports();
    ASSERT_EQ(reports.size(), 3u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].node, "hidraw1");
        EXPECT_EQ(reports[i].timeMs, 2000u * (i + 1));
        EXPECT_EQ(reports[i].bytes, Command(64));
    }
    EXPECT_EQ(hid.OpenDevices(), 1) << "only the projector stays open";

    // Its removal wakes the thread at once; another path's removal does not.
    AwaitWait(4);
    // Neither removal matches. The second has the projector's ids but a different spelling, so a
    // removal is matched against the stored path, not the ids.
    Notify(DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\hid#vid_046d&pid_b01a&hidraw0");
    Notify(DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\HID#VID_3A9C&PID_5A42&HIDRAW1");
    EXPECT_EQ(link->LastExitCode(), STILL_ACTIVE);
    // The exact path wakes the fourth wait before its 2000 ms pass. So the clock stays at 6000, no
    // fourth report is sent, and the device is closed.
    Notify(DBT_DEVICEREMOVECOMPLETE, path);
    EXPECT_EQ(AwaitExit(), 0);
    EXPECT_EQ(platform::clock::NowMs(), 6000u);
    EXPECT_EQ(hid.Reports().size(), 3u);
    EXPECT_EQ(hid.OpenDevices(), 0);
}

TEST_F(PjLink, InterfacesThatCannotCarryTheCommandAreNotUsed)
{
    struct Case {
        const char* name;
        uint16_t product;
        Bytes descriptor;
        bool used;
    };
    // Interfaces whose feature report is shorter than 5 bytes, that have a different report id, or
    // that have an unlisted product are rejected and the thread exits -1. The 5-byte and 9-byte
    // reports are used, with the command sized to each report's length.
    const Case cases[] = {
        {"no feature report", 0x5A21, FeatureDescriptor(0x50, 0), false},
        {"feature report of 3 bytes", 0x5A21, FeatureDescriptor(0x50, 3), false},
        {"feature report of 4 bytes", 0x5A21, FeatureDescriptor(0x50, 4), false},
        {"report id 0x51", 0x5A43, FeatureDescriptor(0x51, 64), false},
        {"unknown product", 0x5A44, FeatureDescriptor(0x50, 64), false},
        {"feature report of 5 bytes", 0x5A21, FeatureDescriptor(0x50, 5), true},
        {"feature bits", 0x5A43, FeatureDescriptor(0x50, 9, false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fake set and link; the fixture's own set stays empty. Reassigning
        // link destroys the previous case's link, which has already ended.
        FakeHidSet set;
        set.Add("hidraw4", 0x3A9C, c.product, c.descriptor);
        link = std::make_unique<CSLWPjCollaboration>();
        link->Start();
        AwaitWait(1);
        if (!c.used) {
            // A rejected interface ends the thread before any wait, and AwaitWait returns on that
            // exit.
            EXPECT_EQ(AwaitExit(), -1);
            continue;
        }
        platform::clock::Advance(2000);
        ASSERT_TRUE(set.WaitForReports(1));
        EXPECT_EQ(set.Reports()[0].bytes, Command(c.descriptor == FeatureDescriptor(0x50, 5) ? 5 : 9));
        EndLink();
    }
}

TEST_F(PjLink, NothingAttachedEndsWithMinusOneAndAnArrivalRestartsTheSearch)
{
    link->Start();
    // With an empty set the search fails at once: exit code -1 and no report.
    EXPECT_EQ(AwaitExit(), -1);
    EXPECT_TRUE(hid.Reports().empty());

    // A removal or another event restarts nothing; any interface's arrival does.
    Notify(DBT_DEVICEREMOVECOMPLETE, L"\\\\?\\hid#vid_3a9c&pid_5a21&hidraw9");
    EXPECT_EQ(link->LastExitCode(), -1);
    // An arrival without a broadcast record does not restart the search either; OnDeviceChange
    // answers 0.
    EXPECT_EQ(link->OnDeviceChange(DBT_DEVICEARRIVAL, 0), 0);
    EXPECT_EQ(link->LastExitCode(), -1);

    const std::wstring path = hid.Add("hidraw9", 0x3A9C, 0x5A21, FeatureDescriptor(0x50, 8));
    // An arrival carrying a record starts a new search, which finds the 8-byte interface.
    Notify(DBT_DEVICEARRIVAL, path);
    AwaitWait(1);
    // An arrival while the link runs changes nothing.
    Notify(DBT_DEVICEARRIVAL, L"\\\\?\\hid#vid_046d&pid_b01a&hidraw2");
    // Still one wait: the second arrival started no second search.
    EXPECT_EQ(link->WaitsBegun(), 1);
    platform::clock::Advance(2000);
    ASSERT_TRUE(hid.WaitForReports(1));
    EXPECT_EQ(hid.Reports()[0].bytes, Command(8));
}

TEST_F(PjLink, AFailedSendEndsWithMinusTwo)
{
    hid.Add("hidraw1", 0x3A9C, 0x5A21, FeatureDescriptor(0x50, 64));
    // The first send fails, so the thread exits -2 and closes the device.
    hid.SetFeatureFails(true);
    link->Start();
    AwaitWait(1);
    platform::clock::Advance(2000);
    EXPECT_EQ(AwaitExit(), -2);
    EXPECT_EQ(hid.OpenDevices(), 0);
}

TEST_F(PjLink, AnInterfaceThatCannotBeOpenedIsPassedOver)
{
    hid.Add("hidraw1", 0x3A9C, 0x5A21, FeatureDescriptor(0x50, 64));
    hid.Add("hidraw2", 0x3A9C, 0x5A43, FeatureDescriptor(0x50, 16));
    // The first interface fails to open, so the search moves on and the reports go to hidraw2.
    hid.SetOpenFails("hidraw1", true);
    link->Start();
    AwaitWait(1);
    platform::clock::Advance(2000);
    ASSERT_TRUE(hid.WaitForReports(1));
    EXPECT_EQ(hid.Reports()[0].node, "hidraw2");
}

TEST_F(PjLink, StopEndsAfterTheCurrentWaitAndOneMoreReport)
{
    hid.Add("hidraw1", 0x3A9C, 0x5A21, FeatureDescriptor(0x50, 64));
    link->Start();
    AwaitWait(1);
    // Stop is requested 500 ms into the first wait. It blocks until the remaining 1500 ms pass and
    // the report at 2000 ms is sent, then the thread exits 0.
    platform::clock::Advance(500);
    auto stopped = std::async(std::launch::async, [&] { return link->Stop(); });
    // Waiting for the stop flag makes sure the timeout check sees Stop actually blocking rather
    // than not yet begun.
    platform::clock::WaitUntil([&](uint64_t, uint64_t&) { return link->IsStopping(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    platform::clock::Advance(1500);
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(link->LastExitCode(), 0);
    ASSERT_EQ(hid.Reports().size(), 1u);
    EXPECT_EQ(hid.Reports()[0].timeMs, 2000u);
}

TEST(PjLinkPath, IdsAreReadFromThePathUpToTheTerminator)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* key;
        int id;
    };
    // Key matching ignores case ("pid_" finds "PID_"). Hex digits are read up to the first non-hex
    // character, so "3a9cz1" gives 0x3A9C, and an empty id between key and terminator gives 0.
    const Case cases[] = {
        {L"\\\\?\\hid#vid_3a9c&pid_5a21&hidraw3", L"vid_", 0x3A9C},
        {L"\\\\?\\hid#vid_3a9c&pid_5a21&hidraw3", L"pid_", 0x5A21},
        {L"\\\\?\\HID#VID_3A9C&PID_5A42&MI_00#7&1&0", L"pid_", 0x5A42},
        {L"\\\\?\\hid#vid_3a9c&pid_5a21", L"pid_", -7},  // no terminator: left alone
        {L"\\\\?\\hid#pid_5a21&", L"vid_", -7},          // no key: left alone
        {L"\\\\?\\hid#vid_3a9cz1&", L"vid_", 0x3A9C},    // read up to the first non-digit
        {L"\\\\?\\hid#vid_&", L"vid_", 0},
    };
    for (const Case& c : cases) {
        // -7 is a sentinel that shows when the id was left untouched.
        int id = -7;
        CSLWPjCollaboration::ReadIdFromPath(c.path, c.key, L"&", id);
        EXPECT_EQ(id, c.id) << c.path;
    }
}

}  // namespace
