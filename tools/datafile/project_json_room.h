// The parts of a project room that describe the older room data: the format level, the
// view flags, the eight background slots, old-style tiles and the physics settings.
//
//   "format_level": 1 to 3 (default 2: layers; 3 adds the room's sequence list)
//   "second_view": bool, "clear_display": bool (default true)
//   "backgrounds": up to 8 of {visible, foreground, background, x, y, tile_x, tile_y,
//                  speed_x, speed_y, stretch}
//   "tiles":       [{x, y, background, source_x, source_y, width, height, depth, id,
//                    scale_x, scale_y, colour}]
//   "physics":     {enabled, gravity_x, gravity_y, pixels_to_metres}
//   "sequences":   [sequence index, ...] (format level 3 only)
#pragma once

#include <cstdint>
#include <vector>

#include "datafile/chunk_room.h"
#include "datafile/project_json_node.h"

namespace datafile {

struct ProjectRoomLegacy {
    int16_t formatLevel = 2;
    bool secondView = false;
    bool clearDisplay = true;
    // The slots and tiles as the room chunk holds them: the project names the same fields.
    std::vector<RoomBackground> backgrounds;
    std::vector<RoomTile> tiles;
    bool physicsEnabled = false;
    float gravityX = 0.0f, gravityY = 10.0f;
    float pixelsToMetres = 0.1f;
    std::vector<int32_t> sequences;  // the room's stored sequence list (format level 3)
};

// The keys of a room object these parts read.
inline constexpr const char* kProjectRoomLegacyKeys[] = {"format_level", "second_view", "clear_display",
                                                         "backgrounds",  "tiles",       "physics",
                                                         "sequences"};

// Reads those keys of the room object n (absent keys keep the defaults).
void ProjectRoom_ReadLegacy(const Node& n, ProjectRoomLegacy* out);

// The sprite elements of an asset layer ("sprites" of an "assets" layer):
//   [{"name", "sprite", "x", "y", "scale_x", "scale_y", "colour" (0xAABBGGRR number),
//     "image_speed", "speed_type", "image_index", "angle"}]
void ProjectRoom_ReadAssetSprites(const Node& n, std::vector<LayerSpriteDef>* out);
// The legacy tiles of an asset layer ("legacy_tiles"):
//   [{"x", "y", "sprite", "source_x", "source_y", "width", "height", "scale_x", "scale_y",
//     "colour"}]
void ProjectRoom_ReadAssetLegacyTiles(const Node& n, std::vector<LayerLegacyTileDef>* out);
// The particle-system elements of an asset layer ("particle_systems"):
//   [{"name", "particle_system" (asset index, required), "x", "y", "scale_x", "scale_y",
//     "colour", "angle"}]
void ProjectRoom_ReadAssetParticleSystems(const Node& n, std::vector<LayerParticleSystemDef>* out);

}  // namespace datafile
