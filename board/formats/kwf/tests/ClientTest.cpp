// .kwf packages loaded the way slwboard loads them: through the engine client with the program's services.
#include "KwfTestHarness.h"

#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/XmlFile.h"
#include "platform/gdi/Gdiplus.h"
#include "testsupport/KwfTestUtil.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>

namespace fs = std::filesystem;
using kwftest::ReadFile;
using kwftest::WriteFile;

namespace {

// The answers the password prompt gives, in turn, and the retry flags it was shown with.
struct Prompts {
    // Guards both vectors: SetUp and the tests take it before rewriting them, and Prompt takes it
    // before appending.
    std::mutex mutex;
    std::vector<std::string> answers; // "" cancels
    // Holds one entry per Prompt call, in call order, so its size is the number of prompts shown
    // and entry n tells whether prompt n was flagged as a retry.
    std::vector<bool> retries;
};
// Shared by the whole file because Prompt is a plain function pointer that ignores its context
// argument. SetUp empties it before each test.
Prompts g_prompts;

// The n-th call, counting from zero, records the request's retry flag and answers with answers[n].
// An empty answer, or a call past the end of the list, sets dialogResult to 2 and leaves the
// password unset. Otherwise it sets dialogResult to 1 and the password to the answer as wide text.
// It returns 1 on every call. With answers {"wrong", "secret"}, the first call sends "wrong", the
// second "secret", and a third would get 2.
unsigned char Prompt(void*, int, _PASSWORD_REQUEST* request)
{
    std::lock_guard lock(g_prompts.mutex);
    g_prompts.retries.push_back(request->retry);
    // This call's index, taken after the push, so the first call is 0.
    const size_t n = g_prompts.retries.size() - 1;
    if (n >= g_prompts.answers.size() || g_prompts.answers[n].empty()) {
        request->dialogResult = 2;
    } else {
        request->dialogResult = 1;
        request->password = Utf8ToWide(g_prompts.answers[n]);
    }
    return 1;
}

// An element with its attributes sorted by name and its children in order, as text.
std::wstring Canonical(const KEXTree& tree)
{
    std::wstring out;
    // Visits children in document order, so element order counts in the comparison. Element text
    // is never emitted, so only names, attributes and nesting are compared.
    for (const auto& [key, child] : tree) {
        // The current level's attributes are written by the caller in sorted form. Here they are
        // skipped so they do not show up as a child element.
        if (key == L"<xmlattr>") {
            continue;
        }
        out += L"<" + key;
        // A std::map orders the attributes by name, so trees that differ only in attribute order
        // give the same text.
        std::map<std::wstring, std::wstring> attributes;
        if (const auto a = child.get_child_optional(L"<xmlattr>")) {
            for (const auto& [name, value] : *a) {
                // Dropped on every element, not only the root, so neither tree can have these two
                // names compared anywhere.
                if (name == L"application" || name == L"os") {
                    continue;
                }
                attributes[name] = value.data();
            }
        }
        for (const auto& [name, value] : attributes) {
            out += L" " + name + L"=\"" + value + L"\"";
        }
        // Recurses into the child, so the result covers the whole subtree in one string.
        out += L">" + Canonical(child) + L"</" + key + L">";
    }
    return out;
}

std::wstring CanonicalText(const std::string& xml)
{
    // Both the engine's output and the expected XML go through the same harness parser, so any
    // parsing quirks apply to both sides alike.
    return Canonical(kwfharness::ParseSvg(xml));
}

// Loads the PNG through GDI+ and returns pixel (x, y) as ARGB. If the file cannot be loaded or the
// pixel read fails, it returns a fixed value instead, so the caller's EXPECT_EQ fails with a
// visible mismatch rather than crashing. Width and height are filled only when width is given, and
// height is then written without its own check.
Gdiplus::ARGB PixelOf(const fs::path& png, int x, int y, int* width = nullptr, int* height = nullptr)
{
    // The unique_ptr deletes the bitmap on every return path.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(PathToWide(png).c_str()));
    Gdiplus::Color c;
    if (!bitmap || bitmap->GetPixel(x, y, &c) != Gdiplus::Ok) {
        return 0x12345678;
    }
    if (width) {
        *width = static_cast<int>(bitmap->GetWidth());
        *height = static_cast<int>(bitmap->GetHeight());
    }
    return c.GetValue();
}

// Each test gets its own engine client, with the program services installed and Prompt as its
// password callback. TearDown deletes the working folder the client wrote into and releases the
// engine.
class KwfClient : public testing::Test {
  protected:
    void SetUp() override
    {
        // Installed before Initialize, so the client starts with the program's services in place.
        KEXInstallProgramServices();
        m_client.SetPasswordCallback(&Prompt);
        ASSERT_TRUE(m_client.Initialize(nullptr, nullptr, nullptr, 0));
        // Cleared after Initialize, so only prompts raised by the test body are recorded.
        std::lock_guard lock(g_prompts.mutex);
        g_prompts.answers.clear();
        g_prompts.retries.clear();
    }
    void TearDown() override
    {
        m_client.DeleteWorkingFolder();
        m_client.ReleaseEngine();
    }

