// The seven creators of the converters: rendered shapes, background pictures and background id files.
#pragma once

#include "board/engine/FileCreator.h"

#include <cstdint>
#include <string>
#include <vector>

// A polygon of an imported page drawn into "diagram_N.png"; results "image" and the picture's place "x", "y",
// "width", "height" (empty texts when the rendering gave none, so the owner's old values are replaced).
class CPolygonImageCreator : public CFileCreator {
  public:
    void clear() override;
    std::wstring fileNamePattern() override;
    bool createFile(const std::wstring& targetFile) override;

    KEXAttributeMap shapeAttributes;
};

// A circle or ellipse drawn into "diagram_N.png" (the polygon's sequence); result "image".
class CEllipseImageCreator : public CFileCreator {
  public:
    void clear() override;
    std::wstring fileNamePattern() override;
    bool createFile(const std::wstring& targetFile) override;

    KEXAttributeMap shapeAttributes;
};

// A background picture copied into "bgImage_N.png" and fitted onto a white page of the image size; result
// "bg-image".
class CBGFixedImageCreator : public CFileCreator {
  public:
    void clear() override;
    std::wstring fileNamePattern() override;
    // Copies sourceFolder/sourceImage to the target; a source that is no regular file inside the source folder
    // is not copied, and the page is then made without it.
    bool setup(const std::wstring& sourceFolder, const std::wstring& targetFile) override;
    bool createFile(const std::wstring& targetFile) override;

    std::wstring sourceImage;            // relative to the source folder
    KEXAttributeMap imageAttributes;     // "imageWidth", "imageHeight"
    KEXAttributeMap placementAttributes; // "x", "y", "width", "height" of the picture on the page

  private:
    std::wstring m_drawnKey;  // set by setup when the memo may keep this drawing
    std::wstring m_drawnFile; // set by setup when an equal page was drawn before
};

// A background picture copied into "bgImage_N.png" (the fixed creator's sequence) and tiled over a page.
class CBGRepeatedImageCreator : public CFileCreator {
  public:
    void clear() override;
    std::wstring fileNamePattern() override;
    bool setup(const std::wstring& sourceFolder, const std::wstring& targetFile) override;
    bool createFile(const std::wstring& targetFile) override;

    std::wstring sourceImage;
    KEXAttributeMap imageAttributes;
};

// Background pictures side by side in one page picture named after targetName (N.png, then N2.png, N3.png...);
// result "xlink:href".
class CBGLineupImagesCreator : public CFileCreator {
  public:
    void clear() override;
    std::wstring uniqueFileName(const std::wstring& folder, const std::wstring& pattern) override;
    std::wstring fileNamePattern() override;
    bool setup(const std::wstring& sourceFolder, const std::wstring& targetFile) override;
    bool createFile(const std::wstring& targetFile) override;

    std::wstring targetName;
    KEXAttributeMap imageAttributes;
    std::vector<std::wstring> sourceImages;    // relative to the source folder, in strip order
    std::vector<std::wstring> resolvedSources; // filled by setup; empty for a name that leads out of the folder
};

// A ruled, squared, graph or music-staff page drawn into a picture named after targetName; result
// "xlink:href".
class CBGPatternImageCreator : public CFileCreator {
  public:
    void clear() override;
    std::wstring uniqueFileName(const std::wstring& folder, const std::wstring& pattern) override;
    std::wstring fileNamePattern() override;
    bool createFile(const std::wstring& targetFile) override;

    std::wstring targetName;
    KEXAttributeMap imageAttributes;
    std::int32_t screenCount = 1;
    std::wstring patternName;
};

// A background's id kept in "bgInfoPage_001" ... "bgInfoPage_040": the id and a CR LF; no results.
class CBGIDTextfileCreator : public CFileCreator {
  public:
    void clear() override;
    std::wstring uniqueFileName(const std::wstring& folder, const std::wstring& pattern) override;
    std::wstring fileNamePattern() override;
    bool createFile(const std::wstring& targetFile) override;

    std::wstring idText;
};
