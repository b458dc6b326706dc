// The text box element: the box, its background and the RTF text in base64, with the font sizes scaled between
// the document (72 dots per inch) and the screen.
#include "board/document/SLWContentXml.h"
#include "board/document/SLWText.h"
#include "board/document/SLWXmlUtil.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

using slwxml::Steps;

namespace {

// The bytes up to the first zero byte (all of them when there is none).
std::string_view UpToZero(const BYTE* data, int length)
{
    if (data == nullptr || length <= 0)
        return {};
    const char* text = reinterpret_cast<const char*>(data);
    return std::string_view(text, strnlen(text, static_cast<size_t>(length)));
}

} // namespace

int CSLWText::ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int, int, GraphicRenderCallback callback,
                      void* context)
{
    Steps s;
    if (!s.Add(ReadRectAttributes(reader, element)))
        return s.Result();
    // The background only: a text box keeps its own stroke colour.
    s.Add(ReadFillAttribute(reader, element, L"bg-color"));

    FreeRtfText();
    int size = 0;
    if (!reader->GetBase64Attribute(element, nullptr, size) || size <= 0)
        return XML_READ_SKIPPED;
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[static_cast<size_t>(size)]);
    if (!bytes || !reader->GetBase64Attribute(element, bytes.get(), size))
        return XML_READ_SKIPPED;

    std::string rtf = slwxml::RtfFontSizesToScreen(UpToZero(bytes.get(), size), slwxml::ScreenResolutionY());
    rtf.push_back('\0');
    if (SetRtfText(reinterpret_cast<BYTE*>(rtf.data()), static_cast<UINT>(rtf.size()), TRUE, nullptr) != 0)
        return XML_READ_SKIPPED;

    // The canvas lays the box out on its window thread; a box it cannot lay out is left out.
    if (callback != nullptr && callback(context, this, 1) == 0)
        return XML_READ_SKIPPED;
    return s.Result();
}

int CSLWText::WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int, int, int)
{
    Steps s;
    if (!s.Add(WriteRectAttributes(writer, element)) || !s.Add(WriteFillAttribute(writer, element, L"bg-color")))
        return s.Result();
    // The object keeps its bytes; only the copy written is scaled.
    std::string rtf =
        slwxml::RtfFontSizesToDocument(UpToZero(GetRtfData(), GetRtfLength()), slwxml::ScreenResolutionY());
    rtf.push_back('\0');
    s.Add(writer->SetBase64Attribute(element, reinterpret_cast<const BYTE*>(rtf.data()), static_cast<int>(rtf.size()))
              ? 0
              : XML_WRITE_FAILED);
    return s.Result();
}
