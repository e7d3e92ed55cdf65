// o_Controller_main's Game End and drawing.
//
// Game End releases what the controller and the start-up object made for the whole run: the
// controller's lists and sprite fonts, the autosave, the music wrapper's channels and
// streams and their lists, the alternative-tile grid, and last the wrapper itself. The
// quest, skill and artifact tables, the common texts, the experience grid and the particle
// systems are left to the runner's shutdown.
//
// Draw (depth -2000) draws the glowing effects and the front waterfalls, none of which has a
// Draw event of its own, with additive blending. Draw GUI End is an event of the controller
// that does nothing.
#include <initializer_list>

#include "game_assets.h"
#include "objects.h"
#include "qvl.h"

namespace {

constexpr double kBlendNormal = 0;
constexpr double kBlendAdd = 1;
// The overlay drawn over a waterfall's water with fancy water on.
constexpr double kWaterHighlightSprite = 214;
// A list id that was never made (the start-up object did not run): nothing to release.
bool IsHandle(const Local& v) {
    return Value_Kind(&v.v) == VALUE_NUMBER && v.Real() >= 0;
}

void DestroyList(CompiledFrame& f, const Local& list) {
    if (IsHandle(list)) Builtin(f, bi::ds_list_destroy, nullptr, list);
}

void DestroyMemberLists(CompiledFrame& f) {
    Local list;
    for (const SlotRef* member : {&mv::items_list, &mv::enemy_list, &mv::items_in_hud, &mv::equips_in_hud,
                                  &mv::players_list, &mv::particles_list}) {
        Member_Get(f.self, *member, list.v);
        DestroyList(f, list);
    }
}

void DeleteFonts(CompiledFrame& f) {
    Local fonts, font;
    Member_Get(f.self, mv::CUSTOM_FONTS, fonts.v);
    QBObjectBase* record = Struct_Of(fonts.v);
    if (record == nullptr) return;
    for (const SlotRef* member :
         {&mv::UI_HIT, &mv::UI_HUD, &mv::UI_SCORE, &mv::UI_CLASSIC, &mv::UI_KEYS, &mv::UI_LVL}) {
        Member_Get(record, *member, font.v);
        Builtin(f, bi::font_delete, nullptr, font);
    }
}

// Every music channel stopped, then removed from the wrapper.
void RemoveChannels(CompiledFrame& f) {
    Local channels, count, channel;
    Global_Get(gv::__AudioChannel, channels.v);
    if (Value_Kind(&channels.v) != VALUE_ARRAY) return;
    Builtin(f, bi::array_length, &count.v, channels);
    for (int32_t i = 0; i < Value_AsInt32(&count.v); ++i) {
        Element_Get(channels.v, i, channel.v);
        Extension(f, xf::FMODKWS_Chan_StopChannel, nullptr, channel);
        Extension(f, xf::FMODKWS_Chan_RemoveChannel, nullptr, channel);
    }
}

// Every stream handle of the list unloaded from the wrapper.
void UnloadStreams(CompiledFrame& f, const SlotRef& loaded) {
    Local list, size, handle;
    Global_Get(loaded, list.v);
    if (!IsHandle(list)) return;
    Builtin(f, bi::ds_list_size, &size.v, list);
    for (int32_t i = 0; i < Value_AsInt32(&size.v); ++i) {
        Builtin(f, bi::ds_list_find_value, &handle.v, list, static_cast<double>(i));
        Extension(f, xf::FMODKWS_Snd_Unload, nullptr, handle);
    }
}

}  // namespace

// Game End.
RValue* qvl_Object_o_Controller_main_Other_3(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Other_3", self, other, result, argc, args, 0);
    Local exists, list, state, grid;
    f.line(1);
    DestroyMemberLists(f);
    f.line(2);
    DeleteFonts(f);
    f.line(3);
    Builtin(f, bi::file_exists, &exists.v, "AUTOSAVE");
    if (exists.Truthy()) Builtin(f, bi::file_delete, nullptr, "AUTOSAVE");
    f.line(4);
    RemoveChannels(f);
    f.line(5);
    UnloadStreams(f, gv::__SongLoad);
    UnloadStreams(f, gv::__NoiseLoad);
    f.line(6);
    for (const SlotRef* global : {&gv::__SongLoad, &gv::__SongList, &gv::__NoiseLoad, &gv::__NoiseList}) {
        Global_Get(*global, list.v);
        DestroyList(f, list);
    }
    f.line(7);
    Member_Get(f.self, mv::room_autotile, state.v);
    if (Struct_Of(state.v) != nullptr) {
        Builtin(f, bi::variable_struct_get, &grid.v, state, "tilemap_alt_grid");
        if (IsHandle(grid)) Builtin(f, bi::ds_grid_destroy, nullptr, grid);
    }
    f.line(8);
    Extension(f, xf::FMODKWS_Sys_Close, nullptr);
    return result;
}

namespace {

double Real(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v.v);
    return v.Real();
}

// Whether the instance has every one of the variables its object's own events set; an
// instance that lacks one is not drawn, rather than stopping the game with an unset variable.
bool HasVars(QBObjectBase* object, std::initializer_list<const SlotRef*> vars) {
    for (const SlotRef* var : vars) {
        Local v;
        if (!Object_GetVar(object, var->id, ARRAY_NO_INDEX, &v.v) || IsUndefined(v.v)) return false;
    }
    return true;
}

