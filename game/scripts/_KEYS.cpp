// Script asset _KEYS: named actions read from the keyboard or gamepad 0 under the key
// layout the settings choose.
//
// A stick axis standing for an action is read in that action's own direction: the runner
// gives the left stick positive to the right and downward, so "left" and "up" read it
// negated. Read raw, a stick pushed left would hold "left" at a negative value (false to
// every truth test) and press it when pushed right, and a stick layout could never walk
// left or look up.
#include <cstring>

#include "qvl.h"

namespace {

// The layout member each action code reads; any other code reads "left".
struct ActionName {
    int32_t code;
    const char* member;
};
constexpr ActionName kActions[] = {
    {1, "left"},      {2, "right"},   {3, "up"},      {4, "down"},     {5, "attack"},
    {6, "jump"},      {7, "special"}, {8, "action"},  {9, "switch_l"}, {10, "switch_r"},
    {13, "use_item"}, {14, "start"},  {15, "select"}, {16, "confirm"}, {17, "cancel"},
};

// Codes are compared as values, so 3.0 and an integer 3 name the same action.
const char* MemberOf(const RValue& action) {
    for (const ActionName& a : kActions)
        if (Value_EqualsInt(&action, a.code)) return a.member;
    return "left";
}

// The left stick's two axes, which stand for actions in gamepad layouts.
bool IsStickAxis(const RValue& code) {
    return Value_EqualsInt(&code, 32785) || Value_EqualsInt(&code, 32786);
}

// The stick's deflection towards the action a layout member names, 0 when it points the
// other way or rests: from 0 to 1 once the pad's dead zone is taken off.
double StickToward(CompiledFrame& f, const char* member, const RValue& code) {
    Local axis;
    Builtin(f, bi::gamepad_axis_value, &axis.v, 0.0, code);
    const bool negated = std::strcmp(member, "left") == 0 || std::strcmp(member, "up") == 0;
    const double toward = negated ? -axis.Real() : axis.Real();
    return toward > 0 ? toward : 0.0;
}

// Settings.DEVICE.keymapping as it is now.
RValue* Keymapping(Local& out) {
    Local settings, device;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings.v), mv::DEVICE, device);
    return Member_Get(Struct_Of(device.v), mv::keymapping, out);
}

bool UsesGamepad() {
    Local keymapping, seven(7.0);
    Keymapping(keymapping);
    return !Value_Less(&keymapping.v, &seven.v);
}

}  // namespace

RValue* qvl_GlobalScript__KEYS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__KEYS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::key_press, qvl_Script_key_press);
    BindMethod(gv::key_get_pressed, qvl_Script_key_get_pressed);
    BindMethod(gv::key_get_hold, qvl_Script_key_get_hold);
    BindMethod(gv::key_get_state_name, qvl_Script_key_get_state_name);
    return result;
}

// key_press(action, state = PRESS): the action's input went down this frame (PRESS, 0) or
// is down now (HOLD, 1) under the layout in use; undefined for any other state.
RValue* qvl_Script_key_press(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_key_press", self, other, result, argc, args, 2);
    Local zero(0.0);
    Default(f, 1, zero.v);
    Local keymapping, keymaps, layoutName, controls, layout, code;
    f.line(2);
    Keymapping(keymapping);
    Global_Get(gv::Keymaps, keymaps);
    Element_Get(keymaps.v, Value_AsInt32(&keymapping.v), layoutName);
    f.line(3);
    const char* const memberName = MemberOf(f.arg(0));
    Local member;
    Value_SetString(&member.v, memberName);
    f.line(4);
    Global_Get(gv::Controls, controls);
    Builtin(f, bi::variable_struct_get, &layout.v, controls, layoutName);
    Builtin(f, bi::variable_struct_get, &code.v, layout, member);
    Local answer;
    Value_SetUndefined(&answer.v);  // for RELEASE, MASH and any other state
    if (Value_EqualsInt(&f.arg(1), 0)) {
        f.line(5);
        if (!UsesGamepad()) {
            Builtin(f, bi::keyboard_check_pressed, &answer.v, code);
        } else if (!IsStickAxis(code)) {
            Builtin(f, bi::gamepad_button_check_pressed, &answer.v, 0.0, code);
        } else {
            // Beyond half-way now, and not already out at the end of the step before (the
            // main controller's flag), so one push presses once. A flag not yet recorded
            // (before the controller's first step) says the stick was not out.
            const bool beyond = StickToward(f, memberName, code.v) > 0.5;
            Local moved;
            Global_Get(gv::__gp_axisl_moved, moved);
            const bool wasOut = !IsUndefined(moved.v) && moved.Truthy();
            SetBool(answer, beyond && !wasOut);
        }
    } else if (Value_EqualsInt(&f.arg(1), 1)) {
        f.line(6);
        if (!UsesGamepad()) {
            Local held;
            Builtin(f, bi::keyboard_check, &held.v, code);
            SetBool(answer, held.Truthy());
        } else if (IsStickAxis(code)) {
            answer = StickToward(f, memberName, code.v);
        } else {
            Builtin(f, bi::gamepad_button_check, &answer.v, 0.0, code);
        }
    }
    return Return(f, answer.v);
}

// key_get_pressed(action): key_press(action, PRESS).
RValue* qvl_Script_key_get_pressed(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_key_get_pressed", self, other, result, argc, args, 1);
    f.line(1);
    return Script(f, qvl_Script_key_press, result, f.arg(0), 0.0);
}

// key_get_hold(action): key_press(action, HOLD).
RValue* qvl_Script_key_get_hold(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_key_get_hold", self, other, result, argc, args, 1);
    f.line(1);
    return Script(f, qvl_Script_key_press, result, f.arg(0), 1.0);
}

// key_get_state_name(state): "PRESS", "HOLD", "RELEASE" or "MASH" for 0 to 3, else "".
RValue* qvl_Script_key_get_state_name(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_key_get_state_name", self, other, result, argc, args, 1);
    static constexpr const char* kNames[] = {"PRESS", "HOLD", "RELEASE", "MASH"};
    f.line(1);
    Value_SetString(result, "");
    for (int32_t state = 0; state < 4; ++state)
        if (Value_EqualsInt(&f.arg(0), state)) Value_SetString(result, kNames[state]);
    return result;
}
