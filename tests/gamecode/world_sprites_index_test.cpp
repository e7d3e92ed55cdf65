// The game's data file holds a sprite at every index the game's code names, with the frames
// it draws and the sizes its scripts measure, and the tile sets at their fixed indices in the
// autotiler's layout (seven tiles a row, the alternative tile 42 further). The numbers are
// written here from the game's own rules, not read from the project, so that the project and
// this check cannot share a mistake.
#include <set>
#include <string>
#include <vector>

#include "background/background.h"
#include "game_test_support.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace world_sprites_index_test {

namespace {

using gametest::GameTest;

class WorldSpritesIndexTest : public GameTest {};

// A sprite the game names by index: at least `frames` frames (exactly, for `exact`), and,
// where the game fixes it, its frame width and height (0: not fixed).
struct FixedSprite {
    int32_t index;
    int32_t frames;
    bool exact;
    int32_t width, height;
    const char* role;
};

constexpr FixedSprite kFixedSprites[] = {
    {0, 1, false, 0, 0, "banner backdrop"},
    {4, 1, false, 0, 0, "development build picture"},
    {5, 2, false, 0, 0, "experience fill, frame 1 the flash"},
    {9, 1, false, 0, 0, "panel fill"},
    {11, 1, false, 0, 0, "minimap frame"},
    {13, 3, true, 0, 0, "logo, three layers"},
    {14, 4, false, 0, 0, "player slide: a loop of frames 1 to 3"},
    {19, 1, false, 0, 0, "pickaxe attack fallback"},
    {21, 1, false, 0, 0, "sword attack fallback"},
    {26, 1, false, 0, 0, "particle"},
    {30, 1, false, 0, 0, "screen fill"},
    {33, 2, false, 0, 0, "item panel, frame 1 its overlay"},
    {39, 2, false, 0, 0, "stamina fill, frame 1 the flash"},
    {51, 12, false, 0, 0, "skill icons, one per skill"},
    {56, 1, false, 0, 0, "boss bar panel"},
    {58, 2, false, 0, 0, "player panel"},
    {62, 2, false, 0, 0, "health fill, frame 1 white"},
    {65, 1, false, 0, 0, "dagger attack fallback"},
    {68, 8, false, 0, 0, "lookup tables, the rooms name 5 to 7"},
    {71, 1, false, 0, 0, "text panel fill"},
    {72, 1, false, 0, 0, "boss buffer fill"},
    {76, 1, false, 0, 0, "glow"},
    {80, 1, false, 0, 0, "background"},
    {82, 1, false, 0, 0, "background"},
    {83, 1, false, 0, 0, "background"},
    {84, 1, false, 0, 0, "background"},
    {86, 1, false, 0, 0, "background"},
    {87, 1, false, 0, 0, "background"},
    {93, 1, false, 0, 0, "player mask"},
    {94, 1, false, 0, 0, "player ducking mask"},
    {101, 1, false, 0, 0, "chain link"},
    {102, 2, false, 32, 36, "small key glyphs: 4 x 4 cells of 8 x 9"},
    {103, 2, false, 64, 64, "key glyphs: 4 x 4 cells of 16 x 16"},
    {105, 1, false, 0, 0, "swatch"},
    {106, 4, false, 0, 0, "item slot"},
    {107, 1, false, 0, 64, "colour map: 64 rows"},
    {109, 1, false, 0, 0, "blank cursor and placeholder"},
    {112, 2, false, 0, 0, "skill icon"},
    {126, 14, true, 0, 0, "font UI_HIT \"0123456789mis!\""},
    {127, 13, true, 0, 0, "font UI_HUD \"0123456789/x%\""},
    {128, 10, true, 0, 0, "font UI_CLASSIC \"0123456789\""},
    {129, 1, false, 0, 0, "boss bar end cap"},
    {130, 13, true, 0, 0, "font UI_KEYS, eight arrows and \"+zxsi\""},
    {131, 5, true, 0, 0, "font UI_LVL \"12345\""},
    {132, 11, true, 0, 0, "font UI_SCORE \"0123456789x\""},
    {135, 1, false, 0, 0, "critical mark"},
    {137, 1, false, 48, 0, "shield sheet: three 16-pixel frames a row"},
    {141, 1, false, 0, 0, "cursor"},
    {143, 2, false, 0, 0, "artifact cell"},
    {144, 1, false, 0, 0, "ornament"},
    {145, 1, false, 0, 0, "screen frame"},
    {147, 2, false, 0, 0, "backdrop pattern"},
    {148, 3, false, 0, 0, "quest icons"},
    {149, 3, false, 0, 0, "quest sort"},
    {150, 2, false, 0, 0, "artifact selector"},
    {151, 1, false, 0, 0, "summary picture"},
    {152, 5, false, 0, 0, "menu pointers"},
    {153, 2, false, 0, 0, "artifact active mark"},
    {155, 24, false, 0, 0, "artifact icons, one per artifact"},
    {162, 4, false, 0, 0, "player landing and backdash: loop from frame 3"},
    {163, 1, false, 0, 0, "player state 11"},
    {165, 2, false, 0, 0, "player ducking"},
    {166, 10, false, 0, 0, "player falling: frames 2 to 9 loop"},
    {167, 6, false, 0, 0, "player state 14: frames 0 to 5"},
    {170, 6, false, 0, 0, "player state 19: frames 0 to 5"},
    {171, 2, false, 0, 0, "player idle"},
    {172, 9, false, 0, 0, "player rising: frames 2 to 8 loop"},
    {174, 6, false, 0, 0, "player walking: footsteps on frames 1 and 5"},
    {175, 1, false, 0, 0, "player states 17 and 30"},
    {176, 1, false, 0, 0, "player standing still"},
    {177, 2, false, 0, 0, "player turning"},
    {181, 1, false, 0, 0, "skill obtained"},
    {182, 1, false, 0, 0, "skill missing"},
    {184, 12, false, 0, 0, "stat icons"},
    {203, 2, false, 0, 0, "boss bar, frame 1 its border"},
    {210, 1, false, 0, 0, "background picture"},
    {214, 1, false, 0, 0, "water highlight"},
    {221, 1, false, 0, 0, "arrow"},
    {223, 1, false, 0, 0, "melee attack"},
    {227, 4, false, 0, 0, "bubble, frame 3 used"},
    {233, 1, false, 0, 0, "particle"},
    {236, 1, false, 0, 0, "particle"},
    {241, 1, false, 0, 0, "particle"},
    {242, 1, false, 0, 0, "dust motes"},
    {244, 1, false, 0, 0, "particle"},
    {250, 1, false, 0, 0, "particle"},
    {254, 2, false, 0, 0, "skill emblem, frame 1 drawn"},
    {256, 1, false, 0, 0, "panel frame"},
};

TEST_F(WorldSpritesIndexTest, EveryFixedSpriteHasItsFramesAndSize) {
    ASSERT_GE(Sprite_GetCount(), 258) << "sprites are dense up to 257";
    for (int32_t i = 0; i <= 257; ++i) EXPECT_TRUE(Sprite_Exists(i)) << "sprite " << i;
    for (const FixedSprite& f : kFixedSprites) {
        SCOPED_TRACE(std::to_string(f.index) + " " + f.role);
        const CSprite* s = Sprite_Get(f.index);
        ASSERT_NE(s, nullptr);
        if (f.exact) {
            EXPECT_EQ(s->frameCount, f.frames);
        } else {
            EXPECT_GE(s->frameCount, f.frames);
        }
        if (f.width != 0) {
            EXPECT_EQ(s->width, f.width);
        }
        if (f.height != 0) {
            EXPECT_EQ(s->height, f.height);
        }
        EXPECT_NE(std::string(Sprite_GetName(f.index)).rfind("__spr_reserved_", 0), 0u)
            << "still a placeholder";
    }
}

TEST_F(WorldSpritesIndexTest, SheetsAndMapsHoldTheirCells) {
    // The item sheet: item id at (16 (id mod 20), 16 (id div 20)), items 0 to 241.
    const CSprite* items = Sprite_Get(136);
    ASSERT_NE(items, nullptr);
    EXPECT_GE(items->width, 20 * 16);
    EXPECT_GE(items->height, (241 / 20 + 1) * 16);
    // The shield sheet: one 16-pixel row per shield.
    EXPECT_EQ(Sprite_Get(137)->height % 16, 0);
    // The world map: 4 x 4 pixel cells, not square, reaching the rooms' map cells (38, 32).
    const CSprite* map = Sprite_Get(146);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->width, map->height);
    EXPECT_EQ(map->width % 4, 0);
    EXPECT_EQ(map->height % 4, 0);
    EXPECT_GT(map->width / 4, 38);
    EXPECT_GT(map->height / 4, 32);
}

