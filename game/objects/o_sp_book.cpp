// o_sp_book: the book of a save point. At rest it bobs closed at its place; the save-point
// trigger opens it (27: it rises 12 pixels while the opening plays, then 25: it floats open
// on its last frame); the save-point menu or the end of the save sequence closes it again
// (28: it sinks back while the animation runs backwards, then rests). Its User Event 0, run
// by the menu when the player saves, records the restart point and bursts into the ring of
// save particles that starts the save sequence. Drawn with a pulsing outline and a trail.
//
// The trail keeps the two colours it was registered with: the book holds no reference to
// its trail record, so the record's colours do not follow the outline's pulse.
#include <algorithm>
#include <cmath>

#include "game_assets.h"
#include "objects.h"
#include "player_character.h"

namespace {

using player_character::Real;
using player_character::SetReal;

constexpr int32_t kResting = 3, kOpening = 27, kOpen = 25, kClosing = 28;
constexpr double kRise = 12;             // pixels the open book floats above its place
constexpr double kFrameStep = 0.25;      // frames a step, opening and closing
constexpr double kSaveParticle = 107;    // o_vfx_save_particle
constexpr double kSaveSequence = 2;      // the scripted event that goes on with the save

void SetInteger(QBObjectBase* self, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(self, var, v);
}

// The runner's one-argument math built-ins, as numbers.
double Math(CompiledFrame& f, const SlotRef& fn, double x) {
    Local out;
    Builtin(f, fn, &out.v, x);
    return out.Real();
}

double Lerp(CompiledFrame& f, double a, double b, double amount) {
    Local out;
    Builtin(f, bi::lerp, &out.v, a, b, amount);
    return out.Real();
}

void Opening(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    SetReal(me, mv::image_speed, kFrameStep);
    SetReal(me, mv::y, Lerp(f, Real(me, mv::y), Real(me, mv::ystart) - kRise, 0.05));
    if (!player_character::Greater(Real(me, mv::image_index) + Real(me, mv::image_speed),
                                   Real(me, mv::image_number) - 1))
        return;
    SetInteger(me, mv::state, kOpen);
    SetReal(me, mv::t, 0);
}

void Open(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double t = Real(me, mv::t);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::image_index, Real(me, mv::image_number) - 1);
    SetReal(me, mv::y, Real(me, mv::ystart) - kRise + 2 * Math(f, bi::dsin, 2 * t));
    SetReal(me, mv::t, t + 1);
}

void Closing(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local near;
    const double ystart = Real(me, mv::ystart);
    SetReal(me, mv::y, Lerp(f, Real(me, mv::y), ystart, 0.1));
    SetReal(me, mv::image_speed, 0);
    const double last = Real(me, mv::image_number) - 1;
    SetReal(me, mv::image_index, std::clamp(Real(me, mv::image_index) - kFrameStep, 0.0, std::max(last, 0.0)));
    Script(f, qvl_Script_near, &near.v, Real(me, mv::y), ystart, 0.5);
    if (!near.Truthy() || !player_character::Same(Real(me, mv::image_index), 0)) return;
    SetInteger(me, mv::state, kResting);
    SetReal(me, mv::t, 0);
}

void Resting(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double t = Real(me, mv::t) + 1;
    SetReal(me, mv::t, t);
    SetReal(me, mv::y, Real(me, mv::ystart) + 4 * Math(f, bi::dsin, 2 * t));
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::image_index, 0);
}

}  // namespace

RValue* qvl_Object_o_sp_book_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_book_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local first, second, colours, alphas, interval, id, undefined;
    f.line(1);
    SetReal(me, mv::depth, -9);
    SetInteger(me, mv::state, kResting);
    SetReal(me, mv::t, 0);
    SetReal(me, mv::col_t, 0);
    f.line(2);
    Builtin(f, bi::make_colour_rgb, &first.v, 0.0, 255.0, 26.0);
    Builtin(f, bi::make_colour_rgb, &second.v, 0.0, 247.0, 255.0);
    Member_Set(me, mv::outline_col_i, first);
    Member_Set(me, mv::outline_col_f, second);
    f.line(3);
    NewArray(f, &colours.v, first, second);
    NewArray(f, &alphas.v, 0.33, 0.0);
    Script(f, qvl_Script_particles_set_value, &interval.v, 6.0);
    Script(f, qvl_Script_trail_add, nullptr, *Member_Get(me, mv::id, id), colours, alphas, 0.75, interval,
           undefined);
    return result;
}

