/*
 * Reads and writes the document's content.xml through an XML DOM. Open either loads and checks an
 * existing file (mode 0) or makes the folders and a bare root to fill (mode 1). Pages and objects
 * build their elements through the attribute helpers, and Save writes the file. Numbers are spelt
 * with six truncated decimals and read back by matching parsers, and colours as #AARRGGBB or none.
 * Pictures can be encoded on helper threads; Save waits for them first and does not write the
 * content file when any of them failed.
 */
#include "board/document/SLWContentXml.h"

#include "board/services/DIB.h"
#include "board/services/ImageFiles.h"
#include "platform/base/SafePath.h"
#include "platform/base/StrConv.h"
#include "platform/base/Workers.h"
#include "platform/codec/Base64.h"


#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <sys/utsname.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row of the element table: the lower-case name, the element kind and the object type reported
// on read.
struct ElementName {
    const wchar_t* name;
    int kind;
    int readType;
};

// Names are compared in lower case; the types written map onto these (3 -> ellipse, 5 -> rectangle).
const ElementName kElements[] = {
    {L"slw", XML_ELEMENT_ROOT, 0},
    {L"slw:page", XML_ELEMENT_PAGE, 0},
    {L"slw:polyline", XML_ELEMENT_OBJECT, 1},
    {L"slw:line", XML_ELEMENT_OBJECT, 2},
    {L"slw:ellipse", XML_ELEMENT_OBJECT, 4},
    {L"slw:rectangle", XML_ELEMENT_OBJECT, 6},
    {L"slw:triangle", XML_ELEMENT_OBJECT, 7},
    {L"slw:image", XML_ELEMENT_OBJECT, 8},
    {L"slw:g", XML_ELEMENT_OBJECT, 12},
    {L"slw:text", XML_ELEMENT_OBJECT, 14},
    {L"slw:video", XML_ELEMENT_OBJECT, 19},
    {L"slw:link", XML_ELEMENT_OBJECT, 20},
};

// Types 3 and 5 share the ellipse and rectangle names, so they come back as 4 and 6; an unknown
// type gives nullptr, and CreateElement then returns FALSE.
const wchar_t* ObjectElementName(int type)
{
    switch (type) {
    case 1:
        return L"slw:polyline";
    case 2:
        return L"slw:line";
    case 3:
    case 4:
        return L"slw:ellipse";
    case 5:
    case 6:
        return L"slw:rectangle";
    case 7:
        return L"slw:triangle";
    case 8:
        return L"slw:image";
    case 12:
        return L"slw:g";
    case 14:
        return L"slw:text";
    case 19:
        return L"slw:video";
    case 20:
        return L"slw:link";
    default:
        return nullptr;
    }
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

} // namespace

// Any failure beats success; among failures the most negative wins, among successes the largest.
// Examples: (1,2) gives 2, (0,-3) gives -3, (-3,-2) gives -3, (-2,1) gives -2.
int CombineResults(int combined, int step)
{
    if (step < 0)
        return combined < 0 ? std::min(combined, step) : step;
    if (combined < 0)
        return combined;
    return std::max(combined, step);
}