// Settings.VISUAL.ENVIRONMENT.fancy_water; a settings record without the group (one read
// back from an older settings file) counts as off rather than stopping every frame's Draw.
bool FancyWater() {
    Local node;
    Global_Get(gv::Settings, node.v);
    for (const SlotRef* member : {&mv::VISUAL, &mv::ENVIRONMENT, &mv::fancy_water}) {
        QBObjectBase* record = Struct_Of(node.v);
        Local next;
        if (record == nullptr || !Object_GetVar(record, member->id, ARRAY_NO_INDEX, &next.v)) return false;
        node = next;
    }
    return node.Truthy();
}

// Each instance of the object drawn as it is; one without a sprite (a pickup whose sprite was
// taken away, say) has nothing to draw and is skipped rather than stopping the Draw.
void DrawSelves(CompiledFrame& f, int32_t object) {
    for (WithScope w(f, Local(static_cast<double>(object))); w.Next();)
        if (Real(f.self, mv::sprite_index) >= 0) Builtin(f, bi::draw_self, nullptr);
}

// The instance's sprite at x, y with its blend and alpha, scaled and turned as given.
void DrawScaled(CompiledFrame& f, double xscale, double yscale, double angle) {
    Local sprite, frame, blend, alpha;
    Member_Get(f.self, mv::sprite_index, sprite.v);
    Member_Get(f.self, mv::image_index, frame.v);
    Member_Get(f.self, mv::image_blend, blend.v);
    Member_Get(f.self, mv::image_alpha, alpha.v);
    Builtin(f, bi::draw_sprite_ext, nullptr, sprite, frame, Real(f.self, mv::x), Real(f.self, mv::y), xscale,
            yscale, angle, blend, alpha);
}

// A waterfall's running alpha: it swings between 0.46 and 0.66 as t goes round 720 degrees.
void WaterfallAlpha(CompiledFrame& f) {
    Local wave;
    Builtin(f, bi::dsin, &wave.v, Real(f.self, mv::t) / 2);
    Builtin(f, bi::draw_set_alpha, nullptr, 0.56 + 0.1 * wave.Real());
}

// The waterfall's sprite (always its first frame) stretched over the rectangle; with fancy
// water a faint second copy (of overlay, or of the sprite itself) over it.
void DrawFall(CompiledFrame& f, double overlay, double top, double width, double height, bool fancy) {
    Local sprite, second;
    Member_Get(f.self, mv::sprite_index, sprite.v);
    const double x = Real(f.self, mv::x);
    Builtin(f, bi::draw_sprite_stretched, nullptr, sprite, 0.0, x, top, width, height);
    if (fancy) {
        Builtin(f, bi::draw_set_alpha, nullptr, 0.16);
        if (overlay < 0)
            Member_Get(f.self, mv::sprite_index, second.v);
        else
            second = overlay;
        Builtin(f, bi::draw_sprite_stretched, nullptr, second, 0.0, x, top, width, height);
    }
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
}

}  // namespace

// Draw: the glowing effects and the front waterfalls added onto the picture.
RValue* qvl_Object_o_Controller_main_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Draw_0", self, other, result, argc, args, 0);
    f.line(1);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
    f.line(2);
    DrawSelves(f, game_asset::object_o_vfx_soul_stamina);
    DrawSelves(f, game_asset::object_o_vfx_soul_particle_A);
    f.line(3);
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_vfx_save_particle))); w.Next();) {
        if (!HasVars(f.self, {&mv::scale, &mv::dir})) continue;
        const double scale = Real(f.self, mv::scale);
        DrawScaled(f, scale, scale, Real(f.self, mv::dir));
    }
    f.line(4);
    DrawSelves(f, game_asset::object_o_vfx_bubble);
    f.line(5);
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_vfx_levelup_particle))); w.Next();)
        DrawScaled(f, Real(f.self, mv::image_xscale) / 2, Real(f.self, mv::image_yscale) / 2, 0);
    const bool fancy = FancyWater();
    f.line(6);
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_env_Waterfall_front))); w.Next();) {
        if (!HasVars(f.self, {&mv::t, &mv::yoff, &mv::yscale})) continue;
        WaterfallAlpha(f);
        DrawFall(f, -1, Real(f.self, mv::y) - 32 + Real(f.self, mv::yoff), Real(f.self, mv::sprite_width),
                 (Real(f.self, mv::yscale) + 1) * 32, fancy);
    }
    f.line(7);
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_env_Waterfall_front_water)));
         w.Next();) {
        Local visible;
        Member_Get(f.self, mv::visible, visible.v);
        if (!visible.Truthy() || !HasVars(f.self, {&mv::t, &mv::yoff, &mv::yoff_water})) continue;
        WaterfallAlpha(f);
        const double yoff = Real(f.self, mv::yoff);
        DrawFall(f, kWaterHighlightSprite, Real(f.self, mv::y) + yoff - 32 + Real(f.self, mv::yoff_water),
                 Real(f.self, mv::sprite_width), Real(f.self, mv::sprite_height) + 32 - yoff, fancy);
    }
    f.line(8);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    return result;
}

// Draw GUI End: the controller has the event; it draws nothing.
RValue* qvl_Object_o_Controller_main_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_main_Draw_75", self, other, result, argc, args, 0);
    f.line(1);
    return result;
}
