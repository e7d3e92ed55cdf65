// Script asset _PLAYER, an attack or item use that the attack start has allowed and paid for:
// by the kind of the item in a HUD slot, a damaging attack object (melee weapons, thrown
// items, bows), a heal with stat boosts (potions), a thrown piece of food, or the player's
// shield; the short step forward of a combo hit, the attack states, the stack counts of
// stackable items, and the item's sound.
#include <algorithm>
#include <cmath>
#include <string>

#include "game_assets.h"
#include "objects/parent_Player_step.h"
#include "player_actions.h"

namespace {

using namespace player;

// Item kinds (an item record's KIND).
constexpr double kNoKind = 0, kSword = 1, kDagger = 2, kAxe = 3, kHammer = 4, kProjectile = 5, kBow = 6;
constexpr double kFood = 7, kPotion = 8, kShield = 9;

constexpr double kAttackDealer = 86;
constexpr double kFoodDrop = 38;
constexpr double kPlayerShield = 39;
constexpr double kParentPlayer = 127;

// Fallback sprites of a weapon whose combo has no sprite for the step reached, the plain
// melee sprite and the arrow.
constexpr double kPickaxeSprite = 19, kSwordSprite = 21, kDaggerSprite = 65, kArrowSprite = 221, kMeleeSprite = 223;

constexpr double kDucking = 4, kWalkingThroughDoor = 7, kStopping = 12, kBowShot = 21;
constexpr double kShieldKnockedAway = 22, kShieldRaising = 27;
// The shields' own numbering starts at this item id.
constexpr double kFirstShieldItem = 227;
constexpr double kThrownStackCap = 99, kConsumableStackCap = 255;

// What one call knows: the player (self), the slot and its item, and the item's values.
struct Use {
    CompiledFrame& f;
    QBObjectBase* me;
    const RValue& slot;
    Local item, sound, type, kind, special;
    double direction = 0, combo = 0, status = 0;
};

double GlobalElement(const SlotRef& global, int32_t index) {
    Local array, v;
    Global_Get(global, array);
    Element_Get(array, index, v);
    return v.Real();
}
void SetGlobalElement(const SlotRef& global, int32_t index, double value) {
    Local array;
    Global_Get(global, array);
    Element_Set(array, index, Local(value));
    Global_Set(global, array);
}

// HUD_item_get_stat(slot, key) of the slot's item.
void SlotStat(Use& u, const char* key, Local& out) {
    Local name;
    Value_SetString(&name.v, key);
    Script(u.f, qvl_Script_HUD_item_get_stat, &out.v, u.slot, name);
}

// The key path [first, second] as an array value.
void KeyPath(Use& u, const char* first, const char* second, Local& out) {
    Local a, b;
    Value_SetString(&a.v, first);
    Value_SetString(&b.v, second);
    NewArray(u.f, &out.v, a, b);
}

// Weapon step 2: the attack object, placed and aimed by the duck, "down" and "up" actions;
// made := its id. A ducking attack without a direction keeps the object's own speed and angle.
QBObjectBase* CreateAttack(Use& u, double object, Local& made) {
    CompiledFrame& f = u.f;
    QBObjectBase* me = u.me;
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    double ox = x, oy = y - 2, yspd = 0, angle = 0;
    bool aimed = true;
    f.line(2);
    if (Real(me, mv::state) == kDucking) {
        oy = y + 4;
        aimed = ActionHeld(f, kActionLeft) || ActionHeld(f, kActionRight);
        yspd = 0.25;
        angle = -35 * u.direction;
    } else if (ActionHeld(f, kActionDown)) {
        oy = y + 12;
        yspd = 0.5;
        angle = -90 * u.direction;
    } else if (ActionHeld(f, kActionUp)) {
        ox = x + 4 * Real(me, mv::image_xscale);
        oy = y - 4;
        yspd = -0.25;
        angle = 22.5 * u.direction;
    }
    Builtin(f, bi::instance_create_depth, &made.v, ox, oy, -15.0, object);
    QBObjectBase* attack = Instance_Of(f, made);
    if (aimed) {
        SetReal(attack, mv::yspd, yspd);
        SetReal(attack, mv::image_angle, angle);
    }
    return attack;
}

// Weapon step 4: the damage. The item in hand deals half the strength total; an item of
// another slot counts whole and the rest of the strength half. Status 6 halves it.
double Damage(Use& u) {
    Local record, selected, strength, inHand;
    PlayerRecord(u.f, record);
    const double total = RecordStat(record, mv::TOTAL, mv::STR);
    Global_Get(gv::HUD_item_selected, selected);
    double atk = total / 2;
    if (!Value_Equals(&u.slot, &selected.v)) {
        SlotStat(u, "STR", strength);
        Local name, rest;
        Value_SetString(&name.v, "STR");
        Script(u.f, qvl_Script_HUD_item_get_stat, &inHand.v, selected, name);
        Builtin(u.f, bi::round, &rest.v, (total - inHand.Real()) / 2);
        atk = strength.Real() + rest.Real();
    }
    return u.status == 6 ? atk / 2 : atk;
}

// Weapon step 5, and the consumables' end: one piece of a stack is used up; the last one
// empties the slot and the hand (and, when asked, refreshes the HUD's slots).
void UsePiece(Use& u, double cap, bool refreshHud) {
    const int32_t id = Value_AsInt32(&u.item.v);
    const double count = GlobalElement(gv::WPN_LV, id);
    if (count > 1 + kEpsilon) {
        SetGlobalElement(gv::WPN_LV, id, std::clamp(count - 1, 0.0, cap));
        return;
    }
    SetGlobalElement(gv::WPN_LV, id, 0);
    SetGlobalElement(gv::HUD_items_id, Value_AsInt32(&u.slot), 0);
    Global_Set(gv::item_in_hand, Local(0.0));
    if (refreshHud) Script(u.f, qvl_Script_HUD_update_items, nullptr);
}

// The trail of a thrown item or an arrow, in the colour of the item's element.
void Trail(Use& u, const Local& attack) {
    Local colour, colours, alphas;
    Script(u.f, qvl_Script_item_get_type_colour, &colour.v, u.item);
    NewArray(u.f, &colours.v, colour, colour);
    NewArray(u.f, &alphas.v, 1.0, 0.0);
    Script(u.f, qvl_Script_trail_add, nullptr, attack, colours, alphas, 0.66, 1.0);
}

// Weapon step 7 for the weapons with numbered combo sprites: the sprite of this combo step
// (its damage doubled on the finishing step), or the fallback sprite and a new combo.
void ComboSprite(Use& u, QBObjectBase* attack, const char* prefix, double fallback, double finisher) {
    Local digits, head, name, sprite;
    Builtin(u.f, bi::string, &digits.v, u.combo);
    Value_SetString(&head.v, prefix);
    Add(name, head, digits);
    Builtin(u.f, bi::asset_get_index, &sprite.v, name);
    if (sprite.Real() < 0) {
        SetReal(attack, mv::sprite_index, fallback);
        SetReal(u.me, mv::combo_count, 0);
        return;
    }
    SetReal(attack, mv::sprite_index, sprite.Real());
    if (finisher >= 0 && u.combo == finisher) SetReal(attack, mv::ATK, std::floor(Real(attack, mv::ATK) * 2));
}

// Weapon steps 8 and 9: a combo hit after the first steps forward unless a block is there;
// a swing or a bow shot puts a grounded, unhurt player into its attack pose.
void StepAndPose(Use& u, double step) {
    CompiledFrame& f = u.f;
    QBObjectBase* me = u.me;
    f.line(8);
    const double x = Real(me, mv::x);
    const double nx = u.combo > 0.5 ? x + step * Real(me, mv::image_xscale) : x;
    if (!Meets(f, nx, Real(me, mv::y), kObj::o_Block)) SetReal(me, mv::x, nx);
    f.line(9);
    Local sub;
    Script(f, qvl_Script_player_get_sub_state, &sub.v);
    if (Value_Kind(&sub.v) == VALUE_STRING) {
        const std::string group = sub.v.str->text;
        if (group == "in-air" || group == "on-hit") return;
    }
    const double state = Real(me, mv::state);
    if (state == kStopping || state == kDucking || state == kWalkingThroughDoor) return;
    const double kind = u.kind.Real();
    if (kind == kSword || kind == kAxe || kind == kHammer) SetReal(me, mv::state, kStopping);
    if (kind == kBow) SetReal(me, mv::state, kBowShot);
}

void Weapon(Use& u) {
    CompiledFrame& f = u.f;
    const double kind = u.kind.Real();
    Local object(kAttackDealer), made;
    f.line(1);
    if (kind == kProjectile) Script(f, qvl_Script_item_get_projectile_object, &object.v, u.item);
    QBObjectBase* attack = CreateAttack(u, object.Real(), made);
    f.line(3);
    SetReal(attack, mv::image_xscale, Real(u.me, mv::image_xscale));
    Member_Set(attack, mv::WPN_ID, u.item);
    Member_Set(attack, mv::SPECIAL, u.special);
    Member_Set(attack, mv::TYPE, u.type);
    Member_Set(attack, mv::KIND, u.kind);
    f.line(4);
    SetReal(attack, mv::ATK, Damage(u));
    if (kind == kProjectile) {
        f.line(5);
        Trail(u, made);
        Local cheat;
        Setting(mv::DEBUG, mv::CHEATS, mv::inf_items, cheat);
        if (!cheat.Truthy()) UsePiece(u, kThrownStackCap, false);
    } else if (kind == kBow) {
        f.line(6);
        Local facing;
        Target_Get(static_cast<int32_t>(kParentPlayer), mv::image_xscale, facing);
        SetReal(attack, mv::xspd, 6 * facing.Real());
        SetReal(attack, mv::yspd, ActionHeld(f, kActionUp) ? -1 : 0);
        Trail(u, made);
    }
    f.line(7);
    double step = 0;
    if (kind == kSword) {
        step = 1;
        ComboSprite(u, attack, "s_vfx_attack_dealer_sword_0", kSwordSprite, 2);
    } else if (kind == kAxe || kind == kHammer) {
        step = 3;
        ComboSprite(u, attack, "s_vfx_attack_dealer_pickaxe_0", kPickaxeSprite, -1);
    } else if (kind == kDagger) {
        ComboSprite(u, attack, "s_vfx_attack_dealer_dagger_0", kDaggerSprite, 4);
    } else if (kind == kBow) {
        SetReal(attack, mv::sprite_index, kArrowSprite);
    } else if (kind == kNoKind) {
        SetReal(attack, mv::sprite_index, kMeleeSprite);
    }
    StepAndPose(u, step);
}

// Potion step 3: each boost the potion gives is stored with its duration and shown by a
// marker above the player, the markers stacking upwards; true when any was given.
bool Boosts(Use& u) {
    CompiledFrame& f = u.f;
    const SlotRef* const stats[4] = {&mv::STR, &mv::DEF, &mv::CON, &mv::LCK};
    Local amounts, times, name;
    Value_SetString(&name.v, "BOOST_STAT");
    Script(f, qvl_Script_item_get_stat, &amounts.v, u.item, name);
    Value_SetString(&name.v, "BOOST_TIME");
    Script(f, qvl_Script_item_get_stat, &times.v, u.item, name);
    int32_t shown = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const double amount = Real(Struct_Of(amounts), *stats[i]);
        if (std::abs(amount) <= kEpsilon) continue;
        SetGlobalElement(gv::flags_temporal, 10 + i, amount);
        SetGlobalElement(gv::flags_temporal, 14 + i, Real(Struct_Of(times), *stats[i]));
        Local marker;
        Builtin(f, bi::instance_create_depth, &marker.v, Real(u.me, mv::x),
                Real(u.me, mv::bbox_top) - 4 - 8 * shown, -25.0, game_asset::object_o_vfx_buff_stat);
        SetReal(Instance_Of(f, marker), mv::image_index, i);
        ++shown;
    }
    return shown > 0;
}

