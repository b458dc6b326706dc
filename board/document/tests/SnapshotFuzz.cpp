// libFuzzer target for the snapshot reader: the clipboard can be filled by any program, so every input must be
// refused or read without a sanitizer report, and whatever is read must write a snapshot that reads back.
#include "board/document/GraphicSnapshot.h"
#include "board/document/SLWGraphic.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void Exercise(CSLWGraphic& g)
{
    // What was pasted can be copied and pasted again.
    const int size = g.BuildSnapshot(TRUE);
    if (size <= 0)
        __builtin_trap();
    std::vector<BYTE> copy(g.GetSnapshotBuffer(), g.GetSnapshotBuffer() + size);
    std::unique_ptr<CSLWGraphic> again(CSLWGraphic::CreateFromSnapshot(copy.data(), size));
    if (!again)
        __builtin_trap(); // the writer made a snapshot the reader refuses

    // The geometry of whatever was read must hold up too.
    g.GetRotatedBounds(TRUE, 45);
    g.GetMinFrameSize();
    g.GetLineRect();
    Gdiplus::RectF ref;
    g.m_ptPendingMove = Gdiplus::PointF(3, 4);
    g.m_nPendingRotation = 30;
    g.ApplyTransform(nullptr, &ref, FALSE);
    g.m_nGrabbedHandle = 7;
    g.m_ptResizeDelta = g.m_ptPendingResize = Gdiplus::PointF(5, -5);
    g.ApplyTransform(nullptr, &ref, FALSE);
    g.BuildSnapshot(TRUE);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX))
        return 0;
    std::unique_ptr<CSLWGraphic> g(CSLWGraphic::CreateFromSnapshot(data, static_cast<int>(size)));
    if (g)
        Exercise(*g);

    std::vector<CSLWGraphic*> objects;
    if (ReadObjectClipboardRecord(data, size, objects)) {
        for (CSLWGraphic* o : objects) {
            Exercise(*o);
            delete o;
        }
    }
    return 0;
}
