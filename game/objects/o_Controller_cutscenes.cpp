// o_Controller_cutscenes: the one cutscene prompt. Its instance variables are the prompt
// record that the _CUTSCENES scripts write; every step it counts the timer down and runs the
// prompt's mode (press, choice, mash or hold), and a time-out (user event 0) settles the
// prompt by starting its success or failure event. The events it starts end the prompt or
// set up the next one. Drawn by its Draw GUI event (o_Controller_cutscenes_draw.cpp).
#include <vector>

#include "objects.h"
#include "player_character.h"
#include "qvl.h"

using player_character::Greater;
using player_character::Less;
using player_character::Real;
using player_character::RoomSpeed;
using player_character::Same;
using player_character::Truthy;

namespace {

constexpr double kPress = 0, kHold = 1, kMash = 3;
constexpr double kNoChoice = -4, kEmptySlot = -4, kNone = -1;
constexpr double kLeft = 1, kRight = 2, kUp = 3, kDown = 4, kConfirm = 16;
constexpr double kChoiceSound = 64;

// The difficulty factor; 0 or less (which would stop or reverse the meters, or divide by
// zero) counts as 1.
double Difficulty() {
    Local d;
    Global_Get(gv::DIFFICULTY, d);
    const double v = Value_Kind(&d.v) == VALUE_UNDEFINED ? 1 : Value_AsReal(&d.v);
    return Greater(v, 0) ? v : 1;
}

double Clamp(double v, double low, double high) {
    return v < low ? low : (v > high ? high : v);
}

bool Pressed(CompiledFrame& f, const RValue& action) {
    Local down;
    Script(f, qvl_Script_key_get_pressed, &down.v, action);
    return down.Truthy();
}

bool Pressed(CompiledFrame& f, double action) {
    return Pressed(f, Local(action));
}

// The event of a choice slot (the array is expected to hold four).
double SlotEvent(QBObjectBase* me, int32_t slot) {
    Local events, event;
    Member_Get(me, mv::CHOICE_EVENT, events);
    return Value_AsReal(Element_Get(events, slot, event));
}

// event_start(the record's event in var, undefined).
void StartEvent(CompiledFrame& f, QBObjectBase* me, const SlotRef& var) {
    Local id, undefined;
    Member_Get(me, var, id);
    Script(f, qvl_Script_event_start, nullptr, id, undefined);
}

// The chosen slot's event, 1.25 or 1.5 seconds later, with the choice sound.
void ScheduleChoice(CompiledFrame& f, QBObjectBase* me, int32_t slot, double seconds) {
    Local events, event, undefined;
    Member_Get(me, mv::CHOICE_EVENT, events);
    Element_Get(events, slot, event);
    Script(f, qvl_Script_event_set_alarm, nullptr, event, RoomSpeed() * seconds, undefined);
}

void PlayChoiceSound(CompiledFrame& f) {
    Script(f, qvl_Script_sfx_play, nullptr, kChoiceSound, 0.66, 0.66);
}

// The key glyph blinks: frame 0 for `shown` steps of every `cycle`.
void Blink(QBObjectBase* me, double cycle, double shown) {
    const double t = Real(me, mv::keycheck_t);
    const double next = Less(t, cycle) ? t + 1 : 0;
    Member_Set(me, mv::keycheck_t, Local(next));
    Member_Set(me, mv::KEY_INDEX, Local(Less(next, shown) ? 0.0 : 1.0));
}

// Press: every press of the key starts the next event.
void RunPress(CompiledFrame& f, QBObjectBase* me) {
    Local key;
    if (Pressed(f, *Member_Get(me, mv::KEY, key))) StartEvent(f, me, mv::NEXT_EVENT_ID);
    Blink(me, RoomSpeed() * 1.25, RoomSpeed());
}

// Choice: an odd number of direction presses selects (the last usable one of left, up,
// right, down); confirm on a usable selection locks it and schedules its event.
void RunChoice(CompiledFrame& f, QBObjectBase* me) {
    if (Truthy(me, mv::CHOICE_LOCK)) return;
    const double directions[4] = {kLeft, kUp, kRight, kDown};
    bool pressed[4];
    int count = 0;
    for (int i = 0; i < 4; ++i) count += (pressed[i] = Pressed(f, directions[i])) ? 1 : 0;
    if (count % 2 == 1) {
        for (int32_t slot = 0; slot < 4; ++slot)
            if (pressed[slot] && !Same(SlotEvent(me, slot), kEmptySlot))
                Member_Set(me, mv::CHOICE_KEY_SELECTED, Local(static_cast<double>(slot)));
    }
    const double selected = Real(me, mv::CHOICE_KEY_SELECTED);
    if (Same(selected, kNone) || !Pressed(f, kConfirm)) return;
    const int32_t slot = static_cast<int32_t>(selected);
    if (Same(SlotEvent(me, slot), kEmptySlot)) return;
    Local yes;
    Member_Set(me, mv::CHOICE_LOCK, SetBool(yes, true));
    ScheduleChoice(f, me, slot, 1.25);
    PlayChoiceSound(f);
}

// Mash: the meter falls every step and each press lifts it.
void RunMash(CompiledFrame& f, QBObjectBase* me) {
    Local key;
    const double difficulty = Difficulty();
    const double fall = Real(me, mv::KEY_MASH_FALL_FACTOR) * 0.3 * difficulty;
    double value = Clamp(Real(me, mv::KEY_MASH_VALUE) - fall, 0, 100);
    if (Pressed(f, *Member_Get(me, mv::KEY, key))) value += 4 / difficulty;
    Member_Set(me, mv::KEY_MASH_VALUE, Local(value));
    Blink(me, RoomSpeed() * 0.2, RoomSpeed() * 0.1);
}

// Hold: held, the meter fills to 100 and then creeps on to 101; let go, it drains.
void RunHold(CompiledFrame& f, QBObjectBase* me) {
    Local key, held;
    const double difficulty = Difficulty();
    Script(f, qvl_Script_key_get_hold, &held.v, *Member_Get(me, mv::KEY, key));
    double value = Real(me, mv::KEY_HOLD_VALUE);
    if (held.Truthy()) {
        if (Less(value, 100)) value = Clamp(value + 1 / difficulty, 0, 100);
        if (!Less(value, 100)) value = Clamp(value + 1.0 / 30, 0, 101);
    } else {
        value = Clamp(value - 4 * difficulty, 0, 100);
    }
    Member_Set(me, mv::KEY_HOLD_VALUE, Local(value));
    Member_Set(me, mv::KEY_INDEX, Local(held.Truthy() ? 1.0 : 0.0));
}

// flags_choice[ACT][choice id] := pick, making the record and its row when they are missing.
void RecordChoice(CompiledFrame& f, QBObjectBase* me, double pick) {
    Local flags, act, row, id, length;
    Global_Get(gv::flags_choice, flags);
    Global_Get(gv::ACT, act);
    Member_Get(me, mv::CHOICE_ID, id);
    if (Value_Kind(&flags.v) != VALUE_ARRAY) NewArray(f, &flags.v);
    const int32_t a = Value_AsInt32(&act.v);
    Builtin(f, bi::array_length, &length.v, flags);
    if (a < length.Real()) Element_Get(flags, a, row);
    if (Value_Kind(&row.v) != VALUE_ARRAY) NewArray(f, &row.v);
    Element_Set(row, Value_AsInt32(&id.v), Local(pick));
    Element_Set(flags, a, row);
    Global_Set(gv::flags_choice, flags);
    Global_Set(gv::LAST_CHOICE, Local(pick));
}

// A timed choice that ran out: the selection, or a random slot that has an event (an empty
// slot's -4 names a real scripted event, so it is never picked); without any such slot the
// prompt fails as a key prompt would.
void SettleTimedChoice(CompiledFrame& f, QBObjectBase* me) {
    double pick = Real(me, mv::CHOICE_KEY_SELECTED);
    if (Same(pick, kNone)) {
        std::vector<int32_t> usable;
        for (int32_t slot = 0; slot < 4; ++slot)
            if (!Same(SlotEvent(me, slot), kEmptySlot)) usable.push_back(slot);
        if (usable.empty()) {
            Local line("Cutscene choice without an answer to pick: the prompt fails");
            Script(f, qvl_Script_log_warning, nullptr, line);
            StartEvent(f, me, mv::LOSE_EVENT_ID);
            return;
        }
        Local n;
        Script(f, qvl_Script_irand, &n.v, static_cast<double>(usable.size() - 1));
        pick = usable[static_cast<size_t>(Clamp(n.Real(), 0, static_cast<double>(usable.size() - 1)))];
    }
    Local yes;
    Member_Set(me, mv::CHOICE_LOCK, SetBool(yes, true));
    RecordChoice(f, me, pick);
    PlayChoiceSound(f);
    ScheduleChoice(f, me, static_cast<int32_t>(pick), 1.5);
}

}  // namespace

