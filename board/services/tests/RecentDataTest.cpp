/*
 * Tests the recent-file list CMgrRecentData, which keeps paths in Files and stores them through
 * CMgrSettingData as the REG_MULTI_SZ value RecentFile. The fixture writes and reads that raw
 * value through the SettingsTestBase helpers, so each test checks both the list in memory and the
 * exact stored bytes. The file also tests parsing of the debug switches and the file name on the
 * command line.
 */
#include "board/services/MgrCommandLineInfo.h"
#include "board/services/MgrRecentData.h"
#include "board/services/MgrSettingData.h"
#include "board/services/tests/SettingsTestEnv.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class RecentDataTest : public SettingsTestBase {
  protected:
    static void PutRecent(const std::vector<std::wstring>& entries, bool finalTerminator = true)
    {
        std::wstring multi;
        for (const auto& e : entries)
            multi += e + L'\0';
        if (finalTerminator)
            multi += L'\0';
        Put(SETTINGS_KEY, L"RecentFile", REG_MULTI_SZ, WideToUtf16LEBytes(multi));
    }
    static std::vector<std::wstring> Listed(const CMgrRecentData& r)
    {
        std::vector<std::wstring> out;
        for (const CString& f : r.Files)
            out.push_back(f.Str());
        return out;
    }
    // The stored list as written: every entry with its terminator, then one more.
    static std::vector<std::wstring> StoredList()
    {
        const auto v = Get(L"RecentFile");
        // "<absent>" makes a missing value compare unequal to any list, including an empty one.
        if (!v)
            return {L"<absent>"};
        EXPECT_EQ(v->first, static_cast<DWORD>(REG_MULTI_SZ));
        const std::wstring all = Utf16LEBytesToWide(v->second.data(), v->second.size());
        EXPECT_TRUE(all.size() >= 1 && all.back() == L'\0');
        std::vector<std::wstring> out;
        size_t pos = 0;
        // Walks the entries up to the first empty one. For "a\0b\0\0", it collects {a, b}, and pos
        // ends at 4, which is size minus 1.
        while (pos < all.size() && all[pos] != L'\0') {
            const size_t end = all.find(L'\0', pos);
            out.push_back(all.substr(pos, end - pos));
            pos = end + 1;
        }
        EXPECT_EQ(pos, all.size() - 1) << "one final terminator";
        return out;
    }

    CMgrSettingData m_settings;
    CMgrRecentData m_recent{&m_settings};
};

TEST_F(RecentDataTest, AddMovesAnEntryToTheFrontWithItsNewSpelling)
{
    ASSERT_TRUE(m_recent.Add(L"/docs/a.slw"));
    ASSERT_TRUE(m_recent.Add(L"/docs/B.slw"));
    ASSERT_TRUE(m_recent.Add(L"/docs/c.slw"));
    // Matching ignores case. The old entry is removed and the new spelling goes to the front, both
    // in memory and in the store.
    ASSERT_TRUE(m_recent.Add(L"/DOCS/b.SLW"));
    const std::vector<std::wstring> expected{L"/DOCS/b.SLW", L"/docs/c.slw", L"/docs/a.slw"};
    EXPECT_EQ(Listed(m_recent), expected);
    EXPECT_EQ(StoredList(), expected);
}

TEST_F(RecentDataTest, ListKeepsTenButALongerStoredListLoadsWhole)
{
    // Eleven adds through the list cap of ten drop the oldest, /docs/0.slw.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(m_recent.Add(L"/docs/" + std::to_wstring(i) + L".slw"));
    EXPECT_EQ(m_recent.Files.GetSize(), 10);
    EXPECT_EQ(m_recent.GetAt(0), L"/docs/10.slw");
    EXPECT_EQ(m_recent.GetAt(9), L"/docs/1.slw");
    EXPECT_EQ(m_recent.GetAt(10), L"");
    EXPECT_EQ(m_recent.GetAt(-1), L"");
    EXPECT_EQ(StoredList().size(), 10u);

    std::vector<std::wstring> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(L"/old/" + std::to_wstring(i));
    // Loading keeps all 12 stored entries. The next Add makes 13 and drops only the last one,
    // /old/11, so the list does not shrink back to ten.
    PutRecent(twelve);
    CMgrRecentData loaded(&m_settings);
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(Listed(loaded), twelve);
    ASSERT_TRUE(loaded.Add(L"/new"));
    EXPECT_EQ(loaded.Files.GetSize(), 12) << "thirteen less one";
    EXPECT_EQ(loaded.GetAt(0), L"/new");
    EXPECT_EQ(loaded.GetAt(11), L"/old/10");
}

TEST_F(RecentDataTest, PathsOf260CharactersAreRefusedAndNothingIsWritten)
{
    // 259 characters are accepted and 260 are refused.
    const std::wstring ok = L"/" + std::wstring(258, L'p');
    const std::wstring tooLong = L"/" + std::wstring(259, L'p');
    EXPECT_FALSE(m_recent.Add(tooLong));
    EXPECT_FALSE(m_recent.Add(L""));
    EXPECT_FALSE(m_recent.Remove(L""));
    // The refused calls, including Remove of an empty path, write no stored value at all.
    EXPECT_EQ(StoredList(), std::vector<std::wstring>{L"<absent>"});
    EXPECT_TRUE(m_recent.Add(ok));
    EXPECT_EQ(StoredList(), std::vector<std::wstring>{ok});
}

