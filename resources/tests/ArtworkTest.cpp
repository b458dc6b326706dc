// The generated pictures: every id the panels load exists at its size and shows something.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "board/services/ImageFiles.h"
#include "platform/base/testing/TestFiles.h"
#include "platform/gdi/Gdiplus.h"
#include "platform/gdi/Resources.h"
#include "resources/Artwork.h"

namespace {

// The ids the panels, menus and dialogs load, as they name them.
std::set<int> NamedIds()
{
    std::set<int> ids;
    auto range = [&](int first, int last) {
        for (int id = first; id <= last; ++id)
            ids.insert(id);
    };
    // Tool box: backgrounds, grips, icons of both sizes, the disabled Capture.
    for (int id : {442, 443, 444, 445, 447, 449, 450, 451, 452, 454, 552, 553, 554, 555, 557, 559, 560, 561, 562,
                   564, 441, 448, 551, 558, 913, 920})
        ids.insert(id);
    range(345, 440);
    range(455, 550);
    // Tool-box menu and the canvas's edit menu (line widths: icon, pressed, disabled).
    for (int id : {260, 262, 962})
        ids.insert(id);
    range(772, 779);
    for (int id : {241, 243, 245, 247, 249, 251, 893, 894, 896, 897, 899, 900, 902, 903, 905, 906, 908, 909})
        ids.insert(id);
    // Pen settings and formatting panels.
    range(635, 724);
    for (int id : {446, 453, 556, 563})
        ids.insert(id);
    // Eraser, Other tools, quick tool bar, notifications, background choices, spotlight and shade.
    range(840, 853);
    range(565, 612);
    range(916, 919);
    for (int id : {914, 915, 921, 922})
        ids.insert(id);
    range(956, 961);
    range(263, 343);
    for (int id : {911, 912, 256, 963, 863, 865, 867, 968, 969})
        ids.insert(id);
    range(887, 890);
    range(869, 886);
    return ids;
}

TEST(ArtworkTest, EveryNamedIdIsInTheTableOnce)
{
    std::set<int> table;
    for (const artwork::Entry& e : artwork::Table())
        EXPECT_TRUE(table.insert(e.id).second) << "id " << e.id << " twice";
    for (int id : NamedIds())
        EXPECT_TRUE(table.count(id)) << "id " << id << " has no picture";
}

TEST(ArtworkTest, SizesThePanelsDependOn)
{
    const std::map<int, std::pair<int, int>> sizes = {
        {444, {714, 40}}, {561, {107, 552}}, {441, {6, 32}},   {558, {89, 7}},    {423, {64, 40}},
        {425, {85, 40}},  {533, {80, 50}},   {535, {107, 50}}, {405, {32, 20}},   {515, {40, 26}},
        {355, {32, 32}},  {465, {40, 40}},   {635, {287, 110}}, {680, {360, 138}}, {446, {188, 40}},
        {563, {107, 156}}, {840, {54, 142}}, {847, {66, 180}}, {841, {38, 38}},   {848, {48, 48}},
        {918, {423, 250}}, {919, {423, 321}}, {916, {439, 296}}, {917, {439, 380}}, {265, {228, 188}},
        {298, {50, 32}},  {274, {54, 54}},   {272, {32, 32}},  {336, {30, 30}},   {963, {230, 180}},
        {256, {80, 80}},  {863, {118, 48}},  {879, {48, 48}},  {968, {24, 24}},   {260, {40, 40}},
        {772, {32, 32}},  {776, {40, 40}},   {894, {32, 32}},
    };
    std::map<int, std::pair<int, int>> table;
    for (const artwork::Entry& e : artwork::Table())
        table[e.id] = {e.width, e.height};
    for (const auto& [id, size] : sizes)
        EXPECT_EQ(table[id], size) << "id " << id;
}

TEST(ArtworkTest, EveryPictureWasWrittenAtItsSizeWithDrawnPixels)
{
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
    for (const artwork::Entry& e : artwork::Table()) {
        SCOPED_TRACE("id " + std::to_string(e.id));
        Gdiplus::Bitmap* raw = nullptr;
        ASSERT_TRUE(LoadPngResource(e.id, &raw));
        std::unique_ptr<Gdiplus::Bitmap> bitmap(raw);
        ASSERT_EQ(static_cast<int>(bitmap->GetWidth()), e.width);
        ASSERT_EQ(static_cast<int>(bitmap->GetHeight()), e.height);
        Gdiplus::Rect all(0, 0, e.width, e.height);
        Gdiplus::BitmapData data;
        ASSERT_EQ(bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data), Gdiplus::Ok);
        std::set<uint32_t> colours;
        for (int y = 0; y < e.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
            for (int x = 0; x < e.width; ++x)
                if (row[x] >> 24)
                    colours.insert(row[x]);
        }
        bitmap->UnlockBits(&data);
        if (e.glyph == artwork::Glyph::Invisible) {
            // The pointer marks that catch the pointer unseen: one almost clear colour everywhere.
            ASSERT_EQ(colours.size(), 1u);
            EXPECT_EQ(*colours.begin() >> 24, static_cast<uint32_t>(e.param));
            continue;
        }
        // Not blank, and more than one flat colour: a glyph, a pattern or a plate with its edge.
        EXPECT_GE(colours.size(), 2u);
    }
}

TEST(ArtworkTest, MissingPictureIsReportedOnceWithItsFolder)
{
    slwtest::TempFolder folder;
    platform::gdi::SetResourceRoot(folder.path());
    Gdiplus::Bitmap* bitmap = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadPngResource(4242, &bitmap));
    EXPECT_FALSE(LoadPngResource(4242, &bitmap));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bitmap, nullptr);
    const std::string line = "Picture 4242 is missing from " + (folder.path() / "png").string() + "\n";
    EXPECT_EQ(said, line);
    platform::gdi::SetResourceRoot(SLW_RESOURCE_DIR);
}

}  // namespace
