// The post-process passes on the real GL device with the game's own shaders: the values each
// hands its shader (read back from the program's copy of its uniforms), the switches that
// skip a pass, a pass whose shader did not compile, and the pictures they leave: recolour
// by the room's darkness, bloom that keeps the scene and adds a glow, the field of view
// sharp at its light and dim away from it; and, on noise, the bloom and field-of-view blur
// pixels against the steps and sums they stand for.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "code/struct.h"
#include "game_gl_support.h"
#include "graphics/surface.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/shader_program.h"
#include "object/instance.h"
#include "objects.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/texture_table.h"

namespace post_passes_gl_test {

namespace {

class PostPassesGlTest : public gametest::GameGlTest {
protected:
    void SetUp() override {
        gametest::GameGlTest::SetUp();
        if (HasFatalFailure()) return;
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        // Settings := { VISUAL: { SHADERS: {} } }: the passes read the switches and the scale.
        Local settings, visual, shaders;
        Struct_Create(&settings.v);
        Struct_Create(&visual.v);
        Struct_Create(&shaders.v);
        Object_SetVar(visual.v.obj, Variable_FindSlotId("SHADERS"), ARRAY_NO_INDEX, &shaders.v);
        Object_SetVar(settings.v.obj, Variable_FindSlotId("VISUAL"), ARRAY_NO_INDEX, &visual.v);
        Variable_SetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
        for (const char* name : {"bloom", "recolor", "chroma", "fov"}) Switch(name, true);
        SetScale(1);
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        room_.reset();
        gametest::GameGlTest::TearDown();
    }
    static void SetMember(const char* global, std::initializer_list<const char*> path, const char* name,
                          const RValue& value) {
        Local parent;
        Path(parent, global, path);
        ASSERT_EQ(Value_Kind(&parent.v), VALUE_OBJECT);
        Object_SetVar(parent.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &value);
    }
    static void Switch(const char* name, bool on) {
        Local v;
        Value_SetBool(&v.v, on);
        SetMember("Settings", {"VISUAL", "SHADERS"}, name, v.v);
    }
    static void SetScale(double scale) { SetMember("Settings", {"VISUAL"}, "screen_size", Local(scale).v); }
    static RValue* Path(Local& out, const char* global, std::initializer_list<const char*> members) {
        Variable_GetGlobalValue(Variable_FindSlotId(global), &out.v);
        for (const char* name : members) {
            Local next;
            if (Value_Kind(&out.v) == VALUE_OBJECT)
                Object_GetVar(out.v.obj, Variable_FindSlotId(name), ARRAY_NO_INDEX, &next.v);
            out = next;
        }
        return &out.v;
    }
    static void SetGlobal(const char* name, double value) {
        Local v(value);
        Variable_SetGlobalValue(Variable_FindSlotId(name), &v.v);
    }
    template <typename... A>
    static void Do(const char* builtin, A&&... a) {
        Local out;
        CallBuiltin(builtin, out, std::forward<A>(a)...);
    }
    // A new w x h surface cleared to colour (0xBBGGRR), with white squares at the points.
    static void Surface(Local& s, double w, double h, double colour,
                        std::initializer_list<std::pair<double, double>> dots = {}) {
        CallBuiltin("surface_create", s, w, h);
        Do("surface_set_target", s);
        Do("draw_clear", colour);
        Do("draw_set_colour", 16777215.0);
        for (const auto& [x, y] : dots) Do("draw_rectangle", x - 2, y - 2, x + 2, y + 2, false);
        Do("surface_reset_target");
    }
    // The surface's pixels as the screen shows it drawn at (0, 0).
    static std::vector<uint32_t> Pixels(const Local& surface) {
        Clear();
        Do("draw_surface", surface, 0.0, 0.0);
        return Read();
    }
    // The last values the program of shader index holds for its uniform name.
    static std::vector<float> Uniform(int32_t index, const char* name) {
        std::vector<float> values;
        const CShader* shader = Shader_Get(index);
        EXPECT_NE(shader, nullptr);
        ShaderProgram* program = shader ? ShaderProgram_Get(shader->program) : nullptr;
        if (program == nullptr) return values;
        const int32_t handle = ShaderProgram_FindUniform(*program, name);
        EXPECT_GE(handle, 0) << name;
        if (handle < 0) return values;
        const ShaderUniform& u = program->uniforms[static_cast<size_t>(handle)];
        const uint8_t* at = program->cbuffers[static_cast<size_t>(u.cbuffer)].cpu.data() + u.offset;
        const int32_t elements = std::max(u.elements, 1);
        const int32_t stride = elements > 1 ? 16 : 4 * u.columns * u.rows;  // array elements take 16 bytes
        for (int32_t e = 0; e < elements; ++e)
            for (int32_t c = 0; c < (elements > 1 ? 1 : u.columns * u.rows); ++c) {
                float v;
                std::memcpy(&v, at + e * stride + 4 * c, 4);
                values.push_back(v);
            }
        return values;
    }
    // The uniform cleared to a mark, so a pass that sets it is seen doing so.
    static void Mark(int32_t index, const char* name, int32_t count) {
        Shader_SetCurrent(index);
        Shader_Apply();
        EXPECT_TRUE(Shader_SetUniformF(Shader_GetUniform(Shader_Get(index), name), count, -7, -7, -7, -7));
        Shader_SetCurrent(-1);
        Shader_Apply();
    }
    // An instance of object at (x, y) without its events run.
    CInstance* Place(double object, float x, float y) {
        auto* instance = new CInstance(x, y, nextId_++, static_cast<int32_t>(object), true);
        Instance_Register(instance);
        room_->AddInstance(instance);
        return instance;
    }
    static void Expect(const std::vector<float>& got, std::initializer_list<float> want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        size_t i = 0;
        for (float w : want) EXPECT_NEAR(got[i++], w, 1e-6) << what << " [" << i - 1 << "]";
    }
    static int32_t Red(uint32_t pixel) { return Channel(pixel, 0); }
    static const DeviceTexture* Device(const Local& s) {
        return Texture_GetDeviceTexture(GR_Surface_Get_Texture(static_cast<int32_t>(s.Real())));
    }
    // A new w x h surface of seeded noise; opaque, or with alpha noise too.
    static void Noise(Local& s, int32_t w, int32_t h, uint32_t seed, bool opaque) {
        CallBuiltin("surface_create", s, static_cast<double>(w), static_cast<double>(h));
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (uint32_t& p : pixels) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            p = opaque ? seed | 0xFF000000u : seed;
        }
        GR_Texture_WriteRect(reinterpret_cast<const uint8_t*>(pixels.data()), Device(s), 0, 0, w, h);
    }
    // The surface's own texels, row by row (0xAABBGGRR).
    static std::vector<uint32_t> Texels(const Local& s) {
        const int32_t id = static_cast<int32_t>(s.Real());
        const int32_t w = GR_Surface_Get_Width(id), h = GR_Surface_Get_Height(id);
        std::unique_ptr<uint8_t[]> bytes = GR_Texture_ReadRect(Device(s), 0, 0, w, h);
        std::vector<uint32_t> texels(static_cast<size_t>(w) * static_cast<size_t>(h));
        if (bytes != nullptr) std::memcpy(texels.data(), bytes.get(), texels.size() * 4);
        return texels;
    }
    // The current shader's uniform name := one or two floats.
    static void SetF(int32_t shader, const char* name, double a, std::optional<double> b = std::nullopt) {
        Local key, handle;
        Value_SetString(&key.v, name);
        CallBuiltin("shader_get_uniform", handle, static_cast<double>(shader), key);
        if (b)
            Do("shader_set_uniform_f", handle, a, *b);
        else
            Do("shader_set_uniform_f", handle, a);
    }
    // target := source drawn through shader after set() has given its uniforms.
    template <typename Set>
    static void Through(const Local& target, const Local& source, int32_t shader, Set set) {
        Do("surface_set_target", target);
        Do("shader_set", static_cast<double>(shader));
        set();
        Do("draw_surface", source, 0.0, 0.0);
        Do("shader_reset");
        Do("surface_reset_target");
    }
    // The bloom's steps spelt out with interpolated sampling for the whole blur: the scene kept
    // in a spare surface made clear, the bright pass, the two blur directions, the composite
    // over the horizontal blur and the spare drawn back, opaque, into the picture.
    static void InterpolatedBloom(const Local& s, const Local& t, double scale, double threshold,
                                  double range, double intensity, double blur, double darken,
                                  double saturation) {
        Local spare, sampler, texture, key;
        CallBuiltin("surface_create", spare, 384.0, 216.0);
        Do("surface_set_target", spare);
        Do("draw_clear_alpha", 0.0, 0.0);
        Do("surface_reset_target");
        Do("surface_copy", t, 0.0, 0.0, s);
        Through(t, s, 3, [&] {
            SetF(3, "bloom_threshold", threshold);
            SetF(3, "bloom_range", range);
        });
        Do("gpu_set_tex_filter", true);
        const double steps = std::round(blur * 15) + 1;
        for (const bool across : {true, false})
            Through(across ? spare : t, across ? t : spare, 2, [&] {
                SetF(2, "blur_steps", steps);
                SetF(2, "texel_size", 1 / (384 * scale), 1 / (216 * scale));
                SetF(2, "sigma", 0.13);
                SetF(2, "blur_vector", across ? 1.0 : 0.0, across ? 0.0 : 1.0);
            });
        Do("gpu_set_tex_filter", false);
        Through(spare, s, 1, [&] {
            SetF(1, "bloom_intensity", intensity);
            SetF(1, "bloom_darken", darken);
            SetF(1, "bloom_saturation", saturation);
            Value_SetString(&key.v, "bloom_texture");
            CallBuiltin("shader_get_sampler_index", sampler, 1.0, key);
            CallBuiltin("surface_get_texture", texture, t);
            Do("texture_set_stage", sampler, texture);
        });
        Do("surface_set_target", s);
        Do("draw_surface", spare, 0.0, 0.0);
        Do("surface_reset_target");
        Do("surface_free", spare);
    }

