// The six rendering operations of the platform services: shapes and page backgrounds drawn into PNG files.
#include "board/engine/ConvertHelpers.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXToolsWin.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/NumFormat.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/PictureSize.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Gdiplus;

namespace {

// No picture larger than this is made: a page of a few screens is far below it, while a stroke width or page
// size read from a damaged document could otherwise ask for gigabytes.
constexpr double kMaxSide = 32768;
constexpr double kMaxPixels = 64.0 * 1024 * 1024;

// Repeated backgrounds draw tile by tile up to this many tiles; beyond it one textured fill gives the same page
// without millions of draw calls.
constexpr double kMaxDrawnTiles = 65536;

KEXPatternPainter g_patternPainter = &KEXPaintPatternGround;

// A required key: its absence fails the operation.
class CMissingKey : public std::runtime_error {
  public:
    explicit CMissingKey(const wchar_t* key) : std::runtime_error("missing " + WideToUtf8(key)) {}
};

const std::wstring& Required(const KEXAttributeMap& map, const wchar_t* key)
{
    auto it = map.find(key);
    if (it == map.end()) {
        throw CMissingKey(key);
    }
    return it->second;
}

// Numbers are read as the C library reads them (leading number, 0 for none) and held as 32-bit floats.
float ReadFloat(const std::wstring& text)
{
    const double v = KEXReadNumber(text);
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The low eight bits of the integer part of opacity x 255 (1 gives 255, 0.5 gives 127).
BYTE AlphaFromOpacity(float opacity)
{
    const double scaled = std::trunc(static_cast<double>(opacity) * 255.0);
    const double bounded = std::clamp(scaled, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    return static_cast<BYTE>(static_cast<int>(bounded) & 0xFF);
}

Color DrawingColor(const std::wstring& colorText, float opacity)
{
    const COLORREF c = parseColorText(colorText);
    return Color(AlphaFromOpacity(opacity), GetRValue(c), GetGValue(c), GetBValue(c));
}

bool PictureSizeAllowed(double width, double height)
{
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

std::unique_ptr<Bitmap> MakeCanvas(double width, double height)
{
    if (!PictureSizeAllowed(width, height)) {
        throw std::runtime_error("picture size out of range");
    }
    auto bitmap = std::make_unique<Bitmap>(static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB);
    if (bitmap->GetLastStatus() != Ok) {
        throw std::runtime_error("picture cannot be made");
    }
    return bitmap;
}

// A picture file read whole; null when it cannot be read.
std::unique_ptr<Bitmap> LoadPicture(const std::wstring& path)
{
    if (path.empty()) {
        return nullptr;
    }
    // A picture whose header declares more than a picture made here may hold is not decoded at all: a few hundred
    // bytes of PNG can declare half a gigabyte of pixels.
    {
        std::vector<uint8_t> head(256 * 1024);
        std::ifstream in(WideToPath(path), std::ios::binary);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        int declaredWidth = 0, declaredHeight = 0;
        if (platform::gdi::DeclaredPictureSize(head.data(), static_cast<size_t>(in.gcount()), declaredWidth,
                                               declaredHeight) &&
            !PictureSizeAllowed(declaredWidth, declaredHeight)) {
            return nullptr;
        }
    }
    std::unique_ptr<Bitmap> picture(Bitmap::FromFile(path.c_str()));
    if (!picture || picture->GetLastStatus() != Ok || picture->GetWidth() == 0 || picture->GetHeight() == 0) {
        return nullptr;
    }
    return picture;
}

std::optional<CLSID> PngEncoder()
{
    UINT count = 0;
    UINT size = 0;
    if (GetImageEncodersSize(&count, &size) != Ok || size == 0) {
        return std::nullopt;
    }
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GetImageEncoders(count, size, codecs) != Ok) {
        return std::nullopt;
    }
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType != nullptr && wcscasecmp(codecs[i].MimeType, L"image/png") == 0) {
            return codecs[i].Clsid;
        }
    }
    return std::nullopt;
}

// Writes the picture as PNG with alpha. The file appears complete or not at all: a picture that replaces its
// own source keeps the source until the new one is whole.
void SavePng(Image& picture, const std::wstring& path)
{
    const std::optional<CLSID> png = PngEncoder();
    if (!png) {
        throw std::runtime_error("no PNG encoder");
    }
    CAtomicFile file(WideToPath(path));
    if (picture.Save(PathToWide(file.TempPath()).c_str(), &*png) != Ok) {
        throw std::runtime_error("PNG not written: " + WideToUtf8(path));
    }
    if (!file.Commit()) {
        throw std::runtime_error("PNG not committed: " + WideToUtf8(path));
    }
}

// Runs an operation, turning every failure into false; nothing escapes to the converter.
template <class Work> bool Guarded(const char* operation, Work&& work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        KEX_TRACE(boost::format("%1%::%2%()") % "CKEXToolsWin" % operation);
        KEX_TRACE_ERROR(operation, e);
        return false;
    }
}

