/*
 * Carries out the .iwb converter's load and save steps in the working folders. On load, unzip
 * unpacks the package into process1 and checks that content.xml is there; convertToSLW_Refactor
 * then reads that tree through the CFF reader factory and writes the native content.xml into
 * process2. On save, convertFromSLW_Refactor reads the native content.xml of writeSrcPath and
 * writes the package document into process1/data, and zip packs that folder into process2. Both
 * conversions install a reader and a writer factory process-wide before reading, and a
 * FactoryGuard deletes them if an exception leaves early. Errors are logged and rethrown, except
 * the file-system errors of the save, which return false.
 */
#include "board/formats/cff/CFFConverter.h"

#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/NativeReaders.h"
#include "board/engine/NativeWriters.h"
#include "board/engine/XmlFile.h"
#include "board/formats/cff/CFFPackageXml.h"
#include "board/formats/cff/CFFReaderFactory.h"
#include "board/formats/cff/CFFWriters.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/Workers.h"
#include "platform/zip/ZipFolder.h"

#include <boost/filesystem/operations.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

// Removes a working sub-folder with everything in it (links are removed, never followed) and creates it anew.
void RecreateFolder(const fs::path& folder)
{
    // symlink_status makes a link, even a dangling one, count as existing, so the link itself is
    // removed rather than its target. A failed removal becomes a filesystem_error, which
    // convertFromSLW_Refactor turns into false and the other callers rethrow.
    if (fs::exists(fs::symlink_status(folder)) && !RemoveTreeNoFollow(std::filesystem::path(folder.string()))) {
        throw fs::filesystem_error("cannot remove", folder,
                                   boost::system::errc::make_error_code(boost::system::errc::io_error));
    }
    // create_directories also makes missing parents, e.g. process1 when only process1/data is
    // asked for.
    fs::create_directories(folder);
}

bool HasPackageExtension(const fs::path& path)
{
    // Only A to Z are folded, so "Deck.IwB" gives ".iwb" and passes. A name with no extension
    // gives an empty text and is refused.
    std::wstring extension = KEXWide(path.filename().extension());
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return extension == L".iwb";
}

// Deletes the process-wide factories when the conversion is left by an exception; the success path deletes
// them itself.
class FactoryGuard {
  public:
    FactoryGuard() = default;
    ~FactoryGuard()
    {
        if (m_armed) {
            deleteGlobalFactories();
        }
    }
    FactoryGuard(const FactoryGuard&) = delete;
    FactoryGuard& operator=(const FactoryGuard&) = delete;
    // Called only after the success path has deleted the factories itself.
    void Release() { m_armed = false; }

  private:
    // Starts armed, so every exit before Release runs deleteGlobalFactories.
    bool m_armed = true;
};

} // namespace

CCFFConverter::CCFFConverter()
{
    KEX_TRACE("CCFFConverter created");
}

CCFFConverter::~CCFFConverter()
{
    deleteGlobalFactories();
    KEX_TRACE("CCFFConverter deleted");
}

