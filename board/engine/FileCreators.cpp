/*
 * Implements the file creators, which write one page file each into a target folder. Every
 * createFile runs inside Step, so any std::exception becomes a false return plus a trace record.
 * The platform tools render shapes and backgrounds; a missing tools object or a false render
 * throws the same formatted failure. Shape and fixed-background creators can use an optional memo
 * of drawn files: on a matching key they copy the earlier file instead of drawing again, and after
 * a fresh render they record the new file. The fixed background's createFile relies on the memo
 * state its setup leaves behind.
 */
#include "board/engine/FileCreators.h"

#include "board/engine/ConvertHelpers.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXTools.h"
#include "platform/base/SafePath.h"
#include "platform/base/StrConv.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Upper bound for numbered names: once pattern numbers 2 through 2000 are all taken,
// NamedFromTarget gives up and returns an empty name.
constexpr int kMaxNumberedNames = 2000;
// Id file names stop at bgInfoPage_040; when all 40 exist, uniqueFileName returns an empty name.
constexpr int kMaxIdFiles = 40;

// Uses symlink_status so a dangling link still counts as taken; if the check itself fails, the
// returned status does not exist and the name reads as free.
bool NameTaken(const std::wstring& folder, const std::wstring& name)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(WideToPath(folder) / WideToPath(name), ec));
}

// Puts the target path, as UTF-8, into the %1% slot of the given format to build the exception
// message.
std::runtime_error Failure(const char* format, const std::wstring& target)
{
    return std::runtime_error((boost::format(format) % WideToUtf8(target)).str());
}

// A missing tools object throws the same message as a failed render, so the trace does not tell
// the two apart.
CKEXTools& Tools(const char* format, const std::wstring& target)
{
    CKEXTools* tools = KEXGetTools();
    if (tools == nullptr) {
        throw Failure(format, target);
    }
    return *tools;
}

// Runs one creator step, turning any error into false with a trace record, as every step of a creator does.
template <class Work> bool Step(const char* creator, const char* operation, Work&& work)
{
    // Only std::exception is caught; anything else thrown by work passes through to the caller.
    try {
        return work();
    } catch (const std::exception& e) {
        KEX_TRACE(boost::format("%1%::%2%()") % creator % operation);
        KEX_TRACE_ERROR(operation, e);
        return false;
    }
}

// Copies a picture of the source folder to the target, refusing to replace anything. Only a regular file that
// lies inside the source folder is copied; anything else is left out and the page is made without it.
bool CopySourcePicture(const std::wstring& sourceFolder, const std::wstring& sourceImage, const std::wstring& target)
{
    fs::path source;
    if (sourceImage.empty() || !SafeJoin(WideToPath(sourceFolder), sourceImage, source)) {
        // A missing, escaping or non-regular source still returns true, so setup succeeds and the
        // page is made without the picture.
        return true;
    }
    std::error_code ec;
    // symlink_status means a link inside the folder is not followed, even when it points at a
    // regular file.
    if (!fs::is_regular_file(fs::symlink_status(source, ec))) {
        return true;
    }
    // copy_options::none throws when the target already exists, and Step then turns that into a
    // false setup.
    fs::copy_file(source, WideToPath(target), fs::copy_options::none);
    return true;
}

// Target name then stem + N + extension: the pattern of the line-up and pattern creators.
std::wstring PatternFromTargetName(const std::wstring& targetName)
{
    // Only the last path component is searched for the extension, so a dot in a folder name is
    // ignored. Example: "pages/bg.png" gives ext ".png" and the pattern "pages/bg%1%.png".
    const std::wstring last = PathToWide(WideToPath(targetName).filename());
    std::wstring ext;
    const size_t dot = last.rfind(L'.');
    if (dot != std::wstring::npos && last != L"." && last != L"..") {
        ext = last.substr(dot);
    }
    return removeSuffix(targetName, ext) + L"%1%" + ext;
}

