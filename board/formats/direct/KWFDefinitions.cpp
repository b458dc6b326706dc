// Direct translation of a .kwf page's definitions: image and pattern definitions, group definitions converted
// once into native items, the uses that place them, and the two picture writers (image item and background).
#include "board/engine/ConvertHelpers.h"
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/KEXTools.h"
#include "board/formats/cff/CFFWriterHelpers.h"
#include "board/formats/direct/DirectPictures.h"
#include "board/formats/direct/DirectSupport.h"
#include "board/formats/kwf/KWFConverter.h"
#include "board/formats/kwf/SvgHelpers.h"

#include <boost/filesystem/operations.hpp>

using direct::Attribute;
using direct::Attributes;
using direct::TraceName;

bool CKWFConverter::parserForElementDefs(const KEXTree& defs, KEXTree& target)
{
    // Only image, pattern and g children are handled. An image's result is ignored, so only a
    // failing pattern or group can change the result.
    bool result = true;
    for (const auto& [key, child] : defs) {
        if (key == L"image") {
            parserForElementImage(child);
        } else if (key == L"pattern") {
            result = parserForElementPattern(child);
        } else if (key == L"g") {
            result = parserForElementGroup(child, target);
        }
        // The walk stops at the first failure, and any later definitions are not read.
        if (!result) {
            break;
        }
    }
    return result;
}

bool CKWFConverter::parserForGroupChildren(const KEXTree& group, KEXTree& target)
{
    // Only path and use children are converted. Their results are not checked, so this always
    // returns true.
    for (const auto& [key, child] : group) {
        if (key == L"path") {
            parserForElementPath(child, target);
        } else if (key == L"use") {
            parserForElementUse(child, target);
        }
    }
    return true;
}

bool CKWFConverter::parserForElementImage(const KEXTree& image)
{
    const auto found = image.find(L"<xmlattr>");
    // A missing attribute child is treated as an empty tree, so every attribute read below comes
    // back empty.
    const KEXTree attributes = found == image.not_found() ? KEXTree() : found->second;
    std::wstring href = Attribute(attributes, L"xlink:href");
    // Thumbnail cache pictures are not recorded. The false return is ignored by
    // parserForElementDefs.
    if (href.find(L"ThumbnailCache") != std::wstring::npos) {
        return false;
    }
    std::wstring isTemplate = L"false";
    // The text up to and including "cache_" (six characters) is cut off and the picture is marked
    // as a template. For example, "images/cache_bg.png" becomes "bg.png" with template "true".
    const size_t cache = href.find(L"cache_");
    if (cache != std::wstring::npos) {
        href = href.substr(cache + 6);
        isTemplate = L"true";
    }
    // Definitions are appended in document order, even with a repeated id. Every lookup below
    // takes the first match.
    imageDefinitions.push_back({{L"id", Attribute(attributes, L"id")},
                                {L"width", Attribute(attributes, L"width")},
                                {L"height", Attribute(attributes, L"height")},
                                {L"xlink_href", href},
                                {L"template", isTemplate}});
    return true;
}

bool CKWFConverter::parserForElementPattern(const KEXTree& pattern)
{
    const auto found = pattern.find(L"<xmlattr>");
    const KEXTree attributes = found == pattern.not_found() ? KEXTree() : found->second;
    return bindPatternImage(pattern, Attribute(attributes, L"id"), Attribute(attributes, L"patternTransform"));
}

bool CKWFConverter::bindPatternImage(const KEXTree& pattern, const std::wstring& patternId,
                                     const std::wstring& patternTransform)
{
    std::wstring reference;
    bool referenced = false;
    // If several uses carry an xlink:href, the last one wins. Its first character, the "#", is
    // dropped.
    for (const auto& [key, child] : pattern) {
        if (key != L"use") {
            continue;
        }
        const auto attributes = child.find(L"<xmlattr>");
        if (attributes == child.not_found()) {
            continue;
        }
        const auto href = attributes->second.find(L"xlink:href");
        if (href != attributes->second.not_found()) {
            reference = href->second.data();
            if (!reference.empty()) {
                reference.erase(0, 1); // the "#"
            }
            referenced = true;
        }
    }
    // A pattern with no referencing use binds nothing and still succeeds.
    if (!referenced) {
        return true;
    }
    // The first image definition with the referenced id is renamed to the pattern's id and given
    // the pattern's transform. A later fill of url(#patternId) then finds it, but a lookup by the
    // image's own id no longer does.
    for (KEXAttributeMap& definition : imageDefinitions) {
        if (definition[L"id"] == reference) {
            KEXAttributeMap bound = definition;
            bound[L"id"] = patternId;
            bound[L"transform"] = patternTransform;
            definition = std::move(bound);
            break;
        }
    }
    return true;
}

