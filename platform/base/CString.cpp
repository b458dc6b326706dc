/*
 * Implements a wide-string class over std::wstring with index-based editing, searching, trimming
 * and printf-style formatting, plus a narrow UTF-8 companion. Most methods clamp int positions and
 * counts to the string's length, so out-of-range requests shrink rather than fail; GetAt and SetAt
 * throw instead. Format and AppendFormat share FormatV, which first rewrites the format through
 * TranslateFormat so that the wide C library printf reads the arguments the callers pass. Narrow
 * input and CStringA output go through the UTF-8 converters.
 */
#include "platform/base/CString.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <vector>

#include "platform/base/StrConv.h"

namespace {

bool InSet(wchar_t ch, const wchar_t* set)
{
    // The ch != L'\0' test is needed because wcschr also finds a set's terminator, so a NUL
    // character would otherwise count as a member of every set.
    return set && std::wcschr(set, ch) != nullptr && ch != L'\0';
}

// Rewrites a class-library format into glibc's wide printf conventions: there %s is narrow and %ls wide,
// while the product's format strings use %s for wide text (and %S for narrow).
std::wstring TranslateFormat(const wchar_t* format)
{
    std::wstring out;
    for (const wchar_t* p = format; *p; ++p) {
        out.push_back(*p);
        if (*p != L'%')
            continue;
        // Steps past the '%'. "%%" is copied as two percent signs and the scan resumes after them.
        ++p;
        if (*p == L'%') {
            out.push_back(L'%');
            continue;
        }
        // flags, width, precision
        while (*p && std::wcschr(L"-+ #0123456789.*", *p))
            out.push_back(*p++);
        // length modifiers
        bool hasLength = false;
        while (*p && std::wcschr(L"hlLqjzt", *p)) {
            out.push_back(*p++);
            hasLength = true;
        }
        // For example, "%I64d" becomes "%lld" and "%I32d" becomes "%d". A lone 'I' is dropped.
        if (*p == L'I') {  // I64 / I32 size prefixes
            if (p[1] == L'6' && p[2] == L'4') {
                out += L"ll";
                p += 3;
            } else if (p[1] == L'3' && p[2] == L'2') {
                p += 3;
            } else {
                ++p;
            }
        }
        // A format that ends inside a conversion spec stops translation there, with the partial
        // spec already copied.
        if (!*p)
            break;
        // For example, "%5s" becomes "%5ls" so a wide argument is read as wide, and "%S" becomes
        // "%s" to read a narrow one. Specs with an explicit length such as "%hs" pass unchanged.
        if (!hasLength && (*p == L's' || *p == L'c')) {
            out.push_back(L'l');
            out.push_back(*p);
        } else if (!hasLength && (*p == L'S' || *p == L'C')) {
            out.push_back(static_cast<wchar_t>(std::towlower(*p)));
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

}  // namespace

// A null pointer becomes an empty string.
CString::CString(const char* s) : m_s(s ? Utf8ToWide(s) : L"") {}
CString::CString(const std::string& s) : m_s(Utf8ToWide(s)) {}

wchar_t CString::GetAt(int i) const
{
    if (i < 0 || i >= GetLength())
        throw std::out_of_range("CString index");
    return m_s[static_cast<size_t>(i)];
}

void CString::SetAt(int i, wchar_t ch)
{
    if (i < 0 || i >= GetLength())
        throw std::out_of_range("CString index");
    m_s[static_cast<size_t>(i)] = ch;
}

CString CString::Left(int count) const
{
    // For example, Left(-3) gives an empty string and Left(99) on "abc" gives "abc".
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // For example, on "hello", Mid(3, 10) clamps count to 2 and yields "lo", while Mid(9) starts
    // at the end and yields an empty string.
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(wchar_t ch, int start) const
{
    // Unlike the substring overload, a start equal to the length returns -1 without searching.
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t pos = m_s.find(ch, static_cast<size_t>(start));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const wchar_t* sub, int start) const
{
    // start may equal the length; only an empty sub is found there.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const size_t pos = m_s.find(sub, static_cast<size_t>(start));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(wchar_t ch) const
{
    const size_t pos = m_s.rfind(ch);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const wchar_t* set) const
{
    if (!set || !*set)
        return -1;
    const size_t pos = m_s.find_first_of(set);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int n = 0;
    for (auto& c : m_s) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty oldText would match at every position, so it replaces nothing.
    if (!oldText || !*oldText)
        return 0;
    const std::wstring from(oldText), to(newText ? newText : L"");
    int n = 0;
    size_t pos = 0;
    // Searching resumes after the inserted text, so text in the replacement is never replaced
    // again. For example, replacing "aa" with "aaa" in "aa" gives "aaa" and a count of 1.
    while ((pos = m_s.find(from, pos)) != std::wstring::npos) {
        m_s.replace(pos, from.size(), to);
        pos += to.size();
        ++n;
    }
    return n;
}

int CString::Remove(wchar_t ch)
{
    const size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    // The count removed is the difference between the old and new sizes.
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, wchar_t ch)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    // Returns the new length, not the insert position.
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), text ? text : L"");
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // A count past the end deletes only up to the end. A count of zero or less, or an index at or
    // past the end, changes nothing.
    if (count > 0 && index < GetLength())
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
    return GetLength();
}

// Trims the right side first; the order does not change the result.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(wchar_t ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && std::iswspace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(wchar_t ch)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch)
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(const wchar_t* set)
{
    size_t i = 0;
    while (i < m_s.size() && InSet(m_s[i], set))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_s.empty() && std::iswspace(m_s.back()))
        m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(wchar_t ch)
{
    while (!m_s.empty() && m_s.back() == ch)
        m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(const wchar_t* set)
{
    while (!m_s.empty() && InSet(m_s.back(), set))
        m_s.pop_back();
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : m_s)
        c = static_cast<wchar_t>(std::towlower(c));
    return *this;
}

CString& CString::MakeUpper()
{
    for (auto& c : m_s)
        c = static_cast<wchar_t>(std::towupper(c));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

int CString::Compare(const wchar_t* other) const
{
    const int r = m_s.compare(other ? other : L"");
    // Normalizes compare's sign to exactly -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const wchar_t* other) const
{
    const wchar_t* a = m_s.c_str();
    const wchar_t* b = other ? other : L"";
    // Walks both strings including their terminators. Equal lowered terminators end with 0, and a
    // shorter string ranks lower because 0 is below any other character.
    for (;; ++a, ++b) {
        const wint_t ca = std::towlower(*a), cb = std::towlower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

void CString::FormatV(const wchar_t* format, va_list args)
{
    m_s.clear();
    if (!format)
        return;
    const std::wstring fmt = TranslateFormat(format);
    // Starts at 256 characters and grows fourfold after each failed pass: 256, 1024, 4096, and so
    // on, until the text fits.
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list copy;
        // Each attempt uses its own copy of the argument list, because a va_list cannot be reused
        // after vswprintf has walked it.
        va_copy(copy, args);
        const int n = std::vswprintf(buf.data(), buf.size(), fmt.c_str(), copy);
        va_end(copy);
        // n must be strictly below the buffer size so the terminating NUL also fits.
        if (n >= 0 && static_cast<size_t>(n) < buf.size()) {
            m_s.assign(buf.data(), static_cast<size_t>(n));
            return;
        }
        // vswprintf reports -1 both for a short buffer and for an encoding error; stop growing at a sane bound.
        if (buf.size() > (1u << 24))
            throw std::runtime_error("CString::Format failed");
        buf.resize(buf.size() * 4);
    }
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...)
{
    // Formats into a separate string because FormatV clears its target first.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_s += tail.m_s;
}

CString CString::Tokenize(const wchar_t* delimiters, int& start) const
{
    // A start of -1 left by a previous call ends tokenizing, so callers can loop until start turns
    // negative.
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    const wchar_t* set = delimiters ? delimiters : L"";
    size_t i = static_cast<size_t>(start);
    // Leading delimiters are skipped, so runs of delimiters never yield empty tokens.
    while (i < m_s.size() && InSet(m_s[i], set))
        ++i;
    if (i >= m_s.size()) {
        start = -1;
        return CString();
    }
    size_t j = i;
    while (j < m_s.size() && !InSet(m_s[j], set))
        ++j;
    // Points just past the delimiter that ended the token. For example, "a,b" with "," yields "a"
    // with start 2, then "b" with start 4, then an empty string with start -1.
    start = static_cast<int>(j + 1);
    return CString(m_s.substr(i, j - i));
}

CString CString::SpanIncluding(const wchar_t* set) const
{
    size_t i = 0;
    while (i < m_s.size() && InSet(m_s[i], set))
        ++i;
    return CString(m_s.substr(0, i));
}

CString CString::SpanExcluding(const wchar_t* set) const
{
    size_t i = 0;
    while (i < m_s.size() && !InSet(m_s[i], set))
        ++i;
    return CString(m_s.substr(0, i));
}

wchar_t* CString::GetBuffer(int minLength)
{
    // Only grows the string. A smaller minLength keeps the current content and length, and added
    // characters are NULs.
    if (minLength > GetLength())
        m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

wchar_t* CString::GetBufferSetLength(int length)
{
    m_s.resize(static_cast<size_t>(length < 0 ? 0 : length));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length cuts the text at the first NUL written into the buffer, or keeps the full
    // size if there is none.
    if (newLength < 0) {
        const size_t nul = m_s.find(L'\0');
        if (nul != std::wstring::npos)
            m_s.resize(nul);
    } else if (static_cast<size_t>(newLength) <= m_s.size()) {
        m_s.resize(static_cast<size_t>(newLength));
    }
}

CStringA::CStringA(const CString& s) : m_s(WideToUtf8(s.Str())) {}

void CStringA::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This first pass with a null buffer only measures the output. The second pass writes into a
    // buffer one larger, to hold the NUL, which is then trimmed off.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        throw std::runtime_error("CStringA::Format failed");
    }
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    out.resize(static_cast<size_t>(n));
    m_s = std::move(out);
}
