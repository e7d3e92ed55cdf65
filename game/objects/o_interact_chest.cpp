// o_interact_chest: a treasure chest, used with the interact action. Using it closed starts a
// 20-step squash-and-stretch wobble; at its end the chest opens: an alert names the item and
// its quantity, the item goes to the player, five to ten soul orbs worth about 500 souls fly
// out, the camera shakes and two sounds play. A chest with an event flag records its opening,
// so it is created open on the next visit; using an open chest only says it is empty.
#include <cmath>

#include "game_assets.h"
#include "player_character.h"

using player_character::Real;
using player_character::SetReal;
using player_character::Truthy;

namespace {

constexpr double kResting = 3, kWobbling = 5;
constexpr double kWobbleSteps = 20;
constexpr double kSouls = 500;
constexpr double kOrbColour = 16317201;  // red 17, green 251, blue 248
constexpr double kWhite = 16777215;
constexpr double kItems = 242;           // item ids 0-241

void SetInteger(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}

bool Exists(CompiledFrame& f, double object) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, object);
    return exists.Truthy();
}

// out := flags_events[act][index].
void FlagEntry(const RValue& act, const RValue& index, Local& out) {
    Local table, row;
    Global_Get(gv::flags_events, table);
    Element_Get(table, Value_AsInt32(&act), row);
    Element_Get(row, Value_AsInt32(&index), out);
}

// True for an id of the item table: a whole number from 0 to 241.
bool IsItemId(const RValue& id) {
    if (Value_Kind(&id) != VALUE_NUMBER) return false;
    const double v = Value_AsReal(&id);
    return v >= 0 && v < kItems && v == std::floor(v);
}

// The opening alert: the item's name between "<" ">" and the quantity between "(" ")", the
// alert box's colour pairs, with the item's icon beside the text.
void OpeningAlert(CompiledFrame& f, const RValue& item, const RValue& amount) {
    Local text, name, marked, quantity, alert;
    f.line(1);
    const bool plural = Value_GreaterInt(&amount, 1);
    Script(f, qvl_Script_common_get, &text.v, plural ? "UI_MSG_CHEST_OPEN_2" : "UI_MSG_CHEST_OPEN_1");
    f.line(2);
    Script(f, qvl_Script_item_get_stat, &name.v, item, "NAME");
    Add(marked, Add(marked, Local("<"), name), Local(">"));
    Builtin(f, bi::string_replace, &text.v, text, "<ITEM ID>", marked);
    Builtin(f, bi::string, &quantity.v, amount);
    Add(marked, Add(marked, Local("("), quantity), Local(")"));
    Builtin(f, bi::string_replace, &text.v, text, "<ITEM QTY>", marked);
    f.line(3);
    Script(f, qvl_Script_event_create_alert, &alert.v, text);
    if (QBObjectBase* box = Instance_Of(f, alert)) Member_Set(box, mv::item, item);
}

// n soul orbs from above the chest, round(500 / n) souls each (halves to the even neighbour).
void SoulBurst(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local n, share, orb;
    f.line(7);
    Script(f, qvl_Script_irand, &n.v, 5.0, 10.0);
    Builtin(f, bi::round, &share.v, Local(kSouls / n.Real()));
    const int count = Value_AsInt32(&n.v);
    for (int i = 0; i < count; ++i) {
        f.line(8);
        Script(f, qvl_Script_vfx_create, &orb.v, Real(me, mv::x), Real(me, mv::y) - 10,
               static_cast<double>(game_asset::object_o_vfx_soul_stamina));
        if (QBObjectBase* o = Instance_Of(f, orb)) {
            SetReal(o, mv::col, kOrbColour);
            Member_Set(o, mv::soul_val, share);
        }
    }
    f.line(9);
    Script(f, qvl_Script_camera_set_shake, nullptr, 3 * n.Real());
}

}  // namespace

// Pre-Create: the parent's presets, then no item (the room's code gives one), one of it, and
// no flag, in act row 10.
RValue* qvl_Object_o_interact_chest_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_chest_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    SetReal(me, mv::ITEM_ID, -1);
    SetReal(me, mv::ITEM_AMOUNT, 1);
    SetReal(me, mv::ev_flag, -1);
    SetInteger(me, mv::act_flag, 10);
    return result;
}

// Create: the parent's, then open when its flag is set (an entry above -1), resting, at the
// room's depth, on its closed or open frame, and facing as placed.
RValue* qvl_Object_o_interact_chest_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_chest_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local flag, act, entry, open;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    bool opened = false;
    Member_Get(me, mv::ev_flag, flag);
    if (!Value_EqualsInt(&flag.v, -1)) {
        FlagEntry(*Member_Get(me, mv::act_flag, act), flag, entry);
        opened = Value_GreaterInt(&entry.v, -1);
    }
    Member_Set(me, mv::open, SetBool(open, opened));
    f.line(3);
    SetInteger(me, mv::state, static_cast<int64_t>(kResting));
    SetReal(me, mv::depth, 0);
    SetReal(me, mv::image_index, opened ? 1 : 0);
    SetReal(me, mv::image_speed, 0);
    f.line(4);
    const double xs = Real(me, mv::image_xscale);
    SetReal(me, mv::xdir, xs > 0 ? 1 : (xs < 0 ? -1 : 0));
    SetReal(me, mv::xscale, 1);
    SetReal(me, mv::amp_t, 0);
    return result;
}

