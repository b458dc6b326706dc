/*
 * Tests the HID report descriptor parser against descriptors it must accept and descriptors it
 * must refuse. Accepted descriptors are checked for report byte lengths per report type, the
 * number of button and value caps, and the report id each feature cap carries. The pen descriptor
 * is also checked for its top-level page and usage, its collection count and the fields of its
 * first caps. Refused inputs include cut-off items, out-of-range report ids, unbalanced push, pop
 * and collections, report lengths that overflow, and nesting that is too deep.
 */
#include <gtest/gtest.h>

#include "platform/hid/ReportDescriptor.h"
#include "platform/hid/testing/FakeHidSet.h"

namespace {

using platform::hid::ParseReportDescriptor;
using platform::hid::PreparsedData;
using Bytes = std::vector<uint8_t>;

// A pen digitizer: two tip bits, six padding bits, 16-bit X and Y, and a feature report 0x03 of two bytes.
const Bytes kPen = {0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02, 0x09, 0x20, 0xA1, 0x00, 0x09, 0x42, 0x09,
                    0x44, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x02, 0x81, 0x02, 0x95, 0x06, 0x81, 0x03,
                    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02,
                    0xC0, 0x85, 0x03, 0x09, 0x55, 0x25, 0x0A, 0x75, 0x08, 0x95, 0x02, 0xB1, 0x02, 0xC0};

TEST(HidReportDescriptor, CapabilitiesAndLengthsOfWellFormedDescriptors)
{
    // One expected outcome per descriptor: byte lengths of the input and feature reports, cap
    // counts per type, and the report id every feature cap must carry.
    struct Case {
        const char* name;
        Bytes bytes;
        USHORT input, feature;
        size_t inputButtons, inputValues, featureButtons, featureValues;
        UCHAR featureReportId;
    };
    // Each projector case uses FeatureDescriptor; the bit form of a 9-byte report is expected to
    // give one feature button cap and no feature value cap.
    const Case cases[] = {
        {"projector 64", platform::hid::testing::FeatureDescriptor(0x50, 64), 2, 64, 0, 1, 0, 1, 0x50},
        {"projector bits", platform::hid::testing::FeatureDescriptor(0x50, 9, false), 2, 9, 0, 1, 1, 0, 0x50},
        {"no feature", platform::hid::testing::FeatureDescriptor(0x50, 0), 2, 0, 0, 1, 0, 0, 0},
        // The input byte of the projector descriptors stands under the last report id seen.
        {"pen", kPen, 6, 3, 1, 1, 0, 1, 0x03},
        // A long item is skipped with its data.
        {"long item", {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x04, 0xB1, 0x02}, 0, 5, 0, 0, 0, 1, 0},
        {"empty", {}, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparsedData p;
        // ASSERT returns from the whole test, so a refused descriptor also skips the cases listed
        // after it.
        ASSERT_TRUE(ParseReportDescriptor(c.bytes.data(), c.bytes.size(), p));
        EXPECT_EQ(p.reportByteLength[HidP_Input], c.input);
        EXPECT_EQ(p.reportByteLength[HidP_Feature], c.feature);
        EXPECT_EQ(p.buttonCaps[HidP_Input].size(), c.inputButtons);
        EXPECT_EQ(p.valueCaps[HidP_Input].size(), c.inputValues);
        EXPECT_EQ(p.buttonCaps[HidP_Feature].size(), c.featureButtons);
        EXPECT_EQ(p.valueCaps[HidP_Feature].size(), c.featureValues);
        // In cases with no feature caps these loops check nothing, so featureReportId 0 there is
        // never compared.
        for (const auto& cap : p.valueCaps[HidP_Feature])
            EXPECT_EQ(cap.ReportID, c.featureReportId);
        for (const auto& cap : p.buttonCaps[HidP_Feature])
            EXPECT_EQ(cap.ReportID, c.featureReportId);
    }
}

TEST(HidReportDescriptor, PenDescriptorKeepsPagesRangesAndCollections)
{
    PreparsedData p;
    ASSERT_TRUE(ParseReportDescriptor(kPen.data(), kPen.size(), p));
    EXPECT_EQ(p.usagePage, 0x0D);
    EXPECT_EQ(p.usage, 0x02);
    EXPECT_EQ(p.collectionCount, 2);
    // at() throws rather than reading past the end when the parser produced no cap of that kind.
    const HIDP_CAPS_ITEM& tip = p.buttonCaps[HidP_Input].at(0);
    EXPECT_EQ(tip.UsagePage, 0x0D);
    EXPECT_EQ(tip.UsageMin, 0x42);
    EXPECT_EQ(tip.LinkCollection, 1);
    const HIDP_CAPS_ITEM& xy = p.valueCaps[HidP_Input].at(0);
    EXPECT_EQ(xy.UsagePage, 0x01);
    EXPECT_EQ(xy.BitSize, 16);
    EXPECT_EQ(xy.ReportCount, 2);
    EXPECT_EQ(xy.LogicalMax, 0x7FFF);
    EXPECT_EQ(xy.ReportID, 2);
}

TEST(HidReportDescriptor, MalformedDescriptorsAreRefused)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"truncated data", {0x75, 0x08, 0x96, 0x01}},
        {"truncated long item", {0xFE, 0x05, 0x10, 0x01}},
        {"report id 0", {0x85, 0x00, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02}},
        {"report id above 255", {0x86, 0x00, 0x01}},
        {"pop without push", {0xB4}},
        {"end without collection", {0xC0}},
        {"unclosed collection", {0xA1, 0x01}},
        {"report too long", {0x77, 0xFF, 0xFF, 0xFF, 0x7F, 0x97, 0xFF, 0xFF, 0xFF, 0x7F, 0xB1, 0x02}},
        {"reports add up too long", {0x75, 0x08, 0x96, 0x00, 0xFF, 0xB1, 0x02, 0xB1, 0x02}},
    };
    // EXPECT lets every malformed case run even after one of them is wrongly accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreparsedData p;
        EXPECT_FALSE(ParseReportDescriptor(c.bytes.data(), c.bytes.size(), p));
    }
    // The loop zeroes every odd index, so the 40 bytes become 20 pairs of 0xA1 followed by a zero
    // byte.
    Bytes deep(40, 0xA1);
    for (size_t i = 1; i < deep.size(); i += 2)
        deep[i] = 0x00;
    PreparsedData p;
    EXPECT_FALSE(ParseReportDescriptor(deep.data(), deep.size(), p)) << "nesting is bounded";
}

}  // namespace