void Potion(Use& u) {
    CompiledFrame& f = u.f;
    Local path, heal, cures;
    f.line(1);
    KeyPath(u, "HEAL", "HP", path);
    Script(f, qvl_Script_item_get_stat, &heal.v, u.item, path);
    Script(f, qvl_Script_player_get_heal, nullptr, heal, kParentPlayer);
    f.line(2);
    KeyPath(u, "HEAL", "STAT", path);
    Script(f, qvl_Script_HUD_item_get_stat, &cures.v, u.slot, path);
    if (std::abs(u.status) > kEpsilon && cures.Real() == u.status)
        Script(f, qvl_Script_player_set_status, nullptr, 0.0, true, 0.0);
    f.line(3);
    if (Boosts(u)) Script(f, qvl_Script_player_update_stats, nullptr);
}

void Food(Use& u) {
    CompiledFrame& f = u.f;
    const double facing = Real(u.me, mv::image_xscale);
    Local made;
    f.line(2);
    Builtin(f, bi::instance_create_depth, &made.v, Real(u.me, mv::x) + 8, Real(u.me, mv::y), -20.0, kFoodDrop);
    QBObjectBase* food = Instance_Of(f, made);
    Member_Set(food, mv::ITEM_ID, u.item);
    SetReal(food, mv::xspd, 1.25 * facing);
    SetReal(food, mv::yspd, -0.75);
    SetReal(food, mv::image_xscale, facing);
}

