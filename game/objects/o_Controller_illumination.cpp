// o_Controller_illumination: the darkness of every room and the play-time clock. The main
// controller creates it once and it is carried from room to room.
//
// It keeps an off-screen surface the camera's size (never below the game's 384 x 216 picture
// once its alarm has run). Every step the surface is cleared to a darkness colour that
// follows dark_act, a soft glow is drawn round the player and pulsing light circles are
// added for the lights of the room; the Draw GUI pass multiplies the finished picture by the
// surface, so white leaves it unchanged. dark_act eases toward ROOM_DARK by a tenth of the
// gap a step and snaps within 0.01; a room start takes ROOM_DARK at once.
//
// After the darkness the Step counts play time: one second of play is room_speed / TIMESPD
// frames of a room that counts play time; each adds one to TIME_PLAYED, counts down the
// active player's status time and the four stat boosts of flags_temporal, and ends a boost
// whose time ran out (the player's stats recomputed through user event 0, and the boost-end
// sound).
//
// A volumetric light shaft that keeps no corners or colour (the arrays its Create sets) gives
// no light rather than stopping the game.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "game_assets.h"
#include "light_shaft.h"
#include "objects.h"
#include "qvl.h"

namespace {

// The light colour (white) and the dark tint (red 7, green 7, blue 30) of dark_colors.
constexpr double kLight = 16777215;
constexpr double kTint = 1967879;
constexpr double kBlack = 0;
constexpr double kWhite = 16777215;
// The game's picture, which is also the GUI layer's size.
constexpr double kBaseWidth = 384;
constexpr double kBaseHeight = 216;
// Surface formats: four 16-bit float channels, and the default four 8-bit channels.
constexpr double kFormatFloat16 = 14;
constexpr double kFormatDefault = 6;
// Blend modes and factors of the runner.
constexpr double kBlendNormal = 0;
constexpr double kBlendAdd = 1;
constexpr double kFactorZero = 1;
constexpr double kFactorSourceColour = 3;
// The radius of the player's glow.
constexpr double kGlowRadius = 253.44;
// Boost slots of flags_temporal: amounts of STR, DEF, CON, LCK, then their seconds left.
constexpr int32_t kBoostAmount = 10;
constexpr int32_t kBoostTime = 14;
constexpr int32_t kBoostCount = 4;
// The sound of a boost running out, its gain factor and pitch.
constexpr double kBoostEndSound = 47;
constexpr double kBoostEndGain = 0.95;
constexpr double kBoostEndPitch = 0.85;

double Real(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Real();
}
void SetReal(QBObjectBase* object, const SlotRef& var, double value) {
    Member_Set(object, var, Local(value));
}
bool Exists(CompiledFrame& f, double object) {
    Local exists;
    Builtin(f, bi::instance_exists, &exists.v, object);
    return exists.Truthy();
}
bool SurfaceExists(CompiledFrame& f) {
    Local surf, exists;
    Member_Get(f.self, mv::surf, surf);
    Builtin(f, bi::surface_exists, &exists.v, surf);
    return exists.Truthy();
}
double MergeColour(CompiledFrame& f, double a, double b, double amount) {
    Local out;
    Builtin(f, bi::merge_colour, &out.v, a, b, amount);
    return out.Real();
}
// A filled circle at the draw alpha in force, its centre colour fading to black at the rim
// (added onto the surface, so it brightens most at its centre).
void Light(CompiledFrame& f, double x, double y, double radius, double colour) {
    Builtin(f, bi::draw_circle_colour, nullptr, x, y, radius, colour, kBlack, false);
}
void Alpha(CompiledFrame& f, double alpha) { Builtin(f, bi::draw_set_alpha, nullptr, alpha); }

// Whether the instance has every one of its light variables. The light-emitting objects set
// them in their own events; an instance whose object does not (its events not built yet)
// gives no light instead of stopping the game with an unset variable.
bool HasLight(QBObjectBase* object, std::initializer_list<const SlotRef*> vars) {
    for (const SlotRef* var : vars) {
        Local v;
        if (!Object_GetVar(object, var->id, ARRAY_NO_INDEX, &v.v) || IsUndefined(v.v)) return false;
    }
    return true;
}

// The player and the non-player characters that stand for one: two pulsing white circles.
void PlayerLight(CompiledFrame& f, double radius, double pulse) {
    const double x = Real(f.self, mv::x), y = Real(f.self, mv::y);
    Alpha(f, 0.5);
    Light(f, x, y, radius + std::fabs(24 * pulse), kWhite);
    Light(f, x, y, 0.72 * radius + std::fabs(24 * pulse), kWhite);
}

// A light shaft's band in the darkness: the shaft widened by half of a (about 4 pixels) at its
// top corners and by a at its bottom ones, a breathing with the shaft; its alpha is carried by
// the vertices.
void ShaftLight(CompiledFrame& f) {
    double xs[4], ys[4];
    Local colours, colour;
    if (!ShaftCorners(f.self, xs, ys) || !HasLight(f.self, {&mv::alpha_offset, &mv::color})) return;
    Member_Get(f.self, mv::color, colours);
    if (Value_Kind(&colours.v) != VALUE_ARRAY || colours.v.arr->length < 1) return;
    Element_Get(colours, 0, colour);
    const double a = 8 + 4 * Real(f.self, mv::alpha_offset);
    const double dx[4] = {-a / 2, a / 2, -a, a};
    Local corners[4];
    for (int32_t i = 0; i < 4; ++i) NewArray(f, &corners[i].v, xs[i] + dx[i], ys[i]);
    Script(f, qvl_Script_draw_vol_light, nullptr, corners[0], corners[1], corners[2], corners[3], colour, kBlack,
           2.0 / 3);
}

// The lights of every lit instance onto the surface, row by row of the light table; s is
// the pulse.
void DrawLights(CompiledFrame& f, double s) {
    const double pulse4 = std::fabs(4 * s), pulse8 = std::fabs(8 * s), pulse12 = std::fabs(12 * s);
    Local target;
    for (WithScope w(f, Local(obj::parent_Player)); w.Next();) {
        Local visible;
        if (!HasLight(f.self, {&mv::light_rad, &mv::light_rad_mult})) continue;
        if (Member_Get(f.self, mv::visible, visible), visible.Truthy())
            PlayerLight(f, Real(f.self, mv::light_rad) * Real(f.self, mv::light_rad_mult), s);
    }
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_parent_Lightpoint))); w.Next();) {
        if (!HasLight(f.self, {&mv::light_rad, &mv::light_x, &mv::light_y, &mv::light_col, &mv::light_col_draw}))
            continue;
        const double rad = Real(f.self, mv::light_rad), a = Real(f.self, mv::image_alpha);
        if (std::floor(rad) <= 0 || a <= 0) continue;
        double lx = Real(f.self, mv::light_x), ly = Real(f.self, mv::light_y);
        if (lx == -1) lx = Real(f.self, mv::x);
        if (ly == -1) ly = Real(f.self, mv::y);
        const double R = (rad + 12 * a * std::fabs(s)) * a;
        Alpha(f, a);
        Light(f, lx, ly, 0.66 * R, Real(f.self, mv::light_col));
        Alpha(f, 0.45 * a);
        Light(f, lx, ly, R, Real(f.self, mv::light_col_draw));
    }
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_parent_NPC))); w.Next();) {
        Local isPlayer;
        if (!HasLight(f.self, {&mv::r, &mv::is_player})) continue;
        const double r = Real(f.self, mv::r);
        if (Member_Get(f.self, mv::is_player, isPlayer), isPlayer.Truthy()) {
            PlayerLight(f, r, s);
            continue;
        }
        const double a = Real(f.self, mv::image_alpha);
        if (a <= 0 || r <= 0) continue;
        Alpha(f, a);
        Light(f, Real(f.self, mv::x), Real(f.self, mv::y), (r + pulse12) * a, kWhite);
    }
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_rm_light_volumetric))); w.Next();)
        ShaftLight(f);
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_vfx_explotion_fire_small))); w.Next();) {
        const double fade = 1 / (Real(f.self, mv::image_index) + 1);
        Alpha(f, fade);
        Light(f, Real(f.self, mv::x), Real(f.self, mv::y), (pulse4 + 80) * fade, 44287);
    }
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_Block_Barrier))); w.Next();) {
        if (!HasLight(f.self, {&mv::alpha_t})) continue;
        Local wave;
        Builtin(f, bi::dsin, &wave.v, Real(f.self, mv::alpha_t));
        Alpha(f, 0.33 + 0.16 * wave.Real() / 2);
        const double x = Real(f.self, mv::x), y = Real(f.self, mv::y);
        Builtin(f, bi::draw_ellipse_colour, nullptr, x - 8, y - 8, x + 24,
                y + (Real(f.self, mv::image_yscale) + 0.5) * 16, 255.0, kBlack, false);
    }
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_o_env_watertube_creature))); w.Next();) {
        Alpha(f, 0.6);
        const double x = Real(f.self, mv::x), y = Real(f.self, mv::y);
        Builtin(f, bi::draw_ellipse_colour, nullptr, x - 10 - pulse4, y - 24, x + 10 + pulse4, y + 24, 8421504.0,
                kBlack, false);
    }
    for (WithScope w(f, Local(static_cast<double>(game_asset::object_parent_Enemy))); w.Next();) {
        if (!HasLight(f.self, {&mv::ENEMY_ID})) continue;
        const double x = Real(f.self, mv::x), y = Real(f.self, mv::y);
        const bool greenGlow = Real(f.self, mv::ENEMY_ID) == 5;
        if (!HasLight(f.self, greenGlow ? std::initializer_list<const SlotRef*>{&mv::state, &mv::light_mult}
                                      : std::initializer_list<const SlotRef*>{&mv::LIGHT_XOFF, &mv::LIGHT_YOFF}))
            continue;
        Alpha(f, 0.33);
        if (greenGlow) {
            Light(f, x, y, pulse8 + 32, 65280);
            if (Real(f.self, mv::state) != 24)
                Light(f, x, y - 32, (pulse4 + 48) * Real(f.self, mv::light_mult), 32768);
            continue;
        }
        Light(f, x + Real(f.self, mv::LIGHT_XOFF), y + Real(f.self, mv::LIGHT_YOFF),
              std::fabs(Real(f.self, mv::sprite_width) / 2) + 32 + pulse8, kWhite);
    }
}

