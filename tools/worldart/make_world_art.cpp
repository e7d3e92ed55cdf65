// make_world_art: draws the game world's art into a folder at build time, so that no image is
// checked in: the player's animation strips, the sprite fonts, the key glyph sheets, the item
// and shield sheets, the tile sets, the colour-grading tables, the colour map and the world
// map, as PNG files that the game's project names as "generated:FILE".
//   make_world_art DIR
// Exit codes: 0 success, 1 a file could not be written, 2 wrong usage. Same bytes every run.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "worldart/canvas.h"
#include "worldart/glyphs.h"
#include "worldart/grading.h"
#include "worldart/icons.h"
#include "worldart/player_poses.h"
#include "worldart/tiles.h"

namespace {

using worldart::Canvas;
using worldart::Rgba;

struct ArtFile {
    std::string name;
    std::function<Canvas()> draw;
};

std::vector<ArtFile> AllArt() {
    std::vector<ArtFile> art;
    for (const worldart::PlayerAnimation& a : worldart::PlayerPoses_All())
        art.push_back({a.file, [poses = a.poses] { return worldart::Figure_Strip(poses); }});
    art.push_back({"mask_player.png", [] { return worldart::Icons_PlayerMask(10, 24); }});
    art.push_back({"mask_player_duck.png", [] { return worldart::Icons_PlayerMask(10, 14); }});
    // The sprite fonts: glyph strings in the order the main controller gives them.
    const uint32_t dark = Rgba(24, 20, 32);
    art.push_back({"font_hit.png", [=] {
                       return worldart::Glyphs_FontStrip("0123456789mis!", Rgba(255, 244, 230),
                                                         Rgba(120, 20, 30));
                   }});
    art.push_back({"font_hud.png",
                   [=] { return worldart::Glyphs_FontStrip("0123456789/x%", Rgba(240, 240, 240), dark); }});
    art.push_back({"font_classic.png",
                   [=] { return worldart::Glyphs_FontStrip("0123456789", Rgba(250, 220, 120), dark); }});
    art.push_back({"font_keys.png", [=] {
                       return worldart::Glyphs_FontStrip(
                           "\u2190\u2192\u2191\u2193\u2B66\u2B67\u2B69\u2B68+zxsi", Rgba(236, 232, 250),
                           dark);
                   }});
    art.push_back(
        {"font_lvl.png", [=] { return worldart::Glyphs_FontStrip("12345", Rgba(255, 210, 90), dark); }});
    art.push_back({"font_score.png",
                   [=] { return worldart::Glyphs_FontStrip("0123456789x", Rgba(170, 220, 255), dark); }});
    art.push_back({"keys.png", worldart::Glyphs_KeySheet});
    art.push_back({"keys_mini.png", worldart::Glyphs_KeySheetMini});
    art.push_back({"items.png", worldart::Icons_Items});
    art.push_back({"shields.png", worldart::Icons_Shields});
    art.push_back({"cursor.png", worldart::Icons_Cursor});
    // The screen frame of the menus, drawn stretched over the picture less 6 pixels a side:
    // made at that size so that its border keeps its width.
    art.push_back({"frame.png", [] { return worldart::Icons_Panel(372, 204, false); }});
    art.push_back({"panel_wide.png", [] { return worldart::Icons_Panel(128, 32, true); }});
    art.push_back({"bar_frame.png", [] { return worldart::Icons_Panel(16, 8, true); }});
    art.push_back({"blank.png", [] { return worldart::Icons_Blank(16, 16); }});
    // The square wipe's square: 15 frames from nothing to the full 16-pixel cell.
    art.push_back({"transition_square.png", [] { return worldart::Icons_GrowingSquare(16, 15); }});
    art.push_back({"textbox_frame.png", [] { return worldart::Icons_Panel(376, 48, false); }});
    art.push_back({"popup_band_end.png", [] { return worldart::Icons_BandEnd(16, 16); }});
    art.push_back({"itembox_frame.png", [] { return worldart::Icons_ItemBox(24); }});
    art.push_back({"lut.png", worldart::Grading_LookupTables});
    art.push_back({"colour_map.png", worldart::Grading_ColourMap});
    art.push_back({"world_map.png", worldart::Grading_WorldMap});
    art.push_back({"ts_main.png", [] { return worldart::Tiles_Autotile(worldart::TilePalette::Main); }});
    art.push_back(
        {"ts_main_alt.png", [] { return worldart::Tiles_Autotile(worldart::TilePalette::Alternate); }});
    art.push_back({"ts_bg.png", [] { return worldart::Tiles_Background(worldart::TilePalette::Main); }});
    art.push_back(
        {"ts_back.png", [] { return worldart::Tiles_Background(worldart::TilePalette::Alternate); }});
    art.push_back({"ts_decoration.png", worldart::Tiles_Decoration});
    art.push_back({"ts_spikes.png", worldart::Tiles_Spikes});
    art.push_back({"ts_mushrooms.png", worldart::Tiles_Mushrooms});
    return art;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_world_art DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const ArtFile& f : AllArt()) {
        const std::string path = (dir / f.name).string();
        if (!f.draw().WritePng(path)) {
            std::fprintf(stderr, "make_world_art: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