// Step: the outline's pulse, then the phase (any state other than 27, 25 and 28 rests).
RValue* qvl_Object_o_sp_book_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_book_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local state;
    f.line(1);
    SetReal(me, mv::col_t, Real(me, mv::col_t) + 1);
    f.line(2);
    Member_Get(me, mv::state, state);
    if (Value_EqualsInt(&state.v, kOpening))
        Opening(f);
    else if (Value_EqualsInt(&state.v, kOpen))
        Open(f);
    else if (Value_EqualsInt(&state.v, kClosing))
        Closing(f);
    else
        Resting(f);
    return result;
}

// Draw: the one-colour outline swinging between the two colours every 180 steps, its alpha
// pulsing between 0.75 and 1 every 540 steps, the book itself opaque.
RValue* qvl_Object_o_sp_book_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_book_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local first, second, colour, sprite, frame, x, y;
    const double t = Real(me, mv::col_t);
    f.line(1);
    Member_Get(me, mv::outline_col_i, first);
    Member_Get(me, mv::outline_col_f, second);
    Builtin(f, bi::merge_colour, &colour.v, first, second, std::abs(Math(f, bi::dsin, t)));
    f.line(2);
    const double outlineAlpha = std::abs(0.25 * Math(f, bi::dcos, t / 3)) + 0.75;
    Script(f, qvl_Script_draw_sprite_outline, nullptr, *Member_Get(me, mv::sprite_index, sprite),
           *Member_Get(me, mv::image_index, frame), *Member_Get(me, mv::x, x), *Member_Get(me, mv::y, y), 1.0,
           1.0, colour, 1.0, outlineAlpha);
    return result;
}

// User Event 0, the save burst: the restart point one pixel above the player's feet in this
// room, the sound, a ring of save particles (one every 10 / particle-setting degrees; one
// alone when the setting gives no positive step), a chromatic jolt, and the save sequence
// 2.25 seconds later.
RValue* qvl_Object_o_sp_book_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_book_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local px, py, above, room, name, save, amount, step, ten(10.0), made, angle, undefined;
    const int32_t player = static_cast<int32_t>(obj::parent_Player);
    f.line(1);
    Target_Get(player, mv::x, px);
    Target_Get(player, mv::y, py);
    Sub(above, py, Local(1.0));
    BuiltinGlobal_Get(mv::room, room);
    Builtin(f, bi::room_get_name, &name.v, room);
    NewArray(f, &save.v, px, above, name);
    Global_Set(gv::SAVE, save);
    f.line(2);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_save_point));
    f.line(3);
    Script(f, qvl_Script_game_get_settings, &amount.v, "VISUAL", "particles");
    Div(step, ten, amount);
    f.line(4);
    const double by = step.Real();
    const double x = Real(me, mv::x), y = Real(me, mv::y), depth = Real(me, mv::depth) + 5;
    for (double a = 0; a < 360; a += by) {
        Builtin(f, bi::instance_create_depth, &made.v, x, y, depth, kSaveParticle);
        Member_Set(Instance_Of(f, made), mv::dir, Local(a));
        // A step of 0 or less (a negative setting) would never reach 360.
        if (!(by > 0)) break;
    }
    f.line(5);
    Script(f, qvl_Script_shaders_chroma_set_distance, nullptr, 16.0);
    f.line(6);
    Local frames;
    Mul(frames, Local(player_character::RoomSpeed()), Local(2.25));
    Script(f, qvl_Script_event_set_alarm, nullptr, kSaveSequence, frames, undefined);
    return result;
}
