// The 2D drawing interface in one include: value types, enumerations, pens, brushes, paths, regions, pictures,
// fonts and the graphics surface. Backed by cairo, pango, libpng and libjpeg; none of their headers leak here.
#pragma once

#include "platform/base/GdiplusTypes.h"
#include "platform/gdi/GdiplusBrush.h"
#include "platform/gdi/GdiplusEnums.h"
#include "platform/gdi/GdiplusFont.h"
#include "platform/gdi/GdiplusGraphics.h"
#include "platform/gdi/GdiplusImage.h"
#include "platform/gdi/GdiplusPath.h"
#include "platform/gdi/GdiplusPen.h"
#include "platform/gdi/GdiplusRegion.h"
