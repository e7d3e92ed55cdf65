// Script asset _EVENTS: the numbered scripted events, started at once (event_start) or a
// number of steps later through a one-shot delayed-event instance (event_set_alarm).
#include "events_story.h"
#include "objects.h"
#include "player_character.h"
#include "qvl.h"

RValue* qvl_GlobalScript__EVENTS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__EVENTS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::event_set_alarm, qvl_Script_event_set_alarm);
    BindMethod(gv::event_set_queue, qvl_Script_event_set_queue);
    BindMethod(gv::event_create_alert, qvl_Script_event_create_alert);
    BindMethod(gv::event_start, qvl_Script_event_start);
    return result;
}

// event_set_alarm(id, steps, data = -4): a new delayed-event instance at (0, 0) and the
// caller's depth holding the id and data, its alarm 0 at steps (cut to whole steps by the
// alarm itself); logs the schedule; the instance. A delay below one step would never fire:
// the instance is destroyed again with a warning.
RValue* qvl_Script_event_set_alarm(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_event_set_alarm", self, other, result, argc, args, 3);
    Local noone(-4.0), made, undefined, speed, seconds, line;
    f.line(1);
    Default(f, 2, noone);
    f.line(2);
    Script(f, qvl_Script_instance_create, &made.v, 0.0, 0.0, obj::o_setter_alarm, undefined, undefined);
    f.line(3);
    QBObjectBase* instance = Instance_Of(f, made);
    Member_Set(instance, mv::ev_id, f.arg(0));
    Member_Set(instance, mv::tgr_data, f.arg(2));
    MemberElement_Set(instance, mv::alarm, 0, f.arg(1));
    f.line(4);
    BuiltinGlobal_Get(mv::room_speed, speed);
    Div(seconds, f.arg(1), speed);
    Builtin(f, bi::string, &line.v, "CUSTOM ALARM INDEX {0} IN {1} FRAMES. ({2} seconds)", f.arg(0), f.arg(1),
            seconds);
    Script(f, qvl_Script_log_write, nullptr, line);
    // A delay the alarm cuts below one step never fires: rather than leave the instance
    // waiting for ever, say so and drop it.
    if (player_character::Alarm(instance, 0) < 1) {
        Builtin(f, bi::string, &line.v, "Event {0} delayed by {1} steps never starts: dropped", f.arg(0),
                f.arg(1));
        Script(f, qvl_Script_log_warning, nullptr, line);
        Script(f, qvl_Script_del, nullptr, made, undefined);
    }
    f.line(5);
    return Return(f, made);
}

// event_set_queue(ids, steps): event_set_alarm for each id, with steps itself or, when
// steps is an array, the delay at the id's position (each delay counted from now).
RValue* qvl_Script_event_set_queue(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_event_set_queue", self, other, result, argc, args, 2);
    Local list, count, id, delay, undefined;
    f.line(1);
    Builtin(f, bi::is_array, &list.v, f.arg(1));
    f.line(2);
    Builtin(f, bi::array_length, &count.v, f.arg(0));
    const int32_t n = Value_AsInt32(&count.v);
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(f.argRef(0), i, id);
        if (list.Truthy())
            Element_Get(f.argRef(1), i, delay);
        else
            delay = f.arg(1);
        Script(f, qvl_Script_event_set_alarm, nullptr, id, delay, undefined);
    }
    return result;
}

// event_create_alert(text, seconds = 2): a pop-up event box in front of everything holding
// the text and its lifetime in steps; the box shows the text and removes itself.
RValue* qvl_Script_event_create_alert(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_event_create_alert", self, other, result, argc, args, 2);
    Local two(2.0), box, speed, steps;
    f.line(1);
    Default(f, 1, two);
    f.line(2);
    Builtin(f, bi::instance_create_depth, &box.v, 0.0, 0.0, -1000.0, obj::o_popup_event_box);
    f.line(3);
    QBObjectBase* instance = Instance_Of(f, box);
    Member_Set(instance, mv::text, f.arg(0));
    BuiltinGlobal_Get(mv::room_speed, speed);
    Member_Set(instance, mv::t, Mul(steps, speed, f.arg(1)));
    f.line(4);
    return Return(f, box);
}

