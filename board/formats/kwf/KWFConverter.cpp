/*
 * Loads legacy .kwf packages and packs them again on save. unzip empties process1, unpacks the
 * archive into it and requires at least one top-level SVG page. convertToSLW_Refactor installs the
 * reader and writer factories, which ConversionScope removes on every exit, and reads page 1 as
 * the document. A document reader the KWF readers did not make takes the serial steps in
 * convertPagesInTurn. Otherwise pages are read, converted and written on worker threads, with
 * errors and file registrations gathered back in page order. The pieces are joined into
 * process2/content.xml, and zip packs process1/data into process2.
 */
#include "board/formats/kwf/KWFConverter.h"

#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/NativeWriters.h"
#include "board/engine/XmlFile.h"
#include "board/formats/kwf/KWFReaders.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/Workers.h"
#include "platform/zip/ZipFolder.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace fs = boost::filesystem;

namespace {

void RemoveTree(const fs::path& path)
{
    // symlink_status makes a link count as present even when its target is gone, and an absent
    // path is no error. A failed removal throws a filesystem_error carrying io_error.
    if (fs::exists(fs::symlink_status(path)) && !RemoveTreeNoFollow(std::filesystem::path(path.string()))) {
        throw fs::filesystem_error("cannot remove", path,
                                   boost::system::errc::make_error_code(boost::system::errc::io_error));
    }
}

void RecreateFolder(const fs::path& path)
{
    // Leaves an empty folder, so files from an earlier run never mix with this one.
    RemoveTree(path);
    fs::create_directories(path);
}

std::u16string Utf16Of(const std::wstring& text)
{
    std::u16string out;
    // Values at or above 0x10000 become a surrogate pair. For 0x1F600: 0x1F600 - 0x10000 = 0xF600,
    // 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00. Where wchar_t is
    // 16 bits, every unit passes through unchanged.
    for (const wchar_t wc : text) {
        const auto c = static_cast<char32_t>(wc);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

bool IsSvgPage(const fs::directory_entry& entry)
{
    // The entry's own status is used and links are not followed. The extension match is
    // case-sensitive, so "page.SVG" is not a page.
    return !fs::is_directory(entry.symlink_status()) && entry.path().extension() == ".svg";
}

// Deletes the conversion's objects and uninstalls its factories on every way out of a conversion.
struct ConversionScope {
    std::unique_ptr<CXMLDocument> reader;
    std::unique_ptr<CXMLDocument> writer;
    ~ConversionScope()
    {
        // Both documents are freed before the factories that built them are uninstalled.
        writer.reset();
        reader.reset();
        deleteGlobalFactories();
    }
};

KEXTree ReadPage(const fs::path& file)
{
    KEXTree tree;
    // Read or parse failures propagate as exceptions.
    ReadDeclaredXmlFile(file, tree);
    return tree;
}

// Page i's tree: the first page was read already to check the document.
KEXTree TakePage(const std::vector<fs::path>& files, size_t i, KEXTree& first)
{
    // Page 0 swaps its tree out of `first` and leaves `first` empty, so a second call for index 0
    // would get an empty tree. In the worker pass only the worker for index 0 touches `first`.
    if (i == 0) {
        KEXTree tree;
        tree.swap(first);
        return tree;
    }
    return ReadPage(files[i]);
}

std::unique_ptr<CBaseConverter> MakeKWFConverter()
{
    return std::make_unique<CKWFConverter>();
}

} // namespace

CKWFConverter::CKWFConverter()
{
    KEX_TRACE("CKWFConverter created");
}

CKWFConverter::~CKWFConverter()
{
    // After a ConversionScope has run, no factory is installed and nothing is deleted here.
    if (KEXGetReaderFactory() || KEXGetWriterFactory()) {
        deleteGlobalFactories();
    }
    KEX_TRACE("CKWFConverter deleted");
}

std::vector<fs::path> CKWFConverter::pageFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
        if (IsSvgPage(*it)) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        // Sorting by UTF-16 code units gives the same order whatever the width of wchar_t.
        // Character by character, "page10.svg" sorts before "page2.svg" because '1' is below '2'.
        return Utf16Of(KEXWide(a.filename())) < Utf16Of(KEXWide(b.filename()));
    });
    return files;
}

