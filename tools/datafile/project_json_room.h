// The parts of a project room that describe the older room data: the format level, the
// view flags, the eight background slots, old-style tiles and the physics settings.
//
//   "format_level": 1 to 3 (default 2: layers; 3 adds an empty sequence list)
//   "second_view": bool, "clear_display": bool (default true)
//   "backgrounds": up to 8 of {visible, foreground, background, x, y, tile_x, tile_y,
//                  speed_x, speed_y, stretch}
//   "tiles":       [{x, y, background, source_x, source_y, width, height, depth, id,
//                    scale_x, scale_y, colour}]
//   "physics":     {enabled, gravity_x, gravity_y, pixels_to_metres}
#pragma once

#include <cstdint>
#include <vector>

#include "datafile/project_json_node.h"

namespace datafile {

struct ProjectBackgroundSlot {
    bool visible = false, foreground = false;
    int32_t background = -1;
    int32_t x = 0, y = 0;
    bool tileX = true, tileY = true;
    int32_t speedX = 0, speedY = 0;
    bool stretch = false;
};

struct ProjectTile {
    int32_t x = 0, y = 0;
    int32_t background = 0;
    int32_t sourceX = 0, sourceY = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

struct ProjectRoomLegacy {
    int16_t formatLevel = 2;
    bool secondView = false;
    bool clearDisplay = true;
    std::vector<ProjectBackgroundSlot> backgrounds;
    std::vector<ProjectTile> tiles;
    bool physicsEnabled = false;
    float gravityX = 0.0f, gravityY = 10.0f;
    float pixelsToMetres = 0.1f;
};

// The keys of a room object these parts read.
inline constexpr const char* kProjectRoomLegacyKeys[] = {"format_level", "second_view", "clear_display",
                                                         "backgrounds",  "tiles",       "physics"};

// Reads those keys of the room object n (absent keys keep the defaults).
void ProjectRoom_ReadLegacy(const Node& n, ProjectRoomLegacy* out);

}  // namespace datafile