namespace {

template <class Char>
void AppendNumber(std::basic_string<Char>& out, float value)
{
    if (!std::isfinite(value))
        value = 0.0f;
    // The integer part truncated toward zero; magnitudes are held within what the digits below can spell (no
    // coordinate comes near it). The fractional part of a float is exact, so the decimal places come out as
    // single precision has them, truncated.
    const float a = std::fabs(value);
    // Magnitudes of 9.0e18f or more print that integer part with zero decimals.
    unsigned long long magnitude = static_cast<unsigned long long>(9.0e18f);
    float frac = 0;
    if (a < 9.0e18f) {
        magnitude = static_cast<unsigned long long>(a);
        // Example: 2.5f gives magnitude 2 and frac 500000, so "2.500000"; -0.25f gives
        // "-0.250000".
        frac = (a - static_cast<float>(magnitude)) * 1000000.0f;
    }
    // Rounding in frac can reach a seventh digit; the clamp keeps it to six.
    unsigned digits = frac >= 999999.0f ? 999999u : static_cast<unsigned>(frac);
    Char buffer[40];
    Char* end = buffer + 40;
    Char* p = end;
    for (int i = 0; i < 6; ++i, digits /= 10)
        *--p = static_cast<Char>('0' + digits % 10);
    *--p = static_cast<Char>('.');
    do {
        *--p = static_cast<Char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = static_cast<Char>('-');
    out.append(p, end);
}

template <class Char>
bool ParseNumber(std::basic_string_view<Char> s, float& value)
{
    // Accepts an optional leading sign, digits and an interior dot. Decimals past the sixth are
    // dropped, not rounded; on failure value is left as it was.
    static constexpr double kPow10[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (s.empty())
        return false;
    // Point lists hold thousands of numbers: the decimal places are gathered as an integer and divided once.
    double whole = 0;
    unsigned fraction = 0;
    int dots = 0, taken = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const Char c = s[i];
        if (c >= '0' && c <= '9') {
            if (dots == 0) {
                whole = whole * 10 + (c - '0');
            } else if (dots == 1 && taken < 6) {
                fraction = fraction * 10 + static_cast<unsigned>(c - '0');
                ++taken;
            }
            continue;
        }
        if ((c == '+' || c == '-') && i == 0)
            continue;
        // A dot may not open or close the text, so "5." and ".5" are rejected.
        if (c == '.' && i != 0 && i + 1 != s.size()) {
            ++dots;
            continue;
        }
        return false;
    }
    // Example: "-12.345" gives whole 12 and fraction 345 with taken 3, so 12 + 345/1000, then
    // negated.
    const double v = whole + fraction / kPow10[taken];
    value = static_cast<float>(s[0] == '-' ? -v : v);
    return true;
}

inline size_t ParseBeforeComma(std::string_view s, float& value)
{
    static constexpr double kPow10[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // The common shape [sign] digits [. digits] is read here with the same arithmetic as ParseNumber; up to 15
    // digits the integer part is exact either way. Anything else is left to ParseNumber on the whole piece.
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    const char* p = begin;
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    const char* const digits = p;
    unsigned long long whole = 0;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10)
        whole = whole * 10 + static_cast<unsigned>(*p++ - '0');
    unsigned fraction = 0;
    int taken = 0;
    // No digits, or more than 15 integer digits, leaves the fast path.
    bool plain = p != digits && p - digits <= 15;
    if (plain && p != end && *p == '.') {
        const char* const first = ++p;
        for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
            if (taken < 6) {
                fraction = fraction * 10 + static_cast<unsigned>(*p - '0');
                ++taken;
            }
        }
        plain = p != first;
    }
    // Returns the characters consumed, up to but not including the comma; e.g. "3.5,7" reads 3.5
    // and returns 3.
    if (plain && (p == end || *p == ',')) {
        const double v = static_cast<double>(whole) + fraction / kPow10[taken];
        value = static_cast<float>(*begin == '-' ? -v : v);
        return static_cast<size_t>(p - begin);
    }
    // Otherwise the whole piece up to the next comma, or the end, goes to ParseNumber, and npos
    // tells the caller it is no number.
    const size_t comma = std::min(s.find(','), s.size());
    return ParseNumber(s.substr(0, comma), value) ? comma : std::string_view::npos;
}

}  // namespace

// The templates are instantiated for wide and narrow text; only narrow text has the comma-aware
// list reader.
void AppendNumberText(std::wstring& out, float value) { AppendNumber(out, value); }
void AppendNumberText(std::string& out, float value) { AppendNumber(out, value); }
bool ParseNumberText(std::wstring_view text, float& value) { return ParseNumber(text, value); }
bool ParseNumberText(std::string_view text, float& value) { return ParseNumber(text, value); }
size_t ParseNumberBeforeComma(std::string_view text, float& value) { return ParseBeforeComma(text, value); }

