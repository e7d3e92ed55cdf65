// A tile set for tilemap tests: a 20 x 20 frame of 8 x 8 tiles with a one-pixel border
// around each, two columns. Image 0 is blank; every other image shows four 4 x 4 quadrants
// of distinct colours, so mirroring, flipping and turning can be told apart. The page
// holds the frame twice: whole at (0, 0), and cropped (its transparent outer ring cut) at
// (24, 0); the tile set uses one of the two entries.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "background/background.h"
#include "graphics_api/gr_texture.h"
#include "room/layer.h"
#include "sprite/texture_table.h"

namespace tilemap_test {

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kWhite = 0xFFFFFFFFu,
                   kYellow = 0xFF00FFFFu, kCyan = 0xFFFFFF00u, kMagenta = 0xFFFF00FFu, kGrey = 0xFF808080u;
// Quadrant colours (top-left, top-right, bottom-left, bottom-right) of images 1 to 3.
constexpr uint32_t kImages[4][4] = {{0, 0, 0, 0},
                                    {kRed, kGreen, kBlue, kWhite},
                                    {kYellow, kCyan, kMagenta, kGrey},
                                    {kGreen, kRed, kWhite, kBlue}};
constexpr int32_t kFrame = 20, kPageW = 48, kPageH = 24;

// The frame's pixel (fx, fy).
inline uint32_t FramePixel(int fx, int fy) {
    const int col = fx / 10, row = fy / 10, lx = fx % 10 - 1, ly = fy % 10 - 1;
    if (lx < 0 || lx >= 8 || ly < 0 || ly >= 8) return 0;
    return kImages[row * 2 + col][(ly >= 4 ? 2 : 0) + (lx >= 4 ? 1 : 0)];
}

class TileSetFixture {
public:
    // Registers the page texture and a tile set over the whole or the cropped entry.
    void Make(bool cropped) {
        std::vector<uint32_t> page(kPageW * kPageH, 0);
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) page[y * kPageW + x] = FramePixel(x, y);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) page[y * kPageW + 24 + x] = FramePixel(x + 1, y + 1);
        TextureInfo info;
        DeviceTexture* device = GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(page.data()),
                                                            page.size() * 4, kPageW, kPageH, &info);
        textureId = Texture_CreateFromDevice(device, kPageW, kPageH);
        const int16_t whole[11] = {0, 0, 20, 20, 0, 0, 20, 20, 20, 20, int16_t(textureId)};
        const int16_t crop[11] = {24, 0, 18, 18, 1, 1, 18, 18, 20, 20, int16_t(textureId)};
        std::memcpy(entry, cropped ? crop : whole, sizeof entry);
        auto set = std::make_unique<CBackground>();
        set->width = set->height = kFrame;
        set->pageEntry = entry;
        set->tileWidth = set->tileHeight = 8;
        set->borderX = set->borderY = 1;
        set->tileColumns = 2;
        set->framesPerTile = 1;
        set->tileCount = 3;
        set->tileIds = reinterpret_cast<const uint8_t*>(ids);
        Background_ResetTable();
        tileSet = Background_Add(std::move(set), "ts_test");
    }
    void Free() {
        VertexBuilder_Flush();
        Background_ResetTable();
        if (textureId >= 0) Texture_Free(textureId);
        textureId = -1;
    }
    // A tilemap element of w x h cells on this tile set.
    CLayerElement Map(int32_t w, int32_t h, std::vector<TileData> cells, float x = 0, float y = 0) const {
        CLayerElement e;
        e.kind = LAYER_ELEMENT_TILEMAP;
        e.tileSet = tileSet;
        e.width = w;
        e.height = h;
        e.x = x;
        e.y = y;
        e.cellStorage = std::move(cells);
        e.cells = e.cellStorage.data();
        return e;
    }

    int32_t textureId = -1;
    int32_t tileSet = -1;
    uint8_t entry[22] = {};
    int32_t ids[3] = {0, 1, 3};  // tile 1 shows image 1, tile 2 image 3
};

}  // namespace tilemap_test