// The target name itself first, then the pattern from 2 on. Names that would leave the folder are never used.
std::wstring NamedFromTarget(const std::wstring& folder, const std::wstring& targetName, const std::wstring& pattern)
{
    // An unsafe target or pattern yields an empty name rather than a path outside the folder.
    if (!IsSafeRelativeName(targetName) || !IsSafeRelativeName(pattern)) {
        return {};
    }
    if (!NameTaken(folder, targetName)) {
        return targetName;
    }
    // Example: when "bg.png" and "bg2.png" exist, the loop returns "bg3.png".
    for (int n = 2; n <= kMaxNumberedNames; ++n) {
        std::wstring name = pattern;
        // Only the first %1% is replaced; a pattern without one tries the same name on every pass.
        const size_t at = name.find(L"%1%");
        if (at != std::wstring::npos) {
            name.replace(at, 3, std::to_wstring(n));
        }
        if (!NameTaken(folder, name)) {
            return name;
        }
    }
    return {};
}

// The kind prefix keeps a polygon and an ellipse with equal attributes from sharing a memo entry.
std::wstring ShapeKey(const wchar_t* kind, const KEXAttributeMap& attributes)
{
    std::wstring key = kind;
    CDrawnFileMemo::appendKey(key, attributes);
    return key;
}

std::wstring ValueOrEmpty(const KEXAttributeMap& map, const wchar_t* key)
{
    auto it = map.find(key);
    return it == map.end() ? std::wstring() : it->second;
}

} // namespace

// Polygon

void CPolygonImageCreator::clear()
{
    CFileCreator::clear();
    shapeAttributes.clear();
}

std::wstring CPolygonImageCreator::fileNamePattern()
{
    return L"diagram_%1%.png";
}

bool CPolygonImageCreator::createFile(const std::wstring& targetFile)
{
    return Step("CPolygonImageCreator", "createFile", [&] {
        const char* error = "KEXToolsCreatePolygonImage:%1% error";
        KEXAttributeMap placement;
        const std::wstring key = ShapeKey(L"polygon", shapeAttributes);
        // On a memo hit the placement must come from the entry, because copying skips the render
        // that would have filled it in.
        if (const CDrawnFileMemo::Entry* drawn = memo ? memo->find(key) : nullptr) {
            copyDrawnFile(drawn->file, targetFile);
            placement = drawn->placement;
        } else {
            if (!Tools(error, targetFile).createPolygonImage(targetFile, shapeAttributes, placement)) {
                throw Failure(error, targetFile);
            }
            if (memo) {
                // A drawing is recorded only after a successful render, so failed files never
                // enter the memo.
                memo->remember(key, targetFile, placement);
            }
        }
        resultAttributes[L"image"] = imageReference(targetFile, true);
        // All four keys are always written, with empty text when the placement lacks one, so
        // values left from an earlier shape are overwritten.
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            resultAttributes[key] = ValueOrEmpty(placement, key);
        }
        return true;
    });
}

// Ellipse

void CEllipseImageCreator::clear()
{
    CFileCreator::clear();
    shapeAttributes.clear();
}

std::wstring CEllipseImageCreator::fileNamePattern()
{
    return L"diagram_%1%.png";
}

bool CEllipseImageCreator::createFile(const std::wstring& targetFile)
{
    return Step("CEllipseImageCreator", "createFile", [&] {
        const char* error = "KEXToolsCreateEllipseImage:%1% error";
        const std::wstring key = ShapeKey(L"ellipse", shapeAttributes);
        if (const CDrawnFileMemo::Entry* drawn = memo ? memo->find(key) : nullptr) {
            copyDrawnFile(drawn->file, targetFile);
        } else {
            if (!Tools(error, targetFile).createEllipseImage(targetFile, shapeAttributes)) {
                throw Failure(error, targetFile);
            }
            if (memo) {
                // Ellipses are recorded without a placement, since they produce no placement
                // results.
                memo->remember(key, targetFile);
            }
        }
        resultAttributes[L"image"] = imageReference(targetFile, true);
        return true;
    });
}

// Fixed background

