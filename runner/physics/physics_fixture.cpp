/*
 * Keeps fixture definitions under integer ids and builds their Box2D shapes. Circles, boxes and
 * edges are complete as soon as they are set, while polygons and chains gather points through
 * AddPoint and are built by FinalizeShape. Every Set call drops the previous shape before checking
 * its arguments, so a refused call leaves the fixture with no shape at all. The map owns the
 * fixtures, and pointers from PhysicsFixture_Create and PhysicsFixture_Find last only until the
 * fixture is deleted.
 */
#include "physics/physics_fixture.h"

#include <map>

#include "code/script_error.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "physics/physics_checks.h"

namespace {

std::map<int32_t, std::unique_ptr<CPhysicsFixture>> g_fixtures;
// Only ever counts up, even across PhysicsFixture_DeleteAll, so an old id does not come to name a
// newer fixture.
int32_t g_nextId = 1;

// Slightly below zero, so points in line with an edge (cross product 0) still pass despite
// rounding.
constexpr float kConvexTolerance = -0.00001f;

const char* FixtureObjectName(const CInstance* instance) {
    return instance != nullptr && instance->object != nullptr ? instance->object->GetName() : "<undefined>";
}

// Whether every point lies on the inner side of every edge (y down: clockwise on screen).
bool OutlineConvex(const std::vector<b2Vec2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2 e = p[(i + 1) % n] - p[i];
        for (size_t j = 0; j < n; ++j) {
            // The edge's own two ends lie on it and say nothing about the side.
            if (j == i || j == (i + 1) % n) continue;
            const b2Vec2 d = p[j] - p[i];
            // The cross product gives the side. For an edge from (0, 0) to (1, 0), the point (1,
            // 1) gives 1 and passes; (1, -1) gives -1 and fails.
            if (e.x * d.y - e.y * d.x <= kConvexTolerance) return false;
        }
    }
    return true;
}

// The ghost vertex beyond end, continuing the last segment (keeps collisions at open chain
// ends smooth without a zero-length edge).
b2Vec2 Ghost(b2Vec2 end, b2Vec2 inner) {
    // With end (4, 0) and inner (3, 0) the ghost is (5, 0).
    return end + (end - inner);
}

}  // namespace

