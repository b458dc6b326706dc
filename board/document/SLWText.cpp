/*
 * Keeps a text box's RTF bytes, its rendered 32-bit bitmap and its line rectangles, and carries
 * them through copies, snapshots and layout requests. SetRtfText and SetRenderedBitmap replace the
 * owned buffers, and CopyExtra goes through both of them. ReadSnapshotExtra stores the text
 * through SetRtfText and installs a new bitmap after DiscardRendering. A snapshot's extra part
 * holds the RTF length and bytes, then a pixel byte count (0 for no bitmap) with width, height and
 * packed rows, then a line count and four int32 per line. GetSnapshotExtraSize must count exactly
 * what WriteSnapshotExtra emits.
 */
#include "board/document/SLWText.h"

#include "board/document/SnapshotIO.h"
#include "platform/gdi/Gdiplus.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

using Gdiplus::RectF;

namespace {

// Line rectangles travel as int32, truncated towards zero; values beyond int32 are clamped first.
int32_t TruncToInt32(float v)
{
    // Casting NaN to an integer is undefined, so it maps to 0.
    if (std::isnan(v))
        return 0;
    // The clamp is done in double because a float cannot hold 2147483647 exactly; 3e9f becomes
    // 2147483647, and -1.7f truncates to -1.
    const double c = std::fmax(-2147483648.0, std::fmin(2147483647.0, static_cast<double>(v)));
    return static_cast<int32_t>(c);
}

} // namespace

// A new box has no text and no rendering.
CSLWText::CSLWText() : m_pRtf(nullptr), m_nRtfLength(0), m_pRendered(nullptr)
{
    m_nType = GRAPHIC_TEXT;
}

CSLWText::~CSLWText()
{
    FreeRtfText();
    DiscardRendering();
}

CSLWText& CSLWText::operator=(const CSLWText& source)
{
    CopyFrom(&source, FALSE);
    return *this;
}

float CSLWText::GetMinWidth() const
{
    return 32.0f;
}

float CSLWText::GetMinHeight() const
{
    return 32.0f;
}

void CSLWText::ReservedOperation() {}

void CSLWText::FreeRtfText()
{
    // delete[] matches the new[] of the copy path and the ownership rule for data that is handed
    // over.
    delete[] m_pRtf;
    m_pRtf = nullptr;
    m_nRtfLength = 0;
}

int CSLWText::SetRtfText(BYTE* data, UINT length, BOOL copy, int* changed)
{
    // The length must fit the int field; a rejected call leaves the old text in place.
    if (data == nullptr || length == 0 || length > static_cast<UINT>(std::numeric_limits<int>::max()))
        return -1;
    // This is computed before anything is freed, so the old bytes are still there to compare;
    // memcmp runs only when the lengths are equal.
    if (changed != nullptr) {
        *changed =
            m_pRtf == nullptr || static_cast<UINT>(m_nRtfLength) != length || std::memcmp(m_pRtf, data, length) != 0
                ? 1
                : 0;
    }
    if (data == m_pRtf) {
        // Our own buffer handed back: it already holds exactly these bytes.
        m_nRtfLength = static_cast<int>(length);
        return 0;
    }
    // From here on the old text is gone, so an allocation failure leaves the box with no text.
    FreeRtfText();
    if (copy) {
        BYTE* buffer = new (std::nothrow) BYTE[length];
        if (buffer == nullptr)
            return -2;
        std::memcpy(buffer, data, length);
        m_pRtf = buffer;
    } else {
        // The buffer is later released with delete[], so it must come from new[].
        m_pRtf = data;
    }
    m_nRtfLength = static_cast<int>(length);
    return 0;
}

int CSLWText::GetRtfText(BYTE* buffer, UINT* length) const
{
    if (length == nullptr)
        return -1;
    // A null buffer is a size query.
    if (buffer == nullptr) {
        *length = static_cast<UINT>(m_nRtfLength);
        return 0;
    }
    // A buffer that is too small leaves *length as it was passed in.
    if (*length < static_cast<UINT>(m_nRtfLength))
        return -1;
    // An empty box has a null m_pRtf, which memcpy must not be given.
    if (m_nRtfLength > 0)
        std::memcpy(buffer, m_pRtf, static_cast<size_t>(m_nRtfLength));
    *length = static_cast<UINT>(m_nRtfLength);
    return 0;
}

void CSLWText::SetRenderedBitmap(Gdiplus::Bitmap* bitmap, const std::vector<RectF>* lines, BOOL clone)
{
    if (bitmap == nullptr || lines == nullptr)
        return;
    Gdiplus::Bitmap* rendered = bitmap;
    // A clone that reports a failed status is dropped, so the old rendering is then freed and
    // m_pRendered becomes null.
    if (clone) {
        const Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()));
        rendered = bitmap->Clone(all, PixelFormat32bppARGB);
        if (rendered != nullptr && rendered->GetLastStatus() != Gdiplus::Ok) {
            delete rendered;
            rendered = nullptr;
        }
    }
    // This keeps the object's own bitmap, passed back without cloning, from being deleted.
    if (rendered != m_pRendered) {
        delete m_pRendered;
        m_pRendered = rendered;
    }
    // Our own array passed back stays as it is.
    if (lines != &m_lines)
        m_lines = *lines;
}

void CSLWText::DiscardRendering()
{
    delete m_pRendered;
    m_pRendered = nullptr;
}

void CSLWText::CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly)
{
    // The base rectangle is copied first; the text parts follow only for a text-box source when
    // sameIdOnly is not set.
    CSLWRectangle::CopyExtra(source, sameIdOnly);
    const CSLWText* src = dynamic_cast<const CSLWText*>(source);
    if (src == nullptr || sameIdOnly)
        return;
    // A source without text, or without a rendering, leaves ours as it is.
    SetRtfText(src->m_pRtf, static_cast<UINT>(src->m_nRtfLength), TRUE, nullptr);
    SetRenderedBitmap(src->m_pRendered, &src->m_lines, TRUE);
}

