// Script asset _INIT_AND_DEFAULT, its controls half: the twelve key layouts (seven keyboard,
// five gamepad) in the global record Controls and their names in Keymaps. Keyboard layouts
// come in two shapes: arrow layouts fix the arrows, action on Up and start on Enter; letter
// layouts fix jump and confirm on Space, special on Left Shift, start on Enter and use_item
// on Ctrl. Each shape's constructor takes the other codes in member order.
#include "controls_layouts.h"

namespace {

constexpr double kEnter = 13, kCtrl = 17, kSpace = 32, kLeft = 37, kUp = 38, kRight = 39, kDown = 40,
                 kLeftShift = 160;

// The fifteen actions, in member order.
const SlotRef* const kActions[15] = {&mv::left,     &mv::right,    &mv::up,       &mv::down,    &mv::jump,
                                     &mv::attack,   &mv::special,  &mv::action,   &mv::start,   &mv::select,
                                     &mv::switch_l, &mv::switch_r, &mv::use_item, &mv::confirm, &mv::cancel};

// self.<action i> := codes[i] for the fifteen actions.
void SetActions(CompiledFrame& f, const double (&codes)[15]) {
    Local code;
    for (int i = 0; i < 15; ++i) {
        Value_SetReal(&code.v, codes[i]);
        Member_Set(f.self, *kActions[i], code);
    }
}

// The gamepad layouts, in Controls order (7 to 11).
constexpr double kGamepad[5][15] = {
    {32783, 32784, 32781, 32782, 32769, 32771, 32772, 32770, 32778, 32777, 32775, 32776, 32773, 32769, 32770},
    {32783, 32784, 32781, 32782, 32770, 32772, 32769, 32781, 32778, 32777, 32773, 32774, 32771, 32769, 32770},
    {32785, 32785, 32786, 32786, 32769, 32770, 32772, 32771, 32778, 32777, 32775, 32776, 32773, 32769, 32770},
    {32785, 32785, 32786, 32786, 32770, 32772, 32769, 32786, 32778, 32777, 32773, 32774, 32771, 32769, 32770},
    {32783, 32784, 32781, 32782, 32769, 32770, 32772, 32771, 32778, 32777, 32775, 32776, 32773, 32769, 32770},
};

// The keyboard layouts' own codes, in Controls order: arrow layouts nine (jump, attack,
// special, select, switch_l, switch_r, use_item, confirm, cancel), letter layouts ten (left,
// right, up, down, attack, action, select, switch_l, switch_r, cancel).
constexpr double kArrows[4][9] = {{90, 88, 83, 77, 65, 68, 67, 90, 88},
                                  {89, 88, 83, 77, 65, 68, 67, 89, 88},
                                  {87, 88, 83, 77, 81, 68, 67, 87, 88},
                                  {90, 88, 83, 77, 65, 68, 67, 90, 88}};
constexpr double kLetters[3][10] = {{65, 68, 87, 83, 74, 87, 77, 81, 69, 74},
                                    {65, 68, 87, 83, 74, 87, 77, 81, 69, 74},
                                    {81, 68, 90, 83, 74, 90, 77, 65, 69, 74}};

// The twelve layout names, in Controls order.
const char* const kLayoutNames[12] = {
    "keyboard_qwerty_arrows", "keyboard_qwerty_wasd", "keyboard_qwertz_arrows", "keyboard_qwertz_wasd",
    "keyboard_azerty_arrows", "keyboard_azerty_zqsd", "keyboard_custom",        "gamepad_default",
    "gamepad_alt_1",          "gamepad_alt_2",        "gamepad_alt_3",          "gamepad_custom"};
const SlotRef* const kLayouts[12] = {
    &mv::keyboard_qwerty_arrows, &mv::keyboard_qwerty_wasd,   &mv::keyboard_qwertz_arrows,
    &mv::keyboard_qwertz_wasd,   &mv::keyboard_azerty_arrows, &mv::keyboard_azerty_zqsd,
    &mv::keyboard_custom,        &mv::gamepad_default,        &mv::gamepad_alt_1,
    &mv::gamepad_alt_2,          &mv::gamepad_alt_3,          &mv::gamepad_custom};
// Which keyboard layouts have the arrow shape.
constexpr bool kIsArrowLayout[7] = {true, false, true, false, true, false, true};

const char* const kActionNames[15] = {"left",     "right",    "up",       "down",    "jump",
                                      "attack",   "special",  "action",   "start",   "select",
                                      "switch_l", "switch_r", "use_item", "confirm", "cancel"};

// A gamepad layout's constructor body.
RValue* GamepadPreset(CompiledFrame& f, int layout) {
    f.line(1);
    SetActions(f, kGamepad[layout]);
    return f.result;
}

}  // namespace

int Controls_LayoutCount() {
    return 12;
}
const char* Controls_LayoutName(int i) {
    return kLayoutNames[i];
}
const SlotRef& Controls_Layout(int i) {
    return *kLayouts[i];
}
int Controls_ActionCount() {
    return 15;
}
const char* Controls_ActionName(int a) {
    return kActionNames[a];
}
const SlotRef& Controls_Action(int a) {
    return *kActions[a];
}

// KeymapArrows(jump, attack, special, select, switch_l, switch_r, use_item, confirm, cancel)
// constructor: an arrow-shaped keyboard layout.
RValue* qvl_Script_KeymapArrows(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_KeymapArrows", self, other, result, argc, args, 9,
                    sr::qvl_Script_KeymapArrows.id);
    f.line(1);
    auto a = [&f](int i) { return Value_AsReal(&f.arg(i)); };
    const double codes[15] = {kLeft,  kRight, kUp,  kDown, a(0), a(1), a(2), kUp,
                              kEnter, a(3),   a(4), a(5),  a(6), a(7), a(8)};
    SetActions(f, codes);
    return result;
}

