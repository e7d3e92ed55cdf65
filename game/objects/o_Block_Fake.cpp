// o_Block_Fake: a fake wall: a block painted into a layer of its own ("TILES_MAIN_FAKE") that
// breaks after three hits of the player's weapon, opening a passage. A wall with an event flag
// (ACT_ID, FLAG_ID) sets it when broken and is gone from every later build of its room.
#include <cmath>

#include "game_assets.h"
#include "objects/enemy_support.h"

using namespace enemy;

namespace {

constexpr double kActs = 12, kFlags = 256;  // the size of flags_events
constexpr double kSmokeDepth = -75;
constexpr double kCell = 16;

// A whole number from 0 to below the bound.
bool InRange(double v, double bound) { return v >= 0 && v < bound && std::floor(v) == v; }

// True when the wall's flag is set. A flag outside flags_events (a bad room preset) is
// refused with a log line and the wall is not remembered: FLAG_ID becomes -1, so neither this
// event nor the autotiler reads outside the table.
bool Remembered(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double flag = Real(me, mv::FLAG_ID), act = Real(me, mv::ACT_ID);
    if (Same(flag, -1)) return false;
    if (!InRange(act, kActs) || !InRange(flag, kFlags)) {
        Local text, a, b;
        Builtin(f, bi::string, &a.v, act);
        Builtin(f, bi::string, &b.v, flag);
        Add(text, Local("o_Block_Fake: no event flag ["), a);
        Add(text, text, Local("]["));
        Add(text, text, b);
        Add(text, text, Local("]; the wall is not remembered."));
        Script(f, qvl_Script_log_error, nullptr, text);
        SetReal(me, mv::FLAG_ID, -1);
        return false;
    }
    Local flags, row, value;
    Global_Get(gv::flags_events, flags);
    Element_Get(flags, static_cast<int32_t>(act), row);
    Element_Get(row, static_cast<int32_t>(flag), value);
    return !Value_EqualsInt(&value.v, -1);
}

void Smoke(CompiledFrame& f, double x, double y, double w, double h) {
    Local object, made;
    Builtin(f, bi::choose, &object.v, static_cast<double>(game_asset::object_o_vfx_smoke_00),
            static_cast<double>(game_asset::object_o_vfx_smoke_01));
    const double px = RandReal(f, x - 8, x + w + 8);
    const double py = RandReal(f, y - 8, y + h + 8);
    Script(f, qvl_Script_vfx_create, &made.v, px, py, object, false);
    QBObjectBase* p = Instance_Of(f, made);
    if (p == nullptr) return;
    SetReal(p, mv::depth, kSmokeDepth);
    const double scale = RandReal(f, 0.5, 1);
    SetReal(p, mv::image_xscale, scale);
    SetReal(p, mv::image_yscale, scale);
}

// A debris pair thrown out of the first open face (TOP, BOTTOM, RIGHT, LEFT). A wall with no
// open face has nowhere to throw them: it throws none.
void DebrisPair(CompiledFrame& f, double x, double y, double w, double h) {
    QBObjectBase* me = f.self;
    double px, py, hs, vs;
    if (Truthy(me, mv::TOP)) {
        px = RandReal(f, x - 8, x + w + 8), py = y, hs = RandReal(f, -0.5, 0.5), vs = RandReal(f, -2, -1);
    } else if (Truthy(me, mv::BOTTOM)) {
        px = RandReal(f, x - 8, x + w + 8), py = y + h, hs = RandReal(f, -0.5, 0.5), vs = RandReal(f, 1, 0.5);
    } else if (Truthy(me, mv::RIGHT)) {
        px = x + w, py = RandReal(f, y - 8, y + h + 8), hs = RandReal(f, 0, 1.5), vs = RandReal(f, -1, 1);
    } else if (Truthy(me, mv::LEFT)) {
        px = x, py = RandReal(f, y - 8, y + h + 8), hs = RandReal(f, -1.5, 0), vs = RandReal(f, -1, 1);
    } else {
        return;
    }
    Script(f, qvl_Script_vfx_create_debris, nullptr, px, py, hs, vs);
    Script(f, qvl_Script_vfx_create_debris_back, nullptr, px, py, hs * 1.16, vs, true);
}

// The broken wall's cells, one column and one row more than its own, emptied on the fake layer.
void ClearCells(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    Local layer, tilemap;
    Builtin(f, bi::layer_get_id, &layer.v, "TILES_MAIN_FAKE");
    Script(f, qvl_Script_layer_tilemap_get_id_fixed, &tilemap.v, layer);
    if (Same(tilemap.Real(), -1)) {
        Script(f, qvl_Script_log_warning, nullptr, "o_Block_Fake: the room has no TILES_MAIN_FAKE tiles to clear.");
        return;
    }
    const double cx0 = std::trunc(Real(me, mv::x) / kCell), cy0 = std::trunc(Real(me, mv::y) / kCell);
    const double columns = Real(me, mv::image_xscale) + 1, rows = Real(me, mv::image_yscale) + 1;
    for (double i = 0; Less(i, columns); ++i)
        for (double j = 0; Less(j, rows); ++j)
            Script(f, qvl_Script_autotile_room_set_tile, nullptr, tilemap, cx0 + i, cy0 + j, 0.0, true);
}

}  // namespace

