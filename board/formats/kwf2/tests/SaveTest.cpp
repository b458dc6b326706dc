// Saving documents as .kwf2 packages the way slwboard saves them, through the engine client: the package's
// entries and page files, the limits, pictures that must not be copied or must not overwrite each other, failed
// saves, and load-save-load round trips.
#include "Kwf2ClientFixture.h"
#include "Kwf2TestHarness.h"
#include "Kwf2WriteHarness.h"
#include "board/engine/KEXEngineClient.h"
#include "board/engine/KEXProgramServices.h"
#include "board/engine/XmlFile.h"
#include "platform/gdi/Gdiplus.h"
#include "testsupport/KwfTestUtil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using kwftest::ReadFile;
using kwftest::WriteFile;
using namespace kwf2write;

namespace {

// A native item as the round trips compare it: kind, box and colours without alpha.
struct Item {
    // The kind is the native element name, such as slw:polyline.
    std::wstring kind;
    double x = 0, y = 0, width = 0, height = 0;
    std::wstring stroke{};
    std::wstring fill{};
};

// A nine-character "#AARRGGBB" loses its first three characters, the "#" and the alpha. The rest
// is lowercased, so "#FF0000FF" becomes "0000ff". Other strings, such as "none" or an empty one,
// are only lowercased.
std::wstring WithoutAlpha(const std::wstring& colour)
{
    std::wstring out = colour.size() == 9 ? colour.substr(3) : colour;
    for (wchar_t& c : out) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return out;
}

// Polylines take their box from all their points, and lines from their two end points, both
// through pointsBoundingBox. Other kinds read x, y, width and height leniently. A missing
// attribute reads as an empty string, and a box key that was never set reads as 0 through
// operator[].
Item ItemOf(const std::wstring& kind, const KEXTree& tree)
{
    const KEXAttributeMap a = attributesToMap(tree);
    const auto get = [&](const wchar_t* key) {
        const auto it = a.find(key);
        return it == a.end() ? std::wstring() : it->second;
    };
    Item item{kind};
    KEXNumberMap box;
    if (kind == L"slw:polyline") {
        pointsBoundingBox(get(L"points"), box);
    } else if (kind == L"slw:line") {
        pointsBoundingBox(get(L"x1") + L"," + get(L"y1") + L"," + get(L"x2") + L"," + get(L"y2"), box);
    } else {
        for (const wchar_t* key : {L"x", L"y", L"width", L"height"}) {
            box[key] = KEXReadLenient(get(key));
        }
    }
    item.x = box[L"x"];
    item.y = box[L"y"];
    item.width = box[L"width"];
    item.height = box[L"height"];
    item.stroke = WithoutAlpha(get(L"stroke"));
    item.fill = WithoutAlpha(get(L"fill"));
    return item;
}

// The items of every page of a content.xml, groups opened in place.
void CollectItems(const KEXTree& node, std::vector<Item>& items)
{
    // Children are visited in document order, so items line up with their position on the page.
    for (const auto& [name, child] : node) {
        // The attribute node of a property tree is not an element.
        if (name == L"<xmlattr>") {
            continue;
        }
        // Groups are opened in place, so their members appear in the flat list where the group
        // stood.
        if (name == L"slw:g") {
            CollectItems(child, items);
        } else {
            items.push_back(ItemOf(name, child));
        }
    }
}

// Only slw:page children of the slw root count as pages, and each gives one list, even an empty
// one.
std::vector<std::vector<Item>> PagesOf(const fs::path& content)
{
    KEXTree tree;
    ReadXmlFile(boost::filesystem::path(content.string()), tree);
    std::vector<std::vector<Item>> pages;
    for (const auto& [name, page] : tree.get_child(L"slw")) {
        if (name == L"slw:page") {
            pages.emplace_back();
            CollectItems(page, pages.back());
        }
    }
    return pages;
}

// Entry names as a set, so order and duplicate names are not compared.
std::set<std::string> Entries(const fs::path& archive)
{
    std::set<std::string> names;
    for (const auto& e : kwftest::ListZip(archive)) {
        names.insert(e.name);
    }
    return names;
}

class Kwf2Save : public Kwf2ClientFixture {
  protected:
    // The folder holding the client's native document, content.xml and images.
    fs::path Data() { return WideToPath(m_client.getDataPath()); }
    // Puts the document into the client's data folder (replacing what was there) and saves it.
    int Save(const std::string& content, const fs::path& target,
             const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        // Clearing the folder first keeps files from an earlier load or save out of this save. The
        // images folder is recreated because the pictures are looked up under it.
        fs::remove_all(Data());
        fs::create_directories(Data() / "images");
        WriteFile(Data() / "content.xml", content);
        for (const auto& [name, bytes] : files) {
            WriteFile(Data() / name, bytes);
        }
        // Returns the client's status: 0 on success, and -5 in the failure cases below.
        return m_client.SaveFile(PathToWide(target), 0, 0);
    }
    // The kind reported by LoadFile is not checked.
    int Load(const fs::path& package)
    {
        int kind = 0;
        return m_client.LoadFile(PathToWide(package), 0, 0, kind);
    }
    // Every call writes the same temporary file and returns its bytes, so the result must be used
    // before the next call.
    std::string Png(std::uint32_t w, std::uint32_t h, std::uint32_t rgb)
    {
        const fs::path file = m_root.path() / "png.tmp";
        WritePng(file, w, h, rgb);
        return ReadFile(file);
    }
    // The page files of a package, by name.
    std::map<std::string, std::string> PageFiles(const fs::path& archive)
    {
        // Only entries with the .svg extension, which are the page files.
        std::map<std::string, std::string> pages;
        for (const std::string& name : Entries(archive)) {
            if (fs::path(name).extension() == ".svg") {
                pages[name] = kwftest::ReadZipEntry(archive, name);
            }
        }
        return pages;
    }
};

// Twenty-five pages are saved, but the package holds exactly twenty. Each page gets its svg, its
// background PNG and its bgInfoPage entry, and nothing is stored for pages 21 to 25.
TEST_F(Kwf2Save, APackageHoldsTwentyPagesWithBackgroundsAtItsRoot)
{
    const fs::path target = m_root.path() / "doc.kwf2";
    ASSERT_EQ(
        Save(Content(std::vector<std::string>(25, Rect(0, 0, 10, 10)), "width=\"1280\" height=\"720.6\""), target), 0);
    std::set<std::string> expected;
    char name[64];
    for (int i = 1; i <= 20; ++i) {
        std::snprintf(name, sizeof name, "page_%03d.svg", i);
        expected.insert(name);
        expected.insert(std::string(name) + "_BG_Image.png");
        std::snprintf(name, sizeof name, "bgInfoPage_%03d", i);
        expected.insert(name);
    }
    EXPECT_EQ(Entries(target), expected);
    for (const auto& e : kwftest::ListZip(target)) {
        // Bit 0 of the general-purpose flag is encryption and must be clear. Bits 1 and 2 must
        // both be set.
        EXPECT_EQ(e.method, 8) << e.name;       // deflate
        EXPECT_EQ(e.flag & 0x7, 0x6) << e.name; // level 1, not encrypted
    }
    // The background info of page 7 names BackgroundId 6 and ends with CRLF.
    EXPECT_EQ(kwftest::ReadZipEntry(target, "bgInfoPage_007"), "BackgroundId:6\r\n");
    // "unzip -z" prints the archive comment, which must contain this version text.
    const kwftest::RunResult comment = kwftest::RunProgram("/usr/bin/unzip", {"-z", target.string()}, m_root.path());
    EXPECT_NE(comment.output.find("version2.0_0.0"), std::string::npos) << comment.output;

    // The white background is painted at the unrounded size; the page says 721.
    WriteFile(m_root.path() / "bg.png", kwftest::ReadZipEntry(target, "page_003.svg_BG_Image.png"));
    // The background PNG is copied out of the package to a file so Gdiplus can read it.
    std::unique_ptr<Gdiplus::Bitmap> bg(Gdiplus::Bitmap::FromFile(PathToWide(m_root.path() / "bg.png").c_str()));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetWidth(), 1280u);
    EXPECT_EQ(bg->GetHeight(), 721u);
    Gdiplus::Color pixel;
    // The centre pixel must be opaque white as ARGB.
    bg->GetPixel(640, 360, &pixel);
    EXPECT_EQ(pixel.GetValue(), 0xFFFFFFFFu);

