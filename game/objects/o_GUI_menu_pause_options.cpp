// The settings and accessibility pages of the pause menu: their share of the Step (the list
// of sub-pages, the rows inside one, the player-colour editor, the quick save and the
// restore row) and user events 3, 4, 10 and 11, which step a slider or apply a row through
// the row's setter and write the result back into the page's value table.
#include <algorithm>

#include "objects/o_GUI_menu_pause.h"

namespace {

constexpr double kSliderStep = 0.05;
constexpr double kColourStep = 1.28, kColourMax = 128;

// One page's tables.
struct Tables {
    const SlotRef& titles;
    const SlotRef& subtitles;
    const SlotRef& values;
    const SlotRef& types;
    const SlotRef& setters;
    double sliderMax;
    double sliderEvent, applyEvent;
};
const Tables kSettingsTables{mv::MENU_SETTINGS_TITLES,      mv::MENU_SETTINGS_SUBTITLES,  mv::MENU_SETTINGS_VALUES,
                       mv::MENU_SETTINGS_VALUES_TYPE, mv::MENU_SETTINGS_SCRIPTS,    1, 3, 4};
const Tables kAccessibilityTables{mv::MENU_ACCESSIBILITY_TITLES,      mv::MENU_ACCESSIBILITY_SUBTITLES,
                            mv::MENU_ACCESSIBILITY_VALUES,      mv::MENU_ACCESSIBILITY_VALUES_TYPE,
                            mv::MENU_ACCESSIBILITY_SCRIPTS,     2, 10, 11};

// The cursor move: element i by the step within 0..upper; sound 65 only when it moved, at
// pitch 1.0 going down and 1.1 going up.
void MoveCursor(CompiledFrame& f, int32_t i, bool up, double upper, double gain) {
    const double old = pausemenu::Selector(f.self, i);
    const double now = std::clamp(old + (up ? -1 : 1), 0.0, std::max(upper, 0.0));
    pausemenu::SetSelector(f.self, i, now);
    if (now != old) pausemenu::Sfx(f, pausemenu::kSndMove, gain, up ? 1.1 : 1.0);
}

int32_t TitleCount(QBObjectBase* self, const SlotRef& titles) {
    Local t;
    Member_Get(self, titles, t);
    return pausemenu::Length(t);
}

double RowType(QBObjectBase* self, const Tables& t, int32_t page, int32_t row) {
    Local type;
    pausemenu::Cell(self, t.types, page, row, type);
    return type.Real();
}

void Restore(CompiledFrame& f) {
    Local colour;
    Script(f, qvl_Script_default_set_settings, nullptr);
    NewArray(f, &colour.v, 7.0, 7.0, 50.0);
    Global_Set(gv::PLAYER_COLOR, colour);
    pausemenu::ResetSelector(f);
    MemberReal_Set(f.self, mv::MENU_STATE, pausemenu::kClosing);
}

// The rows of an open sub-page.
void EditRows(CompiledFrame& f, const Tables& t) {
    const bool up = pausemenu::Pressed(f, pausemenu::kUp), down = pausemenu::Pressed(f, pausemenu::kDown);
    const bool left = pausemenu::Pressed(f, pausemenu::kLeft), right = pausemenu::Pressed(f, pausemenu::kRight);
    const bool cancel = pausemenu::Pressed(f, pausemenu::kCancel), confirm = pausemenu::Pressed(f, pausemenu::kConfirm);
    const int32_t page = pausemenu::Selector(f.self, 0);
    if (up || down) MoveCursor(f, 1, up, pausemenu::Rows(f.self, t.subtitles, page) - 1, 0.85);
    if (left || right) {
        if (RowType(f.self, t, page, pausemenu::Selector(f.self, 1)) == 4) {
            pausemenu::UserEvent(f, t.sliderEvent);
            pausemenu::Sfx(f, pausemenu::kSndMove, 0.85, left ? 0.85 : 0.95);
        }
    }
    if (confirm) {
        const double type = RowType(f.self, t, page, pausemenu::Selector(f.self, 1));
        if (type == -1) {
            pausemenu::Sfx(f, pausemenu::kSndBack, 0.75, 0.9);
        } else if (type != 4) {
            pausemenu::UserEvent(f, t.applyEvent);
            pausemenu::Sfx(f, pausemenu::kSndAccept, 0.75);
        }
    }
    if (cancel) {
        MemberReal_Set(f.self, mv::MENU_STATE, pausemenu::kBrowsing);
        pausemenu::SetSelector(f.self, 1, 0);
        pausemenu::Sfx(f, pausemenu::kSndBack, 0.75);
    }
}

// The player-colour editor: channels up and down, values left and right, confirm keeps the
// colour, cancel gives back the one accepted last. Confirm wins over cancel.
void ColourEditor(CompiledFrame& f) {
    const bool up = pausemenu::Pressed(f, pausemenu::kUp), down = pausemenu::Pressed(f, pausemenu::kDown);
    const bool left = pausemenu::Pressed(f, pausemenu::kLeft), right = pausemenu::Pressed(f, pausemenu::kRight);
    const bool cancel = pausemenu::Pressed(f, pausemenu::kCancel), confirm = pausemenu::Pressed(f, pausemenu::kConfirm);
    Local no, colour, channel, kept, red, green, blue;
    if (up || down) MoveCursor(f, 2, up, 2, 0.66);
    if (left || right) {
        const int32_t k = pausemenu::Selector(f.self, 2);
        Global_Get(gv::PLAYER_COLOR, colour);
        Element_Get(colour, k, channel);
        const double v = std::clamp(channel.Real() + kColourStep * (left ? -1 : 1), 0.0, kColourMax);
        Element_Set(colour, k, Local(v));
        Global_Set(gv::PLAYER_COLOR, colour);
        pausemenu::BgColours(f);
        pausemenu::Sfx(f, pausemenu::kSndMove, 0.65, left ? 0.85 : 0.95);
    }
    if (confirm) {
        Member_Set(f.self, mv::MENU_LOCK, SetBool(no, false));
        pausemenu::SetSelector(f.self, 2, 0);
        pausemenu::PlayerColour(f, kept);
        Member_Set(f.self, mv::MENU_SETTINGS_RGB, kept);
        pausemenu::BgColours(f);
        pausemenu::Sfx(f, pausemenu::kSndAccept, 0.75);
        return;
    }
    if (!cancel) return;
    Member_Set(f.self, mv::MENU_LOCK, SetBool(no, false));
    pausemenu::SetSelector(f.self, 2, 0);
    Member_Get(f.self, mv::MENU_SETTINGS_RGB, kept);
    Element_Get(kept, 0, red);
    Element_Get(kept, 1, green);
    Element_Get(kept, 2, blue);
    NewArray(f, &colour.v, red, green, blue);
    Global_Set(gv::PLAYER_COLOR, colour);
    pausemenu::BgColours(f);
    pausemenu::Sfx(f, pausemenu::kSndBack, 0.75);
}

// The selected (page, row), copied once so that a setter moving the cursor does not redirect
// the write-back.
struct Place {
    int32_t page, row;
};
Place Selected(QBObjectBase* self) { return {pausemenu::Selector(self, 0), pausemenu::Selector(self, 1)}; }

void StepSlider(CompiledFrame& f, const Tables& t) {
    const Place at = Selected(f.self);
    Local setter, value;
    pausemenu::Cell(f.self, t.setters, at.page, at.row, setter);
    if (IsUndefined(setter.v)) return;
    const double step = pausemenu::Held(f, pausemenu::kLeft) ? -kSliderStep : kSliderStep;
    pausemenu::Cell(f.self, t.values, at.page, at.row, value);
    const double next = std::clamp(value.Real() + step, 0.0, t.sliderMax);
    value = next;
    pausemenu::SetCell(f.self, t.values, at.page, at.row, value);
    CallValue(f, setter, nullptr, value);
}

void ApplyRow(CompiledFrame& f, const Tables& t) {
    const Place at = Selected(f.self);
    Local setter, answer, yes;
    pausemenu::Cell(f.self, t.setters, at.page, at.row, setter);
    if (IsUndefined(setter.v)) return;
    const double type = RowType(f.self, t, at.page, at.row);
    if (type == 1 || type == 2 || type == 3) {
        CallValue(f, setter, &answer.v);
        pausemenu::SetCell(f.self, t.values, at.page, at.row, answer);
        return;
    }
    Member_Set(f.self, mv::MENU_LOCK, SetBool(yes, true));
}

}  // namespace

