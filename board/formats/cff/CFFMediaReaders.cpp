/*
 * Turns svg:image and svg:video page items into native items, or a background picture into work
 * registered for after the conversion. Both readers take their file from xlink:href with one
 * leading "/" dropped and ask the converter to copy it; Placed builds the shared geometry from the
 * item's own x, y, width, height, transform and infinity. A picture whose paired entry marks it as
 * background is not given an element name: depending on its posture it sets the owning page's
 * bg-image, or registers a repeated or fixed image creator sized from the document. Background
 * handling relies on m_owner being the page reader and that page's owner being the document.
 */
#include "board/formats/cff/CFFMediaReaders.h"

#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/formats/cff/CFFDocumentReader.h"
#include "board/formats/cff/CFFTransforms.h"

#include "platform/base/SafePath.h"

#include <boost/format.hpp>
#include <filesystem>

namespace {

std::string Method(const char* className, const char* method)
{
    return (boost::format("%1%::%2%()") % className % method).str();
}

// Empty counts as missing, e.g. OrDefault(L"", L"0") gives "0".
std::wstring OrDefault(const std::wstring& text, const wchar_t* fallback)
{
    return text.empty() ? std::wstring(fallback) : text;
}

// A reference into the package: one leading "/" means the package's root.
std::wstring PackageReference(const std::wstring& href)
{
    return !href.empty() && href.front() == L'/' ? href.substr(1) : href;
}

// Only m_converter is needed here, so the base factory type is enough.
CXMLReaderFactory* Factory()
{
    CXMLReaderFactory* factory = KEXGetReaderFactory();
    if (!factory) {
        throw std::runtime_error("reader factory error");
    }
    return factory;
}

// The file is copied to the same place in the converted document when the package holds it (references that
// lead out of the package copy nothing).
void CopyFromPackage(const std::wstring& reference)
{
    if (CBaseConverter* converter = Factory()->m_converter) {
        converter->addCopyFile(reference, reference);
    }
}

// The native item's place, size, rotation and "infinity".
KEXAttributeMap Placed(const CCFFShapeReader& reader)
{
    // The transform both moves the rectangle and is turned separately into the native rotation.
    const std::wstring transform = reader.svgAttribute(L"transform");
    KEXAttributeMap out = applyTransformToRect(transform, reader.svgAttribute(L"x"), reader.svgAttribute(L"y"),
                                               reader.svgAttribute(L"width"), reader.svgAttribute(L"height"));
    out[L"transform"] = toNativeRotate(transform);
    out[L"infinity"] = OrDefault(reader.svgAttribute(L"infinity"), L"0");
    return out;
}

} // namespace

bool CCFFImageReader::convertToNative()
{
    bool result = false;
    try {
        const std::wstring reference = PackageReference(svgAttribute(L"xlink:href"));
        // Anything but exactly "true", including no paired entry at all, gives a plain picture.
        if (iwbAttribute(L"background") != L"true") {
            CopyFromPackage(reference);
            KEXAttributeMap out = Placed(*this);
            out[L"image"] = reference;
            m_attributes.swap(out);
            m_elementName = L"slw:image";
        } else {
            const std::wstring posture = iwbAttribute(L"background-posture");
            // The picture's own rectangle, used wherever the posture places it as written.
            const KEXAttributeMap byPosition{{L"x", svgAttribute(L"x")},
                                             {L"y", svgAttribute(L"y")},
                                             {L"width", svgAttribute(L"width")},
                                             {L"height", svgAttribute(L"height")}};
            if (posture == L"stretched-to-fill") {
                CopyFromPackage(reference);
                // The page receives the file as bg-image and the colour "#00FFFFFF"; with an owner
                // that is not a page reader nothing is set, though the copy is still requested.
                if (auto* page = dynamic_cast<CCFFPageReader*>(m_owner)) {
                    page->m_attributes[L"bg-image"] = reference;
                    page->setBackgroundColor(L"#00FFFFFF");
                }
            } else if (posture == L"repeated") {
                // No copy is requested here; makeRepeatedBackground looks for the picture in the
                // unpacked package instead.
                makeRepeatedBackground(reference);
            } else if (posture == L"scaled-to-fit") {
                // imageWidth and imageHeight come from the document, and are empty if the owner
                // chain is not page then document.
                const KEXAttributeMap size = documentSize();
                KEXAttributeMap placement = scaleToFitRect(size.at(L"imageWidth"), size.at(L"imageHeight"),
                                                           svgAttribute(L"width"), svgAttribute(L"height"));
                // A picture without a size cannot be scaled: it stands where it is.
                makeFixedBackground(reference, placement.empty() ? byPosition : placement);
            } else {
                // "by-position", the standard's initial placement, also for postures this reader does not know.
                makeFixedBackground(reference, byPosition);
            }
            // Every background posture leaves the element name empty, unlike the "slw:image" case.
            m_elementName.clear();
        }
        // True for every posture, including a repeated background that registers nothing.
        result = true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFImageReader", "convertToNative"), e);
    }
    KEX_TRACE_ENDED(Method("CCFFImageReader", "convertToNative"), result);
    return result;
}