namespace {

// The events this part of the game carries out. Each runs as the caller (f.self) with the
// trigger data already defaulted; the result stays undefined unless the event sets it.
using EventAction = void (*)(CompiledFrame& f, const RValue& data, RValue* result);

// 0: a deferred call: data[0] called with the elements of data as its arguments, once, one
// step later (a time source of period 0 under root source 1 is clipped to one step).
void DeferredCall(CompiledFrame& f, const RValue& data, RValue*) {
    Local callee, source;
    Element_Get(const_cast<RValue&>(data), 0, callee);
    Builtin(f, bi::time_source_create, &source.v, 1.0, 0.0, 1.0, callee, data);
    Builtin(f, bi::time_source_start, nullptr, source);
}

// 1: nothing (the start-up object starts it at game start).
void Nothing(CompiledFrame&, const RValue&, RValue*) {}

// 7: nothing; the result is -1. The rumble's end schedules it (its instance carries the pad).
void RumbleEnd(CompiledFrame&, const RValue&, RValue* result) {
    if (result != nullptr) Value_SetReal(result, -1);
}

// 15: the room's darkness from a percentage.
void RoomDarkness(CompiledFrame&, const RValue& data, RValue*) {
    Local dark, hundred(100.0);
    Div(dark, data, hundred);
    Global_Set(gv::ROOM_DARK, dark);
}

// 16: every foreground water body that is not a filler moves to data[0] at speed data[1].
void MoveWater(CompiledFrame& f, const RValue& data, RValue*) {
    Local foreground, filler, target, speed, yes, water(static_cast<double>(obj::o_Block_Water));
    Value_SetBool(&yes.v, true);
    for (WithScope w(f, water); w.Next();) {
        Member_Get(f.self, mv::is_foreground, foreground);
        Member_Get(f.self, mv::is_filler, filler);
        if (!foreground.Truthy() || filler.Truthy()) continue;
        Member_Set(f.self, mv::in_move, yes);
        Member_Set(f.self, mv::yTo, *Element_Get(const_cast<RValue&>(data), 0, target));
        Member_Set(f.self, mv::ySpeed, *Element_Get(const_cast<RValue&>(data), 1, speed));
    }
}

// 14: how long the room's tile work took, from the start time it left in the autotile state.
void TileWorkTime(CompiledFrame& f, const RValue&, RValue*) {
    Local state, start, now, elapsed, ms, thousand(1000.0), text, line;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::room_autotile, state);
    Member_Get(Struct_Of(state), mv::timer, start);
    Builtin(f, bi::get_timer, &now.v);
    Div(ms, Sub(elapsed, now, start), thousand);
    Builtin(f, bi::string, &text.v, ms);
    Add(line, Local("Autotile finished on "), text);
    Add(line, line, Local(" ms."));
    Script(f, qvl_Script_log_write, nullptr, line);
}

// 13: after a fresh painting, the room's tiles saved to its cache, then its props when it has
// any; then 14.
void SaveRoomTiles(CompiledFrame& f, const RValue&, RValue*) {
    Local room, state, layers, names, props;
    BuiltinGlobal_Get(mv::room, room);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::room_autotile, state);
    Member_Get(Struct_Of(state), mv::layers, layers);
    Member_Get(Struct_Of(layers), mv::name, names);
    Script(f, qvl_Script_autotile_save_room, nullptr, room, names);
    Builtin(f, bi::instance_exists, &props.v, obj::parent_Prop);
    if (props.Truthy()) Script(f, qvl_Script_autotile_save_props, nullptr, room, obj::parent_Prop);
    Script(f, qvl_Script_event_start, nullptr, 14.0);
}

// event_set_alarm(id, steps, data) for a whole id, held as the game holds whole ids (a 64-bit
// integer).
void Schedule(CompiledFrame& f, int64_t id, double steps, const RValue& data) {
    Local event;
    Value_SetInt64(&event.v, id);
    Script(f, qvl_Script_event_set_alarm, nullptr, event, steps, data);
}

void Schedule(CompiledFrame& f, int64_t id, double steps) {
    Schedule(f, id, steps, Local());
}

double Number(QBObjectBase* object, const SlotRef& var) {
    Local v;
    return Value_AsReal(Member_Get(object, var, v));
}

// 10: every waiting elevator of the id, unless the player stands on it, sets off toward the
// player's side when it may go that way.
void CallElevator(CompiledFrame& f, const RValue& data, RValue*) {
    Local found, id, near, up, ways, may, yes, undefined;
    Builtin(f, bi::instance_find, &found.v, obj::parent_Player, 0.0);
    QBObjectBase* player = Instance_Of(f, found);
    if (player == nullptr) return;
    const double feet = Number(player, mv::bbox_bottom);
    for (WithScope w(f, Local(obj::o_interact_elevator)); w.Next();) {
        QBObjectBase* me = f.self;
        if (!Value_Equals(Member_Get(me, mv::elevator_id, id), &data) ||
            !player_character::Same(Number(me, mv::state), 3))
            continue;
        const double top = Number(me, mv::bbox_top);
        Script(f, qvl_Script_near, &near.v, top, feet, 32.0);
        if (near.Truthy()) continue;
        const bool goUp = player_character::Less(feet, top);
        Member_Set(me, mv::go_up, SetBool(up, goUp));
        Member_Get(me, mv::can_go, ways);
        Element_Get(ways, goUp ? 0 : 1, may);
        if (!may.Truthy()) continue;
        Member_Set(me, mv::state, Local(5.0));
        Member_Set(me, mv::image_index, Local(1.0));
        Script(f, qvl_Script_sfx_play_at, nullptr, 26.0, Number(me, mv::x), Number(me, mv::y) - 53, 64.0,
               432.0, 0.95, 0.85);
    }
}