// Values are appended to out; runs of commas are skipped, so "1,,2" gives 1 and 2, while a leading
// comma fails. On false, the values read before the bad piece stay in out; an empty text gives
// true and adds nothing.
bool ParseNumberList(std::string_view text, std::vector<float>& out)
{
    size_t pos = 0;
    while (pos < text.size()) {
        float value = 0;
        const size_t length = ParseBeforeComma(text.substr(pos), value);
        if (length == std::string_view::npos)
            return false;
        out.push_back(value);
        pos += length;
        while (pos < text.size() && text[pos] == ',')
            ++pos;
    }
    return true;
}

CString FormatNumberText(float value)
{
    std::wstring out;
    AppendNumberText(out, value);
    return CString(std::move(out));
}

// Hexadecimal mode takes only 0-9 and a-f in either case, without sign; decimal mode applies
// ParseNumber's character rules.
bool CheckNumberText(const CString& text, bool hexadecimal)
{
    const std::wstring& s = text.Str();
    if (s.empty())
        return false;
    if (hexadecimal) {
        for (wchar_t c : s) {
            const wchar_t l = static_cast<wchar_t>(towlower(c));
            if (!IsDigit(l) && !(l >= L'a' && l <= L'f'))
                return false;
        }
        return true;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (IsDigit(c))
            continue;
        if ((c == L'+' || c == L'-') && i == 0)
            continue;
        if (c == L'.' && i != 0 && i + 1 != s.size())
            continue;
        return false;
    }
    return true;
}

// Text that is no number yields 0.
float ParseNumber(const CString& text)
{
    float value = 0;
    ParseNumberText(text.Str(), value);
    return value;
}

CString FormatColorText(Gdiplus::ARGB color)
{
    // Zero is written as none, and ParseColorText reads none back as 0, so the pair round-trips.
    if (color == 0)
        return CString(L"none");
    CString out;
    // %08X keeps leading zeros: 0x00FF0000 is written #00FF0000.
    out.Format(L"%c%08X", L'#', static_cast<unsigned>(color));
    return out;
}

BOOL ParseColorText(const CString& text, int& isNone, Gdiplus::ARGB& color)
{
    if (text.CompareNoCase(L"none") == 0) {
        isNone = 1;
        color = 0;
        return TRUE;
    }
    // Only # followed by exactly eight hex digits is accepted; on FALSE isNone and color are left
    // as they were.
    if (text.GetLength() != 9 || text[0] != L'#')
        return FALSE;
    const CString hex = text.Mid(1);
    if (!CheckNumberText(hex, true))
        return FALSE;
    // Eight hex digits fit in 32 bits, so the value always fits an ARGB.
    color = static_cast<Gdiplus::ARGB>(std::wcstoul(hex.GetString(), nullptr, 16));
    isNone = 0;
    return TRUE;
}

// Names are matched in lower case against the table; type is set only for object elements and
// stays 0 for the root, pages, unknown names and nodes that are not elements.
int GetElementType(IXMLDOMElement* element, int& type)
{
    type = 0;
    if (!element || element->IsNull() || element->nodeType() != MSXML2::NODE_ELEMENT)
        return XML_ELEMENT_NONE;
    CString name(element->nodeName());
    name.MakeLower();
    for (const auto& e : kElements) {
        if (name == e.name) {
            if (e.kind == XML_ELEMENT_OBJECT)
                type = e.readType;
            return e.kind;
        }
    }
    return XML_ELEMENT_NONE;
}

// The release string is read as major.minor.build; parts it lacks stay 0.
CString GetOSDescription()
{
    CString os(L"Linux");
    struct utsname u {};
    if (uname(&u) == 0) {
        int major = 0, minor = 0, build = 0;
        std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
        CString detail;
        detail.Format(L" %dbitOS Version:%d.%d(%d) %s", static_cast<int>(sizeof(void*) * 8), major, minor, build, L"");
        os += detail;
    }
    return os;
}

// Local time as year/month/day hours:minutes:seconds; empty when it cannot be converted or
// formatted.
CString GetCurrentDateTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return CString();
    wchar_t buf[128];
    const size_t n = std::wcsftime(buf, 128, L"%Y/%m/%d %H:%M:%S", &local);
    return n ? CString(buf) : CString();
}