// The text with one separator appended, cut after every separator: empty pieces between adjacent separators
// are kept; an empty text or separator gives nothing.
std::vector<std::wstring> splitAtSeparator(const std::wstring& text, const std::wstring& separator)
{
    std::vector<std::wstring> pieces;
    if (text.empty() || separator.empty()) {
        return pieces;
    }
    const std::wstring all = text + separator;
    size_t start = 0;
    for (size_t at = all.find(separator); at != std::wstring::npos; at = all.find(separator, start)) {
        pieces.push_back(all.substr(start, at - start));
        start = at + separator.size();
    }
    return pieces;
}

// Pieces split at single blanks, each read as "%f,%f"; pieces that do not give two finite numbers are skipped.
std::vector<PointF> parsePointList(const std::wstring& points)
{
    std::vector<PointF> result;
    for (const auto& piece : splitAtSeparator(points, L" ")) {
        float x = 0;
        float y = 0;
        if (std::swscanf(piece.c_str(), L"%f,%f", &x, &y) == 2 && std::isfinite(x) && std::isfinite(y)) {
            result.emplace_back(x, y);
        }
    }
    return result;
}

// Dash lengths in multiples of the pen width: each value v of the list gives v / r x 2.
std::vector<REAL> parseDashList(const std::wstring& dashes, float reference)
{
    std::vector<REAL> result;
    if (dashes.empty() || reference == 0) {
        return result;
    }
    for (const auto& piece : splitAtSeparator(dashes, L",")) {
        float v = 0;
        if (std::swscanf(piece.c_str(), L"%f", &v) == 1) {
            const float entry = v / reference * 2;
            if (std::isfinite(entry)) {
                result.push_back(entry);
            }
        }
    }
    return result;
}

