// Graphic snapshots: sizes, write-read round trips of the vector kinds and groups, and hostile records.
#include "board/document/GraphicSnapshot.h"
#include "board/document/SLWBezierPath.h"
#include "board/document/SLWCircle.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWLine.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWRectangle.h"
#include "board/document/SLWText.h"
#include "board/document/SLWTriangle.h"
#include "board/document/tests/ObjectTestUtil.h"
#include "board/services/DIB.h"
#include "platform/gdi/Gdiplus.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

using Gdiplus::PointF;
using slwtest::Shape;

namespace {

typedef std::unique_ptr<CSLWGraphic> Owned;

// BuildSnapshot(TRUE) keeps a buffer on the graphic. The bytes are copied and the buffer freed, so
// the returned vector outlives it and the graphic holds no snapshot afterwards.
std::vector<BYTE> SnapshotOf(CSLWGraphic& g)
{
    const int size = g.BuildSnapshot(TRUE);
    const BYTE* buf = g.GetSnapshotBuffer();
    std::vector<BYTE> out(buf, buf + size);
    g.FreeSnapshot();
    return out;
}

// CreateFromSnapshot takes an int length, and a refused record yields null, which the tests
// compare against.
Owned Read(const std::vector<BYTE>& bytes)
{
    return Owned(CSLWGraphic::CreateFromSnapshot(bytes.data(), static_cast<int>(bytes.size())));
}

// Writes a 32-bit value little-endian at a byte offset, whatever the host order, so a test can
// overwrite one field of a written snapshot. Negative values go through two's complement.
void PutInt(std::vector<BYTE>& b, size_t at, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(u >> (8 * i));
}

void AppendInt(std::vector<BYTE>& b, int32_t v)
{
    b.resize(b.size() + 4);
    PutInt(b, b.size() - 4, v);
}

// Points step 3.5 in x along a sine in y. Committed points are copied from the points so that both
// lists are written, and the frame and handles are computed before any snapshot is taken.
CSLWBezierPath* Polyline(int points, float x0 = 0)
{
    CSLWBezierPath* path = new CSLWBezierPath();
    for (int i = 0; i < points; ++i)
        path->m_points.emplace_back(x0 + i * 3.5f, std::sin(i * 0.1f) * 40.0f);
    path->m_committed = path->m_points;
    path->m_bFinished = 1;
    path->UpdateFrame();
    path->UpdateHandles();
    return path;
}

// A group nested `depth` levels deep around one polyline.
CSLWGraphic* Nested(int depth)
{
    // Each pass wraps the previous object in a new group, so the outermost group owns the whole
    // chain, with the polyline at the bottom.
    CSLWGraphic* inner = Polyline(3);
    for (int i = 0; i < depth; ++i) {
        CSLWGroup* g = new CSLWGroup();
        g->m_children.Add(inner);
        g->UpdateFrame();
        inner = g;
    }
    return inner;
}

// Compares only the fields a snapshot carries; strings and the grabbed handle are checked
// separately because they do not travel.
void ExpectSameBase(const CSLWGraphic& a, const CSLWGraphic& b)
{
    EXPECT_EQ(a.m_nId, b.m_nId);
    EXPECT_EQ(a.m_nType, b.m_nType);
    EXPECT_EQ(a.m_clrStroke, b.m_clrStroke);
    EXPECT_EQ(a.m_nStrokeWidth, b.m_nStrokeWidth);
    EXPECT_EQ(a.m_clrFill, b.m_clrFill);
    EXPECT_EQ(a.m_points, b.m_points);
    EXPECT_EQ(a.m_committed, b.m_committed);
    EXPECT_EQ(a.m_fScaleX, b.m_fScaleX);
    EXPECT_EQ(a.m_fScaleY, b.m_fScaleY);
    EXPECT_EQ(a.m_nRotation, b.m_nRotation);
    EXPECT_EQ(a.m_ptOffset, b.m_ptOffset);
    EXPECT_TRUE(a.m_rcFrame.Equals(b.m_rcFrame));
    EXPECT_EQ(a.m_handles[HANDLE_ROTATE], b.m_handles[HANDLE_ROTATE]);
}

TEST(SnapshotSize, PartsAddUpAsWritten)
{
    Owned path(Polyline(3));
    int p = 0, c = 0;
    // A 3-point path writes a 56-byte fixed part plus 3 × 8 point bytes and 3 × 8 committed bytes:
    // 56 + 24 + 24 = 104.
    EXPECT_EQ(path->GetSnapshotSize(&p, &c), 104);
    EXPECT_EQ(p, 24);
    EXPECT_EQ(c, 24);
    // The path adds a 4-byte extra part, giving 108. Building with FALSE returns the size without
    // keeping a buffer; TRUE keeps one.
    EXPECT_EQ(path->BuildSnapshot(FALSE), 108);
    EXPECT_EQ(path->GetSnapshotBuffer(), nullptr);
    EXPECT_EQ(path->BuildSnapshot(TRUE), 108);
    EXPECT_NE(path->GetSnapshotBuffer(), nullptr);

    Owned line(Shape<CSLWLine>({PointF(0, 0), PointF(5, 5)}));
    // A line has no extra part: 56 plus two points in each list.
    EXPECT_EQ(line->BuildSnapshot(FALSE), 56 + 16 + 16);

    std::unique_ptr<CSLWGroup> group(new CSLWGroup());
    group->m_children.Add(Polyline(3));
    group->m_children.Add(Polyline(3, 50));
    // A group writes no points: 56, a 4-byte child count at offset 56, then a 4-byte size and the
    // snapshot for each child, so 56 + 4 + 2 × (4 + 108) = 284.
    EXPECT_EQ(group->BuildSnapshot(TRUE), 284);
    const std::vector<BYTE> bytes(group->GetSnapshotBuffer(), group->GetSnapshotBuffer() + 284);
    EXPECT_EQ(bytes[56], 2);   // two children
    EXPECT_EQ(bytes[60], 108); // the first child's size
}

TEST(SnapshotRoundTrip, EveryVectorKindReadsBackAsWritten)
{
    std::vector<Owned> objects;
    objects.emplace_back(Polyline(7));
    objects.emplace_back(Shape<CSLWLine>({PointF(1, 2), PointF(30, 40)}, 3));
    auto* circle = Shape<CSLWCircle>({PointF(0, 0), PointF(30, 30)}, 2);
    circle->m_nType = GRAPHIC_CIRCLE;
    circle->m_bRegular = 1;
    objects.emplace_back(circle);
    auto* square = Shape<CSLWRectangle>({PointF(5, 5), PointF(25, 25)});
    square->m_nType = GRAPHIC_SQUARE;
    square->m_bRegular = 1;
    square->m_clrFill = 0x80FF0000;
    objects.emplace_back(square);
    auto* tri = Shape<CSLWTriangle>({PointF(0, 40), PointF(40, 0)}, 4);
    tri->m_nTriangleType = 1;
    objects.emplace_back(tri);
    auto* link = new CSLWNonSupport(GRAPHIC_LINK);
    link->m_points = link->m_committed = {PointF(0, 0), PointF(10, 10)};
    link->m_strLink = L"notes.pdf";
    objects.emplace_back(link);

    int id = 100;
    for (Owned& g : objects) {
        SCOPED_TRACE(g->m_nType);
        g->m_nId = ++id;
        g->m_clrStroke = 0xFF336699;
        g->m_nRotation = 33;
        g->m_fScaleX = 1.25f;
        g->m_ptOffset = PointF(4, -2);
        // The transform fields are set first, then points, frame and handles are recomputed so the
        // written object is consistent with them.
        g->RecomputePoints();
        g->UpdateFrame();
        g->UpdateHandles();
        g->m_strDashArray = L"2,2";
        g->m_nGrabbedHandle = 4;
        Owned back = Read(SnapshotOf(*g));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(typeid(*back), typeid(*g));
        ExpectSameBase(*back, *g);
        EXPECT_TRUE(back->m_strDashArray.IsEmpty()); // strings are not carried
        if (auto* placeholder = dynamic_cast<CSLWNonSupport*>(back.get())) {
            EXPECT_TRUE(placeholder->m_strLink.IsEmpty());
        }
        EXPECT_EQ(back->m_nGrabbedHandle, HANDLE_NONE);
    }
    // Type-specific fields survive beside the base: the path's finished flag, the circle's regular
    // flag and the triangle type.
    EXPECT_EQ(static_cast<CSLWBezierPath*>(Read(SnapshotOf(*objects[0])).get())->m_bFinished, 1);
    Owned c = Read(SnapshotOf(*objects[2]));
    EXPECT_EQ(static_cast<CSLWCircle*>(c.get())->m_bRegular, 1);
    Owned t = Read(SnapshotOf(*objects[4]));
    EXPECT_EQ(static_cast<CSLWTriangle*>(t.get())->m_nTriangleType, 1);
}

TEST(SnapshotRoundTrip, LongStrokesAndNestedGroupsComeBack)
{
    // A stroke far beyond 1,250 points: what Copy writes, Paste must read.
    for (int points : {1250, 1251, 5000}) {
        SCOPED_TRACE(points);
        Owned path(Polyline(points));
        Owned back = Read(SnapshotOf(*path));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_points.size(), static_cast<size_t>(points));
        EXPECT_EQ(back->m_points, path->m_points);
    }

