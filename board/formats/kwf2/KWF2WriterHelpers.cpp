/*
 * Turns native values into SVG text and geometry for the .kwf2 writers. Colours, matrix entries
 * and angles are formatted with the classic locale, so the decimal point never depends on the
 * user's settings. The rotation helpers work as a pair: matrixFromRotation builds a rotation about
 * a centre, and matrixToAngle reads the angle back from the first two entries of such a matrix.
 * planPolylineSplit gives each interior vertex of a stroke a cost and cuts the stroke into pieces
 * when the running cost grows too large. readPngSize reads only the PNG signature and header,
 * using libpng with setjmp/longjmp error handling.
 */
#include "board/formats/kwf2/KWF2WriterHelpers.h"

#include "board/formats/cff/CFFWriterHelpers.h"
#include "board/formats/kwf/SvgHelpers.h"
#include "platform/base/NumFormat.h"

#include <cfloat>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <locale>
#include <png.h>
#include <sstream>
#include <stdexcept>

namespace {

// Shared by degree/radian conversions and by the polyline angles, which are kept in the range 0 to
// 2*kPi.
constexpr double kPi = 3.141592653589793;

// A missing centre coordinate counts as 0, so a rotation with no centre turns about the origin.
double ValueOrZero(const KEXNumberMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    return it == map.end() ? 0.0 : it->second;
}

// Frees the libpng read struct on every return path of readPngSize; the info struct is passed only
// once it exists.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// libpng requires an error handler that does not return, so this jumps back to the setjmp in
// readPngSize, which then reports 0.
void PngError(png_structp png, png_const_charp)
{
    longjmp(png_jmpbuf(png), 1);
}

// Warnings are ignored so that libpng prints nothing.
void PngWarning(png_structp, png_const_charp) {}

} // namespace

std::wstring hexByteToPercent(const std::wstring& hex)
{
    std::wistringstream in(hex);
    in.imbue(std::locale::classic());
    unsigned long n = 0;
    // Text that has no leading hex digit reads as 0 and gives "0%"; "ff" is 255 and gives 100.
    if (!(in >> std::hex >> n)) {
        n = 0;
    }
    std::wostringstream out;
    out.imbue(std::locale::classic());
    // The stream's default precision of six significant digits sets the rounding, e.g. "33" is 51
    // and gives "20%".
    out << static_cast<double>(n) / 255 * 100 << L"%";
    return out.str();
}

std::wstring nativeColorToSvg(const std::wstring& color)
{
    // The first erase below would throw for empty text, so the same exception is raised here
    // explicitly.
    if (color.empty()) {
        throw std::out_of_range("invalid string position");
    }
    // Removes the two alpha digits after the '#' and then the '#': "#FF336699" becomes "336699",
    // which splits into "33", "66" and "99".
    std::wstring digits = color;
    digits.erase(1, 2);
    digits.erase(0, 1);
    std::vector<std::wstring> pieces;
    for (size_t i = 0; i < digits.size(); i += 2) {
        pieces.push_back(digits.substr(i, 2));
    }
    std::wstring r = L"0", g = L"0", b = L"0";
    // Any count of two-digit pieces other than three, such as the four of "#AARRGGBBCC", leaves
    // every channel at the plain "0".
    if (pieces.size() == 3) {
        r = hexByteToPercent(pieces[0]);
        g = hexByteToPercent(pieces[1]);
        b = hexByteToPercent(pieces[2]);
    }
    return L"rgb(" + r + L"," + g + L"," + b + L")";
}

std::wstring matrixNumberText(double value)
{
    if (!std::isfinite(value)) {
        throw std::domain_error("matrix value is not finite");
    }
    double integral = 0;
    const double fraction = std::modf(value, &integral);
    // Fractions at or below DBL_EPSILON count as none, so values such as cos(90°), about 6e-17,
    // are written as "0" and not as a long decimal.
    if (std::fabs(fraction) > DBL_EPSILON) {
        return KEXNumberText(value);
    }
    if (std::fabs(integral) > DBL_EPSILON) {
        // Whole numbers inside the int32 range are written without decimals, e.g. 3.0 gives "3";
        // -0.0 falls through to "0".
        if (integral >= -2147483648.0 && integral <= 2147483647.0) {
            return std::to_wstring(static_cast<std::int32_t>(integral));
        }
        // Beyond 32 bits the whole number is still a number, never a wrapped one.
        return FormatDoubleW(integral, "%.0f");
    }
    return L"0";
}

