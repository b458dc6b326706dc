/*
 * Runs the save side of a .kwf2 conversion: it recreates an empty working folder, installs a
 * native reader factory and the .kwf2 writer factory, and reads content.xml from the source folder
 * into a reader document. A writer document built from that reader then converts, runs the base's
 * file callback and generates a tree. Each svg child of that tree's root is written into the
 * working folder as its own numbered page file. ConversionScope ties the documents and the
 * installed factories to the call, so they are torn down on success and on every exception.
 */
#include "board/formats/kwf2/KWF2Converter.h"

#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/NativeReaders.h"
#include "board/engine/NativeWriters.h"
#include "board/engine/XmlFile.h"
#include "board/formats/kwf2/KWF2Readers.h"
#include "board/formats/kwf2/KWF2Writers.h"
#include "platform/base/PrivateDir.h"

#include <boost/filesystem/operations.hpp>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

void RecreateFolder(const fs::path& path)
{
    // symlink_status lets a link, even a dangling one, count as present, and a failed removal
    // throws so old pages never sit beside the new ones.
    if (fs::exists(fs::symlink_status(path)) && !RemoveTreeNoFollow(std::filesystem::path(path.string()))) {
        throw fs::filesystem_error("cannot remove", path,
                                   boost::system::errc::make_error_code(boost::system::errc::io_error));
    }
    fs::create_directories(path);
}

// Deletes the conversion's objects and uninstalls its factories on every way out of a conversion.
struct ConversionScope {
    std::unique_ptr<CXMLDocument> reader;
    std::unique_ptr<CXMLDocument> writer;
    ~ConversionScope()
    {
        // The writer is built from the reader's document, so it is deleted first, and the
        // factories are uninstalled only after both are gone.
        writer.reset();
        reader.reset();
        deleteGlobalFactories();
    }
};

std::unique_ptr<CBaseConverter> MakeKWF2Converter()
{
    return std::make_unique<CKWF2Converter>();
}

const char* const kSave = "CKWF2Converter::convertFromSLW_Refactor()";

} // namespace

CKWF2Converter::~CKWF2Converter()
{
    // Either factory still being installed is enough to call the deletion.
    if (KEXGetReaderFactory() || KEXGetWriterFactory()) {
        deleteGlobalFactories();
    }
}

bool CKWF2Converter::checkExtension(const std::wstring& extension)
{
    std::wstring lower = extension;
    // Only ASCII letters are folded, so ".KWF2" matches while non-ASCII characters are compared as
    // they are.
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return lower == L".kwf2";
}

std::wstring CKWF2Converter::pageFileName(int number)
{
    char name[32];
    // %03d pads to at least three digits: 7 gives page_007.svg and 1000 gives page_1000.svg, and
    // the bytes are then widened one by one.
    std::snprintf(name, sizeof name, "page_%03d.svg", number);
    return std::wstring(name, name + std::char_traits<char>::length(name));
}

CXMLWriterFactory* CKWF2Converter::newWriterFactory()
{
    return new CKWF2WriterFactory();
}

CXMLReaderFactory* CKWF2Converter::newReaderFactory()
{
    return new CKWF2ReaderFactory();
}

bool CKWF2Converter::convertFromSLW_Refactor()
{
    KEX_TRACE_START(kSave);
    try {
        const fs::path data = KEXPath(writeSrcPath);
        const fs::path target = KEXToolsGetWorkingPath() / "process1" / "data";
        RecreateFolder(target);

        // Declared before any factory is installed, so every throw below still uninstalls them.
        ConversionScope scope;
        auto* readerFactory = new CNativeReaderFactory();
        KEXSetReaderFactory(readerFactory);
        readerFactory->m_converter = this;
        CXMLWriterFactory* writerFactory = newWriterFactory();
        if (!writerFactory) {
            throw std::runtime_error("writer factory error");
        }
        KEXSetWriterFactory(writerFactory);
        writerFactory->m_converter = this;

        KEXTree content;
        ReadXmlFile(data / "content.xml", content);
        scope.reader.reset(readerFactory->createDocumentReader(content));
        if (!scope.reader) {
            throw std::runtime_error("createDocument error");
        }
        scope.writer.reset(writerFactory->createDocumentWriter(scope.reader.get()));
        if (!scope.writer) {
            throw std::runtime_error("createDocument error");
        }
        if (!scope.writer->convertFromNative()) {
            throw std::runtime_error("convertFromNative error");
        }
        if (!convertCallbackForWriteProcess(KEXWide(data), KEXWide(target))) {
            throw std::runtime_error("convertCallback error");
        }
        if (!scope.writer->generate()) {
            throw std::runtime_error("generate error");
        }
        int number = 0;
        // The '\0' separator keeps "root" a single key with no path splitting.
        if (const auto root = scope.writer->m_tree.get_child_optional(KEXTree::path_type(L"root", L'\0'))) {
            for (const auto& [name, page] : *root) {
                if (name != L"svg") {
                    continue;
                }
                KEXTree file;
                file.add_child(KEXTree::path_type(L"svg", L'\0'), page);
                // Numbers start at 1, follow tree order and advance only for svg children, so
                // skipped children leave no gaps.
                WriteXmlFile(target / KEXPath(pageFileName(++number)), file);
            }
        }
        KEX_TRACE_ENDED(kSave, true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR(kSave, e);
        // The scope has already been destroyed here, so only logging remains before the error is
        // passed on.
        throw;
    }
}

void KEXRegisterKWF2Converter()
{
    KEXRegisterConverter(L".kwf2", &MakeKWF2Converter);
}
