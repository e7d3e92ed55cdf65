// Script asset _CUTSCENES: the scripts that start, set up and end the one cutscene prompt
// (the record kept by o_Controller_cutscenes) and that call the letterbox bars in or out.
// Every setter writes the record through the controller's object, so it reaches the one
// instance wherever it was created; none of them starts a prompt (cutscene_start does).
#include "objects.h"
#include "player_character.h"
#include "qvl.h"

RValue* qvl_GlobalScript__CUTSCENES(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__CUTSCENES", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::cutscene_start, qvl_Script_cutscene_start);
    BindMethod(gv::cutscene_set_borders, qvl_Script_cutscene_set_borders);
    BindMethod(gv::cutscene_set_timer, qvl_Script_cutscene_set_timer);
    BindMethod(gv::cutscene_set_mash, qvl_Script_cutscene_set_mash);
    BindMethod(gv::cutscene_set_key, qvl_Script_cutscene_set_key);
    BindMethod(gv::cutscene_set_key_position, qvl_Script_cutscene_set_key_position);
    BindMethod(gv::cutscene_set_hold, qvl_Script_cutscene_set_hold);
    BindMethod(gv::cutscene_set_selection, qvl_Script_cutscene_set_selection);
    BindMethod(gv::cutscene_end, qvl_Script_cutscene_end);
    return result;
}

namespace {

constexpr int32_t kController = static_cast<int32_t>(obj::o_Controller_cutscenes);

// controller.var := value on every instance of the prompt controller.
void Record_Set(const SlotRef& var, const RValue& value) {
    Target_Set(kController, var, value);
}

// The setters' result: the controller's object index.
RValue* ReturnController(CompiledFrame& f) {
    return Return(f, Local(obj::o_Controller_cutscenes));
}

}  // namespace

// cutscene_start(): a fresh record (the controller's reset), then the prompt is on.
RValue* qvl_Script_cutscene_start(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_start", self, other, result, argc, args, 0);
    Local on;
    f.line(1);
    Script(f, qvl_Script_event_user_exec, nullptr, obj::o_Controller_cutscenes, 15.0);
    f.line(2);
    Record_Set(mv::ON, SetBool(on, true));
    return result;
}

// cutscene_set_borders(size = 14, hud at end = true): the bars sent to the size (out at 0 or
// less), on the bars that exist or on new ones; the bars' object index, or the new bars.
RValue* qvl_Script_cutscene_set_borders(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_set_borders", self, other, result, argc, args, 2);
    Local fourteen(14.0), exists, made, out;
    f.line(1);
    Default(f, 0, fourteen);
    Default(f, 1, true);
    SetBool(out, !player_character::Greater(Value_AsReal(&f.arg(0)), 0));
    const int32_t borders = static_cast<int32_t>(obj::o_cutscene_borders);
    Builtin(f, bi::instance_exists, &exists.v, obj::o_cutscene_borders);
    if (exists.Truthy()) {
        f.line(2);
        Target_Set(borders, mv::size_max, f.arg(0));
        Target_Set(borders, mv::is_out, out);
        Target_Set(borders, mv::show_hud_at_end, f.arg(1));
        return Return(f, Local(obj::o_cutscene_borders));
    }
    f.line(3);
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, -1000.0, obj::o_cutscene_borders);
    QBObjectBase* bars = Instance_Of(f, made);
    Member_Set(bars, mv::size_max, f.arg(0));
    Member_Set(bars, mv::is_out, out);
    Member_Set(bars, mv::show_hud_at_end, f.arg(1));
    return Return(f, made);
}

// cutscene_set_timer(seconds, lose event, visible = true): the timer armed at seconds worth of
// steps and counting, with the event a time-out starts.
RValue* qvl_Script_cutscene_set_timer(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_set_timer", self, other, result, argc, args, 3);
    Local speed, steps, on;
    f.line(1);
    Default(f, 2, true);
    BuiltinGlobal_Get(mv::room_speed, speed);
    Mul(steps, f.arg(0), speed);
    Record_Set(mv::TIMER_MAX, steps);
    Record_Set(mv::TIMER, steps);
    Record_Set(mv::TIMER_ON, SetBool(on, true));
    Record_Set(mv::TIMER_VISIBLE, f.arg(2));
    Record_Set(mv::LOSE_EVENT_ID, f.arg(1));
    return ReturnController(f);
}

// cutscene_set_mash(value, mark, fall factor = 1): the mash meter, the mark it must hold at
// the time-out and how fast it falls.
RValue* qvl_Script_cutscene_set_mash(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_set_mash", self, other, result, argc, args, 3);
    Local one(1.0);
    f.line(1);
    Default(f, 2, one);
    Record_Set(mv::KEY_MASH_VALUE, f.arg(0));
    Record_Set(mv::KEY_MASH_MIN, f.arg(1));
    Record_Set(mv::KEY_MASH_FALL_FACTOR, f.arg(2));
    return ReturnController(f);
}

// cutscene_set_key(action, mode, next event): what the player must do and what success starts.
RValue* qvl_Script_cutscene_set_key(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_set_key", self, other, result, argc, args, 3);
    f.line(1);
    Record_Set(mv::KEY, f.arg(0));
    Record_Set(mv::KEY_TYPE, f.arg(1));
    Record_Set(mv::NEXT_EVENT_ID, f.arg(2));
    return ReturnController(f);
}

// cutscene_set_key_position(x, y): where the glyph is drawn, in GUI pixels.
RValue* qvl_Script_cutscene_set_key_position(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_set_key_position", self, other, result, argc, args, 2);
    f.line(1);
    Record_Set(mv::KEY_X, f.arg(0));
    Record_Set(mv::KEY_Y, f.arg(1));
    return ReturnController(f);
}

// cutscene_set_hold(value): the hold meter's level.
RValue* qvl_Script_cutscene_set_hold(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_set_hold", self, other, result, argc, args, 1);
    f.line(1);
    Record_Set(mv::KEY_HOLD_VALUE, f.arg(0));
    return ReturnController(f);
}

// cutscene_set_selection(choice id, texts, events): a choice prompt of four slots, its glyph
// at the bottom centre.
RValue* qvl_Script_cutscene_set_selection(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_set_selection", self, other, result, argc, args, 3);
    f.line(1);
    Record_Set(mv::CHOICE_ID, f.arg(0));
    Record_Set(mv::CHOICE_TEXT, f.arg(1));
    Record_Set(mv::CHOICE_EVENT, f.arg(2));
    f.line(2);
    Script(f, qvl_Script_cutscene_set_key_position, nullptr, 192.0, 184.0);
    return result;
}

// cutscene_end(): the prompt off and its timer stopped (events already scheduled still run).
RValue* qvl_Script_cutscene_end(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_cutscene_end", self, other, result, argc, args, 0);
    Local off;
    f.line(1);
    Record_Set(mv::ON, SetBool(off, false));
    Record_Set(mv::TIMER_ON, off);
    return result;
}
