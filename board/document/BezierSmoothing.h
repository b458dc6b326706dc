// Smoothing of freehand strokes: the raw pen points become the control polygon of a chain of cubic Bezier
// segments (FitBezierControlPoints), which is flattened back into a polyline (FlattenBezier). The painter runs
// both on every repaint of a stroke in progress, so both are linear and allocate only their output.
#pragma once

#include "platform/base/WinTypes.h"

#include <stdexcept>
#include <vector>

namespace bzc {

template <typename T> struct PointT {
    T x = 0;
    T y = 0;
    PointT() = default;
    PointT(T px, T py) : x(px), y(py) {}
};

// An anchor with the control point before it (control-in) and after it (control-out).
template <typename T> struct BezierPoint {
    PointT<T> anchor;
    PointT<T> controlIn;
    PointT<T> controlOut;
    BezierPoint() = default;
    explicit BezierPoint(const PointT<T>& p) : anchor(p), controlIn(p), controlOut(p) {}
};

// A growable list with checked element access.
template <typename T> class ArrayList : public std::vector<T> {
  public:
    virtual ~ArrayList() = default;
    virtual void Add(const T& value) { this->push_back(value); }
    virtual void Clear() { this->clear(); }
    virtual T* GetAt(int index) { return &this->at(Checked(index)); }
    virtual const T* GetAt(int index) const { return &this->at(Checked(index)); }
    virtual void SetAt(int index, const T& value) { this->at(Checked(index)) = value; }

  private:
    static size_t Checked(int index)
    {
        if (index < 0)
            throw std::out_of_range("ArrayList index");
        return static_cast<size_t>(index);
    }
};

// Tuning of the control-point computation; the strokes always use the defaults.
struct BezierSettings {
    // Largest turning angle at an anchor that is still smoothed (2 pi / 3); sharper turns keep a corner.
    double maxTurnAngle = 2.0943951023931953;
    // Control points lie 1/divisor of the neighbouring segment's length from their anchor.
    double divisor = 3.0;

    bool Validate() const { return maxTurnAngle >= 0.0 && divisor > 0.0; }
};

// Anchors and control points for the input points; false (output untouched) for no point or invalid settings.
bool ComputeBezierControls(const BezierSettings& settings, const ArrayList<PointT<double>>& input,
                           ArrayList<BezierPoint<double>>& output);

} // namespace bzc

// Replaces the points by the control polygon A0, out0, in1, A1, out1, ..., in(n-1), A(n-1): 3n - 2 points,
// n - 1 cubic segments sharing their end points. Always TRUE.
BOOL FitBezierControlPoints(std::vector<bzc::PointT<double>>& points);

// Replaces a control polygon by a polyline: coordinates are truncated to integers, each segment is sampled at
// steps of about 15 pixels of control-polygon length, and points after the last whole segment are dropped.
BOOL FlattenBezier(std::vector<bzc::PointT<double>>& points);
