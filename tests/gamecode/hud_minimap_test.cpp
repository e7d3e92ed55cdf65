// The HUD's minimap on the real GL device (llvmpipe): the 5 x 3 window of world-map cells
// around the player's cell cut from the world map picture into its 20 x 12 surface, faded
// from the centre, undiscovered cells and cells off the map's edges transparent; the window
// following the player, the locked map position, a carried player or one outside the room;
// and the surface made again when it is lost.
#include <array>
#include <vector>

#include "game_gl_support.h"
#include "graphics/surface.h"
#include "sprite/sprite.h"
#include "player_support.h"

namespace hud_minimap_test {

namespace {

constexpr double kHud = 37;
constexpr double kWorldMap = 146;
constexpr double kFade[3][5] = {{0.25, 0.5, 0.75, 0.5, 0.25}, {0.5, 0.75, 1.0, 0.75, 0.5}, {0.25, 0.5, 0.75, 0.5, 0.25}};

class HudMinimapGlTest : public gametest::GameGlTestOn<gametest::PlayerTest> {
protected:
    void SetUp() override {
        GameGlTestOn::SetUp();
        if (HasFatalFailure()) return;
        // A world map of 64 x 48 pixels, 16 x 12 cells: the new game builds Map to its size.
        CSprite* sprite = Sprite_Get(static_cast<int32_t>(kWorldMap));
        ASSERT_NE(sprite, nullptr);
        width_ = sprite->width;
        height_ = sprite->height;
        sprite->width = 64;
        sprite->height = 48;
        Local out;
        Call(qvl_Script_default_set_file, out);
        MakePlayer(10, 10);
        hud_ = FirstOf(kHud);
        ASSERT_NE(hud_, nullptr);
        SetPosition(0, 0);
    }
    void TearDown() override {
        if (CSprite* sprite = Sprite_Get(static_cast<int32_t>(kWorldMap)); sprite != nullptr && width_ > 0) {
            sprite->width = width_;
            sprite->height = height_;
        }
        GameGlTestOn::TearDown();
    }
    static QBObjectBase* FirstOf(double object) {
        Local found;
        CallBuiltin("instance_find", found, object, 0.0);
        return Instance_Of(found.v);
    }
    static void SetPosition(double column, double row) {
        Local pos;
        MakeArray(pos, {column, row});
        SetGlobal("Map_position", pos.v);
    }
    // Map[column][row] := value.
    static void SetCell(int32_t column, int32_t row, double value) {
        Local map, line;
        Variable_GetGlobalValue(Variable_FindSlotId("Map"), &map.v);
        Element_Get(map.v, column, line.v);
        Element_Set(line.v, row, Local(value).v);
        Element_Set(map.v, column, line.v);
        SetGlobal("Map", map.v);
    }
    static double Cell(int32_t column, int32_t row) {
        Local map, line, v;
        Variable_GetGlobalValue(Variable_FindSlotId("Map"), &map.v);
        Element_Get(map.v, column, line.v);
        Element_Get(line.v, row, v.v);
        return v.Real();
    }
    void Minimap() {
        Local out;
        qvl_Object_o_GUI_HUD_Other_10(hud_, hud_, &out.v, 0, nullptr);
        VertexBuilder_Flush();
    }
    double Surface() const { return Get(hud_, "minimap_surf"); }
    std::array<double, 2> Centre() const {
        Local pos, a, b;
        Object_GetVar(hud_, Variable_FindSlotId("minimap_pos"), ARRAY_NO_INDEX, &pos.v);
        Element_Get(pos.v, 0, a.v);
        Element_Get(pos.v, 1, b.v);
        return {a.Real(), b.Real()};
    }
    // The surface's 4 x 4 block of window cell (sx, sy), one 0xAABBGGRR word a pixel.
    static std::vector<uint32_t> SurfaceBlock(double surface, int32_t sx, int32_t sy) {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                Local v;
                CallBuiltin("surface_getpixel_ext", v, surface, 4.0 * sx + x, 4.0 * sy + y);
                out.push_back(static_cast<uint32_t>(v.Real()));
            }
        return out;
    }
    // The picture's own 4 x 4 block of map cell (column, row), drawn whole on the screen.
    std::vector<uint32_t> PictureBlock(int32_t column, int32_t row) {
        Clear();
        Local out;
        CallBuiltin("draw_sprite_part", out, kWorldMap, 0.0, 4.0 * column, 4.0 * row, 4.0, 4.0, 100.0, 100.0);
        return Block(Read(), 100, 100, 4, 4);
    }
    // Every cell of the window centred on (column, row): where Map has it discovered, the
    // picture's block at its fade (drawn over the cleared surface: colour times the fade,
    // coverage the fade squared), nothing elsewhere. Answers the number of cells that show.
    int ExpectWindow(int32_t column, int32_t row) {
        int showing = 0;
        for (int32_t sy = 0; sy < 3; ++sy)
            for (int32_t sx = 0; sx < 5; ++sx) {
                const int32_t c = column + sx - 2, r = row + sy - 1;
                const std::vector<uint32_t> drawn = SurfaceBlock(Surface(), sx, sy);
                const bool shown = c >= 0 && r >= 0 && c < 16 && r < 12 && Cell(c, r) >= 0;
                if (!shown) {
                    EXPECT_EQ(drawn, std::vector<uint32_t>(16, 0u)) << "cell " << c << ", " << r << ": transparent";
                    continue;
                }
                const double fade = kFade[sy][sx];
                const std::vector<uint32_t> picture = PictureBlock(c, r);
                for (size_t i = 0; i < drawn.size(); ++i) {
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_NEAR(Channel(drawn[i], ch), fade * Channel(picture[i], ch), 2)
                            << "cell " << c << ", " << r << " at fade " << fade;
                    EXPECT_NEAR(Channel(drawn[i], 3), 255 * fade * fade, 2) << "cell " << c << ", " << r;
                }
                showing += drawn != std::vector<uint32_t>(16, 0u);
            }
        return showing;
    }

