// The debug view of triggers: a trigger's hitbox drawn in magenta while the settings'
// DEBUG.SHOW.triggers switch is on. Shared by the triggers that draw their box in Draw GUI End.
#pragma once

#include "qvl.h"

namespace trigger_debug {

inline void DrawHitboxWhenShown(CompiledFrame& f) {
    constexpr double kMagenta = 16711935;
    Local settings, debug, show, on, box;
    Global_Get(gv::Settings, settings);
    if (QBObjectBase* s = Struct_Of(settings.v)) Member_Get(s, mv::DEBUG, debug);
    if (QBObjectBase* s = Struct_Of(debug.v)) Member_Get(s, mv::SHOW, show);
    if (QBObjectBase* s = Struct_Of(show.v)) Member_Get(s, mv::triggers, on);
    if (IsUndefined(on.v) || !on.Truthy()) return;
    Script(f, qvl_Script_draw_hitbox, nullptr, *Member_Get(f.self, mv::hitbox, box), kMagenta);
}

}  // namespace trigger_debug
