/*
 * Converts a link element and the text area or picture nested in it into one native "slw:link"
 * item. parse first reads the link's own attributes through the shape reader, then hands each
 * child to the factory's parseLinkItem, which fills textAreaItem or imageItem on this reader.
 * convertToNative takes place, size, transform and infinity from the text area if present, else
 * from the picture, and converts that item first. It then copies the link target from the package
 * and swaps the native map into m_attributes. groupingId lets a group that lists the nested item's
 * id claim the whole link.
 */
#include "board/formats/cff/CFFLinkReaders.h"

#include "board/engine/KEXLog.h"
#include "board/formats/cff/CFFTextReaders.h"
#include "board/formats/cff/CFFTransforms.h"

#include <boost/format.hpp>

namespace {

// Label for trace messages, e.g. ("CCFFLinkReader", "parse") gives "CCFFLinkReader::parse()".
std::string Method(const char* className, const char* method)
{
    return (boost::format("%1%::%2%()") % className % method).str();
}

// Gives an empty string when the key is absent, so a missing attribute and an empty one look the
// same to callers.
std::wstring Lookup(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    return it == map.end() ? std::wstring() : it->second;
}

// A reference into the package: one leading "/" means the package's root.
std::wstring PackageReference(const std::wstring& href)
{
    return !href.empty() && href.front() == L'/' ? href.substr(1) : href;
}

// The CFF factory type is required because its m_converter and parseLinkItem are used; any other
// factory throws, and the callers' catch blocks log it.
CCFFReaderFactory* Factory()
{
    auto* factory = dynamic_cast<CCFFReaderFactory*>(KEXGetReaderFactory());
    if (!factory) {
        throw std::runtime_error("reader factory error");
    }
    return factory;
}

// With no converter set nothing is copied and no error is raised; source and destination are the
// same relative path.
void CopyFromPackage(const std::wstring& reference)
{
    if (CBaseConverter* converter = Factory()->m_converter) {
        converter->addCopyFile(reference, reference);
    }
}

} // namespace

// ---- picture of a link ----------------------------------------------------------------------------------------------

void CCFFLinkImageItemReader::clear()
{
    attributes.clear();
    CXMLPageItem::clear();
}

bool CCFFLinkImageItemReader::parse(CXMLPage*, const KEXElement& element)
{
    // Only the attributes are kept; children of the picture element are not read.
    attributes = attributesToMap(element.second);
    return true;
}

bool CCFFLinkImageItemReader::convertToNative()
{
    bool result = false;
    try {
        // One leading "/" is dropped before copying, e.g. "/images/a.png" is copied as
        // "images/a.png".
        CopyFromPackage(PackageReference(Lookup(attributes, L"xlink:href")));
        result = true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFLinkImageItemReader", "convertToNative"), e);
    }
    KEX_TRACE_ENDED(Method("CCFFLinkImageItemReader", "convertToNative"), result);
    return result;
}

// ---- link -----------------------------------------------------------------------------------------------------------

void CCFFLinkReader::clear()
{
    textAreaItem.reset();
    imageItem.reset();
    CCFFShapeReader::clear();
}

bool CCFFLinkReader::parse(CXMLPage* owner, const KEXElement& element)
{
    // The shape parse decides result, and a failing child below is logged but does not change it.
    bool result = false;
    try {
        result = CCFFShapeReader::parse(owner, element);
        if (!result) {
            throw std::runtime_error("parse error");
        }
        // Children other than svg:textarea and svg:image are skipped in parseLinkItem, and a later
        // item of the same kind replaces an earlier one.
        for (const auto& child : element.second) {
            if (!Factory()->parseLinkItem(this, child)) {
                throw std::runtime_error("parse TextArea error");
            }
        }
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFLinkReader", "parse"), e);
    }
    return result;
}

bool CCFFLinkReader::convertToNative()
{
    bool result = false;
    try {
        const std::wstring target = svgAttribute(L"xlink:href");
        std::wstring x, y, width, height, fill, transform, infinity, image, text;
        // A text area wins over a picture when both are present; with neither, all geometry stays
        // empty.
        const KEXAttributeMap* item = textAreaItem ? &textAreaItem->attributes : imageItem ? &imageItem->attributes : nullptr;
        if (item) {
            x = Lookup(*item, L"x");
            y = Lookup(*item, L"y");
            width = Lookup(*item, L"width");
            height = Lookup(*item, L"height");
            transform = Lookup(*item, L"transform");
            infinity = Lookup(*item, L"infinity");
            // A picture link never gets a fill of its own.
            fill = textAreaItem ? Lookup(*item, L"fill") : L"none";
        }
        // Any non-empty fill other than "none" becomes a colour with opacity "1.00"; an empty one
        // becomes "none".
        fill = fill.empty() || fill == L"none" ? std::wstring(L"none") : colorWithOpacity(fill, L"1.00");
        // A missing infinity is written as "0".
        if (infinity.empty()) {
            infinity = L"0";
        }
        if (textAreaItem) {
            if (!textAreaItem->convertToNative()) {
                throw std::runtime_error("textArea convert error");
            }
            const KEXAttributeList spans = textAreaItem->collectSpans();
            double w = 0, h = 0;
            // The box is measured from the spans and grown by 5 in each dimension, e.g. a measured
            // 100 by 20 gives width and height from 105 and 25.
            textBoxSize(m_owner, x, width, height, spans, w, h);
            width = KEXNumberText(w + 5);
            height = KEXNumberText(h + 5);
            text = richTextOfSpans(spans);
        } else if (imageItem) {
            if (!imageItem->convertToNative()) {
                throw std::runtime_error("image convert error");
            }
            // The document refers to the picture as copied: inside its data, without the package root's "/".
            image = PackageReference(Lookup(imageItem->attributes, L"xlink:href"));
        }
        // The rectangle is moved through the item's transform; since the swap comes last,
        // m_attributes is only replaced once every step before it has succeeded.
        KEXAttributeMap out = applyTransformToRect(transform, x, y, width, height);
        // The target is copied under its reference exactly as written, with no leading "/"
        // removed.
        CopyFromPackage(target);
        out[L"text"] = text;
        out[L"image"] = image;
        out[L"fill"] = fill;
        out[L"link"] = target;
        out[L"transform"] = toNativeRotate(transform);
        out[L"infinity"] = infinity;
        m_attributes.swap(out);
        m_elementName = L"slw:link";
        result = true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFLinkReader", "convertToNative"), e);
    }
    KEX_TRACE_ENDED(Method("CCFFLinkReader", "convertToNative"), result);
    return result;
}

std::wstring CCFFLinkReader::groupingId() const
{
    // count is checked first because at() throws on a missing key.
    if (textAreaItem && textAreaItem->attributes.count(L"id")) {
        return textAreaItem->attributes.at(L"id");
    }
    if (imageItem && imageItem->attributes.count(L"id")) {
        return imageItem->attributes.at(L"id");
    }
    return svgAttribute(L"id");
}