// The darkness surface of this step: cleared to the darkness colour of act, the player's
// glow, then the lights added.
void DrawDarkness(CompiledFrame& f, double act) {
    Local tintLocal, surf, camera;
    f.line(2);
    double tint = kTint;
    if (act >= 1) {
        Builtin(f, bi::make_colour_rgb, &tintLocal.v, 3.0, 3.0, 12.0);
        tint = tintLocal.Real();
    }
    f.line(3);
    const double glow = MergeColour(f, kLight, tint, act);
    f.line(5);
    Local targetSet;
    Builtin(f, bi::surface_set_target, &targetSet.v, *Member_Get(f.self, mv::surf, surf));
    if (!targetSet.Truthy()) return;  // a surface without its texture (no device) takes no drawing
    Alpha(f, 1);
    Variable_GetBuiltin(nullptr, mv::view_camera.id, 0, &camera.v);
    Builtin(f, bi::camera_apply, nullptr, camera);
    f.line(6);
    const double base = act > 0.5 ? kBlack : MergeColour(f, kLight, tint, act * 2);
    f.line(7);
    Builtin(f, bi::draw_clear, nullptr, base);
    f.line(8);
    if (Exists(f, obj::parent_Player)) {
        Local player;
        Builtin(f, bi::instance_find, &player.v, obj::parent_Player, 0.0);
        QBObjectBase* p = Instance_Of(f, player);
        Builtin(f, bi::draw_circle_colour, nullptr, Real(p, mv::x), Real(p, mv::y), kGlowRadius, glow, base, false);
    }
    f.line(9);
    Builtin(f, bi::draw_set_circle_precision, nullptr, 12.0);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    f.line(10);
    const double radTime = Real(f.self, mv::rad_time) + 1;
    SetReal(f.self, mv::rad_time, radTime);
    Local s;
    Builtin(f, bi::dsin, &s.v, radTime / 2);
    f.line(11);
    DrawLights(f, s.Real());
    f.line(12);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    Alpha(f, 1);
    Builtin(f, bi::surface_reset_target, nullptr);
}

