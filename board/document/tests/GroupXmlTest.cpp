// Group elements (turned groups, tidying, nesting bound), failures of the object model passing through the element
// readers and writers, and a write-read round trip of every kind.
#include "board/document/tests/ObjectXmlTestUtil.h"
#include "platform/base/FaultInjection.h"
#include "platform/codec/Base64.h"

#include <set>
#include <vector>

using namespace objxmltest;
using Gdiplus::PointF;

namespace {

// Stroke attributes exactly as the writer emits them for a black stroke of width 2 with empty dash
// and cap, shared by the input and the expected output.
const char* kStroke = R"( stroke-width="2.000000" stroke="#FF000000" stroke-dasharray="" stroke-linecap="")";

// Builds an unturned rectangle element from whole numbers. The size defaults to 10 by 10.
std::string Rect(int x, int y, int w = 10, int h = 10)
{
    return "<slw:rectangle x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" + kStroke +
           R"( fill="none" rectangle-type="rectangle"/>)";
}

std::string Group(const std::string& rotation, const std::string& children)
{
    // The angle text is used as given, so the tests can feed both "90" and "90.000000".
    return "<slw:g transform=\"rotate(" + rotation + ")\" infinity=\"0.000000\">" + children + "</slw:g>";
}

// The written form of a rectangle of stroke width 2 without rotation.
std::string WrittenRect(const std::string& x, const std::string& y, const std::string& indent)
{
    // Each written element starts on a new line at the given indent, with an explicit
    // rotate(0.000000) and fixed six-decimal sizes.
    return "\n" + indent + R"x(<slw:rectangle transform="rotate(0.000000)" infinity="0.000000" x=")x" + x + "\" y=\"" +
           y + R"(" width="10.000000" height="10.000000")" + kStroke + R"( fill="none" rectangle-type="rectangle"/>)";
}

CSLWGroup* GroupOf(std::initializer_list<CSLWGraphic*> children)
{
    // The caller owns the returned group. The frame and handles are refreshed after all members
    // are added, so the union covers all of them.
    auto* group = new CSLWGroup();
    for (CSLWGraphic* child : children)
        group->m_children.Add(child);
    group->UpdateFrame();
    group->UpdateHandles();
    return group;
}

void Turn(CSLWGraphic& object, int degrees)
{
    object.m_nPendingRotation = degrees;
    // The pivot is set to the object's own centre so the turn happens in place. The ASSERT returns
    // only from this helper, so a failure does not stop the calling test.
    object.m_ptPivot = object.m_ptCenter;
    ASSERT_TRUE(object.ApplyTransform(nullptr, nullptr, FALSE));
}

CSLWRectangle* Square10(float x, float y)
{
    auto* r = Shape<CSLWRectangle>({PointF(x, y), PointF(x + 10, y + 10)});
    // The stroke is changed after the shape is built, so the frame and handles are recomputed to
    // include the wider stroke.
    r->m_nStrokeWidth = 2;
    r->UpdateFrame();
    r->UpdateHandles();
    return r;
}

int Depth(const CSLWGraphic* g)
{
    const auto* group = dynamic_cast<const CSLWGroup*>(g);
    // An object that is not a group counts 0, and a group counts one more than its deepest member.
    // A group of plain rectangles therefore has depth 1.
    if (group == nullptr)
        return 0;
    int deepest = 0;
    for (const CSLWGraphic* child : group->m_children)
        deepest = std::max(deepest, Depth(child));
    return deepest + 1;
}

void CollectPictures(const CSLWGraphic* g, std::set<const CSLWImageData*>& out)
{
    // Gathers the picture data of every image in the tree. The set counts pictures shared by
    // several images only once.
    if (const auto* image = dynamic_cast<const CSLWImage*>(g); image != nullptr && image->m_pData != nullptr)
        out.insert(image->m_pData);
    if (const auto* group = dynamic_cast<const CSLWGroup*>(g))
        for (const CSLWGraphic* child : group->m_children)
            CollectPictures(child, out);
}

} // namespace

