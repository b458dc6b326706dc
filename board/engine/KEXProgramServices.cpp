#include "board/engine/KEXProgramServices.h"

#include <cstring>

#include "board/document/PageBackground.h"
#include "board/engine/KEXTools.h"
#include "board/engine/KEXToolsWin.h"
#include "board/engine/SLWConverter.h"
#include "board/formats/kwf/KWFConverter.h"
#include "board/formats/cff/CFFConverter.h"
#include "board/formats/kwf2/KWF2Converter.h"
#include "board/services/DIB.h"
#include "platform/gdi/Gdiplus.h"

namespace {

// The engine paints into a GDI+ bitmap, the document model's painter into an off-screen DIB: paint there and
// hand the pixels over.
void PaintDocumentPattern(Gdiplus::Bitmap& target, int kind, Gdiplus::ARGB color, int columns, int divisor)
{
    const int width = static_cast<int>(target.GetWidth());
    const int height = static_cast<int>(target.GetHeight());
    CDIB dib;
    dib.Create(width, height, 32);
    if (!dib.m_pBits) {
        KEXPaintPatternGround(target, kind, color, columns, divisor);
        return;
    }
    DrawBackgroundPattern(dib, kind, color, columns, divisor);
    const Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (target.LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return;
    // The DIB is top-down with rows of m_nPitch pixels; what the painter leaves untouched stays transparent.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                    dib.m_pBits + static_cast<size_t>(y) * dib.m_nPitch * 4, static_cast<size_t>(width) * 4);
    target.UnlockBits(&data);
}

}  // namespace

void KEXInstallProgramServices()
{
    KEXSetToolsMaker(&KEXMakeToolsWin);
    KEXSetPatternPainter(&PaintDocumentPattern);
    KEXRegisterNativeConverter();
    KEXRegisterKWFConverter();
    KEXRegisterCFFConverter();
    KEXRegisterKWF2Converter();
}
