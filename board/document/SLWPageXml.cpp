// The page element of the native document XML: its background and its objects, bottom first.
#include <exception>
#include <memory>

#include "board/document/SLWContentXml.h"
#include "board/document/SLWGraphic.h"
#include "board/document/SLWPage.h"

namespace {

// A page that cannot be read through the document object model is not a readable part of the document.
constexpr int kReadFailed = -2;

}  // namespace

// Builds the page element from the background and then each object at indent depth 2, bottom
// first. Results are combined, and the first negative one stops the write. The element is appended
// to the root only at the end.
int CSLWPage::WriteXml(CSLWContentXml* document, int width, int height, int columns, CDIB* backgroundOverride)
{
    try {
        IXMLDOMElement page;
        if (!document->CreateElement(page, XML_ELEMENT_PAGE, 0))
            return XML_WRITE_FAILED;
        int result = WriteBackground(document, &page, backgroundOverride, width, height, columns);
        if (result < 0)
            return result;
        for (CSLWGraphic* object : m_graphics) {
            result = CombineResults(result, CSLWGraphic::WriteXmlCommon(object, document, &page, 2, width, height));
            if (result < 0)
                return result;
        }
        document->AppendIndent(&page, 1);
        document->AppendIndent(document->GetRoot(), 1);
        document->GetRoot()->appendChild(page);
        return result;
    } catch (const MSXML2::CComError& e) {
        // A disk-full COM error gets its own code; any other error reports a failed write.
        return e.Error() == MSXML2::kHResultDiskFull ? XML_DISK_FULL : XML_WRITE_FAILED;
    } catch (const std::exception&) {
        return XML_WRITE_FAILED;
    }
}

// Reads the background and then each child element as an object, appending them in document order.
// A failing child does not stop the loop; its result is only combined in.
int CSLWPage::ReadXml(CSLWContentXml* document, IXMLDOMElement* element, int width, int height, int columns,
                      GraphicRenderCallback callback, void* context)
{
    try {
        int result = ReadBackground(document, element, width, height, columns);
        const MSXML2::XmlNodeList children = element->childNodes();
        for (long i = 0; i < children.length(); ++i) {
            IXMLDOMElement child(children.item(i));
            // Text, comment and other non-element nodes are passed over.
            if (child.nodeType() != MSXML2::NODE_ELEMENT)
                continue;
            CSLWGraphic* raw = nullptr;
            const int r = CreateGraphicFromXml(&raw, document, &child, width, height, callback, context);
            // The unique_ptr frees any object that is not kept below.
            std::unique_ptr<CSLWGraphic> object(raw);
            result = CombineResults(result, r);
            // Only objects that read without error or skip are kept, each with a fresh id on this
            // page.
            if (object && r >= 0 && r != XML_READ_SKIPPED) {
                object->AssignNewId(this, TRUE);
                m_graphics.Add(object.release());
            }
        }
        return result;
    } catch (const MSXML2::CComError&) {
        return kReadFailed;
    } catch (const std::exception&) {
        return kReadFailed;
    }
}
