// Drawing particles into the vertex batch of the recording device: the built-in quad on a
// whole pixel, tint and alpha, draw order, additive switching in the device's call log, a
// data-file shape image replacing one shape, stretched sprite frames, a particle of life 0
// ending its emitter's drawing, and a run of quads matching its particles drawn one by one.
#include <cmath>
#include <cstring>

#include "../gpu_fake_support.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/render_state.h"
#include "particle/particle_draw.h"
#include "particle_test_support.h"
#include "sprite/embedded_images.h"
#include "sprite/texture_table.h"

namespace particle_draw_test {

namespace {

class ParticleDrawTest : public parttest::ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        ParticleTextures_Create();
        gpu_.Clear();
    }
    void TearDown() override {
        ParticleTextures_Free();
        EmbeddedImages_Clear();
        ParticleShapes_Init();
        ParticleTest::TearDown();
    }
    // A system holding one particle of a new type at (x, y) with the given size.
    int32_t OneParticle(float x, float y, float size, int32_t* type) {
        *type = ParticleType_Create();
        ParticleType_SetSize(*type, size, size, 0, 0);
        const int32_t s = ParticleSystem_CreateEmpty(-1, true);
        Particles_Create(s, x, y, *type, 1);
        return s;
    }
    static std::vector<VertexTextured> Vertices(const RecordedBatch& b) {
        std::vector<VertexTextured> v(b.bytes.size() / sizeof(VertexTextured));
        std::memcpy(v.data(), b.bytes.data(), v.size() * sizeof(VertexTextured));
        return v;
    }
    static GpuHandle HandleOf(int32_t textureId) {
        const TextureEntry* t = Texture_GetRecord(textureId);
        return t != nullptr && t->deviceTexture != nullptr ? t->deviceTexture->handle : 0;
    }

    FakeGpuScope gpu_;
};

TEST_F(ParticleDrawTest, ABuiltInShapeIsOneQuadCentredOnAWholePixel) {
    int32_t t = 0;
    const int32_t s = OneParticle(10.7f, 20.2f, 0.5f, &t);
    ParticleType_SetShape(t, 2);
    ParticleType_SetScale(t, 1, 2);
    ParticleSystem_SetPosition(s, 1, 0);
    CParticle& p = ParticleEmitter_Get(s, 0)->particles[0];
    p.colour = 0x80FF40;
    p.alpha = 0.5f;
    ParticleSystem_Draw(s, 0x8080FF, 1.0f);
    const auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].type, PRIMITIVE_TRIANGLE_LIST);
    EXPECT_EQ(batches[0].texture, HandleOf(ParticleTexture_Builtin(2)));
    const auto v = Vertices(batches[0]);
    ASSERT_EQ(v.size(), 6u);
    // Centre (11, 20): 16 pixels either side across, 32 up and down.
    const float expect[6][4] = {{-5, -12, 0, 0}, {27, -12, 1, 0}, {27, 52, 1, 1},
                                {27, 52, 1, 1},  {-5, 52, 0, 1},  {-5, -12, 0, 0}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, expect[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, expect[i][1]);
        EXPECT_FLOAT_EQ(v[i].u, expect[i][2]);
        EXPECT_FLOAT_EQ(v[i].v, expect[i][3]);
        // Red 0x40 x 0xFF / 255, green 0xFF x 0x80 / 255, blue 0x80 x 0x80 / 255 (64.25); alpha 127.
        EXPECT_EQ(v[i].colour, 0x7F408040u);
    }
}

TEST_F(ParticleDrawTest, ATurnedQuadRotatesItsCornersCounterClockwise) {
    int32_t t = 0;
    const int32_t s = OneParticle(30, 30, 0.25f, &t);
    ParticleType_SetOrientation(t, 90, 90, 0, 0, false);
    ParticleEmitter_Get(s, 0)->particles[0].angle = 90;
    ParticleSystem_Draw(s, 0xFFFFFF, 1);
    const auto v = Vertices(gpu_.Batches().at(0));
    // The top-left corner (-8, -8) turns to (-8, 8): on screen, a quarter turn anticlockwise.
    EXPECT_NEAR(v[0].x, 22, 1e-4f);
    EXPECT_NEAR(v[0].y, 38, 1e-4f);
}