// Create: a fresh record.
RValue* qvl_Object_o_Controller_cutscenes_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_cutscenes_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::event_user, nullptr, 15.0);
    return result;
}

// Step: while a prompt is on, the timer (a time-out or a full hold settles it at once), then
// the prompt's mode.
RValue* qvl_Object_o_Controller_cutscenes_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_cutscenes_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    if (!Truthy(me, mv::ON)) return result;
    f.line(1);
    if (Truthy(me, mv::TIMER_ON) && Greater(Real(me, mv::TIMER_MAX), 0) && !Truthy(me, mv::CHOICE_LOCK)) {
        const double timer = Real(me, mv::TIMER);
        const double left = Greater(timer, 0) ? timer - 1 : 0;
        Member_Set(me, mv::TIMER, Local(left));
        const bool held = Same(Real(me, mv::KEY_TYPE), kHold) && !Less(Real(me, mv::KEY_HOLD_VALUE), 101);
        if (Same(left, 0) || held) Builtin(f, bi::event_user, nullptr, 0.0);
    }
    f.line(2);
    const double mode = Real(me, mv::KEY_TYPE);
    if (Same(mode, kPress)) {
        if (Same(Real(me, mv::CHOICE_ID), kNoChoice))
            RunPress(f, me);
        else
            RunChoice(f, me);
    } else if (Same(mode, kMash)) {
        RunMash(f, me);
    } else if (Same(mode, kHold)) {
        RunHold(f, me);
    }
    return result;
}