// dark_act closes a tenth of the gap to ROOM_DARK, and snaps to it within 0.01.
void EaseDarkness(CompiledFrame& f) {
    Local target, act, near, next;
    Global_Get(gv::ROOM_DARK, target);
    Member_Get(f.self, mv::dark_act, act);
    Script(f, qvl_Script_near, &near.v, act, target, 0.01);
    if (near.Truthy())
        Member_Set(f.self, mv::dark_act, target);
    else
        Member_Set(f.self, mv::dark_act, *Builtin(f, bi::lerp, &next.v, act, target, 0.1));
}

// Whether this room counts play time (a player exists and the room is not the first).
bool RoomCountsTime(CompiledFrame& f) {
    Local counts;
    Script(f, qvl_Script_room_get_can_add_time, &counts.v);
    return counts.Truthy();
}

// The active player's status: its time goes down by a second, or, once it is out, the first
// status display (o_vfx_status, the indicator the player's status script makes) is told to
// leave, when there is one; the status itself stays until that script clears it. A missing
// controller or record leaves nothing to count.
void CountStatus(CompiledFrame& f) {
    if (!Exists(f, obj::o_Controller_main)) return;
    Local list, id, record, status, time, statusTime("STATUS_TIME");
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, id);
    Builtin(f, bi::ds_list_find_value, &record.v, list, id);
    QBObjectBase* other = nullptr;
    if (QBObjectBase* r = Struct_Of(record)) {
        Local o;
        other = Struct_Of(*Member_Get(r, mv::OTHER, o));
    }
    if (other == nullptr) return;
    Member_Get(other, mv::STATUS, status);
    if (Value_EqualsInt(&status.v, 0)) return;
    Script(f, qvl_Script_game_get_player_other_stat, &time.v, id, statusTime);
    if (time.Real() > 0) {
        Local left;
        Member_Get(other, mv::STATUS_TIME, left);
        Member_Set(other, mv::STATUS_TIME, Sub(left, left, Local(1.0)));
        return;
    }
    const double display = game_asset::object_o_vfx_status;
    if (!Exists(f, display)) return;
    Local yes, first;
    Builtin(f, bi::instance_find, &first.v, display, 0.0);
    Member_Set(Instance_Of(f, first), mv::out, SetBool(yes, true));
}