    // Returns LoadFile's result code, which the tests expect to be 0 on success. kind is passed by
    // reference and then discarded.
    int Load(const fs::path& package)
    {
        int kind = 0;
        return m_client.LoadFile(PathToWide(package), 0, 0, kind);
    }
    fs::path Data() { return WideToPath(m_client.getDataPath()); }
    // Writes each file under m_root/src and runs zip from that folder, so entry names stay
    // relative, such as "page001.svg". options is inserted verbatim: "-P secret" encrypts and "-0"
    // stores without compression. -X leaves out extra file attributes. zip adds to an archive that
    // already exists under the same name, which is why callers remove an archive before reusing
    // its name. A failing shell command is an EXPECT failure, not an abort.
    std::string Zip(const std::vector<std::pair<std::string, std::string>>& files, const std::string& options,
                    const std::string& name)
    {
        std::vector<std::string> names;
        for (const auto& [file, content] : files) {
            WriteFile(m_root.path() / "src" / file, content);
            names.push_back(file);
        }
        const fs::path archive = m_root.path() / name;
        std::string command = "cd '" + (m_root.path() / "src").string() + "' && zip -q -X " + options + " '" +
                              archive.string() + "'";
        for (const auto& n : names) {
            command += " '" + n + "'";
        }
        EXPECT_EQ(kwftest::Shell(command), 0);
        return archive.string();
    }

    kwftest::TempFolder m_root;
    CKEXEngineClient m_client;
};

// In the converted output, image5, drawn directly on the surface, becomes the page's bg-image, and
// the path filled with pattern0 becomes an slw:image at 50,60 sized 200×100 pointing at photo.png.
// The circle made of four cubic curves becomes an ellipse with box 160,160,80,80, that is centre
// 200,200 and radius 40. The rotation 28.647901 of the rotated rectangle is atan2(0.479426,
// 0.877583) = 0.5 rad.
const char* const kNotesPage = R"SVG(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="1280pt" height="800pt" viewBox="0 0 1280 800" version="1.1">
<defs>
<image id="image5" width="640" height="480" xlink:href="images/cache_T3.png"/>
<image id="image6" width="200" height="100" xlink:href="photo.png"/>
<pattern id="pattern0" patternUnits="userSpaceOnUse" width="200" height="100" patternTransform="matrix(1,0,0,1,50,60)">
<use xlink:href="#image6"/>
</pattern>
<g id="grp1">
<path style="fill:none;stroke-width:2;stroke:rgb(0%,0%,100%);stroke-opacity:1;" d="M 0 0 L 10 10 "/>
</g>
</defs>
<g id="surface1">
<use xlink:href="#image5"/>
<path style=" stroke:none;fill-rule:nonzero;fill:rgb(100%,0%,0%);fill-opacity:1;" d="M 10 10 L 110 10 L 110 110 L 10 110 Z M 10 10 "/>
<path style="fill-rule:nonzero;fill:url(#pattern0);" d="M 50 60 L 250 60 L 250 160 L 50 160 Z"/>
<path style="fill:none;stroke-width:2.5;stroke:rgb(30%,0%,30%);stroke-opacity:0.040052;" d="M 0 0 L 40 0 L 40 30 L 0 30 Z" transform="matrix(0.877583,0.479426,-0.479426,0.877583,200,200)"/>
<path style="fill:none;stroke-width:4;stroke:rgb(0%,100%,0%);stroke-opacity:1;" d="M 1 1 L 2 1 L 2 2 L 1 2 Z"/>
<path style="fill:none;stroke-width:4;stroke:rgb(0%,100%,0%);stroke-opacity:1;" d="M 0 0 L 100 0 L 50 80 Z"/>
<path style="fill:none;stroke-width:2;stroke:rgb(0%,0%,0%);stroke-opacity:1;" d="M 40 0 C 40 22.09 22.09 40 0 40 C -22.09 40 -40 22.09 -40 0 C -40 -22.09 -22.09 -40 0 -40 C 22.09 -40 40 -22.09 40 0 Z" transform="matrix(1,0,0,1,200,200)"/>
<use xlink:href="#grp1" transform="matrix(0,1,-1,0,10,20)"/>
</g>
</svg>
)SVG";

