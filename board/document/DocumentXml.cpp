#include "board/document/DocumentXml.h"

#include <exception>
#include <memory>

#include "board/document/SLWContentXml.h"
#include "board/document/SLWPageList.h"

int SaveDocumentXml(CSLWPageList& pages, const CString& documentPath, const CString& workFolder,
                    const CString& dataFolder, int width, int height, int columns, CDIB* background,
                    int backgroundPage, const wchar_t* mimeType)
{
    CSLWContentXml document;
    int result = document.Open(documentPath, workFolder, dataFolder, 1, mimeType ? mimeType : L"image/png", width,
                               height, columns);
    if (result != 0)
        return result;
    for (INT_PTR i = 0; i < pages.m_pages.GetSize(); ++i) {
        CSLWPage* page = pages.m_pages[i];
        if (!page)
            continue;
        const bool withPicture = background && (backgroundPage < 0 || backgroundPage == i);
        result = page->WriteXml(&document, width, height, columns, withPicture ? background : nullptr);
        if (result != 0)
            return result;
    }
    return document.Save();
}

DocumentXmlLoad LoadDocumentXml(CSLWPageList& pages, const CString& documentPath, const CString& workFolder,
                                const CString& dataFolder, int columns, GraphicRenderCallback callback, void* context,
                                int maxPages)
{
    DocumentXmlLoad load;
    CSLWContentXml document;
    load.result = document.Open(documentPath, workFolder, dataFolder, 0, nullptr, 0, 0, columns);
    if (load.result < 0)
        return load;
    // A corrected root (a page size below 1, a missing screen value) is still a readable document: its pages are
    // read and the correction is carried in the result.
    load.width = static_cast<int>(document.m_fWidth);
    load.height = static_cast<int>(document.m_fHeight);
    pages.RemoveAll();
    try {
        // Every child up to the limit is visited, however many pages the document holds.
        const MSXML2::XmlNodeList children = document.GetRoot()->childNodes();
        for (long i = 0; i < children.length(); ++i) {
            IXMLDOMElement child(children.item(i));
            int type = 0;
            if (GetElementType(&child, type) != XML_ELEMENT_PAGE)
                continue;
            if (maxPages >= 0 && load.pages >= maxPages) {
                // Silently dropping pages would look like a complete load.
                load.cut = true;
                load.result = CombineResults(load.result, 2);
                break;
            }
            auto page = std::make_unique<CSLWPage>();
            const int r = page->ReadXml(&document, &child, load.width, load.height, columns, callback, context);
            load.result = CombineResults(load.result, r);
            pages.m_pages.Add(page.release());
            ++load.pages;
        }
    } catch (const std::exception&) {
        load.result = CombineResults(load.result, -2);
    }
    if (pages.GetPageCount() > 0)
        pages.m_nCurrent = 0;
    return load;
}
