// Encoder of the room chunk (ROOM): a list of room entries with their backgrounds, views,
// placed instances, old-style tiles, physics settings and (format level 2 and later) layers
// and (format level 3 and later) the stored sequence list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/chunk_room_layers.h"
#include "datafile/image_builder.h"

namespace datafile {

struct RoomBackground {  // 10 words
    bool visible = false, foreground = false;
    int32_t backgroundIndex = -1;
    int32_t x = 0, y = 0;
    bool tileX = true, tileY = true;
    int32_t speedX = 0, speedY = 0;
    bool stretch = false;
};

struct RoomView {  // 14 words
    bool enabled = false;
    int32_t viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    int32_t borderX = 32, borderY = 32;
    int32_t speedX = -1, speedY = -1;
    int32_t followObject = -1;
};

struct RoomInstance {  // 12 words
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t instanceId = 0;
    int32_t creationCodeId = -1;
    float scaleX = 1.0f, scaleY = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0.0f;
    int32_t preCreateCodeId = -1;
};

struct RoomTile {  // 12 words
    int32_t x = 0, y = 0;
    int32_t backgroundIndex = 0;
    int32_t sourceX = 0, sourceY = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t tileId = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

// A room's layers are written by the layer-list encoder; the names below keep the room's
// fixtures readable.
using LayerBackground = LayerBackgroundDef;
using LayerTiles = LayerTilesDef;
using LayerEffectProperty = LayerEffectPropertyDef;
using RoomLayer = RoomLayerDef;

struct RoomEntry {
    std::optional<std::string> name;
    std::optional<std::string> caption;
    int32_t width = 640, height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t creationCodeId = -1;
    uint16_t flags = 0;       // bit 0 views enabled, bit 1 second view flag, bit 2 no clear
    int16_t formatLevel = 2;  // 2: layer list at +88; 3: sequence list at +92 too
    std::vector<RoomBackground> backgrounds;
    std::vector<RoomView> views;
    std::vector<RoomInstance> instances;
    std::vector<RoomTile> tiles;
    std::vector<int32_t> sequences;  // stored sequence indices (format level 3 and later)
    bool physicsEnabled = false;
    float gravityX = 0.0f, gravityY = 10.0f;
    float pixelsToMetres = 0.1f;
    std::vector<RoomLayer> layers;
};

// Append a ROOM chunk: count, one entry offset per room index (absent: 0), the entries and
// their lists.
ChunkWriter& Room_Encode(ImageBuilder& builder, const std::vector<std::optional<RoomEntry>>& rooms);

}  // namespace datafile
