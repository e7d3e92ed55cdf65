// o_vfx_attack_dealer: one swing or throw of the player's weapon. The player's attack creates
// it and fills in the weapon's data right after; the dealer shows the slash, flies when the
// weapon is thrown, and on its first step and every third after it tests its attack box
// against what a weapon can hit (o_vfx_attack_dealer_hits.cpp). Whatever it has hit stays in
// hitted_enemies for its whole life, so one dealer hurts each enemy and wall at most once.
//
// Alarm 0, the element burst, is written but never armed: the player's attack sets no alarm,
// and the element is only known after creation.
#include "member_numbers.h"
#include "o_vfx_attack_dealer.h"
#include "qvl.h"

namespace {

constexpr double kNone = -4;
constexpr double kDamageRed = 255;
constexpr double kViewW = 384, kViewH = 216, kViewMargin = 16;
constexpr int32_t kThrown = 5, kBoomerang = 6;
constexpr int32_t kElementParticles = 8;  // particle list positions 1-8, one per element

bool Blank(QBObjectBase* self) { return MemberReal(self, mv::sprite_index) == attack_dealer::kBlankSprite; }

// A variable the creator fills in gets its start value unless the creation already gave it
// one (instance_create_depth's variables are set before Create).
void Preset(QBObjectBase* self, const SlotRef& var, const RValue& start) {
    Local given;
    if (Object_GetVar(self, var.id, ARRAY_NO_INDEX, &given.v) && !IsUndefined(given.v)) return;
    Member_Set(self, var, start);
}
void Preset(QBObjectBase* self, const SlotRef& var, const char* text) {
    Local v;
    Value_SetString(&v.v, text);
    Preset(self, var, v.v);
}

// Thrown weapons fly, and go once the off-screen test, about three times a second, finds
// the box wholly outside the view widened by 16 pixels.
void Fly(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    MemberReal_Set(me, mv::x, MemberReal(me, mv::x) + MemberReal(me, mv::xspd));
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + MemberReal(me, mv::yspd));
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    const double counter = MemberReal(me, mv::varcheck_outside_view);
    if (counter <= speed.Real() / 3) {
        MemberReal_Set(me, mv::varcheck_outside_view, counter + 1);
        return;
    }
    Local left, top;
    Script(f, qvl_Script_camera_get_x, &left.v);
    Script(f, qvl_Script_camera_get_y, &top.v);
    const double l = left.Real(), t = top.Real();
    if (MemberReal(me, mv::bbox_right) < l - kViewMargin || MemberReal(me, mv::bbox_left) > l + kViewW + kViewMargin ||
        MemberReal(me, mv::bbox_bottom) < t - kViewMargin || MemberReal(me, mv::bbox_top) > t + kViewH + kViewMargin) {
        Script(f, qvl_Script_del, nullptr);
    }
    MemberReal_Set(me, mv::varcheck_outside_view, 0);
}

}  // namespace

// Create: every variable at its start value; the creator overwrites the weapon's data right
// after (values given with the creation itself are kept).
RValue* qvl_Object_o_vfx_attack_dealer_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_dealer_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local none(kNone), zero(0.0), list, system, emitter, undefined, particles, particle;
    f.line(1);
    Preset(me, mv::xspd, zero);
    Preset(me, mv::yspd, zero);
    MemberReal_Set(me, mv::depth, -30);
    MemberReal_Set(me, mv::image_speed, 0.75);
    Preset(me, mv::WPN_ID, zero);
    Preset(me, mv::TYPE, "NORMAL");
    Preset(me, mv::KIND, Local(10.0));
    Preset(me, mv::SPECIAL, "NONE");
    Preset(me, mv::ATK, zero);
    f.line(2);
    NewArray(f, &list.v, none);
    Member_Set(me, mv::hitted_enemies, list);
    NewArray(f, &list.v, zero, zero, zero, zero, Local(kDamageRed));
    Member_Set(me, mv::hitbox, list);
    f.line(3);
    Member_Set(me, mv::varcheck_outside_view, zero);
    MemberReal_Set(me, mv::varcheck_collision_t, 3);
    f.line(4);
    Value_SetUndefined(&undefined.v);
    Script(f, qvl_Script_particles_get_system, &system.v, undefined);
    Member_Set(me, mv::part_system, system);
    Builtin(f, bi::part_emitter_create, &emitter.v, system);
    Member_Set(me, mv::part_emitter, emitter);
    f.line(5);
    NewArray(f, &particles.v, none);
    for (int32_t n = 1; n <= kElementParticles; ++n) {
        Script(f, qvl_Script_particles_get_particle, &particle.v, static_cast<double>(n));
        Builtin(f, bi::array_push, nullptr, particles, particle);
    }
    Member_Set(me, mv::part_particle, particles);
    return result;
}