TEST_F(WorldSpritesIndexTest, ShaderTablesAreWholeTextures) {
    // The grading pass and the palette shader sample sprite_get_texture of these frames as a
    // whole: each frame must be a texture of its own, nothing else on it.
    for (int32_t index : {68, 107}) {
        const CSprite* s = Sprite_Get(index);
        ASSERT_NE(s, nullptr);
        std::set<int32_t> textures;
        for (int32_t f = 0; f < s->frameCount; ++f) {
            SCOPED_TRACE(std::to_string(index) + " frame " + std::to_string(f));
            const auto* e = reinterpret_cast<const TexturePageEntry*>(s->GetPageEntry(f));
            ASSERT_NE(e, nullptr);
            const TextureEntry* t = Texture_GetRecord(e->texturePage);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ((std::vector<int32_t>{e->sourceX, e->sourceY, t->width, t->height}),
                      (std::vector<int32_t>{0, 0, s->width, s->height}));
            textures.insert(e->texturePage);
        }
        EXPECT_EQ(textures.size(), static_cast<size_t>(s->frameCount));
    }
}

TEST_F(WorldSpritesIndexTest, PlayerMasksKeepTheFeetWhereTheyAre) {
    const CSprite* stand = Sprite_Get(93);
    const CSprite* duck = Sprite_Get(94);
    const CSprite* idle = Sprite_Get(171);
    ASSERT_TRUE(stand != nullptr && duck != nullptr && idle != nullptr);
    // Same origin as the figure, so a mask change does not move the player.
    EXPECT_EQ(stand->xOrigin, idle->xOrigin);
    EXPECT_EQ(stand->yOrigin, idle->yOrigin);
    EXPECT_EQ(duck->yOrigin, idle->yOrigin);
    EXPECT_EQ(stand->bbox.bottom, duck->bbox.bottom) << "ducking keeps the feet on the floor";
    EXPECT_LT(stand->bbox.top, duck->bbox.top) << "ducking lowers the head";
    EXPECT_LT(stand->bbox.right - stand->bbox.left, stand->bbox.bottom - stand->bbox.top) << "a standing box";
}