// Pictures encoded by helper threads in the order they were queued; the results are kept in that order.
class PictureWriteQueue {
  public:
    // dib is only pointed to, so it must live until Finish returns.
    struct Job {
        CString path;
        CString mimeType;
        CDIB* dib;
        BOOL withAlpha;
    };

    // Helpers start at once and wait on m_wake; if creating one throws, those already made carry
    // on.
    explicit PictureWriteQueue(unsigned helpers)
    {
        try {
            for (unsigned i = 0; i < helpers; ++i)
                m_helpers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer helpers only take longer; Finish writes what nobody took.
        }
    }
    // Destruction waits for every queued picture and drops the result.
    ~PictureWriteQueue() { Finish(); }

    // The result slot starts as success and is filled when the job runs, so results stay in queue
    // order whichever thread runs the job.
    void Add(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            m_results.push_back(kSaveImageOk);
        }
        m_wake.notify_one();
    }

    // The caller writes what is still waiting, then waits for the helpers.
    int Finish()
    {
        // The calling thread drains the queue alongside the helpers, then sets m_closing so idle
        // helpers return. The first failure in queue order decides the result, disk full mapped
        // apart.
        while (RunNext()) {
        }
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
        m_helpers.clear();
        for (const int saved : m_results)
            if (saved != kSaveImageOk)
                return saved == kSaveImageDiskFull ? XML_DISK_FULL : XML_WRITE_FAILED;
        return 0;
    }

  private:
    // Claims the next job under the lock, encodes it unlocked so pictures are encoded side by
    // side, and stores the result under the lock again. The job is copied out because Add may grow
    // m_jobs meanwhile.
    bool RunNext()
    {
        std::unique_lock lock(m_mutex);
        if (m_next >= m_jobs.size())
            return false;
        const size_t index = m_next++;
        const Job job = m_jobs[index];
        lock.unlock();
        // A working file of the package: the package itself is flushed when it is written.
        const int saved = SaveDibAsImage(job.path.GetString(), job.mimeType.GetString(), *job.dib, job.withAlpha, FALSE);
        lock.lock();
        m_results[index] = saved;
        return true;
    }

    void Work()
    {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                // Wakes for a new job or for closing; a helper leaves only once closing is set and
                // every job is claimed. If another thread claims the job first, RunNext returns
                // false and the loop waits again.
                m_wake.wait(lock, [this] { return m_closing || m_next < m_jobs.size(); });
                if (m_next >= m_jobs.size())
                    return;
            }
            RunNext();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Job> m_jobs;
    std::vector<int> m_results;
    size_t m_next = 0;
    bool m_closing = false;
    std::vector<std::thread> m_helpers;
};

CSLWContentXml::CSLWContentXml() = default;

CSLWContentXml::~CSLWContentXml()
{
    FinishPictures();
    Release();
}

void CSLWContentXml::WritePicturesInParallel()
{
    // One helper fewer than the usable CPUs, at most seven, because the calling thread also writes
    // in Finish; with one usable CPU no queue is made and pictures are written at once.
    const unsigned helpers = std::min(UsableCpus(), 8u) - 1;
    if (helpers > 0 && !m_pictureWrites)
        m_pictureWrites = std::make_unique<PictureWriteQueue>(helpers);
}

int CSLWContentXml::WritePicture(const CString& fullPath, CDIB& dib, BOOL withAlpha)
{
    if (m_pictureWrites) {
        // A queued write reports 0 here; its failure comes out of FinishPictures, which Save
        // calls.
        m_pictureWrites->Add({fullPath, m_strMimeType, &dib, withAlpha});
        return 0;
    }
    // A working file of the package: the package itself is flushed when it is written.
    const int saved = SaveDibAsImage(fullPath.GetString(), m_strMimeType.GetString(), dib, withAlpha, FALSE);
    if (saved == kSaveImageDiskFull)
        return XML_DISK_FULL;
    return saved == kSaveImageOk ? 0 : XML_WRITE_FAILED;
}

