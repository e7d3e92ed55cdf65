// The late areas' scenery and the credits roll drawn on the real GL device: the figure's
// outline with its phase and sides, the corruption patch's pieces (counted through the
// random stream they use), its repaint cadence, its additive pulse and its sprite cut-outs in
// a sprite table with gaps, the corrupted background's picture, cover and shader values, and
// the credits pages in their GUI surface.
#include <cmath>
#include <cstring>
#include <vector>

#include "game_gl_support.h"
#include "graphics/surface_stack.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/shader_table.h"
#include "scenery_support.h"

namespace scenery_corruption_credits_gl_test {

namespace {

using Pixels = std::vector<uint32_t>;

constexpr double kFigure = game_asset::object_o_env_figure;
constexpr double kCorruption = game_asset::object_o_env_corruption;
constexpr double kCorruptedBackground = game_asset::object_o_rm_background_corrupted;
constexpr double kCredits = game_asset::object_o_cutscene_credits_roll;

class LateSceneryGlTest : public gametest::GameGlTestOn<gametest::SceneryTest> {
protected:
    void RunEvent(CompiledFunction event, QBObjectBase* self) {
        Local out;
        try {
            event(self, self, &out.v, 0, nullptr);
        } catch (QBQVLException& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The surface drawn alone on the cleared screen, moved by (-dx, -dy).
    Pixels Show(double surface, double dx = 0, double dy = 0) {
        Local out;
        while (SurfaceStack_Depth() > 0) CallBuiltin("surface_reset_target", out);
        Clear();
        CallBuiltin("gpu_set_blendmode", out, 0.0);
        CallBuiltin("draw_set_alpha", out, 1.0);
        CallBuiltin("draw_surface", out, surface, -dx, -dy);
        return Read();
    }
    // What the event draws into a cleared 384 x 216 target (a GUI), moved by (-dx, -dy).
    Pixels Picture(CompiledFunction event, QBObjectBase* self, double dx = 0, double dy = 0) {
        Local out, surface;
        CallBuiltin("surface_create", surface, 384.0, 216.0);
        CallBuiltin("surface_set_target", out, surface);
        CallBuiltin("draw_clear_alpha", out, 0.0, 0.0);
        RunEvent(event, self);
        Pixels p = Show(surface.Real(), dx, dy);
        CallBuiltin("surface_free", out, surface);
        return p;
    }
    static double Random() {
        Local r;
        CallBuiltin("random", r, 1.0);
        return r.Real();
    }
    static void Seed(double seed) {
        Local out;
        CallBuiltin("random_set_seed", out, seed);
    }
    static bool SurfaceExists(double surface) {
        Local out;
        CallBuiltin("surface_exists", out, surface);
        return out.Truthy();
    }
    // True when the w x h block at (x, y) holds a pixel that is not black.
    static bool Ink(const Pixels& p, int32_t x, int32_t y, int32_t w, int32_t h) {
        for (uint32_t px : Block(p, x, y, w, h))
            if (px != kBlack) return true;
        return false;
    }
    static int CountColour(const Pixels& p, uint32_t colour) {
        int n = 0;
        for (uint32_t px : p) n += px == colour;
        return n;
    }
};

// ---- Figure ---------------------------------------------------------------------------------

TEST_F(LateSceneryGlTest, FigureWrapsItsPhaseGainsSidesAndDrawsWhileItsPulseIsNegative) {
    QBObjectBase* figure = Make(kFigure, 128, 96);
    EXPECT_EQ(Get(figure, "t"), 0);
    EXPECT_EQ(Get(figure, "sides"), 3);
    EXPECT_EQ(Get(figure, "depth"), -10);
    const struct {
        double t, sides, nextT, nextSides;
    } kCases[] = {
        {358, 3, 0, 4},    // wraps and gains a side in the same frame
        {178, 4, 180, 5},  // half a turn
        {100, 5, 102, 5},
    };
    for (const auto& c : kCases) {
        Set(figure, "t", c.t);
        Set(figure, "sides", c.sides);
        RunEvent(qvl_Object_o_env_figure_Draw_0, figure);
        EXPECT_EQ(Get(figure, "t"), c.nextT) << c.t;
        EXPECT_EQ(Get(figure, "sides"), c.nextSides) << c.t;
    }
    // t 268 -> 270: the pulse is -32, the square's corners 32 pixels out from its centre.
    Local out;
    CallBuiltin("draw_set_colour", out, 16777215.0);
    Clear();
    Set(figure, "t", 268);
    Set(figure, "sides", 4);
    RunEvent(qvl_Object_o_env_figure_Draw_0, figure);
    const Box box = Drawn(Read());
    ASSERT_FALSE(box.Empty()) << "a negative pulse still draws, as a radius";
    EXPECT_NEAR(box.x0, 96, 2);
    EXPECT_NEAR(box.x1, 160, 2);
    EXPECT_NEAR(box.y0, 64, 2);
    EXPECT_NEAR(box.y1, 128, 2);
}

// ---- Corruption -----------------------------------------------------------------------------

class CorruptionGlTest : public LateSceneryGlTest {
protected:
    QBObjectBase* Patch(double qty, double xscale, double spd = 1) {
        QBObjectBase* c = Make(kCorruption, 40, 40);
        Set(c, "qty", qty);
        Set(c, "spd", spd);
        Set(c, "image_xscale", xscale);
        return c;
    }
    // The random stream's next draw after the repaints, from a fixed seed.
    double StreamAfterRepaints(QBObjectBase* c, int repaints) {
        Seed(4321);
        for (int i = 0; i < repaints; ++i) RunEvent(qvl_Object_o_env_corruption_Other_10, c);
        return Random();
    }
};

TEST_F(CorruptionGlTest, CreateTakesTheSpriteSizeAndPresets) {
    QBObjectBase* c = Make(kCorruption, 40, 40);
    EXPECT_EQ(Get(c, "qty"), 1);
    EXPECT_EQ(Get(c, "spd"), 1);
    EXPECT_EQ(Get(c, "depth"), -899);
    EXPECT_EQ(Get(c, "width"), Get(c, "sprite_width"));
    EXPECT_EQ(Get(c, "height"), Get(c, "sprite_height"));
    EXPECT_EQ(Get(c, "chars_len"), 17);
    EXPECT_GE(Get(c, "t"), 0);
    EXPECT_LE(Get(c, "t"), 60);
    EXPECT_GE(Get(c, "alpha_t"), 0);
    EXPECT_LE(Get(c, "alpha_t"), 1000);
    RunEvent(qvl_Object_o_env_corruption_Other_10, c);
    Local w, h;
    CallBuiltin("surface_get_width", w, Get(c, "surf_corrupted"));
    CallBuiltin("surface_get_height", h, Get(c, "surf_corrupted"));
    EXPECT_EQ(w.Real(), Get(c, "width") + 24);
    EXPECT_EQ(h.Real(), Get(c, "height") + 24);
}

// round(qty x 6 x image_xscale) pieces, halves to the even neighbour. Each piece draws from
// the random stream, so a repaint of n pieces leaves the stream where n one-piece repaints do.
TEST_F(CorruptionGlTest, PieceCountIsQtyTimesSixTimesTheScaleRoundedToEven) {
    QBObjectBase* single = Patch(1.0 / 6, 1);
    const struct {
        double qty, xscale;
        int pieces;
    } kCases[] = {
        {1, 0.5, 3}, {1, 2.25, 14}, {12.5 / 6, 1, 12}, {2, 1, 12}, {0, 1, 0}, {1, -1, 0},
    };
    for (const auto& c : kCases) {
        QBObjectBase* patch = Patch(c.qty, c.xscale);
        const double after = StreamAfterRepaints(patch, 1);
        EXPECT_EQ(after, StreamAfterRepaints(single, c.pieces)) << c.qty << " x " << c.xscale;
        EXPECT_NE(after, StreamAfterRepaints(single, c.pieces + 1)) << c.qty << " x " << c.xscale;
        if (c.pieces > 0) {
            EXPECT_NE(after, StreamAfterRepaints(single, c.pieces - 1)) << c.qty << " x " << c.xscale;
        }
    }
    // No pieces: the surface is cleared and stays see-through.
    QBObjectBase* none = Patch(0, 1);
    RunEvent(qvl_Object_o_env_corruption_Other_10, none);
    EXPECT_TRUE(Drawn(Show(Get(none, "surf_corrupted"))).Empty());
}

// At 60 steps a second: spd 1 repaints every 4th frame, 2 every 2nd, 0.5 every 8th; the
// first Draw always paints (no surface yet), whatever t Create rolled.
TEST_F(CorruptionGlTest, RepaintCadenceFollowsSpd) {
    const struct {
        double spd;
        int period;
    } kCases[] = {{1, 4}, {2, 2}, {0.5, 8}};
    for (const auto& c : kCases) {
        QBObjectBase* patch = Patch(0, 1, c.spd);
        Set(patch, "t", 55);
        std::vector<int> repaints;
        for (int frame = 1; frame <= 25; ++frame) {
            RunEvent(qvl_Object_o_env_corruption_Draw_0, patch);
            if (Get(patch, "t") == 0) repaints.push_back(frame);
        }
        std::vector<int> expected;
        for (int frame = 1; frame <= 25; frame += c.period) expected.push_back(frame);
        EXPECT_EQ(repaints, expected) << "spd " << c.spd;
    }
    // spd 0: painted once, then only when the surface is lost.
    QBObjectBase* still = Patch(0, 1, 0);
    for (int frame = 0; frame < 30; ++frame) RunEvent(qvl_Object_o_env_corruption_Draw_0, still);
    EXPECT_EQ(Get(still, "t"), 29);
    Local out;
    CallBuiltin("surface_free", out, Get(still, "surf_corrupted"));
    RunEvent(qvl_Object_o_env_corruption_Draw_0, still);
    EXPECT_EQ(Get(still, "t"), 0);
    EXPECT_TRUE(SurfaceExists(Get(still, "surf_corrupted")));
    // Clean Up frees it.
    const double surface = Get(still, "surf_corrupted");
    CallBuiltin("instance_destroy", out, kCorruption);
    room_->RemoveMarkedInstances(false);
    EXPECT_FALSE(SurfaceExists(surface));
}

// The surface goes onto the scene at (x - 12, y - 12), added at |0.33 cos| + 0.66.
TEST_F(CorruptionGlTest, DrawAddsTheSurfaceAtThePulsingAlpha) {
    QBObjectBase* patch = Patch(0, 1);
    Local out, surface, now;
    CallBuiltin("surface_create", surface, 40.0, 40.0);
    CallBuiltin("surface_set_target", out, surface);
    CallBuiltin("draw_clear_alpha", out, 16777215.0, 1.0);
    CallBuiltin("surface_reset_target", out);
    Set(patch, "surf_corrupted", surface.Real());
    Set(patch, "t", -100);  // no repaint due
    Clear();
    Variable_GetBuiltin(nullptr, Variable_FindSlotId("current_time"), ARRAY_NO_INDEX, &now.v);
    RunEvent(qvl_Object_o_env_corruption_Draw_0, patch);
    const Pixels p = Read();
    const Box box = Drawn(p);
    EXPECT_EQ(box.x0, 28);
    EXPECT_EQ(box.y0, 28);
    EXPECT_EQ(box.Width(), 40);
    EXPECT_EQ(box.Height(), 40);
    const double degrees = (Get(patch, "alpha_t") + now.Real()) / 250;
    const double alpha = std::fabs(0.33 * std::cos(degrees * M_PI / 180)) + 0.66;
    EXPECT_NEAR(Channel(At(p, 40, 40), 0), 255 * alpha, 2);
    EXPECT_GE(Channel(At(p, 40, 40), 0), 168);  // 0.66
    CallBuiltin("surface_free", out, surface);
}

// Sprite ids are rolled from 0 to 257: ids that name no sprite are passed over, and so are
// nine-slice sprites. Here only sprite 214 (a solid 0xB0E0FF square) is left in that range.
TEST_F(CorruptionGlTest, CutOutsComeOnlyFromSpritesThatExistAndAreNotNineSlice) {
    Local out, nineslice, yes;
    for (double s = 0; s <= 257; ++s)
        if (s != 214) CallBuiltin("sprite_delete", out, s);
    QBObjectBase* patch = Patch(100, 1);
    Set(patch, "width", 200);
    Set(patch, "height", 140);
    constexpr uint32_t kCutOut = 0xFFFFE0B0u;
    const auto cutOutPixels = [&] {
        int n = 0;
        Seed(99);
        for (int i = 0; i < 20; ++i) {
            RunEvent(qvl_Object_o_env_corruption_Other_10, patch);
            n += CountColour(Show(Get(patch, "surf_corrupted")), kCutOut);
        }
        return n;
    };
    CallBuiltin("sprite_get_nineslice", nineslice, 214.0);
    Value_SetBool(&yes.v, true);
    Object_SetVar(nineslice.v.obj, Variable_FindSlotId("enabled"), ARRAY_NO_INDEX, &yes.v);
    EXPECT_EQ(cutOutPixels(), 0) << "a nine-slice sprite is never cut";
    Value_SetBool(&yes.v, false);
    Object_SetVar(nineslice.v.obj, Variable_FindSlotId("enabled"), ARRAY_NO_INDEX, &yes.v);
    EXPECT_GT(cutOutPixels(), 0) << "the one sprite left is cut from";
}

// ---- Corrupted background -------------------------------------------------------------------

TEST_F(LateSceneryGlTest, CorruptedBackgroundDrawsThePictureUnderItsCoverWithFixedResolution) {
    room_->width = 256;
    room_->height = 192;
    QBObjectBase* bg = Make(kCorruptedBackground, 0, 0);
    ASSERT_GE(Get(bg, "uRes"), 0);
    ASSERT_GE(Get(bg, "uTime"), 0);
    Local before, after;
    Variable_GetBuiltin(nullptr, Variable_FindSlotId("current_time"), ARRAY_NO_INDEX, &before.v);
    RunEvent(qvl_Object_o_rm_background_corrupted_Draw_0, bg);
    Variable_GetBuiltin(nullptr, Variable_FindSlotId("current_time"), ARRAY_NO_INDEX, &after.v);
    Pixels p = Read();
    // The picture (a checker of two greys) over the room, some rows torn sideways by the shader.
    const int picture = CountColour(p, 0xFF302830u) + CountColour(p, 0xFF282028u);
    EXPECT_GT(picture, kWidth * kHeight * 9 / 10) << "the picture covers the room";
    EXPECT_EQ(CountColour(p, 0xFF1E0707u), 0) << "the cover is invisible at 0";
    // The uniforms the draw left in the shader's constant buffer.
    ShaderProgram* program = ShaderProgram_Get(Shader_Get(20)->program);
    ASSERT_NE(program, nullptr);
    const auto floats = [&](double handle, int n) {
        const ShaderUniform& u = program->uniforms[static_cast<size_t>(handle)];
        std::vector<float> out(static_cast<size_t>(n));
        std::memcpy(out.data(), program->cbuffers[static_cast<size_t>(u.cbuffer)].cpu.data() + u.offset,
                    4u * n);
        return out;
    };
    EXPECT_EQ(floats(Get(bg, "uRes"), 2), (std::vector<float>{384, 216})) << "whatever the room size";
    const float time = floats(Get(bg, "uTime"), 1)[0];
    EXPECT_GE(time, before.Real() / 750 - 0.01);
    EXPECT_LE(time, after.Real() / 750 + 0.01);
    // The cover at 1: the dark blue over everything.
    Set(bg, "alpha_cover", 1);
    Clear();
    RunEvent(qvl_Object_o_rm_background_corrupted_Draw_0, bg);
    p = Read();
    EXPECT_EQ(CountColour(p, 0xFF1E0707u), kWidth * kHeight);
}

// ---- Credits roll ---------------------------------------------------------------------------

class CreditsGlTest : public LateSceneryGlTest {
protected:
    QBObjectBase* Roll(double page) {
        QBObjectBase* roll = Make(kCredits, 0, 0);
        Set(roll, "text_label", page);
        Set(roll, "text_alpha", 1);
        Set(roll, "bg_alpha", 0);
        return roll;
    }
    Pixels Gui(QBObjectBase* roll, double dx = 0, double dy = 0) {
        return Picture(qvl_Object_o_cutscene_credits_roll_Draw_64, roll, dx, dy);
    }
    // Sprite 4's two checker colours.
    static bool PictureColour(uint32_t px) { return px == 0xFF604830u || px == 0xFF302418u; }
    static Box PictureBox(const Pixels& p) {
        Box b;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (!PictureColour(At(p, x, y))) continue;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
        return b;
    }
};

// The first Draw GUI finds no surface, makes one and paints the first page into it, with
// sprite 4 centred on (192, 92); no other page shows it.
TEST_F(CreditsGlTest, FirstPageShowsThePictureAtItsPlace) {
    QBObjectBase* roll = Roll(0);
    const Pixels p = Gui(roll, 100, 0);  // GUI x 100-355 on screen
    EXPECT_TRUE(SurfaceExists(Get(roll, "surf_text")));
    const Box box = PictureBox(p);
    ASSERT_FALSE(box.Empty());
    EXPECT_EQ(box.x0 + 100, 144);
    EXPECT_EQ(box.x1 + 100, 239);
    EXPECT_EQ(box.y0, 60);
    EXPECT_EQ(box.y1, 123);
    EXPECT_TRUE(PictureColour(At(p, 92, 92)));
    EXPECT_TRUE(Ink(p, 0, 140, kWidth, 30)) << "the two lines under it";
    for (double page : {1.0, 5.0}) EXPECT_TRUE(PictureBox(Gui(Roll(page), 100, 0)).Empty()) << page;
}

// Page 4: the left column right-aligned to x 180, the right one left-aligned from x 204,
// seven lines each from y 43.2 in steps of 16; nothing in the gutter.
TEST_F(CreditsGlTest, TwoColumnPageMeetsAtA24PixelGutter) {
    QBObjectBase* roll = Roll(3);
    const Pixels p = Gui(roll);
    int32_t leftEnd = -1, rightStart = kWidth;
    for (int32_t y = 43; y < 163; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            if (At(p, x, y) == kBlack) continue;
            if (x <= 192)
                leftEnd = std::max(leftEnd, x);
            else
                rightStart = std::min(rightStart, x);
        }
    EXPECT_LE(leftEnd, 180);
    EXPECT_GE(leftEnd, 176);
    EXPECT_GE(rightStart, 204);
    EXPECT_LE(rightStart, 208);
    // Seven bands of text rows, one every 16 pixels from 43.
    std::vector<int32_t> bandStarts;
    bool inBand = false;
    for (int32_t y = 40; y < kHeight; ++y) {
        const bool ink = Ink(p, 0, y, 190, 1);
        if (ink && !inBand) bandStarts.push_back(y);
        inBand = ink;
    }
    // A line's top row is its tallest glyph's, which may stand a pixel above the capitals.
    ASSERT_EQ(bandStarts.size(), 7u);
    for (size_t i = 0; i < bandStarts.size(); ++i) {
        EXPECT_GE(bandStarts[i], 43 + 16 * static_cast<int32_t>(i) - 1) << i;
        EXPECT_LE(bandStarts[i], 43 + 16 * static_cast<int32_t>(i) + 6) << i;
    }
}

// A lost surface is made again at the next Draw GUI and the page repainted; past the last
// page it is made but stays empty; Clean Up frees it.
TEST_F(CreditsGlTest, LostSurfaceIsRepaintedAndTheRollFreesItsSurface) {
    QBObjectBase* roll = Roll(1);
    EXPECT_FALSE(Drawn(Gui(roll)).Empty());
    Local out;
    CallBuiltin("surface_free", out, Get(roll, "surf_text"));
    EXPECT_FALSE(Drawn(Gui(roll)).Empty()) << "repainted into a new surface";
    CallBuiltin("surface_free", out, Get(roll, "surf_text"));
    Set(roll, "text_label", 6);
    EXPECT_TRUE(Drawn(Gui(roll)).Empty()) << "no page after the last";
    const double surface = Get(roll, "surf_text");
    EXPECT_TRUE(SurfaceExists(surface));
    CallBuiltin("instance_destroy", out, kCredits);
    room_->RemoveMarkedInstances(false);
    EXPECT_FALSE(SurfaceExists(surface));
}

}  // namespace

}  // namespace scenery_corruption_credits_gl_test