// KeymapLetters(left, right, up, down, attack, action, select, switch_l, switch_r, cancel)
// constructor: a letter-shaped keyboard layout.
RValue* qvl_Script_KeymapLetters(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_KeymapLetters", self, other, result, argc, args, 10,
                    sr::qvl_Script_KeymapLetters.id);
    f.line(1);
    auto a = [&f](int i) { return Value_AsReal(&f.arg(i)); };
    const double codes[15] = {a(0),   a(1), a(2), a(3), kSpace, a(4),   kLeftShift, a(5),
                              kEnter, a(6), a(7), a(8), kCtrl,  kSpace, a(9)};
    SetActions(f, codes);
    return result;
}

RValue* qvl_Script_KeymapGamepadDefault(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_KeymapGamepadDefault", self, other, result, argc, args, 0,
                    sr::qvl_Script_KeymapGamepadDefault.id);
    return GamepadPreset(f, 0);
}
RValue* qvl_Script_KeymapGamepadAlt1(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_KeymapGamepadAlt1", self, other, result, argc, args, 0,
                    sr::qvl_Script_KeymapGamepadAlt1.id);
    return GamepadPreset(f, 1);
}
RValue* qvl_Script_KeymapGamepadAlt2(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_KeymapGamepadAlt2", self, other, result, argc, args, 0,
                    sr::qvl_Script_KeymapGamepadAlt2.id);
    return GamepadPreset(f, 2);
}
RValue* qvl_Script_KeymapGamepadAlt3(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_KeymapGamepadAlt3", self, other, result, argc, args, 0,
                    sr::qvl_Script_KeymapGamepadAlt3.id);
    return GamepadPreset(f, 3);
}
RValue* qvl_Script_KeymapGamepadCustom(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_KeymapGamepadCustom", self, other, result, argc, args, 0,
                    sr::qvl_Script_KeymapGamepadCustom.id);
    return GamepadPreset(f, 4);
}

// ControlsRecord(66 keyboard codes) constructor: one layout member per layout in order, the
// keyboard layouts taking their share of the codes (nine for an arrow layout, ten for a
// letter layout).
RValue* qvl_Script_ControlsRecord(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_ControlsRecord", self, other, result, argc, args, 66,
                    sr::qvl_Script_ControlsRecord.id);
    Local layout;
    int next = 0;
    for (int i = 0; i < 7; ++i) {
        f.line(1);
        const int count = kIsArrowLayout[i] ? 9 : 10;
        Local share[10];
        for (int k = 0; k < count; ++k) share[k] = f.arg(next + k);
        next += count;
        if (kIsArrowLayout[i])
            NewStruct(f, &layout.v, sr::qvl_Script_KeymapArrows, share[0], share[1], share[2], share[3],
                      share[4], share[5], share[6], share[7], share[8]);
        else
            NewStruct(f, &layout.v, sr::qvl_Script_KeymapLetters, share[0], share[1], share[2], share[3],
                      share[4], share[5], share[6], share[7], share[8], share[9]);
        Member_Set(f.self, *kLayouts[i], layout);
    }
    const SlotRef* const gamepads[5] = {&sr::qvl_Script_KeymapGamepadDefault,
                                        &sr::qvl_Script_KeymapGamepadAlt1, &sr::qvl_Script_KeymapGamepadAlt2,
                                        &sr::qvl_Script_KeymapGamepadAlt3,
                                        &sr::qvl_Script_KeymapGamepadCustom};
    for (int i = 0; i < 5; ++i) {
        f.line(2);
        NewStruct(f, &layout.v, *gamepads[i]);
        Member_Set(f.self, *kLayouts[7 + i], layout);
    }
    return result;
}

// default_set_controls(): Controls := the twelve default layouts; Keymaps := their names.
RValue* qvl_Script_default_set_controls(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_default_set_controls", self, other, result, argc, args, 0);
    Local controls, names, name;
    f.line(1);
    Script(f, qvl_Script_log_write, nullptr, "Mapping default control keys...");
    f.line(2);
    Local codes[66];
    int next = 0;
    for (int i = 0; i < 7; ++i) {
        const bool arrows = kIsArrowLayout[i];
        const int row = i / 2;  // arrow rows 0 to 3 are layouts 0, 2, 4, 6; letter rows 0 to 2 are 1, 3, 5
        for (int k = 0; k < (arrows ? 9 : 10); ++k)
            codes[next++] = arrows ? kArrows[row][k] : kLetters[row][k];
    }
    {
        // new ControlsRecord(codes...): 66 arguments, passed as one list.
        Local constructor(static_cast<double>(sr::qvl_Script_ControlsRecord.id));
        RValue* pointers[67] = {&constructor.v};
        for (int i = 0; i < 66; ++i) pointers[i + 1] = &codes[i].v;
        Builtin_CallByIndex(f.self, f.other, &controls.v, 67, g_NewQVLObjectRef.id, pointers);
    }
    Global_Set(gv::Controls, controls);
    f.line(3);
    NewArray(f, &names.v);
    for (const char* layoutName : kLayoutNames) {
        Value_SetString(&name.v, layoutName);
        Builtin(f, bi::array_push, nullptr, names, name);
    }
    Global_Set(gv::Keymaps, names);
    return result;
}