// Every corner of a quad turned by an angle that is not a quarter turn, in the triangles'
// order (top-left, top-right, bottom-right, bottom-right, bottom-left, top-left), each at its
// offset turned anticlockwise on screen.
TEST_F(ParticleDrawTest, EveryCornerOfATurnedQuadTurnsAboutTheCentre) {
    int32_t t = 0;
    const int32_t s = OneParticle(30, 40, 0.25f, &t);
    ParticleType_SetScale(t, 2, 1);
    ParticleEmitter_Get(s, 0)->particles[0].angle = 30;
    ParticleSystem_Draw(s, 0xFFFFFF, 1);
    const auto v = Vertices(gpu_.Batches().at(0));
    ASSERT_EQ(v.size(), 6u);
    const double r = 30 * 3.14159265358979 / 180, c = std::cos(r), sn = std::sin(r);
    const double hw = 16, hh = 8;  // 32 x the scaled size either side
    const double corners[6][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
    const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const double ox = corners[i][0], oy = corners[i][1];
        EXPECT_NEAR(v[i].x, 30 + c * ox + sn * oy, 1e-3);
        EXPECT_NEAR(v[i].y, 40 - sn * ox + c * oy, 1e-3);
        EXPECT_EQ(v[i].u, uv[i][0]);
        EXPECT_EQ(v[i].v, uv[i][1]);
    }
}

// The drawn alpha is the product of the call's and the particle's, truncated into 0..255.
TEST_F(ParticleDrawTest, TheAlphaIsTruncatedAndHeldWithinTheByte) {
    const struct {
        float drawAlpha, particleAlpha;
        uint32_t expected;
    } cases[] = {{1, 0.999f, 254}, {2, 0.75f, 255}, {1, 1, 255}, {-1, 0.5f, 0}, {0.5f, 0.01f, 1}};
    int32_t t = 0;
    const int32_t s = OneParticle(10, 10, 0.25f, &t);
    ParticleSystem_Draw(s, 0xFFFFFF, 1);  // the first use makes the device texture
    for (const auto& k : cases) {
        SCOPED_TRACE(k.drawAlpha * k.particleAlpha);
        gpu_.Clear();
        ParticleEmitter_Get(s, 0)->particles[0].alpha = k.particleAlpha;
        ParticleSystem_Draw(s, 0xFFFFFF, k.drawAlpha);
        const auto v = Vertices(gpu_.Batches().at(0));
        ASSERT_EQ(v.size(), 6u);
        for (const VertexTextured& x : v) EXPECT_EQ(x.colour >> 24, k.expected);
    }
}

TEST_F(ParticleDrawTest, DrawOrderFollowsOldToNew) {
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    Particles_Create(s, 10, 10, t, 1);
    Particles_Create(s, 40, 10, t, 1);
    ParticleSystem_Draw(s, 0xFFFFFF, 1);  // the first use makes the device texture
    for (bool oldToNew : {true, false}) {
        SCOPED_TRACE(oldToNew);
        gpu_.Clear();
        ParticleSystem_SetDrawOrder(s, oldToNew);
        ParticleSystem_Draw(s, 0xFFFFFF, 1);
        const auto batches = gpu_.Batches();
        ASSERT_EQ(batches.size(), 1u);
        const auto v = Vertices(batches[0]);
        ASSERT_EQ(v.size(), 12u);
        EXPECT_LT(v[0].x, 20.0f + (oldToNew ? 0 : 30));
        EXPECT_GT(v[0].x, oldToNew ? -30.0f : 0.0f);
    }
}

