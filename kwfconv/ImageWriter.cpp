// The image element writer: a legacy picture is an image line naming the file and a pattern line giving its size
// and placement; the KWF2 page gets one image element, centred on the scaled page and moved back by its transform.
#include "kwfconv/PageConverter.h"

#include <cstdint>

namespace kwfconv {

void ReadImagePattern(const std::string& imageLine, const std::string& patternLine, ImagePatternRecord& record)
{
    record.href = GetBetween(imageLine, "xlink:href=\"", "\"");
    record.width = GetBetween(patternLine, "width=\"", "\"");
    record.height = GetBetween(patternLine, "height=\"", "\"");
    record.patternTransform = GetBetween(patternLine, "patternTransform=\"", "\"");
    if (record.href.empty() || record.width.empty() || record.height.empty() || record.patternTransform.empty())
        record = ImagePatternRecord{};
}

std::string PageConverter::WriteImageElement(std::string imageLine, std::string patternLine, Matrix6 transform)
{
    ImagePatternRecord record;
    ReadImagePattern(imageLine, patternLine, record);
    // Cached pictures are not part of the document.
    if (record.href.empty() || Contains(record.href, "cache_"))
        return {};
    const std::string id = NextId();

    // The sizes are unsigned in the placement: a negative width is placed as a huge one.
    const auto w = static_cast<std::uint32_t>(ReadInt(record.width));
    const auto h = static_cast<std::uint32_t>(ReadInt(record.height));
    const int x = TruncateToInt((static_cast<std::uint32_t>(pageWidth) * scale - w) * 0.5);
    const int y = TruncateToInt((static_cast<std::uint32_t>(pageHeight) * scale - h) * 0.5);

    std::string transformText = "1,0,0,1,0,0";
    const std::string& pt = record.patternTransform;
    if (pt.size() >= 8) {
        // The characters dropped are "matrix(" and ")" in the usual form; they are not looked at.
        const std::vector<std::string> pieces = SplitText(std::string_view(pt).substr(7, pt.size() - 8), ',');
        if (pieces.size() == 6) {
            Matrix6 p(6);
            for (std::size_t i = 0; i < 6; ++i)
                p[i] = ReadDouble(pieces[i]);
            Matrix6 r = MultiplyMatrix(transform, p);
            for (std::size_t i = 0; i < 4; ++i)
                r[i] *= scale;
            r[4] = r[4] * scale - x * r[0] - y * r[2];
            r[5] = r[5] * scale - x * r[1] - y * r[3];
            transformText = FormatFixed(r[0]);
            for (std::size_t i = 1; i < 6; ++i)
                transformText += "," + FormatFixed(r[i]);
        }
    }

    const std::vector<std::string> parts = SplitText(record.href, '.');
    if (parts.size() < 2 || parts.back() != "png")
        return {};
    std::string name = record.href;
    auto found = imageCopies.find(record.href);
    if (found != imageCopies.end()) {
        // Every further use of a picture gets a copy of its own: photo.png, photo_1.png, photo_2.png ...
        ++found->second;
        std::string stem = parts[0];
        for (std::size_t i = 1; i + 1 < parts.size(); ++i)
            stem += "." + parts[i];
        name = stem + "_" + std::to_string(found->second) + ".png";
    } else if (!Contains(record.href, "Thumbnail")) {
        imageCopies.emplace(record.href, 0);
    }

    return "    <image id=\"" + id + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" xlink:href=\"" + name +
           "\" transform=\"matrix(" + transformText + ")\"/>";
}

} // namespace kwfconv