TEST(GroupXml, TurnedGroupReadTurnedAndWrittenUnturned)
{
    std::unique_ptr<CSLWGraphic> g;
    // A result of 0 means the element was read without any correction.
    ASSERT_EQ(ReadOne(Group("90.000000", "\n\t\t\t" + Rect(0, 0) + "\n\t\t\t" + Rect(20, 0) + "\n\t\t"), g), 0);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->m_nType, GRAPHIC_GROUP);
    auto& group = static_cast<CSLWGroup&>(*g);
    ASSERT_EQ(group.GetChildCount(), 2);
    EXPECT_EQ(group.m_nRotation, 90);
    // Framed unturned around (15, 5); each member is turned about that centre.
    {
        // Read unturned, the first square's centre (5,5) turns about (15,5) to (15,-5). Its points
        // stay an axis-aligned box of 10 around that centre, (10,-10)-(20,0), and the angle is
        // kept in m_nRotation.
        const CSLWGraphic& a = *group.GetChild(0);
        const CSLWGraphic& b = *group.GetChild(1);
        EXPECT_EQ(a.m_nRotation, 90);
        EXPECT_EQ(b.m_nRotation, 90);
        EXPECT_NEAR(a.m_points[0].X, 10, 1e-3);
        EXPECT_NEAR(a.m_points[0].Y, -10, 1e-3);
        EXPECT_NEAR(a.m_points[1].X, 20, 1e-3);
        EXPECT_NEAR(a.m_points[1].Y, 0, 1e-3);
        EXPECT_NEAR(b.m_points[0].X, 10, 1e-3);
        EXPECT_NEAR(b.m_points[0].Y, 10, 1e-3);
        EXPECT_NEAR(b.m_points[1].X, 20, 1e-3);
        EXPECT_NEAR(b.m_points[1].Y, 20, 1e-3);
        EXPECT_NEAR(b.m_ptCenter.X, 15, 1e-3);
        EXPECT_NEAR(b.m_ptCenter.Y, 15, 1e-3);
    }
    EXPECT_NEAR(group.m_ptCenter.X, 15, 1e-3);
    EXPECT_NEAR(group.m_ptCenter.Y, 5, 1e-3);

    // The clone is taken before writing so that, afterwards, the group can be compared with zero
    // tolerance. This shows writing left the turned members untouched.
    std::unique_ptr<CSLWGraphic> before(g->Clone());
    Folder folder;
    DocWriter writer(folder);
    EXPECT_EQ(writer.Write(g.get()), 0);
    // The writer emits the group's angle on the group element and its members in the group's
    // unturned axes: each member at rotation 0, back at (0,0) and (20,0).
    EXPECT_EQ(writer.Body(), "\n\t\t"
                             R"x(<slw:g transform="rotate(90.000000)" infinity="0.000000">)x" +
                                 WrittenRect("0.000000", "0.000000", "\t\t\t") +
                                 WrittenRect("20.000000", "0.000000", "\t\t\t") + "\n\t\t</slw:g>");
    // The group on the page is as it was.
    ExpectSameAsStored(*before, *g, 0.0f);
}

TEST(GroupXml, GroupsOfOneOrNoMemberAreTidied)
{
    Folder folder;
    // Only p.png exists on disk, so the image naming none.png cannot be read.
    WritePng(folder.data() / "images" / "p.png", 4, 4);
    const std::string missing = R"(<slw:image x="0" y="0" width="5" height="5" image=".\images\none.png"/>)";
    const std::string found = R"(<slw:image x="0" y="0" width="5" height="5" image=".\images\p.png"/>)";
    WriteContentFile(folder, Group("90", missing) + Group("90.000000", Rect(40, 0, 10, 20) + missing) + Group("0", "") +
                                 Group("0", "<slw:page/>" + Rect(0, 0)) +
                                 Group("0", Rect(0, 0) + "<unknown/>" + Rect(20, 20)) + Group("0", found + found));
    DocReader reader(folder);
    std::vector<std::unique_ptr<CSLWGraphic>> read(6);

    // Only an unreadable member: no object.
    EXPECT_EQ(reader.Read(0, read[0]), 1);
    EXPECT_EQ(read[0], nullptr);

    // One readable member: that member alone, turned by the group's angle about its own centre.
    EXPECT_EQ(reader.Read(1, read[1]), 1);
    ASSERT_NE(read[1], nullptr);
    EXPECT_EQ(read[1]->m_nType, GRAPHIC_RECTANGLE);
    EXPECT_EQ(read[1]->m_nRotation, 90);
    EXPECT_NEAR(read[1]->m_points[0].X, 40, 1e-3);
    EXPECT_NEAR(read[1]->m_points[1].Y, 20, 1e-3);

    EXPECT_EQ(reader.Read(2, read[2]), 1); // empty
    EXPECT_EQ(read[2], nullptr);
    EXPECT_EQ(reader.Read(3, read[3]), 1); // an element that is no object, and one member
    ASSERT_NE(read[3], nullptr);
    EXPECT_EQ(read[3]->m_nType, GRAPHIC_RECTANGLE);

    // Elements that are no objects are passed over without a correction.
    EXPECT_EQ(reader.Read(4, read[4]), 0);
    ASSERT_NE(read[4], nullptr);
    // The unknown element is dropped and the two rectangles stay in the group.
    EXPECT_EQ(static_cast<CSLWGroup&>(*read[4]).GetChildCount(), 2);

    EXPECT_EQ(reader.Read(5, read[5]), 0);
    ASSERT_NE(read[5], nullptr);
    const auto& pictures = static_cast<CSLWGroup&>(*read[5]);
    // Both images name the same file, so they end up sharing one picture data.
    EXPECT_EQ(static_cast<CSLWImage*>(pictures.GetChild(0))->m_pData,
              static_cast<CSLWImage*>(pictures.GetChild(1))->m_pData);
}

