/*
 * Reads an svg:textarea with its svg:tspan and svg:tbreak children into a native "slw:text" item.
 * parse builds a tree of span readers through the registered reader factory. convertToNative snaps
 * font sizes and flattens that tree with collectSpans into a list of attribute maps, where a
 * nearer span's format wins. It fills what is still missing from the text area's own attributes,
 * sizes the box, places it through the transform and asks the rich-text service for the text.
 * parse must run before convertToNative; every error is traced and turns into a false result. The
 * link's text item follows the same flow but leaves spans without text out.
 */
#include "board/formats/cff/CFFTextReaders.h"

#include "board/engine/KEXLog.h"
#include "board/engine/KEXRichText.h"
#include "board/formats/cff/CFFDocumentReader.h"
#include "board/formats/cff/CFFTransforms.h"
#include "platform/base/StrConv.h"

#include <algorithm>
#include <boost/format.hpp>
#include <cwctype>

namespace {

std::string Method(const char* className, const char* method)
{
    // Gives the "Class::method()" label that the trace calls take as their location.
    return (boost::format("%1%::%2%()") % className % method).str();
}

std::wstring Lookup(const KEXAttributeMap& map, const wchar_t* key)
{
    const auto it = map.find(key);
    // A missing key reads as empty text, so callers cannot tell it from an attribute set to empty.
    return it == map.end() ? std::wstring() : it->second;
}

// Adds the keys the map lacks; the text itself is never taken over.
void Complete(KEXAttributeMap& map, const KEXAttributeMap& from)
{
    // emplace never overwrites, so keys the map already has win; "CDATA" is skipped so a parent's
    // text is never copied into a child span.
    for (const auto& [key, value] : from) {
        if (key != L"CDATA") {
            map.emplace(key, value);
        }
    }
}

bool IsBlankText(const std::wstring& text)
{
    // An empty text counts as blank too, since all_of holds on an empty range.
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c) != 0; });
}

bool IsSpanName(const std::wstring& name)
{
    return name == L"svg:tspan" || name == L"svg:tbreak";
}

CCFFReaderFactory* Factory()
{
    // Span readers come only from the globally registered factory; any other factory type is an
    // error that fails the calling parse.
    auto* factory = dynamic_cast<CCFFReaderFactory*>(KEXGetReaderFactory());
    if (!factory) {
        throw std::runtime_error("reader factory error");
    }
    return factory;
}

// Span texts and faces go to the rich-text service as byte-widened UTF-8.
KEXAttributeList ForRichText(KEXAttributeList spans)
{
    // The list arrives by value, so the conversion never alters the caller's spans.
    for (KEXAttributeMap& span : spans) {
        for (const wchar_t* key : {L"CDATA", L"fontFamily"}) {
            const auto it = span.find(key);
            if (it != span.end()) {
                it->second = widenBytes(WideToUtf8(it->second));
            }
        }
        const auto fill = span.find(L"fill");
        // A fill that is no SVG colour becomes "none" here, the same as an explicit "none"; "#F80"
        // becomes "#ff8800".
        if (fill != span.end() && fill->second != L"none") {
            fill->second = svgColorToRgbText(fill->second);
        }
    }
    return spans;
}

// Every span child of an element through the factory, in order; a span the factory cannot make fails the whole
// element with `error`.
void AppendSpans(CXMLPage* owner, const KEXElement& element, std::vector<std::shared_ptr<CCFFTspanReader>>& out,
                 const char* error)
{
    // Children other than tspan and tbreak are skipped without error.
    for (const auto& child : element.second) {
        if (!IsSpanName(child.first)) {
            continue;
        }
        std::shared_ptr<CCFFTspanReader> span;
        if (!Factory()->createTspan(owner, child, span) || !span) {
            throw std::runtime_error(error);
        }
        out.push_back(span);
    }
}

} // namespace

std::wstring spanKey(const std::wstring& attribute)
{
    // Only these seven names are renamed; "fill" and any other attribute keeps its SVG name.
    static const std::pair<const wchar_t*, const wchar_t*> kKeys[] = {
        {L"font-family", L"fontFamily"}, {L"text-align", L"textAlign"},   {L"font-style", L"fontStyle"},
        {L"font-weight", L"fontWeight"}, {L"font-stretch", L"fontStretch"}, {L"font-size", L"fontSize"},
        {L"text-decoration", L"textDecoration"},
    };
    for (const auto& [from, to] : kKeys) {
        if (attribute == from) {
            return to;
        }
    }
    return attribute;
}

std::wstring richTextOfSpans(const KEXAttributeList& spans)
{
    return KEXToolsCreateRichText(ForRichText(spans));
}