    std::unique_ptr<CSLWGroup> outer(new CSLWGroup());
    outer->m_nId = 9;
    outer->m_children.Add(Polyline(5000));
    CSLWGroup* inner = new CSLWGroup();
    inner->m_children.Add(Shape<CSLWRectangle>({PointF(100, 100), PointF(140, 120)}));
    inner->m_children.Add(Shape<CSLWCircle>({PointF(150, 100), PointF(170, 120)}));
    inner->UpdateFrame();
    outer->m_children.Add(inner);
    outer->UpdateFrame();
    outer->m_nPendingRotation = 90; // turned as the user turns it
    // The pending rotation is applied through ApplyTransform before writing, so the snapshot holds
    // an already-turned group whose nested group carries the same 90-degree rotation.
    ASSERT_TRUE(outer->ApplyTransform(nullptr, nullptr, FALSE));
    Owned back = Read(SnapshotOf(*outer));
    ASSERT_NE(back, nullptr);
    auto* g = static_cast<CSLWGroup*>(back.get());
    ASSERT_EQ(g->GetChildCount(), 2);
    EXPECT_EQ(g->GetChild(0)->m_points.size(), 5000u);
    ASSERT_EQ(g->GetChild(1)->m_nType, GRAPHIC_GROUP);
    EXPECT_EQ(static_cast<CSLWGroup*>(g->GetChild(1))->GetChildCount(), 2);
    EXPECT_EQ(g->m_nId, 9);
    EXPECT_EQ(g->m_nRotation, 90);
    EXPECT_EQ(g->GetChild(1)->m_nRotation, 90);
    // The frame is rebuilt from the members in the group's own axes: it is the one the group had.
    slwtest::ExpectRect(g->m_rcUnion, outer->m_rcUnion.X, outer->m_rcUnion.Y, outer->m_rcUnion.Width,
                        outer->m_rcUnion.Height, 1e-2f);
    slwtest::ExpectPoint(g->m_ptCenter, outer->m_ptCenter.X, outer->m_ptCenter.Y, 1e-2f);
}

