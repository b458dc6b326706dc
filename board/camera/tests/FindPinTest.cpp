/*
 * Checks FindUnconnectedPin against a fake capture source and a sample grabber added to one filter
 * graph, with the grabber set to the same RGB24 video type the capture produces. Lookups before
 * the connect show that pins are matched by direction and, when a name is given, by that name.
 * After capture pin 0 is joined to grabber pin 0, both joined pins are skipped, while the
 * grabber's free output is still found.
 */
#include "board/camera/DlgCamera.h"
#include "platform/media/Graph.h"
#include "platform/media/SampleGrabber.h"
#include "platform/media/testing/FakeCapture.h"

#include <gtest/gtest.h>

using platform::media::testing::CFakeCapture;

TEST(FindUnconnectedPin, ByDirectionAndNameSkippingConnectedPins)
{
    auto capture = std::make_shared<CFakeCapture>(64, 48, MEDIASUBTYPE_RGB24);
    auto grabber = std::make_shared<CSampleGrabber>();
    CMediaType want;
    want.SetType(&MEDIATYPE_Video);
    want.SetSubtype(&MEDIASUBTYPE_RGB24);
    want.SetFormatType(&FORMAT_VideoInfo);
    grabber->SetMediaType(&want);
    CFilterGraph graph;
    graph.AddFilter(capture, L"Video Capture");
    graph.AddFilter(grabber, L"SampleGrabber");

    IPin* pin = nullptr;
    EXPECT_EQ(FindUnconnectedPin(grabber.get(), PINDIR_INPUT, nullptr, &pin), S_OK);
    EXPECT_EQ(pin, grabber->GetPin(0));
    EXPECT_EQ(FindUnconnectedPin(grabber.get(), PINDIR_OUTPUT, L"Output", &pin), S_OK);
    EXPECT_EQ(pin, grabber->GetPin(1));
    // Name matching is case-sensitive here: "output" misses the pin named "Output". On failure the
    // returned pin is set back to null.
    EXPECT_EQ(FindUnconnectedPin(grabber.get(), PINDIR_OUTPUT, L"output", &pin), E_FAIL);
    EXPECT_EQ(pin, nullptr);
    // The capture filter has no input pin at all, so this lookup fails.
    EXPECT_EQ(FindUnconnectedPin(capture.get(), PINDIR_INPUT, nullptr, &pin), E_FAIL);

    ASSERT_EQ(graph.Connect(capture->GetPin(0), grabber->GetPin(0)), S_OK);
    EXPECT_EQ(FindUnconnectedPin(grabber.get(), PINDIR_INPUT, nullptr, &pin), E_FAIL);
    EXPECT_EQ(pin, nullptr);
    EXPECT_EQ(FindUnconnectedPin(capture.get(), PINDIR_OUTPUT, nullptr, &pin), E_FAIL);
    EXPECT_EQ(FindUnconnectedPin(grabber.get(), PINDIR_OUTPUT, nullptr, &pin), S_OK);
}