void CSLWText::RefreshRendering(CSLWGraphic* previous, GraphicRenderCallback callback, void* user)
{
    // A box whose line rectangle keeps its width and height, such as one that was only moved,
    // needs no new layout, so the callback is skipped.
    if (previous != nullptr) {
        const RECT a = GetLineRect();
        const RECT b = previous->GetLineRect();
        if (a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top)
            return;
    }
    if (user != nullptr && callback != nullptr)
        callback(user, this, 0);
}

int CSLWText::GetSnapshotExtraSize()
{
    // For 100 RTF bytes, a 10x5 bitmap and 2 lines: 4+100+4 + 8+200 + 4+32 = 352.
    int64_t size = 4 + static_cast<int64_t>(m_nRtfLength) + 4;
    if (m_pRendered != nullptr)
        size += 8 + 4 * static_cast<int64_t>(m_pRendered->GetWidth()) * m_pRendered->GetHeight();
    size += 4 + 16 * static_cast<int64_t>(m_lines.size());
    // -1 means the extra part cannot fit in an int32 size.
    if (size > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int>(size);
}

int CSLWText::WriteSnapshotExtra(BYTE* out)
{
    slwsnap::Writer w(out);
    w.Int32(m_nRtfLength);
    w.Bytes(m_pRtf, static_cast<size_t>(m_nRtfLength));
    if (m_pRendered == nullptr) {
        w.Int32(0);
    } else {
        const INT width = static_cast<INT>(m_pRendered->GetWidth());
        const INT height = static_cast<INT>(m_pRendered->GetHeight());
        // Rows are written packed at 4 bytes per pixel; the locked stride may differ, so each row
        // is copied on its own.
        const size_t row = 4 * static_cast<size_t>(width);
        w.Int32(static_cast<int32_t>(row * static_cast<size_t>(height)));
        w.Int32(width);
        w.Int32(height);
        Gdiplus::BitmapData locked;
        const Gdiplus::Rect all(0, 0, width, height);
        if (m_pRendered->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked) == Gdiplus::Ok) {
            for (INT y = 0; y < height; ++y)
                w.Bytes(static_cast<const BYTE*>(locked.Scan0) + static_cast<ptrdiff_t>(y) * locked.Stride, row);
            m_pRendered->UnlockBits(&locked);
        } else {
            // The size is already promised; an unreadable bitmap goes out transparent.
            w.Zero(row * static_cast<size_t>(height));
        }
    }
    w.Int32(static_cast<int32_t>(m_lines.size()));
    for (const RectF& r : m_lines) {
        // Fractions are lost, so a line at 12.7 comes back at 12.
        w.Int32(TruncToInt32(r.X));
        w.Int32(TruncToInt32(r.Y));
        w.Int32(TruncToInt32(r.Width));
        w.Int32(TruncToInt32(r.Height));
    }
    return static_cast<int>(w.Pos() - out);
}

const BYTE* CSLWText::ReadSnapshotExtra(const BYTE* data, int remaining)
{
    slwsnap::Reader r(data, remaining);
    int32_t rtfBytes = 0;
    // Count rejects a negative length or one longer than the data, so the Skip below cannot fail.
    if (!r.Count(rtfBytes))
        return nullptr;
    // A zero-length text is not stored, which leaves the current text as it is.
    if (rtfBytes > 0)
        SetRtfText(const_cast<BYTE*>(r.Pos()), static_cast<UINT>(rtfBytes), TRUE, nullptr);
    r.Skip(static_cast<size_t>(rtfBytes));

    int32_t pixelBytes = 0;
    // A count of 0 means no bitmap, and the current rendering is kept.
    if (!r.Int32(pixelBytes) || pixelBytes < 0)
        return nullptr;
    if (pixelBytes != 0) {
        int32_t width = 0, height = 0;
        // The count must be exactly 4*width*height and fully present; 40 bytes pass with width 5
        // and height 2 but fail with width 3, so the row copies never read past the data.
        if (!r.Int32(width) || !r.Int32(height) || !slwsnap::IsPixelBytes32(pixelBytes, width, height) ||
            static_cast<size_t>(pixelBytes) > r.Remaining())
            return nullptr;
        Gdiplus::Bitmap* bitmap = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
        Gdiplus::BitmapData locked;
        const Gdiplus::Rect all(0, 0, width, height);
        if (bitmap->GetLastStatus() != Gdiplus::Ok ||
            bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &locked) != Gdiplus::Ok) {
            delete bitmap;
            return nullptr;
        }
        const size_t row = 4 * static_cast<size_t>(width);
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(static_cast<BYTE*>(locked.Scan0) + static_cast<ptrdiff_t>(y) * locked.Stride, r.Pos(), row);
            r.Skip(row);
        }
        bitmap->UnlockBits(&locked);
        // The old rendering is freed only after the new one has been fully read.
        DiscardRendering();
        m_pRendered = bitmap;
    }

    int32_t count = 0;
    // With at most Remaining()/16 lines, every one of the four Int32 reads below succeeds, and
    // reserve stays bounded by the input size.
    if (!r.Int32(count) || count < 0 || static_cast<size_t>(count) > r.Remaining() / 16)
        return nullptr;
    m_lines.clear();
    m_lines.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t v[4];
        for (int32_t& x : v)
            r.Int32(x);
        m_lines.emplace_back(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                             static_cast<float>(v[3]));
    }
    // This is the first byte after the extra part.
    return r.Pos();
}
