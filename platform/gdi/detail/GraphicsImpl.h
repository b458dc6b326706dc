// The state behind a Graphics: the cairo context on its target and the drawing settings.
#pragma once

#include "platform/gdi/detail/GdiplusInternal.h"

#include <cairo.h>
#include <memory>
#include <vector>

namespace Gdiplus {

struct GraphicsImpl {
    ~GraphicsImpl();

    cairo_t* cr = nullptr;
    // Keeps the target alive (a DC's bitmap surface or the picture's surface).
    cairo_surface_t* surface = nullptr;
    ImageData* image = nullptr;
    // Where the graphics' device (0, 0) lies on the surface, and the surface pixels it may touch.
    int originX = 0;
    int originY = 0;
    RECT limit{};
    REAL dpiX = 96;
    REAL dpiY = 96;
    Status lastStatus = Ok;
    // The pixel-centre offset of the current drawing call in world units (see Begin).
    double worldOffsetX = 0;
    double worldOffsetY = 0;

    struct State {
        Matrix world;
        Unit pageUnit = UnitDisplay;
        REAL pageScale = 1.0f;
        SmoothingMode smoothing = SmoothingModeNone;
        CompositingMode compositing = CompositingModeSourceOver;
        CompositingQuality compositingQuality = CompositingQualityDefault;
        InterpolationMode interpolation = InterpolationModeBilinear;
        PixelOffsetMode pixelOffset = PixelOffsetModeDefault;
        TextRenderingHint textHint = TextRenderingHintSystemDefault;
        POINT renderingOrigin{};
        // Clip in device coordinates; null = none.
        std::shared_ptr<const RegionNode> clip;
        // Coverage of a clip that cairo cannot take as a path, in device pixels over the target.
        std::shared_ptr<cairo_surface_t> clipMask;
    } st;
    std::vector<State> saved;

    bool Valid() const { return cr != nullptr; }
    Status Fail(Status s)
    {
        lastStatus = s;
        return s;
    }

    // World to device (the graphics' own pixels). With the pixel offset, integer world coordinates land on pixel
    // centres, as they do in the system for lines and fills (unless the offset mode is Half or HighQuality).
    cairo_matrix_t WorldToDevice(bool withPixelOffset) const;
    double PageFactor(bool vertical) const;

    // Prepares the context for one drawing call: target sync, clip, matrix, antialias, operator.
    // Returns false when there is nothing to draw on.
    bool Begin(bool pixelOffset, bool antialias);
    void End();
    bool ClipActive() const { return st.clip != nullptr; }

    // Sets the clip (world region converted to device space) combined with the current one.
    void CombineClip(std::shared_ptr<const RegionNode> deviceRegion, CombineMode mode);
    void RebuildClipMask();
    int DeviceWidth() const { return limit.right - originX; }
    int DeviceHeight() const { return limit.bottom - originY; }

    // Strokes the current path with a pen (the world matrix is current).
    void Stroke(const Pen* pen, bool closedFigures);

  private:
    bool m_grouped = false;
};

bool UseAntialias(SmoothingMode mode);

} // namespace Gdiplus
