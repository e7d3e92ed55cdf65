// parent_Interactive: the parent of everything the player uses with "action" (chests, area
// doors, the shop stand, skill shrines, artifact pickups, save points, text triggers). It
// works out every step whether the player may use it now (can_interact), shows the
// interaction icon above it while it may, and draws its own sprite when DRAW_SELF asks. The
// interaction itself is the child's user event 0, run by the player's collision event.
#include "game_assets.h"
#include "player_character.h"

using player_character::Real;
using player_character::Truthy;

namespace {

constexpr double kPlayerLocked = 2;  // the player's main_state while its input is locked
constexpr double kIconRise = 4;      // pixels between the sprite's top and the icon

void SetBoolMember(QBObjectBase* self, const SlotRef& var, bool value) {
    Local v;
    Member_Set(self, var, SetBool(v, value));
}

bool Exists(CompiledFrame& f, double object) {
    Local yes;
    Builtin(f, bi::instance_exists, &yes.v, object);
    return yes.Truthy();
}

// The first instance of the player family, or null when there is none.
QBObjectBase* Player(CompiledFrame& f) {
    return Instance_GetFirst(f.self, f.other, static_cast<int32_t>(game_asset::object_parent_Player));
}

// The player touches the object and is free to use it: not locked, not walking on its own,
// and no dialogue box is up.
bool PlayerFreeAndTouching(CompiledFrame& f, QBObjectBase* player) {
    Local distance;
    Builtin(f, bi::distance_to_object, &distance.v, static_cast<double>(game_asset::object_parent_Player));
    if (player_character::Greater(distance.Real(), 0)) return false;
    if (player_character::Same(Real(player, mv::main_state), kPlayerLocked)) return false;
    if (Truthy(player, mv::auto_move)) return false;
    return !Exists(f, static_cast<double>(game_asset::object_o_textbox));
}

}  // namespace

// Pre-Create: the presets a room's creation code may change before Create.
RValue* qvl_Object_parent_Interactive_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Interactive_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Member_Set(me, mv::text_id, Local(""));
    Member_Set(me, mv::player_direction, Local(0.0));
    Member_Set(me, mv::icon_index, Local(0.0));
    SetBoolMember(me, mv::DRAW_SELF, false);
    return result;
}

// Create: available, not in use, drawn in front of the scenery.
RValue* qvl_Object_parent_Interactive_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Interactive_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    SetBoolMember(me, mv::can_interact, true);
    SetBoolMember(me, mv::is_interact, false);
    Member_Set(me, mv::depth, Local(-1000.0));
    return result;
}

// Step: the availability rule. An interaction in progress keeps can_interact as its child
// left it, so a child that turned it off is not switched back on under it.
RValue* qvl_Object_parent_Interactive_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Interactive_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    QBObjectBase* player = Player(f);
    if (player == nullptr || Exists(f, static_cast<double>(game_asset::object_o_cutscene_borders))) {
        SetBoolMember(me, mv::can_interact, false);
        return result;
    }
    f.line(2);
    if (PlayerFreeAndTouching(f, player)) {
        if (!Truthy(me, mv::is_interact)) SetBoolMember(me, mv::can_interact, true);
        return result;
    }
    f.line(3);
    SetBoolMember(me, mv::can_interact, false);
    return result;
}

// Alarm 0: the music channel in use fades back to the volume a child kept in temp_vol.
RValue* qvl_Object_parent_Interactive_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Interactive_Alarm_0", self, other, result, argc, args, 0);
    Local channel, volume, undefined;
    f.line(1);
    Script(f, qvl_Script_song_get_current_channel, &channel.v);
    Member_Get(f.self, mv::temp_vol, volume);
    Script(f, qvl_Script_audio_set_volume, nullptr, channel, volume, 250.0, undefined);
    return result;
}

// Draw: the object's own sprite, only when it asks for it.
RValue* qvl_Object_parent_Interactive_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Interactive_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    if (Truthy(f.self, mv::DRAW_SELF)) Builtin(f, bi::draw_self, nullptr);
    return result;
}

// Draw End: the interaction icon 4 pixels above the sprite's top, shown or hidden at once.
RValue* qvl_Object_parent_Interactive_Draw_73(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Interactive_Draw_73", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local frame;
    f.line(1);
    QBObjectBase* player = Player(f);
    if (player == nullptr || !Truthy(me, mv::can_interact)) return result;
    if (player_character::Same(Real(player, mv::main_state), kPlayerLocked) || Truthy(me, mv::is_interact))
        return result;
    f.line(2);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(3);
    Member_Get(me, mv::icon_index, frame);
    const double y = Real(me, mv::y) - Real(me, mv::sprite_height) - kIconRise;
    Builtin(f, bi::draw_sprite, nullptr, static_cast<double>(game_asset::sprite_spr_interact_icons), frame,
            Real(me, mv::x), y);
    return result;
}
