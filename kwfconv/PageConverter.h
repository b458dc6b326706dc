// The converter object of KWFConv: one per run, holding the page size, the scale from legacy coordinates and the
// record of image copies, with every page-conversion operation as a member. A page is rewritten as text, one
// element per line, and never parsed as XML.
#pragma once

#include <cstdint>

#include "kwfconv/TextRoutines.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kwfconv {

class LineReader;
class LineWriter;

// Results of ConvertPageSvg; the driver turns every one of them into the run's code -107.
inline constexpr int kBatchFolderMissing = -120;
inline constexpr int kBatchBackgroundFailed = -121;
inline constexpr int kBatchPageFailed = -122;
inline constexpr int kBatchImageCopyFailed = -123;
inline constexpr int kBatchListingFailed = -124;
inline constexpr int kBatchInfoFailed = -125;

// Presentation values of one legacy element, raw substrings of its text (see ParseStyle).
struct StyleRecord {
    std::string fill;
    std::string strokeWidth;
    std::string strokeLinecap;
    std::string strokeLinejoin;
    std::string stroke;
    std::string strokeOpacity;
    std::string strokeMiterlimit;
    std::string d;
    std::string transform;
};

// Fills every field from one element text and returns 0. Keys are found by plain substring search.
int ParseStyle(std::string elementText, StyleRecord& record);

// A picture as a legacy page declares it: the file from the image line, size and placement from the pattern line.
// All four values or none.
struct ImagePatternRecord {
    std::string href;
    std::string width;
    std::string height;
    std::string patternTransform;
};

void ReadImagePattern(const std::string& imageLine, const std::string& patternLine, ImagePatternRecord& record);

// Cuts a long freehand stroke into pieces whose drawing cost stays bounded; appends one element text per piece, or
// the text unchanged when its path cannot be read as a point list.
void SplitFreehandPath(std::string elementText, std::vector<std::string>& pieces);

class PageConverter {
  public:
    PageConverter();

    // --- the whole run ---
    // Converts one .kwf package into one .kwf2 package per 20 pages; the number of packages or a negative code.
    int ConvertKwfFile(const std::wstring& input, const std::wstring& output, const std::string& password);

    // --- one batch and one page ---
    int ConvertPageSvg(const std::filesystem::path& expandFolder, const std::filesystem::path& convertFolder,
                       int firstPage);
    int ConvertPage(const std::filesystem::path& expandFolder, const std::filesystem::path& convertFolder,
                    const std::filesystem::path& pageName, std::filesystem::path outputName);

    // --- the three text passes ---
    int ExpandGroups(const std::filesystem::path& folder, const std::filesystem::path& inputName,
                     std::filesystem::path outputName);
    int RewriteSvg(LineReader* input, LineWriter* output, const Matrix6& transform);
    std::string RewriteSvgHeader(const std::string& line) const;
    int SortImages(const std::filesystem::path& folder, const std::filesystem::path& inputName,
                   std::filesystem::path outputName);

    // --- element writers: the element text without a line end, or "" when nothing is to be written ---
    std::string WriteLineElement(std::string elementText, Matrix6 transform);
    std::string WritePolylineElement(std::string elementText, Matrix6 transform);
    std::string WritePolygonElement(std::string fillPath, std::string partner, bool hasPartner, Matrix6 transform);
    std::string WriteRectElement(std::string fillPath, std::string partner, bool hasPartner, Matrix6 transform);
    std::string WriteEllipseElement(std::string fillPath, std::string partner, bool hasPartner, Matrix6 transform);
    std::string WriteImageElement(std::string imageLine, std::string patternLine, Matrix6 transform);

    // --- shared routines ---
    std::string ConvertStrokeWidth(const std::string& text) const;
    std::string ComposeTransform(const StyleRecord& record, Matrix6 parent) const;

    // Narrow text in the legacy code page (passwords, image names, package entry names); "" when it cannot be
    // converted.
    std::string WideToNarrow(std::wstring_view wide) const;
    std::wstring NarrowToWide(std::string_view narrow) const;

    int itemCounter = 0;
    const int pageWidth = 1920;
    const int pageHeight = 1080;
    const double scale = 1.35;
    // Image name as a page refers to it -> number of extra numbered copies. Never cleared during a run, so later
    // batches copy the images of earlier ones again.
    std::unordered_map<std::string, int> imageCopies;
    // Bytes the picture copies of one batch may take: every use of a picture is a copy of its file, and a picture
    // of few pixels may carry any amount of other data. Copies beyond it are left out like missing pictures.
    static constexpr std::uint64_t kMaxBatchPictureBytes = std::uint64_t{82944000} * 4;
    std::uint64_t pictureByteBudget = kMaxBatchPictureBytes;

  private:
    enum class FillShape { Polygon, Rect, Ellipse };

    std::string NextId();
    std::string Coordinate(const std::string& token) const;
    std::string WriteFillShape(FillShape shape, std::string fillPath, std::string partner, bool hasPartner,
                               Matrix6 transform);
    std::string BackgroundElement() const;
    int CopyRecordedImages(const std::filesystem::path& expandFolder, const std::filesystem::path& convertFolder);
};

} // namespace kwfconv
