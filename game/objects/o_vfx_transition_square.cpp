// o_vfx_transition_square: one line of the zone transition's square wipe, a column when the
// wave goes sideways, a row when it goes up or down, drawn in the GUI layer. Each line grows
// its squares, hands the wave on to a new line 16 units further every 3 steps, and the line
// that finds the far edge tells the zone transition (state 28) that the screen is covered.
// The lines are persistent: in the next room they shrink away in the order they came, each
// later line 4 steps behind the one before, and go.
#include <algorithm>

#include "game_assets.h"
#include "player_character.h"

using player_character::Real;
using player_character::SetReal;
using player_character::Same;

namespace {

constexpr int64_t kCovering = 27, kRevealing = 28, kWaveDone = 22;
constexpr double kCell = 16;            // the grid of the squares
constexpr double kFullFrame = 14;       // the square at its full size
constexpr double kDark = 1967879;       // red 7, green 7, blue 30
constexpr double kGuiWidth = 384, kGuiHeight = 216;

void SetState(QBObjectBase* self, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(self, mv::state, v);
}

// The wave's direction: 0 right, 1 up, 2 left, 3 down. No transition gives another value; one
// that does (or no whole number at all) goes right, so the wave still ends at an edge.
int Direction(QBObjectBase* self) {
    const double dir = Real(self, mv::DIR);
    for (int d = 1; d <= 3; ++d)
        if (Same(dir, d)) return d;
    return 0;
}

// The zone transition the wave belongs to, or null when there is none.
QBObjectBase* Zone(CompiledFrame& f) {
    return Instance_GetFirst(f.self, f.other, static_cast<int32_t>(game_asset::object_o_transition_zone));
}

}  // namespace

// Create: nothing grown yet, covering, going right until the creator says otherwise.
RValue* qvl_Object_o_vfx_transition_square_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_transition_square_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::image_index, 0);
    SetReal(me, mv::depth, -1100);
    SetState(me, kCovering);
    SetReal(me, mv::DIR, 0);
    SetReal(me, mv::index_offset, 0);
    return result;
}

// Alarm 0: the wave moves on. While the zone transition waits for it, a new line is made
// here, 3 steps of its own away from moving on again and 2 reveal steps later than this one;
// it moves a cell on, or, when this line stands at the far edge, stays and the zone
// transition learns that the screen is covered.
RValue* qvl_Object_o_vfx_transition_square_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_transition_square_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local made, dir;
    f.line(1);
    QBObjectBase* zone = Zone(f);
    if (zone == nullptr || Same(Real(zone, mv::state), kWaveDone)) return result;
    f.line(2);
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    Builtin(f, bi::instance_create_depth, &made.v, x, y, Real(me, mv::depth),
            static_cast<double>(game_asset::object_o_vfx_transition_square));
    QBObjectBase* next = Instance_Of(f, made);
    Member_Set(next, mv::DIR, *Member_Get(me, mv::DIR, dir));
    player_character::SetAlarm(next, 0, player_character::RoomSpeed() / 20);
    SetReal(next, mv::index_offset, Real(me, mv::index_offset) + 2);
    f.line(3);
    bool moved = false;
    switch (Direction(me)) {
        case 1:
            if ((moved = player_character::Greater(y, 0))) SetReal(next, mv::y, y - kCell);
            break;
        case 2:
            if ((moved = !player_character::Less(x, 0))) SetReal(next, mv::x, x - kCell);
            break;
        case 3:
            if ((moved = player_character::Less(y, 224))) SetReal(next, mv::y, y + kCell);
            break;
        default:
            if ((moved = !player_character::Greater(x, 392))) SetReal(next, mv::x, x + kCell);
            break;
    }
    if (!moved) SetState(zone, kRevealing);
    return result;
}

// Step: covering, the squares grow half a frame a step (full in 28 steps) and the player
// stays locked; revealing, they shrink back, then the line waits out its offset and goes.
RValue* qvl_Object_o_vfx_transition_square_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_transition_square_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local no, undefined;
    const double state = Real(me, mv::state);
    if (Same(state, kCovering)) {
        f.line(1);
        const double frame = Real(me, mv::image_index) + 0.5;
        SetReal(me, mv::image_index, frame);
        Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(no, false));
        if (!player_character::Less(frame, kFullFrame)) SetReal(me, mv::image_index, kFullFrame);
    } else if (Same(state, kRevealing)) {
        f.line(2);
        const double frame = Real(me, mv::image_index);
        if (!Same(frame, 0)) {
            SetReal(me, mv::image_index, frame - 0.5);
        } else {
            const double offset = Real(me, mv::index_offset) - 0.5;
            SetReal(me, mv::index_offset, offset);
            if (!player_character::Greater(offset, 0)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
        }
    }
    return result;
}

// Room Start: the room has changed under the cover; the line starts to reveal it.
RValue* qvl_Object_o_vfx_transition_square_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_transition_square_Other_4", self, other, result, argc, args, 0);
    f.line(1);
    SetState(f.self, kRevealing);
    return result;
}

// Draw GUI End: the line's squares in the GUI space of 384 x 216 scaled to the window, each
// at the line's frame, which while revealing is held back by the line's offset; never a
// frame the sprite does not have.
RValue* qvl_Object_o_vfx_transition_square_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_transition_square_Draw_75", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local size, sprite;
    f.line(1);
    Script(f, qvl_Script_game_get_settings, &size.v, "VISUAL", "screen_size");
    Builtin(f, bi::display_set_gui_maximize, nullptr, size, size);
    f.line(3);
    double frame = Real(me, mv::image_index);
    if (Same(Real(me, mv::state), kRevealing)) frame += Real(me, mv::index_offset);
    frame = std::clamp(frame, 0.0, std::max(0.0, Real(me, mv::image_number) - 1));
    Member_Get(me, mv::sprite_index, sprite);
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    f.line(4);
    const int dir = Direction(me);
    const bool column = dir == 0 || dir == 2;
    const double length = column ? kGuiHeight : kGuiWidth;
    for (double d = 0; d < length; d += kCell) {
        Builtin(f, bi::draw_sprite_ext, nullptr, sprite, frame, column ? x : x + d, column ? y + d : y, 1.0, 1.0,
                0.0, kDark, 1.0);
    }
    return result;
}
