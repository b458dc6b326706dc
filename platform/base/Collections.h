// The class library's array containers as the product uses them, over std::vector.
// Out-of-range indexes throw std::out_of_range, as the class library raises its own exception.
#pragma once

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Array stored in a std::vector; ARG_TYPE is how element arguments are passed, by value for the
// small scalar arrays declared at the end.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    // Returns -1 for an empty array, so loops running up to and including it run zero times.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // A negative size empties the array; growing appends value-initialised elements.
    void SetSize(INT_PTR newSize) { m_items.resize(static_cast<size_t>(newSize < 0 ? 0 : newSize)); }
    void RemoveAll() { m_items.clear(); }

    const TYPE& GetAt(INT_PTR i) const { return m_items.at(Index(i)); }
    TYPE& GetAt(INT_PTR i) { return m_items.at(Index(i)); }
    void SetAt(INT_PTR i, ARG_TYPE v) { m_items.at(Index(i)) = v; }
    TYPE& ElementAt(INT_PTR i) { return m_items.at(Index(i)); }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return GetAt(i); }
    // The pointer is invalidated by any operation that grows the array.
    TYPE* GetData() { return m_items.data(); }
    const TYPE* GetData() const { return m_items.data(); }

    // Returns the index of the element just added, e.g. 3 when the array held 3 before.
    INT_PTR Add(ARG_TYPE v)
    {
        m_items.push_back(v);
        return GetUpperBound();
    }
    // Grows first when needed: on a 2-element array SetAtGrow(5, v) makes 6 elements, 2 to 4
    // value-initialised, then stores v at 5.
    void SetAtGrow(INT_PTR i, ARG_TYPE v)
    {
        if (i >= GetSize())
            SetSize(i + 1);
        SetAt(i, v);
    }
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1)
    {
        if (i < 0)
            throw std::out_of_range("CArray index");
        // An index past the end pads with value-initialised elements first: with 2 elements,
        // InsertAt(4, v) gives 5 elements with v at 4.
        if (i > GetSize())
            SetSize(i);
        m_items.insert(m_items.begin() + i, static_cast<size_t>(count), v);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1)
    {
        // The whole range must lie inside the array; nothing is removed when the check fails.
        if (i < 0 || count < 0 || i + count > GetSize())
            throw std::out_of_range("CArray index");
        m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
    }
    INT_PTR Append(const CArray& other)
    {
        // Index at which other's first element lands, which is the old size.
        const INT_PTR at = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return at;
    }
    void Copy(const CArray& other) { m_items = other.m_items; }

    typename std::vector<TYPE>::iterator begin() { return m_items.begin(); }
    typename std::vector<TYPE>::iterator end() { return m_items.end(); }
    typename std::vector<TYPE>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<TYPE>::const_iterator end() const { return m_items.end(); }

private:
    // Only rejects negatives; std::vector::at then throws std::out_of_range for indexes at or past
    // the end.
    static size_t Index(INT_PTR i)
    {
        if (i < 0)
            throw std::out_of_range("CArray index");
        return static_cast<size_t>(i);
    }
    std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, const CString&> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CPtrArray : public CArray<void*, void*> {};
