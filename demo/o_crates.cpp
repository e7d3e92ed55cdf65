// o_crates: the physics part of the demo. Its room has a physics world; its Create event
// lays a floor, stacks a pyramid of crates on it and puts a heavy ball to their left; its
// Step event throws the ball at the stack. Crates count the ball's hits in
// global.crate_hits through their collision event. Its Draw event draws the world with the
// physics debug drawing, through the room's view like every other Draw event; the whole room
// is then drawn through the demo's surface pass with its colour band.
#include "code/compiled_support.h"
#include "code/operators.h"
#include "demo_game.h"
#include "graphics_api/gr_frame.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "room/room.h"
#include "room/room_state.h"

namespace {

// Crate half size and the pyramid's rows, in pixels.
constexpr double kCrate = 12.0;
constexpr int kRows = 6;
constexpr double kFloorY = 440.0;

// A new instance of object at (x, y) with a fixture made by shape and bound to it.
template <typename Shape>
CInstance* Place(CompiledFrame& f, int32_t object, double x, double y, double density, Shape shape) {
    CInstance* instance = g_CurrentRoom->CreateInstance(static_cast<float>(x), static_cast<float>(y), object);
    Local fixture, none, id(static_cast<double>(instance->id));
    Builtin(f, g_demoBuiltin_physics_fixture_create, &fixture);
    shape(fixture);
    Builtin(f, g_demoBuiltin_physics_fixture_set_density, &none, fixture, density);
    Builtin(f, g_demoBuiltin_physics_fixture_set_friction, &none, fixture, 0.6);
    Builtin(f, g_demoBuiltin_physics_fixture_bind, &none, fixture, id);
    Builtin(f, g_demoBuiltin_physics_fixture_delete, &none, fixture);
    return instance;
}

}  // namespace

// Create: the floor, the pyramid, the ball; the colour band and the surface pass are set up.
RValue* qvl_Object_o_crates_Create_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_crates_Create_0", self, other);
    Local none, zero(0.0);
    f.line(1);
    Global_Set(g_demoGlobal_crate_hits, zero);
    f.line(2);
    Place(f, DEMO_OBJECT_GROUND, 320.0, kFloorY + 10.0, 0.0, [&](Local& fixture) {
        Builtin(f, g_demoBuiltin_physics_fixture_set_box_shape, &none, fixture, 320.0, 10.0);
    });
    f.line(3);
    for (int row = 0; row < kRows; ++row) {
        for (int i = 0; i < kRows - row; ++i) {
            const double x = 420.0 + (i - (kRows - row - 1) / 2.0) * (2 * kCrate + 1);
            const double y = kFloorY - kCrate - row * 2 * kCrate;
            Place(f, DEMO_OBJECT_CRATE, x, y, 1.0, [&](Local& fixture) {
                Builtin(f, g_demoBuiltin_physics_fixture_set_box_shape, &none, fixture, kCrate, kCrate);
            });
        }
    }
    f.line(4);
    CInstance* ball = Place(f, DEMO_OBJECT_BALL, 60.0, kFloorY - 16.0, 6.0, [&](Local& fixture) {
        Builtin(f, g_demoBuiltin_physics_fixture_set_circle_shape, &none, fixture, 16.0);
        Builtin(f, g_demoBuiltin_physics_fixture_set_restitution, &none, fixture, 0.2);
    });
    Local ballId(static_cast<double>(ball->id));
    Global_Set(g_demoGlobal_ball_id, ballId);
    f.line(5);
    Demo_MakeBand(f, Window_GetGameWidth(), Window_GetGameHeight());
    Demo_InstallSurfacePass();
    return nullptr;
}

// Draw: physics_world_draw_debug(phy_debug_render_shapes | phy_debug_render_joints)
RValue* qvl_Object_o_crates_Draw_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_crates_Draw_0", self, other);
    Local result, shapesAndJoints(3.0);
    f.line(1);
    RValue* args[] = {&shapesAndJoints};
    Builtin_CallByIndex(self, other, &result, 1, g_demoBuiltin_physics_world_draw_debug.id, args);
    return nullptr;
}

// Step: on frame DEMO_THROW_FRAME, with (global.ball_id) physics_apply_impulse(x, y, 2400, -100).
RValue* qvl_Object_o_crates_Step_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_crates_Step_0", self, other);
    Local count, id, none;
    f.line(1);
    Global_Get(g_demoGlobal_frame_count, count);
    if (count.Real() != DEMO_THROW_FRAME) return nullptr;
    f.line(2);
    Global_Get(g_demoGlobal_ball_id, id);
    CInstance* ball = Instance_FindById(static_cast<int32_t>(id.Real()));
    if (ball == nullptr) return nullptr;
    CompiledFrame with("qvl_Object_o_crates_Step_0", ball, self);
    Builtin(with, g_demoBuiltin_physics_apply_impulse, &none, static_cast<double>(ball->x),
            static_cast<double>(ball->y), 2400.0, -100.0);
    return nullptr;
}

// Collision (crates with the ball, crates and the ground; the ball with the ground):
// if (other.object_index == o_ball) global.crate_hits += 1
RValue* qvl_Object_o_crate_Collision_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_crate_Collision_0", self, other);
    Local hits;
    f.line(1);
    if (static_cast<CInstance*>(other)->objectIndex != DEMO_OBJECT_BALL) return nullptr;
    f.line(2);
    Global_Get(g_demoGlobal_crate_hits, hits);
    Value_AddAssignInt(&hits, 1);
    Global_Set(g_demoGlobal_crate_hits, hits);
    return nullptr;
}