    // Each page file is the declaration and one line, its root attributes in their order.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    // A page file must start with the declaration and contain no further newline. Its root must
    // follow directly, with the namespaces, size, viewBox and version in this order, and the
    // background image must be its first child.
    for (const auto& [file, text] : PageFiles(target)) {
        ASSERT_EQ(text.rfind(declaration, 0), 0u) << file;
        EXPECT_EQ(text.find('\n', declaration.size()), std::string::npos) << file;
        EXPECT_EQ(text.find("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "width=\"1280pt\" height=\"721pt\" viewBox=\"0 0 1280 721\" version=\"1.2\"><image "
                            "id=\"background00001\""),
                  declaration.size())
            << text;
    }
}

// Page 1 gets 2300 strokes and keeps 2250 of them. Page 2 has one rotated group holding two rects,
// and the group must be flattened away.
TEST_F(Kwf2Save, PagesKeepTheFirst2250ShapesAndNoGroups)
{
    std::string strokes;
    for (int i = 0; i < 2300; ++i) {
        // Starting x cycles through 0 to 99, so neighbouring strokes differ.
        strokes += Stroke(std::to_string(i % 100) + ",1,5,5");
    }
    const std::string group =
        "<slw:g transform=\"rotate(90)\">" + Rect(0, 0, 100, 50) + Rect(100, 0, 100, 50) + "</slw:g>";
    const fs::path target = m_root.path() / "many.kwf2";
    ASSERT_EQ(Save(Content({strokes, group}), target), 0);
    const auto pages = PageFiles(target);
    const std::vector<Element> first = ElementsOf(kwf2harness::ParseSvg(pages.at("page_001.svg")).get_child(L"svg"));
    // 2251 elements: the background followed by 2250 shapes.
    ASSERT_EQ(first.size(), 2251u);
    // Index 0 is the background, so item ids are checked from 1, as item00001 up to item02250 in
    // order.
    for (size_t i = 1; i < first.size(); ++i) {
        wchar_t id[16];
        std::swprintf(id, 16, L"item%05zu", i);
        ASSERT_EQ(first[i][L"id"], id);
    }
    const std::vector<Element> second = ElementsOf(kwf2harness::ParseSvg(pages.at("page_002.svg")).get_child(L"svg"));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[1].name, L"rect");
    EXPECT_EQ(second[2].name, L"rect");
    // No g element survives; the group's members are written as plain rects.
    EXPECT_EQ(pages.at("page_002.svg").find("<g"), std::string::npos);
}

