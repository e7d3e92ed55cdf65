// Script asset _EVENTS: the numbered scripted events, started at once (event_start) or a
// number of steps later through a one-shot delayed-event instance (event_set_alarm).
#include "objects.h"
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
// alarm itself, so a delay below 1 never fires); logs the schedule; the instance.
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

struct EventEntry {
    double id;
    EventAction action;  // null: the event's actions need scripts that are not built yet
};

// Every defined id in matching order (whole ids are 64-bit integers in the game, the
// others reals; the comparison is the runtime's tolerant equality either way). Id 34 is
// not defined.
constexpr EventEntry kEvents[] = {
    {0, DeferredCall}, {1, Nothing},      {10, nullptr},   {15, RoomDarkness}, {17, nullptr}, {18, nullptr},
    {16, MoveWater},   {13, SaveRoomTiles}, {14, TileWorkTime},   {-1, nullptr},      {-2, nullptr}, {-3, nullptr},
    {-4, nullptr},     {-4.01, nullptr},  {-4.02, nullptr}, {-4.03, nullptr},  {-4.04, nullptr}, {-4.05, nullptr},
    {-4.06, nullptr},  {8, nullptr},      {7, RumbleEnd},  {2, nullptr},       {3, nullptr},  {4, nullptr},
    {5, nullptr},      {6, nullptr},      {9, nullptr},    {11, nullptr},      {12, nullptr}, {19, nullptr},
    {20, nullptr},     {21, nullptr},     {22, nullptr},   {24, nullptr},      {23, nullptr}, {25, nullptr},
    {30, nullptr},     {26, nullptr},     {27, nullptr},   {28, nullptr},      {29, nullptr}, {31, nullptr},
    {32, nullptr},     {33, nullptr},     {46, nullptr},   {35, nullptr},      {36, nullptr}, {38, nullptr},
    {39, nullptr},     {37, nullptr},     {40, nullptr},   {41, nullptr},      {42, nullptr}, {43, nullptr},
    {44, nullptr},     {45, nullptr}};
static_assert(std::size(kEvents) == 56);

}  // namespace

// event_start(id, data = -4): the event's actions as the caller, found by the runtime's
// equality in table order; an id outside the table is a warning and nothing else. Events
// whose actions need other parts of the game (the world objects, sounds, camera, player,
// cutscenes) are not built: they write a warning saying so.
RValue* qvl_Script_event_start(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_event_start", self, other, result, argc, args, 2);
    Local noone(-4.0), text, line;
    f.line(1);
    Default(f, 1, noone);
    f.line(2);
    for (const EventEntry& entry : kEvents) {
        Local id(entry.id);
        if (!Value_Equals(&f.arg(0), &id.v)) continue;
        if (entry.action != nullptr) {
            entry.action(f, f.arg(1), result);
        } else {
            Builtin(f, bi::string, &text.v, f.arg(0));
            Add(line, Local("Event "), text);
            Add(line, line, Local(" is not built"));
            Script(f, qvl_Script_log_warning, nullptr, line);
        }
        return result;
    }
    f.line(3);
    Builtin(f, bi::string, &text.v, f.arg(0));
    Add(line, Local("Event "), text);
    Add(line, line, Local(" not found"));
    Script(f, qvl_Script_log_warning, nullptr, line);
    return result;
}
