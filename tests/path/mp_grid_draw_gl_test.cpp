// mp_grid_draw on the real GL device: each cell is a filled rectangle in its state's colour
// at the draw alpha, so the blocked cells light up red among half-green free ones.
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics_api/gl_fixture.h"
#include "path/mp_grid.h"

namespace mp_grid_draw_gl_test {

namespace {

class MPGridDrawGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_ResetDrawColourState();
        MPGrid_FreeAll();
    }
    void TearDown() override {
        MPGrid_FreeAll();
        GR_ResetDrawColourState();
        GLDeviceTest::TearDown();
    }
};

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kHalfGreen = 0xFF008000u;

TEST_F(MPGridDrawGLTest, BlockedCellsAreRedAndFreeCellsHalfGreen) {
    // Three by two cells of 10 x 8 from (4, 6); cells (1, 0) and (2, 1) blocked.
    const int32_t id = MPGrid_Create(4, 6, 3, 2, 10, 8);
    ASSERT_GE(id, 0);
    MPGrid_Get(id)->SetCell(1, 0, MP_CELL_BLOCKED);
    MPGrid_Get(id)->SetCell(2, 1, MP_CELL_BLOCKED);
    GR_Draw_Clear(kBlack);
    MPGrid_Draw(id);
    const auto p = Read();
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    };
    // Cell centres, then points outside the grid.
    const Probe probes[] = {
        {9, 10, kHalfGreen}, {19, 10, kRed}, {29, 10, kHalfGreen},
        {9, 18, kHalfGreen}, {19, 18, kHalfGreen}, {29, 18, kRed},
        {2, 2, kBlack},      {40, 30, kBlack},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(At(p, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
}

TEST_F(MPGridDrawGLTest, CellsFollowTheDrawAlphaAndABadIdDrawsNothing) {
    const int32_t id = MPGrid_Create(0, 0, 1, 1, 8, 8);
    MPGrid_Get(id)->SetCell(0, 0, MP_CELL_BLOCKED);
    GR_Draw_Clear(kBlack);
    MPGrid_Draw(id + 1);
    EXPECT_EQ(At(Read(), 4, 4), kBlack) << "no grid with that id";
    GR_Draw_Set_Alpha(0.5f);
    MPGrid_Draw(id);
    const uint32_t half = At(Read(), 4, 4);
    const uint32_t red = half & 0xFFu;
    EXPECT_GT(red, 0x70u) << std::hex << half;
    EXPECT_LT(red, 0x90u) << std::hex << half;
}

}  // namespace

}  // namespace mp_grid_draw_gl_test
