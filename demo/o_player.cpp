// o_player: the ball the room's view follows. It runs a figure of eight across the room, so
// the camera scrolls over the tile layers and stops at the room's edges. It also changes the
// room's layers as it goes: from frame 30 a door opens in the right wall of the Ground
// tilemap one cell per frame, and the Decor layer's sprites fade out.
#include "code/compiled_support.h"

#include <cmath>

#include "code/array.h"
#include "demo_game.h"
#include "object/instance.h"

namespace {

constexpr double kDoorFrame = 30;  // the first frame of the door and the fade
constexpr int kDoorCells = 6;      // cells the door opens, from row 4 of the right wall
constexpr double kFadeFrames = 90;

// The first element of the Ground layer: its tilemap.
double GroundTilemap(CompiledFrame& f) {
    Local elements;
    Builtin(f, g_demoBuiltin_layer_get_all_elements, &elements, Local("Ground"));
    if (Value_Kind(&elements.v) != VALUE_ARRAY || elements.v.arr == nullptr) return -1;
    return elements.v.arr->length > 0 ? Value_AsReal(&elements.v.arr->elements[0]) : -1;
}

// if (t >= 0 && t < door cells) tilemap_set(ground, 0, 19, 4 + t);
// alpha = 1 - t / fade frames for decor_ball and decor_ground.
void ChangeLayers(CompiledFrame& f, double frame) {
    const double t = frame - kDoorFrame;
    if (t < 0) return;
    Local none;
    if (t < kDoorCells) Builtin(f, g_demoBuiltin_tilemap_set, &none, GroundTilemap(f), 0.0, 19.0, 4.0 + t);
    if (t > kFadeFrames) return;
    const auto fade = [&](const Local& name) {
        Local id;
        Builtin(f, g_demoBuiltin_layer_sprite_get_id, &id, Local("Decor"), name);
        Builtin(f, g_demoBuiltin_layer_sprite_alpha, &none, id, 1.0 - t / kFadeFrames);
    };
    fade(Local("decor_ball"));
    fade(Local("decor_ground"));
}

}  // namespace

// Step: t = global.frame_count / 40; x = 320 + 280 * cos(t); y = 240 + 200 * sin(2 * t)
RValue* qvl_Object_o_player_Step_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_player_Step_0", self, other);
    Local count;
    f.line(1);
    Global_Get(g_demoGlobal_frame_count, count);
    const double t = count.Real() / 40.0;
    f.line(2);
    auto* player = static_cast<CInstance*>(self);
    player->SetPosition(static_cast<float>(320.0 + 280.0 * std::cos(t)),
                        static_cast<float>(240.0 + 200.0 * std::sin(2.0 * t)));
    f.line(3);
    ChangeLayers(f, count.Real());
    return nullptr;
}
