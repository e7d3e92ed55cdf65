// Script asset _SHADERS: the scripts through which the rest of the game drives the post-process
// overlay. Each writes fields of every overlay instance; with no overlay the writes go nowhere
// and nothing is reported, and while the shaders setting is off they return at once. Built so
// far: the chromatic-aberration kick and the radial-blur release that a hit on the player uses.
// The asset's other functions (the blur start, the resting aberration, the colour grading and
// the glitch) are not built.
#include "game_assets.h"
#include "qvl.h"

RValue* qvl_GlobalScript__SHADERS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__SHADERS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::shaders_chroma_set_distance, qvl_Script_shaders_chroma_set_distance);
    BindMethod(gv::shaders_radial_deactivate, qvl_Script_shaders_radial_deactivate);
    return result;
}

namespace {

constexpr double kOverlay = game_asset::object_o_PostProcess_Overlay;

// Settings.VISUAL.SHADERS.enable.
bool ShadersOn() {
    Local settings, visual, shaders, on;
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual), mv::SHADERS, shaders);
    Member_Get(Struct_Of(shaders), mv::enable, on);
    return on.Truthy();
}

// pair[1] := value on the instance's array member (the target its Step eases toward).
void SetTarget(QBObjectBase* overlay, const SlotRef& pair, double value) {
    Local array;
    Member_Get(overlay, pair, array);
    Element_Set(array, 1, Local(value));
    Member_Set(overlay, pair, array);
}

}  // namespace

// shaders_chroma_set_distance(distance): every overlay's CA_dis := distance, which its Step
// then decays back to the resting value.
RValue* qvl_Script_shaders_chroma_set_distance(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_chroma_set_distance", self, other, result, argc, args, 1);
    f.line(1);
    if (!ShadersOn()) return result;
    f.line(2);
    for (WithScope w(f, Local(kOverlay)); w.Next();) Member_Set(f.self, mv::CA_dis, f.arg(0));
    return result;
}

// shaders_radial_deactivate(): the radial blur lets go: not active, its strength eased toward
// 0 and its zoom toward 1 at 0.055 a step, over the time it has left.
RValue* qvl_Script_shaders_radial_deactivate(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shaders_radial_deactivate", self, other, result, argc, args, 0);
    Local off;
    f.line(1);
    if (!ShadersOn()) return result;
    f.line(2);
    for (WithScope w(f, Local(kOverlay)); w.Next();) {
        Member_Set(f.self, mv::RB_active, SetBool(off, false));
        SetTarget(f.self, mv::RB_strong, 0);
        SetTarget(f.self, mv::RB_zoom, 1);
        Member_Set(f.self, mv::RB_lerp_ratio, Local(0.055));
    }
    return result;
}
