/*
 * Tests global memory blocks and the process-wide clipboard. The cases cover lock counting, fixed,
 * empty and foreign handles, registered format identifiers, and the clipboard's rules for opening,
 * ownership and freeing. Blocks are made with BlockWith and read back with TextOf. The fixture
 * empties and closes the clipboard after each case, so no case sees another case's data.
 */
#include "platform/system/Clipboard.h"

#include "platform/system/GlobalMemory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

HGLOBAL BlockWith(const char* text)
{
    // The size includes the terminator, which TextOf drops again through GlobalSize - 1.
    const size_t n = std::strlen(text) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
    std::memcpy(GlobalLock(h), text, n);
    GlobalUnlock(h);
    return h;
}

std::string TextOf(HGLOBAL h)
{
    // An unknown or empty block locks to null and reads as an empty string; the unlock then
    // returns FALSE and changes nothing.
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string s = p ? std::string(p, GlobalSize(h) - 1) : std::string();
    GlobalUnlock(h);
    return s;
}

TEST(GlobalMemory, MoveableBlocksAreReachedByLocking)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 16u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // A moveable handle is not the address of its data.
    EXPECT_NE(static_cast<void*>(p), h);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], 0) << i;
    // A second lock returns the same address and raises the count to 2, which the three unlocks
    // below bring back down.
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    EXPECT_FALSE(GlobalUnlock(h)); // now unlocked
    EXPECT_FALSE(GlobalUnlock(h)); // not locked at all
    EXPECT_EQ(GlobalFree(h), nullptr);
    // Once freed, the handle is no longer in the table, so its size reads 0 and locking it fails.
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
}

TEST(GlobalMemory, FixedEmptyAndForeignHandles)
{
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 8);
    ASSERT_NE(fixed, nullptr);
    // A fixed block's handle is its data address.
    EXPECT_EQ(GlobalLock(fixed), fixed);
    EXPECT_EQ(GlobalFree(fixed), nullptr);

    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    // An empty moveable block exists but cannot be locked.
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);

    int notABlock = 0;
    // A pointer that is not in the table comes back unchanged and nothing is freed; null takes the
    // same path and so returns null.
    EXPECT_EQ(GlobalFree(&notABlock), &notABlock);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    // A request above the block size limit returns null instead of aborting.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, ~size_t{0}), nullptr);
}

TEST(ClipboardFormats, RegisteredNamesGetStableIdsWithoutRegardToCase)
{
    // Registered identifiers fall in 0xC000 through 0xFFFF; the same name in any case, ASCII or
    // not, gets the same identifier, and an empty or null name gets 0.
    const UINT object = RegisterClipboardFormatW(L"SLW300_OBJECT_DATA");
    EXPECT_GE(object, 0xC000u);
    EXPECT_LE(object, 0xFFFFu);
    EXPECT_EQ(RegisterClipboardFormatW(L"SLW300_OBJECT_DATA"), object);
    EXPECT_EQ(RegisterClipboardFormatW(L"slw300_object_data"), object);
    const UINT other = RegisterClipboardFormatW(L"Other format \u00C4");
    EXPECT_NE(other, object);
    EXPECT_GE(other, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(L"other FORMAT \u00E4"), other);
    EXPECT_EQ(RegisterClipboardFormatW(L""), 0u);
    EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
}

// The clipboard is one for the process: every case leaves it empty and closed.
class Clipboard : public testing::Test {
  protected:
    void TearDown() override
    {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    UINT m_format = RegisterClipboardFormatW(L"SLW300_OBJECT_DATA");
};

TEST_F(Clipboard, CopyAndPasteOfABlock)
{
    HGLOBAL block = BlockWith("record");
    // Setting data needs an open clipboard; the refused call does not consume the block, so the
    // same block is set again below.
    EXPECT_EQ(SetClipboardData(m_format, block), nullptr) << "needs an open clipboard";
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(m_format, block), block);
    // Setting null returns null and leaves the stored block in place, as the read below shows.
    EXPECT_EQ(SetClipboardData(m_format, nullptr), nullptr);
    EXPECT_TRUE(CloseClipboard());
    // The second close fails because the clipboard is no longer open.
    EXPECT_FALSE(CloseClipboard());

    // Availability can be asked without opening, while reading data needs the clipboard open.
    EXPECT_TRUE(IsClipboardFormatAvailable(m_format));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetClipboardData(m_format), nullptr) << "needs an open clipboard";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(m_format), block);
    EXPECT_EQ(TextOf(GetClipboardData(m_format)), "record");
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(m_format)) << "reading leaves the data in place";
}

TEST_F(Clipboard, TheClipboardFreesWhatItOwns)
{
    HGLOBAL first = BlockWith("first");
    HGLOBAL second = BlockWith("second");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(m_format, first);
    SetClipboardData(m_format, second);
    // Once set, a block belongs to the clipboard: replacing or emptying frees it, so the test
    // frees neither block itself.
    EXPECT_FALSE(platform::IsGlobalBlock(first)) << "replaced data is freed";
    EXPECT_TRUE(platform::IsGlobalBlock(second));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(platform::IsGlobalBlock(second));
    EXPECT_FALSE(IsClipboardFormatAvailable(m_format));
    CloseClipboard();
    EXPECT_FALSE(EmptyClipboard()) << "needs an open clipboard";
}

TEST_F(Clipboard, OtherHandlesGoToTheirReleaser)
{
    // The vector is static so that the captureless lambda can reach it; it is cleared because it
    // lives on across runs.
    static std::vector<HANDLE> released;
    released.clear();
    platform::SetClipboardDataReleaser(CF_BITMAP, [](HANDLE h) { released.push_back(h); });
    static int bitmap;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_BITMAP, &bitmap), &bitmap);
    // The releaser runs when the clipboard is emptied, not when data is set; it is reset at the
    // end so that later cases have none.
    EXPECT_TRUE(released.empty());
    EmptyClipboard();
    CloseClipboard();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], &bitmap);
    platform::SetClipboardDataReleaser(CF_BITMAP, nullptr);
}

TEST_F(Clipboard, OneThreadAtATimeAndTheOpenerOwnsAfterEmptying)
{
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    ASSERT_TRUE(OpenClipboard(window));
    // The holding thread may open the clipboard again, while other threads can neither open nor
    // close it as long as it is held.
    EXPECT_TRUE(OpenClipboard(window)) << "the holder may open again";
    BOOL openedElsewhere = TRUE;
    std::thread([&] { openedElsewhere = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(openedElsewhere);
    BOOL closedElsewhere = TRUE;
    std::thread([&] { closedElsewhere = CloseClipboard(); }).join();
    EXPECT_FALSE(closedElsewhere);
    EXPECT_TRUE(EmptyClipboard());
    // Emptying makes the opener's window the owner; opening with null and emptying in the second
    // thread leaves no owner.
    EXPECT_EQ(GetClipboardOwner(), window);
    EXPECT_TRUE(CloseClipboard());

    std::thread([&] { openedElsewhere = OpenClipboard(nullptr) && EmptyClipboard() && CloseClipboard(); }).join();
    EXPECT_TRUE(openedElsewhere);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

} // namespace