void CBGFixedImageCreator::clear()
{
    // Both memo fields are cleared here as well, so a reused creator cannot copy a drawing made
    // for an earlier page.
    CFileCreator::clear();
    m_drawnKey.clear();
    m_drawnFile.clear();
    sourceImage.clear();
    imageAttributes.clear();
    placementAttributes.clear();
}

std::wstring CBGFixedImageCreator::fileNamePattern()
{
    return L"bgImage_%1%.png";
}

bool CBGFixedImageCreator::setup(const std::wstring& sourceFolder, const std::wstring& targetFile)
{
    return Step("CBGFixedImageCreator", "setup", [&] {
        // Reset on every setup; otherwise a memo hit from the previous page would still steer
        // createFile.
        m_drawnKey.clear();
        m_drawnFile.clear();
        fs::path source;
        std::error_code ec;
        // Only a picture of the source folder is drawn, so only such a page is remembered: by the picture's
        // path, the page size and the place.
        if (memo && !sourceImage.empty() && SafeJoin(WideToPath(sourceFolder), sourceImage, source) &&
            fs::is_regular_file(fs::symlink_status(source, ec))) {
            std::wstring key = L"background";
            CDrawnFileMemo::appendKey(key, PathToWide(source));
            CDrawnFileMemo::appendKey(key, imageAttributes);
            CDrawnFileMemo::appendKey(key, placementAttributes);
            // On a hit, setup returns without copying the source picture, and createFile copies
            // the remembered drawing instead.
            if (const CDrawnFileMemo::Entry* drawn = memo->find(key)) {
                m_drawnFile = drawn->file;
                return true;
            }
            // Kept only on a miss, so createFile knows it may record its new render under this
            // key.
            m_drawnKey = key;
        }
        return CopySourcePicture(sourceFolder, sourceImage, targetFile);
    });
}

bool CBGFixedImageCreator::createFile(const std::wstring& targetFile)
{
    return Step("CBGFixedImageCreator", "createFile", [&] {
        const char* error = "KEXToolsCreateBGImage:%1% error";
        // A non-empty m_drawnFile means setup found an equal page, so no render happens.
        if (!m_drawnFile.empty()) {
            copyDrawnFile(m_drawnFile, targetFile);
        } else {
            if (!Tools(error, targetFile).createBGImage(targetFile, imageAttributes, placementAttributes)) {
                throw Failure(error, targetFile);
            }
            // m_drawnKey is empty when there is no memo or the source was unusable, and such pages
            // are never recorded.
            if (memo && !m_drawnKey.empty()) {
                memo->remember(m_drawnKey, targetFile);
            }
        }
        resultAttributes[L"bg-image"] = imageReference(targetFile, true);
        return true;
    });
}

// Repeated background

void CBGRepeatedImageCreator::clear()
{
    CFileCreator::clear();
    sourceImage.clear();
    imageAttributes.clear();
}

std::wstring CBGRepeatedImageCreator::fileNamePattern()
{
    return L"bgImage_%1%.png";
}

bool CBGRepeatedImageCreator::setup(const std::wstring& sourceFolder, const std::wstring& targetFile)
{
    return Step("CBGRepeatedImageCreator", "setup",
                [&] { return CopySourcePicture(sourceFolder, sourceImage, targetFile); });
}

bool CBGRepeatedImageCreator::createFile(const std::wstring& targetFile)
{
    return Step("CBGRepeatedImageCreator", "createFile", [&] {
        const char* error = "KEXToolsCreateBGRepeatedImage:%1% error";
        // The repeated background has no memo and always renders.
        if (!Tools(error, targetFile).createBGRepeatedImage(targetFile, imageAttributes)) {
            throw Failure(error, targetFile);
        }
        resultAttributes[L"bg-image"] = imageReference(targetFile, true);
        return true;
    });
}

// Line-up background

void CBGLineupImagesCreator::clear()
{
    CFileCreator::clear();
    targetName.clear();
    imageAttributes.clear();
    sourceImages.clear();
    resolvedSources.clear();
}