bool CKWFConverter::unzip()
{
    KEX_TRACE_START("unzip");
    try {
        const fs::path source = KEXPath(readSrcPath);
        const fs::path process1 = KEXToolsGetWorkingPath() / "process1";
        // process1 is emptied before the extension check, so a rejected package still leaves it
        // empty.
        RecreateFolder(process1);
        if (!checkExtension(KEXWide(source.extension()))) {
            throw std::runtime_error((boost::format("invalid file extension:%1%") % source).str());
        }
        // An empty password is passed as null.
        const int result = platform::zip::unzipToFolderInParallel(
            std::filesystem::path(source.generic_string()), std::filesystem::path(process1.generic_string()),
            password.empty() ? nullptr : password.c_str(), UsableCpus());
        // This message tells the caller that a different password is needed.
        if (result == platform::zip::kZipDataError) {
            throw std::runtime_error("Z_DATA_ERROR");
        }
        if (result != 0) {
            throw std::runtime_error((boost::format("Unzip() returns invalid %1%") % result).str());
        }
        bool found = false;
        // The scan stops at the first SVG page it finds.
        for (fs::directory_iterator it(process1), end; it != end && !found; ++it) {
            found = IsSvgPage(*it);
        }
        if (!found) {
            throw std::runtime_error((boost::format("file not exists:%1%") % process1.generic_string()).str());
        }
        KEX_TRACE_ENDED("unzip", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("unzip", e);
        throw;
    }
}

bool CKWFConverter::convertToSLW()
{
    return convertToSLW_Refactor();
}

bool CKWFConverter::convertFromSLW()
{
    return convertFromSLW_Refactor();
}

bool CKWFConverter::convertFromSLW_Refactor()
{
    return false;
}

bool CKWFConverter::checkExtension(const std::wstring& extension)
{
    std::wstring lower = extension;
    for (wchar_t& c : lower) {
        // Only ASCII letters are lowered, so ".KWF" and ".Kwf" both match. A file with no
        // extension gives an empty string and is refused.
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return lower == L".kwf";
}

CXMLReaderFactory* CKWFConverter::newReaderFactory()
{
    return new CKWFReaderFactory();
}

bool CKWFConverter::convertToSLW_Refactor()
{
    KEX_TRACE_START("convertToSLW_Refactor");
    try {
        const fs::path process1 = KEXToolsGetWorkingPath() / "process1";
        const fs::path process2 = KEXToolsGetWorkingPath() / "process2";
        // Only process2 is rebuilt; process1 keeps what unzip produced.
        RecreateFolder(process2);

        // The scope is declared before the factories are installed, so a throw at any later step
        // still uninstalls them.
        ConversionScope scope;
        CXMLReaderFactory* readerFactory = newReaderFactory();
        KEXSetReaderFactory(readerFactory);
        auto* writerFactory = new CNativeWriterFactory();
        writerFactory->takeSourceTexts = true; // the readers are dropped once the writer is made
        KEXSetWriterFactory(writerFactory);
        // The factories call back into this converter.
        readerFactory->m_converter = this;
        writerFactory->m_converter = this;

        const std::vector<fs::path> files = pageFiles(process1);
        if (files.empty()) {
            throw std::runtime_error("svgFiles error");
        }
        // The document file is also page 1: it is read once for both.
        KEXTree first = ReadPage(files.front());
        // `first` is only read here. TakePage later hands the same tree over as page 1.
        scope.reader.reset(readerFactory->createDocumentReader(first));
        if (!scope.reader) {
            throw std::runtime_error("createDocument error");
        }
        CXMLDocument* document = scope.reader.get();
        CKWFDocumentReader* kwfDocument = kwfDocumentReaderOf(document);
        if (!kwfDocument) {
            // The serial path converts the whole document in one step, then writes content.xml
            // from a single writer tree.
            convertPagesInTurn(files, first, *readerFactory, *document);
            scope.writer.reset(writerFactory->createDocumentWriter(document));
            // A short write fails the load here, before the data folder is replaced.
            WriteXmlFile(process2 / "content.xml", scope.writer->m_tree);
            KEX_TRACE_ENDED("convertToSLW_Refactor", true);
            return true;
        }

        // Pages are independent: each is read, parsed and converted on one of a few threads, and later written
        // out the same way. What the serial steps would report comes out as they would: the first page that
        // cannot be read or parsed, else the first that does not convert, else the first that is not written.
        // Files to copy or create are registered in page order, which numbers them as the serial steps did.
        struct PageWork {
            std::shared_ptr<CXMLPage> reader;
            Registrations registrations;
            std::exception_ptr readError, convertError, writeError;
            std::string written;
        };
        // Each worker touches only its own slot, so the slots need no locking.
        std::vector<PageWork> work(files.size());
        document->m_attributes.clear();
        RunOnWorkers(files.size(), UsableCpus(), [&](size_t i) {
            PageWork& page = work[i];
            // While this guard is alive, the page's file registrations go into its slot rather
            // than straight to the converter.
            const DeferredRegistrations defer(page.registrations);
            try {
                // A read failure returns early. No conversion is tried and the page's reader stays
                // null.
                KEXTree tree = TakePage(files, i, first);
                page.reader = readerFactory->newParsedPage(document, tree.get_child(KEXTree::path_type(L"svg", L'\0')));
            } catch (...) {
                page.readError = std::current_exception();
                return;
            }
            try {
                if (!page.reader->convertToNative()) {
                    throw std::runtime_error("page convert error");
                }
            } catch (...) {
                page.convertError = std::current_exception();
            }
        });
        // Every read error is checked before any convert error. A read error on page 3 is reported
        // ahead of a convert error on page 1, as the serial steps would report it.
        for (PageWork& page : work) {
            if (page.readError) {
                std::rethrow_exception(page.readError);
            }
            document->addPage(page.reader);
        }
        for (PageWork& page : work) {
            if (page.convertError) {
                std::rethrow_exception(page.convertError);
            }
        }
        // Document attributes are set only after every page has converted.
        kwfDocument->setNativeAttributes();
        for (PageWork& page : work) {
            // Adopting registrations in page order numbers copied and created files as the serial
            // steps did.
            adoptRegistrations(std::move(page.registrations));
        }
        // The callback runs after all registrations are adopted, so it handles every page's files.
        if (!convertCallback(KEXWide(process1), KEXWide(process2))) {
            throw std::runtime_error("convertCallback error");
        }

        scope.writer.reset(writerFactory->newDocumentWriter());
        if (!scope.writer) {
            throw std::runtime_error("document generate error");
        }
        // This second pass starts only after the callback, so page writers see the finished
        // copies.
        RunOnWorkers(files.size(), UsableCpus(), [&](size_t i) {
            PageWork& page = work[i];
            try {
                // Each page gets a writer document of its own; the native writer puts it under "slw:page".
                std::unique_ptr<CXMLDocument> pageWriter(writerFactory->newDocumentWriter());
                if (!pageWriter) {
                    throw std::runtime_error("document generate error");
                }
                if (!writerFactory->generatePage(pageWriter.get(), page.reader.get())) {
                    throw std::runtime_error("page generate error");
                }
                // Each page's XML is serialised to text here, on its own thread, and kept for the
                // final write.
                AppendXmlElement(page.written, L"slw:page", pageWriter->m_pages.front()->m_tree);
            } catch (...) {
                page.writeError = std::current_exception();
            }
            // Spent: its texts went to the writer. Freed here, on the thread that made most of it.
            page.reader->clear();
        });
        std::vector<std::string> written;
        written.reserve(work.size());
        // Write errors are reported for the first failing page in order.
        for (PageWork& page : work) {
            if (page.writeError) {
                std::rethrow_exception(page.writeError);
            }
            written.push_back(std::move(page.written));
        }
        // Frees the slots, whose text has already been moved out, before the document-level
        // writing.
        work.clear();
        // Document-level parts are written separately from the pages.
        if (!scope.writer->readerToWriter(document)) {
            throw std::runtime_error("document generate error");
        }
        const KEXTree& root = scope.writer->m_tree;
        // The writer tree must have exactly one top element. Its name and children become
        // content.xml's root, and the page texts are written inside it.
        if (root.size() != 1) {
            throw std::runtime_error("document generate error");
        }
        // A short write fails the load here, before the data folder is replaced.
        WriteXmlFile(process2 / "content.xml", root.front().first, root.front().second, written);
        KEX_TRACE_ENDED("convertToSLW_Refactor", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("convertToSLW_Refactor", e);
        throw;
    }
}

void CKWFConverter::convertPagesInTurn(const std::vector<fs::path>& files, KEXTree& first,
                                       CXMLReaderFactory& readerFactory, CXMLDocument& document)
{
    // All pages are parsed into the document first; conversion then runs once for the whole
    // document.
    for (size_t i = 0; i < files.size(); ++i) {
        KEXTree tree = TakePage(files, i, first);
        const KEXTree& svg = tree.get_child(KEXTree::path_type(L"svg", L'\0'));
        if (!readerFactory.parsePage(&document, svg)) {
            throw std::runtime_error("parsePage error");
        }
    }
    if (!document.convertToNative()) {
        throw std::runtime_error("convertToNative error");
    }
    if (!convertCallback(KEXWide(KEXToolsGetWorkingPath() / "process1"), KEXWide(KEXToolsGetWorkingPath() / "process2"))) {
        throw std::runtime_error("convertCallback error");
    }
}

bool CKWFConverter::zip()
{
    KEX_TRACE_START("zip");
    try {
        // Only the data folder under process1 is packed. The archive takes the target's file name
        // but is created inside process2.
        const fs::path data = KEXToolsGetWorkingPath() / "process1" / "data";
        const fs::path process2 = KEXToolsGetWorkingPath() / "process2";
        RecreateFolder(process2);
        const fs::path package = process2 / KEXPath(writeDstPath).filename();
        platform::zip::ZipWriter archive;
        int result = archive.Create(std::filesystem::path(package.generic_string()));
        if (result == 0) {
            result = platform::zip::addFolderToZip(std::filesystem::path(data.generic_string()), "", &archive,
                                                   nullptr, false, 1);
            // Close runs even when adding failed. An error from adding outranks one from closing.
            const int closed = archive.Close("version2.0_0.0");
            if (result == 0) {
                result = closed;
            }
        } else {
            // A failed Create is reported as an internal zip error, whatever its own code was.
            result = platform::zip::kZipInternalError;
        }
        if (result != 0) {
            throw std::runtime_error((boost::format("Zip() returns invalid %1%") % result).str());
        }
        KEX_TRACE_ENDED("zip", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("zip", e);
        throw;
    }
}

bool CKWFConverter::convertCallbackForWriteProcess(const std::wstring& sourceFolder, const std::wstring& targetFolder)
{
    KEX_TRACE_START("convertCallbackForWriteProcess");
    try {
        // Registered copies run before any creator. A creator without a function counts as a
        // failure.
        copyListedFiles(sourceFolder, targetFolder);
        for (const FileCreatorEntry& entry : fileCreators()) {
            if (!entry.createWithoutImageFolder || !entry.createWithoutImageFolder(sourceFolder, targetFolder)) {
                throw std::runtime_error("file create error");
            }
        }
        KEX_TRACE_ENDED("convertCallbackForWriteProcess", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("convertCallbackForWriteProcess", e);
        throw;
    }
}

void KEXRegisterKWFConverter()
{
    // Loads of ".kwf" files get a new CKWFConverter through MakeKWFConverter.
    KEXRegisterConverter(L".kwf", &MakeKWFConverter);
}