// Pre-Create: the parent's presets, then the wall's; a room's creation code may override them.
RValue* qvl_Object_o_Block_Fake_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Fake_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Inherited(f);
    f.line(2);
    Local act;
    Value_SetInt64(&act.v, 10);
    Member_Set(me, mv::ACT_ID, act);
    SetReal(me, mv::FLAG_ID, -1);
    SetFlag(me, mv::TOP, false);
    SetFlag(me, mv::LEFT, false);
    SetFlag(me, mv::RIGHT, false);
    SetFlag(me, mv::BOTTOM, false);
    SetFlag(me, mv::can_be_hit_by_player, true);
    return result;
}

// Create: the block's own, three hits left; a wall broken before is gone at once.
RValue* qvl_Object_o_Block_Fake_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Fake_Create_0", self, other, result, argc, args, 0);
    f.line(1);
    Inherited(f);
    f.line(2);
    SetReal(f.self, mv::HP, 3);
    f.line(3);
    if (Remembered(f)) Script(f, qvl_Script_del, nullptr);
    return result;
}

// User event 0, a hit of the player's weapon: smoke, debris, a shake and a sound that grow
// with each hit; the third breaks the wall.
RValue* qvl_Object_o_Block_Fake_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_Block_Fake_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    const double hp = Real(me, mv::HP);
    if (!Greater(hp, 0)) return result;
    const double x = Real(me, mv::x), y = Real(me, mv::y);
    const double w = kCell * Real(me, mv::image_xscale), h = kCell * Real(me, mv::image_yscale);
    f.line(1);
    const double r = 3 / hp;
    f.line(2);
    const int32_t smoke = static_cast<int32_t>(std::trunc(3 * r));
    for (int32_t i = 0; i < smoke; ++i) Smoke(f, x, y, w, h);
    f.line(3);
    const int32_t debris = static_cast<int32_t>(std::trunc(4 * r));
    for (int32_t i = 0; i < debris; ++i) DebrisPair(f, x, y, w, h);
    f.line(4);
    Script(f, qvl_Script_camera_set_shake, nullptr, 2 * r);
    f.line(5);
    Script(f, qvl_Script_sfx_play, nullptr, static_cast<double>(game_asset::sound_snd_impact), 0.95,
           1 + RandReal(f, -0.05, 0.05));
    f.line(6);
    SetReal(me, mv::HP, hp - 1);
    if (Greater(hp - 1, 0)) return result;
    f.line(7);
    ClearCells(f);
    const double act = Real(me, mv::ACT_ID), flag = Real(me, mv::FLAG_ID);
    if (Greater(act, -1) && Greater(flag, -1) && InRange(act, kActs) && InRange(flag, kFlags))
        Script(f, qvl_Script_flag_set, nullptr, act, flag, 1.0);
    Script(f, qvl_Script_del, nullptr);
    return result;
}
