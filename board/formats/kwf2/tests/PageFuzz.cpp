// libFuzzer target for one .kwf2 page file through the KWF2 readers: pages come from packages of unknown origin,
// so every input must be refused with an exception or read without a sanitizer report.
#include "board/engine/KEXLog.h"
#include "board/engine/XmlFile.h"
#include "board/formats/kwf2/KWF2Converter.h"
#include "board/formats/kwf2/KWF2Readers.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (KEXDisableLogging(), true);
    (void)quiet;
    CKWF2Converter converter; // collects copies and creators; nothing is run
    auto* factory = new CKWF2ReaderFactory();
    factory->m_converter = &converter;
    KEXSetReaderFactory(factory);
    try {
        KEXTree tree;
        ReadXmlText(std::string(reinterpret_cast<const char*>(data), size), tree);
        std::unique_ptr<CXMLDocument> document(factory->createDocumentReader(tree));
        factory->parsePage(document.get(), tree.get_child(KEXTree::path_type(L"svg", L'\0')));
        document->convertToNative();
    } catch (const std::exception&) {
    }
    deleteGlobalFactories();
    return 0;
}