    std::unique_ptr<CRoom> room_;
    int32_t nextId_ = 100001;
};

// u_Blend is a quarter per darkness iteration, else 0.16; the white picture moves towards
// black by that share, and with the recolour switch off nothing changes.
TEST_F(PostPassesGlTest, RecolourBlendsByTheRoomsDarknessIterations) {
    Local black;
    MakeArray(black, {0, 0, 0});
    const struct {
        std::optional<double> iters;
        float blend;
    } kCases[] = {{1, 0.25f}, {2, 0.5f}, {0, 0.16f}, {-1, 0.16f}, {std::nullopt, 0.16f}};
    for (const auto& c : kCases) {
        if (c.iters) {
            SetGlobal("ROOM_DARK_ITERS", *c.iters);
        } else {
            Local undefined;
            Value_SetUndefined(&undefined.v);
            Variable_SetGlobalValue(Variable_FindSlotId("ROOM_DARK_ITERS"), &undefined.v);
        }
        Local s, t, out;
        Surface(s, 64, 64, 16777215);
        Surface(t, 64, 64, 0);
        Call(qvl_Script_draw_surface_recolorize, out, s, t, black);
        Expect(Uniform(6, "u_Blend"), {c.blend}, "u_Blend");
        EXPECT_NEAR(Red(At(Pixels(s), 10, 10)), 255 * (1 - c.blend), 2) << c.blend;
        EXPECT_NEAR(Red(At(Pixels(t), 10, 10)), 255 * (1 - c.blend), 2) << "the scratch holds the result too";
        Do("surface_free", s);
        Do("surface_free", t);
    }
    Switch("recolor", false);
    Local s, t, out;
    Surface(s, 64, 64, 16777215);
    Surface(t, 64, 64, 0);
    Call(qvl_Script_draw_surface_recolorize, out, s, t, black);
    EXPECT_EQ(At(Pixels(s), 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(Pixels(t), 10, 10), kBlack) << "a pass switched off leaves its surfaces alone";
}

// Only the two surfaces: threshold 0.05, range 0.025, intensity ROOM_BLOOM, blur 0.1 (3
// steps), darken 0, saturation 0.5; blur 0 gives 1 step. The texel size follows the window
// scale, not the surfaces. The pass leaves no surface, shader or target behind and sampling
// point-wise; the scene survives with a glow round its bright dot.
TEST_F(PostPassesGlTest, BloomTakesItsDefaultsAndKeepsTheSceneWithAGlow) {
    SetGlobal("ROOM_BLOOM", 0.7);
    SetScale(2);
    Local s, t, out, target;
    Surface(s, 64, 64, 0x202020, {{32, 32}});
    Surface(t, 64, 64, 0);
    CallBuiltin("surface_get_target", target);
    const int32_t surfaces = GR_Surface_Count();
    Do("gpu_set_tex_filter", false);
    Call(qvl_Script_draw_surface_bloom, out, s, t);
    Expect(Uniform(3, "bloom_threshold"), {0.05f}, "threshold");
    Expect(Uniform(3, "bloom_range"), {0.025f}, "range");
    Expect(Uniform(2, "blur_steps"), {3}, "steps");
    Expect(Uniform(2, "sigma"), {0.13f}, "sigma");
    Expect(Uniform(2, "texel_size"), {1.0f / 768, 1.0f / 432}, "texel size at scale 2");
    Expect(Uniform(2, "blur_vector"), {0, 1}, "the vertical pass last");
    Expect(Uniform(1, "bloom_intensity"), {0.7f}, "intensity");
    Expect(Uniform(1, "bloom_darken"), {0}, "darken");
    Expect(Uniform(1, "bloom_saturation"), {0.5f}, "saturation");
    EXPECT_EQ(GR_Surface_Count(), surfaces) << "the spare surface is freed";
    Local now, shader, filter;
    CallBuiltin("surface_get_target", now);
    EXPECT_EQ(now.Real(), target.Real());
    CallBuiltin("shader_current", shader);
    EXPECT_EQ(shader.Real(), -1);
    CallBuiltin("gpu_get_tex_filter", filter);
    EXPECT_FALSE(Value_AsBool(&filter.v));
    // At the game's size and scale 1 a texel is a pixel; a threshold above the grey: only
    // the dot glows, and the scene keeps its grey.
    SetScale(1);
    Local big, scratch;
    Surface(big, 384, 216, 0x202020, {{100, 100}});
    Surface(scratch, 384, 216, 0);
    Call(qvl_Script_draw_surface_bloom, out, big, scratch, 0.5, 0.025, 1.0, 1.0);
    const std::vector<uint32_t> p = Pixels(big);
    EXPECT_NEAR(Red(At(p, 10, 10)), 0x20, 2) << "far from the dot the scene is as it was";
    EXPECT_EQ(At(p, 100, 100) | 0xFF000000u, 0xFFFFFFFFu) << "the dot stays white";
    EXPECT_GT(Red(At(p, 106, 100)), 0x20 + 16) << "a glow beside the dot";
    EXPECT_GT(Red(At(p, 106, 100)), Red(At(p, 112, 100))) << "fading away from it";
    SetScale(1);
    Call(qvl_Script_draw_surface_bloom, out, s, t, 0.05, 0.025, 1.0, 0.0);
    Expect(Uniform(2, "blur_steps"), {1}, "blur 0");
    Expect(Uniform(2, "texel_size"), {1.0f / 384, 1.0f / 216}, "texel size at scale 1");
    Expect(Uniform(1, "bloom_intensity"), {1}, "intensity given");
}

// At window scale 1 on surfaces of the base size every blur tap falls on a texel centre and
// the pass samples point-wise; at scale 2 the taps fall between texels and it interpolates.
// Either way both surfaces end as the steps with interpolated sampling leave them, to the
// last bit, on noise with translucent pixels.
TEST_F(PostPassesGlTest, BloomOnNoiseEqualsItsInterpolatedSteps) {
    Local out;
    for (const double scale : {1.0, 2.0}) {
        SetScale(scale);
        Local s, t, want_s, want_t;
        Noise(s, 384, 216, 11, false);
        Noise(t, 384, 216, 23, false);
        Noise(want_s, 384, 216, 11, false);
        Noise(want_t, 384, 216, 23, false);
        Call(qvl_Script_draw_surface_bloom, out, s, t, 0.3, 0.1, 0.8, 0.2, 0.1, 0.6);
        InterpolatedBloom(want_s, want_t, scale, 0.3, 0.1, 0.8, 0.2, 0.1, 0.6);
        EXPECT_TRUE(Texels(s) == Texels(want_s)) << "the picture at scale " << scale;
        EXPECT_TRUE(Texels(t) == Texels(want_t)) << "the scratch at scale " << scale;
        for (const RValue* surface : {&s, &t, &want_s, &want_t}) Do("surface_free", *surface);
    }
}

// Each pass leaves the same pixels in its picture whatever the picture's surface id, on
// noise with translucent pixels: surface 0 (the first made once the table is reset) is the
// one a surface copy replaces pixels in instead of blending over them.
TEST_F(PostPassesGlTest, PassesLeaveTheSamePixelsWhateverThePicturesSurfaceId) {
    Local centre, colour;
    MakeArray(centre, {100, 60});
    MakeArray(colour, {200, 40, 90});
    SetGlobal("ROOM_DARK_ITERS", 1);
    SetGlobal("ROOM_DARK", 0.5);
    using Surfaces = const Local(&)[3];
    const struct {
        const char* pass;
        void (*run)(Surfaces, const Local& centre, const Local& colour);
    } kPasses[] = {
        {"recolour",
         [](Surfaces p, const Local&, const Local& c) {
             Local o;
             Call(qvl_Script_draw_surface_recolorize, o, p[0], p[1], c);
         }},
        {"lookup",
         [](Surfaces p, const Local&, const Local&) {
             Local o;
             Call(qvl_Script_draw_surface_recolorize_LUT, o, p[0], p[1], 0.7);
         }},
        {"bloom",
         [](Surfaces p, const Local&, const Local&) {
             Local o;
             Call(qvl_Script_draw_surface_bloom, o, p[0], p[1], 0.3, 0.1, 0.8, 0.2, 0.1, 0.6);
         }},
        {"brightness",
         [](Surfaces p, const Local&, const Local&) {
             Local o;
             Call(qvl_Script_draw_surface_bright_sat, o, p[0], p[1], 1.2, 0.8);
         }},
        {"chroma",
         [](Surfaces p, const Local&, const Local&) {
             Local o;
             Call(qvl_Script_draw_surface_chroma_aberration, o, p[0], p[1], 2.0);
         }},
        {"radial",
         [](Surfaces p, const Local& at, const Local&) {
             Local o;
             Call(qvl_Script_draw_surface_radial_blur, o, p[0], p[1], at, 0.2, 1.1);
         }},
        {"field of view",
         [](Surfaces p, const Local&, const Local&) {
             Local o;
             Call(qvl_Script_draw_surface_fov, o, p[0], p[1], p[2]);
         }},
    };
    for (const auto& c : kPasses) {
        GR_Surface_Reset();
        Local zero[3], later[3];
        // The picture, the scratch and the field of view's third surface, alike in both sets.
        const auto make = [](Local(&surfaces)[3]) {
            for (uint32_t i = 0; i < 3; ++i) Noise(surfaces[i], 128, 72, 11 + 12 * i, false);
        };
        make(zero);
        make(later);
        ASSERT_EQ(zero[0].Real(), 0) << "the first surface after a reset";
        c.run(zero, centre, colour);
        c.run(later, centre, colour);
        EXPECT_TRUE(Texels(zero[0]) == Texels(later[0])) << "the picture, " << c.pass;
        EXPECT_TRUE(Texels(zero[1]) == Texels(later[1])) << "the scratch, " << c.pass;
        for (const Local& surface : zero) Do("surface_free", surface);
        for (const Local& surface : later) Do("surface_free", surface);
    }
}

// The field-of-view blur on opaque noise the size its u_size names: each pixel is the mean of
// the 5 x 5 point samples 0.625 pixels apart, which land on the pixel and its neighbours with
// weights 2, 1, 2 along each axis.
TEST_F(PostPassesGlTest, FieldOfViewBlurIsTheMeanOfItsGrid) {
    constexpr int32_t kW = 384, kH = 216;
    Local source, target, size, key, handle;
    Noise(source, kW, kH, 5, true);
    CallBuiltin("surface_create", target, static_cast<double>(kW), static_cast<double>(kH));
    MakeArray(size, {kW, kH, 1.25});
    Through(target, source, 23, [&] {
        Value_SetString(&key.v, "u_size");
        CallBuiltin("shader_get_uniform", handle, 23.0, key);
        Do("shader_set_uniform_f_array", handle, size);
    });
    const std::vector<uint32_t> in = Texels(source), got = Texels(target);
    const int32_t taps[5] = {-1, -1, 0, 1, 1};
    int32_t worst = 0;
    for (int32_t y = 2; y < kH - 2; ++y)
        for (int32_t x = 2; x < kW - 2; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                double sum = 0;
                for (int32_t dy : taps)
                    for (int32_t dx : taps)
                        sum += Channel(in[static_cast<size_t>((y + dy) * kW + x + dx)], c);
                const int32_t want = static_cast<int32_t>(std::lround(sum / 25));
                worst = std::max(worst, std::abs(Channel(got[static_cast<size_t>(y * kW + x)], c) - want));
            }
    EXPECT_LE(worst, 1) << "the largest difference from the grid's mean, in 1/255";
    Do("surface_free", source);
    Do("surface_free", target);
}

// Radial blur shares the bloom switch; on, its centre is in 384 x 216 screen units.
TEST_F(PostPassesGlTest, RadialBlurRunsOnlyWithBloom) {
    Local centre, out;
    MakeArray(centre, {192, 54});
    Mark(0, "u_strong", 1);
    Switch("bloom", false);
    Local s, t;
    Surface(s, 64, 64, 0, {{10, 10}});
    Surface(t, 64, 64, 0);
    const std::vector<uint32_t> before = Pixels(s);
    Call(qvl_Script_draw_surface_radial_blur, out, s, t, centre, 0.5, 1.0);
    EXPECT_EQ(Pixels(s), before);
    Expect(Uniform(0, "u_strong"), {-7}, "not set with bloom off");
    Switch("bloom", true);
    Call(qvl_Script_draw_surface_radial_blur, out, s, t, centre, 0.5, 1.0);
    Expect(Uniform(0, "u_pos"), {0.5f, 0.25f}, "u_pos");
    Expect(Uniform(0, "u_strong"), {0.5f}, "u_strong");
    Expect(Uniform(0, "u_zoom"), {1}, "u_zoom");
    EXPECT_NE(Pixels(s), before) << "the dot is smeared towards the centre";
}

// The remaining simple passes hand their arguments on; the lookup pass defaults strength 1
// and leaves the draw alpha 1; brightness and saturation run whatever the switches say.
TEST_F(PostPassesGlTest, SimplePassesHandTheirArgumentsOn) {
    Local s, t, out;
    Surface(s, 64, 64, 0x404040);
    Surface(t, 64, 64, 0);
    for (const char* name : {"bloom", "recolor", "chroma", "fov"}) Switch(name, false);
    Call(qvl_Script_draw_surface_bright_sat, out, s, t, 0.25, 0.0);
    Expect(Uniform(16, "u_brightness"), {0.25f}, "brightness");
    Expect(Uniform(16, "u_saturation"), {0}, "saturation");
    EXPECT_NEAR(Red(At(Pixels(s), 3, 3)), 0x40 / 4, 2) << "scaled with every switch off";
    Switch("chroma", true);
    Call(qvl_Script_draw_surface_chroma_aberration, out, s, t, 2.5);
    Expect(Uniform(5, "u_Distance"), {2.5f}, "distance");
    Switch("recolor", true);
    Do("draw_set_alpha", 0.5);
    Call(qvl_Script_draw_surface_recolorize_LUT, out, s, t);
    Expect(Uniform(17, "strength"), {1}, "strength");
    Local alpha;
    CallBuiltin("draw_get_alpha", alpha);
    EXPECT_EQ(alpha.Real(), 1);
}

// A pass whose shader did not compile is skipped: its surfaces are left as they were.
TEST_F(PostPassesGlTest, APassWhoseShaderFailedIsSkipped) {
    CShader* shader = Shader_Get(16);
    ASSERT_NE(shader, nullptr);
    Local s, t, out;
    Surface(s, 64, 64, 0x404040);
    Surface(t, 64, 64, 0);
    shader->hasError = true;
    Call(qvl_Script_draw_surface_bright_sat, out, s, t, 0.25, 1.0);
    shader->hasError = false;
    EXPECT_NEAR(Red(At(Pixels(s), 3, 3)), 0x40, 1);
    EXPECT_EQ(At(Pixels(t), 3, 3), kBlack);
}

// The chromatic distance is max(3, 4 x ROOM_DARK); the light's centre is (192, 108) with no
// one to follow, else an NPC playing the player; a menu room or the switch off skips the
// pass. The picture stays sharp at the light and is dimmed far from it.
TEST_F(PostPassesGlTest, FieldOfViewFollowsThePlayerAndDimsAwayFromIt) {
    const struct {
        double dark;
        float distance;
    } kDistances[] = {{0, 3}, {0.5, 3}, {0.75, 3}, {1, 4}};
    Local s, t, a, out;
    Surface(s, 384, 216, 0xA0A0A0);
    Surface(t, 384, 216, 0);
    Surface(a, 384, 216, 0);
    // With the chroma switch off the auxiliary surface still gets the plain copy, blurred
    // into the scratch one.
    SetGlobal("ROOM_DARK", 0);
    Switch("chroma", false);
    Call(qvl_Script_draw_surface_fov, out, s, t, a);
    EXPECT_NEAR(Red(At(Pixels(a), 100, 100)), 0xA0, 1) << "the plain copy";
    EXPECT_NEAR(Red(At(Pixels(t), 100, 100)), 0xA0, 1) << "a flat picture blurs to itself";
    Switch("chroma", true);
    for (const auto& c : kDistances) {
        SetGlobal("ROOM_DARK", c.dark);
        Call(qvl_Script_draw_surface_fov, out, s, t, a);
        Expect(Uniform(5, "u_Distance"), {c.distance}, "distance");
    }
    Expect(Uniform(22, "u_posX"), {192}, "centre x");
    Expect(Uniform(22, "u_posY"), {108}, "centre y");
    Expect(Uniform(22, "u_rad"), {0.16f}, "radius");
    Expect(Uniform(23, "u_size"), {384, 216, 1.25f}, "blur size");
    // Sharp at the centre, dimmed to about a third in the corner.
    Do("surface_free", s);
    Surface(s, 384, 216, 0xA0A0A0);
    Call(qvl_Script_draw_surface_fov, out, s, t, a);
    std::vector<uint32_t> p = Pixels(s);
    EXPECT_NEAR(Red(At(p, 192, 108)), 0xA0, 2);
    EXPECT_NEAR(Red(At(p, 2, 2)), 0xA0 * 0.34, 4);
    // An NPC playing the player carries the light.
    CInstance* npc = Place(obj::parent_NPC, 50, 60);
    Local yes;
    Value_SetBool(&yes.v, true);
    Object_SetVar(npc, Variable_FindSlotId("is_player"), ARRAY_NO_INDEX, &yes.v);
    Call(qvl_Script_draw_surface_fov, out, s, t, a);
    Expect(Uniform(22, "u_posX"), {50}, "the NPC's x");
    Expect(Uniform(22, "u_posY"), {60}, "the NPC's y");
    // A menu room, or the switch off: nothing is drawn.
    Mark(22, "u_posX", 1);
    CInstance* controller = Place(obj::o_Controller_main, 0, 0);
    Object_SetVar(controller, Variable_FindSlotId("ROOM_IS_MENU"), ARRAY_NO_INDEX, &yes.v);
    Do("surface_free", s);
    Surface(s, 384, 216, 0xA0A0A0);
    Call(qvl_Script_draw_surface_fov, out, s, t, a);
    Expect(Uniform(22, "u_posX"), {-7}, "menu room");
    EXPECT_NEAR(Red(At(Pixels(s), 2, 2)), 0xA0, 1);
    Local no;
    Value_SetBool(&no.v, false);
    Object_SetVar(controller, Variable_FindSlotId("ROOM_IS_MENU"), ARRAY_NO_INDEX, &no.v);
    Switch("fov", false);
    Call(qvl_Script_draw_surface_fov, out, s, t, a);
    Expect(Uniform(22, "u_posX"), {-7}, "switch off");
}

}  // namespace

}  // namespace post_passes_gl_test
