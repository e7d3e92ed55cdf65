// Script asset _EVENTS, the story's events: the prompt drill (a chain of cutscene prompts in
// which each success starts the next event and any time-out the failure -2), the endless
// random drill -3, and the short opening and act events whose needs exist.
#include "events_story.h"
#include "objects.h"

namespace events_story {

namespace {

// The failure id handed to the prompt timer by both drills. The event table maps -2 to
// DrillFailed, so the two must change together.
constexpr double kLose = -2;

// (parent_Player).state := 12 on every player: held in its prompt pose.
void HoldPlayerPose() {
    Target_Set(static_cast<int32_t>(obj::parent_Player), mv::state, Local(12.0));
}

// The next prompt of the drill: the action in the mode, success starting next, a time-out
// after the seconds failing.
void NextPrompt(CompiledFrame& f, double action, double mode, double next, double seconds) {
    // The next event is given as an id, not called, so a chain link works only while the event
    // table holds that id. No screen position is passed here; DrillStart sets one for its own
    // first prompt.
    Local yes;
    Script(f, qvl_Script_cutscene_set_key, nullptr, action, mode, next);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, seconds, kLose, SetBool(yes, true));
}

void BarsOut(CompiledFrame& f) {
    Local undefined;
    Script(f, qvl_Script_cutscene_set_borders, nullptr, 0.0, undefined);
}

}  // namespace

// Opens the fixed chain -4, -4.01, -4.02, -4.03, -4.04, -4.05. This first link asks for action 3
// in mode 0 within 3 seconds. It is written out instead of using NextPrompt because the key
// position is set between the key and the timer.
void DrillStart(CompiledFrame& f, const RValue&, RValue*) {
    Local undefined;
    Script(f, qvl_Script_cutscene_start, nullptr);
    Script(f, qvl_Script_cutscene_set_borders, nullptr, undefined, undefined);
    Script(f, qvl_Script_camera_set_zoom, nullptr, 0.5);
    Local yes;
    Script(f, qvl_Script_cutscene_set_key, nullptr, 3.0, 0.0, -4.01);
    Script(f, qvl_Script_cutscene_set_key_position, nullptr, 192.0, 24.0);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, 3.0, kLose, SetBool(yes, true));
}

// Success in the first prompt starts this link: action 1 within 2.5 seconds, leading to -4.02. The
// player's state is set to 12 again at this and the later links of the chain.
void DrillLeft(CompiledFrame& f, const RValue&, RValue*) {
    HoldPlayerPose();
    NextPrompt(f, 1, 0, -4.02, 2.5);
}

void DrillRight(CompiledFrame& f, const RValue&, RValue*) {
    HoldPlayerPose();
    NextPrompt(f, 2, 0, -4.03, 2);
}

// Mode 1 is the mode that takes a hold setting, here 33. DrillRandom pairs mode 1 with
// cutscene_set_hold in the same way, so a changed mode needs its matching setting call changed
// too.
void DrillHold(CompiledFrame& f, const RValue&, RValue*) {
    Local yes;
    HoldPlayerPose();
    Script(f, qvl_Script_cutscene_set_key, nullptr, 4.0, 1.0, -4.04);
    Script(f, qvl_Script_cutscene_set_hold, nullptr, 33.0);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, 3.0, kLose, SetBool(yes, true));
}

// Mode 3 goes with cutscene_set_mash as mode 1 goes with cutscene_set_hold. This is the last
// prompt of the chain, with the longest limit, 5 seconds, and its success starts DrillDone.
void DrillMash(CompiledFrame& f, const RValue&, RValue*) {
    Local yes, undefined;
    HoldPlayerPose();
    Script(f, qvl_Script_cutscene_set_key, nullptr, 5.0, 3.0, -4.05);
    Script(f, qvl_Script_cutscene_set_mash, nullptr, 50.0, 85.0, undefined);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, 5.0, kLose, SetBool(yes, true));
}

// The chain is won: the cutscene ends at once, while the reward follows as a separate delayed
// event after three quarters of a second. At 60 steps per second that is 60 * 0.75 = 45 steps. The
// bars stay until DrillReward sends them out.
void DrillDone(CompiledFrame& f, const RValue&, RValue*) {
    Local speed, undefined;
    HoldPlayerPose();
    Script(f, qvl_Script_camera_set_zoom, nullptr, 1.0, obj::parent_Player, 0.05);
    BuiltinGlobal_Get(mv::room_speed, speed);
    Script(f, qvl_Script_event_set_alarm, nullptr, -4.06, speed.Real() * 0.75, undefined);
    Script(f, qvl_Script_cutscene_end, nullptr);
}

