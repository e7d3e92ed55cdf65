// o_env_watertube and o_env_watertube_creature: a decorative tube of glowing water (its sprite
// half transparent in cyan with a faint scrolling highlight added over it) and a creature that
// floats up and down inside one. The tube's size is its image_yscale while a grow (to 64) or a
// shrink (to nothing) runs; in a debug run the keypad's 1 and 0 start them, so a released game
// never resizes its tubes on a stray key.
#include "player_character.h"
#include "scenery.h"

namespace {

constexpr double kBlendNormal = 0, kBlendAdd = 1;
constexpr double kHighlight = 214;  // the water highlight sprite
constexpr double kShrinkKey = 96, kGrowKey = 97;  // numeric keypad 0 and 1
constexpr int64_t kIdle = 3, kGrowing = 27, kShrinking = 28;
constexpr double kGrowStep = 0.5, kShrinkStep = 0.16, kGrownSize = 64;
constexpr double kScroll = 32;

bool KeyPressed(CompiledFrame& f, double key) {
    Local pressed;
    Builtin(f, bi::keyboard_check_pressed, &pressed.v, key);
    return pressed.Truthy();
}

bool DebugRun() {
    Local debug;
    BuiltinGlobal_Get(mv::debug_mode, debug.v);
    return debug.Truthy();
}

bool Drawn(QBObjectBase* tube) {
    return !player_character::Less(MemberReal(tube, mv::size), 2);
}

bool SurfaceExists(CompiledFrame& f, const Local& surface) {
    Local exists;
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

}  // namespace

RValue* qvl_Object_o_env_watertube_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_PreCreate_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Member_Set(f.self, mv::is_foreground, SetBool(no, false));
    return result;
}

RValue* qvl_Object_o_env_watertube_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local cyan;
    f.line(1);
    MemberReal_Set(me, mv::depth, player_character::Truthy(me, mv::is_foreground) ? -47 : 13);
    f.line(2);
    MemberReal_Set(me, mv::image_index, 0);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_alpha, 0.5);
    Builtin(f, bi::make_colour_rgb, &cyan.v, 0.0, 255.0, 255.0);
    Member_Set(me, mv::image_blend, cyan);
    f.line(3);
    MemberReal_Set(me, mv::surf_tex, -1);
    MemberReal_Set(me, mv::yoff, scenery::IRand(f, kScroll));
    MemberReal_Set(me, mv::yspd, scenery::Rand(f, 0.1, 0.2));
    f.line(4);
    const double size = MemberReal(me, mv::sprite_height);
    MemberReal_Set(me, mv::size, size);
    MemberReal_Set(me, mv::size_to, size);
    player_character::SetInt(me, mv::state, kIdle);
    return result;
}

// Step: the highlight scroll, then the grow or shrink under way, or, when idle, the keys.
RValue* qvl_Object_o_env_watertube_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    using player_character::Greater;
    using player_character::Less;
    using player_character::Same;
    f.line(1);
    const double yoff = MemberReal(me, mv::yoff);
    MemberReal_Set(me, mv::yoff, Less(yoff, kScroll) ? yoff + MemberReal(me, mv::yspd) : 0);
    f.line(2);
    const double state = MemberReal(me, mv::state);
    if (Same(state, kGrowing) || Same(state, kShrinking)) {
        const bool growing = Same(state, kGrowing);
        if (!growing) MemberReal_Set(me, mv::size_to, 0);
        const double size = MemberReal(me, mv::size), to = MemberReal(me, mv::size_to);
        double next;
        if (growing)
            next = Less(size, to) ? size + kGrowStep : to;
        else
            next = Greater(size, to) ? size - kShrinkStep : 0;
        MemberReal_Set(me, mv::size, next);
        MemberReal_Set(me, mv::image_yscale, next);
        if (Same(next, to)) player_character::SetInt(me, mv::state, kIdle);
        return result;
    }
    if (!DebugRun()) return result;
    if (KeyPressed(f, kShrinkKey)) {
        player_character::SetInt(me, mv::state, kShrinking);
        MemberReal_Set(me, mv::size_to, 0);
    }
    if (KeyPressed(f, kGrowKey)) {
        player_character::SetInt(me, mv::state, kGrowing);
        MemberReal_Set(me, mv::size_to, kGrownSize);
    }
    return result;
}

// User Event 0: the highlight painted into the tube's surface (made on first use, remade when
// lost, resized while a grow or shrink runs), from yoff pixels above its top to its bottom.
RValue* qvl_Object_o_env_watertube_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (!Drawn(me)) return result;
    Local surface;
    const double width = MemberReal(me, mv::sprite_width), height = MemberReal(me, mv::sprite_height);
    f.line(1);
    Member_Get(me, mv::surf_tex, surface);
    if (!SurfaceExists(f, surface)) {
        Builtin(f, bi::surface_create, &surface.v, width, height);
        Member_Set(me, mv::surf_tex, surface);
    }
    f.line(2);
    const double size = MemberReal(me, mv::size);
    if (!player_character::Same(size, MemberReal(me, mv::size_to)) &&
        !player_character::Same(MemberReal(me, mv::state), kIdle))
        Builtin(f, bi::surface_resize, nullptr, surface, width, size);
    f.line(3);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_clear, nullptr, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 0.16);
    f.line(4);
    const double yoff = MemberReal(me, mv::yoff);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kHighlight, 0.0, 0.0, -yoff, width, height + yoff);
    f.line(5);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

RValue* qvl_Object_o_env_watertube_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (!Drawn(me)) return result;
    Local surface;
    f.line(1);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_self, nullptr);
    f.line(2);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
    f.line(3);
    Builtin(f, bi::event_user, nullptr, 0.0);
    f.line(4);
    Builtin(f, bi::draw_surface, nullptr, *Member_Get(me, mv::surf_tex, surface),
            MemberReal(me, mv::x) - MemberReal(me, mv::sprite_width) / 2,
            MemberReal(me, mv::y) - MemberReal(me, mv::sprite_height));
    f.line(5);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return result;
}

// Clean Up: the highlight surface goes with the tube.
RValue* qvl_Object_o_env_watertube_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    Member_Get(f.self, mv::surf_tex, surface);
    if (SurfaceExists(f, surface)) Builtin(f, bi::surface_free, nullptr, surface);
    MemberReal_Set(f.self, mv::surf_tex, -1);
    return result;
}

RValue* qvl_Object_o_env_watertube_creature_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_creature_PreCreate_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Member_Set(f.self, mv::is_foreground, SetBool(no, false));
    return result;
}

// Create: the float's wave is one of the two built-in functions, kept as its function number
// and called through the value as a script calls it.
RValue* qvl_Object_o_env_watertube_creature_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_creature_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    MemberReal_Set(me, mv::depth, player_character::Truthy(me, mv::is_foreground) ? -48 : 12);
    f.line(2);
    MemberReal_Set(me, mv::image_speed, 0);
    f.line(3);
    MemberReal_Set(me, mv::t, scenery::IRand(f, 360));
    MemberReal_Set(me, mv::f, scenery::Choose(f, bi::dsin.id, bi::dcos.id));
    return result;
}

RValue* qvl_Object_o_env_watertube_creature_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_watertube_creature_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local wave, fn;
    f.line(1);
    const double t = MemberReal(me, mv::t) + 1;
    MemberReal_Set(me, mv::t, t);
    f.line(2);
    CallValue(f, *Member_Get(me, mv::f, fn), &wave.v, t);
    MemberReal_Set(me, mv::y, MemberReal(me, mv::ystart) + 4 * wave.Real());
    return result;
}
