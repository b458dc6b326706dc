// Helpers shared by the object tests: shapes built from points as the canvas builds them.
#pragma once

#include "board/document/SLWGraphic.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace slwtest {

// Sets points and committed points, then frame and handles, as a committed shape has them.
template <class T> T* Shape(std::initializer_list<Gdiplus::PointF> points, int strokeWidth = 1)
{
    T* g = new T();
    g->m_nStrokeWidth = strokeWidth;
    g->m_points.assign(points.begin(), points.end());
    g->m_committed = g->m_points;
    g->UpdateFrame();
    g->UpdateHandles();
    return g;
}

inline void ExpectPoint(const Gdiplus::PointF& actual, float x, float y, float tol = 1e-3f)
{
    EXPECT_NEAR(actual.X, x, tol);
    EXPECT_NEAR(actual.Y, y, tol);
}

inline void ExpectRect(const Gdiplus::RectF& actual, float x, float y, float w, float h, float tol = 1e-3f)
{
    EXPECT_NEAR(actual.X, x, tol);
    EXPECT_NEAR(actual.Y, y, tol);
    EXPECT_NEAR(actual.Width, w, tol);
    EXPECT_NEAR(actual.Height, h, tol);
}

inline void ExpectPoints(const std::vector<Gdiplus::PointF>& actual, const std::vector<Gdiplus::PointF>& expected,
                         float tol = 1e-3f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectPoint(actual[i], expected[i].X, expected[i].Y, tol);
    }
}

} // namespace slwtest
