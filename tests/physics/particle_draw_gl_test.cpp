// Liquid particles drawn on the real GL device and read back: a pool dropped onto a static
// floor falls, stops on it and spreads, seen in the pixels; which particles the type mask
// and category select; the scaled and turned form.
#include <cstring>
#include <vector>

#include "graphics/draw_state.h"
#include "graphics_api/gl_fixture.h"
#include "graphics_api/gr_texture.h"
#include "physics/physics_particle_draw.h"
#include "physics/physics_world.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace particle_draw_gl_test {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

class ParticleDrawGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        GR_ResetDrawColourState();
        // A 2 x 2 white frame with its origin at its centre.
        const std::vector<uint32_t> page(4, 0xFFFFFFFFu);
        TextureInfo info;
        DeviceTexture* device =
            GR_Texture_CreateFromPixels(reinterpret_cast<const uint8_t*>(page.data()), page.size() * 4, 2, 2, &info);
        textureId_ = Texture_CreateFromDevice(device, 2, 2);
        const int16_t fields[11] = {0, 0, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(textureId_)};
        std::memcpy(entry_, fields, sizeof fields);
        Sprite_ResetTable();
        auto* s = new CSprite();
        s->pageEntries.push_back(entry_);
        s->frameCount = 1;
        s->width = s->height = 2;
        s->xOrigin = s->yOrigin = 1;
        Sprite_SetTableLength(1);
        Sprite_Put(0, s, "spr_drop");
        GR_D3D_Clear(kBlack, 1.0f, 7);
    }
    void TearDown() override {
        VertexBuilder_Flush();
        Sprite_FreeAll();
        Texture_Free(textureId_);
        GR_ResetDrawColourState();
        GLDeviceTest::TearDown();
    }
    // Pixels that are not black, in rows [y0, y1).
    static int Lit(const std::vector<uint32_t>& p, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kWidth; ++x) n += At(p, x, y) != kBlack;
        return n;
    }
    int32_t textureId_ = -1;
    uint8_t entry_[22] = {};
};

TEST_F(ParticleDrawGLTest, APoolFallsIntoACupAndStaysAboveItsFloor) {
    CPhysicsWorld world(0.1f, 60);  // 10 pixels a metre
    b2BodyDef def;
    b2Body* cup = world.World()->CreateBody(&def);
    b2PolygonShape floor, left, right;
    floor.SetAsBox(3.2f, 0.4f, b2Vec2(3.2f, 4.4f), 0);  // its top at y = 40 pixels
    left.SetAsBox(0.2f, 2.0f, b2Vec2(0.2f, 2.4f), 0);   // walls 4 pixels thick at both sides
    right.SetAsBox(0.2f, 2.0f, b2Vec2(6.2f, 2.4f), 0);
    cup->CreateFixture(&floor, 0);
    cup->CreateFixture(&left, 0);
    cup->CreateFixture(&right, 0);
    world.particles.SetRadius(0.1f);  // one pixel
    ParticleGroupDef group;
    group.position = b2Vec2(3.2f, 1.0f);
    group.colour = ParticleColour{255, 0, 0, 255};
    world.particles.CreateGroup(group, ParticleShape::Box(b2Vec2(0, 0), 1.0f, 0.6f));

    PhysicsParticle_Draw(world, 0, 0, 0, 0);
    auto before = Read();
    EXPECT_GT(Lit(before, 0, 20), 200) << "the pool starts high";
    EXPECT_EQ(Lit(before, 30, 40), 0);

    for (int i = 0; i < 240; ++i) PhysicsWorldUpdate(&world, 60, false);
    GR_D3D_Clear(kBlack, 1.0f, 7);
    PhysicsParticle_Draw(world, 0, 0, 0, 0);
    const auto after = Read();
    // Each particle is drawn 2 pixels square around its centre, a radius above the floor.
    EXPECT_EQ(Lit(after, 0, 30), 0) << "it fell";
    EXPECT_GT(Lit(after, 30, 41), 150) << "and lies on the floor";
    EXPECT_EQ(Lit(after, 42, kHeight), 0) << "with nothing gone through it";
    EXPECT_EQ(At(after, 32, 39), 0xFF0000FFu) << "in the particles' own colour";
}

TEST_F(ParticleDrawGLTest, FlagsZeroIsAlwaysDrawnAndTheMaskAndCategorySelectTheRest) {
    CPhysicsWorld world(0.1f, 60);
    auto add = [&world](float x, uint32_t flags, int64_t category) {
        ParticleDef def;
        def.flags = flags;
        def.position = b2Vec2(x * 0.1f, 1.0f);
        def.colour = ParticleColour{255, 255, 255, 255};
        def.userData = category;
        world.particles.CreateParticle(def);
    };
    add(10, 0, 1);
    add(20, PARTICLE_FLAG_WALL, 1);
    add(30, PARTICLE_FLAG_WALL | PARTICLE_FLAG_VISCOUS, 2);
    struct Case {
        uint32_t mask;
        int64_t category;
        bool drawn[3];
    } cases[] = {
        {0, 0, {true, false, false}},
        {PARTICLE_FLAG_WALL, 0, {true, true, true}},
        {PARTICLE_FLAG_VISCOUS, 0, {true, false, true}},
        {PARTICLE_FLAG_WALL, 2, {false, false, true}},
    };
    for (const Case& c : cases) {
        GR_D3D_Clear(kBlack, 1.0f, 7);
        PhysicsParticle_Draw(world, c.mask, c.category, 0, 5);  // frame 5 wraps to the only frame
        const auto p = Read();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(At(p, 10 * (i + 1), 10) != kBlack, c.drawn[i]) << "mask " << c.mask << " particle " << i;
    }
}

TEST_F(ParticleDrawGLTest, TheExtendedFormScalesTurnsAndColoursEveryParticle) {
    CPhysicsWorld world(0.1f, 60);
    ParticleDef def;
    def.position = b2Vec2(2.0f, 2.0f);  // (20, 20)
    world.particles.CreateParticle(def);
    PhysicsParticle_DrawExt(world, 0, 0, 0, 0, PhysicsParticleDrawExt{4.0f, 2.0f, 90.0f, 0x00FF00, 1.0});
    const auto p = Read();
    // 8 x 4 turned a quarter: 4 wide, 8 high around (20, 20).
    EXPECT_EQ(At(p, 19, 17), 0xFF00FF00u);
    EXPECT_EQ(At(p, 19, 22), 0xFF00FF00u);
    EXPECT_EQ(At(p, 18, 20), 0xFF00FF00u);
    EXPECT_EQ(At(p, 17, 20), kBlack);
    EXPECT_EQ(At(p, 22, 20), kBlack);
    EXPECT_EQ(At(p, 20, 25), kBlack);
}

}  // namespace

}  // namespace particle_draw_gl_test