TEST_F(RecentDataTest, RemoveRewritesTheListEvenWhenNothingMatches)
{
    EXPECT_TRUE(m_recent.Remove(L"/not/there"));
    // Two bytes are exactly one UTF-16 terminator.
    EXPECT_EQ(Get(L"RecentFile")->second.size(), 2u) << "an empty list is a single terminator";

    ASSERT_TRUE(m_recent.Add(L"/docs/only.slw"));
    EXPECT_TRUE(m_recent.Remove(L"/DOCS/ONLY.slw"));
    EXPECT_TRUE(m_recent.Files.IsEmpty());
    EXPECT_EQ(Get(L"RecentFile")->second.size(), 2u);

    CMgrRecentData loaded(&m_settings);
    // Load replaces the in-memory entries rather than adding to them.
    loaded.Files.Add(L"stale");
    EXPECT_TRUE(loaded.Load());
    EXPECT_TRUE(loaded.Files.IsEmpty());
}

TEST_F(RecentDataTest, LoadSkipsOverlongEntriesAndStopsAtAnEmptyOne)
{
    CMgrRecentData r(&m_settings);
    r.Files.Add(L"kept");
    EXPECT_FALSE(r.Load()) << "no stored list";
    EXPECT_EQ(Listed(r), std::vector<std::wstring>{L"kept"});

    // The 260-character entry is skipped, and the empty entry ends the list, so /after-the-end is
    // never read.
    PutRecent({L"/a", std::wstring(260, L'x'), L"/b", L"", L"/after-the-end"});
    ASSERT_TRUE(r.Load());
    EXPECT_EQ(Listed(r), (std::vector<std::wstring>{L"/a", L"/b"}));

    // A list missing its final terminator is still read up to the end of the value.
    PutRecent({L"/a", L"/unterminated"}, false);
    ASSERT_TRUE(r.Load());
    EXPECT_EQ(Listed(r), (std::vector<std::wstring>{L"/a", L"/unterminated"}));

    CStringArray appended;
    appended.Add(L"first");
    ASSERT_TRUE(m_settings.LoadRecentFiles(&appended));
    // One entry was already there and two are stored: 1 + 2 = 3.
    EXPECT_EQ(appended.GetSize(), 3) << "the settings append without clearing";
    EXPECT_FALSE(m_settings.LoadRecentFiles(nullptr));
}

TEST_F(RecentDataTest, WithoutARegistryTheListLivesInMemoryOnly)
{
    // With the registry object removed, Add still updates memory but nothing reaches the store,
    // and Load fails without touching Files.
    delete m_settings.Registry;
    m_settings.Registry = nullptr;
    EXPECT_TRUE(m_recent.Add(L"/docs/a.slw"));
    EXPECT_EQ(m_recent.GetAt(0), L"/docs/a.slw");
    EXPECT_FALSE(KeyExists(SETTINGS_KEY));
    EXPECT_FALSE(m_recent.Load());
    EXPECT_EQ(m_recent.Files.GetSize(), 1);
}

struct ArgsCase {
    std::vector<const char*> args;
    int debugMessageId;
    const wchar_t* file;
};

TEST(CommandLineTest, DebugSwitches)
{
    // Switches start with "/" or "-" and ignore case. An empty number gives 0. In " -7x" the
    // leading blank is skipped and reading stops at "x". An overflowing number is clamped to
    // INT_MAX. A switch with extra text is ignored. /DEBUGUI sets -1, and the last of the two
    // switches wins. An argument without a prefix is taken as the file name.
    const ArgsCase cases[] = {
        {{"/DEBUGMSG:12"}, 12, L""},
        {{"-debugmsg:12"}, 12, L""},
        {{"/DebugMsg:12"}, 12, L""},
        {{"/DEBUGMSG:"}, 0, L""},
        {{"/DEBUGMSG: -7x"}, -7, L""},
        {{"/DEBUGMSG:99999999999"}, INT_MAX, L""},
        {{"/DEBUGMSG:4", "/xDEBUGMSG:3"}, 4, L""},
        {{"/DEBUGMSG:4", "/ DEBUGMSG:3"}, 4, L""},
        {{"/DEBUGUI"}, -1, L""},
        {{"-debugui"}, -1, L""},
        {{"/DEBUGMSG:4", "/DEBUGUIx"}, 4, L""},
        {{"/DEBUGMSG:5", "/DEBUGUI"}, -1, L""},
        {{"/DEBUGUI", "/DEBUGMSG:9"}, 9, L""},
        {{"DEBUGMSG:5"}, 0, L"DEBUGMSG:5"},
        {{"/DEBUGMSG:3", "lesson.slw"}, 3, L"lesson.slw"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"slwboard"};
        // The program name goes first, as in a real argv, so that only the following arguments are
        // parsed.
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CMgrCommandLineInfo info;
        ParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(info.DebugMessageId, c.debugMessageId) << c.args.back();
        EXPECT_EQ(info.m_strFileName, c.file) << c.args.back();
        EXPECT_EQ(info.GetLongFileName(), c.file);
    }
}

} // namespace
