// Script asset _LAYERS: the begin and end scripts that redirect a room layer's drawing into a
// menu's surface `surf_seq` (the save-point menu first, else the skill pop-up): the begin
// script makes the surface the target and clears it, the end script gives the target back.
// Both act only in the ordinary draw event, the one the runner draws layers in.
#include "qvl.h"

namespace {

constexpr int32_t kSavePointMenu = 62;
constexpr int32_t kSkillInfo = 136;

// True inside the ordinary draw event (type 8, number 0).
bool InDrawEvent() {
    Local type, number;
    BuiltinGlobal_Get(mv::event_type, type);
    BuiltinGlobal_Get(mv::event_number, number);
    return Value_EqualsInt(&type.v, 8) && Value_EqualsInt(&number.v, 0);
}

// The menu whose surface receives the layer, or -4 when neither menu exists.
int32_t TargetMenu(CompiledFrame& f) {
    Local exists;
    for (int32_t menu : {kSavePointMenu, kSkillInfo}) {
        Builtin(f, bi::instance_exists, &exists.v, static_cast<double>(menu));
        if (Value_AsBool(&exists.v)) return menu;
    }
    return -4;
}

}  // namespace

RValue* qvl_GlobalScript__LAYERS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__LAYERS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::layer_to_surface_start, qvl_Script_layer_to_surface_start);
    BindMethod(gv::layer_to_surface_end, qvl_Script_layer_to_surface_end);
    return result;
}

// layer_to_surface_start(): the menu's live surf_seq becomes the target (the previous one
// pushed) and is cleared to transparent; without a menu or a live surface nothing changes.
RValue* qvl_Script_layer_to_surface_start(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_layer_to_surface_start", self, other, result, argc, args, 0);
    Local surface, exists;
    f.line(1);
    if (!InDrawEvent()) return result;
    f.line(2);
    const int32_t menu = TargetMenu(f);
    f.line(3);
    if (menu == -4) return result;
    f.line(4);
    Target_Get(menu, mv::surf_seq, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!Value_AsBool(&exists.v)) return result;
    f.line(5);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    f.line(6);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    return result;
}

// layer_to_surface_end(): pops the target the begin script pushed. It pops only when the
// current target is the menu's surf_seq, which only the begin script makes the target here:
// a layer whose begin script did not push (no menu, a freed surface, another surface set by
// someone else) leaves the surface stack as it found it.
RValue* qvl_Script_layer_to_surface_end(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_layer_to_surface_end", self, other, result, argc, args, 0);
    Local current, surface;
    f.line(1);
    if (!InDrawEvent()) return result;
    f.line(2);
    const int32_t menu = TargetMenu(f);
    if (menu == -4) return result;
    Local exists;
    Target_Get(menu, mv::surf_seq, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    Builtin(f, bi::surface_get_target, &current.v);
    if (!Value_AsBool(&exists.v) || !Value_Equals(&current.v, &surface.v)) return result;
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}
