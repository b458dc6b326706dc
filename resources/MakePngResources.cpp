// Writes every picture of the artwork table as <folder>/png/<id>.png.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "board/services/ImageFiles.h"
#include "platform/base/StrConv.h"
#include "platform/gdi/Gdiplus.h"
#include "resources/Artwork.h"

namespace {

// All pictures side by side on a mid-grey ground, pressed and disabled looks included, for reviewing the artwork.
bool WriteSheet(const std::filesystem::path& file, const CLSID& png, size_t first, size_t count)
{
    const auto& table = artwork::Table();
    const int columns = 12;
    const int cell = 120;
    // A count that reaches past the table is cut at the table's end.
    const size_t end = std::min(table.size(), first + count);
    // Rows round up: 30 pictures give (30 + 11) / 12 = 3 rows, and the last row holds six.
    const int rows = static_cast<int>((end - first + columns - 1) / columns);
    Gdiplus::Bitmap sheet(columns * cell, rows * cell, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&sheet);
    g.Clear(Gdiplus::Color(0xFFB4B4B4));
    for (size_t i = first; i < end; ++i) {
        const artwork::Entry& e = table[i];
        Gdiplus::Bitmap picture(e.width, e.height, PixelFormat32bppARGB);
        artwork::Draw(e, picture);
        // The picture 13 places after first lands in column 13 % 12 = 1 and row 13 / 12 = 1, at
        // (120, 120).
        const int x = static_cast<int>((i - first) % columns) * cell;
        const int y = static_cast<int>((i - first) / columns) * cell;
        // Each side is clipped to 116 on its own, so DrawImage stretches the picture: a 714 by 40
        // picture is drawn at 116 by 40.
        const int w = std::min(e.width, cell - 4);
        const int h = std::min(e.height, cell - 4);
        g.DrawImage(&picture, x + 2, y + 2, w, h);
    }
    return sheet.Save(Utf8ToWide(file.string()).c_str(), &png) == Gdiplus::Ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--sheet") {
        CLSID png;
        if (!GetEncoderClsid(L"image/png", &png))
            return 1;
        return WriteSheet(argv[2], png, std::stoul(argv[3]), std::stoul(argv[4])) ? 0 : 1;
    }
    // Exit codes are 2 for wrong arguments, 1 for any failure and 0 when every picture was
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resource folder>\n       %s --sheet <file.png> <first> <count>\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "png";
    std::error_code ec;
    // An existing folder is no error; ec is set only by a real failure.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    CLSID png;
    if (!GetEncoderClsid(L"image/png", &png)) {
        std::fprintf(stderr, "no PNG encoder\n");
        return 1;
    }
    // The first picture that fails ends the run, and the pictures already written stay in place.
    for (const artwork::Entry& entry : artwork::Table()) {
        Gdiplus::Bitmap bitmap(entry.width, entry.height, PixelFormat32bppARGB);
        artwork::Draw(entry, bitmap);
        const std::filesystem::path file = folder / (std::to_string(entry.id) + ".png");
        const std::filesystem::path temp = folder / (std::to_string(entry.id) + ".png.tmp");
        // Written beside its place and renamed over it, so a broken run leaves no half-written picture.
        if (bitmap.Save(Utf8ToWide(temp.string()).c_str(), &png) != Gdiplus::Ok) {
            std::fprintf(stderr, "cannot write %s\n", temp.c_str());
            // An error from the removal is not checked, so the failed write is what gets reported;
            // any earlier <id>.png is left untouched.
            std::filesystem::remove(temp, ec);
            return 1;
        }
        // rename replaces an existing <id>.png in one step.
        std::filesystem::rename(temp, file, ec);
        if (ec) {
            std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