// Eight picture references are saved: 1.png, a.png twice under two spellings, two paths reaching
// secret.png outside the folder, a huge header-only PNG, a file that does not exist, and a
// zero-height PNG.
TEST_F(Kwf2Save, PicturesAreCopiedOnceEachAndNeverFromOutside)
{
    const std::string one = Png(4, 3, 0x112233);
    const std::string a = Png(5, 5, 0x445566);
    const std::string secret = Png(2, 2, 0x778899);
    WriteFile(m_root.path() / "secret.png", secret);
    // Header-only PNG files, one 65536 pixels square and one 7x0.
    WritePngHeader(m_root.path() / "huge.tmp", 65536, 65536);
    WritePngHeader(m_root.path() / "flat.tmp", 7, 0);
    const fs::path target = m_root.path() / "pictures.kwf2";
    ASSERT_EQ(Save(Content({Picture("./images/1.png") + Picture("./images/a.png") + Picture("images/a.png") +
                            Picture("../../secret.png") + Picture("images/../../../secret.png") +
                            Picture("images/huge.png") + Picture("images/gone.png") +
                            Picture("images/flat.png", "x=\"0\" y=\"0\" width=\"7\" height=\"3\"")}),
                   target,
                   {{"images/1.png", one},
                    {"images/a.png", a},
                    {"images/huge.png", ReadFile(m_root.path() / "huge.tmp")},
                    {"images/flat.png", ReadFile(m_root.path() / "flat.tmp")}}),
              0);
    // Only three pictures are stored. The second reference to a.png is stored as 2.png with the
    // same bytes rather than overwriting a.png. The outside, huge, missing and zero-height
    // pictures are left out.
    EXPECT_EQ(Entries(target), (std::set<std::string>{"page_001.svg", "page_001.svg_BG_Image.png", "bgInfoPage_001",
                                                      "1.png", "a.png", "2.png"}));
    EXPECT_EQ(kwftest::ReadZipEntry(target, "1.png"), one);
    EXPECT_EQ(kwftest::ReadZipEntry(target, "a.png"), a);
    EXPECT_EQ(kwftest::ReadZipEntry(target, "2.png"), a);
    const std::string page = kwftest::ReadZipEntry(target, "page_001.svg");
    const std::vector<Element> elements = ElementsOf(kwf2harness::ParseSvg(page).get_child(L"svg"));
    // The background plus the three kept pictures.
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[3][L"xlink:href"], L"2.png");
    // The page text must name none of the dropped pictures and must contain no inf or nan number
    // text.
    for (const char* word : {"inf", "nan", "secret", "huge", "flat"}) {
        EXPECT_EQ(page.find(word), std::string::npos) << word;
    }
}

