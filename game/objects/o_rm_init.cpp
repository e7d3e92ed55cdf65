// o_rm_init: the set-up object rooms place to describe themselves. Its presets (set in
// Pre-Create, overridden by the room's creation code) become the room's set-up at Room
// Start: zone, music and ambience, footsteps, darkness and post-process values, autotiling,
// tile colours, map cell and autosave, with a summary in the game log. One step later it
// applies the room's first camera zone and destroys itself.
#include <string>

#include "game_assets.h"
#include "objects.h"
#include "objects/o_rm_camera_view.h"
#include "qvl.h"

namespace {

void SetReal(QBObjectBase* self, const SlotRef& member, double value) {
    Member_Set(self, member, Local(value));
}
void SetBool(QBObjectBase* self, const SlotRef& member, bool value) {
    Local v;
    Member_Set(self, member, SetBool(v, value));
}
void SetInt64(QBObjectBase* self, const SlotRef& member, int64_t value) {
    Local v;
    Value_SetInt64(&v.v, value);
    Member_Set(self, member, v);
}

}  // namespace

// Pre-Create: the presets and their defaults, in their order.
RValue* qvl_Object_o_rm_init_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_init_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    SetBool(me, mv::auto_save, false);
    SetReal(me, mv::zone_id, -1);
    SetReal(me, mv::area_id, -1);
    SetReal(me, mv::area_song, 6);
    SetReal(me, mv::area_noise, 5);
    SetReal(me, mv::area_darkness, 22.5);
    SetReal(me, mv::area_bloom, 33);
    SetReal(me, mv::area_blur, 13);
    SetReal(me, mv::area_darken, 0);
    SetReal(me, mv::area_saturation, 0.5);
    SetReal(me, mv::area_threshold, 0.04);
    SetReal(me, mv::area_range, 0.12);
    SetReal(me, mv::area_depth, 1);
    Member_Set(me, mv::area_footstep_snd, Local("gravel"));
    SetReal(me, mv::first_camera, -1);
    SetReal(me, mv::map_cell_x, 0);
    SetReal(me, mv::map_cell_y, 0);
    SetBool(me, mv::map_lock_position, false);
    SetBool(me, mv::tl_autotile, true);
    SetReal(me, mv::tl_main, 7);
    SetReal(me, mv::tl_fg_decor, -4);
    SetReal(me, mv::tl_bg_decor, -4);
    SetReal(me, mv::tl_main_alt_rate, 0.2);
    SetReal(me, mv::tl_decor_bg_preset, 0);
    SetReal(me, mv::tl_decor_fg_preset, 1);
    SetInt64(me, mv::tl_colormap_base, 0);
    SetInt64(me, mv::tl_colormap_index, 0);
    SetBool(me, mv::room_is_menu, false);
    SetReal(me, mv::song_speed, 1);
    SetReal(me, mv::song_effect, -4);
    SetInt64(me, mv::LUT_index, 0);
    SetReal(me, mv::LUT_mix, 1);
    return result;
}

