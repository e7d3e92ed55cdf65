// o_GUI_menu_pause's Step: the fade in, the page handlers, page turning past the locked
// pages, the close check, the fade out that wakes the world, the equipment help's paging and
// the backdrop pattern's scroll. Each page's own keys live with that page's code.
#include <algorithm>

#include "objects/o_GUI_menu_pause.h"

namespace {

// From 0 the backdrop reaches 0.75 in 15 steps. Fading out takes 8, and the controllers wake on
// the seventh, when alpha is about 0.15.
constexpr double kFadeIn = 0.05, kFadeOut = 0.1, kBackdrop = 0.75, kWakeControllers = 0.2;
constexpr double kPatternStep = 0.1, kPatternEnd = 32;
// Repeated sums of 0.05 and 0.1 are not exact in binary, so the alpha limits are compared with
// this tolerance.
constexpr double kEpsilon = 1e-5;

double Real(QBObjectBase* self, const SlotRef& var) { return MemberReal(self, var); }

void Opening(CompiledFrame& f) {
    const double alpha = std::min(Real(f.self, mv::bg_alpha) + kFadeIn, kBackdrop);
    MemberReal_Set(f.self, mv::bg_alpha, alpha);
    if (alpha >= kBackdrop - kEpsilon) MemberReal_Set(f.self, mv::MENU_STATE, pausemenu::kBrowsing);
}

// Page turning and the close check do not run in this state, so the page's editor has the keys to
// itself.
void Editing(CompiledFrame& f) {
    switch (pausemenu::Label(f.self)) {
        case pausemenu::kSettings: pausemenu::SettingsEdit(f); break;
        case pausemenu::kAccessibility: pausemenu::AccessibilityEdit(f); break;
        case pausemenu::kEquipment: pausemenu::EquipmentEdit(f); break;
        default: break;  // the other pages have no editor
    }
}

// The equipment help: ten confirms, then a fade before the page takes keys again.
void Help(CompiledFrame& f) {
    const double step = Real(f.self, mv::help_step);
    // The ten confirms match the ten help texts, keys 0 to 9, that user event 6 loads; change both
    // together. The tenth confirm stores step 10, and the fade begins on the next Step.
    if (step < 10) {
        const bool confirm = pausemenu::Pressed(f, pausemenu::kConfirm);
        MemberReal_Set(f.self, mv::help_alpha, std::clamp(Real(f.self, mv::help_alpha) + 0.05, 0.0, 1.0));
        if (!confirm) return;
        MemberReal_Set(f.self, mv::help_step, step + 1);
        pausemenu::Sfx(f, pausemenu::kSndAccept, 0.75, 0.66);
        pausemenu::UserEvent(f, 8);
        return;
    }
    const double alpha = std::clamp(Real(f.self, mv::help_alpha) - 0.1, 0.0, 1.0);
    MemberReal_Set(f.self, mv::help_alpha, alpha);
    if (alpha > kEpsilon) return;
    MemberReal_Set(f.self, mv::MENU_STATE, pausemenu::kBrowsing);
    // Starting again from step 0 lets the help run through its texts the next time this state is
    // entered.
    MemberReal_Set(f.self, mv::help_step, 0);
}

// True when the menu was destroyed.
bool Closing(CompiledFrame& f) {
    const double alpha = std::max(Real(f.self, mv::bg_alpha) - kFadeOut, 0.0);
    MemberReal_Set(f.self, mv::bg_alpha, alpha);
    // These controllers are activated shortly before the fade ends, and everything else follows
    // once alpha reaches 0. Activating an object that is already active changes nothing, so
    // repeating this on the last step does no harm.
    if (alpha <= kWakeControllers + kEpsilon) {
        for (double object : {static_cast<double>(obj::o_Controller_camera), static_cast<double>(obj::o_Controller_cutscenes),
                              static_cast<double>(game_asset::object_o_Controller_illumination),
                              static_cast<double>(game_asset::object_o_PostProcess_Overlay),
                              static_cast<double>(game_asset::object_o_PostProcess_Tilemaps)})
            Builtin(f, bi::instance_activate_object, nullptr, object);
    }
    if (alpha > kEpsilon) return false;
    Builtin(f, bi::instance_activate_all, nullptr);
    Script(f, qvl_Script_del, nullptr);
    return true;
}

// The page's own keys in the browsing state; true when the handler ended the frame's input.
bool BrowsePage(CompiledFrame& f) {
    // Map and quests return false even after handling a key, so page turning and the close check
    // still run for them in the same step.
    switch (pausemenu::Label(f.self)) {
        case pausemenu::kSettings: return pausemenu::SettingsBrowse(f);
        case pausemenu::kAccessibility: return pausemenu::AccessibilityBrowse(f);
        case pausemenu::kEquipment: return pausemenu::EquipmentBrowse(f);
        case pausemenu::kArtifacts: return pausemenu::ArtifactsBrowse(f);
        case pausemenu::kMap: pausemenu::MapBrowse(f); return false;
        case pausemenu::kQuests: pausemenu::QuestsBrowse(f); return false;
        default: return false;  // the summary page has no keys of its own
    }
}

bool Unlocked(CompiledFrame& f, CompiledFunction test) {
    Local open;
    Script(f, test, &open.v);
    return open.Truthy();
}

void TurnPage(CompiledFrame& f) {
    const bool left = pausemenu::Pressed(f, pausemenu::kSwitchL);
    const bool right = pausemenu::Pressed(f, pausemenu::kSwitchR);
    if (!left && !right) return;
    Local titles, target, x, y, cursor;
    Member_Get(f.self, mv::MENU_TITLES, titles);
    const double last = pausemenu::Length(titles) - 1;
    const double old = Real(f.self, mv::MENU_LABEL);
    // Left wins when both keys are pressed, and the sound's pitch below follows the same rule.
    const double d = left ? -1 : 1;
    double label = old + d;
    // One skip is enough: the two pages that can be locked are not neighbours.
    if (label == pausemenu::kArtifacts && !Unlocked(f, qvl_Script_artifact_get_tab_unlocked))
        label += d;
    else if (label == pausemenu::kQuests && !Unlocked(f, qvl_Script_quest_get_tab_unlocked))
        label += d;
    // Clamping comes after the skip. Turning left from page 0 gives -1, which returns to 0, equals
    // the old page and so causes no reset and no sound.
    label = std::clamp(label, 0.0, last);
    MemberReal_Set(f.self, mv::MENU_LABEL, label);
    if (label != old) {
        pausemenu::ResetSelector(f);
        pausemenu::UserEvent(f, 7);
        pausemenu::Sfx(f, pausemenu::kSndMove, 0.66, right && !left ? 0.75 : 0.85);
    }
    if (label != pausemenu::kMap) return;
    pausemenu::UserEvent(f, 5);
    // The target is read after user event 5 and stored after ResetSelector, so it replaces the
    // reset position. DrawMapPage takes its first two entries as the left and top of the visible
    // part.
    Member_Get(f.self, mv::MENU_MAP_TO_POSITION, target);
    Element_Get(target, 0, x);
    Element_Get(target, 1, y);
    NewArray(f, &cursor.v, x, y, 0.0);
    Member_Set(f.self, mv::MENU_SELECTOR_POSITION, cursor);
}

void CloseCheck(CompiledFrame& f) {
    const bool start = pausemenu::Pressed(f, pausemenu::kStart);
    const bool cancel = pausemenu::Pressed(f, pausemenu::kCancel);
    const bool select = pausemenu::Pressed(f, pausemenu::kSelect);
    // Select closes the menu on the map page alone. TurnPage has already run, so a turn made in
    // this step counts towards which page that is.
    if (!start && !cancel && !(select && pausemenu::Label(f.self) == pausemenu::kMap)) return;
    Local yes;
    MemberReal_Set(f.self, mv::MENU_STATE, pausemenu::kClosing);
    Member_Set(f.self, mv::MENU_LOCK, SetBool(yes, true));
}

void ScrollPattern(QBObjectBase* self) {
    const double y = Real(self, mv::bg_pattern_yoff);
    // The offset climbs by 0.1 to about 32 and then returns to 0, a cycle of roughly 320 steps.
    MemberReal_Set(self, mv::bg_pattern_yoff, y < kPatternEnd ? y + kPatternStep : 0);
}

}  // namespace

RValue* qvl_Object_o_GUI_menu_pause_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    // The state is read once, so a handler that changes it takes effect on the next Step.
    const int state = pausemenu::State(f.self);
    switch (state) {
        case pausemenu::kOpening: f.line(2); Opening(f); break;
        case pausemenu::kEditing: f.line(3); Editing(f); break;
        case pausemenu::kHelp: f.line(4); Help(f); break;
        case pausemenu::kClosing:
            f.line(5);
            // The menu instance has been destroyed here, so the pattern scroll, which writes to
            // its members, must be skipped.
            if (Closing(f)) return result;
            break;
        default:
            f.line(6);
            if (!BrowsePage(f)) {
                TurnPage(f);
                CloseCheck(f);
            }
            break;
    }
    f.line(7);
    ScrollPattern(f.self);
    return result;
}
