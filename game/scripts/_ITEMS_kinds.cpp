// Script asset _ITEMS, its kind part: what an item's kind and element mean to the rest of
// the game (kind groups for slots and rules, the kind's name, the element's colour), its
// sprite and thrown object, its icon's place in the item and shield sheets, and the pause
// after an attack with it. Each reads the item through item_get_stat.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game_assets.h"
#include "items.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr double kDefaultItemSprite = 109;
constexpr double kDefaultThrownObject = obj::o_vfx_attack_dealer;
constexpr double kIconSize = 16;
constexpr double kIconsPerRow = 20;
constexpr double kShieldFramesPerRow = 3;

// The kind numbers of the groups 13, 14, 15, 17 and 18, in the order they are compared.
struct KindGroup {
    int32_t group;
    int32_t count;
    int32_t kinds[7];
};
constexpr KindGroup kGroups[5] = {
    {13, 7, {1, 2, 3, 4, 6, 9, 0}},
    {17, 3, {12, 10, 0}},
    {18, 3, {11, 10, 0}},
    {14, 3, {5, 7, 8}},
    {15, 1, {10}},
};
constexpr int32_t kEveryHeldOrConsumed = 16;  // group 13 or group 14

// The common-text keys of the kind names, kind number i at i.
const char* const kKindNameKeys[13] = {
    "UI_ITEM_KIND_NONE",       "UI_ITEM_KIND_SWORD",      "UI_ITEM_KIND_DAGGER", "UI_ITEM_KIND_AXE",
    "UI_ITEM_KIND_HAMMER",     "UI_ITEM_KIND_PROJECTILE", "UI_ITEM_KIND_BOW",    "UI_ITEM_KIND_CON_FOOD",
    "UI_ITEM_KIND_CON_POTION", "UI_ITEM_KIND_SHIELD",     "UI_ITEM_KIND_KEY",    "UI_ITEM_KIND_CLOAK",
    "UI_ITEM_KIND_AMULET"};

constexpr double Rgb(double red, double green, double blue) { return red + green * 256 + blue * 65536; }

struct ElementColour {
    const char* element;
    double colour;
};
constexpr ElementColour kElementColours[7] = {
    {"HOLY", Rgb(231, 223, 48)}, {"DARK", Rgb(111, 3, 168)},   {"FIRE", Rgb(235, 102, 12)},
    {"ICE", 16776960},           {"AQUA", Rgb(95, 205, 228)}, {"EARTH", 4235519},
    {"MECHA", Rgb(155, 173, 183)}};
constexpr double kNoElementColour = Rgb(202, 202, 209);

// The frame's result := a new [x, y] array.
RValue* Point(CompiledFrame& f, double x, double y) {
    Local point;
    NewArray(f, &point.v, x, y);
    return Return(f, point);
}

}  // namespace

// item_get_kind_group(group, id): whether the item's KIND is in the kind group (13 to 18);
// false for any other group.
RValue* qvl_Script_item_get_kind_group(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_kind_group", self, other, result, argc, args, 2);
    Local kind, answer;
    f.line(1);
    Script(f, qvl_Script_item_get_stat, &kind.v, f.arg(1), "KIND");
    f.line(2);
    for (const KindGroup& g : kGroups) {
        if (!Value_EqualsInt(&f.arg(0), g.group)) continue;
        for (int32_t i = 0; i < g.count; ++i)
            if (Value_EqualsInt(&kind.v, g.kinds[i])) return ReturnBool(f, true);
        return ReturnBool(f, false);
    }
    if (Value_EqualsInt(&f.arg(0), kEveryHeldOrConsumed)) {
        Script(f, qvl_Script_item_get_kind_group, &answer.v, 13.0, f.arg(1));
        if (!answer.Truthy()) Script(f, qvl_Script_item_get_kind_group, &answer.v, 14.0, f.arg(1));
        return ReturnBool(f, answer.Truthy());
    }
    f.line(3);
    return ReturnBool(f, false);
}

// item_get_kind_name(id, kind = the item's KIND): the kind's name in the current language.
RValue* qvl_Script_item_get_kind_name(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_kind_name", self, other, result, argc, args, 2);
    Local key, undefined;
    f.line(1);
    if (IsUndefined(f.arg(1))) Script(f, qvl_Script_item_get_stat, &f.argRef(1), f.arg(0), "KIND");
    f.line(2);
    Value_SetString(&key.v, kKindNameKeys[0]);
    for (int32_t kind = 1; kind <= 12; ++kind)
        if (Value_EqualsInt(&f.arg(1), kind)) Value_SetString(&key.v, kKindNameKeys[kind]);
    return Script(f, qvl_Script_common_get, result, key, undefined);
}