// 17 and 18: the lamps of the id (every lamp for -1) not already in the skipped state turn on
// (27) or off (28), each with its own sound.
void SwitchLamps(CompiledFrame& f, const RValue& data, double skipped, double state, double sound,
                 double pitch) {
    Local all(-1.0), id;
    const bool every = Value_Equals(&data, &all.v);
    for (WithScope w(f, Local(obj::o_env_break_lamp)); w.Next();) {
        QBObjectBase* me = f.self;
        if (player_character::Same(Number(me, mv::state), skipped)) continue;
        if (!every && !Value_Equals(Member_Get(me, mv::lamp_id, id), &data)) continue;
        Member_Set(me, mv::state, Local(state));
        Script(f, qvl_Script_sfx_play_at, nullptr, sound, Number(me, mv::x), Number(me, mv::y), 216.0, 128.0,
               0.75, pitch);
    }
}
void LampsOn(CompiledFrame& f, const RValue& data, RValue*) {
    SwitchLamps(f, data, 3, 27, 22, 1.15);
}
void LampsOff(CompiledFrame& f, const RValue& data, RValue*) {
    SwitchLamps(f, data, 24, 28, 27, 0.9);
}

// 8: the letterbox bars leave; the HUD comes back when they are gone.
void BarsOut(CompiledFrame& f, const RValue&, RValue*) {
    Local undefined;
    Script(f, qvl_Script_cutscene_set_borders, nullptr, 0.0, undefined);
}

// The save at a save book, a chain of five timed steps: 2 the radial blur, 3 the save itself,
// 4 the effect and sound, 5 the book closed, the alert and the bars out, 6 the player and HUD
// back.
void SaveBlur(CompiledFrame& f, const RValue&, RValue*) {
    // Not built: the radial-blur pulse, shaders_radial_activate(5 seconds, -0.2, 1.05, 0.01),
    // waits for the post-process overlay's scripts.
    Schedule(f, 3, player_character::RoomSpeed() * 1.75);
}
void SaveWrite(CompiledFrame& f, const RValue&, RValue*) {
    Local undefined;
    Script(f, qvl_Script_game_save_file, nullptr, 7.0, undefined, undefined);
    Schedule(f, 4, player_character::RoomSpeed() * 0.5);
}
void SaveEffect(CompiledFrame& f, const RValue&, RValue*) {
    Target_Set(static_cast<int32_t>(obj::o_vfx_save_particle), mv::state, Local(28.0));
    Script(f, qvl_Script_sfx_play, nullptr, 50.0, 1.0, 0.9);
    // Not built: the blur let go and the chromatic aberration back to its rest distance
    // (shaders_radial_deactivate(), shaders_chroma_set_stable(undefined)) wait, like the pulse of
    // event 2, for the post-process overlay, whose members they set.
    Schedule(f, 5, player_character::RoomSpeed() * 1);
}
void SaveDone(CompiledFrame& f, const RValue&, RValue*) {
    Local text, undefined;
    Target_Set(static_cast<int32_t>(obj::o_sp_book), mv::state, Local(28.0));
    Script(f, qvl_Script_common_get, &text.v, "UI_MSG_GAMESAVED_0", undefined);
    Script(f, qvl_Script_event_create_alert, nullptr, text, undefined);
    Schedule(f, 6, player_character::RoomSpeed() * 0.5);
    Script(f, qvl_Script_cutscene_set_borders, nullptr, 0.0, undefined);
}
void SaveFreePlayer(CompiledFrame& f, const RValue&, RValue*) {
    Local yes;
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(yes, true));
    Script(f, qvl_Script_HUD_set_visible, nullptr, yes);
}