TEST(GroupXml, FailedMemberLeavesTheTurnedGroupAsItWas)
{
    std::unique_ptr<CSLWGroup> group(GroupOf({Square10(0, 0), Square10(20, 0), Square10(40, 0)}));
    Turn(*group, 90);
    // Three points: cannot be written.
    group->GetChild(1)->m_points.push_back(PointF(1, 1));
    group->GetChild(1)->m_committed.push_back(PointF(1, 1));
    std::unique_ptr<CSLWGraphic> before(group->Clone());

    Folder folder;
    DocWriter writer(folder);
    // The writer works in the group's unturned axes. When a member fails part-way, the call
    // reports XML_WRITE_FAILED, emits nothing, and must leave the rotation, the members and the
    // frame as they were before the call.
    EXPECT_EQ(writer.Write(group.get()), XML_WRITE_FAILED);
    EXPECT_EQ(writer.Body(), "");
    EXPECT_EQ(group->m_nRotation, 90);
    ExpectSameAsStored(*before, *group, 0.0f);
    EXPECT_TRUE(group->m_rcFrame.Equals(before->m_rcFrame));
}

TEST(GroupXml, NestingIsBounded)
{
    // Level k holds a rectangle and level k + 1; the innermost holds two rectangles.
    auto nested = [](int levels) {
        std::string open, close;
        // Each level adds a rectangle offset by its level, and the rectangle at (0,50) sits
        // innermost. A group's depth therefore equals the number of levels.
        for (int i = 0; i < levels; ++i) {
            open += "<slw:g>" + Rect(i, 0);
            close += "</slw:g>";
        }
        return open + Rect(0, 50) + close;
    };
    struct Case {
        int levels;
        int result;
        int depth;
    };
    // Reading exactly at the bound gives the full depth and no correction. One level more drops
    // the innermost group; its parent, now holding one rectangle, collapses into it, which leaves
    // kMaxXmlNesting - 1 levels and a result of 1.
    const Case cases[] = {
        {CSLWGroup::kMaxXmlNesting, 0, CSLWGroup::kMaxXmlNesting},
        // The group beyond the bound is skipped; the one holding it keeps its rectangle alone and becomes it.
        {CSLWGroup::kMaxXmlNesting + 1, 1, CSLWGroup::kMaxXmlNesting - 1},
        // Far deeper than any stack would take by recursion.
        {20000, 1, CSLWGroup::kMaxXmlNesting - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        std::unique_ptr<CSLWGraphic> g;
        EXPECT_EQ(ReadOne(nested(c.levels), g), c.result);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(Depth(g.get()), c.depth);
    }
    // A reader that gave up on a deep group reads the next one as before.
    std::unique_ptr<CSLWGraphic> g;
    // A fresh read of a shallow tree must give depth 3 and 0, so the bound must not leave state
    // behind.
    EXPECT_EQ(ReadOne(nested(3), g), 0);
    EXPECT_EQ(Depth(g.get()), 3);
}

TEST(GroupXml, ObjectModelFailuresPassThroughReadersCleanly)
{
    Folder folder;
    WritePng(folder.data() / "images" / "a.png", 5, 5);
    const std::string picture = R"(<slw:image x="0" y="0" width="5" height="5" image=".\images\a.png"/>)";
    const std::string text =
        R"(<slw:text x="0" y="0" width="50" height="20" bg-color="none" text=")" + Base64Encode("{\\rtf1}", 8) + "\"/>";
    // The picture file is referenced three times: inside the turned group, inside its nested
    // group, and as the second top-level element.
    WriteContentFile(folder, Group("30", picture + text + Group("0", picture + Rect(5, 5))) + picture);

    bool completed = false;
    // Each pass arms the xml-dom fault with a larger count. The loop stops at the first pass whose
    // read completes, and 1000 is the cap.
    for (int calls = 0; calls < 1000 && !completed; ++calls) {
        SCOPED_TRACE(calls);
        DocReader reader(folder);
        ASSERT_EQ(reader.elements.size(), 2u);
        std::unique_ptr<CSLWGraphic> group;
        try {
            platform::fault::ScopedFault fault("xml-dom", calls);
            const int r = reader.Read(0, group);
            completed = true;
            EXPECT_EQ(r, 0);
            EXPECT_NE(group, nullptr);
        } catch (const MSXML2::CComError&) {
            EXPECT_EQ(group, nullptr);
        }
        // Whatever died with the failed read is no longer offered for sharing.
        std::unique_ptr<CSLWGraphic> after;
        EXPECT_EQ(reader.Read(1, after), 0);
        ASSERT_NE(after, nullptr);
        std::set<const CSLWImageData*> alive;
        CollectPictures(group.get(), alive);
        CollectPictures(after.get(), alive);
        // Every picture the reader still offers for sharing must be held by an object that
        // survived. This is why the group's pictures and the lone picture are gathered first.
        for (const CImageFileInfo& info : reader.xml.m_imageFiles)
            EXPECT_EQ(alive.count(info.m_pData), 1u);
        // After a full read, the group's two images and the lone image share the one picture,
        // giving a count of 3. After a failed read, only the lone image holds it.
        EXPECT_EQ(static_cast<CSLWImage&>(*after).m_pData->m_nRefCount, completed ? 3 : 1);
    }
    EXPECT_TRUE(completed);
}