bool pausemenu::SettingsBrowse(CompiledFrame& f) {
    const bool up = Pressed(f, kUp), down = Pressed(f, kDown), confirm = Pressed(f, kConfirm);
    const int32_t count = TitleCount(f.self, mv::MENU_SETTINGS_TITLES);
    if (up || down) MoveCursor(f, 0, up, count - 1, 0.65);
    if (!confirm) return false;
    const int32_t row = Selector(f.self, 0), last = count - 1;
    Local undefined;
    if (row < last - 1) {
        MemberReal_Set(f.self, mv::MENU_STATE, kEditing);
    } else if (row == last - 1) {
        Script(f, qvl_Script_game_save_file, nullptr, 6.0, undefined, undefined);
        Builtin(f, bi::game_restart, nullptr);
    } else {
        Restore(f);
    }
    Sfx(f, kSndAccept, 0.75);
    return true;
}

bool pausemenu::AccessibilityBrowse(CompiledFrame& f) {
    const bool up = Pressed(f, kUp), down = Pressed(f, kDown), confirm = Pressed(f, kConfirm);
    if (up || down) MoveCursor(f, 0, up, TitleCount(f.self, mv::MENU_ACCESSIBILITY_TITLES) - 1, 0.65);
    if (!confirm) return false;
    MemberReal_Set(f.self, mv::MENU_STATE, kEditing);
    Sfx(f, kSndAccept, 0.75);
    return true;
}

void pausemenu::SettingsEdit(CompiledFrame& f) {
    if (MemberReal(f.self, mv::MENU_LOCK) > 0.5)
        ColourEditor(f);
    else
        EditRows(f, kSettingsTables);
}

void pausemenu::AccessibilityEdit(CompiledFrame& f) { EditRows(f, kAccessibilityTables); }

// User event 3: step the settings slider under the cursor (left held: down).
RValue* qvl_Object_o_GUI_menu_pause_Other_13(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_13", self, other, result, argc, args, 0);
    f.line(1);
    StepSlider(f, kSettingsTables);
    return result;
}

// User event 4: apply the settings row under the cursor.
RValue* qvl_Object_o_GUI_menu_pause_Other_14(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_14", self, other, result, argc, args, 0);
    f.line(1);
    ApplyRow(f, kSettingsTables);
    return result;
}

// User event 10: step the accessibility slider under the cursor.
RValue* qvl_Object_o_GUI_menu_pause_Other_20(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_20", self, other, result, argc, args, 0);
    f.line(1);
    StepSlider(f, kAccessibilityTables);
    return result;
}

// User event 11: apply the accessibility row under the cursor.
RValue* qvl_Object_o_GUI_menu_pause_Other_21(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_21", self, other, result, argc, args, 0);
    f.line(1);
    ApplyRow(f, kAccessibilityTables);
    return result;
}