// More quads than one device buffer holds, drawn twice in a frame and again in the next:
// every particle's quad reaches the device once, in order, whatever buffer it lands in.
TEST_F(ParticleDrawTest, EveryQuadOfAnEmitterLargerThanAVertexBufferIsDrawnInOrder) {
    constexpr int32_t kCount = 5000;  // a ring buffer holds 4096 of these quads
    int32_t t = 0;
    const int32_t s = OneParticle(0, 0, 0.25f, &t);
    for (int32_t i = 1; i < kCount; ++i)
        Particles_Create(s, static_cast<float>(i % 200), static_cast<float>(i / 200), t, 1);
    ParticleSystem_SetDrawOrder(s, true);
    ParticleSystem_Draw(s, 0xFFFFFF, 1);  // the first use makes the device texture
    for (int32_t frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        gpu_.Clear();
        ParticleSystem_Draw(s, 0xFFFFFF, 1);
        ParticleSystem_Draw(s, 0xFFFFFF, 0.5f);
        std::vector<VertexTextured> v;
        for (const RecordedBatch& b : gpu_.Batches()) {
            const auto part = Vertices(b);
            v.insert(v.end(), part.begin(), part.end());
        }
        ASSERT_EQ(v.size(), 2u * 6 * kCount);
        int32_t wrong = 0;
        for (size_t q = 0; q < 2u * kCount; ++q) {
            const auto i = static_cast<int32_t>(q % kCount);
            const float x = static_cast<float>(i % 200) - 8, y = static_cast<float>(i / 200) - 8;
            const uint32_t alpha = q < kCount ? 255u : 127u;
            const VertexTextured& tl = v[q * 6];
            const VertexTextured& br = v[q * 6 + 2];
            if ((tl.x != x || tl.y != y || br.x != x + 16 || br.y != y + 16 || tl.colour >> 24 != alpha) &&
                ++wrong <= 5)
                ADD_FAILURE() << "quad " << q << " at " << tl.x << "," << tl.y;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ParticleDrawTest, AdditiveTypesSwitchBlendingOnAndOffAndTheEmitterEndsNormal) {
    const int32_t plain = ParticleType_Create(), glow = ParticleType_Create();
    ParticleType_SetBlend(glow, true);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    for (int32_t t : {plain, glow, glow, plain}) Particles_Create(s, 10, 10, t, 1);
    ParticleSystem_Draw(s, 0xFFFFFF, 1);
    VertexBuilder_Flush();
    // Draws and blend-state changes as the device saw them.
    std::string log;
    for (const std::string& call : gpu_.device->calls) {
        if (call == "SetBlendState") log += "B";
        if (call.rfind("Draw", 0) == 0) log += "D";
    }
    // plain | glow glow (one batch) | plain: a state change before each of the later batches.
    EXPECT_EQ(log.substr(log.find('D')), "DBDBD");
    EXPECT_EQ(gpu_.Batches().size(), 3u);
    RenderStateCache& c = RenderState_Cache();
    EXPECT_EQ(RenderStateCache::GetRenderState(c, RS_destblend), 6);
}

TEST_F(ParticleDrawTest, ADataFileShapeImageReplacesOnlyItsShape) {
    // An EMBI chunk naming one image "pt_shape_star" whose entry is on a texture of our own.
    const std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    const int32_t page = Texture_CreateFromPixels(16, 16, pixels.data(), pixels.size());
    std::vector<uint8_t> image(8 + 16 + 32 + sizeof(TexturePageEntry), 0);
    const uint32_t words[6] = {1, 1, 24, 40, 0, 0};
    std::memcpy(image.data() + 8, words, 16);
    std::memcpy(image.data() + 24, "my_pt_shape_star", 17);
    TexturePageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 64, 64, static_cast<int16_t>(page)};
    std::memcpy(image.data() + 56, &entry, sizeof entry);
    const uint32_t entryOffset = 56;
    std::memcpy(image.data() + 20, &entryOffset, 4);
    std::string error;
    ASSERT_TRUE(EmbeddedImages_Load(image, 8, 16, &error)) << error;
    ParticleShapes_Init();
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape)
        EXPECT_EQ(ParticleShape_DataImage(shape) != nullptr, shape == 4) << shape;

    const int32_t star = ParticleType_Create(), line = ParticleType_Create();
    ParticleType_SetShape(star, 4);
    ParticleType_SetShape(line, 3);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    Particles_Create(s, 10.5f, 10.5f, star, 1);
    Particles_Create(s, 10.5f, 10.5f, line, 1);
    ParticleSystem_Draw(s, 0xFFFFFF, 1);
    const auto batches = gpu_.Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].texture, HandleOf(page));
    EXPECT_EQ(batches[1].texture, HandleOf(ParticleTexture_Builtin(3)));
    // The image is placed at the exact position (its origin at 32, 32 of its frame).
    EXPECT_FLOAT_EQ(Vertices(batches[0])[0].x, 10.5f - 32);
    Texture_Free(page);
}

