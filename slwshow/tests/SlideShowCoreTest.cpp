/*
 * Tests slwshow::ControlSlideShow, GetOfficeVersion and ParseVersionText against a
 * FakePresentation that records each call's name in `calls`. The fake can be told to make a named
 * step fail (`failing`), return an empty object (`empty`) or have no program at all (`running =
 * false`). Every command case expects the four-step walk in kToView first, then the command's own
 * calls. The checks also expect no live references and exactly one initialize and one uninitialize
 * per use.
 */
#include <gtest/gtest.h>

#include "slwshow/SlideShowCore.h"
#include "slwshow/testing/FakePresentation.h"

namespace {

using slwshow::testing::FakePresentation;
using Calls = std::vector<std::string>;

// The walk every command makes before its own calls; a failure or empty object at any step ends it
// there.
const Calls kToView = {"GetActiveObject", "get_ActivePresentation", "get_SlideShowWindow", "get_View"};

// Appends the command's calls to the walk; for example, Then({"Next"}) gives five names, ending in
// "Next".
Calls Then(Calls more)
{
    Calls all = kToView;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// One row of the table: arguments to ControlSlideShow, the expected result and the calls expected
// after the walk.
struct CommandCase {
    int command;
    int pointerType;
    UINT color;
    int result;
    Calls commandCalls;
};

TEST(SlideShowCore, CommandTableMakesTheCallsOfEachCommand)
{
    // Per the rows, command 3 sets type 5 and then the requested type, and type 6 gives 0 with
    // only the walk recorded. Command 5 with type 2 reads the pointer colour, sets it, and sets
    // type 1 and then 2 again; with type 1 it stops after put_RGB. Commands 0 and 7 give 0 after
    // the walk.
    const CommandCase cases[] = {
        {1, 0, 0, 1, {"Next"}},
        {2, 0, 0, 1, {"Previous"}},
        {3, 2, 0, 1, {"put_PointerType(5)", "put_PointerType(2)"}},
        {3, 5, 0, 1, {"put_PointerType(5)", "put_PointerType(5)"}},
        {3, -3, 0, 1, {"put_PointerType(5)", "put_PointerType(-3)"}},
        {3, 6, 0, 0, {}},
        {4, 0, 0, 1, {"EraseDrawing"}},
        {5, 2, 0x0000FF, 1, {"get_PointerColor", "put_RGB(0x0000FF)", "put_PointerType(1)", "put_PointerType(2)"}},
        {5, 1, 0x50B000, 1, {"get_PointerColor", "put_RGB(0x50B000)"}},
        {6, 0, 0, 1, {"Exit"}},
        {7, 0, 0, 0, {}},
        {0, 0, 0, 0, {}},
    };
    // A fresh fake for each row, so recorded calls and counters never carry over.
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " type " << c.pointerType);
        FakePresentation fake;
        EXPECT_EQ(slwshow::ControlSlideShow(fake, c.command, c.pointerType, c.color), c.result);
        EXPECT_EQ(fake.calls, Then(c.commandCalls));
        // Holds for rejected commands too (0, 7, type 6): every reference taken on the walk is
        // released.
        EXPECT_EQ(fake.LiveReferences(), 0);
        EXPECT_EQ(fake.initializeCount, 1);
        EXPECT_EQ(fake.uninitializeCount, 1);
    }
}

// For each step of the walk, a failing call and an empty result must both give 0 and stop the walk
// at that step.
TEST(SlideShowCore, AFailureOnTheWayToTheViewGivesZero)
{
    struct Case {
        const char* step;
        bool emptyObject;
        size_t callsMade;
    };
    const Case cases[] = {
        {"GetActiveObject", false, 1},        {"GetActiveObject", true, 1},
        {"get_ActivePresentation", false, 2}, {"get_ActivePresentation", true, 2},
        {"get_SlideShowWindow", false, 3},    {"get_SlideShowWindow", true, 3},
        {"get_View", false, 4},               {"get_View", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << (c.emptyObject ? " empty" : " failing"));
        FakePresentation fake;
        (c.emptyObject ? fake.empty : fake.failing).insert(c.step);
        EXPECT_EQ(slwshow::ControlSlideShow(fake, 1, 0, 0), 0);
        // callsMade includes the broken step; for example, 2 expects GetActiveObject and
        // get_ActivePresentation only.
        EXPECT_EQ(fake.calls, Calls(kToView.begin(), kToView.begin() + c.callsMade));
        EXPECT_EQ(fake.LiveReferences(), 0);
        EXPECT_EQ(fake.uninitializeCount, 1);
    }
    // With no program running, the call list must stay empty.
    FakePresentation none;
    none.running = false;
    EXPECT_EQ(slwshow::ControlSlideShow(none, 1, 0, 0), 0);
    EXPECT_TRUE(none.calls.empty());
}