// The smallest rectangle holding every pixel whose alpha is not 0; the whole bitmap when there is none.
Rect contentBounds(Bitmap& bitmap)
{
    const INT width = static_cast<INT>(bitmap.GetWidth());
    const INT height = static_cast<INT>(bitmap.GetHeight());
    BitmapData data;
    Rect all(0, 0, width, height);
    if (bitmap.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) {
        throw std::runtime_error("pixels cannot be read");
    }
    INT left = width, top = height, right = -1, bottom = -1;
    for (INT y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        for (INT x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    bitmap.UnlockBits(&data);
    if (right < 0) {
        return all;
    }
    return Rect(left, top, right - left + 1, bottom - top + 1);
}

LineJoin JoinFromText(const std::wstring& text)
{
    if (text == L"bevel") {
        return LineJoinBevel;
    }
    if (text == L"round") {
        return LineJoinRound;
    }
    return LineJoinMiter;
}

Pen MakePen(const Color& color, float width, const std::vector<REAL>& dashes)
{
    Pen pen(color, width);
    // A single entry would be a dash without a gap: the line stays solid.
    if (dashes.size() > 1) {
        pen.SetDashPattern(dashes.data(), static_cast<INT>(dashes.size()));
    }
    return pen;
}

// "imageWidth" and "imageHeight" read as numbers; their integer parts make the page.
std::pair<double, double> PageSize(const KEXAttributeMap& attributes)
{
    const double width = std::trunc(ReadFloat(Required(attributes, L"imageWidth")));
    const double height = std::trunc(ReadFloat(Required(attributes, L"imageHeight")));
    return {width, height};
}

std::unique_ptr<Bitmap> WhitePage(double width, double height)
{
    auto page = MakeCanvas(width, height);
    Graphics g(page.get());
    SolidBrush white(Color(255, 255, 255, 255));
    g.FillRectangle(&white, 0, 0, static_cast<INT>(width), static_cast<INT>(height));
    return page;
}

} // namespace

void KEXSetPatternPainter(KEXPatternPainter painter)
{
    g_patternPainter = painter != nullptr ? painter : &KEXPaintPatternGround;
}

void KEXPaintPatternGround(Bitmap& target, int kind, ARGB color, int, int)
{
    ARGB ground = 0xFFFFFFFF; // white paper and plain white
    if (kind == 0) {
        ground = color;
    } else if (kind >= 6 && kind <= 10) {
        ground = 0xFF333333;
    } else if (kind >= 11 && kind <= 15) {
        ground = 0xFF05300A;
    }
    Graphics g(&target);
    SolidBrush brush{Color(ground)};
    g.FillRectangle(&brush, 0, 0, static_cast<INT>(target.GetWidth()), static_cast<INT>(target.GetHeight()));
}

int patternKindFromName(const std::wstring& name)
{
    static const std::pair<const wchar_t*, int> kinds[] = {
        {L"ruled-paper-white", 1},
        {L"vline-paper-white", 2},
        {L"squared-paper", 3},
        {L"graph-paper-white", 4},
        {L"music-score", 5},
        {L"ruled-paper-black", 6},
        {L"vline-paper-black", 7},
        {L"squared-paper-black", 8},
        {L"graph-paper-black", 9},
        {L"music-score-black", 10},
        {L"ruled-paper-darkgreen", 11},
        {L"vline-paper-darkgreen", 12},
        {L"squared-paper-darkgreen", 13},
        {L"graph-paper-darkgreen", 14},
        {L"music-score-darkgreen", 15},
        {L"white", 19},
    };
    for (const auto& [text, kind] : kinds) {
        if (name == text) {
            return kind;
        }
    }
    return 0;
}

bool CKEXToolsWin::createPolygonImage(const std::wstring& path, const KEXAttributeMap& attributes,
                                      KEXAttributeMap& placement)
{
    return Guarded("createPolygonImage", [&] {
        const std::wstring& stroke = Required(attributes, L"stroke");
        const float strokeOpacity = ReadFloat(Required(attributes, L"stroke-opacity"));
        const float strokeWidth = ReadFloat(Required(attributes, L"stroke-width"));
        const std::wstring& dashText = Required(attributes, L"stroke-dasharray");
        const LineJoin join = JoinFromText(Required(attributes, L"stroke-linejoin"));
        const std::wstring& fill = Required(attributes, L"fill");
        const std::wstring& fillOpacityText = Required(attributes, L"fill-opacity");
        const float fillOpacity = fillOpacityText.empty() ? 1.0f : ReadFloat(fillOpacityText);
        const std::wstring& pointsText = Required(attributes, L"points");

        std::vector<PointF> points = parsePointList(pointsText);
        if (points.size() < 3) {
            return false;
        }
        float minX = points[0].X, minY = points[0].Y, maxX = points[0].X, maxY = points[0].Y;
        for (const auto& p : points) {
            minX = std::min(minX, p.X);
            minY = std::min(minY, p.Y);
            maxX = std::max(maxX, p.X);
            maxY = std::max(maxY, p.Y);
        }
        const float w = maxX + 1 - minX;
        const float h = maxY + 1 - minY;
        const std::vector<REAL> dashes = parseDashList(dashText, 2 * strokeWidth);

        // A margin of ten pen widths keeps joins and caps on the canvas; the shape starts m/2 from its corner.
        const float m = 10 * strokeWidth;
        auto canvas =
            MakeCanvas(std::trunc(static_cast<double>(w + m + 1)), std::trunc(static_cast<double>(h + m + 1)));
        for (auto& p : points) {
            p.X += m / 2 - minX;
            p.Y += m / 2 - minY;
        }
        {
            Graphics g(canvas.get());
            if (fill != L"none") {
                SolidBrush brush(DrawingColor(fill, fillOpacity));
                g.FillPolygon(&brush, points.data(), static_cast<INT>(points.size()), FillModeAlternate);
            }
            Pen pen = MakePen(DrawingColor(stroke, strokeOpacity), strokeWidth, dashes);
            pen.SetLineJoin(join);
            g.DrawPolygon(&pen, points.data(), static_cast<INT>(points.size()));
        }

        const Rect crop = contentBounds(*canvas);
        std::unique_ptr<Bitmap> cropped(canvas->Clone(crop, PixelFormat32bppARGB));
        if (!cropped || cropped->GetLastStatus() != Ok) {
            throw std::runtime_error("crop failed");
        }
        SavePng(*cropped, path);

        placement[L"x"] = KEXNumberText(minX - m / 2 + static_cast<float>(crop.X));
        placement[L"y"] = KEXNumberText(minY - m / 2 + static_cast<float>(crop.Y));
        placement[L"width"] = KEXNumberText(crop.Width);
        placement[L"height"] = KEXNumberText(crop.Height);
        return true;
    });
}

bool CKEXToolsWin::createEllipseImage(const std::wstring& path, const KEXAttributeMap& attributes)
{
    return Guarded("createEllipseImage", [&] {
        Required(attributes, L"x");
        Required(attributes, L"y");
        const float rx = ReadFloat(Required(attributes, L"width"));
        const float ry = ReadFloat(Required(attributes, L"height"));
        const std::wstring& stroke = Required(attributes, L"stroke");
        const float strokeOpacity = ReadFloat(Required(attributes, L"stroke-opacity"));
        const float strokeWidth = ReadFloat(Required(attributes, L"stroke-width"));
        const std::wstring& dashText = Required(attributes, L"stroke-dasharray");
        const std::wstring& fill = Required(attributes, L"fill");
        const std::wstring& fillOpacityText = Required(attributes, L"fill-opacity");
        const float fillOpacity = fillOpacityText.empty() ? 1.0f : ReadFloat(fillOpacityText);

        // The ellipse's pen is twice the stroke width (the polygon's is the width itself).
        const float p = 2 * strokeWidth;
        const std::vector<REAL> dashes = parseDashList(dashText, p);
        auto canvas = MakeCanvas(std::trunc(static_cast<double>(2 * rx + 2 * p - 0.1f)) + 1,
                                 std::trunc(static_cast<double>(2 * ry + 2 * p - 0.1f)) + 1);
        {
            Graphics g(canvas.get());
            if (fill != L"none") {
                SolidBrush brush(DrawingColor(fill, fillOpacity));
                g.FillEllipse(&brush, 1.5f * p, 1.5f * p, 2 * rx - p, 2 * ry - p);
            }
            Pen pen = MakePen(DrawingColor(stroke, strokeOpacity), p, dashes);
            g.DrawEllipse(&pen, p, p, 2 * rx, 2 * ry);
        }
        SavePng(*canvas, path);
        return true;
    });
}

bool CKEXToolsWin::createBGImage(const std::wstring& path, const KEXAttributeMap& pageAttributes,
                                 const KEXAttributeMap& placement)
{
    return Guarded("createBGImage", [&] {
        const auto [width, height] = PageSize(pageAttributes);
        const float x = ReadFloat(Required(placement, L"x"));
        const float y = ReadFloat(Required(placement, L"y"));
        const float w = ReadFloat(Required(placement, L"width"));
        const float h = ReadFloat(Required(placement, L"height"));
        if (width <= 0 || height <= 0) {
            return false;
        }
        // The page's own colour ("bg-color" #aarrggbb, when given) lies under the picture, else white; a
        // see-through picture shows it.
        auto page = WhitePage(width, height);
        const auto colour = pageAttributes.find(L"bg-color");
        if (colour != pageAttributes.end() && colour->second.size() == 9 && colour->second[0] == L'#') {
            try {
                const auto argb = static_cast<ARGB>(std::stoul(colour->second.substr(1), nullptr, 16));
                if (argb >> 24 != 0xFF) {
                    throw std::invalid_argument("see-through page colour");
                }
                Graphics g(page.get());
                g.SetCompositingMode(CompositingModeSourceCopy);
                SolidBrush ground{Color(argb)};
                g.FillRectangle(&ground, 0, 0, static_cast<INT>(width), static_cast<INT>(height));
            } catch (const std::exception&) {
                // no opaque colour: the page stays white
            }
        }
        // A picture that cannot be read leaves the page in its colour, as the page it came from showed none.
        if (auto picture = LoadPicture(path)) {
            Graphics g(page.get());
            g.DrawImage(picture.get(), x, y, w, h);
        } else {
            KEX_TRACE(boost::format("createBGImage: no picture at %1%") % WideToUtf8(path));
        }
        SavePng(*page, path);
        return true;
    });
}

bool CKEXToolsWin::createBGLineupImage(const std::wstring& path, const KEXAttributeMap& attributes,
                                       const std::vector<std::wstring>& imagePaths)
{
    return Guarded("createBGLineupImage", [&] {
        const auto [width, height] = PageSize(attributes);
        if (width <= 0 || height <= 0) {
            return false;
        }
        auto page = WhitePage(width, height);
        if (!imagePaths.empty()) {
            const float imageWidth = ReadFloat(Required(attributes, L"imageWidth"));
            const float imageHeight = ReadFloat(Required(attributes, L"imageHeight"));
            const float strip = imageWidth / static_cast<float>(imagePaths.size());
            Graphics g(page.get());
            for (size_t i = 0; i < imagePaths.size(); ++i) {
                if (auto picture = LoadPicture(imagePaths[i])) {
                    g.DrawImage(picture.get(), static_cast<float>(i) * strip, 0.0f, strip, imageHeight);
                } else {
                    KEX_TRACE(boost::format("createBGLineupImage: strip %1% left white") % i);
                }
            }
        }
        SavePng(*page, path);
        return true;
    });
}

bool CKEXToolsWin::createBGRepeatedImage(const std::wstring& path, const KEXAttributeMap& attributes)
{
    return Guarded("createBGRepeatedImage", [&] {
        const auto [width, height] = PageSize(attributes);
        if (width <= 0 || height <= 0) {
            return false;
        }
        auto page = WhitePage(width, height);
        auto picture = LoadPicture(path);
        if (!picture) {
            return false;
        }
        const INT iw = static_cast<INT>(picture->GetWidth());
        const INT ih = static_cast<INT>(picture->GetHeight());
        const INT pageWidth = static_cast<INT>(width);
        const INT pageHeight = static_cast<INT>(height);
        {
            Graphics g(page.get());
            const double tiles = std::ceil(width / iw) * std::ceil(height / ih);
            if (tiles <= kMaxDrawnTiles) {
                for (INT x = 0; x < pageWidth; x += iw) {
                    for (INT y = 0; y < pageHeight; y += ih) {
                        g.DrawImage(picture.get(), x, y, iw, ih);
                    }
                }
            } else {
                TextureBrush tiled(picture.get(), WrapModeTile);
                g.FillRectangle(&tiled, 0, 0, pageWidth, pageHeight);
            }
        }
        picture.reset();
        SavePng(*page, path);
        return true;
    });
}

bool CKEXToolsWin::createBGPatternImage(const std::wstring& path, const KEXAttributeMap& attributes,
                                        std::int32_t columnCount, const std::wstring& patternName)
{
    return Guarded("createBGPatternImage", [&] {
        // Sizes are rounded up from a tenth below the next whole number: 99.2 gives 100, 0.05 gives 0.
        const double width = std::trunc(ReadFloat(Required(attributes, L"imageWidth")) + 0.9f);
        const double height = std::trunc(ReadFloat(Required(attributes, L"imageHeight")) + 0.9f);
        const int kind = patternKindFromName(patternName);
        if (kind == 0 || width < 1 || height < 1) {
            return false;
        }
        auto page = MakeCanvas(width, height);
        g_patternPainter(*page, kind, 0, columnCount, columnCount);
        SavePng(*page, path);
        return true;
    });
}