bool CCFFConverter::unzip()
{
    KEX_TRACE_START("CCFFConverter::unzip");
    try {
        // process1 is emptied first, so entries left from an earlier package cannot mix with this
        // one's.
        const fs::path p1 = KEXToolsGetWorkingPath() / "process1";
        RecreateFolder(p1);
        const fs::path source = KEXPath(readSrcPath);
        // Without regard to case, as the engine chose this converter: "X.IWB" is a package too.
        if (!HasPackageExtension(source)) {
            throw std::runtime_error((boost::format("invalid file extension:%1%") % source.string()).str());
        }
        // Packages are never protected: an encrypted entry fails here like any damaged one, with no prompt. The
        // entries are unpacked on several threads: a document's pictures are separate entries.
        const int r = platform::zip::unzipToFolderInParallel(std::filesystem::path(source.string()),
                                                             std::filesystem::path(p1.string()), nullptr, UsableCpus());
        // Any nonzero code ends the load, with the code in the message.
        if (r != 0) {
            throw std::runtime_error((boost::format("Unzip() returns invalid %1%") % r).str());
        }
        const fs::path content = p1 / "content.xml";
        // A content.xml that is a link or a folder is refused, not followed.
        if (!fs::is_regular_file(fs::symlink_status(content))) {
            throw std::runtime_error((boost::format("file not exists:%1%") % content.string()).str());
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CCFFConverter::unzip", e);
        throw;
    }
}

bool CCFFConverter::convertToSLW()
{
    // A plain forwarder: an override of the _Refactor method changes this step too.
    return convertToSLW_Refactor();
}

bool CCFFConverter::convertFromSLW()
{
    return convertFromSLW_Refactor();
}

bool CCFFConverter::convertToSLW_Refactor()
{
    KEX_TRACE_START("CCFFConverter::convertToSLW_Refactor");
    // The guard exists before either factory is installed, so a throw anywhere below deletes
    // whatever was set.
    FactoryGuard guard;
    try {
        const fs::path working = KEXToolsGetWorkingPath();
        const fs::path p1 = working / "process1";
        const fs::path p2 = working / "process2";
        // Only process2 is recreated, because process1 still holds what unzip unpacked; unzip must
        // run first.
        RecreateFolder(p2);

        CXMLReaderFactory* readerFactory = newCFFReaderFactory();
        if (!readerFactory) {
            throw std::runtime_error("createReaderFactory error");
        }
        readerFactory->m_converter = this;
        // The package tree and then the readers are read once each: their texts move on instead of being copied.
        if (auto* cff = dynamic_cast<CCFFReaderFactory*>(readerFactory)) {
            // The flag is set only when the factory really is the CFF one.
            cff->takeSourceTexts = true;
        }
        // Installed before reading: the document reader finds the factory through
        // KEXGetReaderFactory on every use.
        KEXSetReaderFactory(readerFactory);
        auto* writerFactory = new CNativeWriterFactory();
        writerFactory->m_converter = this;
        writerFactory->takeSourceTexts = true;
        KEXSetWriterFactory(writerFactory);

        const fs::path content = p1 / "content.xml";
        KEXTree tree;
        ReadDeclaredXmlFile(content, tree);

        std::unique_ptr<CXMLDocument> reader(readerFactory->createDocumentReader(tree));
        if (!reader) {
            throw std::runtime_error("createDocument error");
        }
        if (!reader->convertToNative()) {
            throw std::runtime_error("convertToNative error");
        }
        // Runs after the native conversion and before the writer is built, with the package folder
        // and the output folder; a false ends the load.
        if (!convertCallback(KEXWide(p1), KEXWide(p2))) {
            throw std::runtime_error("convertCallback error");
        }
        // The writer is built from the reader's converted state, so the reader must stay alive
        // until the writer is gone.
        std::unique_ptr<CXMLDocument> writer(writerFactory->createDocumentWriter(reader.get()));
        if (!writer) {
            throw std::runtime_error("createDocument error");
        }
        WriteXmlFile(p2 / "content.xml", writer->m_tree);

        // The writer goes first because it was created from reader.get(). The factories are
        // deleted only after both documents, and then the guard is disarmed.
        writer.reset();
        reader.reset();
        deleteGlobalFactories();
        guard.Release();
        KEX_TRACE_ENDED("CCFFConverter::convertToSLW_Refactor", true);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CCFFConverter::convertToSLW_Refactor", e);
        throw;
    }
}

bool CCFFConverter::convertFromSLW_Refactor()
{
    KEX_TRACE_START("CCFFConverter::convertFromSLW_Refactor");
    FactoryGuard guard;
    try {
        // The package document and its files are written under process1/data, which zip packs
        // later.
        const fs::path data = KEXToolsGetWorkingPath() / "process1" / "data";
        RecreateFolder(data);

        auto* readerFactory = new CNativeReaderFactory();
        readerFactory->m_converter = this;
        KEXSetReaderFactory(readerFactory);
        auto* writerFactory = new CCFFWriterFactory();
        writerFactory->m_converter = this;
        KEXSetWriterFactory(writerFactory);

        KEXTree tree;
        // The native document of the save's source folder, read with the plain reader.
        ReadXmlFile(KEXPath(writeSrcPath) / "content.xml", tree);

        std::unique_ptr<CXMLDocument> reader(readerFactory->createDocumentReader(tree));
        if (!reader) {
            throw std::runtime_error("createDocument error");
        }
        std::unique_ptr<CXMLDocument> writer(writerFactory->createDocumentWriter(reader.get()));
        // A null writer and a failed convertFromNative report the same error.
        if (!writer || !writer->convertFromNative()) {
            throw std::runtime_error("convertFromNative error");
        }
        // The callback gets the native source folder and the data folder, before generate fills
        // the writer's tree.
        if (!convertCallback(writeSrcPath, KEXWide(data))) {
            throw std::runtime_error("convertCallback error");
        }
        if (!writer->generate()) {
            throw std::runtime_error("generate error");
        }
        const fs::path content = data / "content.xml";
        // Written first and rewritten in place by replaceCDATAElementName.
        WriteCFFPackageXml(std::filesystem::path(content.string()), writer->m_tree);
        // A package whose span texts were left as "CDATA" elements would lose every text: no save then.
        if (!replaceCDATAElementName(KEXWide(content))) {
            throw std::runtime_error("replaceCDATAElementName error");
        }

        writer.reset();
        reader.reset();
        deleteGlobalFactories();
        guard.Release();
        KEX_TRACE_ENDED("CCFFConverter::convertFromSLW_Refactor", true);
        return true;
    } catch (const fs::filesystem_error& e) {
        KEX_TRACE_ERROR("CCFFConverter::convertFromSLW_Refactor", e);
        return false;
    } catch (const std::filesystem::filesystem_error& e) {
        KEX_TRACE_ERROR("CCFFConverter::convertFromSLW_Refactor", e);
        return false;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CCFFConverter::convertFromSLW_Refactor", e);
        throw;
    }
}

bool CCFFConverter::zip()
{
    KEX_TRACE_START("CCFFConverter::zip");
    try {
        // Only the file name of the target is used: the archive is built in process2 under that
        // name.
        const fs::path target = KEXPath(writeDstPath);
        const fs::path data = KEXToolsGetWorkingPath() / "process1" / "data";
        const fs::path process2 = KEXPath(getProcess2Path());
        RecreateFolder(process2);
        const fs::path archive = process2 / target.filename();
        // Starts as an error, so the step throws unless an archive was created and filled.
        int r = platform::zip::kZipInternalError;
        if (!data.empty()) {
            platform::zip::ZipWriter writer;
            r = writer.Create(std::filesystem::path(archive.string()));
            if (r == platform::zip::kZipOk) {
                r = platform::zip::addFolderToZip(std::filesystem::path(data.string()), "", &writer, nullptr, false,
                                                  -1);
                // An archive whose close fails has no directory: it must not pass for a package.
                const int closeRc = writer.Close(nullptr);
                // The first error wins: a close error is reported only when adding succeeded.
                // Close is still called whenever Create succeeded.
                if (r == platform::zip::kZipOk) {
                    r = closeRc;
                }
            }
        }
        // Any nonzero code from Create, the add or Close is thrown with its number.
        if (r != 0) {
            throw std::runtime_error((boost::format("Zip() returns invalid %1%") % r).str());
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CCFFConverter::zip", e);
        throw;
    }
}

bool CCFFConverter::replaceCDATAElementName(const std::wstring& path)
{
    try {
        const std::filesystem::path file = WideToPath(path);
        std::string text;
        {
            // Binary mode keeps every byte apart from the markers that ReplaceCDATAMarkers
            // changes.
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                throw std::runtime_error((boost::format("readfile not found:%1%") % file.string()).str());
            }
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The input stream was closed at the end of the block above, before the file is reopened
        // for writing.
        text = ReplaceCDATAMarkers(std::move(text));
        // Test seam: a rewrite that cannot open its file.
        if (platform::fault::ShouldFail("cff-cdata-rewrite")) {
            throw std::runtime_error((boost::format("writefile not found:%1%") % file.string()).str());
        }
        // trunc overwrites the file in place with the rewritten text.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error((boost::format("writefile not found:%1%") % file.string()).str());
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed before the check, so a failure while flushing the buffer is seen.
        out.close();
        if (!out) {
            throw std::runtime_error((boost::format("write error:%1%") % file.string()).str());
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CCFFConverter::replaceCDATAElementName", e);
        return false;
    }
}

namespace {
std::unique_ptr<CBaseConverter> MakeCFFConverter()
{
    return std::make_unique<CCFFConverter>();
}
} // namespace

void KEXRegisterCFFConverter()
{
    // Registered under the lower-case extension; unzip itself accepts any case.
    KEXRegisterConverter(L".iwb", &MakeCFFConverter);
}
