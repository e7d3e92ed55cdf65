/*
 * Supplies the default drawing target, which writes primitives as coloured vertices into the
 * runner's batch, and the switch between it and an installed one. Each primitive reserves exactly
 * the vertices it will fill and draws nothing if the reservation returns null. Colour and depth
 * come from the global draw state as the vertices are written, so SetColour has to come before the
 * shapes it is meant for.
 */
#include "physics/physics_draw_target.h"

#include <cmath>

#include "graphics/draw_state.h"
#include "graphics_api/vertex_builder.h"

namespace {

// Each segment spans 15 degrees; an outline takes 48 vertices and a filled ellipse 72.
constexpr int32_t kEllipseSegments = 24;
constexpr float kTwoPi = 6.2831853f;

// Coloured vertices straight into the batch, in the draw colour and at the draw depth.
class BatchTarget final : public PhysicsDrawTarget {
public:
    void SetColour(uint32_t colour) override { GR_Draw_Set_Colour(colour & 0xFFFFFFu); }
    void Line(float x1, float y1, float x2, float y2) override {
        VertexColoured* v = Reserve(PRIMITIVE_LINE_LIST, 2);
        if (v == nullptr) return;
        Put(v, 0, x1, y1), Put(v, 1, x2, y2);
    }
    void Triangle(float x1, float y1, float x2, float y2, float x3, float y3) override {
        VertexColoured* v = Reserve(PRIMITIVE_TRIANGLE_LIST, 3);
        if (v == nullptr) return;
        Put(v, 0, x1, y1), Put(v, 1, x2, y2), Put(v, 2, x3, y3);
    }
    void Ellipse(float x1, float y1, float x2, float y2, bool outline) override {
        const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
        // The absolute values let the box's corners come in either order.
        const float rx = std::fabs(x2 - x1) * 0.5f, ry = std::fabs(y2 - y1) * 0.5f;
        VertexColoured* v = Reserve(outline ? PRIMITIVE_LINE_LIST : PRIMITIVE_TRIANGLE_LIST,
                                    kEllipseSegments * (outline ? 2 : 3));
        if (v == nullptr) return;
        int32_t n = 0;
        for (int32_t i = 0; i < kEllipseSegments; ++i) {
            const float a0 = kTwoPi * static_cast<float>(i) / kEllipseSegments;
            // The same expression as a0 of the next segment, so neighbouring segments share their
            // end point exactly and leave no gap.
            const float a1 = kTwoPi * static_cast<float>(i + 1) / kEllipseSegments;
            // A filled segment is a triangle from the centre, an outline segment just the two rim
            // points; n therefore ends at the count reserved above.
            if (!outline) Put(v, n++, cx, cy);
            Put(v, n++, cx + rx * std::cos(a0), cy + ry * std::sin(a0));
            Put(v, n++, cx + rx * std::cos(a1), cy + ry * std::sin(a1));
        }
    }

private:
    static VertexColoured* Reserve(int32_t type, int32_t n) {
        return static_cast<VertexColoured*>(
            VertexBuilder_Alloc(type, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, n));
    }
    static void Put(VertexColoured* v, int32_t i, float x, float y) {
        v[i] = VertexColoured{x, y, Draw_State().depth, Draw_PackedColour()};
    }
};

BatchTarget g_batch;
// Null stands for g_batch.
PhysicsDrawTarget* g_target = nullptr;

}  // namespace

PhysicsDrawTarget& PhysicsDraw_Target() {
    return g_target != nullptr ? *g_target : g_batch;
}

void PhysicsDraw_SetTarget(PhysicsDrawTarget* target) {
    // Only the pointer is kept: whoever installs a target must keep it alive until another, or
    // null, replaces it.
    g_target = target;
}
