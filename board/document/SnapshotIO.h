// Little-endian field access for graphic snapshots. The reader never reads past the bytes it was given: every
// count in a snapshot comes from the clipboard, which any program can fill.
#pragma once

#include "platform/base/GdiplusTypes.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace slwsnap {

class Writer {
  public:
    explicit Writer(BYTE* out) : m_p(out) {}
    void Int32(int32_t v) { UInt32(static_cast<uint32_t>(v)); }
    void UInt32(uint32_t v)
    {
        m_p[0] = static_cast<BYTE>(v);
        m_p[1] = static_cast<BYTE>(v >> 8);
        m_p[2] = static_cast<BYTE>(v >> 16);
        m_p[3] = static_cast<BYTE>(v >> 24);
        m_p += 4;
    }
    void Float(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        UInt32(v);
    }
    void Point(const Gdiplus::PointF& p)
    {
        Float(p.X);
        Float(p.Y);
    }
    void Points(const std::vector<Gdiplus::PointF>& pts)
    {
        for (const Gdiplus::PointF& p : pts)
            Point(p);
    }
    void Bytes(const void* data, size_t n)
    {
        if (n != 0)
            std::memcpy(m_p, data, n);
        m_p += n;
    }
    void Zero(size_t n)
    {
        if (n != 0)
            std::memset(m_p, 0, n);
        m_p += n;
    }
    BYTE* Pos() const { return m_p; }

  private:
    BYTE* m_p;
};

class Reader {
  public:
    Reader(const BYTE* data, int size) : m_p(data), m_end(data + (size > 0 ? size : 0)) {}
    size_t Remaining() const { return static_cast<size_t>(m_end - m_p); }
    const BYTE* Pos() const { return m_p; }
    bool UInt32(uint32_t& v)
    {
        if (Remaining() < 4)
            return false;
        v = static_cast<uint32_t>(m_p[0]) | (static_cast<uint32_t>(m_p[1]) << 8) |
            (static_cast<uint32_t>(m_p[2]) << 16) | (static_cast<uint32_t>(m_p[3]) << 24);
        m_p += 4;
        return true;
    }
    bool Int32(int32_t& v)
    {
        uint32_t u;
        if (!UInt32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Float(float& f)
    {
        uint32_t u;
        if (!UInt32(u))
            return false;
        std::memcpy(&f, &u, 4);
        return true;
    }
    bool Point(Gdiplus::PointF& p) { return Float(p.X) && Float(p.Y); }
    // A byte count that is non-negative and fits in what is left.
    bool Count(int32_t& n) { return Int32(n) && n >= 0 && static_cast<size_t>(n) <= Remaining(); }
    // `bytes` bytes of point pairs; the count must be whole points.
    bool Points(int32_t bytes, std::vector<Gdiplus::PointF>& pts)
    {
        if (bytes < 0 || bytes % 8 != 0 || static_cast<size_t>(bytes) > Remaining())
            return false;
        pts.resize(static_cast<size_t>(bytes / 8));
        for (Gdiplus::PointF& p : pts)
            Point(p);
        return true;
    }
    bool Skip(size_t n)
    {
        if (n > Remaining())
            return false;
        m_p += n;
        return true;
    }

  private:
    const BYTE* m_p;
    const BYTE* m_end;
};

// The extra part of the kinds that add one int32 flag.
inline int WriteFlagExtra(BYTE* out, int32_t flag)
{
    Writer(out).Int32(flag);
    return 4;
}

inline const BYTE* ReadFlagExtra(const BYTE* data, int remaining, int32_t* flag)
{
    Reader r(data, remaining);
    return r.Int32(*flag) ? r.Pos() : nullptr;
}

// Whether `bytes` is exactly the pixel memory of a width x height picture at 4 bytes per pixel, without any
// multiplication that untrusted sizes could overflow.
inline bool IsPixelBytes32(int32_t bytes, int32_t width, int32_t height)
{
    if (bytes <= 0 || width <= 0 || height <= 0 || bytes % 4 != 0)
        return false;
    const int32_t pixels = bytes / 4;
    return pixels % width == 0 && pixels / width == height;
}

} // namespace slwsnap