KEXAttributeMap CCFFImageReader::documentSize() const
{
    // Either cast failing gives empty width and height rather than an error.
    const auto* page = dynamic_cast<const CCFFPageReader*>(m_owner);
    const CXMLDocument* document = page ? page->m_owner : nullptr;
    return {{L"imageWidth", document ? document->m_width : std::wstring()},
            {L"imageHeight", document ? document->m_height : std::wstring()}};
}

bool CCFFImageReader::makeRepeatedBackground(const std::wstring& image)
{
    // Tiles need the picture: without it the page keeps its colour rather than the whole document failing.
    std::filesystem::path source;
    std::error_code ec;
    // The unpacked package is looked for in the "process1" folder under the working path.
    const std::filesystem::path package((KEXToolsGetWorkingPath() / "process1").string());
    // SafeJoin must succeed and the result must be an existing regular file; the error_code
    // overload keeps a failing check from throwing, so the background is just skipped.
    if (!SafeJoin(package, image, source) || !std::filesystem::is_regular_file(source, ec)) {
        return true;
    }
    registerRepeatedImageCreator(Factory(), this, image, documentSize());
    return true;
}

bool CCFFImageReader::makeFixedBackground(const std::wstring& image, const KEXAttributeMap& placement)
{
    // A key missing from placement gives an empty string, so the rectangle always has all four
    // keys.
    const auto value = [&](const wchar_t* key) {
        const auto it = placement.find(key);
        return it == placement.end() ? std::wstring() : it->second;
    };
    const KEXAttributeMap rect{
        {L"x", value(L"x")}, {L"y", value(L"y")}, {L"width", value(L"width")}, {L"height", value(L"height")}};
    // The picture keeps its transparency over the page's colour.
    KEXAttributeMap size = documentSize();
    // A bg-color already set on the page is passed to the creator beside the document size.
    if (const auto* page = dynamic_cast<const CCFFPageReader*>(m_owner)) {
        const auto colour = page->m_attributes.find(L"bg-color");
        if (colour != page->m_attributes.end()) {
            size[L"bg-color"] = colour->second;
        }
    }
    registerFixedImageCreator(Factory(), this, image, size, rect);
    return true;
}

bool CCFFVideoReader::convertToNative()
{
    bool result = false;
    try {
        // As for pictures, a leading "/" names the package's root.
        const std::wstring reference = PackageReference(svgAttribute(L"xlink:href"));
        // The video's reference goes under "link" rather than "image".
        CopyFromPackage(reference);
        KEXAttributeMap out = Placed(*this);
        out[L"link"] = reference;
        m_attributes.swap(out);
        m_elementName = L"slw:video";
        result = true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFVideoReader", "convertToNative"), e);
    }
    KEX_TRACE_ENDED(Method("CCFFVideoReader", "convertToNative"), result);
    return result;
}