void DrillReward(CompiledFrame& f, const RValue&, RValue*) {
    Local x, y, no, zero(0.0);
    SetBool(no, false);
    // Inside the loop f.self is the enemy being visited, so the position is read from it and its
    // HP is written to it. The explosion is placed 16 pixels above the enemy's own y, since y
    // grows downward.
    for (WithScope w(f, Local(obj::parent_Enemy)); w.Next();) {
        Member_Get(f.self, mv::x, x);
        Member_Get(f.self, mv::y, y);
        Script(f, qvl_Script_vfx_create, nullptr, x, y.Real() - 16, obj::o_vfx_explotion_40x40, no);
        Member_Set(f.self, mv::HP, zero);
    }
    // The camera and the bars are reset once, after the loop, so this also happens when there is
    // no enemy at all.
    Script(f, qvl_Script_camera_reset, nullptr);
    BarsOut(f);
}

// Success in the prompt starts this same event again, so the drill goes on until a time-out or
// until the roll ends it. Action, mode and time limit are drawn afresh on each pass.
void DrillRandom(CompiledFrame& f, const RValue&, RValue*) {
    Local roll, mode, action, seconds, undefined, yes;
    Builtin(f, bi::random, &roll.v, 100.0);
    // The roll lies between 0 and 100, so about one pass in ten ends in the level-up: 7.4 starts
    // event -1 and returns before any new prompt is set, 63 goes on to another prompt.
    if (roll.Real() < 10) {
        Script(f, qvl_Script_event_start, nullptr, -1.0, undefined);
        return;
    }
    Builtin(f, bi::choose, &mode.v, 0.0, 1.0, 3.0);
    Script(f, qvl_Script_irand, &action.v, 0.0, 12.0);
    Script(f, qvl_Script_cutscene_set_key, nullptr, action, mode, -3.0);
    // Mode 0 needs no further setting; modes 1 and 3 get the hold or mash values that belong to
    // them.
    if (mode.Real() == 1)
        Script(f, qvl_Script_cutscene_set_hold, nullptr, 0.0);
    else if (mode.Real() == 3)
        Script(f, qvl_Script_cutscene_set_mash, nullptr, 50.0, 85.0, undefined);
    Script(f, qvl_Script_cutscene_set_key_position, nullptr, 192.0, 96.0);
    Script(f, qvl_Script_irand, &seconds.v, 3.0, 6.0);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, seconds, kLose, SetBool(yes, true));
}

// Shared by both drills as their time-out event. It hurts the player for 25 with the player's own
// id as the second argument, then undoes the zoom that DrillStart made and closes the bars and the
// cutscene.
void DrillFailed(CompiledFrame& f, const RValue&, RValue*) {
    Local id, yes;
    Script(f, qvl_Script_log_write, nullptr, "Bad event");
    Target_Get(static_cast<int32_t>(obj::parent_Player), mv::id, id);
    Script(f, qvl_Script_player_get_hit, nullptr, 25.0, id, -4.0, SetBool(yes, true));
    Script(f, qvl_Script_camera_set_zoom, nullptr, 1.0);
    BarsOut(f);
    Script(f, qvl_Script_cutscene_end, nullptr);
}

// Reached from the lucky roll in DrillRandom. It closes the cutscene as DrillFailed does but
// leaves the zoom alone, which the random drill does not change itself.
void DrillLevelUp(CompiledFrame& f, const RValue&, RValue*) {
    Local undefined;
    Script(f, qvl_Script_log_write, nullptr, "Good event");
    Script(f, qvl_Script_player_levelup, nullptr, undefined);
    BarsOut(f);
    Script(f, qvl_Script_cutscene_end, nullptr);
}

// Serves events 23 and 25. It differs from BarsOut only in passing false as the second argument,
// where BarsOut leaves it undefined and so takes the default.
void BarsOutHudHidden(CompiledFrame& f, const RValue&, RValue*) {
    Local no;
    Script(f, qvl_Script_cutscene_set_borders, nullptr, 0.0, SetBool(no, false));
}