// A shield already out is raised again when it is this player's and not knocked away; else a
// new one is raised in front of the player.
void Shield(Use& u) {
    CompiledFrame& f = u.f;
    Local exists, id;
    Member_Get(u.me, mv::id, id);
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, kPlayerShield);
    if (exists.Truthy()) {
        Local shields(kPlayerShield), owner;
        for (WithScope w(f, shields); w.Next();) {
            Member_Get(f.self, mv::player_id, owner);
            if (Value_Equals(&owner.v, &id.v) && Real(f.self, mv::state) != kShieldKnockedAway)
                SetReal(f.self, mv::state, kShieldRaising);
        }
        return;
    }
    f.line(2);
    const double facing = Real(u.me, mv::image_xscale);
    Local made;
    Builtin(f, bi::instance_create_depth, &made.v, Real(u.me, mv::x) + 3 * facing, Real(u.me, mv::y) - 2, -15.0,
            kPlayerShield);
    QBObjectBase* shield = Instance_Of(f, made);
    Member_Set(shield, mv::player_id, id);
    SetReal(shield, mv::shield_id, u.item.Real() - kFirstShieldItem);
    Member_Set(shield, mv::shield_type, u.type);
    Member_Set(shield, mv::shield_special, u.special);
    SetReal(shield, mv::image_xscale, facing);
}

}  // namespace

