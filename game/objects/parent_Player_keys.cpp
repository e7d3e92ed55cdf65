// The player's action keys: the special and the attack (with its press buffer) inside the
// default branch, and after the state dispatch the HUD's item selector, the use of the
// selected item and the pause menu, opened on its map page with "select".
#include <string>

#include "objects/parent_Player_actions.h"
#include "player_actions.h"

namespace player {

namespace {

constexpr double kPauseMenu = 45;
constexpr double kSurfaceSwimming = 30;
constexpr double kQuickSlots = 4;
// The item wheel turns a third of a circle per slot.
constexpr double kWheelTurn = 120;
constexpr double kSelectionShownSteps = 20;
constexpr double kMapPage = 3;

void TryAttack(CompiledFrame& f, bool use) {
    Local id;
    Member_Get(f.self, mv::id, id);
    Script(f, qvl_Script_player_try_do_attack, nullptr, id, use);
    SetReal(f.self, mv::buffer_atk, 0);
}

// The selector steps by `by` (-1 or 1) around the four slots, once more past the item in hand.
void StepSelector(double by) {
    Local slot, inHand, yes;
    const auto hud = static_cast<int32_t>(kObj::o_GUI_HUD);
    Global_Get(gv::HUD_slot_selected, slot);
    Global_Get(gv::HUD_item_selected, inHand);
    auto next = [by](double s) { return by < 0 ? (s > 0 ? s - 1 : kQuickSlots - 1) : (s < kQuickSlots - 1 ? s + 1 : 0); };
    double s = next(slot.Real());
    Local turn;
    Target_Get(hud, mv::item_selector_deg_max, turn);
    Target_Set(hud, mv::item_selector_deg_max, Local(turn.Real() - by * kWheelTurn));
    if (s == inHand.Real()) s = next(s);
    Global_Set(gv::HUD_slot_selected, Local(s));
    Target_Set(hud, mv::update_hud_values, SetBool(yes, true));
    Target_Set(hud, mv::timer_update, Local(kSelectionShownSteps));
}

// The pause menu, unless a cutscene, a text box or a menu is up; with "select" on its map page
// with the cursor on the map's target. The player stays locked until the menu lets it go.
void OpenMenu(CompiledFrame& f) {
    Local cutscene, open, menu;
    Script(f, qvl_Script_room_get_in_cutscene, &cutscene.v);
    Builtin(f, bi::instance_exists, &open.v, kPauseMenu);
    if (cutscene.Truthy() || open.Truthy()) return;
    const auto camera = static_cast<int32_t>(kObj::o_Controller_camera);
    Target_Set(camera, mv::screen_ratio, Local(1.0));
    Target_Set(camera, mv::final_screen_ratio, Local(1.0));
    Builtin(f, bi::instance_create_depth, &menu.v, 0.0, 0.0, 0.0, kPauseMenu);
    // "select" asked again here, without the HUD's gate of the Step's flags.
    if (ActionPressed(f, kActionSelect)) {
        QBObjectBase* page = Instance_Of(f, menu);
        SetReal(page, mv::MENU_LABEL, kMapPage);
        Script(f, qvl_Script_event_user_exec, nullptr, menu, 5.0);
        Script(f, qvl_Script_event_user_exec, nullptr, menu, 7.0);
        Local target, column, row, cursor;
        Member_Get(page, mv::MENU_MAP_TO_POSITION, target);
        Element_Get(target, 0, column);
        Element_Get(target, 1, row);
        NewArray(f, &cursor.v, column, row, 0.0);
        Member_Set(page, mv::MENU_SELECTOR_POSITION, cursor);
    }
    Script(f, qvl_Script_player_set_can_move, nullptr, false);
}

}  // namespace

void SpecialKey(Frame& s) {
    CompiledFrame& f = s.f;
    f.line(6);
    if (!Flag(f.self, mv::spkey)) return;
    Local wait, skill, id;
    const auto hud = static_cast<int32_t>(kObj::o_GUI_HUD);
    Target_Get(hud, mv::skill_time, wait);
    if (wait.Real() > kEpsilon) return;
    Target_Get(hud, mv::skill_active, skill);
    Member_Get(f.self, mv::id, id);
    Script(f, qvl_Script_player_do_special, nullptr, id, skill);
    // A dodge started here moves from this very step on.
    Local group;
    Script(f, qvl_Script_player_get_sub_state, &group.v, id);
    s.backdash = Value_Kind(&group.v) == VALUE_STRING && std::string(group.v.str->text) == "backdash";
}

void AttackKey(Frame& s) {
    CompiledFrame& f = s.f;
    f.line(9);
    if (s.backdash) return;
    if (Flag(f.self, mv::atkey) || Real(f.self, mv::buffer_atk) > kEpsilon) TryAttack(f, false);
}

void ItemAndMenuKeys(Frame& s) {
    CompiledFrame& f = s.f;
    QBObjectBase* self = f.self;
    f.line(15);
    if (Flag(self, mv::swlkey))
        StepSelector(-1);
    else if (Flag(self, mv::swrkey))
        StepSelector(1);
    if (Real(self, mv::state) != kSurfaceSwimming && Flag(self, mv::usekey)) TryAttack(f, true);
    if (Flag(self, mv::pausekey) != Flag(self, mv::selectkey)) OpenMenu(f);
}

}  // namespace player
