// o_interact_transition_door: a door the player walks through. A player reaching its band
// opens it: the door swings open a quarter frame a step while the player, locked, walks
// through at speed 1; at the sixth frame it arms its closing and the player's release. A blue
// or crimson door opens only for the owner of its key artifact (11 or 12); without the key it
// keeps one locked-door alert alive while the player pushes against it. A locked door never
// opens. The door stops the player only through the player's own movement, which treats a
// door that is shut or locked as a wall.
#include <cstring>

#include "game_assets.h"
#include "player_character.h"

using player_character::Real;
using player_character::RoomSpeed;
using player_character::Same;
using player_character::SetReal;

namespace {

constexpr double kLastFrame = 7;
constexpr double kReleaseFrame = 6;
constexpr double kFrameStep = 0.25;
constexpr double kBandHalfWidth = 12;
constexpr double kKeyArtifact = 11;  // + the door's colour number
constexpr int64_t kWalkingThrough = 7, kStanding = 3;
constexpr double kLocked = 2, kFree = 0;

double Clamp(double v, double low, double high) {
    return v < low ? low : (v > high ? high : v);
}

bool Exists(CompiledFrame& f, double object) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, object);
    return exists.Truthy();
}

void SetInteger(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}

// The door's colour number: 0 blue, 1 crimson, -1 a plain door (the name must match exactly).
double ColourNumber(const RValue& type) {
    if (Value_Kind(&type) != VALUE_STRING) return -1;
    if (std::strcmp(type.str->text, "BLUE") == 0) return 0;
    if (std::strcmp(type.str->text, "CRIMSON") == 0) return 1;
    return -1;
}

// True when the player owns the key of a coloured door (an entry above 0).
bool OwnsKey(double colour) {
    Local artifacts, owned;
    Global_Get(gv::Artifact, artifacts);
    Element_Get(artifacts, static_cast<int32_t>(kKeyArtifact + colour), owned);
    return Value_GreaterInt(&owned.v, 0);
}

// While some alert is up, the door's own alert (if it still exists) stays a second longer;
// otherwise the door shows a new one for a second.
void ShowLockedAlert(CompiledFrame& f) {
    Local popup, text;
    if (Exists(f, game_asset::object_o_popup_event_box)) {
        Member_Get(f.self, mv::inst_popup, popup);
        if (IsUndefined(popup.v)) return;
        QBObjectBase* box = Instance_Of(f, popup);
        if (box != nullptr) SetReal(box, mv::t, RoomSpeed() * 1);
        return;
    }
    Script(f, qvl_Script_common_get, &text.v, "UI_MSG_DOOR_LOCKED_0");
    Script(f, qvl_Script_event_create_alert, &popup.v, text, 1.0);
    Member_Set(f.self, mv::inst_popup, popup);
}

// A dust puff of the effect object at (x, y), facing away from the player.
void Dust(CompiledFrame& f, double x, double y, double object, double facing) {
    Local made;
    Script(f, qvl_Script_vfx_create, &made.v, x, y, object);
    if (QBObjectBase* puff = Instance_Of(f, made)) SetReal(puff, mv::image_xscale, -facing);
}

// The player p takes the door: it is locked and walks through facing the door, which turns
// with it; the door sounds, dusts at its top and foot, and opens.
void Open(CompiledFrame& f, QBObjectBase* p, double h) {
    QBObjectBase* me = f.self;
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    Local left, pitch;
    f.line(41);
    if (!Same(Real(p, mv::main_state), kLocked)) {
        SetReal(p, mv::main_state, kLocked);
        Member_Set(p, mv::in_transititon_to_left, SetBool(left, x < Real(p, mv::x)));
    }
    // The player walks through from this step on; a sub-state name never lands in its state.
    f.line(42);
    SetInteger(p, mv::state, kWalkingThrough);
    f.line(43);
    const double facing = x - Real(p, mv::x) < 0 ? -1 : 1;
    SetReal(p, mv::image_xscale, facing);
    SetReal(me, mv::image_xscale, facing);
    f.line(44);
    Script(f, qvl_Script_rand, &pitch.v, 0.9, 1.0);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_door_open), 0.75, pitch);
    f.line(45);
    Dust(f, x, y, game_asset::object_o_vfx_smoke_roof, facing);
    Dust(f, x, y + h, game_asset::object_o_vfx_smoke_land, facing);
    f.line(46);
    Member_Set(me, mv::open, SetBool(left, true));
}

// The shut door: eases shut while nobody is in its band; a player in it either meets the
// locked alert (a coloured door without its key) or opens the door.
void StepShut(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local found, no, yes;
    f.line(31);
    const double x = Real(me, mv::x), y = Real(me, mv::y), h = Real(me, mv::sprite_height);
    Builtin(f, bi::collision_rectangle, &found.v, x - kBandHalfWidth, y, x + kBandHalfWidth, y + h,
            static_cast<double>(game_asset::object_parent_Player), SetBool(no, false), SetBool(yes, true));
    QBObjectBase* p = player_character::IsNoone(found.v) ? nullptr : Instance_Of(f, found);
    if (p == nullptr) {
        f.line(32);
        SetReal(me, mv::image_index, Clamp(Real(me, mv::image_index) - kFrameStep, 0, kLastFrame));
        return;
    }
    const double colour = Real(me, mv::type);
    if (colour != -1 && !OwnsKey(colour)) {
        f.line(33);
        ShowLockedAlert(f);
        return;
    }
    Open(f, p, h);
}

