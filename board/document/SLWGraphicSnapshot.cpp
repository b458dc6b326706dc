// The flat binary form of a drawn object ("GraphicSnapshot"), used by the private clipboard record.
#include "board/document/GraphicMath.h"
#include "board/document/GraphicSnapshot.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWGroup.h"
#include "board/document/SnapshotIO.h"

#include <cmath>
#include <cstdint>
#include <limits>

using Gdiplus::PointF;

namespace {

// Fixed part of a snapshot: six 4-byte fields before the points, then two floats, the rotation,
// two 8-byte points and the committed count after them, 24+32 = 56 bytes.
constexpr int kBaseFixedBytes = 56;
// Groups nest on the clipboard as they do on a page; a record nested deeper than any drawing could be is
// refused instead of recursing without end.
constexpr int kMaxSnapshotDepth = 64;
// Stroke widths come from the pen presets and the document reader (at most 1000); anything far beyond that is
// not a drawing.
constexpr int32_t kMaxStrokeWidth = 32767;

// Pages are at most 32767 pixels wide; coordinates and scales far beyond anything a drawing can hold are no
// drawing either, and would overflow the geometry that follows.
constexpr float kMaxCoordinate = 1.0e7f;
constexpr float kMaxScale = 1.0e6f;

// Nesting depth of CreateFromSnapshot on this thread. t_tooDeep records that some nested read hit
// the limit, so the outermost call can refuse the whole record even if an inner caller ignored the
// failure.
thread_local int t_depth = 0;
thread_local bool t_tooDeep = false;

bool InRange(float f)
{
    return std::isfinite(f) && std::fabs(f) <= kMaxCoordinate;
}

bool AllInRange(const std::vector<PointF>& pts)
{
    for (const PointF& p : pts) {
        if (!InRange(p.X) || !InRange(p.Y))
            return false;
    }
    return true;
}

// Each point is stored as two 4-byte floats.
int64_t PointBytes(const std::vector<PointF>& pts)
{
    return static_cast<int64_t>(pts.size()) * 8;
}

} // namespace

// Sums in 64 bits and returns -1 if the total exceeds int32. Three points and three committed
// points give 56+24+24 = 104.
int CSLWGraphic::GetSnapshotSize(int* pointBytes, int* committedBytes)
{
    const int64_t p = PointBytes(m_points);
    const int64_t c = PointBytes(m_committed);
    const int64_t total = kBaseFixedBytes + p + c;
    if (total > std::numeric_limits<int32_t>::max())
        return -1;
    if (pointBytes != nullptr)
        *pointBytes = static_cast<int>(p);
    if (committedBytes != nullptr)
        *committedBytes = static_cast<int>(c);
    return static_cast<int>(total);
}

// The counts written are byte counts, not point counts, and come from the clamped np and nc.
// Returns the number of bytes written.
int CSLWGraphic::WriteSnapshot(BYTE* out, int pointBytes, int committedBytes)
{
    // The counts describe the arrays; never write more points than the object holds.
    const size_t np = std::min(static_cast<size_t>(pointBytes < 0 ? 0 : pointBytes / 8), m_points.size());
    const size_t nc = std::min(static_cast<size_t>(committedBytes < 0 ? 0 : committedBytes / 8), m_committed.size());
    slwsnap::Writer w(out);
    w.Int32(m_nId);
    w.Int32(m_nType);
    w.UInt32(m_clrStroke);
    w.Int32(m_nStrokeWidth);
    w.UInt32(m_clrFill);
    w.Int32(static_cast<int32_t>(np * 8));
    for (size_t i = 0; i < np; ++i)
        w.Point(m_points[i]);
    w.Float(m_fScaleX);
    w.Float(m_fScaleY);
    w.Int32(m_nRotation);
    w.Point(m_ptOffset);
    w.Point(m_ptCenter);
    w.Int32(static_cast<int32_t>(nc * 8));
    for (size_t i = 0; i < nc; ++i)
        w.Point(m_committed[i]);
    return static_cast<int>(w.Pos() - out);
}

// Always drops any earlier buffer. With build FALSE it only measures; otherwise the subclass's
// extra bytes are written straight after the base part. Returns 0 when the size does not fit in
// int32.
int CSLWGraphic::BuildSnapshot(BOOL build)
{
    FreeSnapshot();
    int p = 0, c = 0;
    const int base = GetSnapshotSize(&p, &c);
    const int extra = GetSnapshotExtraSize();
    if (base < 0 || extra < 0 || static_cast<int64_t>(base) + extra > std::numeric_limits<int32_t>::max())
        return 0;
    const int size = base + extra;
    if (build) {
        m_snapshot.resize(static_cast<size_t>(size));
        const int n = WriteSnapshot(m_snapshot.data(), p, c);
        WriteSnapshotExtra(m_snapshot.data() + n);
    }
    return size;
}

