// A built-in particle shape on the real GL device: the quad is centred on the whole pixel
// below the particle's position, so the drawn square is symmetric about that pixel corner.
#include "graphics/draw_state.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/vertex_builder.h"
#include "particle/particle_draw.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "particle/particle_update.h"

namespace particle_draw_gl_test {

namespace {

class ParticleGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        ParticleTextures_Create();
    }
    void TearDown() override {
        ParticleSystem_FreeTable();
        ParticleTypes_FreeAll();
        ParticleTextures_Free();
        GLDeviceTest::TearDown();
    }
};

TEST_F(ParticleGLTest, ASquareShapeIsDrawnSymmetricAboutTheTruncatedPosition) {
    GR_D3D_Clear(0xFF000000u, 1.0f, 1);
    const int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, 2);  // a filled 58 x 58 square in the 64 x 64 image
    ParticleType_SetSize(t, 0.25f, 0.25f, 0, 0);
    const int32_t s = ParticleSystem_NewRecord();
    Particles_Create(s, 20.6f, 24.4f, t, 1);
    ParticleSystem_Draw(s, 0xFFFFFF, 1);
    const auto p = Read();
    // 16 x 16 around (20, 24); the square covers 20 +- 7.25 across.
    EXPECT_EQ(At(p, 20, 24), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 13, 24), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 26, 24), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 11, 24), 0xFF000000u);
    EXPECT_EQ(At(p, 28, 24), 0xFF000000u);
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_TRUE(Near(At(p, 20 + k, 24), At(p, 19 - k, 24))) << k << std::hex << " " << At(p, 20 + k, 24);
        EXPECT_TRUE(Near(At(p, 20, 24 + k), At(p, 20, 23 - k))) << k << std::hex << " " << At(p, 20, 24 + k);
    }
}

}  // namespace

}  // namespace particle_draw_gl_test
