// o_rm_init: the set-up object rooms place to describe themselves. Its presets (set in
// Pre-Create, overridden by the room's creation code) become the room's set-up at Room
// Start; one step later it applies the room's first camera zone and destroys itself.
//
// Not built yet, each left out where its step stands in Room Start: the zone and area (1),
// music, pitch, effect and ambience (2-5), footsteps (6), the darkness and post-process
// globals (7), the post-process overlay, colour grading and grass colours (11), the map
// position (12), the autosave (13) and the room's log summary (15).
#include "objects.h"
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

// Room Start: the menu flag of the main controller, the room's autotile set-up with its
// alternative-tile grid and, in an autotiled room, its deferred tile work; the first camera zone waits for the first step, when the zones have run their Create.
RValue* qvl_Object_o_rm_init_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_init_Other_4", self, other, result, argc, args, 0);
    Local v, w;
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
        // The tile work runs a frame after the room's own start events, not within them.
        Local work, data, undefined;
        MakeMethod(&work.v, qvl_Script_anon_qvl_Object_o_rm_init_Other_4_15164_qvl_Object_o_rm_init_Other_4, f.self);
        NewArray(f, &data.v, work);
        Script(f, qvl_Script_event_set_alarm, nullptr, 0.0, 1.0, data);
    }
    f.line(14);
    MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
    return result;
}

// The deferred tile work: user event 1 of the main controller.
RValue* qvl_Script_anon_qvl_Object_o_rm_init_Other_4_15164_qvl_Object_o_rm_init_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_anon_qvl_Object_o_rm_init_Other_4_15164_qvl_Object_o_rm_init_Other_4", self, other,
                    result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_event_user_exec, nullptr, obj::o_Controller_main, 1.0);
    return result;
}

// Alarm 0 (the room's first step): every zone numbered first_camera is applied to the
// camera controller (limits at once, then its targets; the last one wins), and the set-up
// object goes.
RValue* qvl_Object_o_rm_init_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_rm_init_Alarm_0", self, other, result, argc, args, 0);
    Local first, id, xs, ys, undefined, zones(obj::o_rm_camera_view);
    const int32_t camera = static_cast<int32_t>(obj::o_Controller_camera);
    f.line(1);
    Member_Get(f.self, mv::first_camera, first);
    if (!Value_EqualsInt(&first.v, -1)) {
        for (WithScope w(f, zones); w.Next();) {
            Member_Get(f.self, mv::camera_id, id);
            if (!Value_Equals(&id.v, &first.v)) continue;
            Member_Get(f.self, mv::x_limits, xs);
            Member_Get(f.self, mv::y_limits, ys);
            Target_Set(camera, mv::xborder, xs);
            Target_Set(camera, mv::yborder, ys);
            Target_Set(camera, mv::camera_setting_id, *Member_Get(f.self, mv::id, id));
            Script(f, qvl_Script_camera_set_borders, nullptr, xs, ys);
        }
    }
    f.line(2);
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
    return result;
}
