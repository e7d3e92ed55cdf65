/*
 * Tests numbers and shapes against what the physics library will accept, by repeating its own
 * arithmetic before it sees them. Single values pass through one finite-and-in-range test, which
 * the polygon and chain checks also apply to each vertex. A polygon is then welded, wrapped in a
 * hull and tested for edge length and area, while a mass is summed part by part. Only the check on
 * a list of values raises a message; the others just return false.
 */
#include "physics/physics_checks.h"

#include <cmath>
#include <initializer_list>

#include "code/argument_check.h"
#include "code/script_error.h"

bool Physics_ValueOk(float v) {
    return std::isfinite(v) && std::fabs(v) <= kPhysicsValueLimit;
}

bool Physics_CheckValues(std::initializer_list<float> values) {
    for (float v : values) {
        if (Physics_ValueOk(v)) continue;
        Runtime_Error("%s: a physics value is not a finite number within range",
                      CurrentBuiltinName != nullptr ? CurrentBuiltinName : "physics");
        return false;
    }
    return true;
}

namespace {

constexpr float kWeldDistance = 0.5f * b2_linearSlop;

// The vertices left after welding near-duplicates, as the library's polygon setter does.
int32_t Weld(const b2Vec2* vertices, int32_t count, b2Vec2* out) {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Compares with the vertices kept so far, so the first of a close group survives and order
        // is preserved.
        bool unique = true;
        for (int32_t j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(vertices[i], out[j]) >= kWeldDistance * kWeldDistance;
        if (unique) out[n++] = vertices[i];
    }
    return n;
}

// The gift-wrapped hull of ps (the library's walk); its size, or -1 when the walk does not
// close within n vertices.
int32_t Hull(const b2Vec2* ps, int32_t n, b2Vec2* hull) {
    // Starts at the rightmost point, the lowest one on a tie, which is sure to be a hull corner.
    int32_t i0 = 0;
    for (int32_t i = 1; i < n; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int32_t m = 0;
    int32_t ih = i0;
    for (;;) {
        // Keeps rounding from making the walk circle forever or write past the end of hull.
        if (m >= n) return -1;
        hull[m] = ps[ih];
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - hull[m];
            const b2Vec2 v = ps[j] - hull[m];
            const float c = b2Cross(r, v);
            // Takes any point to the right of the current edge, which makes the hull
            // counter-clockwise. Among points in line the farther wins, so midpoints drop out.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared())) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) return m;
    }
}

// Twice the area of the fan from the first vertex, as the library's centroid sums it (with
// a margin over its epsilon).
bool AreaOk(const b2Vec2* v, int32_t m) {
    float area = 0.0f;
    // A unit square gives two triangles of 0.5 each, so the sum is 1.
    for (int32_t i = 1; i + 1 < m; ++i) area += 0.5f * b2Cross(v[i] - v[0], v[i + 1] - v[0]);
    return area > 4.0f * b2_epsilon;
}

}  // namespace

bool Physics_PolygonOk(const b2Vec2* vertices, int32_t count) {
    // The upper bound also protects the fixed-size arrays below.
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!Physics_VecOk(vertices[i])) return false;
    b2Vec2 welded[b2_maxPolygonVertices];
    const int32_t n = Weld(vertices, count, welded);
    if (n < 3) return false;
    b2Vec2 hull[b2_maxPolygonVertices];
    const int32_t m = Hull(welded, n, hull);
    if (m < 3) return false;
    for (int32_t i = 0; i < m; ++i) {
        const b2Vec2 edge = hull[(i + 1) % m] - hull[i];
        if (edge.LengthSquared() <= 4.0f * b2_epsilon * b2_epsilon) return false;
    }
    return AreaOk(hull, m);
}

// Neighbours must be more than two slops apart, and for a loop the closing edge must be too.
bool Physics_ChainOk(const b2Vec2* vertices, int32_t count, bool loop) {
    if (count < (loop ? 3 : 2)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!Physics_VecOk(vertices[i])) return false;
        if (i > 0 && b2DistanceSquared(vertices[i - 1], vertices[i]) <= 4.0f * b2_linearSlop * b2_linearSlop)
            return false;
    }
    return !loop ||
           b2DistanceSquared(vertices[count - 1], vertices[0]) > 4.0f * b2_linearSlop * b2_linearSlop;
}

std::vector<PhysicsMassPart> Physics_MassParts(const b2Body* body) {
    std::vector<PhysicsMassPart> parts;
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        parts.push_back(PhysicsMassPart{f->GetShape(), f->GetDensity()});
    return parts;
}

bool Physics_MassOk(const std::vector<PhysicsMassPart>& parts, bool fixedRotation) {
    // The library's own sums, in its order and precision.
    float mass = 0.0f, inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    for (const PhysicsMassPart& part : parts) {
        // Parts without density add no mass, so they are skipped.
        if (part.density == 0.0f) continue;
        b2MassData data;
        part.shape->ComputeMass(&data, part.density);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    }
    if (mass > 0.0f) centre *= 1.0f / mass;
    if (!(inertia > 0.0f) || fixedRotation) return true;
    // Moves the inertia to the centre of mass. With mass 1 at distance 1000 and an own inertia of
    // 0.01, the float sum is 1000000, and taking off 1000000 leaves 0, which fails.
    return inertia - mass * b2Dot(centre, centre) > 0.0f;
}