// A save that fails must leave an existing package byte for byte as it was. When the target did
// not exist before, no file must be created.
TEST_F(Kwf2Save, AFailedSaveLeavesTheOldPackage)
{
    const fs::path target = m_root.path() / "old.kwf2";
    ASSERT_EQ(Save(Content({Rect(0, 0, 10, 10)}), target), 0);
    const std::string old = ReadFile(target);
    // A stroke width that is not a number makes the save fail.
    const std::string badStroke = "<slw:polyline points=\"0,0,5,5\" stroke=\"#ff0000ff\" stroke-width=\"wide\"/>";
    EXPECT_EQ(Save(Content({Rect(0, 0, 10, 10), badStroke}), target), -5);
    EXPECT_EQ(ReadFile(target), old);
    const fs::path fresh = m_root.path() / "fresh.kwf2";
    // Content declaring only a height also fails.
    EXPECT_EQ(Save(Content({Rect(0, 0, 10, 10)}, "height=\"720\""), fresh), -5);
    EXPECT_FALSE(fs::exists(fresh));
}

// Compares the items of a, scaled by factor, with those of b within tolerance, page by page and
// item by item. Page and item counts must match. The ASSERTs return only from this helper, so the
// calling test goes on.
void ExpectSamePages(const std::vector<std::vector<Item>>& a, const std::vector<std::vector<Item>>& b, double factor,
                     double tolerance, bool compareColours)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p) {
        ASSERT_EQ(a[p].size(), b[p].size()) << "page " << p;
        for (size_t i = 0; i < a[p].size(); ++i) {
            const Item& x = a[p][i];
            const Item& y = b[p][i];
            EXPECT_EQ(x.kind, y.kind) << "page " << p << " item " << i;
            EXPECT_NEAR(x.x * factor, y.x, tolerance) << "page " << p << " item " << i;
            EXPECT_NEAR(x.y * factor, y.y, tolerance) << "page " << p << " item " << i;
            EXPECT_NEAR(x.width * factor, y.width, tolerance) << "page " << p << " item " << i;
            EXPECT_NEAR(x.height * factor, y.height, tolerance) << "page " << p << " item " << i;
            if (compareColours) {
                EXPECT_EQ(x.stroke, y.stroke) << "page " << p << " item " << i;
                EXPECT_EQ(x.fill, y.fill) << "page " << p << " item " << i;
            }
        }
    }
}