// Alarm 0: a burst of the attack element's particles over the slash (none for the default
// element).
RValue* qvl_Object_o_vfx_attack_dealer_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_dealer_Alarm_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local type, number, particles, particle, system, emitter, amount, count;
    f.line(1);
    Member_Get(me, mv::TYPE, type);
    Script(f, qvl_Script_attack_get_type_particle, &number.v, type);
    Member_Get(me, mv::part_particle, particles);
    Element_Get(particles, static_cast<int32_t>(number.Real()) - 10, particle);
    if (Value_EqualsInt(&particle.v, static_cast<int32_t>(kNone))) return result;
    f.line(2);
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    const double w = MemberReal(me, mv::sprite_width), h = MemberReal(me, mv::sprite_height);
    Member_Get(me, mv::part_system, system);
    Member_Get(me, mv::part_emitter, emitter);
    Builtin(f, bi::part_emitter_region, nullptr, system, emitter, x, x + w, y - h / 2, y + h / 2, 0.0, 0.0);
    f.line(3);
    Script(f, qvl_Script_rand, &amount.v, 25.0, 50.0);
    Script(f, qvl_Script_particles_set_value, &count.v, amount);
    Builtin(f, bi::part_emitter_burst, nullptr, system, emitter, particle, count);
    return result;
}

// Step: motion and end of life (not for the blank sprite), then the collision tests on the
// first step and every third. A dealer that ends here still makes this step's tests.
RValue* qvl_Object_o_vfx_attack_dealer_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_dealer_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    if (!Blank(me)) {
        Local kind;
        Member_Get(me, mv::KIND, kind);
        if (Value_EqualsInt(&kind.v, kBoomerang) || Value_EqualsInt(&kind.v, kThrown)) {
            Fly(f);
        } else if (MemberReal(me, mv::image_index) + MemberReal(me, mv::image_speed) >=
                   MemberReal(me, mv::image_number)) {
            Script(f, qvl_Script_del, nullptr);
        }
    }
    f.line(2);
    const double counter = MemberReal(me, mv::varcheck_collision_t) + 1;
    MemberReal_Set(me, mv::varcheck_collision_t, counter);
    if (counter >= 3) {
        MemberReal_Set(me, mv::varcheck_collision_t, 0);
        attack_dealer::Collide(f);
    }
    return result;
}

// Draw: the slash itself; the blank sprite draws nothing.
RValue* qvl_Object_o_vfx_attack_dealer_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_dealer_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    if (!Blank(f.self)) Builtin(f, bi::draw_self, nullptr);
    return result;
}

// Clean Up: the emitter goes with the dealer.
RValue* qvl_Object_o_vfx_attack_dealer_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_attack_dealer_CleanUp_0", self, other, result, argc, args, 0);
    Local system, emitter;
    f.line(1);
    Member_Get(f.self, mv::part_system, system);
    Member_Get(f.self, mv::part_emitter, emitter);
    Builtin(f, bi::part_emitter_destroy, nullptr, system, emitter);
    return result;
}
