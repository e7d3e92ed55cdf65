// Encoder of a ROOM entry's layer list (format level 2 and later): a count and the offsets
// of layer records, each with its effect description and the block of its layer type
// (background, instance ids, asset lists, tilemap cells, or nothing for an effect layer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

// Layer type block of a background layer (type 1), ten words.
struct LayerBackgroundDef {
    bool visible = true, foreground = false;
    int32_t spriteIndex = -1;
    bool tileX = false, tileY = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF;  // low 24 bits blend, top byte alpha x 255
    float imageIndex = 0.0f, imageSpeed = 0.0f;
    int32_t speedType = 0;
};

// Layer type block of a tile layer (type 4).
struct LayerTilesDef {
    int32_t tileSet = -1;  // negative: no tilemap (width, height and cells are still written)
    uint32_t widthCells = 0, heightCells = 0;
    std::vector<uint32_t> cells;  // widthCells x heightCells, row after row
};

// One effect property: kind 0 number, 1 colour ("#AABBGGRR"), 2 sampler.
struct LayerEffectPropertyDef {
    int32_t kind = 0;
    std::optional<std::string> name;
    std::optional<std::string> value;
};

// Records of an asset layer (type 3).
struct LayerLegacyTileDef {  // 12 words
    int32_t x = 0, y = 0;
    int32_t spriteIndex = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    uint32_t unused1 = 0, unused2 = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};
struct LayerSpriteDef {  // 11 words
    std::optional<std::string> name;
    int32_t spriteIndex = 0;
    int32_t x = 0, y = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 1.0f;
    int32_t speedType = 0;
    float imageIndex = 0.0f;
    float angle = 0.0f;
};
struct LayerSequenceDef {  // 11 words
    std::optional<std::string> name;
    int32_t sequenceIndex = 0;
    int32_t x = 0, y = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float speedScale = 1.0f;
    uint32_t playback = 0;
    float headPosition = 0.0f;
    float angle = 0.0f;
};
struct LayerParticleSystemDef {  // 8 words
    std::optional<std::string> name;
    int32_t particleSystemIndex = 0;
    int32_t x = 0, y = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0.0f;
};
struct LayerAssetsDef {
    std::vector<LayerLegacyTileDef> legacyTiles;
    std::vector<LayerSpriteDef> sprites;
    std::vector<LayerSequenceDef> sequences;
    std::vector<LayerParticleSystemDef> particleSystems;
};

struct RoomLayerDef {
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t type = 2;  // 1 background, 2 instances, 3 assets, 4 tiles, 6 effect
    int32_t depth = 0;
    float x = 0.0f, y = 0.0f, speedX = 0.0f, speedY = 0.0f;
    bool visible = true;
    bool effectEnabled = false;
    std::optional<std::string> effectType;
    std::vector<LayerEffectPropertyDef> effectProperties;
    LayerBackgroundDef background;     // type 1
    std::vector<int32_t> instanceIds;  // type 2
    LayerTilesDef tiles;               // type 4
    LayerAssetsDef assets;             // type 3 (an empty list is written as offset 0)
};

// Writes the layer list at label `at` of c: the count, one offset per layer, then each layer
// record with its asset lists.
void RoomLayers_Write(ImageBuilder& builder, ChunkWriter& c, Label at,
                      const std::vector<RoomLayerDef>& layers);

}  // namespace datafile