TEST(SlideShowCore, AFailedCallInTheCommandGivesZeroAndStopsIt)
{
    struct Case {
        int command;
        int pointerType;
        const char* failing;
        bool emptyObject;
        Calls commandCalls;
    };
    // The recorded calls end at the failing one; for example, a failing put_RGB means
    // put_PointerType(1) is never called.
    const Case cases[] = {
        {1, 0, "Next", false, {"Next"}},
        {2, 0, "Previous", false, {"Previous"}},
        {3, 1, "put_PointerType(5)", false, {"put_PointerType(5)"}},
        {3, 1, "put_PointerType(1)", false, {"put_PointerType(5)", "put_PointerType(1)"}},
        {4, 0, "EraseDrawing", false, {"EraseDrawing"}},
        {5, 2, "get_PointerColor", false, {"get_PointerColor"}},
        {5, 2, "get_PointerColor", true, {"get_PointerColor"}},
        {5, 2, "put_RGB(0x0000FF)", false, {"get_PointerColor", "put_RGB(0x0000FF)"}},
        {5, 2, "put_PointerType(1)", false, {"get_PointerColor", "put_RGB(0x0000FF)", "put_PointerType(1)"}},
        {6, 0, "Exit", false, {"Exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " failing " << c.failing);
        FakePresentation fake;
        (c.emptyObject ? fake.empty : fake.failing).insert(c.failing);
        EXPECT_EQ(slwshow::ControlSlideShow(fake, c.command, c.pointerType, 0x0000FF), 0);
        EXPECT_EQ(fake.calls, Then(c.commandCalls));
        EXPECT_EQ(fake.LiveReferences(), 0);
    }
}

TEST(SlideShowCore, VersionIsTheIntegerPartOfTheVersionText)
{
    struct Case {
        const wchar_t* text;
        int version;
    };
    // Per the rows, the value is truncated toward zero ("11.5" gives 11, "-3.7" gives -3), a
    // leading space is accepted, "12,5" stops at the comma, and text that is not a number or is
    // outside int ("1e99") gives 0.
    const Case cases[] = {{L"16.0", 16}, {L"15.0", 15}, {L"11.5", 11}, {L"", 0},     {L"x", 0},
                          {L" 14.0", 14}, {L"12,5", 12}, {L"1e99", 0}, {L"-3.7", -3}, {L"nan", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version);
        FakePresentation fake;
        fake.version = c.text;
        EXPECT_EQ(slwshow::GetOfficeVersion(fake), c.version);
        // Only the active object and its version are asked for, never the presentation.
        EXPECT_EQ(fake.calls, (Calls{"GetActiveObject", "get_Version"}));
        EXPECT_EQ(fake.LiveReferences(), 0);
        EXPECT_EQ(fake.uninitializeCount, 1);
    }

    FakePresentation failing;
    failing.failing.insert("get_Version");
    EXPECT_EQ(slwshow::GetOfficeVersion(failing), 0);
    EXPECT_EQ(failing.LiveReferences(), 0);

    FakePresentation none;
    none.running = false;
    EXPECT_EQ(slwshow::GetOfficeVersion(none), 0);
    EXPECT_EQ(none.uninitializeCount, 1);
}

TEST(SlideShowCore, TheVersionIgnoresTheUsersNumberFormat)
{
    // A locale with a decimal comma must not turn "16.5" into 16 by accident or "16,5" into 16.5.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = old ? old : "C";
    // If neither comma locale is installed, it falls back to "C" so the checks still run.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && !setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(slwshow::ParseVersionText(L"16.9"), 16);
    // The int range's edge: 2147483647.5 keeps 2147483647, while one past the maximum gives 0.
    EXPECT_EQ(slwshow::ParseVersionText(L"2147483647.5"), 2147483647);
    EXPECT_EQ(slwshow::ParseVersionText(L"2147483648"), 0);
    // Restores the saved locale so later tests see the number format they started with.
    setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
