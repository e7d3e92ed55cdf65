// o_tgr_text: a spot the player reads or examines with the interact action (a sign, a thing
// to look at, a line to hear). Used, it turns the player towards it (or to its preset
// facing), locks the player, lowers the music and opens the dialogue box for its text id;
// then it goes, leaving in its place a fresh copy (unless told not to) so that the text can be
// read again once the box has closed. The box gives the player back and raises the music
// itself when it closes.
#include "game_assets.h"
#include "player_character.h"
#include "objects/trigger_debug.h"

using player_character::Real;
using player_character::Truthy;

namespace {

constexpr int64_t kLocked = 2, kInteracting = 11;
constexpr double kMusicLowered = 0.5, kFadeMs = 250;

void SetInteger(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}

// The facing the player gets: the preset when it is not 0, else the side the trigger is on
// as seen from the first player (0 when they share an x).
double Facing(CompiledFrame& f) {
    const double preset = Real(f.self, mv::player_direction);
    if (!player_character::Same(preset, 0)) return preset;
    Local px;
    Target_Get(static_cast<int32_t>(game_asset::object_parent_Player), mv::x, px);
    const double d = Real(f.self, mv::x) - px.Real();
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Steps 2 to 4: every player faces the trigger (never 0) and stands locked in its
// interacting state.
void TurnAndHoldThePlayer(CompiledFrame& f) {
    f.line(2);
    const double facing = Facing(f);
    Local players(static_cast<double>(game_asset::object_parent_Player));
    for (WithScope w(f, players.v); w.Next();) {
        f.line(3);
        player_character::SetReal(f.self, mv::image_xscale, facing);
        if (player_character::Same(Real(f.self, mv::image_xscale), 0))
            player_character::SetReal(f.self, mv::image_xscale, 1);
        f.line(4);
        SetInteger(f.self, mv::main_state, kLocked);
        SetInteger(f.self, mv::state, kInteracting);
        player_character::SetReal(f.self, mv::xspd, 0);
    }
}

// Step 8: a fresh trigger at this one's place and depth with its text, box kind, box position
// and look. The copy's Pre-Create and Create have run, so its other presets are the
// defaults, and the box position it receives is the number this one's Create made.
void Reappear(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local made, v;
    Builtin(f, bi::instance_create_depth, &made.v, Real(me, mv::x), Real(me, mv::y), Real(me, mv::depth),
            static_cast<double>(game_asset::object_o_tgr_text));
    QBObjectBase* copy = Instance_Of(f, made);
    if (copy == nullptr) return;
    for (const SlotRef* var :
         {&mv::text_id, &mv::HAVE_INTRO, &mv::SCREEN_POS, &mv::image_xscale, &mv::image_yscale, &mv::image_blend})
        Member_Set(copy, *var, *Member_Get(me, *var, v));
}

}  // namespace

// Pre-Create: the parent's presets, then the text trigger's own.
RValue* qvl_Object_o_tgr_text_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_text_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local yes, no;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(me, mv::tgr_reappear, SetBool(yes, true));
    Member_Set(me, mv::HAVE_INTRO, SetBool(no, false));
    Member_Set(me, mv::SCREEN_POS, Local("TOP"));
    player_character::SetReal(me, mv::icon_index, 2);
    return result;
}

// Create: the parent's, then the box's screen position as a number (1 for "TOP", -1 for
// anything else) and the trigger's box for the debug view.
RValue* qvl_Object_o_tgr_text_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_text_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local position, top("TOP"), box;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Get(me, mv::SCREEN_POS, position);
    const bool atTop = Value_Kind(&position.v) == VALUE_STRING && Value_Equals(&position.v, &top.v);
    player_character::SetReal(me, mv::SCREEN_POS, atTop ? 1 : -1);
    f.line(3);
    Script(f, qvl_Script_hitbox_set_default, &box.v);
    Member_Set(me, mv::hitbox, box);
    return result;
}

// User Event 0, the interaction (run by the player's contact, the player as other).
RValue* qvl_Object_o_tgr_text_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_text_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local no, yes, channel, undefined, text, intro, position;
    f.line(1);
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(no, false));
    TurnAndHoldThePlayer(f);
    f.line(5);
    Member_Set(me, mv::can_interact, no);
    Member_Set(me, mv::is_interact, SetBool(yes, true));
    f.line(6);
    Script(f, qvl_Script_song_get_current_channel, &channel.v);
    Script(f, qvl_Script_audio_set_volume, nullptr, channel, kMusicLowered, kFadeMs, undefined);
    f.line(7);
    Script(f, qvl_Script_textbox_create, nullptr, *Member_Get(me, mv::text_id, text),
           *Member_Get(me, mv::HAVE_INTRO, intro), *Member_Get(me, mv::SCREEN_POS, position));
    f.line(8);
    if (Truthy(me, mv::tgr_reappear)) Reappear(f);
    f.line(9);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}

// Draw: the parent's (the trigger's own sprite only when DRAW_SELF is set).
RValue* qvl_Object_o_tgr_text_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_text_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    return result;
}

// Draw GUI End: the trigger's box while the debug view shows triggers.
RValue* qvl_Object_o_tgr_text_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_tgr_text_Draw_75", self, other, result, argc, args, 0);
    f.line(1);
    trigger_debug::DrawHitboxWhenShown(f);
    return result;
}