namespace {

// The real of a member of the set-up instance.
double Preset(QBObjectBase* self, const SlotRef& member) {
    Local v;
    Member_Get(self, member, v);
    return v.Real();
}

// Steps 1-5: the zone (only with both a zone and an area), the music with its pitch and
// effect, and the ambience.
void ZoneAndSound(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local v, w, channel;
    f.line(1);
    if (Preset(me, mv::zone_id) > -1 + 1e-5 && Preset(me, mv::area_id) > -1 + 1e-5)
        Script(f, qvl_Script_room_set_zone, nullptr, *Member_Get(me, mv::zone_id, v),
               *Member_Get(me, mv::area_id, w));
    f.line(2);
    // A song that is no number (a preset read from a variable nothing set) would stop the
    // music; the playing song goes on instead.
    Member_Get(me, mv::area_song, v);
    const uint32_t songKind = Value_Kind(&v.v);
    if (songKind == VALUE_NUMBER || songKind == VALUE_INT32 || songKind == VALUE_INT64)
        Script(f, qvl_Script_song_play, nullptr, v);
    else
        Script(f, qvl_Script_log_write, nullptr, "Room song is no number; the playing song goes on:", v);
    f.line(3);
    Member_Get(me, mv::song_speed, v);
    if (!Value_EqualsInt(&v.v, 1)) {
        Script(f, qvl_Script_song_get_current_channel, &channel.v);
        Script(f, qvl_Script_audio_set_pitch, nullptr, channel, v, false);
    }
    f.line(4);
    Script(f, qvl_Script_song_get_current_channel, &channel.v);
    Member_Get(me, mv::song_effect, v);
    if (!Value_EqualsInt(&v.v, -4))
        Script(f, qvl_Script_audio_set_effect, nullptr, channel, v);
    else
        Script(f, qvl_Script_audio_reset_effect, nullptr, channel);
    f.line(5);
    Script(f, qvl_Script_noise_play, nullptr, *Member_Get(me, mv::area_noise, v));
}

// Step 6: a surface other than gravel is every floor's footstep word.
void Footsteps(CompiledFrame& f) {
    Local word, floors(static_cast<double>(game_asset::object_parent_Floor));
    f.line(6);
    Member_Get(f.self, mv::area_footstep_snd, word);
    if (Value_Kind(&word.v) == VALUE_STRING && std::string(word.v.str->text) == "gravel") return;
    for (WithScope w(f, floors); w.Next();) Member_Set(f.self, mv::FOOTSTEP_SOUND, word);
}

// Step 7: the darkness and post-process globals, the percentages divided by 100.
void RoomGlobals(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local v;
    f.line(7);
    Global_Set(gv::ROOM_DARK, Local(Preset(me, mv::area_darkness) / 100));
    Global_Set(gv::ROOM_DARK_ITERS, *Member_Get(me, mv::area_depth, v));
    Global_Set(gv::ROOM_BLOOM, Local(Preset(me, mv::area_bloom) / 100));
    Global_Set(gv::ROOM_BLUR, Local(Preset(me, mv::area_blur) / 100));
    Global_Set(gv::ROOM_DARKEN, Local(Preset(me, mv::area_darken) / 100));
    Global_Set(gv::ROOM_SATURATION, *Member_Get(me, mv::area_saturation, v));
    Global_Set(gv::ROOM_THRESHOLD, *Member_Get(me, mv::area_threshold, v));
    Global_Set(gv::ROOM_RANGE, *Member_Get(me, mv::area_range, v));
}

// Steps 8-10: the menu flag, the autotile set-up (stored even in a room that is not
// autotiled) and, when autotiled, the tile work a frame after the room's start events.
void Autotile(CompiledFrame& f) {
    Local v;
    f.line(8);
    Member_Get(f.self, mv::room_is_menu, v);
    Target_Set(static_cast<int32_t>(obj::o_Controller_main), mv::ROOM_IS_MENU, v);
    f.line(9);
    Script(f, qvl_Script_autotile_set_active, nullptr, *Member_Get(f.self, mv::tl_autotile, v));
    Script(f, qvl_Script_autotile_set_tilemap, nullptr, 0.0, *Member_Get(f.self, mv::tl_main, v));
    Script(f, qvl_Script_autotile_set_tilemap, nullptr, 1.0, *Member_Get(f.self, mv::tl_fg_decor, v));
    Script(f, qvl_Script_autotile_set_tilemap, nullptr, 2.0, *Member_Get(f.self, mv::tl_bg_decor, v));
    Script(f, qvl_Script_autotile_set_tilemap, nullptr, 4.0, 9.0);
    Script(f, qvl_Script_autotile_set_deco_list_from_preset, nullptr, 0.0,
           *Member_Get(f.self, mv::tl_decor_bg_preset, v));
    Script(f, qvl_Script_autotile_set_deco_list_from_preset, nullptr, 1.0,
           *Member_Get(f.self, mv::tl_decor_fg_preset, v));
    Script(f, qvl_Script_autotile_set_tilemap_alt_grid_rate, nullptr, 0.0,
           *Member_Get(f.self, mv::tl_main_alt_rate, v));
    Script(f, qvl_Script_autotile_room_set_alt_grid, nullptr, *Member_Get(f.self, mv::tl_main_alt_rate, v));
    f.line(10);
    if (Value_AsBool(Member_Get(f.self, mv::tl_autotile, v))) {
        Local work, data;
        MakeMethod(&work.v, qvl_Script_anon_qvl_Object_o_rm_init_Other_4_15164_qvl_Object_o_rm_init_Other_4,
                   f.self);
        NewArray(f, &data.v, work);
        Script(f, qvl_Script_event_set_alarm, nullptr, 0.0, 1.0, data);
    }
}

bool ShadersOn() {
    Local settings, visual, shaders, enable;
    Global_Get(gv::Settings, settings);
    if (QBObjectBase* s = Struct_Of(settings.v)) Member_Get(s, mv::VISUAL, visual);
    if (QBObjectBase* s = Struct_Of(visual.v)) Member_Get(s, mv::SHADERS, shaders);
    if (QBObjectBase* s = Struct_Of(shaders.v)) Member_Get(s, mv::enable, enable);
    return !IsUndefined(enable.v) && enable.Truthy();
}

// Step 11, with the post-process shaders on: the overlay (made once), its colour grading, the
// tile colour map of every autotile layer, the grass colours and the grass particle rebuilt in
// those colours.
void PostProcess(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const int32_t overlay = game_asset::object_o_PostProcess_Overlay;
    const int32_t main = static_cast<int32_t>(obj::o_Controller_main);
    Local v, index, state, layers, ids, count, particles, grass;
    f.line(11);
    if (!ShadersOn()) return;
    Script(f, qvl_Script_instance_create_unique, nullptr, 0.0, 0.0, static_cast<double>(overlay), -900.0);
    Script(f, qvl_Script_shaders_lut_set_index, nullptr, *Member_Get(me, mv::LUT_index, v));
    Script(f, qvl_Script_shaders_lut_set_mix, nullptr, *Member_Get(me, mv::LUT_mix, v));
    Target_Set(overlay, mv::tile_cmap_base, *Member_Get(me, mv::tl_colormap_base, v));
    Member_Get(me, mv::tl_colormap_index, index);
    if (Value_Kind(&index.v) == VALUE_ARRAY) {
        Target_Set(overlay, mv::tile_cmap_index, index);
    } else {
        Target_Get(main, mv::room_autotile, state);
        Member_Get(Struct_Of(state.v), mv::layers, layers);
        Member_Get(Struct_Of(layers.v), mv::layer_id, ids);
        Builtin(f, bi::array_length, &count.v, ids);
        Builtin(f, bi::array_create, &v.v, count, index);
        Target_Set(overlay, mv::tile_cmap_index, v);
    }
    Script(f, qvl_Script_room_set_grass_particle_color, nullptr, index);
    Target_Get(main, mv::particles_list, particles);
    Script(f, qvl_Script_particles_setup, &grass.v, 13.0);
    Builtin(f, bi::ds_list_set, nullptr, particles, 13.0, grass);
}

// Steps 12 and 13: the world-map cell and its lock, and the autosave when the room asks.
void MapAndAutosave(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local v, w;
    f.line(12);
    Script(f, qvl_Script_room_set_map_position, nullptr, *Member_Get(me, mv::map_cell_x, v),
           *Member_Get(me, mv::map_cell_y, w));
    Script(f, qvl_Script_room_set_map_position_locked, nullptr, *Member_Get(me, mv::map_lock_position, v));
    f.line(13);
    if (Value_AsBool(Member_Get(me, mv::auto_save, v)))
        Builtin(f, bi::instance_create_depth, nullptr, 0.0, 0.0, -1000.0,
                static_cast<double>(game_asset::object_o_sp_autosave));
}

// One summary line: the label padded with blanks to 12 characters, then the value.
template <size_t N>
void LogLabel(CompiledFrame& f, const char (&label)[N], const RValue& value) {
    Local padded;
    Script(f, qvl_Script___ezConsole_dep_string_pad, &padded.v, label, 12.0);
    Script(f, qvl_Script_log_write, nullptr, padded, value);
}

// Step 15: the room's summary in the game log.
void Summary(CompiledFrame& f) {
    Local room, name, v, track, sound;
    f.line(15);
    Script(f, qvl_Script_log_write, nullptr, "*** ROOM INITIALIZATION ***");
    BuiltinGlobal_Get(mv::room, room.v);
    Builtin(f, bi::room_get_name, &name.v, room);
    LogLabel(f, "Room name:", name);
    LogLabel(f, "Darkness:", *Global_Get(gv::ROOM_DARK, v));
    LogLabel(f, "Bloom:", *Global_Get(gv::ROOM_BLOOM, v));
    LogLabel(f, "Depth:", *Global_Get(gv::ROOM_DARK_ITERS, v));
    Builtin(f, bi::audio_get_name, &sound.v, *Global_Get(gv::ROOM_MUSIC, track));
    LogLabel(f, "Music:", sound);
    Builtin(f, bi::audio_get_name, &sound.v, *Global_Get(gv::ROOM_NOISE, track));
    LogLabel(f, "Noise:", sound);
    Script(f, qvl_Script_log_write, nullptr, "*** *** ***");
}

}  // namespace