int CSLWContentXml::FinishPictures()
{
    if (!m_pictureWrites)
        return 0;
    // The queue is dropped, so later pictures are written directly unless WritePicturesInParallel
    // is called again.
    const int result = m_pictureWrites->Finish();
    m_pictureWrites.reset();
    return result;
}

// Drops the root and the document; paths, header fields and the picture budget stay.
void CSLWContentXml::Release()
{
    m_root = IXMLDOMElement();
    m_pRoot = false;
    m_pDoc.reset();
}

// Copies the header fields and takes the same document, root and picture budget as source, so both
// read one tree; the image file list is emptied rather than copied.
void CSLWContentXml::ShareLoadedDocument(const CSLWContentXml& source)
{
    m_nMode = source.m_nMode;
    m_strDocumentPath = source.m_strDocumentPath;
    m_strWorkFolder = source.m_strWorkFolder;
    m_strDataFolder = source.m_strDataFolder;
    m_strVersion = source.m_strVersion;
    m_strXmlns = source.m_strXmlns;
    m_strApplication = source.m_strApplication;
    m_strFileType = source.m_strFileType;
    m_strOs = source.m_strOs;
    m_strDate = source.m_strDate;
    m_fWidth = source.m_fWidth;
    m_fHeight = source.m_fHeight;
    m_fScreen = source.m_fScreen;
    m_strMimeType = source.m_strMimeType;
    m_imageFiles.RemoveAll();
    m_pictureBudget = source.m_pictureBudget;
    m_pDoc = source.m_pDoc;
    m_pRoot = source.m_pRoot;
    m_root = source.m_root;
}

CString CSLWContentXml::GetContentPath() const
{
    return m_strDataFolder + L"/content.xml";
}

CString CSLWContentXml::GetImagesPath() const
{
    return m_strDataFolder + L"/images";
}

// Every Open gets a new picture budget; a mode other than 0 or 1 gives -2 and neither loads nor
// creates a document.
int CSLWContentXml::Open(const CString& documentPath, const CString& workFolder, const CString& dataFolder, int mode,
                         const wchar_t* mimeType, int width, int height, int screen)
{
    m_strDocumentPath = documentPath;
    m_strWorkFolder = workFolder;
    m_strDataFolder = dataFolder;
    m_pictureBudget = std::make_shared<CPictureBudget>();
    // A null MIME type is kept as empty text.
    m_strMimeType = mimeType ? mimeType : L"";
    m_nMode = mode;
    if (mode == 0)
        return Load();
    if (mode == 1)
        return BeginSave(width, height, screen);
    return -2;
}

int CSLWContentXml::BeginSave(int width, int height, int screen)
{
    // The work folder, the data folder and its images folder are made in that order; -7 when any
    // cannot be made or is not a directory.
    for (const CString& folder : {m_strWorkFolder, m_strDataFolder, GetImagesPath()}) {
        std::error_code ec;
        fs::create_directories(WideToPath(folder.Str()), ec);
        if (ec || !fs::is_directory(WideToPath(folder.Str())))
            return -7;
    }
    // Screen 0 or 1 writes version 1.0, anything above 1.1; Load turns 1.0 back into screen 1 and
    // 1.1 into screen 2.
    m_strVersion = screen <= 1 ? L"1.0" : L"1.1";
    m_strXmlns = kNamespace;
    m_strApplication = kApplication;
    m_strFileType = kFileType;
    m_strOs = GetOSDescription();
    m_strDate = GetCurrentDateTimeText();
    m_fWidth = static_cast<float>(width);
    m_fHeight = static_cast<float>(height);
    m_fScreen = static_cast<float>(screen);
    return CreateDocument() < 0 ? XML_WRITE_FAILED : 0;
}

