/*
 * Writes a benchmark package whose content depends only on the page count and seed.
 * WriteLegacyPackage seeds one std::mt19937 and, page by page, draws a picture's bytes through
 * MakePicture and then the page text through MakePage, which builds its paths from Stroke and
 * Number. Because every random value comes from that one generator in a fixed order, reordering
 * these calls or their draws changes every later page.
 */
#include "testsupport/LegacyPackage.h"

#include "platform/zip/ZipWriter.h"

#include <cstdio>
#include <random>
#include <string>

namespace kwftest {

namespace {

std::string Stroke(const std::string& d, int width, const char* rgb)
{
    // Unlike StrokePath in KwfTestUtil.cpp, the width is a whole number, caps and joins are always
    // round, and each element ends with its own LF.
    return "<path style=\"fill:none;stroke-width:" + std::to_string(width) +
           ";stroke-linecap:round;stroke-linejoin:round;stroke:rgb(" + rgb +
           ");stroke-opacity:1;stroke-miterlimit:10;\" d=\"" + d + "\"/>\n";
}

// Coordinates as cairo writes them: no trailing zeros.
std::string Number(double v)
{
    char text[32];
    // Two decimals, then trailing zeros and a bare point are removed: 12.50 gives "12.5", 7.00
    // gives "7", -0.30 gives "-0.3".
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// A page as the legacy program wrote it with cairo: 80 freehand strokes of 30 to 120 points, lines, rectangles
// with fills, an ellipse and, on every tenth page, a picture of its own.
std::string MakePage(std::mt19937& rng, const std::string& picture)
{
    std::uniform_real_distribution<double> step(-6, 6);
    std::uniform_int_distribution<int> points(30, 120), coord(0, 1200), width(1, 12);
    std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1280pt\" height=\"800pt\" "
                       "viewBox=\"0 0 1280 800\" version=\"1.1\">\n";
    if (!picture.empty()) {
        page += "<defs>\n<image id=\"image5\" width=\"640\" height=\"480\" xlink:href=\"" + picture +
                "\"/>\n<pattern id=\"pattern0\" patternUnits=\"userSpaceOnUse\" width=\"640\" height=\"480\"  "
                "patternTransform=\"matrix(1,0,0,1,100,50)\">\n  <use xlink:href=\"#image5\"/>\n</pattern>\n</defs>\n";
    }
    page += "<g id=\"surface1\">\n";
    if (!picture.empty()) {
        page += "<path style=\" stroke:none;fill-rule:nonzero;fill:url(#pattern0);\" d=\"M 100 50 L 740 50 L 740 530 L "
                "100 530 Z M 100 50 \"/>\n";
    }
    for (int s = 0; s < 80; ++s) {
        // y is scaled to 0..720 so starts fall inside the 800 high page; the steps of up to 6 per
        // point can still carry a stroke past the edges.
        double x = coord(rng), y = coord(rng) * 0.6;
        std::string d = "M " + Number(x) + " " + Number(y) + " ";
        for (int p = points(rng); p > 0; --p) {
            x += step(rng);
            y += step(rng);
            d += "L " + Number(x) + " " + Number(y) + " ";
        }
        page += Stroke(d, width(rng), "0%,0%,100%");
    }
    for (int i = 0; i < 10; ++i) {
        // b is halved to 0..600 by integer division; a is drawn before b, and the order of the
        // draws fixes the page.
        const std::string a = std::to_string(coord(rng)), b = std::to_string(coord(rng) / 2);
        page += Stroke("M " + a + " " + b + " L 30 40 Z M " + a + " " + b + " ", 3, "0%,0%,0%");
        page += Stroke("M " + a + " " + b + " L 200 " + b + " L 200 300 L " + a + " 300 Z M " + a + " " + b + " ", 2,
                       "100%,0%,0%");
        page += "<path style=\" stroke:none;fill-rule:nonzero;fill:rgb(0%,100%,0%);fill-opacity:1;\" d=\"M " + a + " " +
                b + " L 200 " + b + " L 200 300 L " + a + " 300 Z M " + a + " " + b + " \"/>\n";
    }
    page += Stroke("M 350 200 C 350 216.570312 327.613281 230 300 230 C 272.386719 230 250 216.570312 250 200 C 250 "
                   "183.429688 272.386719 170 300 170 C 327.613281 170 350 183.429688 350 200 ",
                   2, "0%,100%,0%");
    return page + "</g>\n</svg>\n";
}

std::string MakePicture(std::mt19937& rng)
{
    // 200 KiB, one generator draw per byte.
    std::string bytes(200 * 1024, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(rng());
    return bytes; // stands for an already compressed picture: copied, never decoded
}

} // namespace

std::size_t WriteLegacyPackage(const std::filesystem::path& archive, int pages, unsigned seed)
{
    std::mt19937 rng(seed);
    platform::zip::ZipWriter zip;
    if (zip.Create(archive) != platform::zip::kZipOk) {
        return 0;
    }
    platform::zip::ZipEntryOptions options;
    options.flagBase = 0;
    std::size_t pageBytes = 0;
    for (int i = 1; i <= pages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%03d.png", i);
        // Pages 1, 11, 21 and so on get a picture; picture copies the name now because name is
        // overwritten with the page name below.
        const std::string picture = (i % 10 == 1) ? name : "";
        if (!picture.empty()) {
            const std::string bytes = MakePicture(rng);
            if (zip.AddEntry(picture, options, bytes.data(), bytes.size()) != platform::zip::kZipOk) {
                return 0;
            }
        }
        const std::string page = MakePage(rng, picture);
        std::snprintf(name, sizeof name, "page%03d.svg", i);
        if (zip.AddEntry(name, options, page.data(), page.size()) != platform::zip::kZipOk) {
            return 0;
        }
        // Only page sizes are counted, not picture sizes.
        pageBytes += page.size();
    }
    // A failed close gives 0 like any other failure.
    return zip.Close() == platform::zip::kZipOk ? pageBytes : 0;
}

} // namespace kwftest