TEST(SnapshotRead, PointCountRules)
{
    Owned path(Polyline(1250));
    std::vector<BYTE> bytes = SnapshotOf(*path);
    // The point-byte count sits at offset 20; its low two bytes hold 1250 × 8 = 10000.
    ASSERT_EQ(bytes[20] | bytes[21] << 8, 10000);
    EXPECT_NE(Read(bytes), nullptr); // 10000 point bytes
    Owned longer(Polyline(1251));
    EXPECT_NE(Read(SnapshotOf(*longer)), nullptr); // 10008: accepted, as the writer makes it

    // A non-group needs points; a group has none.
    Owned empty(new CSLWRectangle());
    // A non-group with no points is refused, while an empty group reads back.
    EXPECT_EQ(Read(SnapshotOf(*empty)), nullptr);
    Owned group(new CSLWGroup());
    Owned back = Read(SnapshotOf(*group));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nType, GRAPHIC_GROUP);
}

TEST(SnapshotRead, UnknownTypesGiveNoObject)
{
    Owned path(Polyline(3));
    std::vector<BYTE> bytes = SnapshotOf(*path);
    // Overwrites the type field at offset 4 with values that name no readable kind; each one gives
    // null.
    for (int type : {0, 9, 10, 13, 21, -1}) {
        PutInt(bytes, 4, type);
        EXPECT_EQ(Read(bytes), nullptr) << type;
    }
    // Null data, and a zero or negative length, are refused before anything is read.
    EXPECT_EQ(CSLWGraphic::CreateFromSnapshot(nullptr, 108), nullptr);
    EXPECT_EQ(CSLWGraphic::CreateFromSnapshot(bytes.data(), 0), nullptr);
    EXPECT_EQ(CSLWGraphic::CreateFromSnapshot(bytes.data(), -5), nullptr);
}