int CSLWContentXml::CreateDocument()
{
    // Whatever was open is released first, so a failed build leaves neither document nor root.
    Release();
    m_pDoc = MSXML2::XmlDocument::Create();
    if (!m_pDoc)
        return -1;
    try {
        m_pDoc->appendChild(
            m_pDoc->createProcessingInstruction(L"xml", L"version='1.0' encoding='UTF-8' standalone='yes'"));
        // The root stays bare here; WriteRootAttributes sets its attributes only in Save, after
        // the pages are in.
        m_root = m_pDoc->appendChild(m_pDoc->createElement(L"slw"));
        m_pRoot = true;
    } catch (const MSXML2::CComError&) {
        Release();
        return -1;
    }
    return 0;
}

void CSLWContentXml::WriteRootAttributes()
{
    IXMLDOMElement* root = GetRoot();
    SetAttribute(root, L"version", m_strVersion);
    SetAttribute(root, L"xmlns:slw", m_strXmlns);
    SetAttribute(root, L"application", m_strApplication);
    SetAttribute(root, L"file-type", m_strFileType);
    SetAttribute(root, L"os", m_strOs);
    SetAttribute(root, L"date", m_strDate);
    SetFloatAttribute(root, L"width", m_fWidth);
    SetFloatAttribute(root, L"height", m_fHeight);
    SetFloatAttribute(root, L"screen", m_fScreen);
}

int CSLWContentXml::Save()
{
    // The content file names the pictures: it is written only over all of them.
    if (const int pictures = FinishPictures())
        return pictures;
    // Without a built root, or outside save mode, there is nothing to write and 0 is returned.
    if (!m_pRoot || m_nMode != 1)
        return 0;
    try {
        // A last newline child at depth 0, so the root's closing tag starts its own line.
        AppendIndent(GetRoot(), 0);
        WriteRootAttributes();
        // The content file lives in the engine's private working folder; the package made from it is what is
        // flushed to disk when it replaces the user's file.
        m_pDoc->save(WideToPath(GetContentPath().Str()), false);
    } catch (const MSXML2::CComError& e) {
        return e.Error() == MSXML2::kHResultDiskFull ? XML_DISK_FULL : XML_WRITE_FAILED;
    } catch (const std::exception&) {
        return XML_WRITE_FAILED;
    }
    return 0;
}

// -2 when the file does not load, -3 without an slw root, and -4 to -13 for the first required
// attribute missing, in the order version, xmlns, application, file-type, width, height. os and
// date are optional and read as empty, a missing screen as 0. Any failure releases the document.
int CSLWContentXml::ReadRootAttributes(const CString& contentPath)
{
    Release();
    m_pDoc = MSXML2::XmlDocument::Create();
    if (!m_pDoc)
        return -1;
    int result = 0;
    try {
        if (!m_pDoc->load(WideToPath(contentPath.Str()))) {
            result = -2;
        } else if (MSXML2::XmlNode root = m_pDoc->selectSingleNode(L"slw"); !root) {
            result = -3;
        } else {
            m_root = root;
            m_pRoot = true;
            IXMLDOMElement* r = GetRoot();
            if (!GetAttribute(r, L"version", m_strVersion))
                result = -4;
            else if (!GetAttribute(r, L"xmlns:slw", m_strXmlns))
                result = -6;
            else if (!GetAttribute(r, L"application", m_strApplication))
                result = -7;
            else if (!GetAttribute(r, L"file-type", m_strFileType))
                result = -8;
            else {
                if (!GetAttribute(r, L"os", m_strOs))
                    m_strOs.Empty();
                if (!GetAttribute(r, L"date", m_strDate))
                    m_strDate.Empty();
                if (!GetFloatAttribute(r, L"width", m_fWidth))
                    result = -11;
                else if (!GetFloatAttribute(r, L"height", m_fHeight))
                    result = -13;
                else if (!GetFloatAttribute(r, L"screen", m_fScreen))
                    m_fScreen = 0;
            }
        }
    } catch (const MSXML2::CComError&) {
        result = -2;
    }
    if (result < 0)
        Release();
    return result;
}