// The four stat boosts: a running time goes down by a second; a boost whose time reached 0
// ends. Without a player every boost is cleared. A time of -1 never runs out.
void CountBoosts(CompiledFrame& f) {
    Local flags, amount, time;
    Global_Get(gv::flags_temporal, flags);
    if (Value_Kind(&flags.v) != VALUE_ARRAY || flags.v.arr->length < kBoostTime + kBoostCount) return;
    if (!Exists(f, obj::parent_Player)) {
        for (int32_t i = kBoostAmount; i < kBoostTime + kBoostCount; ++i) Element_Set(flags, i, Local(0.0));
        Global_Set(gv::flags_temporal, flags);
        return;
    }
    for (int32_t i = 0; i < kBoostCount; ++i) {
        Element_Get(flags, kBoostAmount + i, amount);
        Element_Get(flags, kBoostTime + i, time);
        if (time.Real() >= 1) {
            Element_Set(flags, kBoostTime + i, Local(time.Real() - 1));
            Global_Set(gv::flags_temporal, flags);
        } else if (amount.Real() > 0 && time.Real() == 0) {
            Element_Set(flags, kBoostAmount + i, Local(0.0));
            Global_Set(gv::flags_temporal, flags);
            Builtin(f, bi::event_user, nullptr, 0.0);
            Local playing;
            Builtin(f, bi::audio_is_playing, &playing.v, kBoostEndSound);
            if (!playing.Truthy())
                Script(f, qvl_Script_sfx_play, nullptr, kBoostEndSound, kBoostEndGain, kBoostEndPitch);
        }
    }
}