TEST(SnapshotRead, TruncatedSnapshotsAreRefused)
{
    Owned path(Polyline(3));
    const std::vector<BYTE> bytes = SnapshotOf(*path);
    ASSERT_EQ(bytes.size(), 108u);
    // Every proper prefix is tried. At 104 bytes the base is whole and the extra part is left
    // unread, so only that length yields an object.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + n);
        Owned back = Read(cut);
        // Only a whole base part without the extra part is an object (the extra part is then not read).
        EXPECT_EQ(back != nullptr, n == 104) << n;
    }
    std::unique_ptr<CSLWGroup> group(new CSLWGroup());
    group->m_children.Add(Polyline(3));
    const std::vector<BYTE> gbytes = SnapshotOf(*group);
    // Offset 56 starts the group's child count, so every prefix from 57 bytes up cuts a count, a
    // size or a child and is refused.
    for (size_t n = 57; n < gbytes.size(); ++n)
        EXPECT_EQ(Read(std::vector<BYTE>(gbytes.begin(), gbytes.begin() + n)), nullptr) << n;
}

TEST(SnapshotRead, HostileCountsAreRefused)
{
    Owned path(Polyline(3));
    const std::vector<BYTE> good = SnapshotOf(*path);
    struct Case {
        const char* name;
        size_t at;
        int32_t value;
    };
    // For a 3-point path the points occupy 24..47, so the scale lands at 48, the rotation at 56
    // and the committed byte count at 24 + 24 + 28 = 76. 20 bytes is not a whole number of 8-byte
    // points. 0x7FC00000 and 0x7F800000 are the IEEE float bit patterns for NaN and infinity.
    const Case cases[] = {
        {"point bytes past the end", 20, 0x7FFFFFF8},
        {"negative point bytes", 20, -8},
        {"point bytes not whole points", 20, 20},
        {"committed bytes past the end", 24 + 24 + 28, 4000},
        {"negative committed bytes", 24 + 24 + 28, -24},
        {"negative stroke width", 12, -3},
        {"absurd stroke width", 12, 1 << 30},
        {"point x not a number", 24, 0x7FC00000},
        {"scale infinite", 48, 0x7F800000},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bad = good;
        PutInt(bad, c.at, c.value);
        EXPECT_EQ(Read(bad), nullptr) << c.name;
    }
    std::vector<BYTE> trailing = good;
    AppendInt(trailing, 0);
    // A lone snapshot must be consumed exactly: one extra int makes it unreadable, unlike a
    // clipboard record, which tolerates padding.
    EXPECT_EQ(Read(trailing), nullptr) << "bytes left over";
    std::vector<BYTE> turned = good;
    PutInt(turned, 56, -7200 - 30); // a rotation far outside a turn still reads as an angle
    Owned back = Read(turned);
    ASSERT_NE(back, nullptr);
    // -7200 - 30 = -7230, and -7230 + 21 × 360 = 330.
    EXPECT_EQ(back->m_nRotation, 330);
}

TEST(SnapshotRead, HostileGroupsAreRefused)
{
    std::unique_ptr<CSLWGroup> group(new CSLWGroup());
    group->m_children.Add(Polyline(3));
    group->m_children.Add(Polyline(3, 40));
    const std::vector<BYTE> good = SnapshotOf(*group);
    ASSERT_EQ(good.size(), 284u);
    const struct {
        const char* name;
        size_t at;
        int32_t value;
    } cases[] = {
        {"negative child count", 56, -1},
        {"more children than bytes", 56, 1000000},
        {"child size past the end", 60, 4000},
        {"negative child size", 60, -108},
        {"child size short of its snapshot", 60, 100},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bad = good;
        PutInt(bad, c.at, c.value);
        EXPECT_EQ(Read(bad), nullptr) << c.name;
    }
    // A child that is no object is left out; the group stands.
    std::vector<BYTE> unknownChild = good;
    // The first child's snapshot starts at 64, after the count at 56 and its size at 60, so 64 + 4
    // is that child's type field.
    PutInt(unknownChild, 64 + 4, 9);
    Owned back = Read(unknownChild);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<CSLWGroup*>(back.get())->GetChildCount(), 1);
}

