// Picture, video, link and text box elements: shared picture files, picture paths from the document, the strings
// kept for other programs, and the text box's RTF with its font sizes scaled for the screen.
#include "board/document/SLWXmlUtil.h"
#include "board/document/tests/ObjectXmlTestUtil.h"
#include "platform/base/FaultInjection.h"
#include "platform/codec/Base64.h"

#include <vector>

using namespace objxmltest;
using Gdiplus::PointF;

namespace {

std::string ImageElement(const std::string& path, const std::string& box = R"(x="10" y="20" width="30" height="40")")
{
    return "<slw:image " + box + " image=\"" + path + "\"/>";
}

CSLWImage* Picture(int w, int h, float x = 0, float y = 0)
{
    CDIB dib;
    FillPicture(dib, w, h);
    auto* image = Shape<CSLWImage>({PointF(x, y), PointF(x + static_cast<float>(w), y + static_cast<float>(h))});
    EXPECT_TRUE(image->SetPicture(dib));
    return image;
}

size_t FilesIn(const fs::path& folder)
{
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += entry.is_regular_file() ? 1 : 0;
    return n;
}

std::string TextElement(const std::string& rtf, const std::string& background = R"( bg-color="#FFFFFFFF")")
{
    // The stored bytes end with their zero byte.
    const std::string text = Base64Encode(rtf.c_str(), rtf.size() + 1);
    return R"(<slw:text x="0" y="0" width="100" height="50")" + background + " text=\"" + text + "\"/>";
}

// The RTF a text box holds, without its zero byte.
std::string HeldRtf(const CSLWGraphic& g)
{
    std::string rtf = RtfOf(g);
    EXPECT_FALSE(rtf.empty());
    EXPECT_EQ(rtf.back(), '\0'); // the length counts the zero byte
    if (!rtf.empty())
        rtf.pop_back();
    return rtf;
}

// The bytes of the "text" attribute of a written text box, without their zero byte.
std::string WrittenRtf(const std::string& body)
{
    const size_t at = body.find(" text=\"");
    EXPECT_NE(at, std::string::npos);
    const size_t end = body.find('"', at + 7);
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(Base64Decode(std::string_view(body).substr(at + 7, end - at - 7), bytes));
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), 0);
    return std::string(bytes.begin(), bytes.end() - (bytes.empty() ? 0 : 1));
}

struct LayoutCalls {
    int calls = 0;
    int mode = -1;
    CSLWGraphic* object = nullptr;
    int answer = 1;
};

int Layout(void* user, CSLWGraphic* object, int mode)
{
    auto* calls = static_cast<LayoutCalls*>(user);
    ++calls->calls;
    calls->mode = mode;
    calls->object = object;
    return calls->answer;
}

const std::string kFontTable = R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}})";

} // namespace

// ---- Pictures ----

TEST(PictureXml, TwoElementsNamingOneFileShareOnePicture)
{
    Folder folder;
    WritePng(folder.data() / "images" / "image0000.png", 6, 4);
    WriteContentFile(folder, ImageElement(R"(.\images\image0000.png)") +
                                 ImageElement(R"(.\images\image0000.png)", R"(x="50" y="60" width="6" height="4")"));
    DocReader reader(folder);
    std::unique_ptr<CSLWGraphic> first, second;
    ASSERT_EQ(reader.Read(0, first), 0);
    // The second element does not read the file again.
    fs::remove(folder.data() / "images" / "image0000.png");
    ASSERT_EQ(reader.Read(1, second), 0);
    auto& a = static_cast<CSLWImage&>(*first);
    auto& b = static_cast<CSLWImage&>(*second);
    ASSERT_NE(a.m_pData, nullptr);
    EXPECT_EQ(a.m_pData, b.m_pData);
    EXPECT_EQ(a.m_pData->m_nRefCount, 2);
    EXPECT_EQ(a.m_pData->m_pDib->m_nWidth, 6);
    ASSERT_EQ(a.m_points.size(), 2u);
    EXPECT_FLOAT_EQ(a.m_points[1].X, 40);
    EXPECT_FLOAT_EQ(a.m_points[1].Y, 60);

    // Written again: one file, the same reference twice.
    Folder out;
    DocWriter writer(out);
    EXPECT_EQ(writer.Write(first.get()), 0);
    EXPECT_EQ(writer.Write(second.get()), 0);
    const std::string frame = "\n\t\t<slw:image transform=\"rotate(0.000000)\" infinity=\"0.000000\" ";
    EXPECT_EQ(writer.Body(), frame +
                                 R"(x="10.000000" y="20.000000" width="30.000000" height="40.000000" )"
                                 R"(image=".\images\image0000.png"/>)" +
                                 frame +
                                 R"(x="50.000000" y="60.000000" width="6.000000" height="4.000000" )"
                                 R"(image=".\images\image0000.png"/>)");
    EXPECT_EQ(FilesIn(out.data() / "images"), 1u);
    EXPECT_TRUE(fs::exists(out.data() / "images" / "image0000.png"));
}

