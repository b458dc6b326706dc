// Placement shared by the .kwf and .kwf2 shape translations: a shape is turned about the centre of its own box.
#pragma once

#include "board/formats/cff/CFFWriterHelpers.h"
#include "board/formats/kwf/SvgHelpers.h"

#include <string>

namespace direct {

// `box` ("x", "y", "width", "height") moved and scaled by `transform` about its centre, in place.
inline void TransformBox(const std::wstring& transform, KEXAttributeMap& box)
{
    KEXAttributeMap centre;
    rectCenter(box, centre);
    transformRect(transform, centre, box);
}

// The coordinates moved and scaled by `transform` about the centre of their bounding box.
inline KWFTextList TransformPointList(const std::wstring& transform, const KWFTextList& points)
{
    KEXAttributeMap box = boundingBoxOfPoints(points);
    KEXAttributeMap centre;
    rectCenter(box, centre);
    return transformPoints(transform, centre, points);
}

} // namespace direct
