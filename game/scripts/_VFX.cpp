// Script asset _VFX: the short-lived effect objects. vfx_create places an effect at the effect
// depth and tells it whether to stay silent; five wrappers build the effects that many places
// need with the same settings: dust on the floor and from the ceiling (optionally a mirrored
// pair), debris thrown in front of or behind the scene, and a fading silhouette of the caller.
// The scripts keep no state of their own: they only write variables of what they create.
#include "game_assets.h"
#include "qvl.h"

namespace {

constexpr double kNoone = -4;
constexpr double kEffectDepth = -25;

constexpr double kDustBottom = game_asset::object_o_vfx_smoke_land;
constexpr double kDustTop = game_asset::object_o_vfx_smoke_roof;
constexpr double kDebris = game_asset::object_o_vfx_debris;
constexpr double kDebrisBack = game_asset::object_o_vfx_debris_back;
constexpr double kSilhouette = game_asset::object_o_vfx_silhouette;

// The two dust scripts differ only in the object: a cloud at x + offset and, for a pair, a
// mirrored one at x - offset. Neither returns an instance.
RValue* Dust(CompiledFrame& f, double object) {
    Local offsetDefault(0.0), x, made, undefined;
    Value_SetUndefined(&undefined.v);
    Default(f, 2, true);
    Default(f, 3, offsetDefault);
    f.line(2);
    Add(x, f.arg(0), f.arg(3));
    Script(f, qvl_Script_vfx_create, &made.v, x, f.arg(1), object, undefined);
    f.line(3);
    if (!Value_AsBool(&f.arg(2))) return Return(f, undefined);
    Sub(x, f.arg(0), f.arg(3));
    Script(f, qvl_Script_vfx_create, &made.v, x, f.arg(1), object, undefined);
    Member_Set(Instance_Of(f, made), mv::image_xscale, Local(-1.0));
    return Return(f, undefined);
}

}  // namespace

RValue* qvl_GlobalScript__VFX(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__VFX", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::vfx_create, qvl_Script_vfx_create);
    BindMethod(gv::vfx_create_dust_bottom, qvl_Script_vfx_create_dust_bottom);
    BindMethod(gv::vfx_create_dust_top, qvl_Script_vfx_create_dust_top);
    BindMethod(gv::vfx_create_debris, qvl_Script_vfx_create_debris);
    BindMethod(gv::vfx_create_debris_back, qvl_Script_vfx_create_debris_back);
    BindMethod(gv::vfx_create_silhouette, qvl_Script_vfx_create_silhouette);
    return result;
}

// vfx_create(x, y, object, sound = true): the effect at (x, y), depth -25, with mute = not
// sound; -4 and nothing made when the object is -4.
RValue* qvl_Script_vfx_create(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vfx_create", self, other, result, argc, args, 4);
    Default(f, 3, true);
    Local made, mute;
    f.line(1);
    if (Value_EqualsInt(&f.arg(2), static_cast<int32_t>(kNoone))) return Return(f, Local(kNoone));
    f.line(2);
    Builtin(f, bi::instance_create_depth, &made.v, f.arg(0), f.arg(1), kEffectDepth, f.arg(2));
    f.line(3);
    Member_Set(Instance_Of(f, made), mv::mute, SetBool(mute, !Value_AsBool(&f.arg(3))));
    return Return(f, made);
}

// vfx_create_dust_bottom(x, y, pair = true, offset = 0): dust where something meets the floor.
RValue* qvl_Script_vfx_create_dust_bottom(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vfx_create_dust_bottom", self, other, result, argc, args, 4);
    f.line(1);
    return Dust(f, kDustBottom);
}

// vfx_create_dust_top(x, y, pair = true, offset = 0): dust falling from a ceiling.
RValue* qvl_Script_vfx_create_dust_top(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vfx_create_dust_top", self, other, result, argc, args, 4);
    f.line(1);
    return Dust(f, kDustTop);
}

// vfx_create_debris(x, y, xspd, yspd): a foreground piece thrown with those speeds, on a
// random one of the debris frames 0 to 6.
RValue* qvl_Script_vfx_create_debris(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vfx_create_debris", self, other, result, argc, args, 4);
    Local made, undefined, frame;
    f.line(1);
    Script(f, qvl_Script_vfx_create, &made.v, f.arg(0), f.arg(1), kDebris, undefined);
    QBObjectBase* piece = Instance_Of(f, made);
    f.line(2);
    Member_Set(piece, mv::xspd, f.arg(2));
    Member_Set(piece, mv::yspd, f.arg(3));
    Script(f, qvl_Script_irand, &frame.v, 6.0);
    Member_Set(piece, mv::image_index, frame);
    f.line(3);
    return Return(f, made);
}

// vfx_create_debris_back(x, y, xspd, yspd, collide = true): a background piece on a random
// frame 2 to 6, which meets floors and splashes in water only when collide is true.
RValue* qvl_Script_vfx_create_debris_back(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vfx_create_debris_back", self, other, result, argc, args, 5);
    Default(f, 4, true);
    Local made, undefined, frame;
    f.line(2);
    Script(f, qvl_Script_vfx_create, &made.v, f.arg(0), f.arg(1), kDebrisBack, undefined);
    QBObjectBase* piece = Instance_Of(f, made);
    f.line(3);
    Member_Set(piece, mv::xspd, f.arg(2));
    Member_Set(piece, mv::yspd, f.arg(3));
    Script(f, qvl_Script_irand, &frame.v, 2.0, 6.0);
    Member_Set(piece, mv::image_index, frame);
    Member_Set(piece, mv::can_collide, f.arg(4));
    Member_Set(piece, mv::can_splash, f.arg(4));
    f.line(4);
    return Return(f, made);
}

// vfx_create_silhouette(color, scale_grow = 1.001, alpha_decay = 0.9): a still copy of the
// calling instance's current frame, as it stands now (position, frame, angle, scales), that
// grows and fades by those factors per step. The caller must be an instance.
RValue* qvl_Script_vfx_create_silhouette(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vfx_create_silhouette", self, other, result, argc, args, 3);
    Local growDefault(1.001), decayDefault(0.9);
    Default(f, 1, growDefault);
    Default(f, 2, decayDefault);
    Local x, y, made, undefined, v;
    f.line(2);
    Member_Get(f.self, mv::x, x);
    Member_Get(f.self, mv::y, y);
    Script(f, qvl_Script_vfx_create, &made.v, x, y, kSilhouette, undefined);
    QBObjectBase* copy = Instance_Of(f, made);
    f.line(3);
    Member_Set(copy, mv::color, f.arg(0));
    Member_Set(copy, mv::scale_grow, f.arg(1));
    Member_Set(copy, mv::alpha_decay, f.arg(2));
    for (const SlotRef* var : {&mv::sprite_index, &mv::image_index, &mv::image_angle, &mv::image_xscale,
                               &mv::image_yscale}) {
        Member_Get(f.self, *var, v);
        Member_Set(copy, *var, v);
    }
    f.line(4);
    return Return(f, made);
}
