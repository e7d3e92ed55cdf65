// Script asset __OBSOLETE: the element table and two multipliers no event calls any more. The
// table is 8 rows of 8 characters, the attacking element's row and the defending element's
// column: "+" 1.5, "-" 0.5, "0" 0, anything else 1. attack_get_dmg_multiplier adds the per-
// element attack and resistance percentages of the equipment and of the enemy's record;
// enemy_set_hit_colour picks a colour for a multiplier that is always 1.
#include <algorithm>

#include "qvl.h"

RValue* qvl_GlobalScript___OBSOLETE(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript___OBSOLETE", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::attack_get_dmg_type_multiplier, qvl_Script_attack_get_dmg_type_multiplier);
    BindMethod(gv::attack_get_dmg_multiplier, qvl_Script_attack_get_dmg_multiplier);
    BindMethod(gv::enemy_set_hit_colour, qvl_Script_enemy_set_hit_colour);
    return result;
}

namespace {

constexpr char kElementTable[] = "1--0111-+-+11111+--111111110+0+-111-111+1110---+11111-1++1-1+011";
constexpr double kAttackDealer = 86;  // o_vfx_attack_dealer
constexpr int32_t kEquipSlots = 3;

// The element number of a name (0 to 7; 0 for any text that names none).
double ElementOf(CompiledFrame& f, const RValue& type) {
    Local particle;
    Script(f, qvl_Script_attack_get_type_particle, &particle.v, type);
    return particle.Real() - 10;
}

// A percentage read from an item or a record; the records carry none yet, and a missing one
// adds nothing.
double Percent(const RValue& v) {
    return IsUndefined(v) ? 0 : Value_AsReal(&v);
}

// The sum of one per-element percentage (key "ATK" or "RES", then the element) over the three
// equipment slots and the item selected in the wheel.
double EquipmentPercent(CompiledFrame& f, const char* key, const RValue& element) {
    Local path, keyName(0.0), stat, selected, yes;
    Value_SetString(&keyName.v, key);
    Value_SetBool(&yes.v, true);
    NewArray(f, &path.v, keyName, element);
    double sum = 0;
    for (int32_t slot = 0; slot < kEquipSlots; ++slot) {
        Script(f, qvl_Script_HUD_item_get_stat, &stat.v, slot, path, yes);
        sum += Percent(stat.v);
    }
    Global_Get(gv::HUD_item_selected, selected);
    Script(f, qvl_Script_HUD_item_get_stat, &stat.v, selected, path);
    return sum + Percent(stat.v);
}

double Clamp100(CompiledFrame& f, double v) {
    Local out;
    Builtin(f, bi::clamp, &out.v, v, -100.0, 100.0);
    return out.Real();
}

}  // namespace

// attack_get_dmg_type_multiplier(defence, attack): the table's multiplier for an attack of
// one element on a defender of another.
RValue* qvl_Script_attack_get_dmg_type_multiplier(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_attack_get_dmg_type_multiplier", self, other, result, argc, args, 2);
    Local table(kElementTable), ch;
    f.line(1);
    const double c = ElementOf(f, f.arg(0)), r = ElementOf(f, f.arg(1));
    f.line(2);
    Builtin(f, bi::string_char_at, &ch.v, table, 1 + 8 * r + c);
    f.line(3);
    const char symbol = Value_Kind(&ch.v) == VALUE_STRING && ch.v.str->text[0] != '\0' ? ch.v.str->text[0] : '1';
    Value_SetReal(result, symbol == '+' ? 1.5 : symbol == '-' ? 0.5 : symbol == '0' ? 0 : 1);
    return result;
}

// attack_get_dmg_multiplier(attacker, target): the elemental multiplier of a hit with the
// equipment's bonuses. A hit taken by the player (any attacker but the attack dealer) is
// lessened by the equipment's resistance against the attacker's element, never below 0; the
// player's attack gains the equipment's attack bonus against the target's element less the
// target's resistance against the attack's, each difference kept within 100 percent. An
// attacker that no longer exists gives 1.
RValue* qvl_Script_attack_get_dmg_multiplier(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_attack_get_dmg_multiplier", self, other, result, argc, args, 2);
    Local exists, objectIndex, data, type, m, ownType, res, resName("RES");
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, f.arg(0));
    if (!exists.Truthy()) {
        Value_SetReal(result, 1);
        return result;
    }
    QBObjectBase* attacker = Instance_Of(f, f.arg(0));
    QBObjectBase* target = Instance_Of(f, f.arg(1));
    f.line(2);
    Member_Get(attacker, mv::object_index, objectIndex);
    if (objectIndex.Real() != kAttackDealer) {
        Member_Get(attacker, mv::DATA, data);
        Member_Get(Struct_Of(data), mv::TYPE, type);
        const double resistance = EquipmentPercent(f, "RES", type);
        Member_Get(target, mv::TYPE, ownType);
        Script(f, qvl_Script_attack_get_dmg_type_multiplier, &m.v, ownType, type);
        Value_SetReal(result, std::max(m.Real() - Clamp100(f, resistance) / 100, 0.0));
        return result;
    }
    f.line(3);
    Member_Get(target, mv::DATA, data);
    Member_Get(Struct_Of(data), mv::TYPE, type);
    const double attack = EquipmentPercent(f, "ATK", type);
    Member_Get(attacker, mv::TYPE, ownType);
    Builtin(f, bi::variable_struct_get, &res.v, data, resName);  // records carry no RES yet
    if (Struct_Of(res) != nullptr)
        Builtin(f, bi::variable_struct_get, &res.v, res, ownType);
    else
        Value_SetUndefined(&res.v);
    Script(f, qvl_Script_attack_get_dmg_type_multiplier, &m.v, type, ownType);
    Value_SetReal(result, m.Real() + Clamp100(f, attack - Percent(res.v)) / 100);
    return result;
}

// enemy_set_hit_colour(): the hit colour for the multiplier 1 (1.5 would be green, 0 cyan):
// always yellow.
RValue* qvl_Script_enemy_set_hit_colour(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_enemy_set_hit_colour", self, other, result, argc, args, 0);
    f.line(1);
    const double multiplier = 1;
    const double colour = multiplier == 1.5 ? 65280 : multiplier == 0 ? 16776960 : 65535;
    Value_SetReal(result, colour);
    return result;
}
