#include "skeleton/sk_clipping.h"

#include <algorithm>
#include <cmath>

#include "skeleton/sk_skeleton.h"

namespace {

// Polygons with more vertices than this are cut by their first 1,024 (the clip set-up is
// quadratic in the vertex count and the data is untrusted).
constexpr size_t kMaxClipVertices = 1024;

float Cross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

float SignedArea(const std::vector<float>& p) {
    const size_t n = p.size() / 2;
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        area += p[2 * i] * p[2 * j + 1] - p[2 * j] * p[2 * i + 1];
    }
    return area / 2;
}

bool InTriangle(const float* a, const float* b, const float* c, float px, float py) {
    const float d1 = Cross(a[0], a[1], b[0], b[1], px, py);
    const float d2 = Cross(b[0], b[1], c[0], c[1], px, py);
    const float d3 = Cross(c[0], c[1], a[0], a[1], px, py);
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Cuts the polygon in (x, y pairs) by the half-plane left of the edge a -> b (the inside
// of a counter-clockwise piece); barycentric weights ride along as 3 floats per vertex.
void ClipByEdge(const std::vector<float>& in, const float* a, const float* b, std::vector<float>* out) {
    out->clear();
    const size_t n = in.size() / 5;
    for (size_t i = 0; i < n; ++i) {
        const float* p = &in[5 * i];
        const float* q = &in[5 * ((i + 1) % n)];
        const float sp = Cross(a[0], a[1], b[0], b[1], p[0], p[1]);
        const float sq = Cross(a[0], a[1], b[0], b[1], q[0], q[1]);
        if (sp >= 0) out->insert(out->end(), p, p + 5);
        if ((sp >= 0) != (sq >= 0)) {
            const float t = sp / (sp - sq);
            for (int k = 0; k < 5; ++k) out->push_back(p[k] + (q[k] - p[k]) * t);
        }
    }
}

}  // namespace

std::vector<std::vector<float>> SkClipper::ConvexPieces(const std::vector<float>& polygon) {
    std::vector<std::vector<float>> pieces;
    std::vector<float> p(polygon.begin(), polygon.begin() + static_cast<std::ptrdiff_t>(
                                                                std::min(polygon.size() / 2, kMaxClipVertices) * 2));
    if (p.size() < 6) return pieces;
    // Counter-clockwise (in the y-up sense of Cross), so the inside is left of each edge.
    if (SignedArea(p) < 0) {
        std::vector<float> r;
        for (size_t i = p.size() / 2; i-- > 0;) r.insert(r.end(), {p[2 * i], p[2 * i + 1]});
        p.swap(r);
    }
    std::vector<size_t> left(p.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    while (left.size() >= 3) {
        const size_t n = left.size();
        bool cut = false;
        for (size_t i = 0; i < n && !cut; ++i) {
            const float* a = &p[2 * left[(i + n - 1) % n]];
            const float* b = &p[2 * left[i]];
            const float* c = &p[2 * left[(i + 1) % n]];
            if (Cross(a[0], a[1], b[0], b[1], c[0], c[1]) <= 0) continue;  // reflex or flat
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j) {
                const size_t k = left[j];
                if (k == left[(i + n - 1) % n] || k == left[i] || k == left[(i + 1) % n]) continue;
                empty = !InTriangle(a, b, c, p[2 * k], p[2 * k + 1]);
            }
            if (!empty) continue;
            pieces.push_back({a[0], a[1], b[0], b[1], c[0], c[1]});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        // No ear: the rest is flat or crosses itself; what is left adds nothing sound.
        if (!cut) break;
    }
    return pieces;
}

void SkClipper::ClipStart(const SkSkeleton& skeleton, const SkSlot& slot, const SkAttachment& clip) {
    if (clipping_) return;
    const size_t n = static_cast<size_t>(clip.worldVerticesLength);
    if (n < 6) return;
    std::vector<float> polygon(n);
    SkVertices_ComputeWorldVertices(clip, skeleton, slot, polygon.data());
    pieces_ = ConvexPieces(polygon);
    endSlot_ = clip.endSlot;
    clipping_ = true;
}

void SkClipper::ClipEnd(const SkSlot& slot) {
    if (clipping_ && slot.data->index == endSlot_) ClipEnd();
}

void SkClipper::ClipEnd() {
    clipping_ = false;
    endSlot_ = -1;
    pieces_.clear();
}

void SkClipper::ClipTriangles(const float* positions, const float* uvs, const uint16_t* triangles,
                              size_t indexCount) {
    clippedPositions.clear();
    clippedUVs.clear();
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        const size_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        const float* p0 = &positions[2 * i0];
        const float* p1 = &positions[2 * i1];
        const float* p2 = &positions[2 * i2];
        for (const std::vector<float>& piece : pieces_) {
            // Each vertex: x, y and its weights of the triangle's three corners.
            work_ = {p0[0], p0[1], 1, 0, 0, p1[0], p1[1], 0, 1, 0, p2[0], p2[1], 0, 0, 1};
            for (size_t e = 0; e < 3 && work_.size() >= 15; ++e) {
                ClipByEdge(work_, &piece[2 * e], &piece[2 * ((e + 1) % 3)], &next_);
                work_.swap(next_);
            }
            const size_t n = work_.size() / 5;
            if (n < 3) continue;
            // A fan over the convex result, the drawn triangle's winding kept.
            for (size_t k = 1; k + 1 < n; ++k) {
                for (const size_t v : {size_t{0}, k, k + 1}) {
                    const float* w = &work_[5 * v];
                    clippedPositions.insert(clippedPositions.end(), {w[0], w[1]});
                    clippedUVs.push_back(w[2] * uvs[2 * i0] + w[3] * uvs[2 * i1] + w[4] * uvs[2 * i2]);
                    clippedUVs.push_back(w[2] * uvs[2 * i0 + 1] + w[3] * uvs[2 * i1 + 1] + w[4] * uvs[2 * i2 + 1]);
                }
            }
        }
    }
}