// Room Start: the room's set-up from the presets, in its fixed order; the first camera zone
// waits for the first step, when the zones have run their Create.
RValue* qvl_Object_o_rm_init_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_init_Other_4", self, other, result, argc, args, 0);
    ZoneAndSound(f);
    Footsteps(f);
    RoomGlobals(f);
    Autotile(f);
    PostProcess(f);
    MapAndAutosave(f);
    f.line(14);
    MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
    Summary(f);
    return result;
}

// The deferred tile work: user event 1 of the main controller.
RValue* qvl_Script_anon_qvl_Object_o_rm_init_Other_4_15164_qvl_Object_o_rm_init_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_anon_qvl_Object_o_rm_init_Other_4_15164_qvl_Object_o_rm_init_Other_4", self,
                    other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_event_user_exec, nullptr, obj::o_Controller_main, 1.0);
    return result;
}

// Alarm 0 (the room's first step): every zone numbered first_camera is applied to the
// camera controller (limits at once, then its targets; the last one wins), and the set-up
// object goes.
RValue* qvl_Object_o_rm_init_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_init_Alarm_0", self, other, result, argc, args, 0);
    Local first, undefined;
    f.line(1);
    Member_Get(f.self, mv::first_camera, first);
    if (!Value_EqualsInt(&first.v, -1)) CameraZone_Apply(f, first);
    f.line(2);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
