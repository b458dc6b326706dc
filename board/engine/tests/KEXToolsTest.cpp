// The platform services base: inert rendering operations and the process-wide pointer's lifetime.
#include "board/engine/KEXTools.h"

#include <gtest/gtest.h>
#include <memory>

// The base class renders nothing. Each image creator returns false and leaves the placement map
// empty, and the rich-text calls give empty results. Only the document size is real state: it
// starts as "0" for both sides and is stored as the text it is given.
TEST(KEXToolsTest, BaseClassAnswersEveryRenderingOperationInertly)
{
    CKEXTools tools;
    KEXAttributeMap attributes{{L"x", L"1"}};
    KEXAttributeMap placement;
    EXPECT_FALSE(tools.createPolygonImage(L"/tmp/p.png", attributes, placement));
    EXPECT_TRUE(placement.empty());
    EXPECT_FALSE(tools.createEllipseImage(L"/tmp/e.png", attributes));
    EXPECT_FALSE(tools.createBGLineupImage(L"/tmp/l.png", attributes, {L"a.png"}));
    EXPECT_FALSE(tools.createBGImage(L"/tmp/b.png", attributes, placement));
    EXPECT_FALSE(tools.createBGRepeatedImage(L"/tmp/r.png", attributes));
    EXPECT_FALSE(tools.createBGPatternImage(L"/tmp/t.png", attributes, 1, L"squared-paper"));
    EXPECT_EQ(L"", tools.createRichText({attributes}));
    EXPECT_TRUE(tools.splitRichText(L"e1xydGYxfQ==").empty());
    EXPECT_EQ(L"", tools.getTimeStamp());
    EXPECT_EQ(L"0", tools.getDocumentWidth());
    EXPECT_EQ(L"0", tools.getDocumentHeight());
    // The size strings are stored without any numeric check, so a negative height reads back
    // unchanged.
    tools.setDocumentSize(L"1920", L"-1080");
    EXPECT_EQ(L"1920", tools.getDocumentWidth());
    EXPECT_EQ(L"-1080", tools.getDocumentHeight());
}

TEST(KEXToolsTest, ProcessWidePointerIsClearedWhenItsToolsGoAway)
{
    auto first = std::make_unique<CKEXTools>();
    auto second = std::make_unique<CKEXTools>();
    // Only the registered instance clears the global pointer when destroyed. Destroying any other
    // instance leaves the pointer alone, so the getter never returns a destroyed object in this
    // sequence.
    KEXSetTools(first.get());
    second.reset(); // not the registered one: the pointer stays
    EXPECT_EQ(first.get(), KEXGetTools());
    first.reset();
    EXPECT_EQ(nullptr, KEXGetTools());
}
