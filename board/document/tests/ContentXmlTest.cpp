/*
 * Tests the content-file layer on its own: the text forms of numbers, colours and element names,
 * base64 attributes, picture file names and paths, and whole content files that are written,
 * reopened or rejected. Files live in a private temporary folder per test or per case. Failures
 * are forced through named fault points that stay active as long as their ScopedFault object
 * lives.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/document/SLWContentXml.h"
#include "platform/base/FaultInjection.h"
#include "platform/base/PrivateDir.h"
#include "platform/base/StrConv.h"
#include "platform/base/testing/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Private temporary folder whose whole tree is removed when the object is destroyed; str() gives
// the path as a CString for the code under test.
class Folder {
public:
    Folder() : m_path(MakePrivateTempDir("docxml-")) {}
    ~Folder() { RemoveTreeNoFollow(m_path); }
    const fs::path& path() const { return m_path; }
    CString str() const { return CString(PathToWide(m_path)); }

private:
    fs::path m_path;
};

// Writes the text unchanged as data/content.xml, creating the data folder first.
void WriteContent(const Folder& f, const std::string& xml)
{
    fs::create_directories(f.path() / "data");
    std::ofstream(f.path() / "data" / "content.xml", std::ios::binary) << xml;
}

std::string Root(const std::string& attributes, const std::string& body = "<slw:page/>")
{
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><slw " + attributes + ">" + body + "</slw>";
}

// Root attributes that load with result 0, width 1920 and screen 2, as the first case of
// RootChecksOnLoad expects.
const std::string kGoodAttributes =
    "version=\"1.1\" xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" application=\"Slatewise Ver.5.20\" "
    "file-type=\"slw-data\" width=\"1920.000000\" height=\"1080.000000\" screen=\"2.000000\"";

}  // namespace

TEST(DocXmlNumbers, WrittenInTheSixDecimalForm)
{
    struct Case {
        float value;
        const wchar_t* text;
    };
    // Every value is expected with exactly six decimals, and with a minus sign only when negative.
    const Case cases[] = {{3, L"3.000000"},        {12.25f, L"12.250000"}, {-1.5f, L"-1.500000"},
                          {-0.25f, L"-0.250000"},  {0.1f, L"0.100000"},    {1920, L"1920.000000"},
                          {7, L"7.000000"},        {0, L"0.000000"},       {-32767, L"-32767.000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumberText(c.value), c.text) << c.value;
}

TEST(DocXmlNumbers, ReadGrammar)
{
    struct Case {
        const wchar_t* text;
        bool valid;
        float value;
    };
    // The table records the accepted forms as the checker has them: '.5' and '5.' are refused, yet
    // '-.5' passes; a lone '-' passes and reads as 0, and '1.2.3' passes and reads as 1.2.
    // Exponents, hex, trailing spaces and trailing signs are refused.
    const Case cases[] = {
        {L"-0.500000", true, -0.5f}, {L"+2", true, 2},         {L"1.5", true, 1.5f},
        {L"-.5", true, -0.5f},       {L"1.250000", true, 1.25f}, {L"1.5000009", true, 1.5f},
        {L"-1.500000", true, -1.5f}, {L"-", true, 0},          {L"1.2.3", true, 1.2f},
        {L".5", false, 0},           {L"5.", false, 0},        {L"1e5", false, 0},
        {L"", false, 0},             {L"1 ", false, 0},        {L"2-", false, 0},
        {L"0x10", false, 0},
    };
    for (const auto& c : cases) {
        const CString text(c.text);
        // ASSERT ends the loop on a wrong verdict, so ParseNumber is only reached for text the
        // checker accepts.
        ASSERT_EQ(CheckNumberText(text, false), c.valid) << text.GetString();
        if (c.valid) {
            EXPECT_FLOAT_EQ(ParseNumber(text), c.value) << text.GetString();
        }
    }
}

TEST(DocXmlColours, Grammar)
{
    struct Case {
        const wchar_t* text;
        BOOL ok;
        int none;
        Gdiplus::ARGB value;
    };
    // Accepted forms are 'none' in any case, giving none = 1 and value 0, and '#' with exactly
    // eight hex digits in either case, giving none = 0. Six digits, a missing '#', a non-hex
    // digit, a sign or empty text all fail.
    const Case cases[] = {
        {L"none", TRUE, 1, 0},           {L"NoNe", TRUE, 1, 0},       {L"#ff00ff00", TRUE, 0, 0xFF00FF00},
        {L"#FFFF0000", TRUE, 0, 0xFFFF0000}, {L"#FF00FF", FALSE, 0, 0}, {L"FF00FF00", FALSE, 0, 0},
        {L"#FF00FF0G", FALSE, 0, 0},     {L"#+F00FF00", FALSE, 0, 0}, {L"", FALSE, 0, 0},
    };
    for (const auto& c : cases) {
        // Both outputs start at values that no accepted case expects, so a successful parse is
        // seen to write each of them.
        int none = -1;
        Gdiplus::ARGB value = 0x12345678;
        ASSERT_EQ(ParseColorText(c.text, none, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(none, c.none);
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_EQ(FormatColorText(0), L"none");
    EXPECT_EQ(FormatColorText(0xFFFF0000), L"#FFFF0000");
}

TEST(DocXmlElements, NamesMatchInAnyCase)
{
    CSLWContentXml xml;
    ASSERT_EQ(xml.CreateDocument(), 0);
    struct Case {
        const wchar_t* name;
        int kind;
        int type;
    };
    // Kind is 1 for the root name, 2 for a page, 3 for an object and 0 for anything unknown,
    // including a name without its prefix, and case never matters. Type is the object type paired
    // with the name, and it is set to 0 for the root, a page and unknown names.
    const Case cases[] = {{L"slw", 1, 0},         {L"SLW:Page", 2, 0},    {L"SLW:POLYLINE", 3, 1},
                          {L"slw:ellipse", 3, 4}, {L"slw:rectangle", 3, 6}, {L"slw:g", 3, 12},
                          {L"slw:link", 3, 20},   {L"slw:circle", 0, 0},  {L"polyline", 0, 0}};
    for (const auto& c : cases) {
        IXMLDOMElement e(xml.GetDocument()->createElement(c.name));
        int type = -1;
        EXPECT_EQ(GetElementType(&e, type), c.kind) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    IXMLDOMElement e;
    // Creation runs the other way, and some types share one name: type 3 is written as an ellipse
    // and 5 as a rectangle, names that read back as 4 and 6. Type 9 and kind 4 have no element.
    EXPECT_TRUE(xml.CreateElement(e, XML_ELEMENT_OBJECT, 3));
    EXPECT_EQ(e.nodeName(), L"slw:ellipse");
    EXPECT_TRUE(xml.CreateElement(e, XML_ELEMENT_OBJECT, 5));
    EXPECT_EQ(e.nodeName(), L"slw:rectangle");
    EXPECT_FALSE(xml.CreateElement(e, XML_ELEMENT_OBJECT, 9));
    EXPECT_FALSE(xml.CreateElement(e, 4, 0));
}

TEST(DocXmlAttributes, Base64AndPictureNames)
{
    CSLWContentXml xml;
    ASSERT_EQ(xml.CreateDocument(), 0);
    IXMLDOMElement e(xml.GetDocument()->createElement(L"slw:text"));
    // Two bytes are above 0x7F, so the round trip is checked beyond ASCII.
    const BYTE bytes[] = {'{', '\\', 'r', 't', 'f', 0xC3, 0xA9};
    ASSERT_TRUE(xml.SetBase64Attribute(&e, bytes, sizeof bytes));
    int size = 0;
    // A null buffer asks only for the decoded size; a buffer smaller than that size, 4 of 7 bytes
    // here, fails.
    ASSERT_TRUE(xml.GetBase64Attribute(&e, nullptr, size));
    EXPECT_EQ(size, 7);
    BYTE small[4];
    int smallSize = 4;
    EXPECT_FALSE(xml.GetBase64Attribute(&e, small, smallSize));
    BYTE out[7];
    ASSERT_TRUE(xml.GetBase64Attribute(&e, out, size));
    EXPECT_EQ(0, memcmp(out, bytes, 7));
    // Overwriting the text attribute with characters outside base64 makes even the size query
    // fail.
    xml.SetAttribute(&e, L"text", L"@@not base64@@");
    EXPECT_FALSE(xml.GetBase64Attribute(&e, nullptr, size));

    xml.m_strDataFolder = L"/work/data";
    CString full, rel;
    // Each call takes the next number from a counter in the object. The relative name uses
    // backslashes under .\images, the full name uses the data folder with forward slashes, and the
    // number has four digits with leading zeros.
    xml.MakeImageFileName(full, rel);
    EXPECT_EQ(rel, L".\\images\\image0000.png");
    EXPECT_EQ(full, L"/work/data/images/image0000.png");
    xml.MakeImageFileName(full, rel);
    EXPECT_EQ(rel, L".\\images\\image0001.png");
}

TEST(DocXmlPaths, PictureReferencesStayInsideTheDataFolder)
{
    Folder f;
    CSLWContentXml xml;
    xml.m_strDataFolder = f.str();
    CString full;
    EXPECT_TRUE(xml.ResolveDataPath(L".\\images\\image0000.png", full));
    EXPECT_EQ(full, f.str() + L"/images/image0000.png");
    // Refused: a leading parent step, parent steps that climb out past images, an absolute path, a
    // drive letter, a share name and empty text.
    for (const wchar_t* bad : {L"..\\secret.png", L".\\images\\..\\..\\x.png", L"/etc/passwd", L"C:\\x.png",
                               L"\\\\host\\share\\x.png", L""})
        EXPECT_FALSE(xml.ResolveDataPath(bad, full)) << bad;
}

TEST(DocXmlFrame, SaveWritesRootAttributesAfterThePages)
{
    Folder f;
    // Runs once for each screen value; screen 1 writes version 1.0 and screen 2 writes version
    // 1.1. Opening with 1 and a picture type makes the images folder, and the reopen below passes
    // 0 and reads the file back.
    for (int screen : {1, 2}) {
        CSLWContentXml xml;
        ASSERT_EQ(xml.Open(L"doc.slw", f.str() + L"/work", f.str() + L"/work/data", 1, L"image/png", 1920, 1080,
                           screen),
                  0);
        EXPECT_TRUE(fs::is_directory(f.path() / "work" / "data" / "images"));
        IXMLDOMElement page;
        ASSERT_TRUE(xml.CreateElement(page, XML_ELEMENT_PAGE, 0));
        xml.AppendIndent(&page, 1);
        xml.AppendIndent(xml.GetRoot(), 1);
        xml.GetRoot()->appendChild(page);
        ASSERT_EQ(xml.Save(), 0);
        const std::string text = slwtest::ReadFile(f.path() / "work" / "data" / "content.xml");
        const std::string head = std::string("<?xml version='1.0' encoding='UTF-8' standalone='yes'?><slw version=\"") +
                                 (screen == 1 ? "1.0" : "1.1") +
                                 "\" xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" application=\"Slatewise "
                                 "Ver.5.20\" file-type=\"slw-data\" os=\"";
        // Only the start and the end of the file are compared, because the attributes between them
        // are not fixed text.
        EXPECT_EQ(text.substr(0, head.size()), head);
        const std::string tail = std::string("width=\"1920.000000\" height=\"1080.000000\" screen=\"") +
                                 (screen == 1 ? "1" : "2") + ".000000\">\n\t<slw:page>\n\t</slw:page>\n</slw>";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

        CSLWContentXml back;
        EXPECT_EQ(back.Open(L"doc.slw", f.str() + L"/work", f.str() + L"/work/data", 0, nullptr, 0, 0, 0), 0);
        EXPECT_EQ(back.m_fWidth, 1920);
        EXPECT_EQ(back.m_fScreen, screen);
        // The application name comes back in upper case.
        EXPECT_EQ(back.m_strApplication, L"SLATEWISE VER.5.20");
    }
}

TEST(DocXmlFrame, SaveFailuresKeepThePreviousContentFile)
{
    Folder f;
    const CString data = f.str() + L"/data";
    fs::create_directories(f.path() / "data");
    std::ofstream(f.path() / "data" / "content.xml") << "previous";

    CSLWContentXml xml;
    ASSERT_EQ(xml.Open(L"", f.str(), data, 1, L"image/png", 100, 100, 1), 0);
    {
        platform::fault::ScopedFault full("xml-save-disk-full");
        EXPECT_EQ(xml.Save(), XML_DISK_FULL);
    }
    EXPECT_EQ(slwtest::ReadFile(f.path() / "data" / "content.xml"), "previous");
    {
        CSLWContentXml other;
        {
            // The first Open fails inside the fault's scope, while the next one succeeds on the
            // same object, so a failed Open does not block a later one.
            platform::fault::ScopedFault dom("xml-dom");
            EXPECT_EQ(other.Open(L"", f.str(), data, 1, L"image/png", 100, 100, 1), XML_WRITE_FAILED);
        }
        ASSERT_EQ(other.Open(L"", f.str(), data, 1, L"image/png", 100, 100, 1), 0);
        platform::fault::ScopedFault dom("xml-dom");
        EXPECT_EQ(other.Save(), XML_WRITE_FAILED);
    }
    EXPECT_EQ(slwtest::ReadFile(f.path() / "data" / "content.xml"), "previous");
    EXPECT_EQ(xml.Open(L"", f.str(), data, 7, nullptr, 0, 0, 0), -2);

    fs::permissions(f.path() / "data", fs::perms::owner_read | fs::perms::owner_exec);
    CSLWContentXml readOnly;
    // Root ignores permission bits, so the -7 from a folder without write permission is only
    // checked for other users.
    if (::geteuid() != 0) {  // root writes anywhere
        ASSERT_EQ(readOnly.Open(L"", f.str(), data, 1, L"image/png", 100, 100, 1), -7);
    }
    // Write permission is restored so that the Folder destructor can remove the tree.
    fs::permissions(f.path() / "data", fs::perms::owner_all);
}

TEST(DocXmlFrame, RootChecksOnLoad)
{
    const std::string ns = "xmlns:slw=\"http://www.w3.org/2001/XMLSchema-instance\" ";
    const std::string app = "application=\"Slatewise Ver.5.20\" ";
    const std::string type = "file-type=\"slw-data\" ";
    const std::string size = "width=\"1920.000000\" height=\"1080.000000\" ";
    struct Case {
        std::string xml;
        int result;
        float width, screen;
    };
    // The application value matches regardless of case and of the version after it. File-type, a
    // known version and the expected namespace are required, and version 1.0 forces screen 1. A
    // missing screen or a width below 1 is repaired with result 1, while screen 3 becomes 2 with
    // result 0. A width of 40000, a non-number, an unknown first element, no page, another root
    // name, unfinished XML or an empty file each give -2.
    const Case cases[] = {
        {Root(kGoodAttributes), 0, 1920, 2},
        {Root("version=\"1.1\" " + ns + "application=\"slatewise ver.9.99\" " + type + size + "screen=\"2\""), 0, 1920,
         2},
        {Root("version=\"1.1\" " + ns + "application=\"Other 5.20\" " + type + size), -2, 0, 0},
        {Root("version=\"1.1\" " + ns + app + size), -2, 0, 0},
        {Root("version=\"1.2\" " + ns + app + type + size), -2, 0, 0},
        {Root("version=\"1.0\" " + ns + app + type + size + "screen=\"2\""), 0, 1920, 1},
        {Root("version=\"1.1\" " + ns + app + type + size), 1, 1920, 2},
        {Root("version=\"1.1\" " + ns + app + type + size + "screen=\"3\""), 0, 1920, 2},
        {Root("version=\"1.1\" " + ns + app + type + "width=\"0.5\" height=\"10\" screen=\"2\""), 1, 1, 2},
        {Root("version=\"1.1\" " + ns + app + type + "width=\"40000\" height=\"10\" screen=\"2\""), -2, 0, 0},
        {Root("version=\"1.1\" " + ns + app + type + "width=\"wide\" height=\"10\" screen=\"2\""), -2, 0, 0},
        {Root("version=\"1.1\" xmlns:slw=\"urn:other\" " + app + type + size), -2, 0, 0},
        {Root(kGoodAttributes, "<slw:other/><slw:polyline/>"), -2, 0, 0},
        {Root(kGoodAttributes, ""), -2, 0, 0},
        {"<?xml version='1.0'?><other " + kGoodAttributes + "><slw:page/></other>", -2, 0, 0},
        {"<slw " + kGoodAttributes + "><slw:page>", -2, 0, 0},
        {"", -2, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder so that no file carries over from the previous case.
        Folder f;
        WriteContent(f, c.xml);
        CSLWContentXml xml;
        EXPECT_EQ(xml.Open(L"", f.str(), f.str() + L"/data", 0, nullptr, 0, 0, 0), c.result) << c.xml;
        if (c.result >= 0) {
            EXPECT_FLOAT_EQ(xml.m_fWidth, c.width) << c.xml;
            EXPECT_FLOAT_EQ(xml.m_fScreen, c.screen) << c.xml;
            EXPECT_NE(xml.GetRoot(), nullptr);
        } else {
            EXPECT_EQ(xml.GetRoot(), nullptr);
        }
    }
    Folder empty;
    CSLWContentXml missing;
    EXPECT_EQ(missing.Open(L"", empty.str(), empty.str() + L"/data", 0, nullptr, 0, 0, 0), -2);
}