// User event 0, the time-out: the timer stops and the prompt is settled by its mode; the
// prompt stays on for the events it starts to end or replace.
RValue* qvl_Object_o_Controller_cutscenes_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_cutscenes_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local off;
    f.line(1);
    Member_Set(me, mv::TIMER_ON, SetBool(off, false));
    const double mode = Real(me, mv::KEY_TYPE);
    if (Same(mode, kMash)) {
        f.line(2);
        const bool met = !Less(Real(me, mv::KEY_MASH_VALUE), Real(me, mv::KEY_MASH_MIN));
        StartEvent(f, me, met ? mv::NEXT_EVENT_ID : mv::LOSE_EVENT_ID);
    } else if (Same(mode, kHold)) {
        f.line(3);
        const bool met = !Less(Real(me, mv::KEY_HOLD_VALUE), 100 - 8 / Difficulty());
        StartEvent(f, me, met ? mv::NEXT_EVENT_ID : mv::LOSE_EVENT_ID);
    } else if (Same(Real(me, mv::CHOICE_ID), kNoChoice)) {
        f.line(4);
        StartEvent(f, me, mv::LOSE_EVENT_ID);
    } else {
        f.line(5);
        SettleTimedChoice(f, me);
    }
    return result;
}

// User event 15, the reset: no prompt, every field back to rest, in front at depth -1000.
RValue* qvl_Object_o_Controller_cutscenes_Other_25(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_cutscenes_Other_25", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local no, yes, texts, events;
    SetBool(no, false);
    SetBool(yes, true);
    f.line(1);
    Member_Set(me, mv::ON, no);
    Member_Set(me, mv::KEY, Local(-1.0));
    Member_Set(me, mv::KEY_TYPE, Local(-1.0));
    Member_Set(me, mv::KEY_X, Local(0.0));
    Member_Set(me, mv::KEY_Y, Local(0.0));
    Member_Set(me, mv::KEY_INDEX, Local(0.0));
    Member_Set(me, mv::KEY_MASH_VALUE, Local(50.0));
    Member_Set(me, mv::KEY_MASH_MIN, Local(0.0));
    Member_Set(me, mv::KEY_MASH_FALL_FACTOR, Local(1.0));
    Member_Set(me, mv::KEY_HOLD_VALUE, Local(0.0));
    Member_Set(me, mv::TIMER, Local(-1.0));
    Member_Set(me, mv::TIMER_MAX, Local(-1.0));
    Member_Set(me, mv::TIMER_ON, no);
    Member_Set(me, mv::TIMER_VISIBLE, yes);
    Member_Set(me, mv::NEXT_EVENT_ID, Local(-1.0));
    Member_Set(me, mv::LOSE_EVENT_ID, Local(-1.0));
    Member_Set(me, mv::CHOICE_ID, Local(kNoChoice));
    NewArray(f, &texts.v, "", "", "", "");
    Member_Set(me, mv::CHOICE_TEXT, texts);
    NewArray(f, &events.v, -1.0, -1.0, -1.0, -1.0);
    Member_Set(me, mv::CHOICE_EVENT, events);
    Member_Set(me, mv::CHOICE_KEY_SELECTED, Local(-1.0));
    Member_Set(me, mv::CHOICE_LOCK, no);
    Member_Set(me, mv::keycheck_t, Local(0.0));
    f.line(2);
    Member_Set(me, mv::depth, Local(-1000.0));
    return result;
}
