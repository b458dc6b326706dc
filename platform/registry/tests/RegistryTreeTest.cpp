/*
 * Tests the in-memory key tree and its text file format without touching any store on disk.
 * SampleTree builds one tree that holds many awkward values. The round-trip test serializes it,
 * parses the text back, compares both trees with ExpectSameTree, and requires the reparsed tree to
 * serialize to identical text. Other tests check the readable format, case-insensitive names,
 * key-path splitting, and the refusal of damaged files with a reason and an empty tree. The last
 * test checks that comments, blank lines, CRLF and extra spaces are accepted.
 */
#include "platform/registry/RegistryTree.h"

#include <gtest/gtest.h>
#include <string>

using namespace platform::registry;

namespace {

// Each int becomes one char, so Bytes({0x78,0x56,0x34,0x12}) is the little-endian form of
// 0x12345678, which the file shows as "dword 0x12345678".
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int x : b)
        s.push_back(static_cast<char>(x));
    return s;
}

// Every kind of data the store must carry unchanged through its text file.
RegKey SampleTree()
{
    RegKey root;
    bool created = false;
    // The key name contains quotes, which the file must escape. CreateKey makes every missing
    // level and returns the last one.
    RegKey* k = CreateKey(root, {L"SOFTWARE", L"Maker \"Q\"", L"5.0"}, created);
    k->SetValue(L"Language", 1, WideToUtf16Bytes(std::wstring(L"EN") + L'\0'));
    k->SetValue(L"Path", 1, WideToUtf16Bytes(std::wstring(L"C:\\Users\\\x00e9l\xe8ve\\\"x\"\t\n") + L'\0'));
    k->SetValue(L"Emoji \U0001F600", 1, WideToUtf16Bytes(std::wstring(L"\U0001F600") + L'\0'));
    // Values that do not fit their type's usual shape must still come back byte for byte. These
    // include a missing terminator, an odd byte count, an unpaired surrogate half and a two-byte
    // DWORD.
    k->SetValue(L"NoTerminator", 1, WideToUtf16Bytes(L"abc"));
    k->SetValue(L"OddSize", 1, Bytes({0x41, 0x00, 0x42}));
    k->SetValue(L"LoneSurrogate", 1, Bytes({0x00, 0xD8, 0x41, 0x00, 0x00, 0x00}));
    k->SetValue(L"RecentFile", 7, WideToUtf16Bytes(std::wstring(L"a.slw\0b.slw\0\0", 13)));
    k->SetValue(L"Count", 4, Bytes({0x78, 0x56, 0x34, 0x12}));
    k->SetValue(L"ShortDword", 4, Bytes({0x01, 0x02}));
    k->SetValue(L"Blob", 3, Bytes({0x00, 0xff, 0x10}));
    k->SetValue(L"Empty", 3, "");
    // A value with an empty name is kept like any other value.
    k->SetValue(L"", 1, WideToUtf16Bytes(std::wstring(L"default") + L'\0'));
    k->SetValue(L"Ctl\x01", 11, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    CreateKey(root, {L"SOFTWARE", L"Empty key"}, created);
    // A value on the root itself, outside any named key.
    root.SetValue(L"AtRoot", 4, Bytes({1, 0, 0, 0}));
    return root;
}

void ExpectSameTree(const RegKey& a, const RegKey& b)
{
    EXPECT_EQ(a.name, b.name);
    // Values and subkeys are compared by index, so parsing must keep their order as well as their
    // content.
    ASSERT_EQ(a.values.size(), b.values.size()) << "in key " << std::string(a.name.begin(), a.name.end());
    for (size_t i = 0; i < a.values.size(); ++i) {
        EXPECT_EQ(a.values[i].name, b.values[i].name);
        EXPECT_EQ(a.values[i].type, b.values[i].type);
        EXPECT_EQ(a.values[i].data, b.values[i].data);
    }
    ASSERT_EQ(a.subKeys.size(), b.subKeys.size());
    for (size_t i = 0; i < a.subKeys.size(); ++i)
        ExpectSameTree(*a.subKeys[i], *b.subKeys[i]);
}

TEST(RegistryTreeTest, FileKeepsEveryValueByteForByte)
{
    const RegKey tree = SampleTree();
    const std::string text = SerializeStore(tree);
    RegKey back;
    std::string error;
    ASSERT_TRUE(ParseStore(text, back, error)) << error << "\n" << text;
    ExpectSameTree(tree, back);
    // Serializing again must give the same text, so the output depends only on the tree.
    EXPECT_EQ(SerializeStore(back), text);
}

TEST(RegistryTreeTest, FileIsReadableText)
{
    const std::string text = SerializeStore(SampleTree());
    EXPECT_NE(text.find("key \"SOFTWARE\\\\Maker \\\"Q\\\"\\\\5.0\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("value \"Language\" sz \"EN\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("value \"Count\" dword 0x12345678\n"), std::string::npos) << text;
    EXPECT_NE(text.find("value \"RecentFile\" multi_sz \"a.slw\\0b.slw\\0\"\n"), std::string::npos) << text;
    // An odd-length string cannot be written as text, so it is kept as hex with its type number,
    // here 1.
    EXPECT_NE(text.find("value \"OddSize\" bytes 1 \"410042\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("value \"LoneSurrogate\" sz \"\\uD800A\"\n"), std::string::npos) << text;
}

TEST(RegistryTreeTest, NamesMatchWithoutRegardToCase)
{
    RegKey root;
    bool created = false;
    CreateKey(root, {L"Software", L"Slatewise"}, created);
    EXPECT_TRUE(created);
    // A lookup in other case finds the existing key: created stays false and the name keeps its
    // first spelling.
    RegKey* again = CreateKey(root, {L"SOFTWARE", L"slatewise"}, created);
    EXPECT_FALSE(created);
    EXPECT_EQ(again->name, L"Slatewise");
    again->SetValue(L"Language", 1, "x");
    // A name that differs only in case replaces the type and data but keeps the original name, so
    // only one value remains.
    again->SetValue(L"LANGUAGE", 4, "yyyy");
    ASSERT_EQ(again->values.size(), 1u);
    EXPECT_EQ(again->values[0].name, L"Language");
    EXPECT_EQ(again->values[0].type, 4u);
}

TEST(RegistryTreeTest, KeyPathsSplitLikeTheSystem)
{
    std::vector<std::wstring> parts;
    // Doubled and trailing backslashes add no empty parts. An empty path gives no parts, a leading
    // backslash is refused, and a 256-character part is refused while 255 characters pass.
    ASSERT_TRUE(SplitKeyPath(L"SOFTWARE\\A\\\\B\\", parts));
    EXPECT_EQ(parts, (std::vector<std::wstring>{L"SOFTWARE", L"A", L"B"}));
    ASSERT_TRUE(SplitKeyPath(L"", parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_FALSE(SplitKeyPath(L"\\SOFTWARE", parts));
    EXPECT_FALSE(SplitKeyPath(std::wstring(256, L'k'), parts));
    EXPECT_TRUE(SplitKeyPath(std::wstring(255, L'k'), parts));
}

struct BadFile {
    const char* what;
    std::string text;
    // find("") returns 0, so an empty reason accepts any message. The cut files use it, because
    // their reason depends on where the cut falls.
    const char* reason; // part of the reported reason
};

TEST(RegistryTreeTest, DamagedFilesAreRefusedWithAReason)
{
    const std::string good = SerializeStore(SampleTree());
    const std::string header = "slatewise-registry 1\n";
    // The number after "end" counts the records between the header and the end line. A lone key
    // gives "end 1", a key with two values gives "end 3", and "wrong count" claims 2 for one
    // record.
    const BadFile cases[] = {
        {"empty", "", "empty"},
        {"cut in half", good.substr(0, good.size() / 2), ""},
        {"end line missing", good.substr(0, good.rfind("end ")), "ends before"},
        {"end digits cut", good.substr(0, good.size() - 2), ""},
        {"other file", "[Settings]\nLanguage=EN\n", "header"},
        {"wrong count", header + "key \"A\"\nend 2\n", "counts 2"},
        {"value without quotes", header + "key \"A\"\nvalue Language sz \"EN\"\nend 2\n", "quoted"},
        {"unterminated text", header + "key \"A\"\nvalue \"Language\" sz \"EN\nend 2\n", "unterminated"},
        {"unknown type", header + "key \"A\"\nvalue \"X\" qword 1\nend 2\n", "unknown value type"},
        {"bad dword", header + "key \"A\"\nvalue \"X\" dword 12\nend 2\n", "0x"},
        {"dword too long", header + "key \"A\"\nvalue \"X\" dword 0x123456789\nend 2\n", "bad number"},
        {"odd hex", header + "key \"A\"\nvalue \"X\" bytes 3 \"abc\"\nend 2\n", "odd"},
        {"bad hex", header + "key \"A\"\nvalue \"X\" bytes 3 \"zz\"\nend 2\n", "hexadecimal"},
        {"unknown escape", header + "key \"A\"\nvalue \"X\" sz \"\\q\"\nend 2\n", "escape"},
        {"bad utf-8", header + "key \"A\"\nvalue \"X\" sz \"\xC3\"\nend 2\n", "UTF-8"},
        {"overlong utf-8", header + "key \"A\"\nvalue \"X\" sz \"\xC0\xAF\"\nend 2\n", "UTF-8"},
        {"duplicate value", header + "key \"A\"\nvalue \"X\" dword 0x1\nvalue \"x\" dword 0x2\nend 3\n", "twice"},
        {"duplicate key", header + "key \"A\"\nkey \"a\"\nend 2\n", "twice"},
        {"text after end", header + "key \"A\"\nend 1\nkey \"B\"\n", "after the end"},
        {"junk record", header + "kye \"A\"\nend 1\n", "unknown record"},
        {"extra field", header + "key \"A\" x\nend 1\n", "extra"},
        {"NUL byte", header + std::string("key \"A\0\"\nend 1\n", 15), "control"},
    };
    for (const auto& c : cases) {
        RegKey tree;
        std::string error;
        EXPECT_FALSE(ParseStore(c.text, tree, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // A refused file must leave the tree empty, not half filled.
        EXPECT_TRUE(tree.subKeys.empty() && tree.values.empty()) << c.what;
    }
}

TEST(RegistryTreeTest, HandEditedFilesWithCommentsAndCrLfAreRead)
{
    // Lines starting with # are skipped, as are blank lines, CR before LF and extra spaces. The
    // last line needs no newline, and "end 2" counts the key and the value but not the comments.
    const std::string text = "# edited by hand\r\nslatewise-registry 1\r\n\r\nkey \"A\\\\B\"\r\n"
                             "  value \"X\"   dword   0x0000002a  \r\n# done\r\nend 2";
    RegKey tree;
    std::string error;
    ASSERT_TRUE(ParseStore(text, tree, error)) << error;
    // The lower-case lookups still find the key written as A\B.
    const RegKey* b = FindKey(tree, {L"a", L"b"});
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->FindValue(L"x"), nullptr);
    // 0x0000002a is 42, stored as four little-endian bytes.
    EXPECT_EQ(b->FindValue(L"x")->data, Bytes({42, 0, 0, 0}));
}

} // namespace
