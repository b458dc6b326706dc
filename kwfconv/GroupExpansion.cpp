// The passes around the line rewriter. Expansion brings every drawable into the main flow of lines (pattern images
// next to the fill that uses them, a used group's lines in place of the use); ordering moves every image element
// behind the root start tag so that images come before the vector elements.
#include "kwfconv/PageConverter.h"
#include "kwfconv/TextFile.h"

#include <list>

namespace kwfconv {

namespace {

constexpr std::string_view kThumbnailHref = "xlink:href=\"ThumbnailCache_";

} // namespace

int PageConverter::ExpandGroups(const std::filesystem::path& folder, const std::filesystem::path& inputName,
                                std::filesystem::path outputName)
{
    if (inputName.extension() != ".svg")
        return -1;
    std::vector<std::string> lines;
    if (!ReadTextLines(folder / inputName, lines))
        return -1;
    if (outputName.empty())
        outputName = inputName.stem().string() + "_expandGroup.svg";

    struct ImageRecord {
        std::string imageLine;
        std::string patternLine;
        std::string patternId;
    };
    struct GroupRecord {
        std::string id;
        std::vector<std::string> lines;
    };
    std::list<ImageRecord> images; // oldest first; each is consumed by the first fill naming its pattern
    std::list<GroupRecord> groups; // oldest first; each is consumed by the first use naming it
    bool inDefinitions = false;
    bool capturing = false;
    std::vector<std::string> output;
    output.reserve(lines.size());

    for (const std::string& line : lines) {
        std::vector<std::string> replacement{line};
        if (Contains(line, "<defs")) {
            inDefinitions = true;
        } else if (Contains(line, "</defs>")) {
            inDefinitions = false;
        } else if (Contains(line, "<image") && !Contains(line, kThumbnailHref)) {
            images.push_back(ImageRecord{line, {}, {}});
            continue;
        } else if (Contains(line, "<pattern")) {
            if (!images.empty()) {
                images.back().patternLine = line;
                images.back().patternId = GetBetween(line, "id=\"", "\"");
            }
            continue;
        } else if (Contains(line, "<g ")) {
            if (inDefinitions) {
                capturing = true;
                groups.push_back(GroupRecord{GetBetween(line, "id=\"", "\""), {}});
            } else {
                replacement[0] = line + "transform=\"matrix(1,0,0,1,0,0)\"";
            }
        } else if (Contains(line, "fill:url")) {
            const std::string patternId = GetBetween(line, "fill:url(#", ")");
            for (auto it = images.begin(); it != images.end(); ++it) {
                if (it->patternId == patternId) {
                    replacement = {it->imageLine, it->patternLine};
                    images.erase(it);
                    break;
                }
            }
        } else if (Contains(line, "<use")) {
            const std::string transformText = GetBetween(line, "transform=\"", "\"");
            const std::string reference = GetBetween(line, "xlink:href=\"#", "\"");
            for (auto it = groups.begin(); it != groups.end(); ++it) {
                if (it->id == reference && !it->lines.empty()) {
                    replacement = std::move(it->lines);
                    replacement[0] += "transform=\"" + transformText + "\"";
                    groups.erase(it);
                    break;
                }
            }
        }
        for (std::string& r : replacement) {
            // A use inside the group it names consumes that group: with no group left the lines go to the page.
            if (capturing && !groups.empty())
                groups.back().lines.push_back(std::move(r));
            else
                output.push_back(std::move(r));
        }
        if (Contains(line, "</g>"))
            capturing = false;
    }
    return WriteTextLines(folder / outputName, output) ? 0 : -1;
}

int PageConverter::SortImages(const std::filesystem::path& folder, const std::filesystem::path& inputName,
                              std::filesystem::path outputName)
{
    if (inputName.extension() != ".svg")
        return -1;
    std::vector<std::string> lines;
    if (!ReadTextLines(folder / inputName, lines))
        return -1;
    if (outputName.empty())
        outputName = inputName.stem().string() + "_sortImage.svg";

    std::vector<std::string> mainLines;
    std::vector<std::string> imageLines;
    std::size_t insertAt = 0; // just behind the last root start tag, or before the first line
    for (std::string& line : lines) {
        if (Contains(line, "<image") && !Contains(line, kThumbnailHref)) {
            imageLines.push_back(std::move(line));
        } else {
            const bool root = Contains(line, "<svg");
            mainLines.push_back(std::move(line));
            if (root)
                insertAt = mainLines.size();
        }
    }
    mainLines.insert(mainLines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                     std::make_move_iterator(imageLines.begin()), std::make_move_iterator(imageLines.end()));
    return WriteTextLines(folder / outputName, mainLines) ? 0 : -1;
}

} // namespace kwfconv