TEST(PictureXml, MissingOrOutsidePicturesAreSkipped)
{
    Folder folder;
    WritePng(folder.data() / "images" / "ok.png", 3, 3);
    WritePng(folder.path() / "x.png", 3, 3);            // beside the data folder
    WritePng(folder.path() / "images" / "y.png", 3, 3); // a sibling images folder outside the data folder
    fs::create_symlink(folder.path() / "x.png", folder.data() / "images" / "link.png");
    const std::string outside = (folder.path() / "x.png").string();

    struct Case {
        std::string path;
        int result;
    };
    const std::vector<Case> cases = {
        {R"(.\images\ok.png)", 0},
        {"images/ok.png", 0},
        {R"(.\images\missing.png)", 2},
        {R"(..\x.png)", 2},
        {R"(.\images\..\..\x.png)", 2},
        {R"(..\images\y.png)", 2},
        {outside, 2},
        {R"(C:\x.png)", 2},
        {R"(\\server\share\x.png)", 2},
        {R"(.\images\link.png)", 2},
        {"", 2},
    };
    std::string page;
    for (const Case& c : cases)
        page += ImageElement(c.path);
    page += R"(<slw:line x1="0" y1="0" x2="5" y2="5" stroke-width="1" stroke="none"/>)";
    WriteContentFile(folder, page);
    DocReader reader(folder);
    ASSERT_EQ(reader.elements.size(), cases.size() + 1);
    // Read objects stay alive while the reader reads, as on a page: the reader's picture list refers to them.
    std::vector<std::unique_ptr<CSLWGraphic>> read(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(reader.Read(i, read[i]), cases[i].result);
        EXPECT_EQ(read[i] != nullptr, cases[i].result == 0);
    }
    // The rest of the page is still read.
    std::unique_ptr<CSLWGraphic> line;
    EXPECT_EQ(reader.Read(cases.size(), line), 0);
    EXPECT_NE(line, nullptr);

    std::unique_ptr<CSLWGraphic> g;
    EXPECT_EQ(ReadOne(R"(<slw:image x="0" y="0" width="5" height="5"/>)", g), 2);
    EXPECT_EQ(ReadOne(R"(<slw:image x="0" y="0" width="0" height="5" image=".\images\ok.png"/>)", g), 2);
}