// The open door: a quarter frame further each step; the player is walked through unless the
// cutscene borders are up, and at the sixth frame the closing and the release are armed.
void StepOpen(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(21);
    const double frame = Clamp(Real(me, mv::image_index) + kFrameStep, 0, kLastFrame);
    SetReal(me, mv::image_index, frame);
    f.line(22);
    if (!Exists(f, game_asset::object_o_cutscene_borders)) {
        Local player(static_cast<double>(game_asset::object_parent_Player));
        for (WithScope w(f, player); w.Next();) {
            SetReal(f.self, mv::xspd, 1);
            SetInteger(f.self, mv::state, kWalkingThrough);
            SetReal(f.self, mv::main_state, kLocked);
        }
    }
    f.line(23);
    if (Same(frame, kReleaseFrame)) Builtin(f, bi::event_user, nullptr, 0.0);
}

}  // namespace

// Pre-Create: a plain door that opens.
RValue* qvl_Object_o_interact_transition_door_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_transition_door_PreCreate_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::is_locked, SetBool(no, false));
    Member_Set(f.self, mv::type, Local("NORMAL"));
    return result;
}

// Create: shut, in front of the room's layers, and the colour name turned into its number.
RValue* qvl_Object_o_interact_transition_door_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_transition_door_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local no, undefined, type;
    f.line(1);
    SetReal(me, mv::depth, -45);
    SetReal(me, mv::image_speed, 0);
    SetReal(me, mv::image_index, 0);
    Member_Set(me, mv::open, SetBool(no, false));
    SetReal(me, mv::t, 0);
    Member_Set(me, mv::inst_popup, undefined);
    f.line(2);
    SetReal(me, mv::type, ColourNumber(*Member_Get(me, mv::type, type)));
    return result;
}

// Step: the door's sprite by its colour; a locked door does nothing more.
RValue* qvl_Object_o_interact_transition_door_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_transition_door_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    const bool crimson = Same(Real(me, mv::type), 1);
    SetReal(me, mv::sprite_index,
            crimson ? game_asset::sprite_spr_door_transition_crimson : game_asset::sprite_spr_door_transition);
    f.line(2);
    if (player_character::Truthy(me, mv::is_locked)) return result;
    if (player_character::Truthy(me, mv::open))
        StepOpen(f);
    else
        StepShut(f);
    return result;
}

// User Event 0, at the sixth frame: the door closes 0.65 seconds later and the players get
// their control back 1.25 seconds later.
RValue* qvl_Object_o_interact_transition_door_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_transition_door_Other_10", self, other, result, argc, args, 0);
    f.line(1);
    player_character::SetAlarm(f.self, 0, RoomSpeed() * 0.65);
    Local player(static_cast<double>(game_asset::object_parent_Player));
    for (WithScope w(f, player); w.Next();) player_character::SetAlarm(f.self, 2, RoomSpeed() * 1.25);
    return result;
}

// Alarm 0: the door shuts behind the players, who stand (still locked until their alarm 2).
RValue* qvl_Object_o_interact_transition_door_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_transition_door_Alarm_0", self, other, result, argc, args, 0);
    Local no;
    f.line(1);
    Member_Set(f.self, mv::open, SetBool(no, false));
    Local player(static_cast<double>(game_asset::object_parent_Player));
    for (WithScope w(f, player); w.Next();) SetInteger(f.self, mv::state, kStanding);
    return result;
}

// Room End: whatever the door was doing, the players stand and are free, so no walking,
// locked player is carried into the next room.
RValue* qvl_Object_o_interact_transition_door_Other_5(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_transition_door_Other_5", self, other, result, argc, args, 0);
    f.line(1);
    if (!Exists(f, game_asset::object_parent_Player)) return result;
    Local player(static_cast<double>(game_asset::object_parent_Player));
    for (WithScope w(f, player); w.Next();) {
        SetInteger(f.self, mv::state, kStanding);
        SetReal(f.self, mv::main_state, kFree);
    }
    return result;
}

// Draw: a shut blue or crimson door glows in its colour, a halo breathing every 360 frames
// (dark half the time, as the draw alpha cannot go below 0) round a bar at full strength;
// then the door itself.
RValue* qvl_Object_o_interact_transition_door_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_interact_transition_door_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local colour, cosine, outline;
    f.line(1);
    const double t = Real(me, mv::t) + 1;
    SetReal(me, mv::t, t);
    f.line(2);
    const double type = Real(me, mv::type);
    if (Same(Real(me, mv::image_index), 0) && type >= 0) {
        if (type == 0)
            Builtin(f, bi::make_colour_rgb, &colour.v, 0.0, 155.0, 255.0);
        else
            Builtin(f, bi::make_colour_rgb, &colour.v, 196.0, 43.0, 95.0);
        Builtin(f, bi::gpu_set_blendmode_ext, nullptr, 5.0, 2.0);
        Builtin(f, bi::draw_set_colour, nullptr, colour);
        const double x = Real(me, mv::x), top = Real(me, mv::bbox_top), bottom = Real(me, mv::bbox_bottom);
        Builtin(f, bi::dcos, &cosine.v, t);
        for (int i = 1; i <= 4; ++i) {
            const double a = cosine.Real() * 0.05 * i;
            const double o = i * (1 + 3 * a);
            Builtin(f, bi::draw_set_alpha, nullptr, a);
            Builtin(f, bi::draw_rectangle, nullptr, x - 4 - o, top - o, x + 3 + o, bottom + o, SetBool(outline, false));
        }
        Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
        Builtin(f, bi::draw_rectangle, nullptr, Real(me, mv::bbox_left) - 1, top - 1, x + 3, bottom + 1, outline);
        Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    }
    f.line(3);
    Builtin(f, bi::draw_self, nullptr);
    return result;
}
