// Clipping attachments: from the slot that shows one until its end slot (or the end of
// the skeleton), the triangles of every drawn attachment are cut to the clip polygon.
// The polygon (which may be concave) is split into triangles, and each drawn triangle is
// clipped against each of them, so what is drawn is exactly the part inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SkSkeleton;
struct SkSlot;
struct SkAttachment;

class SkClipper {
public:
    // Starts clipping with the attachment's polygon as the slot shows it (ignored while
    // already clipping).
    void ClipStart(const SkSkeleton& skeleton, const SkSlot& slot, const SkAttachment& clip);
    // Ends clipping when slot is the clip's end slot.
    void ClipEnd(const SkSlot& slot);
    // Ends clipping.
    void ClipEnd();
    bool IsClipping() const { return clipping_; }

    // Cuts an indexed triangle list (x, y positions and uvs per vertex) to the polygon;
    // the result is a plain triangle list in clippedPositions / clippedUVs (3 vertices per
    // triangle, no indices).
    void ClipTriangles(const float* positions, const float* uvs, const uint16_t* triangles, size_t indexCount);

    std::vector<float> clippedPositions;
    std::vector<float> clippedUVs;

    // The convex pieces of a polygon (x, y pairs): ear clipping of a simple polygon, each
    // piece one triangle. Exposed for tests.
    static std::vector<std::vector<float>> ConvexPieces(const std::vector<float>& polygon);

private:
    bool clipping_ = false;
    int32_t endSlot_ = -1;
    std::vector<std::vector<float>> pieces_;
    std::vector<float> work_, next_;
};
