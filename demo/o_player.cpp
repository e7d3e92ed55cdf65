// o_player: the ball the room's view follows. Until a player touches the arrow keys or pad
// 0 it runs a figure of eight across the room, so the camera scrolls over the tile layers
// and stops at the room's edges; from then on the arrow keys, pad 0's left stick and its
// d-pad move it, kept inside the room. It also changes the room's layers as it goes: from
// frame 30 a door opens in the right wall of the Ground tilemap one cell per frame, and the
// Decor layer's sprites fade out.
#include "code/compiled_support.h"

#include <algorithm>
#include <cmath>

#include "code/array.h"
#include "demo_game.h"
#include "object/instance.h"

namespace {

constexpr double kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;
constexpr double kGpPadU = 32781, kGpPadD = 32782, kGpPadL = 32783, kGpPadR = 32784;
constexpr double kGpAxisLH = 32785, kGpAxisLV = 32786;
constexpr double kSpeed = 4;       // pixels a step at full tilt
constexpr double kDeadZone = 0.2;  // stick values nearer 0 than this are rest
constexpr double kRoomWidth = 640, kRoomHeight = 480;

double Check(CompiledFrame& f, const SlotRef& fn, double a) {
    Local result, arg(a);
    Builtin(f, fn, &result, arg);
    return result.Real();
}

double Pad(CompiledFrame& f, const SlotRef& fn, double code) {
    Local result, pad(0.0), c(code);
    Builtin(f, fn, &result, pad, c);
    return result.Real();
}

double Stick(CompiledFrame& f, double axis) {
    const double v = Pad(f, g_demoBuiltin_gamepad_axis_value, axis);
    return std::fabs(v) < kDeadZone ? 0.0 : v;
}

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

// Step: the layer changes of this frame; then dx = keyboard_check(vk_right) -
// keyboard_check(vk_left) + pad 0's d-pad and left stick; dy likewise; any input switches to
// manual control (global.player_manual = 1); manual: move by (dx, dy) * 4 inside the room;
// else t = global.frame_count / 40; x = 320 + 280 * cos(t); y = 240 + 200 * sin(2 * t)
RValue* qvl_Object_o_player_Step_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_player_Step_0", self, other);
    Local count;
    Global_Get(g_demoGlobal_frame_count, count);
    f.line(1);
    ChangeLayers(f, count.Real());
    double dx = Check(f, g_demoBuiltin_keyboard_check, kVkRight) - Check(f, g_demoBuiltin_keyboard_check, kVkLeft);
    double dy = Check(f, g_demoBuiltin_keyboard_check, kVkDown) - Check(f, g_demoBuiltin_keyboard_check, kVkUp);
    dx += Pad(f, g_demoBuiltin_gamepad_button_check, kGpPadR) - Pad(f, g_demoBuiltin_gamepad_button_check, kGpPadL);
    dy += Pad(f, g_demoBuiltin_gamepad_button_check, kGpPadD) - Pad(f, g_demoBuiltin_gamepad_button_check, kGpPadU);
    dx += Stick(f, kGpAxisLH);
    dy += Stick(f, kGpAxisLV);
    dx = std::clamp(dx, -1.0, 1.0);
    dy = std::clamp(dy, -1.0, 1.0);
    f.line(2);
    Local manual;
    Global_Get(g_demoGlobal_player_manual, manual);
    bool isManual = Value_Kind(&manual.v) == VALUE_NUMBER && manual.Real() > 0.5;
    if (!isManual && (dx != 0 || dy != 0)) {
        isManual = true;
        Global_Set(g_demoGlobal_player_manual, Local(1.0).v);
    }
    auto* player = static_cast<CInstance*>(self);
    f.line(3);
    if (isManual) {
        player->SetPosition(static_cast<float>(std::clamp(player->x + dx * kSpeed, 0.0, kRoomWidth)),
                            static_cast<float>(std::clamp(player->y + dy * kSpeed, 0.0, kRoomHeight)));
        return nullptr;
    }
    f.line(4);
    const double t = count.Real() / 40.0;
    player->SetPosition(static_cast<float>(320.0 + 280.0 * std::cos(t)),
                        static_cast<float>(240.0 + 200.0 * std::sin(2.0 * t)));
    return nullptr;
}