TEST(SnapshotRead, NestingIsBounded)
{
    Owned shallow(Nested(40));
    Owned back = Read(SnapshotOf(*shallow));
    ASSERT_NE(back, nullptr);
    int depth = 0;
    // Depth is counted by following the first child until the object is no longer a group.
    for (CSLWGraphic* g = back.get(); g->m_nType == GRAPHIC_GROUP; g = static_cast<CSLWGroup*>(g)->GetChild(0))
        ++depth;
    EXPECT_EQ(depth, 40);

    Owned deep(Nested(200));
    // 200 levels are refused while 40 are read. The next line shows that the refusal leaves
    // nothing behind to block a later read.
    EXPECT_EQ(Read(SnapshotOf(*deep)), nullptr);
    // The refusal is per record: the next one reads again.
    EXPECT_NE(Read(SnapshotOf(*shallow)), nullptr);
}

CSLWImage* PictureOf(int w, int h)
{
    // A 32-bit picture whose pixels all have the 0x80 alpha bit set and otherwise differ by a step
    // of 77, so a pixel-for-pixel compare can catch reordering.
    CDIB dib;
    dib.Create(w, h, 32);
    DWORD* px = reinterpret_cast<DWORD*>(dib.m_pBits);
    for (int i = 0; i < w * h; ++i)
        px[i] = 0x80000000u | static_cast<DWORD>(i * 77);
    CSLWImage* image = new CSLWImage();
    image->m_points = image->m_committed = {PointF(10, 10), PointF(10.0f + w, 10.0f + h)};
    image->SetPicture(dib);
    image->UpdateFrame();
    return image;
}

TEST(SnapshotPicture, PixelsTravelWithThePicture)
{
    std::unique_ptr<CSLWImage> image(PictureOf(3, 2));
    const std::vector<BYTE> bytes = SnapshotOf(*image);
    // Two points in each list (16 + 16), then a 16-byte header holding byte count, width, height
    // and bits per pixel at block, +4, +8 and +12, then 3 × 2 × 4 = 24 pixel bytes.
    ASSERT_EQ(bytes.size(), 56u + 16 + 16 + 16 + 24);
    Owned back = Read(bytes);
    ASSERT_NE(back, nullptr);
    auto* copy = static_cast<CSLWImage*>(back.get());
    ASSERT_NE(copy->m_pData, nullptr);
    // The pasted picture gets its own pixel data, held once, rather than sharing the source's.
    EXPECT_NE(copy->m_pData, image->m_pData);
    EXPECT_EQ(copy->m_pData->m_nRefCount, 1);
    EXPECT_EQ(copy->m_bAlpha, 1);
    ASSERT_EQ(copy->m_pData->m_pDib->m_nWidth, 3);
    ASSERT_EQ(copy->m_pData->m_pDib->m_nHeight, 2);
    EXPECT_EQ(std::memcmp(copy->m_pData->m_pDib->m_pBits, image->m_pData->m_pDib->m_pBits, 24), 0);

    // A picture object without pixels writes a block of one zero count and reads back without data.
    CSLWImage empty;
    empty.m_points = empty.m_committed = {PointF(0, 0), PointF(5, 5)};
    const std::vector<BYTE> none = SnapshotOf(empty);
    // With no pixels, only a zero byte count follows the base.
    ASSERT_EQ(none.size(), 56u + 16 + 16 + 4);
    Owned blank = Read(none);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(static_cast<CSLWImage*>(blank.get())->m_pData, nullptr);
}

TEST(SnapshotPicture, PixelCountsMustMatchTheSize)
{
    std::unique_ptr<CSLWImage> image(PictureOf(3, 2));
    const std::vector<BYTE> good = SnapshotOf(*image);
    const size_t block = 56 + 16 + 16;
    const struct {
        const char* name;
        size_t at;
        int32_t value;
    } cases[] = {
        {"pixel bytes not width x height x 4", block, 20},
        {"pixel bytes past the end", block, 24 + 4000},
        {"negative pixel bytes", block, -24},
        {"negative width", block + 4, -3},
        {"zero height", block + 8, 0},
        {"24 bits per pixel", block + 12, 24},
        {"width and height overflowing", block + 4, 0x40000000},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bad = good;
        PutInt(bad, c.at, c.value);
        EXPECT_EQ(Read(bad), nullptr) << c.name;
    }
}

