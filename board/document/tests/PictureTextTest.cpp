// Pictures sharing their pixel data, and text boxes with their RTF, rendering and layout callback.
#include "platform/base/testing/TestFiles.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWText.h"
#include "board/document/tests/ObjectTestUtil.h"
#include "board/services/DIB.h"
#include "platform/gdi/Gdiplus.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// A 32-bit picture whose pixel i holds 0xFF000000 | i.
void FillPicture(CDIB& dib, int w, int h)
{
    // Each pixel holds its own index in the low bits, so a later check such as pixel 5 reading
    // 0xFF000005 shows the bytes survived sharing and cloning untouched.
    dib.Create(w, h, 32);
    ASSERT_NE(dib.m_pBits, nullptr);
    DWORD* px = reinterpret_cast<DWORD*>(dib.m_pBits);
    for (int i = 0; i < w * h; ++i)
        px[i] = 0xFF000000u | static_cast<DWORD>(i);
}

// Both the live and the committed points span the picture's w x h from the origin, and SetPicture
// must succeed; the local dib ends here, and the tests below read the pixels only through the
// image's m_pData.
CSLWImage* Picture(int w, int h)
{
    CDIB dib;
    FillPicture(dib, w, h);
    CSLWImage* image = new CSLWImage();
    image->m_points = image->m_committed = {PointF(0, 0), PointF(static_cast<float>(w), static_cast<float>(h))};
    EXPECT_TRUE(image->SetPicture(dib));
    return image;
}

// One picture data object is counted by every holder: the original starts at 1, each Clone adds
// one, and releasing the clones brings the count back down while the pixels and the painter's
// cache stay with the remaining holder.
TEST(Pictures, ClonesShareOnePictureAndTheLastHolderFreesIt)
{
    std::unique_ptr<CSLWImage> image(Picture(4, 3));
    CSLWImageData* data = image->m_pData;
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_nRefCount, 1);
    image->m_bAlpha = 1;
    // The painter's cache lives with the shared pixels.
    image->SetCachedBitmap(new Gdiplus::Bitmap(4, 3, PixelFormat32bppARGB));
    Gdiplus::Bitmap* cache = image->GetCachedBitmap();

    // Two clones take the count from 1 to 2 to 3, all pointing at the one data object.
    std::unique_ptr<CSLWGraphic> a(image->Clone());
    std::unique_ptr<CSLWGraphic> b(image->Clone());
    EXPECT_EQ(data->m_nRefCount, 3);
    auto* copy = static_cast<CSLWImage*>(a.get());
    EXPECT_EQ(copy->m_pData, data);
    EXPECT_EQ(copy->m_bAlpha, 1);
    EXPECT_EQ(copy->GetCachedBitmap(), cache);

    // Dropping both clones takes the count from 3 back to 1; the data is not freed because the
    // original still holds it.
    a.reset();
    b.reset();
    EXPECT_EQ(data->m_nRefCount, 1);
    EXPECT_EQ(image->GetCachedBitmap(), cache);
    EXPECT_EQ(reinterpret_cast<DWORD*>(data->m_pDib->m_pBits)[5], 0xFF000005u);
    // Deleting the last holder frees the pixels and the cache (the sanitizer checks there is no leak).
}

TEST(Pictures, CopyBetweenPicturesSwapsTheirHold)
{
    std::unique_ptr<CSLWImage> a(Picture(2, 2));
    std::unique_ptr<CSLWImage> b(Picture(3, 3));
    CSLWImageData* da = a->m_pData;
    CSLWImageData* db = b->m_pData;
    // Both ids are 5 so that they match for CopyIfSameId; the check below shows it leaves each
    // picture's data and count as they were.
    b->m_nId = a->m_nId = 5;
    a->CopyIfSameId(*b); // base state only: each keeps its own pixels
    EXPECT_EQ(a->m_pData, da);
    EXPECT_EQ(da->m_nRefCount, 1);

    *a = *b; // a full copy shares b's pixels; a's old ones go with their last holder
    EXPECT_EQ(a->m_pData, db);
    // Before the copy, db had only b as holder; now a holds it too, so its count is 2, and da lost
    // its only holder.
    EXPECT_EQ(db->m_nRefCount, 2);
    *a = *b; // the same data already: nothing changes
    EXPECT_EQ(db->m_nRefCount, 2);

    // A picture that never got data clones into one whose m_pData is still null.
    CSLWImage empty;
    std::unique_ptr<CSLWGraphic> copy(empty.Clone());
    EXPECT_EQ(static_cast<CSLWImage*>(copy.get())->m_pData, nullptr);
}