std::wstring CBGLineupImagesCreator::uniqueFileName(const std::wstring& folder, const std::wstring& pattern)
{
    return NamedFromTarget(folder, targetName, pattern);
}

std::wstring CBGLineupImagesCreator::fileNamePattern()
{
    return PatternFromTargetName(targetName);
}

bool CBGLineupImagesCreator::setup(const std::wstring& sourceFolder, const std::wstring&)
{
    return Step("CBGLineupImagesCreator", "setup", [&] {
        // Appends one entry per source in strip order without clearing first; only clear() empties
        // resolvedSources, so setup runs once per page.
        for (const auto& entry : sourceImages) {
            fs::path source;
            // A name that leads out of the source folder keeps its strip, which then stays white.
            resolvedSources.push_back(SafeJoin(WideToPath(sourceFolder), entry, source) ? PathToWide(source)
                                                                                        : std::wstring());
        }
        return true;
    });
}

bool CBGLineupImagesCreator::createFile(const std::wstring& targetFile)
{
    return Step("CBGLineupImagesCreator", "createFile", [&] {
        const char* error = "KEXToolsCreateBGLineupImage:%1% error";
        // Hands the tools a copy of the resolved paths; entries left empty by setup stay in their
        // positions.
        const std::vector<std::wstring> sources = resolvedSources;
        if (!Tools(error, targetFile).createBGLineupImage(targetFile, imageAttributes, sources)) {
            throw Failure(error, targetFile);
        }
        resultAttributes[L"xlink:href"] = imageReference(targetFile, false);
        return true;
    });
}

// Pattern background

void CBGPatternImageCreator::clear()
{
    CFileCreator::clear();
    targetName.clear();
    imageAttributes.clear();
    // Reset to 1, the same value the member starts with.
    screenCount = 1;
    patternName.clear();
}

std::wstring CBGPatternImageCreator::uniqueFileName(const std::wstring& folder, const std::wstring& pattern)
{
    return NamedFromTarget(folder, targetName, pattern);
}

std::wstring CBGPatternImageCreator::fileNamePattern()
{
    return PatternFromTargetName(targetName);
}

bool CBGPatternImageCreator::createFile(const std::wstring& targetFile)
{
    return Step("CBGPatternImageCreator", "createFile", [&] {
        const char* error = "KEXToolsCreateBGPatternImage:%1% error";
        if (!Tools(error, targetFile).createBGPatternImage(targetFile, imageAttributes, screenCount, patternName)) {
            throw Failure(error, targetFile);
        }
        resultAttributes[L"xlink:href"] = imageReference(targetFile, false);
        return true;
    });
}

// Background id file

void CBGIDTextfileCreator::clear()
{
    CFileCreator::clear();
    idText.clear();
}

std::wstring CBGIDTextfileCreator::uniqueFileName(const std::wstring& folder, const std::wstring&)
{
    for (int n = 1; n <= kMaxIdFiles; ++n) {
        wchar_t name[32];
        // %03d pads to three digits, so n = 7 gives "bgInfoPage_007". The pattern argument is
        // ignored.
        std::swprintf(name, 32, L"bgInfoPage_%03d", n);
        if (!NameTaken(folder, name)) {
            return name;
        }
    }
    return {};
}

std::wstring CBGIDTextfileCreator::fileNamePattern()
{
    return L"bgInfoPage_%1%";
}

bool CBGIDTextfileCreator::createFile(const std::wstring& targetFile)
{
    return Step("CBGIDTextfileCreator", "createFile", [&] {
        const fs::path target = WideToPath(targetFile);
        {
            // Binary mode writes the "\r\n" unchanged, and trunc replaces any earlier content.
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out << WideToUtf8(idText) << "\r\n";
            // Closing before the check flushes the buffer, so a failed write shows up in the
            // stream state.
            out.close();
            if (!out) {
                throw Failure("write %1% error", targetFile);
            }
        }
        // A second check that the file is actually present after the stream reports success.
        if (!fs::exists(target)) {
            throw Failure("%1% not created", targetFile);
        }
        return true;
    });
}