// Builds a .kwf2 package from two page files, a photo and a background with the zip tool. The test
// loads it, saves it again through the client, and reloads it. Both loads must give the same boxes
// within 1 unit and the same colours.
TEST_F(Kwf2Save, AKwf2PackageSurvivesLoadSaveLoad)
{
    using kwf2harness::Page;
    const std::string first =
        Page("<image id=\"background00001\" x=\"0\" y=\"0\" width=\"1280\" height=\"720\" "
             "xlink:href=\"page_001.svg_BG_Image.png\" transform=\"matrix(1,0,0,1,0,0)\"/>"
             "<polyline id=\"item00001\" fill=\"rgb(100%,0%,0%)\" opacity=\"0.501961\" stroke=\"rgb(100%,0%,0%)\" "
             "stroke-width=\"3\" stroke-linecap=\"round\" stroke-linejoin=\"round\" points=\"10,20 30,40 50,25\" "
             "transform=\"matrix(1,0,0,1,0,0)\"/>"
             "<line id=\"item00002\" fill=\"rgb(0%,0%,100%)\" stroke=\"rgb(0%,0%,100%)\" stroke-width=\"2\" "
             "x1=\"100\" y1=\"100\" x2=\"300\" y2=\"150\" transform=\"matrix(1,0,0,1,0,0)\"/>"
             "<rect id=\"item00003\" fill=\"rgb(0%,100%,0%)\" fill-rule=\"nonzero\" stroke=\"rgb(0%,0%,0%)\" "
             "stroke-width=\"1\" x=\"400\" y=\"300\" width=\"80\" height=\"40\" transform=\"matrix(1,0,0,1,0,0)\"/>"
             "<image id=\"item00004\" x=\"-20\" y=\"-10\" width=\"40\" height=\"20\" xlink:href=\"photo.png\" "
             "transform=\"matrix(2,0,0,2,600,400)\"/>");
    const std::string second =
        Page("<ellipse id=\"item00001\" fill=\"none\" stroke=\"rgb(0%,0%,100%)\" stroke-width=\"4\" cx=\"200\" "
             "cy=\"150\" rx=\"50\" ry=\"30\" transform=\"matrix(1,0,0,1,0,0)\"/>"
             "<polygon id=\"item00002\" fill=\"none\" stroke=\"rgb(100%,0%,0%)\" stroke-width=\"2\" "
             "stroke-linejoin=\"round\" points=\"10,70 110,70 60,20\" transform=\"matrix(1,0,0,1,0,0)\"/>"
             "<rect id=\"item00003\" fill=\"none\" stroke=\"rgb(0%,0%,0%)\" stroke-width=\"1\" x=\"500\" y=\"300\" "
             "width=\"100\" height=\"50\" transform=\"matrix(0,1,-1,0,875,-225)\"/>");
    const fs::path src = m_root.path() / "fixture";
    WriteFile(src / "page_001.svg", first);
    WriteFile(src / "page_002.svg", second);
    WritePng(src / "photo.png", 40, 20, 0x336699);
    WritePng(src / "page_001.svg_BG_Image.png", 1280, 720, 0xffffff);
    const fs::path fixture = m_root.path() / "fixture.kwf2";
    kwftest::ZipWithTool(src, {"page_001.svg", "page_002.svg", "photo.png", "page_001.svg_BG_Image.png"}, fixture);

    // Page 1 has five elements, but the background is not a native item, so four items remain.
    ASSERT_EQ(Load(fixture), 0);
    const auto loaded = PagesOf(Data() / "content.xml");
    ASSERT_EQ(loaded.size(), 2u);
    ASSERT_EQ(loaded[0].size(), 4u);
    const fs::path saved = m_root.path() / "saved.kwf2";
    ASSERT_EQ(m_client.SaveFile(PathToWide(saved), 0, 0), 0);
    ASSERT_EQ(Load(saved), 0);
    const auto reloaded = PagesOf(Data() / "content.xml");
    ExpectSamePages(loaded, reloaded, 1.0, 1.0, true);
    // The photo reaches the native images folder unchanged after the round trip.
    EXPECT_EQ(ReadFile(Data() / "images" / "photo.png"), ReadFile(src / "photo.png"));
}

} // namespace

