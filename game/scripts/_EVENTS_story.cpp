// Script asset _EVENTS, the story's events: the prompt drill (a chain of cutscene prompts in
// which each success starts the next event and any time-out the failure -2), the endless
// random drill -3, and the short opening and act events whose needs exist.
#include "events_story.h"
#include "objects.h"

namespace events_story {

namespace {

constexpr double kLose = -2;

// (parent_Player).state := 12 on every player: held in its prompt pose.
void HoldPlayerPose() {
    Target_Set(static_cast<int32_t>(obj::parent_Player), mv::state, Local(12.0));
}

// The next prompt of the drill: the action in the mode, success starting next, a time-out
// after the seconds failing.
void NextPrompt(CompiledFrame& f, double action, double mode, double next, double seconds) {
    Local yes;
    Script(f, qvl_Script_cutscene_set_key, nullptr, action, mode, next);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, seconds, kLose, SetBool(yes, true));
}

void BarsOut(CompiledFrame& f) {
    Local undefined;
    Script(f, qvl_Script_cutscene_set_borders, nullptr, 0.0, undefined);
}

}  // namespace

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

void DrillLeft(CompiledFrame& f, const RValue&, RValue*) {
    HoldPlayerPose();
    NextPrompt(f, 1, 0, -4.02, 2.5);
}

void DrillRight(CompiledFrame& f, const RValue&, RValue*) {
    HoldPlayerPose();
    NextPrompt(f, 2, 0, -4.03, 2);
}

void DrillHold(CompiledFrame& f, const RValue&, RValue*) {
    Local yes;
    HoldPlayerPose();
    Script(f, qvl_Script_cutscene_set_key, nullptr, 4.0, 1.0, -4.04);
    Script(f, qvl_Script_cutscene_set_hold, nullptr, 33.0);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, 3.0, kLose, SetBool(yes, true));
}

void DrillMash(CompiledFrame& f, const RValue&, RValue*) {
    Local yes, undefined;
    HoldPlayerPose();
    Script(f, qvl_Script_cutscene_set_key, nullptr, 5.0, 3.0, -4.05);
    Script(f, qvl_Script_cutscene_set_mash, nullptr, 50.0, 85.0, undefined);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, 5.0, kLose, SetBool(yes, true));
}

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
    for (WithScope w(f, Local(obj::parent_Enemy)); w.Next();) {
        Member_Get(f.self, mv::x, x);
        Member_Get(f.self, mv::y, y);
        Script(f, qvl_Script_vfx_create, nullptr, x, y.Real() - 16, obj::o_vfx_explotion_40x40, no);
        Member_Set(f.self, mv::HP, zero);
    }
    Script(f, qvl_Script_camera_reset, nullptr);
    BarsOut(f);
}

void DrillRandom(CompiledFrame& f, const RValue&, RValue*) {
    Local roll, mode, action, seconds, undefined, yes;
    Builtin(f, bi::random, &roll.v, 100.0);
    if (roll.Real() < 10) {
        Script(f, qvl_Script_event_start, nullptr, -1.0, undefined);
        return;
    }
    Builtin(f, bi::choose, &mode.v, 0.0, 1.0, 3.0);
    Script(f, qvl_Script_irand, &action.v, 0.0, 12.0);
    Script(f, qvl_Script_cutscene_set_key, nullptr, action, mode, -3.0);
    if (mode.Real() == 1)
        Script(f, qvl_Script_cutscene_set_hold, nullptr, 0.0);
    else if (mode.Real() == 3)
        Script(f, qvl_Script_cutscene_set_mash, nullptr, 50.0, 85.0, undefined);
    Script(f, qvl_Script_cutscene_set_key_position, nullptr, 192.0, 96.0);
    Script(f, qvl_Script_irand, &seconds.v, 3.0, 6.0);
    Script(f, qvl_Script_cutscene_set_timer, nullptr, seconds, kLose, SetBool(yes, true));
}

void DrillFailed(CompiledFrame& f, const RValue&, RValue*) {
    Local id, yes;
    Script(f, qvl_Script_log_write, nullptr, "Bad event");
    Target_Get(static_cast<int32_t>(obj::parent_Player), mv::id, id);
    Script(f, qvl_Script_player_get_hit, nullptr, 25.0, id, -4.0, SetBool(yes, true));
    Script(f, qvl_Script_camera_set_zoom, nullptr, 1.0);
    BarsOut(f);
    Script(f, qvl_Script_cutscene_end, nullptr);
}

void DrillLevelUp(CompiledFrame& f, const RValue&, RValue*) {
    Local undefined;
    Script(f, qvl_Script_log_write, nullptr, "Good event");
    Script(f, qvl_Script_player_levelup, nullptr, undefined);
    BarsOut(f);
    Script(f, qvl_Script_cutscene_end, nullptr);
}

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