// With no picture data there is nothing for the cache to live with, so the bitmap passed in is not
// kept and the getter returns null.
TEST(Pictures, CacheWithoutPictureIsNotKept)
{
    CSLWImage image;
    image.SetCachedBitmap(new Gdiplus::Bitmap(2, 2, PixelFormat32bppARGB));
    EXPECT_EQ(image.GetCachedBitmap(), nullptr);
}

// A load that fails returns false and leaves the old data object and its count of 1 exactly as
// they were.
TEST(Pictures, LoadImageFileKeepsThePictureWhenTheFileIsMissing)
{
    std::unique_ptr<CSLWImage> image(Picture(2, 2));
    CSLWImageData* data = image->m_pData;
    int alpha = 0;
    EXPECT_FALSE(image->LoadImageFile(L"/nonexistent/folder/picture.png", 100, 100, &alpha));
    EXPECT_EQ(image->m_pData, data);
    EXPECT_EQ(data->m_nRefCount, 1);
}

TEST(Pictures, LoadImageFileReadsANewPicture)
{
    const slwtest::TempFolder dir;
    const std::filesystem::path file = dir.path() / "wide.png";
    {
        Gdiplus::Bitmap bitmap(40, 10, PixelFormat32bppARGB);
        UINT count = 0, size = 0;
        ASSERT_EQ(Gdiplus::GetImageEncodersSize(&count, &size), Gdiplus::Ok);
        std::vector<BYTE> buffer(size);
        auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
        ASSERT_EQ(Gdiplus::GetImageEncoders(count, size, codecs), Gdiplus::Ok);
        ASSERT_EQ(bitmap.Save(file.wstring().c_str(), &codecs[0].Clsid), Gdiplus::Ok); // PNG comes first
    }
    // The clone makes the old data's count 2 before the load; afterwards the image has fresh data
    // with count 1, and the sharer's old data drops back to 1.
    std::unique_ptr<CSLWImage> image(Picture(2, 2));
    std::unique_ptr<CSLWGraphic> sharer(image->Clone());
    int alpha = 0;
    ASSERT_TRUE(image->LoadImageFile(file.wstring().c_str(), 20, 20, &alpha));
    EXPECT_EQ(alpha, 1);
    ASSERT_NE(image->m_pData, nullptr);
    EXPECT_EQ(image->m_pData->m_nRefCount, 1);
    // The 40 x 10 file is bounded by 20 x 20: halving both sides gives 20 x 5.
    EXPECT_EQ(image->m_pData->m_pDib->m_nWidth, 20); // shrunk to fit, aspect kept
    EXPECT_EQ(image->m_pData->m_pDib->m_nHeight, 5);
    EXPECT_EQ(static_cast<CSLWImage*>(sharer.get())->m_pData->m_nRefCount, 1);
}

// Built with strlen, so the bytes carry no trailing zero byte.
std::vector<BYTE> Bytes(const char* text)
{
    return std::vector<BYTE>(text, text + std::strlen(text));
}