// What the page converts to; the root's "application" and "os" depend on the machine and are not compared.
const char* const kNotesContent = R"XML(<?xml version="1.0" encoding="utf-8"?>
<slw version="1.0" xmlns:slw="http://www.w3.org/2001/XMLSchema-instance" file-type="slw-data" screen="1" width="1280" height="800">
<slw:page bg-color="#FFFFFFFF" bg-image="./images/bgImage_1.png">
<slw:rectangle x="10.000000" y="10.000000" width="100.000000" height="100.000000" stroke="#ffff0000" stroke-width="1" fill="#ffff0000" rectangle-type="square" transform="rotate(0.000000)" infinity="0"/>
<slw:image x="50.000000" y="60.000000" width="200.000000" height="100.000000" transform="rotate(0.000000)" infinity="0" image="./images/photo.png"/>
<slw:rectangle x="190.360258" y="207.752256" width="40.000024" height="30.000018" stroke="#ff00ff00" stroke-width="4.000000" fill="none" rectangle-type="rectangle" transform="rotate(28.647901)" infinity="0"/>
<slw:triangle x="0.000000" y="0.000000" width="100.000000" height="80.000000" stroke="#ff00ff00" stroke-width="4.000000" fill="none" triangle-type="lower" transform="rotate(0.000000)" infinity="0"/>
<slw:ellipse x="160.000000" y="160.000000" width="80.000000" height="80.000000" stroke="#ff000000" stroke-width="2.000000" fill="none" ellipse-type="circle" transform="rotate(0.000000)" infinity="0"/>
<slw:g transform="rotate(90.000000)">
<slw:polyline points="0.000000,20.000000,10.000000,30.000000" stroke="#ff0000ff" stroke-width="2.000000" transform="rotate(0.000000)" infinity="0"/>
</slw:g>
</slw:page>
</slw>
)XML";

} // namespace

TEST_F(KwfClient, TheNotesPageLoadsWithItsBackgroundAndPicture)
{
    // TinyPng followed by extra bytes gives a file that no re-encoding would reproduce, so the
    // byte comparison at the end shows photo.png was copied unchanged.
    const std::string photo = kwftest::TinyPng() + "photo bytes";
    const fs::path package =
        Zip({{"page001.svg", kNotesPage}, {"T3.png", kwftest::TinyPng()}, {"photo.png", photo}}, "", "notes.kwf");
    ASSERT_EQ(Load(package), 0);
    const std::string content = ReadFile(Data() / "content.xml");
    // rfind(…, 0) == 0 is a starts-with test on the declaration line.
    EXPECT_EQ(content.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    // Stops before the canonical comparison if any check so far has failed.
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(CanonicalText(content), CanonicalText(kNotesContent)) << content;
    int width = 0, height = 0;
    // Also reads the size: the background image must cover the whole 1280×800 page.
    EXPECT_EQ(PixelOf(Data() / "images" / "bgImage_1.png", 0, 0, &width, &height), 0xFFFF0000u);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 800);
    // (700, 600) lies outside image5's 640×480 area, so it is expected to be the opaque white of
    // bg-color.
    EXPECT_EQ(PixelOf(Data() / "images" / "bgImage_1.png", 700, 600), 0xFFFFFFFFu);
    EXPECT_EQ(ReadFile(Data() / "images" / "photo.png"), photo);
}

