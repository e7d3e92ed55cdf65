// Script asset _ACCESSIBILITY: one setter per accessibility option, each changing one member
// of Settings and returning what the option's menu row shows. Nothing is saved here: the
// pause menu writes the settings file when it closes.
#include "qvl.h"
#include "settings_record.h"

namespace {

// The switch: the member := not its truth, as a bool; the member read back is the result.
RValue* Toggle(CompiledFrame& f, const SlotRef& group, const SlotRef& member) {
    Local record, value;
    f.line(1);
    // The section is looked up afresh on each call and no pointer to it outlives the call. Here
    // the lookup goes two levels down, to the group struct (SHOW, CHEATS or GAMEPLAY) inside
    // DEBUG.
    SettingsSection(mv::DEBUG, &group, record);
    Member_Get(Struct_Of(record), member, value);
    // The truth is taken out as a plain C++ bool first, because value is reused below to hold the
    // new setting. Whatever kind the member had before, it is a bool from here on: a stored number
    // 1 becomes false, and the next call makes it true.
    const bool truth = Value_AsBool(&value.v);
    f.line(2);
    SetBool(value, !truth);
    Member_Set(Struct_Of(record), member, value);
    f.line(3);
    // Reading the member again makes the menu row show what the record now holds, not what was
    // meant to be written.
    Member_Get(Struct_Of(record), member, value);
    return Return(f, value);
}

// The stepped number: member + 0.5 wrapped into 0.5 to 2, stored and returned.
RValue* Step(CompiledFrame& f, const SlotRef& member) {
    Local record, value;
    f.line(1);
    SettingsSection(mv::DEBUG, &mv::GAMEPLAY, record);
    Member_Get(Struct_Of(record), member, value);
    // The sum is made in the local copy, so the record keeps its old number until the wrapped one
    // is ready.
    Value_AddAssignReal(&value.v, 0.5);
    f.line(2);
    // The upper bound goes before the lower one. From 1.0 the sum 1.5 is already in range and
    // stays; from 2.0 the sum 2.5 is past the top, so the wrap brings it back into the range. The
    // same local is both input and output.
    Script(f, qvl_Script_wrap, &value.v, value, 2.0, 0.5);
    f.line(3);
    // Storing only after the wrap keeps an out-of-range sum such as 2.5 from ever reaching the
    // record.
    Member_Set(Struct_Of(record), member, value);
    return Return(f, value);
}

// The slider: Settings.VISUAL.member := the argument unchanged.
RValue* Store(CompiledFrame& f, const SlotRef& member) {
    Local record;
    f.line(1);
    // A null group means the member lies directly in VISUAL, with no struct between, unlike the
    // DEBUG options.
    SettingsSection(mv::VISUAL, nullptr, record);
    Member_Set(Struct_Of(record), member, f.arg(0));
    // The result slot is handed back as it came: unlike the toggles and steps, a slider gets no
    // new value from its setter.
    return f.result;
}

}  // namespace

// Binds each setter below to its global name. A new option needs its line here as well as its
// function.
RValue* qvl_GlobalScript__ACCESSIBILITY(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ACCESSIBILITY", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::access_set_brightness, qvl_Script_access_set_brightness);
    BindMethod(gv::access_set_saturation, qvl_Script_access_set_saturation);
    BindMethod(gv::access_set_hud_size, qvl_Script_access_set_hud_size);
    BindMethod(gv::access_set_buffer_jump, qvl_Script_access_set_buffer_jump);
    BindMethod(gv::access_set_coyote_time, qvl_Script_access_set_coyote_time);
    BindMethod(gv::access_set_attack_buffer, qvl_Script_access_set_attack_buffer);
    BindMethod(gv::access_set_iframes, qvl_Script_access_set_iframes);
    BindMethod(gv::access_toggle_col_enemies, qvl_Script_access_toggle_col_enemies);
    BindMethod(gv::access_toggle_gui, qvl_Script_access_toggle_gui);
    BindMethod(gv::access_toggle_best_choices, qvl_Script_access_toggle_best_choices);
    BindMethod(gv::access_toggle_fake_walls, qvl_Script_access_toggle_fake_walls);
    BindMethod(gv::access_toggle_inf_hp, qvl_Script_access_toggle_inf_hp);
    BindMethod(gv::access_toggle_inf_sta, qvl_Script_access_toggle_inf_sta);
    BindMethod(gv::access_toggle_inf_items, qvl_Script_access_toggle_inf_items);
    BindMethod(gv::access_toggle_inf_souls, qvl_Script_access_toggle_inf_souls);
    BindMethod(gv::access_toggle_untouchable, qvl_Script_access_toggle_untouchable);
    BindMethod(gv::access_toggle_dev_console, qvl_Script_access_toggle_dev_console);
    BindMethod(gv::access_toggle_hitbox, qvl_Script_access_toggle_hitbox);
    BindMethod(gv::access_toggle_triggers, qvl_Script_access_toggle_triggers);
    BindMethod(gv::access_toggle_enemy_fov, qvl_Script_access_toggle_enemy_fov);
    BindMethod(gv::access_toggle_fps, qvl_Script_access_toggle_fps);
    return result;
}

