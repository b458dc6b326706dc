// The picture element, and the video and link elements kept for documents of other programs.
#include "board/document/SLWContentXml.h"
#include "board/document/SLWImage.h"
#include "board/document/SLWNonSupport.h"
#include "board/document/SLWXmlUtil.h"
#include "board/services/DIB.h"
#include "board/services/ImageFiles.h"

using slwxml::Steps;

int CSLWImage::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                       GraphicRenderCallback, void*)
{
    const int result = ReadRectAttributes(reader, element);
    if (StopsSequence(result))
        return result;
    CString reference;
    if (!reader->GetAttribute(element, L"image", reference))
        return XML_READ_SKIPPED;
    // The reference comes from the document: only a file inside the data folder can be its picture. Anything
    // else (an absolute path, a drive, "..", a link leading out) is a missing picture.
    CString path;
    if (!reader->ResolveDataPath(reference, path))
        return XML_READ_SKIPPED;

    for (const CImageFileInfo& info : reader->m_imageFiles) {
        if (info.m_pData != nullptr && info.m_strPath == path) {
            ReleaseData();
            m_pData = info.m_pData;
            ++m_pData->m_nRefCount;
            m_bAlpha = info.m_bAlpha;
            return result;
        }
    }
    int alpha = 0;
    if (!LoadImageFile(path.GetString(), pageWidth, pageHeight, &alpha, reader->PictureBudget()) ||
        m_pData == nullptr)
        return XML_READ_SKIPPED;
    m_bAlpha = alpha;
    reader->AddImageFile(path, m_pData, m_bAlpha);
    return result;
}

int CSLWImage::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int, int, int)
{
    const int result = WriteRectAttributes(writer, element);
    if (StopsSequence(result))
        return result;
    if (m_pData == nullptr || m_pData->m_pDib == nullptr || m_pData->m_pDib->m_pBits == nullptr)
        return XML_WRITE_FAILED;
    // Pictures shared by several objects are written once.
    CString relative = writer->FindImageFile(m_pData);
    if (relative.IsEmpty()) {
        CString full;
        writer->MakeImageFileName(full, relative);
        const int saved = writer->WritePicture(full, *m_pData->m_pDib, m_bAlpha == 1 ? TRUE : FALSE);
        if (saved != 0)
            return saved;
        writer->AddImageFile(relative, m_pData, m_bAlpha);
    }
    return writer->SetAttribute(element, L"image", relative) ? result : XML_WRITE_FAILED;
}

int CSLWNonSupport::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int, int, GraphicRenderCallback, void*)
{
    const int result = ReadRectAttributes(reader, element);
    if (StopsSequence(result))
        return result;
    // The strings are kept as they are; nothing here opens or follows them.
    if (!reader->GetAttribute(element, L"link", m_strLink))
        return XML_READ_SKIPPED;
    ReadFillAttribute(reader, element, L"fill"); // a missing fill is no fault of these elements
    CString text;
    if (reader->GetAttribute(element, L"text", text))
        m_strText = text;
    if (reader->GetAttribute(element, L"image", text))
        m_strImage = text;
    return result;
}

int CSLWNonSupport::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int, int, int)
{
    Steps s;
    if (!s.Add(WriteRectAttributes(writer, element)) ||
        !s.Add(writer->SetAttribute(element, L"link", m_strLink) ? 0 : XML_WRITE_FAILED))
        return s.Result();
    if (m_nType != GRAPHIC_LINK)
        return s.Result();
    s.Add(WriteFillAttribute(writer, element, L"fill")) &&
        s.Add(writer->SetAttribute(element, L"text", m_strText) ? 0 : XML_WRITE_FAILED) &&
        (m_strImage.IsEmpty() || s.Add(writer->SetAttribute(element, L"image", m_strImage) ? 0 : XML_WRITE_FAILED));
    return s.Result();
}
