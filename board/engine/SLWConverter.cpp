/*
 * Moves native packages in and out of the engine's working folder. On load, unzip unpacks the
 * archive into process1 and checks for data/content.xml, and convertToSLW moves that data folder
 * to process2 unchanged. On save, convertFromSLW reads content.xml from the write source and
 * rebuilds its root, pages and elements in a new tree under process1/data, handing picture
 * references to copyImageFile along the way. zip then packs that folder into an archive in the
 * process2 path. Attribute values are moved out of the source tree rather than copied, so the tree
 * is spent after one conversion, and the converter is registered for the ".slw" extension.
 */
#include "board/engine/SLWConverter.h"

#include "board/document/SLWGroup.h"
#include "board/engine/KEXEngine.h"
#include "board/engine/KEXLog.h"
#include "board/engine/KEXPaths.h"
#include "board/engine/XmlFile.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/Workers.h"
#include "platform/zip/ZipFolder.h"

#include <boost/filesystem/operations.hpp>
#include <cwctype>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

const std::wstring kAttr = L"<xmlattr>";

// Stroke detail names that shapes and groups lose in the package; pictures and links keep theirs.
bool IsStrokeAttribute(const std::wstring& name)
{
    return name == L"stroke-dasharray" || name == L"stroke-linecap" || name == L"stroke-lineshape-start" ||
           name == L"stroke-lineshape-end" || name == L"stroke-linejoin";
}

// Copied as attributes only; pictures and links go through copyImageElement instead.
bool IsCopiedShape(const std::wstring& name)
{
    return name == L"slw:polyline" || name == L"slw:rectangle" || name == L"slw:ellipse" || name == L"slw:line" ||
           name == L"slw:triangle" || name == L"slw:text";
}

// Puts an attribute into a tree: an existing one keeps its place, a new one goes after the others. The value is
// moved in: point lists are long, and the source tree is read once.
void PutAttribute(KEXTree& tree, const std::wstring& name, std::wstring value)
{
    // find looks only at direct children, so only this element's own attribute node is found.
    auto attrs = tree.find(kAttr);
    KEXTree* node = nullptr;
    if (attrs == tree.not_found()) {
        node = &tree.push_back({kAttr, KEXTree()})->second;
    } else {
        // to_iterator converts find's ordered iterator into a sequence iterator over the same
        // node.
        node = &tree.to_iterator(attrs)->second;
    }
    for (auto& attr : *node) {
        if (attr.first == name) {
            // A repeated name replaces the value in its first place: x="1" then x="2" leaves a
            // single x="2".
            attr.second.data() = std::move(value);
            return;
        }
    }
    node->push_back({name, KEXTree()})->second.data() = std::move(value);
}

// A picture reference of the document as a name inside the data folder: ".\images\a.png" and
// "./images/a.png" lose their first two characters.
std::wstring PictureName(const std::wstring& value)
{
    if (!value.empty() && (value[0] == L'.' || value[0] == L'/')) {
        // A value of two characters or fewer, such as "./", becomes empty.
        return value.size() <= 2 ? std::wstring() : value.substr(2);
    }
    return value;
}

void RemoveIfExists(const fs::path& path)
{
    // symlink_status looks at a link itself, so a dangling link still counts as present.
    if (fs::exists(fs::symlink_status(path)) && !RemoveTreeNoFollow(std::filesystem::path(path.string()))) {
        throw fs::filesystem_error("cannot remove", path,
                                   boost::system::errc::make_error_code(boost::system::errc::io_error));
    }
}

// Comments and text are not elements: the copying rule has nothing to say about them.
bool IsElement(const std::wstring& key)
{
    return key != kAttr && key != L"<xmlcomment>" && key != L"<xmltext>";
}

} // namespace

CSLWConverter::CSLWConverter()
{
    KEX_TRACE("CSLWConverter created");
}

CSLWConverter::~CSLWConverter()
{
    KEX_TRACE("CSLWConverter deleted");
}