// Step: the parent's availability test, then the wobble: one swell to xdir + 0.33 and back
// over 20 steps, height traded for width; the chest opens on the 20th and keeps the last
// scales.
RValue* qvl_Object_o_interact_chest_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_chest_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local sine;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    if (!player_character::Same(Real(me, mv::state), kWobbling)) return result;
    const double t = Real(me, mv::amp_t);
    Builtin(f, bi::dsin, &sine.v, t * 9);
    const double xscale = Real(me, mv::xdir) + 0.33 * sine.Real();
    SetReal(me, mv::xscale, xscale);
    SetReal(me, mv::amp_t, t - 1);
    SetReal(me, mv::image_xscale, xscale);
    SetReal(me, mv::image_yscale, 1 - (std::abs(xscale) - 1));
    if (!player_character::Greater(t - 1, 0)) {
        Builtin(f, bi::event_user, nullptr, 1.0);
        SetInteger(me, mv::state, static_cast<int64_t>(kResting));
    }
    return result;
}

// User Event 0, used by the player: a closed chest starts its wobble (not again while one
// runs); an open one says it is empty, unless an alert is already showing. A script error
// here is logged with the chest's item and the game goes on.
RValue* qvl_Object_o_interact_chest_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_chest_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local text, item, message, line;
    try {
        ScriptTryScope scope;
        f.line(1);
        if (!Truthy(me, mv::open)) {
            if (player_character::Same(Real(me, mv::amp_t), 0)) {
                SetReal(me, mv::amp_t, kWobbleSteps);
                SetInteger(me, mv::state, static_cast<int64_t>(kWobbling));
                Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_chest_wobble), 1.0,
                       1.33);
            }
            return result;
        }
        f.line(2);
        if (Exists(f, game_asset::object_o_popup_event_box)) return result;
        Script(f, qvl_Script_common_get, &text.v, "UI_MSG_CHEST_EMPTY");
        Script(f, qvl_Script_event_create_alert, nullptr, text);
    } catch (QBQVLException& e) {
        f.line(3);
        Member_Get(me, mv::ITEM_ID, item);
        Builtin(f, bi::string, &line.v, item);
        Script(f, qvl_Script_log_error, nullptr, Add(line, Local("Chest tried to use item ID: "), line));
        Object_GetVar(e.value().obj, mv::longMessage.id, ARRAY_NO_INDEX, &message.v);
        Script(f, qvl_Script_log_error, nullptr, message);
    }
    return result;
}

// User Event 1, the wobble's end: the alert, the flag, the open frame, the item, the souls,
// the shake and the sounds. An item id outside the item table opens the chest all the same
// but names and gives no item; it is logged once.
RValue* qvl_Object_o_interact_chest_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_chest_Other_11", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local item, amount, flag, act, one(1.0), yes, line;
    Member_Get(me, mv::ITEM_ID, item);
    Member_Get(me, mv::ITEM_AMOUNT, amount);
    const bool known = IsItemId(item.v);
    if (known) {
        OpeningAlert(f, item, amount);
    } else {
        Builtin(f, bi::string, &line.v, item);
        Script(f, qvl_Script_log_error, nullptr, Add(line, Local("Chest tried to use item ID: "), line));
    }
    f.line(4);
    Member_Get(me, mv::ev_flag, flag);
    if (Value_GreaterInt(&flag.v, -1))
        Script(f, qvl_Script_flag_set, nullptr, *Member_Get(me, mv::act_flag, act), flag, one);
    f.line(5);
    Member_Set(me, mv::open, SetBool(yes, true));
    SetReal(me, mv::image_index, 1);
    f.line(6);
    if (known) Script(f, qvl_Script_player_add_item, nullptr, item, amount);
    SoulBurst(f);
    f.line(10);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_chest_open_0), 0.75, 1.33);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_chest_open_1), 0.85, 1.05);
    return result;
}

// Draw: the parent's (nothing, as the chest keeps DRAW_SELF false) while closed, then the
// chest with a white outline while the player can use it.
RValue* qvl_Object_o_interact_chest_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_chest_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    if (!Truthy(me, mv::open)) Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    const double outline = Truthy(me, mv::can_interact) ? 0.75 : 0;
    Script(f, qvl_Script_draw_sprite_outline, nullptr, Real(me, mv::sprite_index), Real(me, mv::image_index),
           Real(me, mv::x), Real(me, mv::y), Real(me, mv::image_xscale), Real(me, mv::image_yscale), kWhite,
           Real(me, mv::image_alpha), outline);
    return result;
}