int CSLWContentXml::Load()
{
    std::error_code ec;
    // A missing or non-regular content file fails before any parsing.
    if (!fs::is_regular_file(WideToPath(GetContentPath().Str()), ec))
        return -2;
    // Every failure of ReadRootAttributes is folded into -2.
    if (ReadRootAttributes(GetContentPath()) < 0)
        return -2;

    // Upper-cased so the Find below ignores case; the application must begin with the name
    // searched for.
    m_strApplication.MakeUpper();
    const bool v10 = m_strVersion.CompareNoCase(L"1.0") == 0;
    const bool v11 = m_strVersion.CompareNoCase(L"1.1") == 0;
    if ((!v10 && !v11) || m_strXmlns.CompareNoCase(kNamespace) != 0 || m_strApplication.Find(L"SLATEWISE") != 0 ||
        m_strFileType.CompareNoCase(kFileType) != 0) {
        Release();
        return -2;
    }

    int result = 0;
    for (float* size : {&m_fWidth, &m_fHeight}) {
        // A size must be above 0 and at most 32767; one below 1 is raised to 1 and reported as
        // result 1. E.g. width 0.5 loads as 1 with result 1, width 0 fails with -2.
        if (*size <= 0 || *size > 32767) {
            Release();
            return -2;
        }
        if (*size < 1) {
            *size = 1;
            result = 1;
        }
    }
    // A 1.1 document with screen 0 or no screen attribute still loads, as screen 2, with result 1.
    if (v10) {
        m_fScreen = 1;
    } else {
        if (m_fScreen == 0)
            result = 1;
        m_fScreen = 2;
    }

    bool hasPage = false;
    try {
        // At least one page element must sit directly under the root; the loop stops at the first.
        const MSXML2::XmlNodeList children = m_root.childNodes();
        for (long i = 0; i < children.length() && !hasPage; ++i) {
            IXMLDOMElement child(children.item(i));
            int type = 0;
            hasPage = GetElementType(&child, type) == XML_ELEMENT_PAGE;
        }
    } catch (const MSXML2::CComError&) {
        hasPage = false;
    }
    if (!hasPage) {
        Release();
        return -2;
    }
    return result;
}

// The element is only created, not attached; the caller appends it. FALSE without a document or
// for an unknown kind or object type.
BOOL CSLWContentXml::CreateElement(IXMLDOMElement& element, int kind, int type)
{
    if (!m_pDoc)
        return FALSE;
    const wchar_t* name = nullptr;
    if (kind == XML_ELEMENT_ROOT)
        name = L"slw";
    else if (kind == XML_ELEMENT_PAGE)
        name = L"slw:page";
    else if (kind == XML_ELEMENT_OBJECT)
        name = ObjectElementName(type);
    if (!name)
        return FALSE;
    element = m_pDoc->createElement(name);
    return TRUE;
}

// Appends a newline and depth tabs as a text node; a negative depth counts as 0.
void CSLWContentXml::AppendIndent(IXMLDOMNode* node, int depth)
{
    if (!node || !m_pDoc)
        return;
    std::wstring text(L"\n");
    text.append(static_cast<size_t>(depth < 0 ? 0 : depth), L'\t');
    node->appendChild(m_pDoc->createTextNode(text));
}

BOOL CSLWContentXml::SetAttribute(IXMLDOMElement* element, const wchar_t* name, const CString& text)
{
    if (!element || !name)
        return FALSE;
    element->setAttribute(name, text.Str());
    return TRUE;
}

BOOL CSLWContentXml::GetAttribute(IXMLDOMElement* element, const wchar_t* name, CString& text)
{
    if (!element || !name)
        return FALSE;
    // A missing attribute returns FALSE and leaves text unchanged.
    std::optional<std::wstring> value = element->getAttribute(name);
    if (!value)
        return FALSE;
    text.Str() = std::move(*value);
    return TRUE;
}

BOOL CSLWContentXml::SetAttributeUtf8(IXMLDOMElement* element, const wchar_t* name, std::string_view text)
{
    if (!element || !name)
        return FALSE;
    element->setAttributeUtf8(name, text);
    return TRUE;
}