bool CSLWConverter::unzip()
{
    KEX_TRACE_START("CSLWConverter::unzip");
    try {
        // Cleared first so files from an earlier unpack cannot mix with this archive's.
        const fs::path p1 = KEXToolsGetWorkingPath() / "process1";
        RemoveIfExists(p1);
        fs::create_directories(p1);
        const fs::path source = KEXPath(readSrcPath);
        std::wstring extension = KEXWide(source.filename().extension());
        // Lowered so the extension check ignores case: "A.SLW" passes.
        for (wchar_t& c : extension) {
            c = static_cast<wchar_t>(std::towlower(c));
        }
        if (extension != L".slw") {
            throw std::runtime_error((boost::format("invalid file extension:%1%") % source.string()).str());
        }
        // The entries are unpacked on several threads: a document's pictures are separate entries.
        const int r = platform::zip::unzipToFolderInParallel(std::filesystem::path(source.string()),
                                                             std::filesystem::path(p1.string()), nullptr,
                                                             UsableCpus());
        // Any nonzero result is reported with its code.
        if (r != 0) {
            throw std::runtime_error((boost::format("Unzip() returns invalid %1%") % r).str());
        }
        // Only the content file is checked; the unpacked pictures are not.
        const fs::path content = p1 / "data" / "content.xml";
        if (!fs::is_regular_file(fs::symlink_status(content))) {
            throw std::runtime_error((boost::format("file not exists:%1%") % content.string()).str());
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::unzip", e);
        throw;
    }
}

bool CSLWConverter::convertToSLW()
{
    try {
        const fs::path working = KEXToolsGetWorkingPath();
        RemoveIfExists(working / "process2");
        // The unpacked data is already the converted document, and nothing reads process1 after a load: renamed,
        // not copied file by file.
        boost::system::error_code renamed;
        // On a rename error the folder is copied instead; a filesystem_error from any step ends in
        // false, while other exceptions propagate.
        fs::rename(working / "process1" / "data", working / "process2", renamed);
        if (renamed) {
            KEXRecursiveCopy(working / "process1" / "data", working / "process2");
        }
        return true;
    } catch (const fs::filesystem_error& e) {
        KEX_TRACE_ERROR("CSLWConverter::convertToSLW", e);
        return false;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::convertToSLW", e);
        throw;
    }
}

bool CSLWConverter::convertFromSLW()
{
    try {
        const fs::path d1 = KEXToolsGetWorkingPath() / "process1" / "data";
        // Cleared and recreated so the package holds only this save's files.
        RemoveIfExists(d1);
        fs::create_directories(d1);
        KEXTree source;
        ReadXmlFile(KEXPath(writeSrcPath) / "content.xml", source);
        // A missing "slw" root throws, and the exception is rethrown to the caller.
        KEXTree& src = source.get_child(KEXTree::path_type(L"slw", L'\0'));
        KEXTree dst;
        // A failed page is left out but the file is still written, and false is returned.
        const bool result = parserForElementSlw(src, dst);
        KEXTree document;
        // Subtrees are swapped into place rather than copied: a large document is copied once otherwise per level.
        document.push_back({L"slw", KEXTree()})->second.swap(dst);
        WriteXmlFile(d1 / "content.xml", document);
        return result;
    } catch (const fs::filesystem_error& e) {
        KEX_TRACE_ERROR("CSLWConverter::convertFromSLW", e);
        return false;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::convertFromSLW", e);
        throw;
    }
}

bool CSLWConverter::parserForElementSlw(KEXTree& src, KEXTree& dst)
{
    try {
        bool result = true;
        // Attribute values are moved out, so the source tree is spent; root children other than
        // attributes and pages are not copied.
        for (auto& child : src) {
            if (child.first == kAttr) {
                for (auto& attr : child.second) {
                    PutAttribute(dst, attr.first, std::move(attr.second.data()));
                }
            } else if (child.first == L"slw:page") {
                KEXTree page;
                if (parserForElementSlwPage(child.second, page)) {
                    dst.push_back({L"slw:page", KEXTree()})->second.swap(page);
                } else {
                    // A failed page is left out while the remaining pages still convert.
                    result = false;
                }
            }
        }
        return result;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::parserForElementSlw", e);
        return false;
    }
}

bool CSLWConverter::parserForElementSlwPage(KEXTree& src, KEXTree& dst)
{
    try {
        for (auto& child : src) {
            if (child.first == kAttr) {
                for (auto& attr : child.second) {
                    // Both background attributes are kept whatever copyImageFile returns.
                    if (attr.first == L"bg-image" || attr.first == L"bg-image2") {
                        copyImageFile(PictureName(attr.second.data()));
                    }
                    PutAttribute(dst, attr.first, std::move(attr.second.data()));
                }
            } else if (IsElement(child.first)) {
                // An element that cannot be copied fails its page: a package must not silently lose items.
                if (!convertElements(child.first, child.second, dst)) {
                    return false;
                }
            }
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::parserForElementSlwPage", e);
        return false;
    }
}

bool CSLWConverter::convertElements(const std::wstring& name, KEXTree& src, KEXTree& parent)
{
    KEXTree element;
    bool ok = true;
    if (name == L"slw:g") {
        // Groups deeper than the document model reads are left out of the package, as a load would skip them.
        if (m_groupDepth >= CSLWGroup::kMaxXmlNesting) {
            // True keeps the page: the deep group is dropped with its subtree, not failed.
            return true;
        }
        // m_groupDepth counts the groups open in the current recursion.
        ++m_groupDepth;
        ok = copyGroupElement(src, element);
        // copyGroupElement turns std exceptions into false, so the depth is restored on failure
        // too and sibling groups start at the same depth.
        --m_groupDepth;
    } else if (IsCopiedShape(name)) {
        ok = copyElement(src, element);
    } else if (name == L"slw:image" || name == L"slw:link") {
        // A link keeps its target, its text and its picture (when it has one) like a picture keeps its file.
        ok = copyImageElement(src, element);
    } else if (name == L"slw:video") {
        // Videos are left out of the package; their page still succeeds.
        return true;
    }
    // Any other element name falls through with ok set and is written with no attributes or
    // children.
    if (ok) {
        parent.push_back({name, KEXTree()})->second.swap(element);
    }
    return ok;
}

bool CSLWConverter::copyGroupElement(KEXTree& src, KEXTree& dst)
{
    try {
        for (auto& child : src) {
            if (child.first == kAttr) {
                for (auto& attr : child.second) {
                    // Groups lose the stroke detail names as shapes do; their other attributes are
                    // copied in order.
                    if (!IsStrokeAttribute(attr.first)) {
                        PutAttribute(dst, attr.first, std::move(attr.second.data()));
                    }
                }
            } else if (IsElement(child.first) && !convertElements(child.first, child.second, dst)) {
                // A member that fails fails its group, and so its page.
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::copyGroupElement", e);
        return false;
    }
}

bool CSLWConverter::copyElement(KEXTree& src, KEXTree& dst)
{
    try {
        KEXTree element;
        // Only the attribute node is taken: a shape's child elements and text are not copied.
        const auto attrs = src.find(kAttr);
        if (attrs != src.not_found()) {
            for (auto& attr : src.to_iterator(attrs)->second) {
                if (!IsStrokeAttribute(attr.first)) {
                    PutAttribute(element, attr.first, std::move(attr.second.data()));
                }
            }
        }
        // dst is swapped only after every attribute is in, so it is left as it was when a throw
        // ends the copy.
        dst.swap(element);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::copyElement", e);
        return false;
    }
}

bool CSLWConverter::copyImageElement(KEXTree& src, KEXTree& dst)
{
    try {
        KEXTree element;
        const auto attrs = src.find(kAttr);
        if (attrs != src.not_found()) {
            for (auto& attr : src.to_iterator(attrs)->second) {
                // An empty picture reference is kept without a file; a picture whose copy fails
                // fails the element and its page.
                if (attr.first == L"image" && !attr.second.data().empty() &&
                    !copyImageFile(PictureName(attr.second.data()))) {
                    return false;
                }
                // Every attribute, stroke detail included, is kept for pictures and links.
                PutAttribute(element, attr.first, std::move(attr.second.data()));
            }
        }
        dst.swap(element);
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::copyImageElement", e);
        return false;
    }
}

bool CSLWConverter::zip()
{
    try {
        const fs::path target = KEXPath(writeDstPath);
        const fs::path data = KEXToolsGetWorkingPath() / "process1" / "data";
        // process2 is cleared and recreated to hold only the new archive, which carries the
        // target's file name.
        const fs::path process2 = KEXPath(getProcess2Path());
        RemoveIfExists(process2);
        fs::create_directories(process2);
        const fs::path archive = process2 / target.filename();
        // Starts as an error, so a data path with no parent throws below.
        int r = platform::zip::kZipInternalError;
        // Paths are held in dynamic strings at every depth; only a folder without parent cannot be packed.
        if (!data.empty() && data.has_parent_path()) {
            platform::zip::ZipWriter writer;
            r = writer.Create(std::filesystem::path(archive.string()));
            if (r == platform::zip::kZipOk) {
                int counter = 0;
                r = platform::zip::addFolderToZip(std::filesystem::path(data.parent_path().string()), "data/", &writer,
                                                  &counter, true, -1);
                // An archive whose close fails has no directory: it must not pass for a package.
                const int closeRc = writer.Close(nullptr);
                // An add error takes priority; the close result is kept only when the folder was
                // added.
                if (r == platform::zip::kZipOk) {
                    r = closeRc;
                }
            }
        }
        // Any nonzero code throws, naming the code.
        if (r != 0) {
            throw std::runtime_error((boost::format("Zip() returns invalid %1%") % r).str());
        }
        return true;
    } catch (const std::exception& e) {
        KEX_TRACE_ERROR("CSLWConverter::zip", e);
        throw;
    }
}

namespace {
std::unique_ptr<CBaseConverter> MakeSLWConverter()
{
    return std::make_unique<CSLWConverter>();
}
} // namespace

void KEXRegisterNativeConverter()
{
    // Registers a function that makes a new converter on each call, under the extension unzip
    // checks.
    KEXRegisterConverter(L".slw", &MakeSLWConverter);
}