    QBObjectBase* hud_ = nullptr;
    int32_t width_ = 0, height_ = 0;
};

TEST_F(HudMinimapGlTest, AtTheMapsCornerTheWindowKeepsEveryCellThroughASaveAndLoad) {
    // Seen (0), visited (1) and undiscovered (-1) cells in a pattern whose column and row
    // orders differ, so that a swapped order shows.
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t r = 0; r < 12; ++r) SetCell(c, r, (c * 3 + r * 5 + 1) % 3 - 1);
    Minimap();
    ASSERT_GE(Surface(), 0);
    EXPECT_EQ((Centre()), (std::array<double, 2>{0, 0}));
    EXPECT_GT(ExpectWindow(0, 0), 0) << "the picture's corner must show something";

    std::vector<double> before;
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t r = 0; r < 12; ++r) before.push_back(Cell(c, r));
    Local out, zero(0.0);
    SetGlobal("SAVE_FILE", zero.v);
    Call(qvl_Script_game_save_file, out, 1.0);
    Call(qvl_Script_default_set_file, out);
    EXPECT_EQ(Cell(1, 0), -1) << "a fresh map before loading";
    Call(qvl_Script_game_load_file, out, 1.0);
    std::vector<double> after;
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t r = 0; r < 12; ++r) after.push_back(Cell(c, r));
    EXPECT_EQ(after, before);
    Minimap();
    ExpectWindow(0, 0);
}

TEST_F(HudMinimapGlTest, TheWindowFollowsThePlayerUnlessLockedCarriedOrOutsideTheRoom) {
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t r = 0; r < 12; ++r) SetCell(c, r, 1);
    SetPosition(3, 2);
    Set(player_, "x", 384 * 2 + 10);  // two screens right, one down of the room's cell
    Set(player_, "y", 216 + 10);
    Minimap();
    EXPECT_EQ((Centre()), (std::array<double, 2>{5, 3}));
    EXPECT_GT(ExpectWindow(5, 3), 0) << "cells that show pixels";

    // Locked: the room's own cell.
    Local yes;
    Value_SetBool(&yes.v, true);
    Object_SetVar(main_, Variable_FindSlotId("map_lock_position"), ARRAY_NO_INDEX, &yes.v);
    Minimap();
    EXPECT_EQ((Centre()), (std::array<double, 2>{3, 2}));
    Local no;
    Value_SetBool(&no.v, false);
    Object_SetVar(main_, Variable_FindSlotId("map_lock_position"), ARRAY_NO_INDEX, &no.v);

    // Carried by a scene, or outside the room: the window stays, and is redrawn, so a cell
    // discovered meanwhile appears, one forgotten goes.
    Set(player_, "state", 8);
    Set(player_, "x", 10);
    SetCell(4, 2, -1);
    Minimap();
    EXPECT_EQ((Centre()), (std::array<double, 2>{3, 2}));
    ExpectWindow(3, 2);
    Set(player_, "state", 3);
    Set(player_, "x", -50);
    SetCell(4, 2, 0);
    Minimap();
    EXPECT_EQ((Centre()), (std::array<double, 2>{3, 2}));
    ExpectWindow(3, 2);
}

TEST_F(HudMinimapGlTest, AtTheMapsFarCornerCellsPastTheEdgeStayTransparent) {
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t r = 0; r < 12; ++r) SetCell(c, r, 1);
    SetPosition(15, 11);
    Minimap();
    EXPECT_EQ((Centre()), (std::array<double, 2>{15, 11}));
    ExpectWindow(15, 11);
}

TEST_F(HudMinimapGlTest, ALostSurfaceIsMadeAgainAndWithoutAPlayerNotDrawn) {
    Minimap();
    const double first = Surface();
    ASSERT_GE(first, 0);
    EXPECT_EQ(GR_Surface_Get_Width(static_cast<int32_t>(first)), 20);
    EXPECT_EQ(GR_Surface_Get_Height(static_cast<int32_t>(first)), 12);
    Local out;
    CallBuiltin("surface_free", out, first);
    CallBuiltin("instance_destroy", out, obj::o_Player_Rora);
    room_->RemoveMarkedInstances(false);
    Minimap();
    ASSERT_GE(Surface(), 0);
    Local exists;
    CallBuiltin("surface_exists", exists, Surface());
    EXPECT_TRUE(exists.Truthy());
    for (int32_t sy = 0; sy < 3; ++sy)
        for (int32_t sx = 0; sx < 5; ++sx)
            EXPECT_EQ(SurfaceBlock(Surface(), sx, sy), std::vector<uint32_t>(16, 0u)) << sx << ", " << sy << ": not drawn";
}

}  // namespace

}  // namespace hud_minimap_test
