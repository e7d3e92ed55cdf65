// o_GUI_HUD's user event 0, the minimap: a window of 5 x 3 world-map cells centred on the
// player's cell, cut out of the world map picture (4 x 4 pixels a cell) into the 20 x 12
// surface minimap_surf, each discovered cell faded by its place in the window
// (minimap_alpha), every other cell left transparent. The HUD's Draw GUI End shows the
// surface.
#include <algorithm>

#include "game_assets.h"
#include "objects/o_GUI_HUD.h"
#include "world_map.h"

namespace {

using hud::Same;

constexpr double kCellPixels = 4;
// The player's state while a scene carries it: the window stays where it was.
constexpr int32_t kCarried = 8;

// out := a new [x, y] with the values of the array pair (Map_position's own array stays
// apart from the HUD's).
void CopyPair(CompiledFrame& f, RValue& pair, Local& out) {
    Local x, y;
    Element_Get(pair, 0, x);
    Element_Get(pair, 1, y);
    NewArray(f, &out.v, x, y);
}

// Step 3: the window follows the player while it is in the room and not carried by a scene;
// with the map position locked, the room's own cell stands for the player's. Before the
// first such run the window starts on the room's cell.
void Centre(CompiledFrame& f, QBObjectBase* p) {
    Local pos, room, lock, inside, found, cell, id, set;
    Builtin(f, bi::instance_find, &found.v, hud::kPlayer, 0.0);
    Global_Get(gv::Map_position, room);
    Member_Get(f.self, mv::id, id);
    Builtin(f, bi::variable_instance_exists, &set.v, id, Local("minimap_pos"));
    if (!set.Truthy()) {
        CopyPair(f, room.v, pos);
        Member_Set(f.self, mv::minimap_pos, pos);
    }
    Script(f, qvl_Script_in_room_view, &inside.v, found);
    if (Same(MemberReal(p, mv::state), kCarried) || !inside.Truthy()) return;
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::map_lock_position, lock);
    if (lock.Truthy()) {
        CopyPair(f, room.v, cell);
    } else {
        Script(f, qvl_Script_player_get_postion_in_map, &cell.v, found);
    }
    Member_Set(f.self, mv::minimap_pos, cell);
}

// Steps 4 to 7: the 15 cells drawn into the surface, the window's centre cell in the middle.
void Draw(CompiledFrame& f, const RValue& surface) {
    const double sheet = static_cast<double>(game_asset::sprite_spr_world_map);
    Local pos, px, py, w, h, map, fade, alpha;
    Member_Get(f.self, mv::minimap_pos, pos);
    Element_Get(pos.v, 0, px);
    Element_Get(pos.v, 1, py);
    Builtin(f, bi::sprite_get_width, &w.v, sheet);
    Builtin(f, bi::sprite_get_height, &h.v, sheet);
    const double u = std::clamp(kCellPixels * px.Real(), 0.0, w.Real());
    const double v = std::clamp(kCellPixels * py.Real(), 0.0, h.Real());
    f.line(5);
    Local target;
    Builtin(f, bi::surface_set_target, &target.v, surface);
    if (!target.Truthy()) return;  // a surface without its texture (no device) takes no drawing
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Global_Get(gv::Map, map);
    Member_Get(f.self, mv::minimap_alpha, fade);
    f.line(6);
    for (int32_t i = -2; i <= 2; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            const double cx = px.Real() + i, cy = py.Real() + j;
            if (!(cx > -1 && cy > -1)) continue;
            // An undiscovered cell would be drawn at alpha 0 over the cleared surface, which
            // leaves it as it is: it is not drawn at all.
            const RValue* cell = WorldMapCell(map.v, cx, cy);
            if (cell == nullptr || Value_AsReal(cell) < 0) continue;
            Builtin(f, bi::ds_grid_get, &alpha.v, fade, i + 2.0, j + 1.0);
            Builtin(f, bi::draw_set_alpha, nullptr, alpha);
            Builtin(f, bi::draw_sprite_part, nullptr, sheet, 0.0, u + kCellPixels * i, v + kCellPixels * j,
                    kCellPixels, kCellPixels, 8.0 + kCellPixels * i, 4.0 + kCellPixels * j);
        }
    }
    f.line(7);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::surface_reset_target, nullptr);
}

}  // namespace

RValue* qvl_Object_o_GUI_HUD_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_HUD_Other_10", self, other, result, argc, args, 0);
    Local surface, exists, size, columns, rows;
    f.line(1);
    Member_Get(f.self, mv::minimap_surf, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Member_Get(f.self, mv::minimap_size, size);
        Element_Get(size.v, 0, columns);
        Element_Get(size.v, 1, rows);
        Builtin(f, bi::surface_create, &surface.v, columns.Real() * kCellPixels, rows.Real() * kCellPixels);
        Member_Set(f.self, mv::minimap_surf, surface);
        // The new surface is filled by the run below; a device that could not make one gets
        // one try a run, never a loop of them.
        Builtin(f, bi::surface_exists, &exists.v, surface);
        if (!exists.Truthy()) return result;
    }
    f.line(2);
    QBObjectBase* p = hud::Player(f);
    if (p == nullptr) return result;
    f.line(3);
    Centre(f, p);
    f.line(4);
    Draw(f, surface);
    return result;
}
