/*
 * Checks that the real device list keeps its invariants on any machine, and that fake overrides
 * stack and then unwind back to the system list.
 */
#include "platform/audio/CaptureDevices.h"

#include <gtest/gtest.h>

namespace {

using platform::audio::CaptureDevice;
using platform::audio::ListCaptureDevices;
using platform::audio::ScopedFakeCaptureDevices;

// Whatever the machine has (CI containers have no sound card at all), the list is well formed.
TEST(CaptureDevicesTest, SystemListIsWellFormedOrEmpty)
{
    const auto devices = ListCaptureDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_FALSE(devices[i].name.empty());
        // rfind with position 0 only checks a prefix, so any path that starts with "hw:CARD="
        // yields 0.
        EXPECT_EQ(devices[i].path.rfind(L"hw:CARD=", 0), 0u) << i;
        EXPECT_EQ(devices[i].waveInId, static_cast<int>(i));
    }
}

TEST(CaptureDevicesTest, FakesNestAndGiveWayToTheSystemList)
{
    const auto system = ListCaptureDevices();
    {
        ScopedFakeCaptureDevices outer({{L"Mic A", L"", L"hw:CARD=A,DEV=0", 0}});
        {
            // An empty override still counts as an override, so the list is empty even on a
            // machine that has devices.
            ScopedFakeCaptureDevices none({});
            EXPECT_TRUE(ListCaptureDevices().empty());
        }
        const auto devices = ListCaptureDevices();
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].name, L"Mic A");
    }
    // Compares sizes only, because the real list is read from ALSA again after the overrides are
    // gone.
    EXPECT_EQ(ListCaptureDevices().size(), system.size());
}

} // namespace