std::wstring matrixFromRotation(const std::wstring& rotation, const KEXNumberMap& center, double scaleX, double scaleY,
                                double translateX, double translateY)
{
    // Rotation text whose angle cannot be read gives an angle of 0; the identity matrix then comes
    // out, shifted only by any translation.
    const double t = parseRotateAngle(rotation) * kPi / 180;
    const double sn = std::sin(t);
    const double cs = std::cos(t);
    const double cx = ValueOrZero(center, L"CenterX");
    const double cy = ValueOrZero(center, L"CenterY");
    double a = cs, b = sn, c = -sn, d = cs;
    // e and f make the centre a fixed point. For 90° about (10,0), sin is 1 and cos is about 0, so
    // e = 10, f = -10, and the result is "matrix(0,1,-1,0,10,-10)".
    double e = cx - cx * cs + cy * sn;
    double f = cy - cx * sn - cy * cs;
    // A scale of 1 on both axes leaves the unscaled rotation and ignores translateX and
    // translateY. The centre terms e and f are always computed without the scale.
    if (std::fabs(scaleX - 1) > DBL_EPSILON || std::fabs(scaleY - 1) > DBL_EPSILON) {
        a = cs * scaleX;
        b = sn * scaleX;
        c = -sn * scaleY;
        d = cs * scaleY;
        if (std::fabs(translateX) > DBL_EPSILON || std::fabs(translateY) > DBL_EPSILON) {
            e += translateX;
            f += translateY;
        }
    }
    return L"matrix(" + matrixNumberText(a) + L"," + matrixNumberText(b) + L"," + matrixNumberText(c) + L"," +
           matrixNumberText(d) + L"," + matrixNumberText(e) + L"," + matrixNumberText(f) + L")";
}

std::wstring matrixToAngle(const std::wstring& matrix)
{
    const KWFTextList values = parseMatrix(matrix);
    const double a = values.size() > 0 ? KEXReadLenient(values[0]) : 0;
    const double b = values.size() > 1 ? KEXReadLenient(values[1]) : 0;
    // atan2 on the first column recovers the angle that matrixFromRotation wrote; for empty text
    // both entries are 0 and atan2(0,0) is 0.
    const double turned = std::atan2(b, a);
    double degrees = std::fmod(turned * 180 / kPi, 360.0);
    // Negative angles move into the range 0 to 360: a matrix with a = 0 and b = -1 gives -90,
    // which becomes 270.
    if (turned < 0) {
        degrees += 360;
    }
    // + 0.0 turns a negative zero into "0.000000".
    return KEXNumberText(degrees + 0.0);
}

// Forwards the arguments unchanged; only their order differs from shiftRectByRotatedCenter.
KEXNumberMap shiftRectByRotation(const KEXNumberMap& rect, double angle, const KEXAttributeMap& pivot)
{
    return shiftRectByRotatedCenter(rect, angle, pivot);
}

std::wstring shiftPointsByRotation(double angle, const KEXAttributeMap& pivot, const std::wstring& points)
{
    return shiftPointsByRotatedCenter(points, angle, pivot);
}

std::vector<KEXNumberMap> parsePointMaps(const std::wstring& text)
{
    std::vector<KEXNumberMap> points;
    // The text "1,2 3 4,5" gives two points; the token "3" has no comma and is skipped.
    for (const std::wstring& token : splitString(text, L" ")) {
        const std::vector<std::wstring> xy = splitString(token, L",");
        if (xy.size() != 2) {
            continue;
        }
        points.push_back(KEXNumberMap{{L"x", stodText(xy[0])}, {L"y", stodText(xy[1])}});
    }
    return points;
}

