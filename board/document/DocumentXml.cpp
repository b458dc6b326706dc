#include "board/document/DocumentXml.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/document/SLWContentXml.h"
#include "board/document/SLWGroup.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWPageList.h"
#include "platform/base/Workers.h"

int SaveDocumentXml(CSLWPageList& pages, const CString& documentPath, const CString& workFolder,
                    const CString& dataFolder, int width, int height, int columns, CDIB* background,
                    int backgroundPage, const wchar_t* mimeType)
{
    CSLWContentXml document;
    int result = document.Open(documentPath, workFolder, dataFolder, 1, mimeType ? mimeType : L"image/png", width,
                               height, columns);
    if (result != 0)
        return result;
    // The pictures are encoded beside the pages; the document's pictures stay as they are until the save ends.
    document.WritePicturesInParallel();
    for (INT_PTR i = 0; i < pages.m_pages.GetSize(); ++i) {
        CSLWPage* page = pages.m_pages[i];
        if (!page)
            continue;
        const bool withPicture = background && (backgroundPage < 0 || backgroundPage == i);
        result = page->WriteXml(&document, width, height, columns, withPicture ? background : nullptr);
        if (result != 0) {
            // A picture queued before this page failed first.
            const int pictures = document.FinishPictures();
            return pictures != 0 ? pictures : result;
        }
    }
    return document.Save();
}

namespace {

// Pages read per task: small enough to spread picture pages over the threads, large enough to keep the tasks
// cheap next to the pages.
constexpr size_t kPagesPerChunk = 4;

void CollectImages(CSLWGraphic* object, std::vector<CSLWImage*>& images)
{
    if (object == nullptr)
        return;
    if (object->m_nType == GRAPHIC_IMAGE) {
        if (auto* image = dynamic_cast<CSLWImage*>(object))
            images.push_back(image);
    } else if (object->m_nType == GRAPHIC_GROUP) {
        if (auto* group = dynamic_cast<CSLWGroup*>(object))
            for (CSLWGraphic* child : group->m_children)
                CollectImages(child, images);
    }
}

// One reader shares a picture file among all the objects that name it. Pages read by several readers may each
// have loaded the same file: the earliest reader's picture stands for all of them, as if one reader had read
// every page in order.
void SharePicturesAcrossReaders(const std::vector<std::unique_ptr<CSLWContentXml>>& readers,
                                const std::vector<std::unique_ptr<CSLWPage>>& pages)
{
    std::map<std::wstring, const CImageFileInfo*> first;
    std::map<const CSLWImageData*, const CImageFileInfo*> replaced;
    for (const auto& reader : readers)
        for (const CImageFileInfo& info : reader->m_imageFiles) {
            if (info.m_pData == nullptr)
                continue;
            const auto [it, fresh] = first.emplace(std::wstring(info.m_strPath.GetString()), &info);
            if (!fresh && it->second->m_pData != info.m_pData)
                replaced.emplace(info.m_pData, it->second);
        }
    if (replaced.empty())
        return;
    std::vector<CSLWImage*> images;
    for (const auto& page : pages)
        if (page)
            for (int i = 0; i < page->GetGraphicCount(); ++i)
                CollectImages(page->GetGraphic(i), images);
    for (CSLWImage* image : images) {
        const auto it = replaced.find(image->m_pData);
        if (it == replaced.end())
            continue;
        image->ReleaseData();
        image->m_pData = it->second->m_pData;
        ++image->m_pData->m_nRefCount;
        image->m_bAlpha = it->second->m_bAlpha;
    }
}

}  // namespace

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
    std::vector<IXMLDOMElement> elements;
    bool walkFailed = false;
    try {
        // Every child up to the limit is visited, however many pages the document holds.
        const MSXML2::XmlNodeList children = document.GetRoot()->childNodes();
        for (long i = 0; i < children.length(); ++i) {
            IXMLDOMElement child(children.item(i));
            int type = 0;
            if (GetElementType(&child, type) != XML_ELEMENT_PAGE)
                continue;
            if (maxPages >= 0 && static_cast<long long>(elements.size()) >= maxPages) {
                // Silently dropping pages would look like a complete load.
                load.cut = true;
                load.result = CombineResults(load.result, 2);
                break;
            }
            elements.push_back(child);
        }
    } catch (const std::exception&) {
        walkFailed = true;
    }

    // The pages are independent: they are read in chunks on several threads and put together in order. A text
    // box laid out through the caller's callback keeps the single thread the caller expects.
    const size_t count = elements.size();
    const size_t chunks = (count + kPagesPerChunk - 1) / kPagesPerChunk;
    const unsigned threads =
        callback ? 1u : static_cast<unsigned>(std::min<size_t>(std::min(UsableCpus(), 8u), chunks));
    std::vector<std::unique_ptr<CSLWPage>> read(count);
    std::vector<int> results(count, 0);
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::unique_ptr<CSLWContentXml>> readers;
    auto readPage = [&](size_t i, CSLWContentXml* reader) {
        try {
            auto page = std::make_unique<CSLWPage>();
            results[i] = page->ReadXml(reader, &elements[i], load.width, load.height, columns, callback, context);
            read[i] = std::move(page);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) {
            readPage(i, &document);
            if (failures[i])
                break;
        }
    } else {
        for (size_t c = 0; c < chunks; ++c) {
            readers.push_back(std::make_unique<CSLWContentXml>());
            readers.back()->ShareLoadedDocument(document);
        }
        RunOnWorkers(chunks, threads, [&](size_t c) {
            for (size_t i = c * kPagesPerChunk; i < std::min(count, (c + 1) * kPagesPerChunk); ++i)
                readPage(i, readers[c].get());
        });
        SharePicturesAcrossReaders(readers, read);
    }

    for (size_t i = 0; i < count; ++i) {
        if (failures[i]) {
            // As if read one after another: the first page that could not be made ends the reading.
            try {
                std::rethrow_exception(failures[i]);
            } catch (const std::exception&) {
                walkFailed = true;
            }
            break;
        }
        load.result = CombineResults(load.result, results[i]);
        pages.m_pages.Add(read[i].release());
        ++load.pages;
    }
    if (walkFailed)
        load.result = CombineResults(load.result, -2);
    if (pages.GetPageCount() > 0)
        pages.m_nCurrent = 0;
    return load;
}
