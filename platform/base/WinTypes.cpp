/*
 * Implements the rectangle helpers and MulDiv on plain RECT values. Emptiness is decided by
 * IsRectEmpty throughout, so a rectangle with right <= left or bottom <= top counts as empty. A
 * null pointer argument gives FALSE instead of being dereferenced.
 */
#include "platform/base/WinTypes.h"

#include <algorithm>
#include <cmath>

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom)
{
    if (!rc)
        return FALSE;
    *rc = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src)
{
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

// A null pointer counts as empty, and so does an inverted rectangle such as left 5, right 3.
BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

BOOL PtInRect(const RECT* rc, POINT pt)
{
    // Example: with {0, 0, 10, 10}, the point (0, 0) is inside and (10, 5) is not, since right and
    // bottom are exclusive.
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL OffsetRect(LPRECT rc, int dx, int dy)
{
    if (!rc)
        return FALSE;
    rc->left += dx;
    rc->right += dx;
    rc->top += dy;
    rc->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT rc, int dx, int dy)
{
    if (!rc)
        return FALSE;
    rc->left -= dx;
    rc->right += dx;
    rc->top -= dy;
    rc->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // With no overlap, dst is zeroed instead of holding an inverted rectangle.
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // An empty operand adds nothing to the union, even if its corners lie far away.
    const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *dst = RECT{};
        return FALSE;
    }
    if (ea) {
        *dst = *b;
        return TRUE;
    }
    if (eb) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }

// Returns -1 for a zero denominator or for a result outside int. Example: MulDiv(5, 1, 2) gives 2
// remainder 1, and since 1 * 2 >= 2 it rounds to 3; MulDiv(-5, 1, 2) rounds to -3.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // The system rounds half away from zero on the 64-bit product.
    const long long product = static_cast<long long>(number) * numerator;
    long long q = product / denominator;
    const long long r = product % denominator;
    if (std::llabs(r) * 2 >= std::llabs(static_cast<long long>(denominator)))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int>(q);
}
