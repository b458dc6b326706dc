// A wide string with the members of the class library's CString that the product calls, over std::wstring.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

class CString {
public:
    CString() = default;
    // A null pointer yields an empty string, and the inline appenders and comparisons below treat
    // null the same way.
    CString(const wchar_t* s) : m_s(s ? s : L"") {}
    // Copies exactly count characters, embedded NULs included, so s must hold at least that many;
    // a negative count gives an empty string.
    CString(const wchar_t* s, int count) : m_s(s ? std::wstring(s, static_cast<size_t>(count < 0 ? 0 : count)) : L"") {}
    // Not explicit, so a lone wchar_t converts implicitly to a one-character string; a negative
    // repeat gives an empty string.
    CString(wchar_t ch, int repeat = 1) : m_s(static_cast<size_t>(repeat < 0 ? 0 : repeat), ch) {}
    CString(const std::wstring& s) : m_s(s) {}
    CString(std::wstring&& s) : m_s(std::move(s)) {}
    explicit CString(std::wstring_view s) : m_s(s) {}
    // Narrow text is taken as UTF-8.
    CString(const char* s);
    // Explicit, unlike the const char* constructor, so a std::string argument must be converted on
    // purpose.
    explicit CString(const std::string& s);

    // Counts wchar_t units rather than characters, and narrows size_t to int.
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const wchar_t* GetString() const { return m_s.c_str(); }
    // The pointer comes from the underlying std::wstring and is invalidated by any later change to
    // this string, so do not keep it across edits.
    operator const wchar_t*() const { return m_s.c_str(); }
    // Direct access to the storage: whatever is done through this reference is done to this
    // string, with no further bookkeeping.
    std::wstring& Str() { return m_s; }
    const std::wstring& Str() const { return m_s; }

    wchar_t GetAt(int i) const;
    void SetAt(int i, wchar_t ch);
    wchar_t operator[](int i) const { return GetAt(i); }

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* set) const;

    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Delete(int index, int count = 1);

    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* set);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* set);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* set);

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    int Compare(const wchar_t* other) const;
    int CompareNoCase(const wchar_t* other) const;

    // Class-library semantics: %s and %c take wide arguments, %S and %C narrow ones.
    void Format(const wchar_t* format, ...);
    void AppendFormat(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);

    CString Tokenize(const wchar_t* delimiters, int& start) const;
    CString SpanIncluding(const wchar_t* set) const;
    CString SpanExcluding(const wchar_t* set) const;

    // Raw buffer access: GetBuffer(n) makes room for n characters; ReleaseBuffer(-1) cuts at the first NUL.
    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    void Append(const wchar_t* text) { m_s += (text ? text : L""); }
    void AppendChar(wchar_t ch) { m_s.push_back(ch); }
    void SetString(const wchar_t* text) { m_s = text ? text : L""; }
    // Copies exactly count characters from text, as std::wstring::assign does, so text must hold
    // at least count characters and count must not be negative.
    void SetString(const wchar_t* text, int count) { m_s.assign(text ? text : L"", static_cast<size_t>(count)); }

    CString& operator=(const wchar_t* s)
    {
        m_s = s ? s : L"";
        return *this;
    }
    CString& operator=(const std::wstring& s)
    {
        m_s = s;
        return *this;
    }
    CString& operator=(wchar_t ch)
    {
        // Replaces the whole content with the single character ch.
        m_s.assign(1, ch);
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const wchar_t* s)
    {
        m_s += (s ? s : L"");
        return *this;
    }
    CString& operator+=(wchar_t ch)
    {
        m_s.push_back(ch);
        return *this;
    }
    CString& operator+=(const std::wstring& s)
    {
        m_s += s;
        return *this;
    }

    // Each operator+ builds a new string and leaves both operands unchanged; a null pointer
    // operand counts as empty.
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const wchar_t* b) { return CString(a.m_s + (b ? b : L"")); }
    friend CString operator+(const wchar_t* a, const CString& b) { return CString((a ? a : L"") + b.m_s); }
    friend CString operator+(const CString& a, wchar_t b) { return CString(a.m_s + b); }
    friend CString operator+(wchar_t a, const CString& b) { return CString(std::wstring(1, a) + b.m_s); }

    // Equality is exact and case-sensitive, comparing wchar_t units; a null pointer compares equal
    // to an empty string.
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
    friend bool operator==(const wchar_t* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const wchar_t* a, const CString& b) { return !(b == a); }
    // Ordinal ordering by wchar_t value, which lets CString serve as a key in ordered containers.
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

private:
    // Sole state, read or written by every member; embedded NUL characters are kept as ordinary
    // content.
    std::wstring m_s;
};

// Alias for code written against the explicitly wide name.
typedef CString CStringW;

// Narrow counterpart, kept small: the product uses it for byte strings handed to narrow interfaces.
class CStringA {
public:
    CStringA() = default;
    // A null pointer yields an empty string.
    CStringA(const char* s) : m_s(s ? s : "") {}
    CStringA(const std::string& s) : m_s(s) {}
    // Wide text is converted to UTF-8.
    explicit CStringA(const CString& s);

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    const char* GetString() const { return m_s.c_str(); }
    operator const char*() const { return m_s.c_str(); }
    std::string& Str() { return m_s; }
    const std::string& Str() const { return m_s; }
    // printf-style, with a narrow format and narrow arguments.
    void Format(const char* format, ...);
    CStringA& operator+=(const char* s)
    {
        m_s += (s ? s : "");
        return *this;
    }
    // Only CStringA-to-CStringA equality is declared; a const char* operand is converted through
    // the implicit constructor first.
    friend bool operator==(const CStringA& a, const CStringA& b) { return a.m_s == b.m_s; }

private:
    std::string m_s;
};

namespace std {
template <>
struct hash<CString> {
    // Hashes the underlying wstring, so strings equal under operator== hash alike and CString
    // works as a key in unordered containers.
    size_t operator()(const CString& s) const noexcept { return hash<wstring>()(s.Str()); }
};
}  // namespace std
