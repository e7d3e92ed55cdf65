// A path: a named polyline or smoothed curve with a speed value at every control point.
// The control points are what scripts and the data file give; the computed points are the
// polyline actually followed (the control points themselves for a straight path, the
// subdivided quadratic curves for a smooth one), each carrying its distance from the first
// computed point. Every change of points, kind, closed flag or precision rebuilds the
// computed points and the length at once, so readers never see stale ones.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class ImageReader;

// A control point: x, y and the speed factor there (100 = full speed).
struct PathPoint {
    float x = 0.0f;
    float y = 0.0f;
    float speed = 0.0f;
};

// A point of the followed polyline with its distance along the path from the first one.
struct PathComputedPoint {
    float x = 0.0f;
    float y = 0.0f;
    float speed = 0.0f;
    float distance = 0.0f;
};

// A place on the path: x, y and the speed factor there.
struct PathPosition {
    float x = 0.0f;
    float y = 0.0f;
    float speed = 0.0f;
};

// Path kinds; any other stored kind is followed as straight.
constexpr uint32_t PATH_KIND_STRAIGHT = 0;
constexpr uint32_t PATH_KIND_SMOOTH = 1;
// The subdivision depth of smooth paths: default and largest.
constexpr uint32_t PATH_DEFAULT_PRECISION = 4;
constexpr uint32_t PATH_MAX_PRECISION = 8;
// The most vertices a path is drawn with (a vertex per 4 pixels up to this many), so a huge
// length never asks the vertex batch for an unbounded allocation.
constexpr int32_t PATH_MAX_DRAW_VERTICES = 1 << 16;

class CPath {
public:
    // Straight, closed, precision 4, no points, length 0.
    CPath() = default;

    // ---- Editing (each ends by rebuilding the computed points) ---------------------
    // Appends a control point; returns its index.
    int32_t AddPoint(float x, float y, float speed);
    // Inserts before point i for 0 <= i <= count (count appends); other i do nothing.
    void InsertPoint(int32_t i, float x, float y, float speed);
    // Replaces point i for 0 <= i < count; other i do nothing.
    void ChangePoint(int32_t i, float x, float y, float speed);
    // Removes point i for 0 <= i < count; other i do nothing.
    void DeletePoint(int32_t i);
    // Removes every control and computed point; length 0.
    void Clear();
    // Appends copies of other's control points (kind, closed flag and precision stay).
    void Append(const CPath& other);
    // Copies other's kind, closed flag, precision and control points.
    void Assign(const CPath& other);
    // Adds (dx, dy) to every control point.
    void Shift(float dx, float dy);
    // Scales every control point about the centre.
    void Rescale(float sx, float sy);
    // Mirrors horizontally (x) or flips vertically (y) about the centre.
    void Mirror();
    void Flip();
    // Turns the points about the centre by angle degrees (counter-clockwise on screen).
    void Rotate(float angle);
    // Reverses the order of the control points.
    void Reverse();
    // Kind 0 or 1; any other value sets 0.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Precision clamped to 0..8.
    void SetPrecision(int32_t precision);

    // ---- Reading -------------------------------------------------------------------
    // Control point i, or a shared point of zeros for i outside [0, count).
    const PathPoint& GetPoint(int32_t i) const;
    int32_t GetCount() const { return static_cast<int32_t>(points_.size()); }
    uint32_t GetKind() const { return kind_; }
    bool GetClosed() const { return closed_; }
    uint32_t GetPrecision() const { return precision_; }
    float GetLength() const { return length_; }
    // The followed polyline.
    const std::vector<PathComputedPoint>& GetComputed() const { return computed_; }
    // The middle of the control points' bounding box, (0, 0) without points.
    void GetCentre(float* cx, float* cy) const;
    // x, y and speed at fraction (clamped to 0..1) of the length; (0, 0, 100) for a path
    // without computed points.
    PathPosition GetPosition(float fraction) const;
    float GetX(float fraction) const { return GetPosition(fraction).x; }
    float GetY(float fraction) const { return GetPosition(fraction).y; }
    float GetSpeed(float fraction) const { return GetPosition(fraction).speed; }

    // Records the path as one line strip of the vertex builder: at (x, y) as given when
    // absolute, else shifted so that the drawing starts at (x, y).
    void Draw(float x, float y, bool absolute) const;

    // Fills the path from the data-file entry at entry (kind, closed flag, precision,
    // points) and computes it; false when the entry does not lie inside the image.
    bool LoadFromChunk(ImageReader& reader, uint32_t entry);

private:
    void Compute();
    void ComputeSmooth();
    void SubdivideCurve(uint32_t depth, const PathPoint& p0, const PathPoint& p1, const PathPoint& p2);

    std::vector<PathPoint> points_;
    std::vector<PathComputedPoint> computed_;
    uint32_t kind_ = PATH_KIND_STRAIGHT;
    bool closed_ = true;
    uint32_t precision_ = PATH_DEFAULT_PRECISION;
    float length_ = 0.0f;
};
