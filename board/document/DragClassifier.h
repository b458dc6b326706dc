// Telling a two-finger pinch from a twist on a selection.
#pragma once

#include "platform/base/GdiplusTypes.h"

// Direction of the vector from `from` to `to` in whole degrees 0..359, measured from the x axis towards the y
// axis (clockwise on the screen); 0 for equal points.
float VectorAngle(Gdiplus::PointF from, Gdiplus::PointF to);

// Two contacts that were at a0 and b0 are now at a1 and b1. 0: neither has moved minimumLength yet; 1: a moved
// contact runs along the line between them (scale about the centre); 2: one runs across it (rotate); 3: neither.
// tolerance is the full width, in degrees, of the bands around those directions.
int ClassifyDragDirection(Gdiplus::PointF a0, Gdiplus::PointF b0, Gdiplus::PointF a1, Gdiplus::PointF b1,
                          float minimumLength, float tolerance);