void textBoxSize(const CXMLPage* page, const std::wstring& x, const std::wstring& width, const std::wstring& height,
                 const KEXAttributeList& spans, double& boxWidth, double& boxHeight)
{
    // cffStrictNumber throws invalid_argument or out_of_range (both logic_error kinds) for "auto"
    // and other non-numbers, which selects the fallback; "100px" still reads as 100.
    try {
        boxWidth = cffStrictNumber(width);
    } catch (const std::logic_error&) {
        // Without a page or document the page width is 0 and the width falls to 1 at least; x 300
        // on a 1024 wide page gives 724.
        const double pageWidth = page && page->m_owner ? cffNumber(page->m_owner->m_width) : 0;
        boxWidth = std::max(1.0, pageWidth - cffNumber(x));
    }
    try {
        boxHeight = cffStrictNumber(height);
    } catch (const std::logic_error&) {
        // Lines of the largest size at 96 pixels per inch, with 1.2 line spacing.
        double points = 8;
        // Each "\n" span adds one line; a missing or unreadable size reads as 0 and cannot go
        // below the 8 point floor.
        size_t lines = 1;
        for (const KEXAttributeMap& span : spans) {
            points = std::max(points, cffNumber(Lookup(span, L"fontSize")));
            lines += Lookup(span, L"CDATA") == L"\n" ? 1 : 0;
        }
        // Example: sizes 10 and 16 with one break give 2 * 16 * 96 / 72 * 1.2 = 51.2.
        boxHeight = static_cast<double>(lines) * points * 96 / 72 * 1.2;
    }
}

// ---- span -----------------------------------------------------------------------------------------------------------

void CCFFTspanReader::clear()
{
    attributes.clear();
    children.clear();
    CXMLPageItem::clear();
}

bool CCFFTspanReader::parse(CXMLPage* owner, const KEXElement& element)
{
    bool result = false;
    try {
        attributes.clear();
        if (element.first == L"svg:tspan") {
            // A span without attributes takes its whole format from around it.
            for (const auto& [name, value] : attributesToMap(element.second)) {
                // Names become span keys here, so later completion matches them against the text
                // area's defaults.
                attributes[spanKey(name)] = value;
            }
            // Blanks alone beside nested spans are layout of the file, not text.
            const std::wstring text = element.second.data();
            const bool nested = std::any_of(element.second.begin(), element.second.end(),
                                            [](const auto& child) { return IsSpanName(child.first); });
            if (!text.empty() && !(nested && IsBlankText(text))) {
                attributes[L"CDATA"] = text;
            }
            result = true;
            AppendSpans(owner, element, children, "tspan create error");
        } else if (element.first == L"svg:tbreak") {
            // A tbreak carries only the "\n" text; its format is added later by the text area
            // reader.
            attributes[L"CDATA"] = L"\n";
        }
        // Any other element name leaves the attributes empty and still succeeds.
        result = true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFTspanReader", "parse"), e);
    }
    return result;
}

bool CCFFTspanReader::convertToNative()
{
    const auto size = attributes.find(L"fontSize");
    if (size != attributes.end()) {
        size->second = snapFontSize(size->second);
    }
    for (const auto& child : children) {
        child->convertToNative();
    }
    return true;
}

KEXAttributeList CCFFTspanReader::collectSpans() const
{
    // A leaf is returned even without "CDATA"; the text area drops such maps after completing
    // them.
    if (children.empty()) {
        return {attributes};
    }
    KEXAttributeList out;
    // The span's own text keeps its place before the nested spans.
    if (attributes.count(L"CDATA")) {
        out.push_back(attributes);
    }
    for (const auto& child : children) {
        for (KEXAttributeMap map : child->collectSpans()) {
            // Nested results are already completed by their own span, so the nearest span's format
            // wins and this span only fills what is still missing.
            Complete(map, attributes);
            out.push_back(std::move(map));
        }
    }
    return out;
}

// ---- text area ------------------------------------------------------------------------------------------------------

void CCFFTextAreaReader::clear()
{
    spans.clear();
    CCFFShapeReader::clear();
}

bool CCFFTextAreaReader::parse(CXMLPage* owner, const KEXElement& element)
{
    bool result = false;
    try {
        // The shape base reads the attributes that svgAttribute serves later; its failure becomes
        // a traced false result.
        result = CCFFShapeReader::parse(owner, element);
        if (!result) {
            throw std::runtime_error("parse error");
        }
        const std::wstring text = element.second.data();
        if (!text.empty() && !IsBlankText(text)) {
            // The direct text becomes a span with no format of its own, so it takes the area's
            // defaults in full.
            auto direct = std::make_shared<CCFFTspanReader>();
            direct->m_owner = owner;
            direct->attributes[L"CDATA"] = text;
            spans.push_back(direct);
        }
        AppendSpans(owner, element, spans, "tspan parse error");
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFTextAreaReader", "parse"), e);
    }
    return result;
}