// item_get_type_colour(id, element = the item's TYPE): the element's colour number.
RValue* qvl_Script_item_get_type_colour(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_type_colour", self, other, result, argc, args, 2);
    f.line(1);
    if (IsUndefined(f.arg(1))) Script(f, qvl_Script_item_get_stat, &f.argRef(1), f.arg(0), "TYPE");
    f.line(2);
    const RValue& element = f.arg(1);
    if (Value_Kind(&element) == VALUE_STRING)
        for (const ElementColour& e : kElementColours)
            if (std::strcmp(element.str->text, e.element) == 0) return Return(f, Local(e.colour));
    return Return(f, Local(kNoElementColour));
}

// item_get_sprite(id): the sprite named by the item's SPRITE; the default item sprite when
// that names no sprite, which is every item, as records carry no SPRITE.
RValue* qvl_Script_item_get_sprite(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_sprite", self, other, result, argc, args, 1);
    Local name;
    f.line(1);
    Script(f, qvl_Script_item_get_stat, &name.v, f.arg(0), "SPRITE");
    f.line(2);
    return items::AssetOr(f, name, 1, kDefaultItemSprite);
}

// item_get_projectile_object(id): the boomerang attack for items 68 and 69, else the
// default thrown-item attack.
RValue* qvl_Script_item_get_projectile_object(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_projectile_object", self, other, result, argc, args, 1);
    f.line(1);
    if (Value_EqualsInt(&f.arg(0), 68) || Value_EqualsInt(&f.arg(0), 69))
        return Return(f, Local(static_cast<double>(game_asset::object_o_vfx_attack_dealer_boomerang)));
    return Return(f, Local(kDefaultThrownObject));
}

// item_get_origin(id): the top-left pixel of the item's icon in the item sheet, 20 icons a
// row in id order.
RValue* qvl_Script_item_get_origin(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_origin", self, other, result, argc, args, 1);
    f.line(1);
    const double id = Value_AsReal(&f.arg(0));
    const double column = std::fmod(id, kIconsPerRow);
    const double row = static_cast<double>(static_cast<int64_t>(id) / static_cast<int64_t>(kIconsPerRow));
    return Point(f, kIconSize * column, kIconSize * row);
}

// item_shield_get_origin(shield, frame): the top-left pixel of a shield frame in the shield
// sheet, 3 frames a row: the frame sets the column, the shield the row.
RValue* qvl_Script_item_shield_get_origin(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_shield_get_origin", self, other, result, argc, args, 2);
    f.line(1);
    const double column = std::fmod(std::floor(Value_AsReal(&f.arg(1))), kShieldFramesPerRow);
    const double row = static_cast<double>(static_cast<int64_t>(Value_AsReal(&f.arg(0))) /
                                           static_cast<int64_t>(kShieldFramesPerRow));
    return Point(f, kIconSize * column, kIconSize * row);
}

// item_get_recoil_time(id, combo): the steps of pause after an attack with the item at that
// combo count; it shortens with the combo (and may go below 0) for swords, axes, hammers and
// daggers, and is a tenth of a second for any other kind.
RValue* qvl_Script_item_get_recoil_time(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_item_get_recoil_time", self, other, result, argc, args, 2);
    Local kind, speed;
    f.line(1);
    Script(f, qvl_Script_item_get_stat, &kind.v, f.arg(0), "KIND");
    f.line(2);
    const double n = Value_AsReal(&f.arg(1)) + 1;
    BuiltinGlobal_Get(mv::room_speed, speed);
    const double s = speed.Real();
    f.line(3);
    double time = 0.1 * s;
    if (Value_EqualsInt(&kind.v, 1)) {
        const double t = 0.5 * s;
        time = t - (n / 3) * (t / 2);
    } else if (Value_EqualsInt(&kind.v, 3) || Value_EqualsInt(&kind.v, 4)) {
        const double t = 0.85 * s;
        time = t - (n / 2) * (t / 2);
    } else if (Value_EqualsInt(&kind.v, 2)) {
        const double t = 0.25 * s;
        time = t - (n / 5) * (t / 3);
    }
    return Return(f, Local(time));
}