TEST(GroupXml, ObjectModelFailuresPassThroughWritersCleanly)
{
    std::unique_ptr<CSLWGroup> group(GroupOf({Square10(0, 0), Square10(20, 0)}));
    Turn(*group, 45);
    std::unique_ptr<CSLWGraphic> before(group->Clone());
    bool completed = false;
    // A write that fails at any point must leave the group turned by 45 exactly as the clone
    // recorded it.
    for (int calls = 0; calls < 1000 && !completed; ++calls) {
        SCOPED_TRACE(calls);
        Folder folder;
        DocWriter writer(folder);
        try {
            platform::fault::ScopedFault fault("xml-dom", calls);
            EXPECT_EQ(writer.Write(group.get()), 0);
            completed = true;
        } catch (const MSXML2::CComError&) {
        }
        ExpectSameAsStored(*before, *group, 0.0f);
    }
    EXPECT_TRUE(completed);
}

TEST(ObjectXmlRoundTrip, EveryKindComesBackAsWritten)
{
    // The screen resolution is pinned so that text sizes come back the same on every machine.
    ScreenDpi dpi(96);
    std::vector<std::unique_ptr<CSLWGraphic>> objects;

    auto* stroke = Shape<CSLWBezierPath>({PointF(10.5f, 20.25f), PointF(30, 40), PointF(-5.125f, 7)});
    stroke->m_nRotation = 45;
    stroke->m_nStrokeWidth = 3;
    stroke->m_clrStroke = 0x80FFFF00;
    stroke->m_strDashArray = L"4,2";
    stroke->m_strLineCap = L"round";
    stroke->m_strStartShape = L"arrow";
    stroke->m_strEndShape = L"dot";
    objects.emplace_back(stroke);

    auto* line = Shape<CSLWLine>({PointF(1, 2), PointF(300, -4)});
    line->m_nRotation = 350;
    line->m_clrStroke = 0;
    objects.emplace_back(line);

    auto* circle = Shape<CSLWCircle>({PointF(0, 0), PointF(20, 20)});
    circle->m_bRegular = 1;
    circle->m_clrStroke = circle->m_clrFill = 0xFF0078FF;
    objects.emplace_back(circle);

    auto* ellipse = Shape<CSLWCircle>({PointF(0, 0), PointF(20, 10)});
    objects.emplace_back(ellipse);

    auto* square = Shape<CSLWRectangle>({PointF(5, 5), PointF(15, 15)});
    square->m_bRegular = 1;
    square->m_nRotation = 10;
    objects.emplace_back(square);

    auto* triangle = Shape<CSLWTriangle>({PointF(0, 20), PointF(10, 0)});
    triangle->m_nTriangleType = 1;
    // An extreme stroke width checks that large values survive the round trip.
    triangle->m_nStrokeWidth = 1000;
    objects.emplace_back(triangle);

    CDIB dib;
    FillPicture(dib, 6, 3);
    auto* image = Shape<CSLWImage>({PointF(100, 100), PointF(160, 130)});
    ASSERT_TRUE(image->SetPicture(dib));
    objects.emplace_back(image);
    // The clone shares the picture data with the original, and so does the third image placed in
    // the outer group.
    objects.emplace_back(image->Clone()); // shares the picture

    auto* text = Shape<CSLWText>({PointF(0, 0), PointF(100, 40)});
    std::string rtf = R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}\f0\fs18 Hello \u233?\par})";
    // The length includes the terminating null of the string.
    ASSERT_EQ(text->SetRtfText(reinterpret_cast<BYTE*>(rtf.data()), static_cast<UINT>(rtf.size() + 1), TRUE, nullptr),
              0);
    text->m_clrFill = 0xFFFFFFE0;
    objects.emplace_back(text);

    auto* video = new CSLWNonSupport(GRAPHIC_VIDEO);
    video->m_points = {PointF(0, 0), PointF(10, 10)};
    video->m_strLink = L"film.wmv";
    objects.emplace_back(video);

    auto* link = new CSLWNonSupport(GRAPHIC_LINK);
    link->m_points = {PointF(0, 0), PointF(10, 10)};
    // A link holding & and quotes checks that attribute text is escaped on writing and restored on
    // reading.
    link->m_strLink = L"http://example.invalid/?a=1&b=\"2\"";
    link->m_strText = L"caption";
    link->m_strImage = L"thumb.png";
    link->m_clrFill = link->m_clrStroke = 0xFF12B489;
    objects.emplace_back(link);

    CSLWGroup* inner = GroupOf({Square10(300, 300), Shape<CSLWLine>({PointF(300, 330), PointF(340, 330)})});
    Turn(*inner, 20);
    CSLWGroup* outer = GroupOf({inner, Square10(200, 300), image->Clone()});
    Turn(*outer, 30);
    objects.emplace_back(outer);

    Folder folder;
    {
        DocWriter writer(folder);
        for (auto& object : objects) {
            // The flag is set on every object before writing, and the read-back objects must show
            // 0.
            object->m_bInfinite = 1;
            ASSERT_EQ(writer.Write(object.get()), 0) << object->m_nType;
        }
        ASSERT_EQ(writer.Save(), 0);
    }
    // One picture file for the three objects sharing it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.data() / "images"), fs::directory_iterator()), 1);

    DocReader reader(folder);
    ASSERT_EQ(reader.elements.size(), objects.size());
    std::vector<std::unique_ptr<CSLWGraphic>> back(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        // Either 0 or a corrected read, 1, is accepted. The content must still match within 2e-3.
        ASSERT_GE(reader.Read(i, back[i]), 0);
        ASSERT_NE(back[i], nullptr);
        EXPECT_EQ(back[i]->m_bInfinite, 0);
        ExpectSameAsStored(*objects[i], *back[i], 2e-3f);
    }
    // Index 6 is the image and index 7 its clone, in the order the objects were added. After
    // reading they again share one picture held by three images.
    const auto* picture = static_cast<CSLWImage*>(back[6].get());
    EXPECT_EQ(picture->m_pData, static_cast<CSLWImage*>(back[7].get())->m_pData);
    EXPECT_EQ(picture->m_pData->m_nRefCount, 3);
}