TEST(TextBoxes, SetRtfTextReportsChanges)
{
    CSLWText text;
    std::vector<BYTE> rtf = Bytes("{\\rtf1 Hello}");
    int changed = -1;
    // A null buffer or a zero length fails with -1 and leaves changed untouched, still -1.
    EXPECT_EQ(text.SetRtfText(nullptr, 5, TRUE, &changed), -1);
    EXPECT_EQ(text.SetRtfText(rtf.data(), 0, TRUE, &changed), -1);
    EXPECT_EQ(changed, -1);
    EXPECT_EQ(text.SetRtfText(rtf.data(), static_cast<UINT>(rtf.size()), TRUE, &changed), 0);
    EXPECT_EQ(changed, 1);
    // The same bytes again succeed but report no change.
    EXPECT_EQ(text.SetRtfText(rtf.data(), static_cast<UINT>(rtf.size()), TRUE, &changed), 0);
    EXPECT_EQ(changed, 0);
    // Byte 8 is the first letter after "H"; same length, different bytes, so it counts as a
    // change.
    rtf[8] = 'J';
    EXPECT_EQ(text.SetRtfText(rtf.data(), static_cast<UINT>(rtf.size()), TRUE, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(text.SetRtfText(rtf.data(), static_cast<UINT>(rtf.size()) - 1, TRUE, &changed), 0);
    EXPECT_EQ(changed, 1);
    // The shorter set is also a change: the 13-byte text is now held as 12 bytes.
    EXPECT_EQ(text.GetRtfLength(), static_cast<int>(rtf.size()) - 1);

    // Without copy the object takes the buffer itself.
    BYTE* owned = new BYTE[3]{'a', 'b', 'c'};
    EXPECT_EQ(text.SetRtfText(owned, 3, FALSE, nullptr), 0);
    EXPECT_EQ(text.GetRtfData(), owned);
    // FreeRtfText empties both the length and the data pointer.
    text.FreeRtfText();
    EXPECT_EQ(text.GetRtfLength(), 0);
    EXPECT_EQ(text.GetRtfData(), nullptr);
}

// For the 11-byte text, a null buffer asks only for the size; 10 bytes of room fails with -1 and
// writes nothing (out[0] keeps 0x55); 21 bytes of room succeeds and sets length back to the 11
// bytes copied.
TEST(TextBoxes, GetRtfTextNeedsRoomForAllOfIt)
{
    CSLWText text;
    std::vector<BYTE> rtf = Bytes("{\\rtf1 abc}");
    text.SetRtfText(rtf.data(), static_cast<UINT>(rtf.size()), TRUE, nullptr);
    UINT length = 0;
    EXPECT_EQ(text.GetRtfText(nullptr, &length), 0);
    EXPECT_EQ(length, rtf.size());
    std::vector<BYTE> out(rtf.size(), 0x55);
    length = static_cast<UINT>(rtf.size()) - 1;
    EXPECT_EQ(text.GetRtfText(out.data(), &length), -1);
    EXPECT_EQ(out[0], 0x55);
    length = static_cast<UINT>(rtf.size()) + 10;
    EXPECT_EQ(text.GetRtfText(out.data(), &length), 0);
    EXPECT_EQ(length, rtf.size());
    EXPECT_EQ(out, rtf);
}

TEST(TextBoxes, RenderedBitmapCloneOutlivesTheCallersBitmap)
{
    CSLWText text;
    const std::vector<RectF> lines = {RectF(0, 0, 50, 12), RectF(0, 14, 30, 12)};
    auto* bitmap = new Gdiplus::Bitmap(8, 6, PixelFormat32bppARGB);
    bitmap->SetPixel(2, 3, Gdiplus::Color(0xFF112233));
    // A null bitmap with lines, then a bitmap with null lines: after both, no rendering is held.
    text.SetRenderedBitmap(nullptr, &lines, TRUE);
    text.SetRenderedBitmap(bitmap, nullptr, TRUE);
    EXPECT_EQ(text.GetRenderedBitmap(), nullptr);
    // With TRUE the text keeps its own copy, so the caller may delete its bitmap at once and the
    // pixel set at (2, 3) still reads back.
    text.SetRenderedBitmap(bitmap, &lines, TRUE);
    delete bitmap;
    ASSERT_NE(text.GetRenderedBitmap(), nullptr);
    EXPECT_EQ(text.GetRenderedBitmap()->GetWidth(), 8u);
    Gdiplus::Color c;
    text.GetRenderedBitmap()->GetPixel(2, 3, &c);
    EXPECT_EQ(c.GetValue(), 0xFF112233u);
    EXPECT_EQ(text.m_lines.size(), 2u);
    // Passing its own lines back keeps them.
    text.SetRenderedBitmap(new Gdiplus::Bitmap(2, 2, PixelFormat32bppARGB), &text.m_lines, FALSE);
    EXPECT_EQ(text.m_lines.size(), 2u);
    EXPECT_EQ(text.GetRenderedBitmap()->GetWidth(), 2u);
    text.DiscardRendering();
    EXPECT_EQ(text.GetRenderedBitmap(), nullptr);
}

TEST(TextBoxes, CopiesCarryTextAndRenderingButKeepOwnWhenTheSourceHasNone)
{
    // The clone gets its own RTF buffer of the same 9 bytes and its own rendered bitmap, each at a
    // different address from the source's.
    std::unique_ptr<CSLWText> text(slwtest::Shape<CSLWText>({PointF(0, 0), PointF(100, 40)}));
    std::vector<BYTE> rtf = Bytes("{\\rtf1 x}");
    text->SetRtfText(rtf.data(), static_cast<UINT>(rtf.size()), TRUE, nullptr);
    const std::vector<RectF> lines = {RectF(1, 2, 3, 4)};
    text->SetRenderedBitmap(new Gdiplus::Bitmap(4, 4, PixelFormat32bppARGB), &lines, FALSE);
    std::unique_ptr<CSLWGraphic> clone(text->Clone());
    auto* copy = static_cast<CSLWText*>(clone.get());
    EXPECT_EQ(copy->GetRtfLength(), static_cast<int>(rtf.size()));
    EXPECT_NE(copy->GetRtfData(), text->GetRtfData());
    ASSERT_NE(copy->GetRenderedBitmap(), nullptr);
    EXPECT_NE(copy->GetRenderedBitmap(), text->GetRenderedBitmap());
    EXPECT_EQ(copy->m_lines.size(), 1u);

    CSLWText blank;
    *copy = blank;
    EXPECT_EQ(copy->GetRtfLength(), static_cast<int>(rtf.size()));
    EXPECT_NE(copy->GetRenderedBitmap(), nullptr);
    copy->m_nId = 77;
    text->m_nId = 77;
    text->FreeRtfText();
    copy->CopyIfSameId(*text); // the payload stays
    EXPECT_EQ(copy->GetRtfLength(), static_cast<int>(rtf.size()));
}

// Layout callback: checks that it is called for a text object in mode 0, counts each call in the
// int that user points at, and reports success with 1.
int CountLayouts(void* user, CSLWGraphic* object, int mode)
{
    EXPECT_EQ(object->m_nType, GRAPHIC_TEXT);
    EXPECT_EQ(mode, 0);
    ++*static_cast<int*>(user);
    return 1;
}

TEST(TextBoxes, RefreshRenderingLaysOutOnlyWhenTheWholePixelSizeChanged)
{
    std::unique_ptr<CSLWText> text(slwtest::Shape<CSLWText>({PointF(0, 0), PointF(100.2f, 40)}));
    std::unique_ptr<CSLWText> previous(slwtest::Shape<CSLWText>({PointF(0, 0), PointF(100.6f, 40)}));
    int calls = 0;
    // Widths 100.2 and 100.6 share the whole pixel size 100, so no layout is asked for; moving the
    // previous width to 101 changes it and gives one call.
    text->RefreshRendering(previous.get(), &CountLayouts, &calls);
    EXPECT_EQ(calls, 0);
    previous->m_points[1].X = 101.0f;
    text->RefreshRendering(previous.get(), &CountLayouts, &calls);
    EXPECT_EQ(calls, 1);
    // With no previous object a layout is always asked for, as long as the user pointer is given.
    text->RefreshRendering(nullptr, &CountLayouts, &calls);
    EXPECT_EQ(calls, 2);
    text->RefreshRendering(nullptr, &CountLayouts, nullptr); // no canvas: no layout
    EXPECT_EQ(calls, 2);
}

} // namespace