TEST_F(KwfClient, WrongAndMissingPasswordsBringThePromptBack)
{
    // A one-page package whose only item is a black path.
    const std::string page = kwfharness::Page("", kwfharness::Path("stroke:rgb(0%,0%,0%)", "M 0 0 L 5 5"));
    // The same checks run for an encrypted deflated entry and an encrypted stored ("-0") entry.
    for (const std::string options : {"-P secret", "-0 -P secret"}) {
        const fs::path locked = Zip({{"page1.svg", page}}, options, "locked.kwf");
        {
            std::lock_guard lock(g_prompts.mutex);
            // A wrong first answer and a right second one must give exactly two prompts, the
            // second flagged as a retry.
            g_prompts.answers = {"wrong", "secret"};
            g_prompts.retries.clear();
        }
        EXPECT_EQ(Load(locked), 0) << options;
        EXPECT_EQ(g_prompts.retries, (std::vector<bool>{false, true})) << options;
        EXPECT_TRUE(fs::exists(Data() / "content.xml"));
        {
            std::lock_guard lock(g_prompts.mutex);
            // An empty answer cancels the first prompt. Load then returns -8 and no second prompt
            // follows.
            g_prompts.answers = {""};
            g_prompts.retries.clear();
        }
        EXPECT_EQ(Load(locked), -8) << options;
        EXPECT_EQ(g_prompts.retries.size(), 1u);
        // Removed so the next iteration's zip builds a new archive instead of adding to this one.
        fs::remove(locked);
    }

    // A damaged package without a password and a file that is no zip fail without asking.
    const fs::path plain = Zip({{"page1.svg", page + std::string(4000, ' ')}}, "", "damaged.kwf");
    std::string bytes = ReadFile(plain);
    // After zip's 30-byte local header and the 9-byte name "page1.svg", the entry's data starts at
    // offset 39, so flipping bits of byte 60 damages the compressed page itself.
    bytes[60] = static_cast<char>(bytes[60] ^ 0x55);
    WriteFile(plain, bytes);
    WriteFile(m_root.path() / "text.kwf", "no archive");
    g_prompts.retries.clear();
    // Both loads return -2, and the empty prompt record shows that neither failure asked for a
    // password.
    EXPECT_EQ(Load(plain), -2);
    EXPECT_EQ(Load(m_root.path() / "text.kwf"), -2);
    EXPECT_TRUE(g_prompts.retries.empty());
}

TEST_F(KwfClient, APageDrawnByCairoLoadsWithTheShapesDrawn)
{
    const fs::path svg = m_root.path() / "drawn.svg";
    // Cairo's SVG surface sizes the page in points, matching the 1280×800 page the converter
    // expects.
    cairo_surface_t* surface = cairo_svg_surface_create(svg.c_str(), 1280, 800);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, 10, 20);
    cairo_line_to(cr, 300, 40);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 400, 100, 100, 100);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_set_line_width(cr, 2);
    // A full circle centred at 700,400 with radius 50, expected back as an ellipse box of
    // 650,350,100,100.
    cairo_arc(cr, 700, 400, 50, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
    cairo_t* pc = cairo_create(picture);
    cairo_set_source_rgb(pc, 1, 1, 0);
    cairo_paint(pc);
    cairo_destroy(pc);
    // A yellow 40×30 image set as the source at 100,500 and filled over exactly its own area,
    // which the SVG surface embeds as a picture.
    cairo_set_source_surface(cr, picture, 100, 500);
    cairo_rectangle(cr, 100, 500, 40, 30);
    cairo_fill(cr);
    cairo_surface_destroy(picture);
    cairo_destroy(cr);
    // Destroying the surface finishes it and writes drawn.svg, so the file must not be read before
    // this point.
    cairo_surface_destroy(surface);

    // Legacy packages carry their pictures as files beside the pages.
    const std::string page = std::regex_replace(ReadFile(svg), std::regex("data:image/png;base64,[^\"]*"), "pic.png");
    ASSERT_NE(page.find("pic.png"), std::string::npos);
    ASSERT_EQ(Load(Zip({{"page001.svg", page}, {"pic.png", kwftest::TinyPng()}}, "", "drawn.kwf")), 0);

    KEXTree content;
    ReadXmlFile(boost::filesystem::path((Data() / "content.xml").string()), content);
    std::vector<std::wstring> kinds;
    std::vector<std::wstring> boxes;
    // Walks the direct children of the first page only, skipping its attribute node.
    for (const auto& [name, item] : content.get_child(L"slw.slw:page")) {
        if (name == L"<xmlattr>") {
            continue;
        }
        kinds.push_back(name);
        const auto a = item.get_child(L"<xmlattr>");
        // For a polyline, x, y, width and height are absent, giving points followed by ",,,". For
        // the other shapes points is empty, giving "x,y,width,height".
        boxes.push_back(a.get(L"points", L"") + a.get(L"x", L"") + L"," + a.get(L"y", L"") + L"," +
                        a.get(L"width", L"") + L"," + a.get(L"height", L""));
    }
    // One item per drawing operation, in drawing order: stroke, filled rectangle, arc, then
    // picture.
    EXPECT_EQ(kinds, (std::vector<std::wstring>{L"slw:polyline", L"slw:rectangle", L"slw:ellipse", L"slw:image"}));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{
                         L"10.000000,20.000000,300.000000,40.000000,,,",
                         L"400.000000,100.000000,100.000000,100.000000",
                         L"650.000000,350.000000,100.000000,100.000000",
                         L"100.000000,500.000000,40.000000,30.000000",
                     }));
    EXPECT_EQ(ReadFile(Data() / "images" / "pic.png"), kwftest::TinyPng());
}
