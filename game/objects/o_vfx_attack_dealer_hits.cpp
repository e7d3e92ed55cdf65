// o_vfx_attack_dealer's collision tests: breakable lights, enemies, breakable walls, grass and
// vines, and two content objects that give souls. Each list query works on a list of its own,
// freed after its loop; the cheap place_meeting pre-tests keep the list queries off most steps.
//
// Instances whose objects do not set what a test reads (a light without `state`, a wall
// without `can_be_hit_by_player`, grass without `die`: their own events are not all built)
// count as unlit, unbreakable and uncuttable instead of stopping the game on an unset variable.
#include <algorithm>
#include <string>

#include "member_numbers.h"
#include "o_vfx_attack_dealer.h"
#include "qvl.h"

namespace {

constexpr double kLamp = 7;            // o_env_break_lamp
constexpr double kFakeWall = 5;        // o_Block_Fake
constexpr double kGrassGate = 120;     // grass and vines are only tested while the dealer meets one
constexpr double kGrass = 25;          // o_env_Grass
constexpr double kVines = 28;          // o_env_Vines
constexpr double kSqueaker = 24;       // gives 5-10 souls and squeaks
constexpr double kCutter = 26;         // gives 1-3 souls and the cutting sound
constexpr double kEnemy = 118;         // parent_Enemy
constexpr double kPlayer = 127;        // parent_Player
constexpr double kSpark = 87;          // o_vfx_attack_hit
constexpr double kExplosionSeq = 100;  // o_vfx_explotion_seq
constexpr double kSoul = 113;          // o_vfx_soul_stamina
constexpr double kBurst = 98, kPuff = 99;
constexpr double kCutSound = 21;
constexpr double kNone = -4;
constexpr double kNormalHurt = 65280, kWeakPoint = 65535;
constexpr double kNoFlash = 16777215;
constexpr int32_t kDying = 22, kLit = 3, kLightingUp = 27;

double Rand(CompiledFrame& f, double a, double b) {
    Local v;
    Script(f, qvl_Script_rand, &v.v, a, b);
    return v.Real();
}
double IRand(CompiledFrame& f, double a, double b) {
    Local v;
    Script(f, qvl_Script_irand, &v.v, a, b);
    return v.Real();
}
// Whether the instance has the member at all (set by its own events).
bool Has(QBObjectBase* o, const SlotRef& var, Local& out) {
    return Object_GetVar(o, var.id, ARRAY_NO_INDEX, &out.v) && !IsUndefined(out.v);
}
bool Meets(CompiledFrame& f, double object) {
    Local hit;
    Builtin(f, bi::place_meeting, &hit.v, MemberReal(f.self, mv::x), MemberReal(f.self, mv::y), object);
    return hit.Truthy();
}
// Whether hitted_enemies holds the id.
bool AlreadyHit(QBObjectBase* me, const RValue& id) {
    Local list;
    Member_Get(me, mv::hitted_enemies, list);
    for (int32_t i = 0; i < list.v.arr->length; ++i)
        if (Value_Equals(&list.v.arr->elements[i], &id)) return true;
    return false;
}
void RecordHit(CompiledFrame& f, const RValue& id) {
    Local list;
    Member_Get(f.self, mv::hitted_enemies, list);
    Builtin(f, bi::array_push, nullptr, list, id);
    Member_Set(f.self, mv::hitted_enemies, list);
}
// The sound named prefix + n at the effects volume.
void PlayNamed(CompiledFrame& f, const char* prefix, double n, double gain, double pitch) {
    Local name, sound;
    Value_SetString(&name.v, (std::string(prefix) + std::to_string(static_cast<int>(n))).c_str());
    Builtin(f, bi::asset_get_index, &sound.v, name);
    Script(f, qvl_Script_sfx_play, nullptr, sound, gain, pitch);
}
// A soul pickup at (x, y) in the soul tint.
void Soul(CompiledFrame& f, double x, double y, double value, double frame) {
    Local soul, undefined, tint;
    Value_SetUndefined(&undefined.v);
    Script(f, qvl_Script_vfx_create, &soul.v, x, y, kSoul, undefined);
    QBObjectBase* s = Instance_Of(f, soul);
    Builtin(f, bi::make_colour_rgb, &tint.v, 202.0, 202.0, 209.0);
    Member_Set(s, mv::col, tint);
    MemberReal_Set(s, mv::soul_val, value);
    MemberReal_Set(s, mv::image_index, frame);
}

// Every instance of the object that meets the dealer's box, each handed to visit.
template <typename Visit>
void ForEachMet(CompiledFrame& f, double object, Visit visit) {
    Local list, box, n, inst;
    Builtin(f, bi::ds_list_create, &list.v);
    Member_Get(f.self, mv::hitbox, box);
    Script(f, qvl_Script_hitbox_get_objects, &n.v, object, box, list);
    for (int32_t i = 0; i < static_cast<int32_t>(n.Real()); ++i) {
        Builtin(f, bi::ds_list_find_value, &inst.v, list, i);
        visit(inst);
    }
    Builtin(f, bi::ds_list_destroy, nullptr, list);
}

// A light breaks with bursts, a candle sound and sometimes souls; a lit one also explodes.
void Lights(CompiledFrame& f) {
    if (!Meets(f, kLamp)) return;
    const double x = MemberReal(f.self, mv::x), y = MemberReal(f.self, mv::y);
    ForEachMet(f, kLamp, [&](const Local& inst) {
        QBObjectBase* o = Instance_Of(f, inst);
        const double ox = MemberReal(o, mv::x), oy = MemberReal(o, mv::y);
        Local state, seq, offset, undefined, no, lucky;
        Value_SetUndefined(&undefined.v);
        if (Has(o, mv::state, state) &&
            (Value_EqualsInt(&state.v, kLit) || Value_EqualsInt(&state.v, kLightingUp))) {
            Builtin(f, bi::instance_create_depth, &seq.v, ox, oy, MemberReal(o, mv::depth) - 5,
                    kExplosionSeq);
            QBObjectBase* s = Instance_Of(f, seq);
            MemberReal_Set(s, mv::obj, kPuff);
            MemberReal_Set(s, mv::gen, IRand(f, 2, 6));
            NewArray(f, &offset.v, 6.0, 8.0);
            Member_Set(s, mv::offset, offset);
        }
        const double r = Rand(f, -2, 2);
        Script(f, qvl_Script_vfx_create, nullptr, ox - r, oy - r, kBurst, undefined);
        Script(f, qvl_Script_vfx_create, nullptr, ox + r, oy + r, kBurst, SetBool(no, false));
        Local which;
        Script(f, qvl_Script_irand, &which.v, 2.0);
        PlayNamed(f, "snd_break_candle_0", which.Real(), 0.85, Rand(f, 0.95, 1.05));
        Script(f, qvl_Script_rng, &lucky.v, 0.33);
        if (lucky.Truthy()) {
            const int32_t souls = static_cast<int32_t>(IRand(f, 3, 5));
            for (int32_t i = 0; i < souls; ++i) Soul(f, x, y, IRand(f, 2, 5), IRand(f, 1, 2));
        }
        Script(f, qvl_Script_del, nullptr, inst);
    });
}

// The boss health bar takes the hit: buffered damage and its timers, the new hit points.
void FeedBossBar(CompiledFrame& f, QBObjectBase* enemy, double dmg, double hp, double speed) {
    Local hud;
    Member_Get(enemy, mv::HUD, hud);
    QBObjectBase* bar = Instance_Of(f, hud);
    MemberReal_Set(bar, mv::BOSS_HP_BUFFER, MemberReal(bar, mv::BOSS_HP_BUFFER) + dmg);
    MemberReal_Set(bar, mv::BOSS_HP_BUFFER_T, speed * 0.85);
    MemberReal_Set(bar, mv::BOSS_HP_ACT, hp);
    MemberReal_Set(bar, mv::BOSS_HP_white_t, speed * 0.16);
}

// One enemy hit: the reaction, the damage with the hurt box's rule, the spark, the shake and
// the white (untinted) flash.
void HitEnemy(CompiledFrame& f, QBObjectBase* enemy, Local& box) {
    QBObjectBase* me = f.self;
    Local eid, crit, dmg, atk, undefined, no, number, data, spark;
    Value_SetUndefined(&undefined.v);
    Member_Get(enemy, mv::id, eid);
    RecordHit(f, eid);
    Script(f, qvl_Script_event_user_exec, nullptr, eid, 1.0);
    // Every player falls no further; a room without one (the dealer outlived it) has none to
    // stop, where a plain write to the object would stop the game.
    Local players(kPlayer);
    for (WithScope w(f, players); w.Next();) Member_Set(f.self, mv::yspd, Local(0.0));
    Script(f, qvl_Script_attack_set_crit, &crit.v);
    Member_Get(me, mv::ATK, atk);
    Script(f, qvl_Script_attack_set_damage, &dmg.v, atk, *Member_Get(me, mv::id, number), eid, crit,
           SetBool(no, false), undefined);
    Element_Get(dmg, 1, number);
    Local amount;
    Element_Get(dmg, 0, amount);
    Local colour, left, right;
    Element_Get(box, 4, colour);
    if (colour.Real() != kNormalHurt) {
        amount = amount.Real() * (colour.Real() == kWeakPoint ? 2 : 0);
        Member_Set(Instance_Of(f, number), mv::DMG, amount);
    }
    Member_Get(enemy, mv::DATA, data);
    QBObjectBase* record = Struct_Of(data);
    const double hp = MemberReal(record, mv::HP) - amount.Real();
    MemberReal_Set(record, mv::HP, hp);
    Local speed, boss;
    BuiltinGlobal_Get(mv::room_speed, speed);
    Member_Get(enemy, mv::is_boss, boss);
    if (boss.Truthy()) FeedBossBar(f, enemy, amount.Real(), hp, speed.Real());
    double sx =
        MemberReal(me, mv::image_xscale) > 0 ? MemberReal(me, mv::bbox_right) : MemberReal(me, mv::bbox_left);
    Element_Get(box, 0, left);
    Element_Get(box, 2, right);
    sx = std::min(std::max(sx, left.Real()), right.Real());
    Builtin(f, bi::instance_create_depth, &spark.v, sx, MemberReal(me, mv::y) + MemberReal(me, mv::yspd),
            MemberReal(me, mv::depth) - 5, kSpark);
    QBObjectBase* s = Instance_Of(f, spark);
    Member_Set(s, mv::DMG, amount);
    Member_Set(s, mv::CRIT, crit);
    Script(f, qvl_Script_camera_set_shake, nullptr,
           std::clamp(amount.Real() / MemberReal(record, mv::HP_MAX), 0.0, 1.0) * 10);
    MemberReal_Set(enemy, mv::hit_colour, kNoFlash);
    MemberElement_Set(enemy, mv::alarm, 1, Local(speed.Real() * 0.2));
}

// Every enemy whose hurt box meets the attack box, once per dealer, none that is dying or
// cannot be hurt now.
void Enemies(CompiledFrame& f) {
    Local list, box, hits, pair, hurt, ref, canDie, eid, state;
    Builtin(f, bi::ds_list_create, &list.v);
    Member_Get(f.self, mv::hitbox, box);
    Script(f, qvl_Script_hitbox_get_enemies, &hits.v, kEnemy, *Member_Get(f.self, mv::id, eid), box, list);
    for (int32_t i = 0; i < hits.v.arr->length; ++i) {
        Element_Get(hits, i, pair);
        Element_Get(pair, 1, hurt);
        Element_Get(pair, 0, ref);
        QBObjectBase* enemy = Instance_Of(f, ref);
        Member_Get(enemy, mv::can_die, canDie);
        if (!canDie.Truthy()) continue;
        Member_Get(enemy, mv::id, eid);
        Member_Get(enemy, mv::state, state);
        if (AlreadyHit(f.self, eid.v) || Value_EqualsInt(&state.v, kDying)) continue;
        HitEnemy(f, enemy, hurt);
    }
    Builtin(f, bi::ds_list_destroy, nullptr, list);
}

// A breakable wall loses a hit point once per dealer; weapons of kind 2 pass through walls.
void Walls(CompiledFrame& f) {
    Local kind, box, wall, can, id;
    Member_Get(f.self, mv::KIND, kind);
    const bool canHit = !Value_EqualsInt(&kind.v, 2);
    Member_Get(f.self, mv::hitbox, box);
    Script(f, qvl_Script_hitbox_get_object, &wall.v, kFakeWall, box);
    if (Value_EqualsInt(&wall.v, static_cast<int32_t>(kNone))) return;
    QBObjectBase* w = Instance_Of(f, wall);
    if (!Has(w, mv::can_be_hit_by_player, can) || !can.Truthy() || !canHit) return;
    Member_Get(w, mv::id, id);
    if (AlreadyHit(f.self, id.v)) return;
    RecordHit(f, id);
    Script(f, qvl_Script_event_user_exec, nullptr, id, 0.0);
}

// particles_emitter_on_self(system, emitter, type, count) as the caller (a plant); a plant
// that keeps no particle set-up makes no burst.
void BurstOnSelf(CompiledFrame& f, const RValue& count) {
    Local system, emitter, type;
    if (!Has(f.self, mv::part_system, system) || !Has(f.self, mv::part_emitter, emitter) ||
        !Has(f.self, mv::part_particle, type))
        return;
    Script(f, qvl_Script_particles_emitter_on_self, nullptr, system, emitter, type, count);
}

// Plants of the object not yet cut are cut: a burst, their die flag and the cutting sound.
void CutPlants(CompiledFrame& f, double object, double pitchLow, double pitchHigh) {
    ForEachMet(f, object, [&](const Local& inst) {
        Local die, yes, n, count;
        if (!Has(Instance_Of(f, inst), mv::die, die) || die.Truthy()) return;
        for (WithScope w(f, inst); w.Next();) {
            Script(f, qvl_Script_irand, &n.v, 4.0, 8.0);
            Script(f, qvl_Script_particles_set_value, &count.v, n);
            BurstOnSelf(f, count.v);
            Member_Set(f.self, mv::die, SetBool(yes, true));
            Script(f, qvl_Script_sfx_play, nullptr, kCutSound, 0.75, Rand(f, pitchLow, pitchHigh));
        }
    });
}

void Plants(CompiledFrame& f) {
    if (!Meets(f, kGrassGate)) return;
    if (Meets(f, kGrass)) CutPlants(f, kGrass, 0.66, 0.75);
    if (Meets(f, kVines)) CutPlants(f, kVines, 1.1, 1.33);
}

// Object 24: 5-10 souls, a puff and a squeak; the object goes.
void Squeakers(CompiledFrame& f) {
    if (!Meets(f, kSqueaker)) return;
    ForEachMet(f, kSqueaker, [&](const Local& inst) {
        Local no, which;
        for (WithScope w(f, inst); w.Next();) {
            const double x = MemberReal(f.self, mv::x), y = MemberReal(f.self, mv::y);
            Soul(f, x, y, IRand(f, 5, 10), 2);
            Script(f, qvl_Script_vfx_create, nullptr, x, y, kPuff, SetBool(no, false));
            Script(f, qvl_Script_irand, &which.v, 0.0, 4.0);
            PlayNamed(f, "snd_squeak_0", which.Real(), 1.33, Rand(f, 0.9, 1.33));
            Script(f, qvl_Script_del, nullptr);
        }
    });
}

// Object 26: 1-3 souls, two puffs and the cutting sound; the object goes.
void Cuttables(CompiledFrame& f) {
    if (!Meets(f, kCutter)) return;
    ForEachMet(f, kCutter, [&](const Local& inst) {
        Local no;
        for (WithScope w(f, inst); w.Next();) {
            const double x = MemberReal(f.self, mv::x), y = MemberReal(f.self, mv::y);
            Soul(f, x, y - 16, IRand(f, 1, 3), 2);
            Script(f, qvl_Script_vfx_create, nullptr, x - 2, Rand(f, y - 32, y), kPuff, SetBool(no, false));
            Script(f, qvl_Script_vfx_create, nullptr, x + 2, Rand(f, y - 32, y), kPuff, SetBool(no, false));
            Script(f, qvl_Script_sfx_play, nullptr, kCutSound, 1.0, Rand(f, 1.33, 1.66));
            Script(f, qvl_Script_del, nullptr);
        }
    });
}

}  // namespace

namespace attack_dealer {

void Collide(CompiledFrame& f) {
    Local sprite, box;
    f.line(3);
    Member_Get(f.self, mv::sprite_index, sprite);
    Script(f, qvl_Script_hitbox_update_attack, &box.v, sprite);
    Member_Set(f.self, mv::hitbox, box);
    f.line(4);
    Lights(f);
    f.line(5);
    Enemies(f);
    f.line(6);
    Walls(f);
    f.line(7);
    Plants(f);
    f.line(8);
    Squeakers(f);
    f.line(9);
    Cuttables(f);
}

}  // namespace attack_dealer