bool planPolylineSplit(const std::wstring& points, const std::wstring& strokeWidth, std::vector<int>& starts,
                       std::vector<int>& counts)
{
    // Fewer than three points leave no interior vertex to weigh, so nothing is appended and the
    // stroke stays in one piece.
    const std::vector<KEXNumberMap> p = parsePointMaps(toPointPairs(points));
    if (p.size() < 3) {
        return false;
    }
    // k is half the stroke width, the distance from the centre line to each edge.
    const double k = stodText(strokeWidth.empty() ? std::wstring(L"10") : strokeWidth) * 0.5;
    // Each piece starts with a cost of 63, and every interior vertex adds its step. A straight
    // stroke adds 12 per vertex, so the cost first passes 1900 at vertex 154 (63 + 154 * 12 =
    // 1911). That first piece is points 0 to 154, with a count of 155.
    int cost = 63;
    int start = 0;
    int count = 1;
    bool cut = false;
    const auto angleOf = [](const KEXNumberMap& from, const KEXNumberMap& to) {
        double t = std::atan2(to.at(L"y") - from.at(L"y"), to.at(L"x") - from.at(L"x"));
        return t < 0 ? t + 2 * kPi : t;
    };
    const int n = static_cast<int>(p.size());
    for (int h = 1; h <= n - 2; ++h) {
        ++count;
        const double t1 = angleOf(p[h - 1], p[h]);
        const double t2 = angleOf(p[h], p[h + 1]);
        // The difference between the edge offsets of the two segments has a length of 2k·sin(half
        // the turn), so it never exceeds k * 2. With the default width of 10 the gap is at most
        // 10, and the step stays at 12.
        const double ox = k * std::cos(t1 + kPi / 2) - k * std::cos(t2 + kPi / 2);
        const double oy = -k * std::sin(t1 + kPi / 2) + k * std::sin(t2 + kPi / 2);
        const double gap = std::sqrt(ox * ox + oy * oy);
        int step = 12;
        if (gap > 10) {
            double turn = std::fabs(t1 - t2) * 180 / kPi;
            if (turn > 180) {
                turn = 360 - turn;
            }
            // When the gap is over 10, gentler turns cost more. A turn of 90° gives 3 * (9 + 3) =
            // 36, and a turn of 170° gives 3 * (1 + 3) = 12.
            step = 3 * (static_cast<int>(std::floor(static_cast<int>(180 - turn) / 10.0)) + 3);
        }
        cost += step;
        // The cut vertex h closes the current piece and also opens the next one, with a count of
        // 1, so neighbouring pieces meet at that point.
        if (cost > 1900) {
            starts.push_back(start);
            counts.push_back(count);
            cost = 63;
            count = 1;
            start = h;
            cut = true;
        }
    }
    // Counts the final point, which is never an interior vertex, and appends the last piece.
    ++count;
    starts.push_back(start);
    counts.push_back(count);
    return cut;
}

std::uint64_t readPngSize(const std::filesystem::path& file, std::uint32_t& width, std::uint32_t& height)
{
    width = 0;
    height = 0;
    // Any failure before the size is known returns 0. width and height were zeroed above, so
    // callers never see partial values.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        return 0;
    }
    // Closes the file on every return, including the one taken after a longjmp.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    png_byte signature[8];
    // Eight signature bytes are read and checked here, and png_set_sig_bytes below tells libpng
    // that they have already been consumed.
    if (std::fread(signature, 1, sizeof signature, f) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0) {
        return 0;
    }
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (!reader.png) {
        return 0;
    }
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info) {
        return 0;
    }
    png_uint_32 w = 0, h = 0;
    // Errors raised inside libpng calls after this point resume here, with a non-zero value, and
    // return 0.
    if (setjmp(png_jmpbuf(reader.png))) {
        return 0;
    }
    // The picture budgets judge the size, not libpng's default limit of a million pixels a side.
    png_set_user_limits(reader.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_init_io(reader.png, f);
    png_set_sig_bytes(reader.png, 8);
    // Reads only up to the IHDR and the chunks before the image data; no pixels are decoded.
    png_read_info(reader.png, reader.info);
    w = png_get_image_width(reader.png, reader.info);
    h = png_get_image_height(reader.png, reader.info);
    if (w == 0 || h == 0) {
        return 0;
    }
    width = w;
    height = h;
    // Each side fits in 31 bits, so the 64-bit product cannot overflow.
    return static_cast<std::uint64_t>(w) * h;
}