namespace {

// Consecutive polylines that continue each other (the next starts where the last ended, same colour) as one, and
// a shape drawn as a fill and a stroke of one outline (two items of one kind and box in a row) as one.
std::vector<Item> JoinedPieces(const std::vector<Item>& items, const std::vector<std::pair<double, double>>& starts,
                               const std::vector<std::pair<double, double>>& ends)
{
    // starts and ends must run parallel to items, one pair per item in the same order.
    std::vector<Item> out;
    for (size_t i = 0; i < items.size(); ++i) {
        // A polyline continues the previous output polyline when the strokes match and its start
        // equals the previous raw item's end within 1e-6. Items without points carry NaN, and any
        // comparison with NaN is false, so such items never continue anything.
        const bool continues = i > 0 && !out.empty() && items[i].kind == L"slw:polyline" &&
                               out.back().kind == L"slw:polyline" && items[i].stroke == out.back().stroke &&
                               std::fabs(starts[i].first - ends[i - 1].first) < 1e-6 &&
                               std::fabs(starts[i].second - ends[i - 1].second) < 1e-6;
        // A non-polyline of the same kind and exactly the same box as the last kept item is
        // dropped, so a fill and a stroke of one outline count once.
        const bool partner = !out.empty() && items[i].kind != L"slw:polyline" && items[i].kind == out.back().kind &&
                             items[i].x == out.back().x && items[i].y == out.back().y &&
                             items[i].width == out.back().width && items[i].height == out.back().height;
        if (partner) {
            continue;
        }
        if (!continues) {
            out.push_back(items[i]);
            continue;
        }
        // The two boxes are merged into their union. For (0,0,10,5) and (10,5,4,6), right is
        // max(10,14) = 14 and bottom is max(5,11) = 11, giving x=0, y=0, width 14 and height 11.
        Item& joined = out.back();
        const double right = std::max(joined.x + joined.width, items[i].x + items[i].width);
        const double bottom = std::max(joined.y + joined.height, items[i].y + items[i].height);
        joined.x = std::min(joined.x, items[i].x);
        joined.y = std::min(joined.y, items[i].y);
        joined.width = right - joined.x;
        joined.height = bottom - joined.y;
    }
    return out;
}

// The pages of a content.xml with split strokes joined.
std::vector<std::vector<Item>> JoinedPagesOf(const fs::path& content)
{
    // Same walk as PagesOf, but each page's items go through JoinedPieces.
    KEXTree tree;
    ReadXmlFile(boost::filesystem::path(content.string()), tree);
    std::vector<std::vector<Item>> pages;
    for (const auto& [name, page] : tree.get_child(L"slw")) {
        if (name != L"slw:page") {
            continue;
        }
        std::vector<Item> items;
        CollectItems(page, items);
        std::vector<std::pair<double, double>> starts, ends;
        // Walks the page in the same order as CollectItems, opening groups the same way, so each
        // start and end pair lands at its item's index.
        std::function<void(const KEXTree&)> ends_of = [&](const KEXTree& node) {
            for (const auto& [n, child] : node) {
                if (n == L"<xmlattr>") {
                    continue;
                }
                if (n == L"slw:g") {
                    ends_of(child);
                    continue;
                }
                const std::vector<std::wstring> p =
                    splitString(child.get<std::wstring>(L"<xmlattr>.points", L""), L",");
                // Fewer than two numbers give NaN, so the item never joins.
                if (p.size() >= 2) {
                    starts.emplace_back(KEXReadLenient(p[0]), KEXReadLenient(p[1]));
                    ends.emplace_back(KEXReadLenient(p[p.size() - 2]), KEXReadLenient(p.back()));
                } else {
                    starts.emplace_back(NAN, NAN);
                    ends.emplace_back(NAN, NAN);
                }
            }
        };
        ends_of(page);
        pages.push_back(JoinedPieces(items, starts, ends));
    }
    return pages;
}

// A legacy .kwf with three pages is loaded directly, and also after conversion to .kwf2 by
// kwfconv. The two results must match once split strokes are joined. The direct boxes are scaled
// by 1.35 and compared within 2 units, and colours are not compared.
TEST_F(Kwf2Save, KwfconvsPackagesShowTheLegacyPages)
{
    std::string longStroke = "M 100 100 ";
    for (int i = 1; i < 400; ++i) {
        // A 400-point stroke.
        longStroke += "L " + std::to_string(100 + i * 2) + " " + std::to_string(100 + (i % 7) * 3) + " ";
    }
    const std::vector<std::string> pages{
        kwftest::GoldenLegacyPage(),
        kwftest::CairoPage(
            {}, {kwftest::StrokePath(longStroke, "3", "0%,50%,0%"), kwftest::StrokePath("M 5 5 L 60 70 L 80 75 ", "2"),
                 kwftest::FillStrokePath("M 400 300 L 500 300 L 500 380 L 400 380 Z M 400 300 ", "rgb(0%,0%,100%)")}),
        kwftest::SimplePage(3)};
    const fs::path src = m_root.path() / "legacy";
    std::vector<std::string> names{"photo.png"};
    WriteFile(src / "photo.png", kwftest::TinyPng());
    for (size_t i = 0; i < pages.size(); ++i) {
        names.push_back("page00" + std::to_string(i + 1) + ".svg");
        WriteFile(src / names.back(), pages[i]);
    }
    const fs::path legacy = m_root.path() / "legacy.kwf";
    kwftest::ZipWithTool(src, names, legacy);
    const fs::path converted = m_root.path() / "converted.kwf2";
    // The runtime directory is passed in the environment of the kwfconv run.
    const kwftest::RunResult r = kwftest::RunKwfConvProgram({legacy.string(), converted.string()}, m_root.path(), "",
                                                            {"XDG_RUNTIME_DIR=" + m_runtime.string()});
    // The test requires kwfconv to exit with status 1; its output is printed when it does not.
    ASSERT_EQ(r.exitStatus, 1) << r.output;

    ASSERT_EQ(Load(legacy), 0);
    const auto direct = JoinedPagesOf(Data() / "content.xml");
    ASSERT_EQ(Load(converted), 0);
    const auto viaKwfconv = JoinedPagesOf(Data() / "content.xml");
    // Pages and item counts must agree after joining.
    ExpectSamePages(direct, viaKwfconv, 1.35, 2.0, false);
    // Split strokes were joined back.
    EXPECT_GT(PagesOf(Data() / "content.xml").at(1).size(), viaKwfconv.at(1).size());
}

} // namespace