bool CCFFTextAreaReader::convertToNative()
{
    bool result = false;
    try {
        // An absent or empty fill becomes "none", which both the spans' default colour and the
        // background test below compare against.
        const std::wstring fill = svgAttribute(L"fill").empty() ? std::wstring(L"none") : svgAttribute(L"fill");
        const std::wstring fontSize = svgAttribute(L"font-size");
        // The area's own attributes under span keys; completion keeps everything a span set
        // itself, and a missing font size defaults to 8.
        const KEXAttributeMap defaults{
            {L"fill", fill},
            {L"fontFamily", svgAttribute(L"font-family")},
            {L"fontSize", fontSize.empty() ? KEXNumberText(8) : snapFontSize(fontSize)},
            {L"fontStretch", svgAttribute(L"font-stretch")},
            {L"fontStyle", svgAttribute(L"font-style")},
            {L"fontWeight", svgAttribute(L"font-weight")},
            {L"textAlign", svgAttribute(L"text-align")},
        };

        KEXAttributeList list;
        // Holds the last single-map span as it set itself, before the defaults were added.
        KEXAttributeMap previous;
        for (const auto& span : spans) {
            if (!span->convertToNative()) {
                throw std::runtime_error("tspan convert error");
            }
            const KEXAttributeList leaves = span->collectSpans();
            for (KEXAttributeMap m : leaves) {
                if (leaves.size() == 1 && Lookup(m, L"CDATA") == L"\n") {
                    // A line break takes the format the span before it set itself.
                    Complete(m, previous);
                } else {
                    // Only a span that flattens to one map can serve a following break; a break
                    // after a multi-map span takes the last such span, and a leading break gets no
                    // format at all.
                    if (leaves.size() == 1) {
                        previous = m;
                    }
                    Complete(m, defaults);
                }
                // Maps without text, such as an empty tspan, are dropped after completion.
                if (m.count(L"CDATA")) {
                    list.push_back(std::move(m));
                }
            }
        }

        const std::wstring x = svgAttribute(L"x");
        double width = 0, height = 0;
        // The spans are already completed, so the height uses the largest size including the
        // default 8.
        textBoxSize(m_owner, x, svgAttribute(L"width"), svgAttribute(L"height"), list, width, height);
        // Both sides get 5 extra units: a 100 by 51.2 box is written as 105 by 56.2.
        const std::wstring widthText = KEXNumberText(width + 5);
        const std::wstring heightText = KEXNumberText(height + 5);

        const std::wstring transform = svgAttribute(L"transform");
        // Only x and y move with the transform; width and height stay the padded texts.
        KEXAttributeMap out = applyTransformToRect(transform, x, svgAttribute(L"y"), widthText, heightText);
        out[L"text"] = richTextOfSpans(list);
        // The area's fill is also the colour of the spans that set none: a box in that colour would hide them,
        // so such a box has no background.
        bool hidden = false;
        for (const KEXAttributeMap& span : list) {
            const bool visible = Lookup(span, L"CDATA").find_first_not_of(L" \t\r\n") != std::wstring::npos;
            hidden = hidden || (visible && Lookup(span, L"fill") == fill);
        }
        // A kept background gets full opacity: "blue" over spans in red gives "#ff0000ff".
        out[L"bg-color"] = fill == L"none" || hidden ? std::wstring(L"none") : colorWithOpacity(fill, L"1.00");
        // The native transform keeps only the rotation angle, since the translation is already in
        // x and y.
        out[L"transform"] = toNativeRotate(transform);
        out[L"infinity"] = svgAttribute(L"infinity").empty() ? std::wstring(L"0") : svgAttribute(L"infinity");
        // The finished map replaces the old one only here, so a failure above leaves the previous
        // attributes in place.
        m_attributes.swap(out);
        m_elementName = L"slw:text";
        result = true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFTextAreaReader", "convertToNative"), e);
    }
    KEX_TRACE_ENDED(Method("CCFFTextAreaReader", "convertToNative"), result);
    return result;
}

// ---- text of a link -------------------------------------------------------------------------------------------------

void CCFFLinkTextAreaItemReader::clear()
{
    attributes.clear();
    children.clear();
    CXMLPageItem::clear();
}

bool CCFFLinkTextAreaItemReader::parse(CXMLPage* owner, const KEXElement& element)
{
    bool result = false;
    try {
        attributes.clear();
        for (const auto& [name, value] : attributesToMap(element.second)) {
            // Unlike a tspan, the link text keeps "text-decoration" under its SVG name while the
            // other text attributes take span keys.
            attributes[name == L"text-decoration" ? name : spanKey(name)] = value;
        }
        const std::wstring text = element.second.data();
        if (!text.empty() && !IsBlankText(text)) {
            attributes[L"CDATA"] = text;
        }
        result = true;
        AppendSpans(owner, element, children, "tspan parse error");
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(Method("CCFFLinkTextAreaItemReader", "parse"), e);
    }
    return result;
}

bool CCFFLinkTextAreaItemReader::convertToNative()
{
    const auto size = attributes.find(L"fontSize");
    if (size != attributes.end()) {
        // Only this text area's own size is snapped; the nested span readers are not converted
        // here.
        size->second = snapFontSize(size->second);
    }
    return true;
}

KEXAttributeList CCFFLinkTextAreaItemReader::collectSpans() const
{
    KEXAttributeList out;
    // The area's own attributes form an entry only when it has its own text.
    if (attributes.count(L"CDATA")) {
        out.push_back(attributes);
    }
    for (const auto& child : children) {
        for (KEXAttributeMap map : child->collectSpans()) {
            Complete(map, attributes);
            // Unlike CCFFTspanReader::collectSpans, completed spans still without text are dropped
            // here.
            if (map.count(L"CDATA")) {
                out.push_back(std::move(map));
            }
        }
    }
    return out;
}