// One step of the play-time clock. A TIMESPD of 0 or less stops the clock (a second would
// never end), so nothing divides by it.
void CountPlayTime(CompiledFrame& f) {
    f.line(13);
    if (!RoomCountsTime(f)) return;
    Local speed, timeSpeed, played;
    BuiltinGlobal_Get(mv::room_speed, speed);
    Global_Get(gv::TIMESPD, timeSpeed);
    if (timeSpeed.Real() <= 0) return;
    f.line(14);
    const double counted = Real(f.self, mv::world_check_time) + 1;
    SetReal(f.self, mv::world_check_time, counted);
    f.line(15);
    if (counted < speed.Real() / timeSpeed.Real()) return;
    Global_Get(gv::TIME_PLAYED, played);
    Global_Set(gv::TIME_PLAYED, Add(played, played, Local(1.0)));
    SetReal(f.self, mv::world_check_time, 0);
    f.line(16);
    CountStatus(f);
    f.line(17);
    CountBoosts(f);
}

}  // namespace

// Create.
RValue* qvl_Object_o_Controller_illumination_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_illumination_Create_0", self, other, result, argc, args, 0);
    Local colours, supported;
    f.line(1);
    SetReal(f.self, mv::dark_act, 0);
    NewArray(f, &colours.v, kLight, kTint);
    Member_Set(f.self, mv::dark_colors, colours);
    SetReal(f.self, mv::rad_time, 0);
    SetReal(f.self, mv::world_check_time, 0);
    Builtin(f, bi::surface_format_is_supported, &supported.v, kFormatFloat16);
    Member_Set(f.self, mv::rgba16float_is_supported, supported);
    f.line(2);
    Builtin(f, bi::event_user, nullptr, 1.0);
    f.line(3);
    SetReal(f.self, mv::depth, -975);
    MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
    return result;
}

// User event 1: the darkness surface, the camera's size, cleared to the current darkness.
RValue* qvl_Object_o_Controller_illumination_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_illumination_Other_11", self, other, result, argc, args, 0);
    Local w, h, supported, surf;
    f.line(1);
    Script(f, qvl_Script_camera_get_width, &w.v);
    Script(f, qvl_Script_camera_get_height, &h.v);
    f.line(2);
    const double clear = MergeColour(f, kLight, kTint, Real(f.self, mv::dark_act));
    f.line(3);
    Member_Get(f.self, mv::rgba16float_is_supported, supported);
    const double format = supported.Truthy() ? kFormatFloat16 : kFormatDefault;
    f.line(4);
    Builtin(f, bi::surface_create, &surf.v, w, h, format);
    Member_Set(f.self, mv::surf, surf);
    // Without a graphics device no surface is made: nothing to clear, and the next step
    // tries again.
    Local target;
    Builtin(f, bi::surface_set_target, &target.v, surf);
    if (!target.Truthy()) return result;
    Builtin(f, bi::draw_clear, nullptr, clear);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// Alarm 0, every third step: the surface follows the camera's size, never below the game's
