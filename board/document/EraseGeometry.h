// The eraser's circle against one segment of an outline.
#pragma once

#include "platform/base/GdiplusTypes.h"
#include "platform/base/WinTypes.h"

// Whether the circle (centre in page coordinates) touches the segment A-B of an object turned by `rotation`
// degrees about `rotationCentre`; A and B are in the object's own, unturned coordinates. A segment of no length
// is never touched.
BOOL PointToSegmentHit(Gdiplus::PointF centre, float radius, Gdiplus::PointF a, Gdiplus::PointF b, int rotation,
                       Gdiplus::PointF rotationCentre);

// Cuts the segment A-B by the circle around P (in the segment's coordinates). kind 0: both ends inside (the whole
// segment goes); 1: one end inside, moved to the crossing; 2: neither end inside, the segment becomes A to the
// crossing nearer A and a second segment a2-b2 runs from the crossing nearer B to B. FALSE when the line misses
// the circle.
BOOL ClipSegmentByCircle(Gdiplus::PointF p, float radius, Gdiplus::PointF* a, Gdiplus::PointF* b, Gdiplus::PointF* a2,
                         Gdiplus::PointF* b2, int* kind);
