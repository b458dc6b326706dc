/*
 * Checks three camera model functions against fixed case tables. OrderCameraList with
 * CameraListText puts the maker's devices first and numbers equal names. ClassifyCameraModel maps
 * a device path and a name to a model code, with -1 for no match. SameDevicePath compares two
 * paths. Each case goes through one call, and the result is compared with its expected value.
 */
#include "board/camera/CameraModel.h"

#include <gtest/gtest.h>

using camera::CameraListEntry;

namespace {

// Device path prefix of the maker's USB devices; each case appends its product part.
const std::wstring kMaker = L"\\\\?\\usb#vid_3a9c&pid_";

// Turns each entry into the text the list shows, so the cases compare the names a user sees.
std::vector<std::wstring> Texts(const std::vector<CameraListEntry>& list)
{
    std::vector<std::wstring> texts;
    for (const auto& e : list)
        texts.push_back(camera::CameraListText(e));
    return texts;
}

} // namespace

// In the first case both maker entries lead the other two, which keep their input order. Names are
// compared with case, so cam and Cam stay unnumbered. An empty list stays empty.
TEST(CameraList, MakerFirstAndEqualNamesNumbered)
{
    const std::wstring other = L"\\\\?\\usb#vid_046d&pid_0825#1-";
    struct Case {
        std::vector<CameraListEntry> in;
        std::vector<std::wstring> out;
    } cases[] = {
        {{{L"A", other + L"1"}, {L"M1", kMaker + L"0c08#1"}, {L"M2", kMaker + L"0c09#2"}, {L"B", other + L"3"}},
         {L"M2", L"M1", L"A", L"B"}},
        {{{L"Cam", other + L"1"}, {L"Cam", other + L"2"}, {L"Doc", other + L"3"}}, {L"Cam #1", L"Cam #2", L"Doc"}},
        {{{L"Cam", other + L"1"}, {L"Cam", other + L"2"}, {L"Cam", other + L"3"}}, {L"Cam #1", L"Cam #2", L"Cam #3"}},
        {{{L"Doc", other + L"1"}, {L"Cam", other + L"2"}, {L"Cam", other + L"3"}}, {L"Doc", L"Cam", L"Cam #2"}},
        {{{L"cam", other + L"1"}, {L"Cam", other + L"2"}}, {L"cam", L"Cam"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(camera::OrderCameraList(c.in)), c.out);
}

TEST(CameraModel, EveryRowOfTheTable)
{
    struct Case {
        const wchar_t* product;
        const wchar_t* name;
        int code;
    } cases[] = {
        {L"0f01", L"Camlo-A", 1},
        {L"0f01", L"camlo-a", 1},
        {L"0f01", L"VARNO Camlo-B", 6},
        {L"0f01", L"Other name", -1},
        {L"0c02", L"anything", 2},
        {L"0c05", L"VARNO Camlo-D", 3},
        {L"0c05", L"VARNO Camlo-F", 4},
        {L"0c05", L"VARNO Document Camera", 5},
        {L"0c08", L"VARNO Camlo-E", 7},
        {L"0c09", L"VARNO Camlo-G", 8},
        {L"0c0a", L"VARNO Camlo-H", 9},
        {L"0c08", L"VARNO Camlo-G", -1},
        {L"0c02", L"VARNO Document Camera", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera::ClassifyCameraModel(kMaker + c.product + L"#1-1&mi_00#0", c.name), c.code)
            << c.product << " " << c.name;
    // Without the maker prefix, only the document camera name, matched ignoring case, gives a
    // code.
    EXPECT_EQ(camera::ClassifyCameraModel(L"\\\\?\\v4l#vivid#0", L"varno document camera"), 5);
    EXPECT_EQ(camera::ClassifyCameraModel(L"\\\\?\\v4l#vivid#0", L"Camlo-A"), -1);
    // The product test is on the path as reported, letter case included.
    EXPECT_EQ(camera::ClassifyCameraModel(L"\\\\?\\USB#VID_3A9C&PID_0F01#1", L"Camlo-A"), -1);
}

// Equal whole paths match ignoring case. A prefix or a longer path does not match, and an empty
// side never matches.
TEST(CameraModel, PathsMatchWholeIgnoringCaseAndEmptyMatchesNothing)
{
    const std::wstring path = kMaker + L"0f01#1-2&mi_00#0";
    EXPECT_TRUE(camera::SameDevicePath(path, L"\\\\?\\USB#VID_3A9C&PID_0F01#1-2&MI_00#0"));
    EXPECT_FALSE(camera::SameDevicePath(path, path + L"1"));
    EXPECT_FALSE(camera::SameDevicePath(path.substr(0, 10), path));
    EXPECT_FALSE(camera::SameDevicePath(L"", path));
    EXPECT_FALSE(camera::SameDevicePath(path, L""));
    EXPECT_FALSE(camera::SameDevicePath(L"", L""));
}
