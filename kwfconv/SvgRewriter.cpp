// The line rewriter: the middle pass of a page. It keeps the XML declaration and the closing root tag, rewrites the
// root start tag for the new page size, adds the background image, and hands every recognised drawing line to an
// element writer with the transform of the groups around it. Everything else is dropped.
#include "kwfconv/PageConverter.h"
#include "kwfconv/TextFile.h"

namespace kwfconv {

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view kXLinkNamespace = "http://www.w3.org/1999/xlink";

// Replaces the value of the first attribute that starts with `key` (name, "=" and a quote) up to its closing quote.
void SetAttributeValue(std::string& line, std::string_view key, std::string_view value)
{
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return;
    const std::size_t begin = at + key.size();
    const std::size_t end = line.find('"', begin);
    if (end == std::string::npos)
        return;
    line.replace(begin, end - begin, value);
}

Matrix6 GroupTransform(const std::string& line)
{
    const std::vector<std::string> pieces = SplitText(GetBetween(line, "matrix(", ")"), ',');
    if (pieces.size() != 6)
        return IdentityMatrix();
    Matrix6 m(6);
    for (std::size_t i = 0; i < 6; ++i)
        m[i] = ReadDouble(pieces[i]);
    return m;
}

} // namespace

std::string PageConverter::BackgroundElement() const
{
    return "    <image id=\"background00001\" x=\"0\" y=\"0\" width=\"" + std::to_string(pageWidth) + "\" height=\"" +
           std::to_string(pageHeight) + "\" xlink:href=\"background.png\" transform=\"matrix(1,0,0,1,0,0)\"/>";
}

std::string PageConverter::RewriteSvgHeader(const std::string& line) const
{
    const std::string w = std::to_string(pageWidth);
    const std::string h = std::to_string(pageHeight);
    if (!GetBetween(line, "width=\"", "pt").empty() && !GetBetween(line, "height=\"", "pt").empty()) {
        // The old values are replaced as attribute values, never searched for as text: a portrait page's height
        // equals the new width, and the numbers could occur in other attributes.
        std::string result = line;
        SetAttributeValue(result, "width=\"", w + "pt");
        SetAttributeValue(result, "height=\"", h + "pt");
        SetAttributeValue(result, "viewBox=\"", "0 0 " + w + " " + h);
        const std::size_t version = result.find("version=\"1.1\"");
        if (version != std::string::npos)
            result.replace(version, 13, "version=\"1.2\"");
        return result;
    }
    std::string tag = "<svg xmlns=\"";
    tag.append(kSvgNamespace).append("\" xmlns:xlink=\"").append(kXLinkNamespace).append("\" ");
    tag += "width=\"" + w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\" version=\"1.2\">";
    return tag;
}

int PageConverter::RewriteSvg(LineReader* input, LineWriter* output, const Matrix6& transform)
{
    if (!input || !output)
        return -1;

    // One level per open group; a group level ends at its "</g>" and the enclosing level goes on with its own
    // held text. Kept as a stack so that deeply nested groups cannot exhaust the call stack.
    struct Level {
        std::string held;         // the pending image line, waiting fill path or last written text
        bool fillPending = false; // `held` is a closed path waiting for its partner line
        Matrix6 transform;
    };
    std::vector<Level> levels;
    levels.push_back(Level{{}, false, transform});

    std::string line;
    while (input->ReadLine(line)) {
        Level& level = levels.back();
        if (level.fillPending) {
            const bool partner = Contains(line, "stroke:none;") && !Contains(line, "url");
            switch (CountChar(level.held, 'L')) {
            case 0:
                level.held = WriteEllipseElement(level.held, line, partner, level.transform);
                break;
            case 2:
                level.held = WritePolygonElement(level.held, line, partner, level.transform);
                break;
            case 3:
                level.held = WriteRectElement(level.held, line, partner, level.transform);
                break;
            default:
                return -1;
            }
            if (!level.held.empty())
                output->WriteLine(level.held);
            level.fillPending = false;
        }

        if (Contains(line, "?xml")) {
            level.held = line;
            output->WriteLine(line);
        } else if (Contains(line, "<svg")) {
            level.held = RewriteSvgHeader(line);
            output->WriteLine(level.held);
            level.held = BackgroundElement();
            output->WriteLine(level.held);
        } else if (Contains(line, "<image")) {
            level.held = line;
        } else if (Contains(line, "<pattern")) {
            level.held = WriteImageElement(level.held, line, level.transform);
            if (!level.held.empty())
                output->WriteLine(level.held);
        } else if (Contains(line, "<path style=\"fill")) {
            const std::size_t ls = CountChar(line, 'L');
            if (ls == 1) {
                level.held = WriteLineElement(line, level.transform);
                if (!level.held.empty())
                    output->WriteLine(level.held);
            } else if (CountChar(line, 'Z') > 0 || CountChar(line, 'C') > 0) {
                level.held = line;
                level.fillPending = true;
            } else {
                std::vector<std::string> pieces;
                SplitFreehandPath(line, pieces);
                for (const std::string& piece : pieces) {
                    level.held = WritePolylineElement(piece, level.transform);
                    output->WriteLine(level.held);
                }
            }
        } else if (Contains(line, "</svg")) {
            level.held = line;
            output->WriteLine(line);
        } else if (Contains(line, "<g")) {
            Matrix6 inner = MultiplyMatrix(level.transform, GroupTransform(line));
            levels.push_back(Level{{}, false, std::move(inner)});
        } else if (Contains(line, "</g>")) {
            if (levels.size() == 1)
                return 0;
            levels.pop_back();
        }
    }
    return 0;
}

} // namespace kwfconv