// player_do_atk(slot, direction = 0, combo = 0): what the item in HUD slot `slot` produces,
// aimed by direction (the player's facing) at combo step `combo`. Kinds above 9 do nothing.
// Runs with the player as self.
RValue* qvl_Script_player_do_atk(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_player_do_atk", self, other, result, argc, args, 3);
    Local zero(0.0), items, record;
    Default(f, 1, zero);
    Default(f, 2, zero);
    Use u{f, f.self, f.arg(0)};
    u.direction = Value_AsReal(&f.arg(1));
    u.combo = Value_AsReal(&f.arg(2));
    f.line(1);
    Global_Get(gv::HUD_items_id, items);
    Element_Get(items, Value_AsInt32(&u.slot), u.item);
    SlotStat(u, "SFX", u.sound);
    SlotStat(u, "TYPE", u.type);
    SlotStat(u, "KIND", u.kind);
    SlotStat(u, "SPECIAL", u.special);
    PlayerRecord(f, record);
    u.status = RecordStat(record, mv::OTHER, mv::STATUS);
    f.line(2);
    // An item without a record has no kind at all: like a kind past 9, it makes nothing.
    const auto kindValue = Value_Kind(&u.kind.v);
    if (kindValue != VALUE_NUMBER && kindValue != VALUE_INT32 && kindValue != VALUE_INT64) return result;
    const double kind = u.kind.Real();
    if (kind >= kNoKind && kind <= kBow) {
        Weapon(u);
    } else if (kind == kFood || kind == kPotion) {
        if (kind == kPotion) Potion(u);
        if (kind == kFood) Food(u);
        f.line(3);
        UsePiece(u, kConsumableStackCap, true);
    } else if (kind == kShield) {
        Shield(u);
    } else {
        return result;
    }
    Local yes;
    Target_Set(static_cast<int32_t>(kObj::o_GUI_HUD), mv::update_hud_values, SetBool(yes, true));
    PlaySound(f, u.sound.Real(), 0.95, 1 - Random(f, -0.15, 0.15));
    return result;
}