TEST(PictureXml, PicturesLargerThanThePageAreShrunk)
{
    struct Case {
        int w, h;
        int expectedW, expectedH;
    };
    const Case cases[] = {{400, 100, 200, 50}, {100, 300, 50, 150}, {150, 90, 150, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Folder folder;
        WritePng(folder.data() / "images" / "p.png", c.w, c.h);
        WriteContentFile(folder, ImageElement(R"(.\images\p.png)"));
        DocReader reader(folder);
        std::unique_ptr<CSLWGraphic> g;
        ASSERT_EQ(reader.Read(0, g, nullptr, nullptr, 200, 150), 0);
        const CDIB& dib = *static_cast<CSLWImage&>(*g).m_pData->m_pDib;
        EXPECT_EQ(dib.m_nWidth, c.expectedW);
        EXPECT_EQ(dib.m_nHeight, c.expectedH);
    }
}

TEST(PictureXml, WrittenNamesContinueTheDocumentsCounter)
{
    Folder folder;
    DocWriter writer(folder);
    CString full, relative;
    for (int i = 0; i < 3; ++i) // pictures 0 to 2 went to backgrounds
        writer.xml.MakeImageFileName(full, relative);
    std::unique_ptr<CSLWImage> image(Picture(4, 2, 1, 2));
    EXPECT_EQ(writer.Write(image.get()), 0);
    EXPECT_EQ(writer.Body(), "\n\t\t"
                             R"x(<slw:image transform="rotate(0.000000)" infinity="0.000000" x="1.000000" )x"
                             R"(y="2.000000" width="4.000000" height="2.000000" image=".\images\image0003.png"/>)");
    ASSERT_EQ(writer.xml.m_imageFiles.GetSize(), 1);
    EXPECT_EQ(writer.xml.m_imageFiles[0].m_pData, image->m_pData);
    CDIB saved;
    int alpha = 0;
    ASSERT_TRUE(LoadImageFileToDib(PathToWide(folder.data() / "images" / "image0003.png").c_str(), saved, TRUE, 100,
                                   100, &alpha));
    EXPECT_EQ(saved.m_nWidth, 4);
    EXPECT_EQ(saved.m_nHeight, 2);
}

TEST(PictureXml, PictureWriteFailures)
{
    struct Case {
        const char* fault;
        int result;
    };
    const Case cases[] = {{"stream-write", XML_DISK_FULL}, {"atomic-commit", XML_WRITE_FAILED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Folder folder;
        DocWriter writer(folder);
        std::unique_ptr<CSLWImage> image(Picture(4, 2));
        {
            platform::fault::ScopedFault fault(c.fault);
            EXPECT_EQ(writer.Write(image.get()), c.result);
        }
        EXPECT_EQ(writer.Body(), "");
        EXPECT_EQ(writer.xml.m_imageFiles.GetSize(), 0);
        // The next picture takes the next name; the failed one stays unused.
        EXPECT_EQ(writer.Write(image.get()), 0);
        EXPECT_NE(writer.Body().find(R"(image=".\images\image0001.png")"), std::string::npos);
    }

    Folder folder;
    DocWriter writer(folder);
    std::unique_ptr<CSLWImage> empty(Shape<CSLWImage>({PointF(0, 0), PointF(5, 5)}));
    EXPECT_EQ(writer.Write(empty.get()), XML_WRITE_FAILED);
    std::unique_ptr<CSLWImage> image(Picture(4, 2));
    writer.xml.m_strMimeType = L"image/none";
    EXPECT_EQ(writer.Write(image.get()), XML_WRITE_FAILED);
    EXPECT_EQ(writer.Body(), "");
}

// ---- Videos and links ----

TEST(PlaceholderXml, VideoAndLinkStrings)
{
    const std::string box = R"(x="1" y="2" width="3" height="4")";
    std::unique_ptr<CSLWGraphic> g;
    EXPECT_EQ(ReadOne("<slw:video " + box + R"( text="t" image="i"/>)", g), 2);
    EXPECT_EQ(g, nullptr);

    // A video keeps all three strings and writes back only its link.
    ASSERT_EQ(ReadOne("<slw:video " + box + R"( link="movie.wmv" text="caption" image="still.png"/>)", g), 0);
    ASSERT_NE(g, nullptr);
    auto& video = static_cast<CSLWNonSupport&>(*g);
    EXPECT_EQ(video.m_nType, GRAPHIC_VIDEO);
    EXPECT_EQ(video.m_strLink, L"movie.wmv");
    EXPECT_EQ(video.m_strText, L"caption");
    EXPECT_EQ(video.m_strImage, L"still.png");
    {
        Folder folder;
        DocWriter writer(folder);
        EXPECT_EQ(writer.Write(g.get()), 0);
        EXPECT_EQ(writer.Body(), "\n\t\t"
                                 R"x(<slw:video transform="rotate(0.000000)" infinity="0.000000" x="1.000000" )x"
                                 R"(y="2.000000" width="3.000000" height="4.000000" link="movie.wmv"/>)");
    }

    // A link writes its fill and its text, even when empty, and its image only when there is one.
    ASSERT_EQ(ReadOne("<slw:link " + box + R"( link="..\..\secret" fill="#FF00FF00"/>)", g), 0);
    ASSERT_NE(g, nullptr);
    auto& link = static_cast<CSLWNonSupport&>(*g);
    EXPECT_EQ(link.m_nType, GRAPHIC_LINK);
    EXPECT_EQ(link.m_strLink, LR"(..\..\secret)"); // only kept, never opened
    EXPECT_EQ(link.m_clrFill, 0xFF00FF00u);
    EXPECT_EQ(link.m_clrStroke, 0xFF00FF00u);
    {
        Folder folder;
        DocWriter writer(folder);
        EXPECT_EQ(writer.Write(g.get()), 0);
        link.m_strImage = L"thumb.png";
        link.m_strText = L"see <this>";
        EXPECT_EQ(writer.Write(g.get()), 0);
        const std::string head =
            "\n\t\t"
            R"x(<slw:link transform="rotate(0.000000)" infinity="0.000000" x="1.000000" y="2.000000" )x"
            R"(width="3.000000" height="4.000000" link="..\..\secret" fill="#FF00FF00" text=")";
        EXPECT_EQ(writer.Body(), head + R"("/>)" + head + R"(see &lt;this>" image="thumb.png"/>)");
    }

    // A missing fill is no fault of a link: the result is that of the box.
    EXPECT_EQ(ReadOne("<slw:link " + box + R"( link="x"/>)", g), 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_clrFill, 0u);
}

// ---- Text boxes ----

TEST(TextXml, BackgroundAndRequiredText)
{
    std::unique_ptr<CSLWGraphic> g;
    // Without a background: none, with a correction; the outline colour stays.
    ASSERT_EQ(ReadOne(TextElement("plain", ""), g), 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_clrFill, 0u);
    EXPECT_EQ(g->m_clrStroke, 0xFF000000u);
    EXPECT_EQ(HeldRtf(*g), "plain");

    ASSERT_EQ(ReadOne(TextElement("plain", R"( bg-color="#FF112233")"), g), 0);
    EXPECT_EQ(g->m_clrFill, 0xFF112233u);
    EXPECT_EQ(g->m_clrStroke, 0xFF000000u); // a background is not the outline

    ASSERT_EQ(ReadOne(TextElement("plain", R"( bg-color="none")"), g), 0);
    EXPECT_EQ(g->m_clrFill, 0u);

    for (const char* text : {"", R"( text="***")", R"( text="")"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadOne(std::string(R"(<slw:text x="0" y="0" width="10" height="10")") + text + "/>", g), 2);
        EXPECT_EQ(g, nullptr);
    }

    // Bytes after the first zero byte are not text; bytes without one get it added.
    const char withZero[] = "ab\0cd";
    ASSERT_EQ(ReadOne(std::string(R"(<slw:text x="0" y="0" width="10" height="10" bg-color="none" text=")") +
                          Base64Encode(withZero, 5) + "\"/>",
                      g),
              0);
    EXPECT_EQ(HeldRtf(*g), "ab");
    ASSERT_EQ(ReadOne(std::string(R"(<slw:text x="0" y="0" width="10" height="10" bg-color="none" text=")") +
                          Base64Encode("xyz", 3) + "\"/>",
                      g),
              0);
    EXPECT_EQ(HeldRtf(*g), "xyz");
}

TEST(TextXml, LayoutThroughTheCallback)
{
    LayoutCalls calls;
    std::unique_ptr<CSLWGraphic> g;
    ASSERT_EQ(ReadOne(TextElement("hello"), g, Layout, &calls), 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(calls.calls, 1);
    EXPECT_EQ(calls.mode, 1); // on the canvas's window thread
    EXPECT_EQ(calls.object, g.get());

    // A box the canvas cannot lay out is left out.
    calls = LayoutCalls{};
    calls.answer = 0;
    EXPECT_EQ(ReadOne(TextElement("hello"), g, Layout, &calls), 2);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(calls.calls, 1);
}

TEST(TextXml, EmptyTextIsWrittenAsOneZeroByte)
{
    Folder folder;
    DocWriter writer(folder);
    std::unique_ptr<CSLWText> text(Shape<CSLWText>({PointF(0, 0), PointF(40, 20)}));
    text->m_clrFill = 0xFFFFFFFF;
    EXPECT_EQ(writer.Write(text.get()), 0);
    EXPECT_EQ(writer.Body(), "\n\t\t"
                             R"x(<slw:text transform="rotate(0.000000)" infinity="0.000000" x="0.000000" )x"
                             R"(y="0.000000" width="40.000000" height="20.000000" bg-color="#FFFFFFFF" text="AA=="/>)");
}

TEST(TextXml, FontSizesScaledForTheScreen)
{
    struct Case {
        int dpi;
        std::string document; // as stored
        std::string screen;   // as held in memory
        std::string written;  // as stored again
    };
    const std::string t = kFontTable;
    const std::vector<Case> cases = {
        {96, t + R"(\fs24 Hello\par})", t + R"(\fs18 Hello\par})", t + R"(\fs24 Hello\par})"},
        {120, t + R"(\fs24 Hello\par})", t + R"(\fs14 Hello\par})", t + R"(\fs24 Hello\par})"},
        {192, t + R"(\fs24 Hello\par})", t + R"(\fs9 Hello\par})", t + R"(\fs24 Hello\par})"},
        {192, t + R"(\fs16 a\fs18 b\par})", t + R"(\fs5 a\fs6 b\par})", t + R"(\fs16 a\fs18 b\par})"},
        {96, t + R"(\fs18 x\fs48\b y\par})", t + R"(\fs13 x\fs36\b y\par})", t + R"(\fs18 x\fs48\b y\par})"},
        // Sizes without digits, size 0 and the text before the font table stay as they are.
        {96, R"({\rtf1\fs24)" + t.substr(6) + R"(\fs0 a\fs b\fsx c\par})",
         R"({\rtf1\fs24)" + t.substr(6) + R"(\fs0 a\fs b\fsx c\par})",
         R"({\rtf1\fs24)" + t.substr(6) + R"(\fs0 a\fs b\fsx c\par})"},
        // Without a font table nothing is converted.
        {96, R"({\rtf1\fs24 plain})", R"({\rtf1\fs24 plain})", R"({\rtf1\fs24 plain})"},
        // A size with nothing after it that ends it stays as it is.
        {96, t + R"(\fs24})", t + R"(\fs24})", t + R"(\fs24})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " " + c.document);
        ScreenDpi dpi(c.dpi);
        std::unique_ptr<CSLWGraphic> g;
        ASSERT_EQ(ReadOne(TextElement(c.document), g), 0);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(HeldRtf(*g), c.screen);

        Folder folder;
        DocWriter writer(folder);
        const std::string before = RtfOf(*g);
        EXPECT_EQ(writer.Write(g.get()), 0);
        EXPECT_EQ(WrittenRtf(writer.Body()), c.written);
        EXPECT_EQ(RtfOf(*g), before); // writing leaves the object as it was
    }
}

TEST(TextXml, ScreenSizesToDocumentSizes)
{
    struct Case {
        int dpi;
        int screen;
        int document;
    };
    const Case cases[] = {
        {96, 18, 24},   {96, 13, 18},  {96, 12, 16},  {96, 108, 144}, // exact sizes of the table
        {96, 20, 28},                                                 // nearest size, 14 points
        {96, 14, 18},                                                 // a tie goes to the earlier size
        {96, 122, 144}, {96, 123, 40}, {96, 200, 40},                 // none near enough: 20 points
        {96, 1, 16},                                                  // 8 points is 11 away
        {120, 14, 24},  {120, 9, 16},  {120, 57, 96}, {192, 6, 18},
        {192, 5, 16},   {192, 1, 16},  {192, 9, 24},  {192, 54, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " " + std::to_string(c.screen));
        const std::string rtf = kFontTable + "\\fs" + std::to_string(c.screen) + " x";
        EXPECT_EQ(slwxml::RtfFontSizesToDocument(rtf, c.dpi), kFontTable + "\\fs" + std::to_string(c.document) + " x");
    }
    // The screen's resolution comes from its device context.
    for (int dpi : {96, 120, 192}) {
        ScreenDpi screen(dpi);
        EXPECT_EQ(slwxml::ScreenResolutionY(), dpi);
    }
}

TEST(TextXml, CharactersBetweenASizeAndItsDelimiterAreKept)
{
    // "\fs24}" followed later by a blank: the brace is not part of the size and must survive both ways.
    const std::string rtf = kFontTable + R"({\fs24}{\b bold}\par})";
    EXPECT_EQ(slwxml::RtfFontSizesToScreen(rtf, 96), kFontTable + R"({\fs18}{\b bold}\par})");
    EXPECT_EQ(slwxml::RtfFontSizesToDocument(kFontTable + R"({\fs18}{\b bold}\par})", 96), rtf);
    // Absurdly long sizes neither overflow nor stop the conversion.
    EXPECT_EQ(
        slwxml::RtfFontSizesToScreen(kFontTable + R"(\fs99999999999999999999 a\fs24 b)", 96).substr(kFontTable.size()),
        R"(\fs750000 a\fs18 b)");
}