// Parses into locals and assigns to members only after every check passes, so a rejected snapshot
// leaves the object untouched. Returns the position just after the base part.
const BYTE* CSLWGraphic::ReadSnapshot(const BYTE* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    slwsnap::Reader r(data, size);
    int32_t id, type, width, pointBytes, rotation, committedBytes;
    uint32_t stroke, fill;
    float sx, sy;
    PointF offset, centre;
    std::vector<PointF> points, committed;
    if (!r.Int32(id) || !r.Int32(type) || !r.UInt32(stroke) || !r.Int32(width) || !r.UInt32(fill) ||
        !r.Int32(pointBytes))
        return nullptr;
    // Every object but a group has an outline.
    if (pointBytes == 0 && type != GRAPHIC_GROUP)
        return nullptr;
    if (!r.Points(pointBytes, points))
        return nullptr;
    if (!r.Float(sx) || !r.Float(sy) || !r.Int32(rotation) || !r.Point(offset) || !r.Point(centre) ||
        !r.Int32(committedBytes))
        return nullptr;
    if (committedBytes == 0 && type != GRAPHIC_GROUP)
        return nullptr;
    if (!r.Points(committedBytes, committed))
        return nullptr;
    if (width < 0 || width > kMaxStrokeWidth)
        return nullptr;
    // These tests are written as !(x <= limit), so NaN scales are rejected along with out-of-range
    // ones.
    if (!(std::fabs(sx) <= kMaxScale) || !(std::fabs(sy) <= kMaxScale) || !InRange(offset.X) || !InRange(offset.Y) ||
        !InRange(centre.X) || !InRange(centre.Y) || !AllInRange(points) || !AllInRange(committed))
        return nullptr;

    m_nId = id;
    m_nType = type;
    m_clrStroke = stroke;
    m_nStrokeWidth = width;
    m_clrFill = fill;
    m_points = std::move(points);
    m_fScaleX = sx;
    m_fScaleY = sy;
    m_nRotation = slwgeom::NormalizeDegrees(rotation);
    m_ptOffset = offset;
    m_ptCenter = centre;
    m_committed = std::move(committed);
    return r.Pos();
}

// The type is the second int32, at bytes 4 to 8 after the id, and it chooses the subclass before
// the full read.
CSLWGraphic* CSLWGraphic::CreateFromSnapshot(const BYTE* data, int size)
{
    if (data == nullptr || size < 8)
        return nullptr;
    const bool outermost = t_depth == 0;
    if (outermost)
        t_tooDeep = false;
    if (t_depth >= kMaxSnapshotDepth) {
        t_tooDeep = true;
        return nullptr;
    }
    // Decrements the depth on every return path below, including the early failures.
    struct DepthGuard {
        DepthGuard() { ++t_depth; }
        ~DepthGuard() { --t_depth; }
    } guard;

    slwsnap::Reader head(data + 4, 4);
    int32_t type = 0;
    head.Int32(type);
    CSLWGraphic* object = CreateForType(type);
    if (object == nullptr)
        return nullptr;

    const BYTE* end = data + size;
    const BYTE* pos = object->ReadSnapshot(data, size);
    // Extra bytes are read only when some remain; pos must then land exactly on end.
    if (pos != nullptr && pos < end)
        pos = object->ReadSnapshotExtra(pos, static_cast<int>(end - pos));
    // A snapshot is exactly its parts: bytes left over mean the counts inside do not describe it.
    if (pos != end || (outermost && t_tooDeep)) {
        delete object;
        return nullptr;
    }
    // A group gets CSLWGroup's UpdateFrame; the frame and handles are rebuilt from the read points
    // instead of being stored.
    if (object->m_nType == GRAPHIC_GROUP)
        static_cast<CSLWGroup*>(object)->UpdateFrame();
    else
        object->UpdateFrame();
    object->UpdateHandles();
    return object;
}

// Layout is an int32 object count, then for each object an int32 size followed by its snapshot
// bytes. The count is written into the first four bytes last, once it is known.
std::vector<BYTE> BuildObjectClipboardRecord(const std::vector<CSLWGraphic*>& objects)
{
    std::vector<BYTE> record(4);
    int32_t count = 0;
    for (CSLWGraphic* object : objects) {
        if (object == nullptr)
            continue;
        const int size = object->BuildSnapshot(TRUE);
        const BYTE* buffer = object->GetSnapshotBuffer();
        // Null objects, failed snapshots and entries that would push the record past int32 are
        // skipped without being counted.
        if (size > 0 && buffer != nullptr &&
            record.size() + 4 + static_cast<size_t>(size) <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            const size_t at = record.size();
            record.resize(at + 4 + static_cast<size_t>(size));
            slwsnap::Writer w(record.data() + at);
            w.Int32(size);
            w.Bytes(buffer, static_cast<size_t>(size));
            ++count;
        }
        object->FreeSnapshot();
    }
    // A record with no objects comes back as an empty vector.
    if (count == 0)
        return {};
    slwsnap::Writer(record.data()).Int32(count);
    return record;
}

// An unreadable size prefix frees everything read so far and fails. An object that does not parse
// is dropped while its bytes are still skipped, so later entries stay aligned, and TRUE can come
// back with fewer objects than count or none at all.
BOOL ReadObjectClipboardRecord(const BYTE* data, size_t size, std::vector<CSLWGraphic*>& objects)
{
    objects.clear();
    if (data == nullptr || size < 4 || size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return FALSE;
    slwsnap::Reader r(data, static_cast<int>(size));
    int32_t count = 0;
    if (!r.Int32(count) || count < 1)
        return FALSE;
    std::vector<CSLWGraphic*> read;
    for (int32_t i = 0; i < count; ++i) {
        int32_t s = 0;
        if (!r.Count(s)) {
            for (CSLWGraphic* object : read)
                delete object;
            return FALSE;
        }
        CSLWGraphic* object = CSLWGraphic::CreateFromSnapshot(r.Pos(), s);
        r.Skip(static_cast<size_t>(s));
        if (object != nullptr)
            read.push_back(object);
    }
    objects = std::move(read);
    return TRUE;
}