Gdiplus::Bitmap* RenderedBitmap(int w, int h)
{
    auto* bitmap = new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap->SetPixel(x, y, Gdiplus::Color(static_cast<Gdiplus::ARGB>(0xFF000000u | (y << 8) | x)));
    return bitmap;
}

CSLWText* TextOf(const char* rtf, bool rendered)
{
    CSLWText* text = new CSLWText();
    text->m_points = text->m_committed = {PointF(0, 0), PointF(120, 40)};
    // The RTF is passed without its terminating zero, so the stored length is the character count.
    std::vector<BYTE> bytes(rtf, rtf + std::strlen(rtf));
    text->SetRtfText(bytes.data(), static_cast<UINT>(bytes.size()), TRUE, nullptr);
    // Fractional line rectangles, one with a negative x, show the truncation toward zero on the
    // way through.
    const std::vector<Gdiplus::RectF> lines = {Gdiplus::RectF(10.7f, 3.2f, 100.9f, 20.5f),
                                               Gdiplus::RectF(-3.5f, 2.0f, 40.0f, 18.0f)};
    if (rendered)
        text->SetRenderedBitmap(RenderedBitmap(5, 4), &lines, FALSE);
    else
        text->m_lines = lines;
    text->UpdateFrame();
    return text;
}

TEST(SnapshotText, TextRenderingAndLinesTravel)
{
    std::unique_ptr<CSLWText> text(TextOf("{\\rtf1 Hi}", true));
    const std::vector<BYTE> bytes = SnapshotOf(*text);
    // Base, then R + 8 + (8 + M) + 4 + 16 L.
    ASSERT_EQ(bytes.size(), 56u + 16 + 16 + 10 + 8 + 8 + 80 + 4 + 32);
    Owned back = Read(bytes);
    ASSERT_NE(back, nullptr);
    auto* copy = static_cast<CSLWText*>(back.get());
    ASSERT_EQ(copy->GetRtfLength(), 10);
    EXPECT_EQ(std::memcmp(copy->GetRtfData(), "{\\rtf1 Hi}", 10), 0);
    ASSERT_NE(copy->GetRenderedBitmap(), nullptr);
    EXPECT_EQ(copy->GetRenderedBitmap()->GetWidth(), 5u);
    EXPECT_EQ(copy->GetRenderedBitmap()->GetHeight(), 4u);
    Gdiplus::Color c;
    copy->GetRenderedBitmap()->GetPixel(3, 2, &c);
    EXPECT_EQ(c.GetValue(), 0xFF000203u);
    // Line rectangles go as whole numbers, truncated towards zero.
    ASSERT_EQ(copy->m_lines.size(), 2u);
    EXPECT_TRUE(copy->m_lines[0].Equals(Gdiplus::RectF(10, 3, 100, 20)));
    EXPECT_TRUE(copy->m_lines[1].Equals(Gdiplus::RectF(-3, 2, 40, 18)));

    std::unique_ptr<CSLWText> plain(TextOf("{\\rtf1 x}", false));
    const std::vector<BYTE> small = SnapshotOf(*plain);
    // Without a bitmap, only a zero byte count follows the 9 RTF bytes.
    ASSERT_EQ(small.size(), 56u + 16 + 16 + 9 + 8 + 4 + 32);
    Owned plainBack = Read(small);
    ASSERT_NE(plainBack, nullptr);
    EXPECT_EQ(static_cast<CSLWText*>(plainBack.get())->GetRenderedBitmap(), nullptr);
}