void ActTitleDone(CompiledFrame& f, const RValue&, RValue*) {
    Local yes, undefined;
    Script(f, qvl_Script_camera_set, nullptr, SetBool(yes, true), undefined, undefined, undefined, undefined,
           undefined);
    Script(f, qvl_Script_flag_set, nullptr, undefined, 1.0, yes);
}

}  // namespace events_story

// ---- The opening and the end of the tutorial boss fight ----------------------------------

namespace events_story {

namespace {

// Object indices, kept as reals because they travel as script arguments. Target_Set takes a 32-bit
// index instead, hence the casts where these constants are used with it.
constexpr double kPlayer = 53, kAutosave = 60, kIntroFigure = 143, kBoss = 146, kActTitle = 148;
constexpr double kMeka = 150, kFigure = 164, kRoomParticles = 43, kCorruptedBackground = 134;
constexpr double kCreditsRoll = 103;
// Sound indices for sfx_play. The shake sound is used by the delayed method at the end, outside
// this namespace; it can still name it through events_story because both are in the same source
// file.
constexpr double kFlashSound = 42, kShakeSound = 24, kGlitchSound = 27;
// The intro figure is waited for this long before the opening gives up on it.
constexpr double kIntroWaitSeconds = 10;

// Stores a 64-bit integer, where Local(5.0) would store a real. Use it where the member should
// hold a whole number of integer kind.
void SetInteger(QBObjectBase* object, const SlotRef& var, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(object, var, v);
}

double Number(QBObjectBase* object, const SlotRef& var) {
    Local v;
    return Value_AsReal(Member_Get(object, var, v));
}

// Turns seconds into steps at the current room speed. The result may have a fraction, which the
// alarm cuts: at 60 steps per second 2.33 seconds give 139.8, so the event starts after 139 steps.
double Seconds(double s) {
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    return speed.Real() * s;
}

// The id goes in as a real, unlike Schedule in the other script, which sends a 64-bit integer.
// Both find their event because event_start compares with the runtime's tolerant equality.
void Delay(CompiledFrame& f, double id, double steps, const RValue& data) {
    Script(f, qvl_Script_event_set_alarm, nullptr, id, steps, data);
}
// Undefined data becomes -4 in event_set_alarm, so an event that reads its data sees -4 when none
// was given.
void Delay(CompiledFrame& f, double id, double steps) {
    Local undefined;
    Delay(f, id, steps, undefined);
}

// The first instance of the object, or null with a warning that the event stops there: a
// figure or boss that is gone must not end the game with a script error.
QBObjectBase* FirstOrWarn(CompiledFrame& f, double event, double object) {
    Local exists, found, line;
    // Existence is tested first, so Instance_Of is only asked about an instance that was found.
    // The event number serves the warning text alone; callers must test for null and return.
    Builtin(f, bi::instance_exists, &exists.v, object);
    if (exists.Truthy()) {
        Builtin(f, bi::instance_find, &found.v, object, 0.0);
        return Instance_Of(f, found);
    }
    Builtin(f, bi::string, &line.v, "Event {0}: no instance of object {1}, the rest of the event is skipped", event,
            object);
    Script(f, qvl_Script_log_warning, nullptr, line);
    return nullptr;
}

// player_set_npc(state, xTo, undefined, keep speeds)'s figure (undefined arguments take their
// defaults), or null with a warning that the event stops there: with neither figure nor
// player there is nobody to move.
QBObjectBase* FigureOrWarn(CompiledFrame& f, double event, const Local& state, const Local& xTo,
                           const Local& keepSpeed) {
    Local figure, line, undefined;
    Script(f, qvl_Script_player_set_npc, &figure.v, state, xTo, undefined, keepSpeed);
    // An undefined result is the sign that there is nobody to move. It must be caught before
    // Instance_Of, which expects something that names an instance.
    if (!IsUndefined(figure.v)) return Instance_Of(f, figure);
    Builtin(f, bi::string, &line.v,
            "Event {0}: neither the player nor its figure exists, the rest of the event is skipped", event);
    Script(f, qvl_Script_log_warning, nullptr, line);
    return nullptr;
}
QBObjectBase* FigureOrWarn(CompiledFrame& f, double event) {
    Local undefined;
    return FigureOrWarn(f, event, undefined, undefined, undefined);
}

void BarsIn(CompiledFrame& f) {
    Local undefined;
    Script(f, qvl_Script_cutscene_set_borders, nullptr, undefined, undefined);
}

void CameraLocked(CompiledFrame& f) {
    Local yes, undefined;
    Script(f, qvl_Script_camera_set, nullptr, SetBool(yes, true), undefined, undefined, undefined, undefined,
           undefined);
}

// A subtitle box for the dialogue, skippable once the opening has been seen this session.
void Subtitles(CompiledFrame& f, const char* textId, bool skippableOnceSeen) {
    Local box, undefined, seen, skip, id;
    Value_SetString(&id.v, textId);
    Script(f, qvl_Script_textbox_subt_create, &box.v, id, undefined);
    // Without the flag the box's can_skip is left as the box itself set it, rather than being
    // forced to false.
    if (!skippableOnceSeen) return;
    // Persistent flag 2 is set to 1 by FlashToTheWorld and to 2 by WalkIntoTheLight; either value
    // passes the test above zero and makes the box skippable.
    Script(f, qvl_Script_flag_persistent_get, &seen.v, 2.0);
    Member_Set(Instance_Of(f, box), mv::can_skip, SetBool(skip, seen.Real() > 0));
}

}  // namespace

void OpeningCamera(CompiledFrame& f, const RValue& data, RValue*) {
    Local exists, no, undefined, xstart, count, line;
    Builtin(f, bi::instance_exists, &exists.v, kIntroFigure);
    if (exists.Truthy()) {
        // The existence test has just passed, so this lookup does not need a null check of its
        // own.
        QBObjectBase* figure = FirstOrWarn(f, 19, kIntroFigure);
        Member_Get(figure, mv::xstart, xstart);
        Script(f, qvl_Script_camera_set, nullptr, SetBool(no, false), 384.0, 108.0, xstart.Real() - 16, 108.0, 0.25);
        Delay(f, 20, Seconds(3.5));
        return;
    }
    // Without the intro figure the event tries again next step, counting its tries in its
    // data, and gives up once the wait is over.
    const double tries = Value_Kind(&data) == VALUE_NUMBER && Value_AsReal(&data) >= 0 ? Value_AsReal(&data) : 0;
    // The count rises by one per step. At 60 steps per second the limit is 600: the first call has
    // 0 tries, and the call that arrives with 599 gives up. Data of -4, the default, counts as 0
    // tries.
    if (tries + 1 >= Seconds(kIntroWaitSeconds)) {
        Builtin(f, bi::string, &line.v, "Event 19: no intro figure after {0} seconds, the opening does not start",
                kIntroWaitSeconds);
        Script(f, qvl_Script_log_warning, nullptr, line);
        return;
    }
    // The count must stay a real, since the test above accepts only that kind of number; an
    // integer would be read as no tries and the wait would start over.
    count = Local(tries + 1);
    // One step is the shortest delay event_set_alarm keeps; anything below it is dropped with a
    // warning and the retry would end.
    Delay(f, 19, 1, count);
}

void FirstWords(CompiledFrame& f, const RValue&, RValue*) {
    Subtitles(f, "DIALOG_A0_00", true);
}

void FigureToPlayer(CompiledFrame& f, const RValue&, RValue*) {
    Local x, y, undefined, no;
    QBObjectBase* figure = FirstOrWarn(f, 21, kFigure);
    if (figure == nullptr) return;
    // The position is read before the figure is deleted, so the player appears exactly where the
    // figure stood.
    Member_Get(figure, mv::x, x);
    Member_Get(figure, mv::y, y);
    Script(f, qvl_Script_instance_create, nullptr, x, y, kPlayer, undefined, undefined);
    Script(f, qvl_Script_del, nullptr, kFigure, undefined);
    CameraLocked(f);
    Script(f, qvl_Script_cutscene_set_borders, nullptr, 0.0, SetBool(no, false));
    Script(f, qvl_Script_HUD_set_visible, nullptr, no);
}

void SubtitledCutscene(CompiledFrame& f, const char* textId) {
    Script(f, qvl_Script_cutscene_start, nullptr);
    BarsIn(f);
    Subtitles(f, textId, true);
}
void CutsceneWords1(CompiledFrame& f, const RValue&, RValue*) {
    SubtitledCutscene(f, "DIALOG_A0_01");
}
void CutsceneWords2(CompiledFrame& f, const RValue&, RValue*) {
    SubtitledCutscene(f, "DIALOG_A0_02");
}
void Words3(CompiledFrame& f, const RValue&, RValue*) {
    Subtitles(f, "DIALOG_A0_03", false);
}
void Words4(CompiledFrame& f, const RValue&, RValue*) {
    Subtitles(f, "DIALOG_A0_04", false);
}
void Words5(CompiledFrame& f, const RValue&, RValue*) {
    Subtitles(f, "DIALOG_A0_05", false);
}
void Words7(CompiledFrame& f, const RValue&, RValue*) {
    Subtitles(f, "DIALOG_A0_07", false);
}

void TakenAway(CompiledFrame& f, const RValue&, RValue*) {
    Local yes, glitch(2.0);
    QBObjectBase* particles = FirstOrWarn(f, 30, kRoomParticles);
    // The particles are checked before anything is changed. If only the figure is missing, the
    // particles already have their new offset, but the glitch and event 26 do not follow.
    if (particles == nullptr) return;
    Member_Set(particles, mv::yspd_offset, Local(-3.0));
    QBObjectBase* figure = FigureOrWarn(f, 30, Local(10.0), Local(), SetBool(yes, true));
    if (figure == nullptr) return;
    // Negative vertical values point up, because y grows downward in a room.
    Member_Set(figure, mv::grav, Local(-0.08));
    Target_Set(static_cast<int32_t>(kCorruptedBackground), mv::alpha_cover, Local(1.0));
    Script(f, qvl_Script_shaders_glitch_set_intensity, nullptr, glitch);
    Delay(f, 26, Seconds(1.66));
}

void ThresholdCrossed(CompiledFrame& f, const RValue&, RValue*) {
    Delay(f, 32, Seconds(0.33));
}

void FlashToTheWorld(CompiledFrame& f, const RValue&, RValue*) {
    Local kind("FLASH"), undefined, one(1.0);
    Script(f, qvl_Script_sfx_play, nullptr, kFlashSound, 0.66, 0.75);
    Script(f, qvl_Script_room_goto_ext, nullptr, kind, 30.0, undefined, undefined, undefined, undefined, undefined);
    // The flag is written before the autosave instance is created. A new instance runs its create
    // event during the call, so anything it does there already finds the flag at 1.
    Script(f, qvl_Script_flag_persistent_set, nullptr, 2.0, one);
    Script(f, qvl_Script_instance_create, nullptr, 0.0, 0.0, kAutosave, undefined, undefined);
}

void WalkIntoTheLight(CompiledFrame& f, const RValue&, RValue*) {
    Local yes, undefined, two(2.0);
    // The target x of -1000 lies far beyond the room's left edge at 0, so the figure keeps heading
    // left. The returned figure is not used, and event 46 is scheduled whether or not there was
    // one.
    Script(f, qvl_Script_player_set_npc, nullptr, 5.0, -1000.0, undefined, SetBool(yes, true));
    Delay(f, 46, Seconds(2.66));
    Script(f, qvl_Script_flag_persistent_set, nullptr, 2.0, two);
    Script(f, qvl_Script_instance_create, nullptr, 0.0, 0.0, kAutosave, undefined, undefined);
}

void CreditsRoll(CompiledFrame& f, const RValue&, RValue*) {
    Local undefined;
    Script(f, qvl_Script_sfx_play, nullptr, kGlitchSound, 1.0, 1.25);
    Script(f, qvl_Script_shaders_glitch_set_intensity, nullptr, 8.0);
    Script(f, qvl_Script_instance_create, nullptr, 0.0, 0.0, kCreditsRoll, undefined, undefined);
}

// Starts the credits event at once in the same step, while WalkIntoTheLight reaches the same event
// through a delay of 2.66 seconds.
void ToTheEnd(CompiledFrame& f, const RValue&, RValue*) {
    Local undefined;
    Script(f, qvl_Script_event_start, nullptr, 46.0, undefined);
}

void StandUp(CompiledFrame& f, const RValue&, RValue*) {
    Local x, y, undefined, yes;
    QBObjectBase* figure = FirstOrWarn(f, 35, kFigure);
    if (figure == nullptr) return;  // nothing left to wait for: the loop stops
    Local ducked;
    Member_Get(figure, mv::duck_to_idle, ducked);
    // The first pass sets the flag on the figure and schedules this event again 0.33 seconds
    // later; a pass that finds the flag set carries on to replace the figure with the player.
    if (!ducked.Truthy()) {
        Target_Set(static_cast<int32_t>(kFigure), mv::duck_to_idle, SetBool(yes, true));
        Delay(f, 35, Seconds(0.33));
        return;
    }
    Member_Get(figure, mv::x, x);
    Member_Get(figure, mv::y, y);
    Script(f, qvl_Script_instance_create_unique, nullptr, x, y, kPlayer, undefined, undefined);
    Script(f, qvl_Script_del, nullptr, kFigure, undefined);
    CameraLocked(f);
    // The flag and the new player come before the save, so the save is made with both in place.
    Script(f, qvl_Script_flag_set, nullptr, 11.0, 0.0, 1.0);
    Script(f, qvl_Script_game_save_file, nullptr, 7.0, undefined, undefined);
    Script(f, qvl_Script_HUD_set_visible, nullptr, SetBool(yes, true));
}

void MekaLeaves(CompiledFrame& f, const RValue&, RValue*) {
    Local seen, kind("DTOP"), yes, no, x, y, frame, scale, made;
    Script(f, qvl_Script_flag_get, &seen.v, 1.0, 3.0);
    // When the flag is set the scene finishes in this room, with the figure replaced and the meka
    // sent off; otherwise the room is changed. Both ways end in setting flag 1, 7, but a missing
    // figure or meka returns before that.
    if (seen.Truthy()) {
        QBObjectBase* figure = FirstOrWarn(f, 45, kFigure);
        if (figure == nullptr) return;
        Member_Get(figure, mv::x, x);
        Member_Get(figure, mv::y, y);
        Builtin(f, bi::instance_create_depth, &made.v, x, y, -10.0, kPlayer);
        QBObjectBase* player = Instance_Of(f, made);
        SetInteger(player, mv::state, 4);
        // The frame and horizontal scale are copied so the player takes over the figure's look and
        // facing. All reads from the figure must come before it is deleted below.
        Member_Set(player, mv::image_index, *Member_Get(figure, mv::image_index, frame));
        Member_Set(player, mv::image_xscale, *Member_Get(figure, mv::image_xscale, scale));
        Local id, undefined;
        Script(f, qvl_Script_del, nullptr, *Member_Get(figure, mv::id, id), undefined);
        QBObjectBase* meka = FirstOrWarn(f, 45, kMeka);
        if (meka == nullptr) return;
        SetInteger(meka, mv::state, 5);
        // The target lies 64 pixels left of the room's edge at 0.
        Member_Set(meka, mv::xTo, Local(-64.0));
    } else {
        Script(f, qvl_Script_room_goto_ext, nullptr, kind, 5.0, 1375.0, 1444.0, SetBool(yes, true), SetBool(no, false),
               8.0);
    }
    Script(f, qvl_Script_flag_set, nullptr, 1.0, 7.0, SetBool(yes, true));
}

void BossBeaten(CompiledFrame& f, const RValue&, RValue*) {
    Local hud, no;
    QBObjectBase* boss = FirstOrWarn(f, 38, kBoss);
    if (boss == nullptr) return;
    Member_Get(boss, mv::HUD, hud);
    // The bar is kept as an instance id (a whole number of any width); an unset field is no bar.
    const uint32_t kind = Value_Kind(&hud.v);
    const bool named = kind == VALUE_OBJECT || kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 ||
                       kind == VALUE_REF;
    // Null covers two cases: a field that does not hold an id at all, and an id whose instance can
    // no longer be found.
    QBObjectBase* bar = named ? Instance_Of(f, hud) : nullptr;
    if (bar == nullptr) {
        Script(f, qvl_Script_log_warning, nullptr, "Event 38: the boss has no bar, the rest of the event is skipped");
        return;
    }
    SetInteger(bar, mv::state, 28);
    // The player is stopped only after the boss and its bar have both been found. Stopping it
    // earlier could leave it held with no event 39 to carry the scene on.
    Script(f, qvl_Script_player_set_can_move, nullptr, SetBool(no, false));
    BarsIn(f);
    Delay(f, 39, Seconds(1.33));
}

void SparedByTheBoss(CompiledFrame& f, const RValue&, RValue*) {
    Local yes;
    QBObjectBase* figure = FigureOrWarn(f, 37, Local(19.0), Local(), SetBool(yes, true));
    if (figure == nullptr) return;
    // The value stored is the boss's object index, not the id of one instance.
    Member_Set(figure, mv::object_to_watch, Local(kBoss));
}

// Places the figure for the scene and then schedules the boss's jump after 1.33 seconds, whichever
// branch is taken. Only the near branch looks the boss up, so only there does a missing boss stop
// the event.
void FaceTheBoss(CompiledFrame& f, const RValue&, RValue*) {
    Local between, side;
    QBObjectBase* figure = FigureOrWarn(f, 39);
    if (figure == nullptr) return;
    Member_Set(figure, mv::object_to_watch, Local(kBoss));
    const double x = Number(figure, mv::x);
    Script(f, qvl_Script_is_between, &between.v, x, 96.0, 288.0);
    if (between.Truthy()) {
        // One short step towards the boss it watches.
        QBObjectBase* boss = FirstOrWarn(f, 39, kBoss);
        if (boss == nullptr) return;
        // The sign gives the direction: with the figure at 150 and the boss at 240 it is 1 and the
        // target becomes 154; with the boss at 100 it is -1 and the target 146. At equal x it is 0
        // and the figure stays.
        Builtin(f, bi::sign, &side.v, Number(boss, mv::x) - x);
        Member_Set(figure, mv::xTo, Local(x + side.Real() * 4));
    } else {
        Member_Set(figure, mv::xTo, Local(188.0));
        SetInteger(figure, mv::state, 5);
    }
    Delay(f, 40, Seconds(1.33));
}

void BossPogo(CompiledFrame& f, const RValue&, RValue*) {
    QBObjectBase* boss = FirstOrWarn(f, 40, kBoss);
    if (boss == nullptr) return;
    SetInteger(boss, mv::pogo_jump_count, 1);
    SetInteger(boss, mv::state, 8);
    // A negative vertical speed sends the boss upward.
    Member_Set(boss, mv::yspd, Local(-2.25));
}

void HopBack(CompiledFrame& f, const RValue&, RValue*) {
    QBObjectBase* figure = FigureOrWarn(f, 41);
    if (figure == nullptr) return;
    SetInteger(figure, mv::state, 19);
    Member_Set(figure, mv::yspd, Local(-0.66));
    // The speed runs against the horizontal scale: a scale of 1 gives -0.66, to the left, and -1
    // gives 0.66, to the right. With the upward speed above, this makes a small hop backward.
    Member_Set(figure, mv::xspd, Local(Number(figure, mv::image_xscale) * -0.66));
    Delay(f, 42, Seconds(2.33));
}

void ActTitle(CompiledFrame& f, const RValue&, RValue*) {
    Local width, height, xs, ys, method, made;
    BuiltinGlobal_Get(mv::room_width, width);
    BuiltinGlobal_Get(mv::room_height, height);
    // The borders become 0 to the full width and 0 to the full height, so the camera may use the
    // whole room.
    NewArray(f, &xs.v, 0.0, width);
    NewArray(f, &ys.v, 0.0, height);
    Script(f, qvl_Script_camera_set_borders, nullptr, xs, ys);
    MakeMethod(&method.v,
               qvl_Script_anon_event_start_qvl_GlobalScript__EVENTS_132021_event_start_qvl_GlobalScript__EVENTS,
               f.self);
    // Unit 0 means seconds for call_later, so the method runs 2.66 seconds later whatever the room
    // speed. It is bound to the instance running this event and needs no event id.
    Builtin(f, bi::call_later, nullptr, 2.66, 0.0, method);
    // Lower depths are drawn in front, so at -995 the title covers ordinary objects but lies
    // behind the alert box, which is created at -1000.
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, -995.0, kActTitle);
    Member_Set(Instance_Of(f, made), mv::ROOM_NEXT, Local(35.0));
}

}  // namespace events_story

// The method event 42 leaves for later: the camera shakes and rises over the arena.
RValue* qvl_Script_anon_event_start_qvl_GlobalScript__EVENTS_132021_event_start_qvl_GlobalScript__EVENTS(
    QVL_PARAMS) {
    CompiledFrame f("qvl_Script_anon_event_start_qvl_GlobalScript__EVENTS_132021_event_start_qvl_GlobalScript__EVENTS",
                    self, other, result, argc, args, 0);
    Local yes, undefined;
    f.line(1);
    Script(f, qvl_Script_camera_set_shake, nullptr, 25.0);
    f.line(2);
    // The target x of 192 is the middle of the range 96 to 288 that FaceTheBoss tests the figure
    // against.
    Script(f, qvl_Script_camera_set, nullptr, SetBool(yes, true), 192.0, 96.0, undefined, 400.0, 0.033);
    f.line(3);
    Script(f, qvl_Script_sfx_play, nullptr, events_story::kShakeSound, 0.66, 0.85);
    return result;
}