BOOL CSLWContentXml::GetAttributeUtf8(IXMLDOMElement* element, const wchar_t* name, std::string_view& text)
{
    if (!element || !name)
        return FALSE;
    // A missing attribute returns FALSE and leaves text unchanged.
    const std::optional<std::string_view> value = element->getAttributeUtf8(name);
    if (!value)
        return FALSE;
    text = *value;
    return TRUE;
}

BOOL CSLWContentXml::SetFloatAttribute(IXMLDOMElement* element, const wchar_t* name, float value)
{
    return SetAttribute(element, name, FormatNumberText(value));
}

BOOL CSLWContentXml::GetFloatAttribute(IXMLDOMElement* element, const wchar_t* name, float& value)
{
    CString text;
    // FALSE both for a missing attribute and for text that is no number; value is unchanged then.
    return GetAttribute(element, name, text) && ParseNumberText(text.Str(), value);
}

BOOL CSLWContentXml::SetColorAttribute(IXMLDOMElement* element, const wchar_t* name, Gdiplus::ARGB color)
{
    return SetAttribute(element, name, FormatColorText(color));
}

BOOL CSLWContentXml::GetColorAttribute(IXMLDOMElement* element, const wchar_t* name, int& isNone, Gdiplus::ARGB& color)
{
    CString text;
    if (!GetAttribute(element, name, text))
        return FALSE;
    return ParseColorText(text, isNone, color);
}

BOOL CSLWContentXml::SetBase64Attribute(IXMLDOMElement* element, const BYTE* data, int size)
{
    // The encoding always goes into the text attribute, with line breaks trimmed from both ends; a
    // size of 0 or below encodes nothing.
    CString text(Base64EncodeW(data, size > 0 ? static_cast<size_t>(size) : 0));
    text.Trim(L"\r\n");
    return SetAttribute(element, L"text", text);
}

// With a null buffer only the decoded size is returned in size; with a buffer, size must be at
// least that many bytes, or FALSE. Empty or invalid Base64 gives FALSE.
BOOL CSLWContentXml::GetBase64Attribute(IXMLDOMElement* element, BYTE* buffer, int& size)
{
    CString text;
    if (!GetAttribute(element, L"text", text))
        return FALSE;
    std::vector<unsigned char> bytes;
    if (!Base64Decode(std::wstring_view(text.Str()), bytes) || bytes.empty())
        return FALSE;
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return FALSE;
    const int decoded = static_cast<int>(bytes.size());
    if (buffer) {
        if (decoded > size)
            return FALSE;
        std::copy(bytes.begin(), bytes.end(), buffer);
    }
    size = decoded;
    return TRUE;
}

void CSLWContentXml::MakeImageFileName(CString& fullPath, CString& relativePath)
{
    // Names run image0000.png, image0001.png and so on from this reader's counter. The relative
    // path stored in the document uses backslashes, the full path on disk slashes.
    const int n = m_nImageCount++;
    CString name;
    name.Format(L"image%04d.png", n);
    fullPath = GetImagesPath() + L"/" + name;
    relativePath.Format(L".\\%s\\%s", L"images", name.GetString());
}

// Records which image data went under which relative path, so FindImageFile can look it up by the
// data pointer.
void CSLWContentXml::AddImageFile(const CString& relativePath, CSLWImageData* data, int alpha)
{
    CImageFileInfo info;
    info.m_pData = data;
    info.m_strPath = relativePath;
    info.m_bAlpha = alpha;
    m_imageFiles.Add(info);
}

// Linear search by pointer identity; empty text when the data was never added.
CString CSLWContentXml::FindImageFile(const CSLWImageData* data) const
{
    for (const CImageFileInfo& info : m_imageFiles)
        if (info.m_pData == data)
            return info.m_strPath;
    return CString();
}

// The relative path is joined onto the data folder through SafeJoin; FALSE, with fullPath
// unchanged, when SafeJoin refuses it.
BOOL CSLWContentXml::ResolveDataPath(const CString& relativePath, CString& fullPath) const
{
    fs::path out;
    if (!SafeJoin(WideToPath(m_strDataFolder.Str()), std::wstring_view(relativePath.Str()), out))
        return FALSE;
    fullPath = PathToWide(out);
    return TRUE;
}