RValue* qvl_Script_access_set_brightness(QVL_PARAMS) {
    // The final 1 goes with the one argument that Store reads through f.arg(0); the setters that
    // read no argument pass 0.
    CompiledFrame f("qvl_Script_access_set_brightness", self, other, result, argc, args, 1);
    return Store(f, mv::brightness);
}

RValue* qvl_Script_access_set_saturation(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_set_saturation", self, other, result, argc, args, 1);
    return Store(f, mv::saturation);
}

// The HUD at size 1 becomes half the screen scale (fraction kept); any other size becomes 1.
RValue* qvl_Script_access_set_hud_size(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_set_hud_size", self, other, result, argc, args, 0);
    Local visual, size, screen, two(2.0);
    f.line(1);
    SettingsSection(mv::VISUAL, nullptr, visual);
    Member_Get(Struct_Of(visual), mv::hud_size, size);
    f.line(2);
    // With screen_size 3, a HUD at 1 goes to 1.5, and the next call finds 1.5 and returns it to 1.
    if (Value_EqualsInt(&size.v, 1)) {
        // The screen scale is read only at this moment, so the stored HUD size is a fixed number
        // that does not follow a later change of screen_size.
        Member_Get(Struct_Of(visual), mv::screen_size, screen);
        Div(size, screen, two);
    } else {
        size = 1.0;
    }
    f.line(3);
    Member_Set(Struct_Of(visual), mv::hud_size, size);
    f.line(4);
    // The label is chosen from the new size, not from the branch taken: with screen_size 2 the
    // half is 1 again, so the row still reads "Original".
    Value_SetString(result, Value_EqualsInt(&size.v, 1) ? "Original" : "Dynamic");
    return result;
}

// This and the next three setters step numbers kept in DEBUG.GAMEPLAY, so the menu row gets the
// new number itself.
RValue* qvl_Script_access_set_buffer_jump(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_set_buffer_jump", self, other, result, argc, args, 0);
    return Step(f, mv::buffer_jump);
}

RValue* qvl_Script_access_set_coyote_time(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_set_coyote_time", self, other, result, argc, args, 0);
    return Step(f, mv::coyote_time);
}

RValue* qvl_Script_access_set_attack_buffer(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_set_attack_buffer", self, other, result, argc, args, 0);
    return Step(f, mv::attack_buffer);
}

RValue* qvl_Script_access_set_iframes(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_set_iframes", self, other, result, argc, args, 0);
    return Step(f, mv::iframes);
}

RValue* qvl_Script_access_toggle_col_enemies(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_col_enemies", self, other, result, argc, args, 0);
    return Toggle(f, mv::SHOW, mv::col_enemies);
}

RValue* qvl_Script_access_toggle_gui(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_gui", self, other, result, argc, args, 0);
    return Toggle(f, mv::SHOW, mv::gui);
}

// The one switch kept in GAMEPLAY, beside the stepped numbers. It must go through Toggle, since
// Step would turn it into a number.
RValue* qvl_Script_access_toggle_best_choices(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_best_choices", self, other, result, argc, args, 0);
    return Toggle(f, mv::GAMEPLAY, mv::best_choices);
}

RValue* qvl_Script_access_toggle_fake_walls(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_fake_walls", self, other, result, argc, args, 0);
    return Toggle(f, mv::SHOW, mv::fake_walls);
}

// From here to untouchable the switches live in the CHEATS group. The group passed must be the one
// the rest of the game reads the member from.
RValue* qvl_Script_access_toggle_inf_hp(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_inf_hp", self, other, result, argc, args, 0);
    return Toggle(f, mv::CHEATS, mv::inf_hp);
}

RValue* qvl_Script_access_toggle_inf_sta(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_inf_sta", self, other, result, argc, args, 0);
    return Toggle(f, mv::CHEATS, mv::inf_sta);
}

RValue* qvl_Script_access_toggle_inf_items(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_inf_items", self, other, result, argc, args, 0);
    return Toggle(f, mv::CHEATS, mv::inf_items);
}

RValue* qvl_Script_access_toggle_inf_souls(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_inf_souls", self, other, result, argc, args, 0);
    return Toggle(f, mv::CHEATS, mv::inf_souls);
}

RValue* qvl_Script_access_toggle_untouchable(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_untouchable", self, other, result, argc, args, 0);
    return Toggle(f, mv::CHEATS, mv::untouchable);
}

// Back to the SHOW group, which holds this switch and the remaining ones.
RValue* qvl_Script_access_toggle_dev_console(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_dev_console", self, other, result, argc, args, 0);
    return Toggle(f, mv::SHOW, mv::dev_console);
}

RValue* qvl_Script_access_toggle_hitbox(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_hitbox", self, other, result, argc, args, 0);
    return Toggle(f, mv::SHOW, mv::hitbox);
}

RValue* qvl_Script_access_toggle_triggers(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_triggers", self, other, result, argc, args, 0);
    return Toggle(f, mv::SHOW, mv::triggers);
}

RValue* qvl_Script_access_toggle_enemy_fov(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_enemy_fov", self, other, result, argc, args, 0);
    return Toggle(f, mv::SHOW, mv::enemy_fov);
}

RValue* qvl_Script_access_toggle_fps(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_access_toggle_fps", self, other, result, argc, args, 0);
    return Toggle(f, mv::SHOW, mv::fps);
}