// picture.
RValue* qvl_Object_o_Controller_illumination_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_illumination_Alarm_0", self, other, result, argc, args, 0);
    f.line(1);
    if (Exists(f, obj::o_Controller_camera) && SurfaceExists(f)) {
        Local w, h, surf, sw, sh;
        Script(f, qvl_Script_camera_get_width, &w.v);
        Script(f, qvl_Script_camera_get_height, &h.v);
        const double width = std::max(w.Real(), kBaseWidth), height = std::max(h.Real(), kBaseHeight);
        Member_Get(f.self, mv::surf, surf);
        Builtin(f, bi::surface_get_width, &sw.v, surf);
        Builtin(f, bi::surface_get_height, &sh.v, surf);
        if (sh.Real() != height || sw.Real() != width)
            Builtin(f, bi::surface_resize, nullptr, surf, width, height);
    }
    f.line(2);
    MemberElement_Set(f.self, mv::alarm, 0, Local(3.0));
    return result;
}

// Step: the darkness surface and its lights (made again instead, after a loss), the easing
// of dark_act, then the play-time clock.
RValue* qvl_Object_o_Controller_illumination_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_illumination_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    const double act = Real(f.self, mv::dark_act);
    f.line(4);
    if (SurfaceExists(f))
        DrawDarkness(f, act);
    else
        Builtin(f, bi::event_user, nullptr, 1.0);
    EaseDarkness(f);
    CountPlayTime(f);
    return result;
}

// Room Start: the post-process overlay when shaders are on, the room's darkness at once,
// and no dialogue choice carried over.
RValue* qvl_Object_o_Controller_illumination_Other_4(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_illumination_Other_4", self, other, result, argc, args, 0);
    Local settings, visual, shaders, enable, dark, made;
    f.line(1);
    Global_Get(gv::Settings, settings);
    if (QBObjectBase* all = Struct_Of(settings))
        if (QBObjectBase* v = Struct_Of(*Member_Get(all, mv::VISUAL, visual)))
            if (QBObjectBase* s = Struct_Of(*Member_Get(v, mv::SHADERS, shaders))) Member_Get(s, mv::enable, enable);
    if (enable.Truthy())
        Script(f, qvl_Script_instance_create_unique, &made.v, 0.0, 0.0,
               static_cast<double>(game_asset::object_o_PostProcess_Overlay), -1000.0);
    f.line(2);
    Member_Set(f.self, mv::dark_act, *Global_Get(gv::ROOM_DARK, dark));
    f.line(3);
    Global_Set(gv::LAST_CHOICE, Local(-1.0));
    return result;
}

// User event 0: the player's stats recomputed while the HUD is up.
RValue* qvl_Object_o_Controller_illumination_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_illumination_Other_10", self, other, result, argc, args, 0);
    f.line(1);
    if (Exists(f, obj::o_GUI_HUD)) Script(f, qvl_Script_player_update_stats, nullptr);
    return result;
}

// Draw GUI: the picture multiplied by the darkness surface (nothing while there is no
// darkness). The surface holds the whole view at the camera's size, so it is stretched over
// the GUI layer: the darkness lines up with the view at every zoom.
RValue* qvl_Object_o_Controller_illumination_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_illumination_Draw_64", self, other, result, argc, args, 0);
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr);
    Alpha(f, 1);
    f.line(2);
    if (!SurfaceExists(f) || Real(f.self, mv::dark_act) <= 0) return result;
    Local surf;
    Builtin(f, bi::gpu_set_blendmode_ext, nullptr, kFactorZero, kFactorSourceColour);
    Builtin(f, bi::draw_surface_stretched, nullptr, *Member_Get(f.self, mv::surf, surf), 0.0, 0.0, kBaseWidth,
            kBaseHeight);
    Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    return result;
}

// Clean Up: the surface is freed.
RValue* qvl_Object_o_Controller_illumination_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Controller_illumination_CleanUp_0", self, other, result, argc, args, 0);
    f.line(1);
    if (!SurfaceExists(f)) return result;
    Local surf;
    Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, mv::surf, surf));
    return result;
}