TEST_F(WorldSpritesIndexTest, AttackSpritesTheGameLooksUpByName) {
    // Combo sprites are found by name plus the combo's digits; a missing one ends the combo and
    // the swing falls back on the first step's sprite. They are the attack sprites whose boxes
    // the hitbox table knows (a swing of any other sprite would hit nothing), in combo order.
    const struct {
        const char* name;
        int32_t index;
    } kCombos[] = {
        {"s_vfx_attack_dealer_sword_00", 21},   {"s_vfx_attack_dealer_sword_01", 54},
        {"s_vfx_attack_dealer_sword_02", 55},   {"s_vfx_attack_dealer_pickaxe_00", 19},
        {"s_vfx_attack_dealer_pickaxe_01", 32}, {"s_vfx_attack_dealer_dagger_00", 65},
        {"s_vfx_attack_dealer_dagger_01", 57},  {"s_vfx_attack_dealer_dagger_02", 64},
        {"s_vfx_attack_dealer_dagger_03", 240}, {"s_vfx_attack_dealer_dagger_04", 193},
    };
    for (const auto& c : kCombos) EXPECT_EQ(Sprite_Find(c.name), c.index) << c.name;
    for (const char* name : {"s_vfx_attack_dealer_sword_03", "s_vfx_attack_dealer_pickaxe_02",
                             "s_vfx_attack_dealer_dagger_05"})
        EXPECT_EQ(Sprite_Find(name), -1) << name << ": the combo ends before it";
    for (const char* name : {"s_env_Grass_00", "s_env_Grass_063", "s_env_vines_01"}) {
        EXPECT_GT(Sprite_Find(name), 257) << name << ": roles without a fixed index come after the fixed ones";
    }
}

// A tile set at a fixed index: its name and the tiles its users write.
struct FixedTileSet {
    int32_t index;
    const char* name;
    int32_t tiles;
};

TEST_F(WorldSpritesIndexTest, TileSetsSitAtTheirIndicesInTheAutotileLayout) {
    const FixedTileSet sets[] = {{7, "ts_main", 84}, {9, "ts_back", 29}, {10, "ts_main_alt", 84}};
    for (const FixedTileSet& t : sets) {
        SCOPED_TRACE(t.name);
        const CBackground* b = Background_Get(t.index);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(Background_GetName(t.index), t.name);
        EXPECT_EQ(b->tileWidth, 16);
        EXPECT_EQ(b->tileHeight, 16);
        EXPECT_EQ(b->tileColumns, 7) << "seven tiles to a row";
        EXPECT_GE(b->tileCount, t.tiles) << "tiles 0 to 41 and their alternatives 42 to 83";
    }
    for (int32_t i : {0, 1, 2, 3, 4, 5, 6, 8})
        EXPECT_EQ(std::string(Background_GetName(i)), "__ts_reserved_" + std::to_string(i));
    // Rooms give tile set 8 as their decoration set: decoration tiles 1 to 31.
    EXPECT_GE(Background_Get(8)->tileCount, 32);
    // Ours, after the fixed ones: the background layer's set, spikes and mushrooms.
    const FixedTileSet ours[] = {{-1, "ts_bg", 29}, {-1, "ts_spikes", 4}, {-1, "ts_mushrooms", 103}};
    for (const FixedTileSet& t : ours) {
        const int32_t index = Background_Find(t.name);
        EXPECT_GT(index, 10) << t.name;
        if (index < 0) continue;
        EXPECT_GE(Background_Get(index)->tileCount, t.tiles) << t.name;
        EXPECT_EQ(Background_Get(index)->tileColumns, 7) << t.name;
    }
}

}  // namespace

}  // namespace world_sprites_index_test