CPhysicsFixture::CPhysicsFixture() {
    def.friction = 0.2f;
    def.restitution = 0.0f;
    // A fixture of density 0 adds no mass to its body.
    def.density = 0.0f;
    def.isSensor = false;
    def.filter.categoryBits = 1;
    def.filter.maskBits = 0xFFFF;
    def.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() = default;

void CPhysicsFixture::DropShape() {
    shape_.reset();
    // Cleared along with the shape, as the pointer would otherwise outlive what it points to.
    def.shape = nullptr;
    points.clear();
    hasPointList = false;
    shapeReady_ = false;
}

bool CPhysicsFixture::SetCircle(float radius) {
    DropShape();
    if (!Physics_ValueOk(radius) || radius <= 0.0f) return false;
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = radius;
    shape_ = std::move(circle);
    shapeReady_ = true;
    return true;
}

bool CPhysicsFixture::SetBox(float halfWidth, float halfHeight) {
    DropShape();
    // Sizes are measured from the centre: half sizes 1 and 0.5 make a box 2 by 1 metres. The
    // corners serve only the check; SetAsBox makes its own.
    const b2Vec2 corners[4] = {{-halfWidth, -halfHeight},
                               {halfWidth, -halfHeight},
                               {halfWidth, halfHeight},
                               {-halfWidth, halfHeight}};
    if (halfWidth <= 0.0f || halfHeight <= 0.0f || !Physics_PolygonOk(corners, 4)) return false;
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(halfWidth, halfHeight);
    shape_ = std::move(box);
    shapeReady_ = true;
    return true;
}

bool CPhysicsFixture::SetEdge(b2Vec2 a, b2Vec2 b) {
    DropShape();
    // Compares squares to avoid a root. An edge no longer than the library's slop is refused,
    // which covers two equal points.
    if (!Physics_VecOk(a) || !Physics_VecOk(b) || b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop)
        return false;
    auto edge = std::make_unique<b2EdgeShape>();
    edge->SetTwoSided(a, b);
    shape_ = std::move(edge);
    // The ends are recorded, but hasPointList stays false, so AddPoint refuses to extend an edge
    // and FinalizeShape leaves it alone.
    points = {a, b};
    shapeReady_ = true;
    return true;
}

void CPhysicsFixture::SetPolygon() {
    DropShape();
    // Still empty: the shape exists so that AddPoint can tell its type, and shapeReady_ stays
    // false until FinalizeShape has filled it.
    shape_ = std::make_unique<b2PolygonShape>();
    points.reserve(8);
    hasPointList = true;
}

void CPhysicsFixture::SetChain(bool loop) {
    DropShape();
    shape_ = std::make_unique<b2ChainShape>();
    points.reserve(8);
    hasPointList = true;
    chainLoop = loop;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    if (shape_ == nullptr) {
        Runtime_ErrorText("physics_fixture_add_point called without shape having been set");
        return false;
    }
    // A box is a polygon without a point list: nothing to add to.
    if (!hasPointList) return false;
    // A chain has no point limit here, and its points are first checked in FinalizeShape.
    if (shape_->GetType() == b2Shape::e_chain) {
        points.push_back(b2Vec2(x, y));
        return true;
    }
    if (points.size() >= b2_maxPolygonVertices) return false;
    points.push_back(b2Vec2(x, y));
    // Two points have no inside, so testing starts at the third. From there each new point is
    // tested against the outline so far as if it were closed.
    if (points.size() >= 3 && !OutlineConvex(points)) {
        Runtime_Error("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
        return false;
    }
    return true;
}

void CPhysicsFixture::FinalizeShape(CInstance* instance) {
    if (!hasPointList) return;
    const auto n = static_cast<int32_t>(points.size());
    if (shape_->GetType() == b2Shape::e_polygon) {
        if (n <= 2) {
            Runtime_Error("Too few vertices in polygon shape fixture for %s", FixtureObjectName(instance));
            // Each failing path returns before the shape is built or shapeReady_ is set.
            return;
        }
        if (!Physics_PolygonOk(points.data(), n)) {
            Runtime_Error("Degenerate polygon shape fixture for %s", FixtureObjectName(instance));
            return;
        }
        static_cast<b2PolygonShape*>(shape_.get())->Set(points.data(), n);
        shapeReady_ = true;
        return;
    }
    if (!Physics_ChainOk(points.data(), n, chainLoop)) {
        Runtime_Error("Degenerate chain shape fixture for %s", FixtureObjectName(instance));
        return;
    }
    auto* chain = static_cast<b2ChainShape*>(shape_.get());
    // The library asserts that a chain is empty before creating it, so a repeated call has to
    // clear it first.
    chain->Clear();
    // The ghosts read points[1] and points[n - 2], so Physics_ChainOk must have refused a chain of
    // fewer than two points.
    if (chainLoop)
        chain->CreateLoop(points.data(), n);
    else
        chain->CreateChain(points.data(), n, Ghost(points[0], points[1]),
                           Ghost(points[n - 1], points[n - 2]));
    shapeReady_ = true;
}

// Shifts the built shape only. The points list keeps its old values, so running FinalizeShape
// again would put a polygon or chain back where it was.
void CPhysicsFixture::MoveShape(b2Vec2 v) {
    if (shape_ == nullptr || (v.x == 0.0f && v.y == 0.0f)) return;
    switch (shape_->GetType()) {
        case b2Shape::e_circle:
            static_cast<b2CircleShape*>(shape_.get())->m_p += v;
            break;
        case b2Shape::e_edge: {
            auto* e = static_cast<b2EdgeShape*>(shape_.get());
            // Vertices 0 and 3 are the neighbours used for smooth collisions, and must keep their
            // place relative to the edge.
            e->m_vertex0 += v, e->m_vertex1 += v, e->m_vertex2 += v, e->m_vertex3 += v;
            break;
        }
        case b2Shape::e_polygon: {
            auto* p = static_cast<b2PolygonShape*>(shape_.get());
            // The edge normals are left as they are, since a shift does not turn them; the
            // centroid has to move along.
            for (int32_t i = 0; i < p->m_count; ++i) p->m_vertices[i] += v;
            p->m_centroid += v;
            break;
        }
        case b2Shape::e_chain: {
            auto* c = static_cast<b2ChainShape*>(shape_.get());
            // For a loop, m_count includes the closing copy of the first vertex, so that moves too
            // and the loop stays closed.
            for (int32_t i = 0; i < c->m_count; ++i) c->m_vertices[i] += v;
            c->m_prevVertex += v, c->m_nextVertex += v;
            break;
        }
        default:
            break;
    }
}

CPhysicsFixture* PhysicsFixture_Create() {
    auto fixture = std::make_unique<CPhysicsFixture>();
    fixture->id = g_nextId++;
    // Taken before the move below, which leaves the local pointer empty.
    CPhysicsFixture* raw = fixture.get();
    g_fixtures[raw->id] = std::move(fixture);
    return raw;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id) {
    const auto it = g_fixtures.find(id);
    return it == g_fixtures.end() ? nullptr : it->second.get();
}

// Frees the definition and its shape. Library fixtures already created from it keep working, as
// Box2D clones the shape it is given.
bool PhysicsFixture_Delete(int32_t id) {
    return g_fixtures.erase(id) > 0;
}

int32_t PhysicsFixture_Count() {
    return static_cast<int32_t>(g_fixtures.size());
}

void PhysicsFixture_DeleteAll() {
    g_fixtures.clear();
}
