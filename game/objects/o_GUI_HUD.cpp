// o_GUI_HUD: the heads-up display. Built so far: its Create's values that the player reads and
// writes (whether the HUD is shown, the special skill's cooldown and icon, the item wheel's
// target and selector length, the experience flash and the refresh requests). Its Step, which
// follows cutscenes into hud_is_visible and runs the cooldown down, its drawing and its other
// values are not built.
#include "qvl.h"

namespace {

constexpr double kNoSkill = -1;
constexpr double kSkillIconLength = 24;
constexpr double kSelectorLength = 32;

}  // namespace

RValue* qvl_Object_o_GUI_HUD_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Create_0", self, other, result, argc, args, 0);
    Local yes, speed, third;
    SetBool(yes, true);
    f.line(1);
    Member_Set(f.self, mv::hud_is_visible, yes);
    Member_Set(f.self, mv::skill_time, Local(0.0));
    Member_Set(f.self, mv::skill_active, Local(kNoSkill));
    Member_Set(f.self, mv::skill_len, Local(kSkillIconLength));
    Member_Set(f.self, mv::item_selector_deg_max, Local(0.0));
    Member_Set(f.self, mv::item_selector_len, Local(kSelectorLength));
    Member_Set(f.self, mv::LVL_white_t, Local(0.0));
    Member_Set(f.self, mv::update_hud_values, yes);
    f.line(2);
    BuiltinGlobal_Get(mv::room_speed, speed);
    Member_Set(f.self, mv::timer_update, Div(third, speed, Local(3.0)));
    return result;
}