// The artifact pickup: 9 holds the player and zooms in on it, the pickup (data[0]) goes to
// state 28; 11 zooms out slowly and 2.33 seconds later 12 shows the artifact's pop-up.
void ArtifactZoomIn(CompiledFrame& f, const RValue& data, RValue*) {
    Local no, found, pickup, undefined;
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(no, false));
    Script(f, qvl_Script_camera_set_zoom, nullptr, 0.5, obj::parent_Player, 0.01);
    Builtin(f, bi::instance_find, &found.v, obj::parent_Player, 0.0);
    QBObjectBase* player = Instance_Of(f, found);
    Local x, y;
    Member_Get(player, mv::x, x);
    Member_Get(player, mv::y, y);
    Script(f, qvl_Script_camera_move_to, nullptr, x, y.Real() - 24, undefined);
    Element_Get(const_cast<RValue&>(data), 0, pickup);
    Member_Set(Instance_Of(f, pickup), mv::state, Local(28.0));
}
void ArtifactZoomOut(CompiledFrame& f, const RValue& data, RValue*) {
    Local undefined;
    Script(f, qvl_Script_camera_set_zoom, nullptr, 1.0, undefined, 0.005);
    Schedule(f, 12, player_character::RoomSpeed() * 2.33, data);
}
void ArtifactInfo(CompiledFrame& f, const RValue& data, RValue*) {
    Script(f, qvl_Script_artifact_show_info, nullptr, data);
}

// 36: after the first information pop-up, the tutorial boss makes its entrance.
void BossEntrance(CompiledFrame& f, const RValue&, RValue*) {
    Builtin(f, bi::instance_create_depth, nullptr, 80.0, 160.0, -9.0, obj::o_cs_boss_tutorial_intro);
}

struct EventEntry {
    double id;
    EventAction action;
};

// Every defined id in matching order (whole ids are 64-bit integers in the game, the
// others reals; the comparison is the runtime's tolerant equality either way). Id 34 is
// not defined.
constexpr EventEntry kEvents[] = {{0, DeferredCall},
                                  {1, Nothing},
                                  {10, CallElevator},
                                  {15, RoomDarkness},
                                  {17, LampsOn},
                                  {18, LampsOff},
                                  {16, MoveWater},
                                  {13, SaveRoomTiles},
                                  {14, TileWorkTime},
                                  {-1, events_story::DrillLevelUp},
                                  {-2, events_story::DrillFailed},
                                  {-3, events_story::DrillRandom},
                                  {-4, events_story::DrillStart},
                                  {-4.01, events_story::DrillLeft},
                                  {-4.02, events_story::DrillRight},
                                  {-4.03, events_story::DrillHold},
                                  {-4.04, events_story::DrillMash},
                                  {-4.05, events_story::DrillDone},
                                  {-4.06, events_story::DrillReward},
                                  {8, BarsOut},
                                  {7, RumbleEnd},
                                  {2, SaveBlur},
                                  {3, SaveWrite},
                                  {4, SaveEffect},
                                  {5, SaveDone},
                                  {6, SaveFreePlayer},
                                  {9, ArtifactZoomIn},
                                  {11, ArtifactZoomOut},
                                  {12, ArtifactInfo},
                                  {19, events_story::OpeningCamera},
                                  {20, events_story::FirstWords},
                                  {21, events_story::FigureToPlayer},
                                  {22, events_story::CutsceneWords1},
                                  {24, events_story::CutsceneWords2},
                                  {23, events_story::BarsOutHudHidden},
                                  {25, events_story::BarsOutHudHidden},
                                  {30, events_story::TakenAway},
                                  {26, events_story::Words3},
                                  {27, events_story::Words4},
                                  {28, events_story::Words5},
                                  {29, events_story::Words7},
                                  {31, events_story::ThresholdCrossed},
                                  {32, events_story::FlashToTheWorld},
                                  {33, events_story::WalkIntoTheLight},
                                  {46, events_story::CreditsRoll},
                                  {35, events_story::StandUp},
                                  {36, BossEntrance},
                                  {38, events_story::BossBeaten},
                                  {39, events_story::FaceTheBoss},
                                  {37, events_story::SparedByTheBoss},
                                  {40, events_story::BossPogo},
                                  {41, events_story::HopBack},
                                  {42, events_story::ActTitle},
                                  {43, events_story::ActTitleDone},
                                  {44, events_story::ToTheEnd},
                                  {45, events_story::MekaLeaves}};
static_assert(std::size(kEvents) == 56);

}  // namespace

// event_start(id, data = -4): the event's actions as the caller, found by the runtime's
// equality in table order; an id outside the table is a warning and nothing else.
RValue* qvl_Script_event_start(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_event_start", self, other, result, argc, args, 2);
    Local noone(-4.0), text, line;
    f.line(1);
    Default(f, 1, noone);
    f.line(2);
    for (const EventEntry& entry : kEvents) {
        Local id(entry.id);
        if (!Value_Equals(&f.arg(0), &id.v)) continue;
        entry.action(f, f.arg(1), result);
        return result;
    }
    f.line(3);
    Builtin(f, bi::string, &text.v, f.arg(0));
    Add(line, Local("Event "), text);
    Add(line, line, Local(" not found"));
    Script(f, qvl_Script_log_warning, nullptr, line);
    return result;
}
