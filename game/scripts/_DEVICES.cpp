// Script asset _DEVICES: the gamepad survey at start-up and the rumble.
#include "qvl.h"

RValue* qvl_GlobalScript__DEVICES(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__DEVICES", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::device_check_gamepad_count, qvl_Script_device_check_gamepad_count);
    BindMethod(gv::device_gamepad_vibrate, qvl_Script_device_gamepad_vibrate);
    return result;
}

// device_check_gamepad_count(): logs whether gamepads are supported and how many slots there
// are; with any slot, GP_ENABLE := true and GP_CONNECTED[i] := whether slot i holds a pad
// (a connected pad gets dead zone 0.5 and a log line); with none, a warning.
RValue* qvl_Script_device_check_gamepad_count(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_device_check_gamepad_count", self, other, result, argc, args, 0);
    Local supported, count, connected, table, description, line, slot, yes, zero(0.0);
    f.line(1);
    Builtin(f, bi::gamepad_is_supported, &supported.v);
    f.line(2);
    Local is;
    Value_SetString(&is.v, supported.Truthy() ? "is" : "is not");
    Script(f, qvl_Script_log_write, nullptr, "Gamepad", is, "supported.");
    f.line(3);
    Script(f, qvl_Script_log_write, nullptr, "Checking connected devices...");
    f.line(4);
    Builtin(f, bi::gamepad_get_device_count, &count.v);
    Script(f, qvl_Script_log_write, nullptr, count, "devices found!");
    f.line(5);
    if (Value_Greater(&count.v, &zero.v)) {
        Value_SetBool(&yes.v, true);
        Global_Set(gv::GP_ENABLE, yes);
        Global_Get(gv::GP_CONNECTED, table);
        const int32_t n = Value_AsInt32(&count.v);
        for (int32_t i = 0; i < n; ++i) {
            Builtin(f, bi::gamepad_is_connected, &connected.v, i);
            Local flag;
            Value_SetBool(&flag.v, connected.Truthy());
            Element_Set(table, i, flag);
            if (!connected.Truthy()) continue;
            Builtin(f, bi::gamepad_get_description, &description.v, i);
            Builtin(f, bi::gamepad_set_axis_deadzone, nullptr, i, 0.5);
            Builtin(f, bi::string, &slot.v, i);
            Value_SetString(&line.v, "Gamepad <");
            Add(line, line, description);
            Add(line, line, Local("> is connected on slot "));
            Add(line, line, slot);
            Add(line, line, Local("! ***"));
            Script(f, qvl_Script_log_write, nullptr, line);
        }
        Global_Set(gv::GP_CONNECTED, table);
        return result;
    }
    f.line(6);
    Script(f, qvl_Script_log_warning, nullptr, "There's no gamepad connected.");
    return result;
}

// device_gamepad_vibrate(slot, duration, left, right = left): the pad's two motors, while
// GP_VIBRATION holds; a positive duration schedules scripted event 7 that many frames later
// on a delayed-event instance carrying the pad in gp_device (the event itself does nothing:
// the rumble lasts until the next call for the slot).
RValue* qvl_Script_device_gamepad_vibrate(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_device_gamepad_vibrate", self, other, result, argc, args, 4);
    Local on, zero(0.0), event, undefined, made;
    f.line(1);
    Global_Get(gv::GP_VIBRATION, on);
    if (!Value_AsBool(&on.v)) return result;
    f.line(2);
    const RValue& right = argc > 3 ? f.arg(3) : f.arg(2);
    f.line(3);
    Builtin(f, bi::gamepad_set_vibration, nullptr, f.arg(0), f.arg(2), right);
    f.line(4);
    if (!Value_Greater(&f.arg(1), &zero.v)) return result;
    Value_SetInt64(&event.v, 7);
    Script(f, qvl_Script_event_set_alarm, &made.v, event, f.arg(1), undefined);
    Member_Set(Instance_Of(f, made), mv::gp_device, f.arg(0));
    return result;
}