bool CKWFConverter::parserForElementGroup(const KEXTree& group, KEXTree& target)
{
    const std::string name = TraceName(typeid(*this), "parserForElementGroup");
    KEX_TRACE(name);
    KEX_TRACE_START(name);
    bool result = false;
    try {
        const std::wstring id = Attribute(Attributes(group), L"id");
        // Setting inGroup makes PlaceItem collect items into currentItems and grow currentBounds.
        // Both are reset here so one group's items never mix with another's.
        inGroup = true;
        currentItems.clear();
        currentBounds = emptyRect();
        result = parserForGroupChildren(group, target);
        KEXTree items = currentItems;
        // The collected items are tagged with the group id and stored under it. emplace leaves an
        // existing entry alone, so the first definition of an id is kept.
        items.put(KEXTree::path_type(L"<xmlattr>.id", L'.'), id);
        groupItems.emplace(id, std::move(items));
        groupBounds.emplace(id, currentBounds);
        inGroup = false;
    } catch (const std::exception& e) {
        KEX_TRACE(name);
        KEX_TRACE_ERROR(name, e);
        result = false;
        // inGroup is cleared on failure too, so later items go to the page again instead of an
        // unfinished group.
        inGroup = false;
    }
    KEX_TRACE_ENDED(name, result);
    return result;
}

bool CKWFConverter::parserForElementUse(const KEXTree& use, KEXTree& target)
{
    const std::string name = TraceName(typeid(*this), "parserForElementUse");
    KEX_TRACE(name);
    KEX_TRACE_START(name);
    bool result = true;
    try {
        const KEXTree& attributes = Attributes(use);
        // The href has its "#" prefix removed, so "#g1" looks up "g1".
        const std::wstring id = removePrefix(Attribute(attributes, L"xlink:href"), L"#");
        const auto group = groupItems.find(id);
        if (group != groupItems.end()) {
            // A copy of the group's items is moved about the centre of the group's bounds, using
            // emptyRect when no bounds are stored. The stored definition is never changed, so each
            // use starts from the same items.
            KEXTree items = group->second;
            const auto bounds = groupBounds.find(id);
            const KEXAttributeMap box = bounds != groupBounds.end() ? bounds->second : emptyRect();
            KEXAttributeMap centre;
            rectCenter(box, centre);
            const std::wstring transform = Attribute(attributes, L"transform");
            transformUseItems(transform, centre, items);
            items.put(KEXTree::path_type(L"<xmlattr>.transform", L'.'), matrixToRotate(transform));
            // The placed group goes straight to target rather than through PlaceItem.
            target.push_back(KEXTree::value_type(L"slw:g", std::move(items)));
        } else {
            // When no group has the id, only a template image definition with that id is used. It
            // becomes the background at 0,0 with the definition's own size. Non-template images
            // are ignored here.
            for (KEXAttributeMap& definition : imageDefinitions) {
                if (definition[L"id"] == id && definition[L"template"] == L"true") {
                    makeBackgroundImage(definition[L"xlink_href"], L"0", L"0", definition[L"width"],
                                        definition[L"height"], target);
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        KEX_TRACE(name);
        KEX_TRACE_ERROR(name, e);
        result = false;
    }
    KEX_TRACE_ENDED(name, result);
    return result;
}

bool CKWFConverter::makeImageItem(const std::wstring& name, const std::wstring& x, const std::wstring& y,
                                  const std::wstring& width, const std::wstring& height, const std::wstring& transform,
                                  const std::wstring& infinity, KEXTree& parent)
{
    // The picture is copied before the item is built. A refused or failed copy leaves no item
    // behind.
    if (!copyImageToOutput(name)) {
        return false;
    }
    KEXTree item;
    if (!makeImageAttributes(item, x, y, width, height, L"./images/" + name, transform, infinity)) {
        return false;
    }
    // The box is handed on so that, inside a group definition, it grows the group's bounds.
    direct::PlaceItem(*this, L"slw:image", std::move(item),
                      {{L"x", x}, {L"y", y}, {L"width", width}, {L"height", height}}, parent);
    return true;
}

bool CKWFConverter::makeBackgroundImage(const std::wstring& reference, const std::wstring& x, const std::wstring& y,
                                        const std::wstring& width, const std::wstring& height, KEXTree& page)
{
    const boost::filesystem::path working = KEXToolsGetWorkingPath();
    // A leading "/" names the unpacked package's root, not the file system's.
    const std::wstring relative = !reference.empty() && reference[0] == L'/' ? reference.substr(1) : reference;
    boost::filesystem::path source;
    if (working.empty() || !direct::JoinPicture(working / "process1", relative, source)) {
        KEX_TRACE(boost::format("makeBackgroundImage refuses %1%") % toNarrowString(reference));
        return false;
    }
    const boost::filesystem::path images = working / "process2" / "images";
    if (!boost::filesystem::exists(images)) {
        boost::filesystem::create_directories(images);
    }
    // The counter goes up before the copy, so every call uses a new name (bgImage_1.png,
    // bgImage_2.png, and so on), even if an earlier copy failed.
    ++backgroundImageCount;
    const std::wstring fileName = L"bgImage_" + std::to_wstring(backgroundImageCount) + L".png";
    const boost::filesystem::path file = images / KEXPath(fileName);
    if (!direct::CopyPicture(*this, source, file)) {
        return false;
    }
    CKEXTools* tools = KEXGetTools();
    // createBGImage is given the copied file, the page size and the placement box. When no tools
    // object is available the call fails.
    if (!tools || !tools->createBGImage(KEXWide(file), {{L"imageWidth", pageWidth}, {L"imageHeight", pageHeight}},
                                        {{L"x", x}, {L"y", y}, {L"width", width}, {L"height", height}})) {
        return false;
    }
    // put overwrites the attribute, so if a page has several backgrounds, the last one written is
    // the one the page refers to.
    page.put(KEXTree::path_type(L"<xmlattr>.bg-image", L'.'), L"./images/" + fileName);
    return true;
}