TEST_F(ParticleDrawTest, StretchedSpriteFramesSpreadOverTheLife) {
    CParticleType type;
    type.stretch = true;
    CParticle p;
    p.life = 40;
    p.frameStart = 0;
    const int32_t expected[][2] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {39, 3}};
    for (const auto& [age, frame] : expected) {
        p.age = age;
        EXPECT_EQ(Particle_SpriteFrame(p, type, 4), frame) << age;
    }
    type.stretch = false;
    p.frameStart = 2;
    EXPECT_EQ(Particle_SpriteFrame(p, type, 4), 41);
    type.animate = false;
    EXPECT_EQ(Particle_SpriteFrame(p, type, 4), 2);
}

// The stopper follows two particles of the drawn type, so it also ends a run of quads
// already under way; the last of them, of the same type as the run, is left undrawn.
TEST_F(ParticleDrawTest, ALifeZeroParticleOrABadShapeEndsTheEmittersDrawing) {
    const int32_t t = ParticleType_Create(), bad = ParticleType_Create(), newborn = ParticleType_Create();
    ParticleType_SetShape(bad, 14);
    ParticleType_SetLife(newborn, 0, 0);
    const struct {
        const char* what;
        int32_t type;
        bool endsLife;
    } stoppers[] = {{"a bad shape", bad, false},
                    {"a type of life 0", newborn, false},
                    {"the run's type at life 0", t, true}};
    for (const auto& k : stoppers) {
        SCOPED_TRACE(k.what);
        gpu_.Clear();
        const int32_t s = ParticleSystem_CreateEmpty(-1, true);
        for (int32_t type : {t, t, k.type, t}) Particles_Create(s, 10, 10, type, 1);
        if (k.endsLife) ParticleEmitter_Get(s, 0)->particles[2].life = 0;
        ParticleSystem_Draw(s, 0xFFFFFF, 1);
        EXPECT_EQ(Vertices(gpu_.Batches().at(0)).size(), 12u);
        ParticleSystem_Destroy(s);
    }
}

