/*
 * Checks the CString and CArray behaviour other code relies on. It covers printf-style formatting
 * where %s takes a wide string, substring clamping, the counts returned by editing members and
 * tokenizing. It also covers buffer access, UTF-8 construction and checked indexes that throw
 * std::out_of_range.
 */
#include <gtest/gtest.h>

#include "platform/base/Collections.h"
#include "platform/base/CString.h"

TEST(CString, FormatTakesWideStringsForPercentS)
{
    CString s;
    // %s and %ls take wide strings, %S takes a narrow one and %c a wide character.
    s.Format(L"%s-%d-%S-%c|%5.2f|%%", L"wide", 42, "narrow", L'x', 3.14159);
    EXPECT_EQ(s, L"wide-42-narrow-x| 3.14|%");
    s.AppendFormat(L"%ls%04X", L"+", 0xBEEF);
    EXPECT_EQ(s, L"wide-42-narrow-x| 3.14|%+BEEF");
}

TEST(CString, FormatGrowsForLongOutput)
{
    const std::wstring longText(5000, L'a');
    CString s;
    s.Format(L"[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
}

TEST(CString, SubstringsClampLikeTheClassLibrary)
{
    const CString s(L"abcdef");
    EXPECT_EQ(s.Left(3), L"abc");
    EXPECT_EQ(s.Left(99), L"abcdef");
    EXPECT_EQ(s.Right(2), L"ef");
    EXPECT_EQ(s.Mid(4), L"ef");
    EXPECT_EQ(s.Mid(10), L"");
    // A negative start is clamped to 0, so the count of 2 gives "ab".
    EXPECT_EQ(s.Mid(-3, 2), L"ab");
    EXPECT_EQ(s.Find(L'c'), 2);
    EXPECT_EQ(s.Find(L"cd", 3), -1);
    EXPECT_EQ(s.ReverseFind(L'z'), -1);
    EXPECT_THROW(s.GetAt(6), std::out_of_range);
}

TEST(CString, EditingMembers)
{
    CString s(L"  a,b,,c  ");
    s.Trim();
    EXPECT_EQ(s, L"a,b,,c");
    // Three commas, so Replace returns 3. Remove then drops all six semicolons, leaving "abc";
    // Insert makes "aXYbc" and Delete(0, 1) removes the "a".
    EXPECT_EQ(s.Replace(L",", L";;"), 3);
    EXPECT_EQ(s, L"a;;b;;;;c");
    EXPECT_EQ(s.Remove(L';'), 6);
    s.Insert(1, L"XY");
    s.Delete(0, 1);
    EXPECT_EQ(s, L"XYbc");
    EXPECT_EQ(s.CompareNoCase(L"xybC"), 0);
    EXPECT_LT(CString(L"a").Compare(L"b"), 0);

    CString t(L"one two  three");
    int pos = 0;
    std::vector<std::wstring> tokens;
    // The double space yields no empty token. pos becomes -1 on the call that finds no further
    // token, which ends the loop before anything more is pushed.
    for (CString tok = t.Tokenize(L" ", pos); pos != -1; tok = t.Tokenize(L" ", pos))
        tokens.push_back(tok.Str());
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"one", L"two", L"three"}));
}

TEST(CString, BufferAccessCutsAtNul)
{
    CString s;
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"hi");
    // With no length given, ReleaseBuffer takes the length up to the first NUL, which is 2.
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"hi");
    // A narrow string is decoded as UTF-8: the bytes C3 A9 become U+00E9.
    EXPECT_EQ(CString("caf\xc3\xa9"), L"caf\u00e9");
}

TEST(CArray, IndexesAreChecked)
{
    CArray<int, int> a;
    a.Add(1);
    a.Add(3);
    a.InsertAt(1, 2);
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[1], 2);
    a.RemoveAt(0);
    EXPECT_EQ(a.GetAt(0), 2);
    EXPECT_THROW(a.GetAt(5), std::out_of_range);
    // Removing two elements from index 1 of a two-element array runs past the end and throws.
    EXPECT_THROW(a.RemoveAt(1, 2), std::out_of_range);
}