TEST(SnapshotText, CountsMustAddUp)
{
    std::unique_ptr<CSLWText> text(TextOf("{\\rtf1 Hi}", true));
    const std::vector<BYTE> good = SnapshotOf(*text);
    const size_t block = 56 + 16 + 16;
    // The RTF size field sits at block and its 10 bytes follow, so the bitmap count is at block +
    // 14. Width and height follow at +4 and +8, and the line count comes 12 + 80 bytes later.
    const size_t bitmap = block + 4 + 10;
    const size_t lines = bitmap + 12 + 80;
    const struct {
        const char* name;
        size_t at;
        int32_t value;
    } cases[] = {
        {"negative RTF size", block, -1},
        {"RTF size past the end", block, 100000},
        {"bitmap bytes not 4 x width x height", bitmap, 76},
        {"negative bitmap bytes", bitmap, -80},
        {"bitmap bytes past the end", bitmap, 4 * 5 * 4000},
        {"negative bitmap width", bitmap + 4, -5},
        {"more lines than bytes", lines, 3},
        {"negative line count", lines, -1},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bad = good;
        PutInt(bad, c.at, c.value);
        EXPECT_EQ(Read(bad), nullptr) << c.name;
    }
}

TEST(ClipboardRecord, ObjectsTravelInSelectionOrder)
{
    Owned a(Polyline(4));
    a->m_nId = 7;
    std::unique_ptr<CSLWGroup> b(new CSLWGroup());
    b->m_nId = 8;
    b->m_children.Add(Polyline(3));
    // A null entry is skipped, so the record counts 2 objects. Building the record leaves no
    // snapshot buffer on the objects.
    const std::vector<BYTE> record = BuildObjectClipboardRecord({a.get(), nullptr, b.get()});
    EXPECT_EQ(a->GetSnapshotBuffer(), nullptr);
    // A 4-byte count, then each object's 4-byte size and snapshot. The 4-point path is 56 + 32 +
    // 32 + 4 = 124 and the group 56 + 4 + 4 + 108 = 172, so 4 + 128 + 176 = 308.
    ASSERT_EQ(record.size(), 4u + 4 + 4 + 56 + 32 + 32 + 4 + 56 + 4 + 4 + 108);
    EXPECT_EQ(record[0], 2);

    std::vector<CSLWGraphic*> pasted;
    ASSERT_TRUE(ReadObjectClipboardRecord(record.data(), record.size(), pasted));
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->m_nId, 7);
    EXPECT_EQ(pasted[1]->m_nId, 8);
    for (CSLWGraphic* g : pasted)
        delete g;

    // An empty selection gives an empty record, not a zero count.
    EXPECT_TRUE(BuildObjectClipboardRecord({}).empty());
}

TEST(ClipboardRecord, BrokenFramingPastesNothing)
{
    Owned a(Polyline(4));
    Owned b(Polyline(5));
    const std::vector<BYTE> good = BuildObjectClipboardRecord({a.get(), b.get()});
    std::vector<CSLWGraphic*> pasted;

    const struct {
        const char* name;
        size_t at;
        int32_t value;
    } cases[] = {
        {"no objects", 0, 0},
        {"negative count", 0, -2},
        {"more objects than the record holds", 0, 3},
        {"size past the end", 4, 100000},
        {"negative size", 4, -1},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bad = good;
        PutInt(bad, c.at, c.value);
        EXPECT_FALSE(ReadObjectClipboardRecord(bad.data(), bad.size(), pasted)) << c.name;
        // Each failed read leaves the output list empty, so no partly read objects reach the
        // caller.
        EXPECT_TRUE(pasted.empty()) << c.name;
    }
    // Three bytes cannot hold the object count.
    EXPECT_FALSE(ReadObjectClipboardRecord(good.data(), 3, pasted));

    // A snapshot that is no object is skipped, as Paste skips it.
    std::vector<BYTE> oneBad = good;
    // The first snapshot starts at 8, after the record count and its size, so 8 + 4 is its type
    // field.
    PutInt(oneBad, 8 + 4, 9);
    ASSERT_TRUE(ReadObjectClipboardRecord(oneBad.data(), oneBad.size(), pasted));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->m_points.size(), 5u);
    delete pasted[0];

    // Bytes after the last object (a clipboard block rounded up) do no harm.
    std::vector<BYTE> padded = good;
    padded.resize(padded.size() + 16, 0xCD);
    // Unlike a lone snapshot, a record may carry trailing bytes after the counted objects.
    ASSERT_TRUE(ReadObjectClipboardRecord(padded.data(), padded.size(), pasted));
    EXPECT_EQ(pasted.size(), 2u);
    for (CSLWGraphic* g : pasted)
        delete g;
}

} // namespace