// Consecutive particles of one type are written as a run into the batch's reserved room;
// each must come out byte for byte as it does when it is drawn alone. The mix covers wiggles,
// angles (relative, tiny, negative zero), signed-zero and negative sizes, scales, additive
// blending, NaN and out-of-range alphas, a tint and a moved system, walked both ways and with
// steps past either end of the list.
TEST_F(ParticleDrawTest, AParticleInARunIsDrawnExactlyAsWhenDrawnAlone) {
    const int32_t plain = ParticleType_Create(), wiggly = ParticleType_Create(), glow = ParticleType_Create(),
                  relative = ParticleType_Create();
    ParticleType_SetShape(wiggly, 4);
    ParticleType_SetSize(wiggly, 0.2f, 0.9f, 0, 0.3f);
    ParticleType_SetOrientation(wiggly, 0, 360, 1, 20, false);
    ParticleType_SetScale(wiggly, 1.5f, 0.5f);
    ParticleType_SetBlend(glow, true);
    ParticleType_SetScale(glow, -1, 2);
    ParticleType_SetOrientation(relative, 0, 0, 0, 0, true);
    ParticleType_SetSize(relative, 0.5f, 0.5f, 0, 0.1f);  // a size wiggle without an angle one
    ParticleType_SetDirection(relative, 0, 360, 0, 0);
    const int32_t s = ParticleSystem_CreateEmpty(-1, true);
    for (int32_t type : {plain, plain, plain, wiggly, wiggly, glow, glow, glow, relative, relative, plain,
                         wiggly, plain, plain, glow, relative, relative, relative})
        Particles_Create(s, 10, 10, type, 2);
    CParticleEmitter* e = ParticleEmitter_Get(s, 0);
    for (int32_t i = 0; i < e->count; ++i) {
        CParticle& p = e->particles[static_cast<size_t>(i)];
        p.x = static_cast<float>(i * 37 % 200) - 50.5f;
        p.y = i % 7 == 0 ? -0.0f : static_cast<float>(i * 53 % 150) - 0.7f;
        p.age = i % 37;
        p.seed = i * 7919 % 100000;
        p.colour = static_cast<int32_t>((static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF);
        p.alpha = i % 13 == 0 ? NAN : static_cast<float>(i % 11) / 8 - 0.2f;
        p.size = i % 5 == 0 ? -0.0f : (i % 9 == 0 ? -0.3f : p.size);
        p.angle = i % 4 == 0 ? -0.0f : (i % 6 == 0 ? 1e-5f : static_cast<float>(i * 29 % 360) - 180);
    }
    ParticleSystem_SetPosition(s, 3.25f, -7.5f);
    ParticleSystem_Draw(s, 0xFFFFFF, 1);  // the first use makes the device textures
    // The vertex bytes drawn since the last call, each vertex followed by its texture.
    auto drawnBytes = [this] {
        std::vector<uint8_t> bytes;
        for (const RecordedBatch& b : gpu_.Batches()) {
            for (size_t at = 0; at + sizeof(VertexTextured) <= b.bytes.size(); at += sizeof(VertexTextured)) {
                bytes.insert(bytes.end(), b.bytes.begin() + static_cast<ptrdiff_t>(at),
                             b.bytes.begin() + static_cast<ptrdiff_t>(at + sizeof(VertexTextured)));
                const auto* texture = reinterpret_cast<const uint8_t*>(&b.texture);
                bytes.insert(bytes.end(), texture, texture + sizeof b.texture);
            }
        }
        gpu_.Clear();
        return bytes;
    };
    const int32_t n = e->count;
    const struct {
        int32_t first, end, step;
    } walks[] = {{0, n, 1}, {n - 1, -1, -1}, {1, n + 40, 3}, {n + 5, 2, -2}, {-1, n, 1}, {5, 6, 1}};
    gpu_.Clear();
    for (const auto& w : walks) {
        SCOPED_TRACE(testing::Message() << w.first << ".." << w.end << " by " << w.step);
        ParticleEmitter_Draw(s, 0, w.first, w.end, w.step, 0x40C0FF, 0.9f);
        const std::vector<uint8_t> whole = drawnBytes();
        std::vector<uint8_t> alone;
        for (int32_t i = w.first; w.step > 0 ? i < w.end : i > w.end; i += w.step) {
            if (i < 0 || i >= n) break;
            ParticleEmitter_Draw(s, 0, i, i + 1, 1, 0x40C0FF, 0.9f);
            const std::vector<uint8_t> one = drawnBytes();
            EXPECT_EQ(one.size(), 6 * (sizeof(VertexTextured) + sizeof(GpuHandle))) << i;
            alone.insert(alone.end(), one.begin(), one.end());
        }
        EXPECT_EQ(whole.size(), alone.size());
        EXPECT_TRUE(whole == alone);
    }
}

}  // namespace

}  // namespace particle_draw_test
