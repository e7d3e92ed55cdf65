// The GPU-state and lighting built-ins: the registrar's fixed order with and without the
// newer runtime, the setters' and getters' messages (byte for byte) and defaults, blend
// mode read-back, fog, sampler stages, whole-state snapshots through a ds_map, the lights
// and the flushes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../header_test_support.h"
#include "../script_error_support.h"
#include "builtin_call_support.h"
#include "debug/debug_messages.h"
#include "function/function_gpu.h"
#include "function/function_matrix.h"
#include "graphics/draw_state.h"
#include "graphics_api/colour.h"
#include "graphics_api/render_state.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

namespace gpu_builtins_test {

using builtintest::Args;
using builtintest::Call;
using builtintest::Result;

namespace {

// The registrar's whole table in order; the first twelve are registered always.
const std::vector<std::string> kOrder = {
    "matrix_get", "matrix_set", "matrix_build_identity", "matrix_build", "matrix_build_lookat",
    "matrix_build_projection_ortho", "matrix_build_projection_perspective",
    "matrix_build_projection_perspective_fov", "matrix_multiply", "matrix_transform_vertex", "draw_texture_flush",
    "draw_flush",
    // newer runtime only from here
    "matrix_stack_push", "matrix_stack_pop", "matrix_stack_set", "matrix_stack_clear", "matrix_stack_top",
    "matrix_stack_is_empty", "gpu_set_blendenable", "gpu_set_ztestenable", "gpu_set_zfunc", "gpu_set_zwriteenable",
    "gpu_set_fog", "gpu_set_cullmode", "gpu_set_blendmode", "gpu_set_blendmode_ext", "gpu_set_blendmode_ext_sepalpha",
    "gpu_set_colorwriteenable", "gpu_set_colourwriteenable", "gpu_set_alphatestenable", "gpu_set_alphatestref",
    "gpu_set_texfilter", "gpu_set_texfilter_ext", "gpu_set_texrepeat", "gpu_set_texrepeat_ext", "gpu_set_tex_filter",
    "gpu_set_tex_filter_ext", "gpu_set_tex_repeat", "gpu_set_tex_repeat_ext", "gpu_set_tex_mip_filter",
    "gpu_set_tex_mip_filter_ext", "gpu_set_tex_mip_bias", "gpu_set_tex_mip_bias_ext", "gpu_set_tex_min_mip",
    "gpu_set_tex_min_mip_ext", "gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext", "gpu_set_tex_max_aniso",
    "gpu_set_tex_max_aniso_ext", "gpu_set_tex_mip_enable", "gpu_set_tex_mip_enable_ext", "gpu_get_blendenable",
    "gpu_get_ztestenable", "gpu_get_zfunc", "gpu_get_zwriteenable", "gpu_get_fog", "gpu_get_cullmode",
    "gpu_get_blendmode", "gpu_get_blendmode_ext", "gpu_get_blendmode_ext_sepalpha", "gpu_get_blendmode_src",
    "gpu_get_blendmode_dest", "gpu_get_blendmode_srcalpha", "gpu_get_blendmode_destalpha",
    "gpu_get_colorwriteenable", "gpu_get_colourwriteenable", "gpu_get_alphatestenable", "gpu_get_alphatestref",
    "gpu_get_texfilter", "gpu_get_texfilter_ext", "gpu_get_texrepeat", "gpu_get_texrepeat_ext", "gpu_get_tex_filter",
    "gpu_get_tex_filter_ext", "gpu_get_tex_repeat", "gpu_get_tex_repeat_ext", "gpu_get_tex_mip_filter",
    "gpu_get_tex_mip_filter_ext", "gpu_get_tex_mip_bias", "gpu_get_tex_mip_bias_ext", "gpu_get_tex_min_mip",
    "gpu_get_tex_min_mip_ext", "gpu_get_tex_max_mip", "gpu_get_tex_max_mip_ext", "gpu_get_tex_max_aniso",
    "gpu_get_tex_max_aniso_ext", "gpu_get_tex_mip_enable", "gpu_get_tex_mip_enable_ext", "gpu_push_state",
    "gpu_pop_state", "gpu_get_state", "gpu_set_state", "draw_light_define_ambient", "draw_light_define_direction",
    "draw_light_define_point", "draw_light_enable", "draw_set_lighting", "draw_light_get_ambient", "draw_light_get",
    "draw_get_lighting"};

// Reads the raw stored value, past whatever conversion the matching getter makes. Fog enabled with
// 2 reads 2 here, while gpu_get_fog answers 1.
int32_t RenderState(int32_t state) {
    return RenderStateCache::GetRenderState(RenderState_Cache(), state);
}
// Every sampler state comes back as an int32_t slot. States that hold a fraction, such as the mip
// bias, are float bits in that slot and must go through RenderState_BitsFloat before they are
// compared.
int32_t SamplerState(int32_t stage, int32_t state) {
    return RenderStateCache::GetSamplerState(RenderState_Cache(), stage, state);
}

// Gives each test the newer runtime's full built-in table and default render, sampler and light
// state. That state is global, so it is reset both before and after a test. The helpers call
// built-ins by name, as a script would.
class GpuBuiltinsTest : public ::testing::Test {
protected:
    // The runtime is chosen before GPU_Register, because the registrar reads that choice: without
    // the newer runtime only the first twelve names would exist and nearly every call below would
    // fail to find its built-in.
    void SetUp() override {
        Function_Clear();
        TestHeader_UseRuntime(true);
        GPU_Register();
        RenderStateCache::Reset(RenderState_Cache());
        GpuLights_Reset();
        Debug_ClearMessages();
    }
    // The draw colour is put back as well, since registering under the newer runtime turns it
    // white. The ds tables are reset because maps made by gpu_get_state and CreateDsMap are not
    // destroyed by the tests themselves.
    void TearDown() override {
        RenderStateCache::Reset(RenderState_Cache());
        GpuLights_Reset();
        GR_ResetDrawColourState();
        Function_Clear();
        Header_Reset();
        DsTables_ResetForTest();
    }

    // Returns the call's result as a number. It serves setters too, where the tests mostly ignore
    // the answer and look at the stored state instead.
    static double Number(const char* name, Args& args) {
        Result r;
        Call(r, name, args);
        return r.Real();
    }
    static double Number(const char* name) {
        Args none;
        return Number(name, none);
    }
    // For getters that answer an array: fog gives four values, the write mask four, a light seven.
    static std::vector<double> Reals(const char* name, Args& args) {
        Result r;
        Call(r, name, args);
        return r.Reals();
    }
    static std::vector<double> Reals(const char* name) {
        Args none;
        return Reals(name, none);
    }
    // The error message, and the result the refused call left.
    static std::string ErrorOf(const char* name, Args& args, double* left = nullptr) {
        // The result lives outside the lambda so that it can still be read after the built-in has
        // raised its error. A call that raises nothing yields the text "<no error>".
        Result r;
        std::string message = errortest::ErrorOf([&] { Call(r, name, args); });
        if (left != nullptr) *left = r.Real();
        return message;
    }
};

// A plain TEST and not the fixture, because it needs the table under both runtimes. It therefore
// has to do its own clearing at the end.
TEST(GpuRegistrarTest, RegistersItsTableInOrderAndOnlyTheFirstTwelveWithoutTheNewerRuntime) {
    // The older runtime goes first, so the full table of the second pass is still registered when
    // the checks after the loop look up names such as gpu_set_fog.
    for (bool newer : {false, true}) {
        Function_Clear();
        GR_ResetDrawColourState();
        TestHeader_UseRuntime(newer);
        // Taken before GPU_Register, since that call may change the colour. Without the newer
        // runtime the same value must still be there afterwards.
        const uint32_t colourBefore = Draw_State().colour;
        GPU_Register();
        const std::vector<std::string> expected(kOrder.begin(), newer ? kOrder.end() : kOrder.begin() + 12);
        EXPECT_EQ(builtintest::RegisteredNames(), expected) << "newer " << newer;
        EXPECT_EQ(Draw_State().colour, newer ? 0xFFFFFFFFu : colourBefore) << "the newer runtime draws in white";
    }
    // The sum follows the groups of the table: 12 names always present, 6 for the matrix stack, 33
    // setters, 37 getters, 4 for whole states and 8 for lights, 100 in all. A name added to the
    // table changes one of these terms.
    ASSERT_EQ(kOrder.size(), 12u + 6u + 33u + 37u + 4u + 8u);
    struct Count {
        const char* name;
        int32_t count;
    };
    // A count of -1 belongs to built-ins that take more than one argument form. gpu_set_fog, for
    // instance, accepts four values or one array of four, so no single number fits.
    const Count counts[] = {
        {"matrix_build", 9},           {"matrix_transform_vertex", 4},  {"gpu_set_fog", -1},
        {"gpu_set_blendmode_ext", -1}, {"gpu_set_texfilter_ext", 2},    {"gpu_get_texfilter_ext", 1},
        {"gpu_get_tex_max_aniso", 1},  {"gpu_get_tex_max_aniso_ext", 2}, {"gpu_get_fog", 0},
        {"gpu_set_state", 1},          {"draw_light_define_point", 6},  {"matrix_stack_set", 1},
    };
    for (const Count& c : counts) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        EXPECT_EQ(Function_GetEntry(id)->argumentCount, c.count) << c.name;
    }
    // Both name forms share one handler.
    int32_t compact = -1, underscored = -1;
    ASSERT_TRUE(Function_Find("gpu_set_texrepeat_ext", &compact));
    ASSERT_TRUE(Function_Find("gpu_set_tex_repeat_ext", &underscored));
    // Equal handlers mean a change to one spelling reaches the other. It also explains why an
    // error raised through one spelling can name the other.
    EXPECT_EQ(Function_GetEntry(compact)->handler, Function_GetEntry(underscored)->handler);
    Function_Clear();
    Header_Reset();
    GR_ResetDrawColourState();
}

// The handlers check their own counts here, and a refused call still leaves a result behind.
// Scripts can see both the text and that result, so both are compared exactly.
TEST_F(GpuBuiltinsTest, WrongCountsRaiseTheExactTextsAndLeaveTheDefaults) {
    // One refused call: the built-in, how many arguments it gets, the whole error text, and the
    // number its result holds afterwards.
    struct Case {
        const char* name;
        int argc;
        std::string message;
        double left;
    };
    // The text holds a form feed followed by "alse". The character is added separately because a
    // hex escape takes every hex digit that follows: written in one literal, the a of "alse" would
    // become part of the escape.
    const std::string trueFalse = std::string("wrong number of parameters (takes a single true") + '\x0c' +
                                  "alse parameter)";
    // Some texts use another spelling than the name called, because the spellings share a handler:
    // gpu_set_tex_filter reports as gpu_set_texfilter(). The results differ by built-in too, with
    // -1, 0 and -99999 all in use.
    const Case cases[] = {
        {"gpu_set_blendenable", 0, "gpu_set_blendenable() - " + trueFalse, -1},
        {"gpu_set_ztestenable", 2, "gpu_set_ztestenable() - " + trueFalse, -1},
        {"gpu_set_zwriteenable", 0, "gpu_set_zwriteenable() - " + trueFalse, -1},
        {"gpu_set_alphatestenable", 0, "gpu_set_alphatestenable() - " + trueFalse, -1},
        {"gpu_set_alphatestref", 0,
         "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)", -1},
        {"gpu_set_blendmode_ext", 3, "gpu_set_blendmode_ext() - should be passed two parameters", -1},
        {"gpu_set_fog", 2, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
         -1},
        {"gpu_set_tex_filter", 2, "gpu_set_texfilter() - should be passed a single parameter", -1},
        {"gpu_set_tex_mip_bias_ext", 1,
         "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)", -1},
        {"gpu_get_blendenable", 1, "gpu_get_blendenable() - shouldn't take any arguments", 0},
        {"gpu_get_blendmode", 1, "gpu_get_blendmode() - shouldn't take any arguments", -1},
        {"gpu_get_colourwriteenable", 1, "gpu_get_colorwriteenable_r() - shouldn't take any arguments", 0},
        {"gpu_get_tex_repeat_ext", 0, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
         0},
        {"gpu_get_tex_max_aniso", 1, "gpu_get_texmaxaniso() - shouldn't take any parameters", -1},
        {"gpu_get_tex_max_mip_ext", 2, "gpu_get_texmaxmip_ext() - should take stage index", -1},
        {"gpu_set_state", 0, "gpu_set_state() - wrong number of arguments - should take ds_map", -1},
        {"draw_light_get", 0, "draw_light_get() - wrong number of arguments - should take light index", -99999},
    };
    const int32_t blendBefore = RenderState(RS_blendenable);
    for (const Case& c : cases) {
        Args args;
        // The value 7 has no meaning here. Only the number of arguments decides whether the call
        // is refused.
        for (int i = 0; i < c.argc; ++i) args.Real(7);
        double left = 0;
        EXPECT_EQ(ErrorOf(c.name, args, &left), c.message) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
    }
    EXPECT_EQ(RenderState(RS_blendenable), blendBefore) << "nothing written";
    // gpu_get_fog checks no count.
    Args extra{1, 2};
    EXPECT_EQ(Reals("gpu_get_fog", extra).size(), 4u);
}

// A blend mode is not checked as a stored number but as a pair of factors. Setting one writes the
// pair, and reading one looks for the mode that the stored factors match.
TEST_F(GpuBuiltinsTest, BlendModesWriteTheirPairsAndReadBack) {
    struct Case {
        double mode;
        int32_t src, dest;
        double readBack;
    };
    // Modes 0 to 3 each have their own pair. Any other number, here 7 and -1, gets the pair of
    // mode 0, (5, 6), and so reads back as 0 and not as the number given.
    const Case cases[] = {{0, 5, 6, 0}, {1, 5, 2, 1}, {2, 5, 4, 2}, {3, 1, 4, 3}, {7, 5, 6, 0}, {-1, 5, 6, 0}};
    for (const Case& c : cases) {
        Args args{c.mode};
        EXPECT_EQ(Number("gpu_set_blendmode", args), -1);
        EXPECT_EQ(RenderState(RS_srcblend), c.src);
        EXPECT_EQ(RenderState(RS_destblend), c.dest);
        // A plain mode copies the colour factors into the alpha factors and leaves the separate
        // alpha switch off, so mode 1 stores 5, 2, 5, 2.
        EXPECT_EQ(RenderState(RS_srcblendalpha), c.src);
        EXPECT_EQ(RenderState(RS_destblendalpha), c.dest);
        EXPECT_EQ(RenderState(RS_sepalphaenable), 0);
        EXPECT_EQ(Number("gpu_get_blendmode"), c.readBack) << c.mode;
    }
    // Separate alpha factors equal to the colour ones still read back as the mode.
    Args sep{5, 6, 5, 6};
    Number("gpu_set_blendmode_ext_sepalpha", sep);
    EXPECT_EQ(RenderState(RS_sepalphaenable), 1);
    EXPECT_EQ(Number("gpu_get_blendmode"), 0);
    Args different{5, 6, 2, 6};
    Number("gpu_set_blendmode_ext_sepalpha", different);
    // The alpha source is 2 while the colour source is 5, so no single mode describes the four
    // factors and the getter answers -1.
    EXPECT_EQ(Number("gpu_get_blendmode"), -1);
    EXPECT_EQ(Reals("gpu_get_blendmode_ext_sepalpha"), (std::vector<double>{5, 6, 2, 6}));
    // The array forms: at least 2 for _ext, exactly 4 for _sepalpha.
    Args three;
    three.Array({9, 10, 11});
    // Three entries satisfy "at least 2": 9 and 10 are used and 11 is ignored.
    Number("gpu_set_blendmode_ext", three);
    EXPECT_EQ(Reals("gpu_get_blendmode_ext"), (std::vector<double>{9, 10}));
    // The separate alpha switch was 1 after the _sepalpha calls above. The two-factor form has to
    // turn it off again, or the old alpha factors would stay in force.
    EXPECT_EQ(RenderState(RS_sepalphaenable), 0);
    Args one;
    one.Array({9});
    EXPECT_EQ(ErrorOf("gpu_set_blendmode_ext", one), "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    // A single argument is taken for the array form, so a bare number is refused with the same
    // text as an array that is too short.
    Args notArray{4};
    EXPECT_EQ(ErrorOf("gpu_set_blendmode_ext", notArray), "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    Args five;
    five.Array({1, 2, 3, 4, 5});
    EXPECT_EQ(ErrorOf("gpu_set_blendmode_ext_sepalpha", five),
              "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    EXPECT_EQ(Reals("gpu_get_blendmode_ext"), (std::vector<double>{9, 10})) << "a refused array writes nothing";
}

// These states look alike from a script but convert their input differently: some values are kept
// unchanged, some become a boolean, and some change on the way back out.
TEST_F(GpuBuiltinsTest, FogColourWriteMaskAndOneValueStates) {
    Args on{1, 0x0000FF, 0, 100};
    Number("gpu_set_fog", on);
    // The colour comes back with its top byte filled: 0x0000FF was passed and 0xFF0000FF is
    // answered.
    EXPECT_EQ(Reals("gpu_get_fog"), (std::vector<double>{1, 0xFF0000FF, 0, 100}));
    Args off{0, 0x00FF00, 10, 20};
    // With enable 0 only the switch is written. The new colour and the range 10 to 20 are dropped,
    // so a later look at the fog still finds 0 to 100.
    Number("gpu_set_fog", off);
    EXPECT_EQ(Reals("gpu_get_fog"), (std::vector<double>{0, 0xFF0000FF, 0, 100})) << "disabling keeps the rest";
    Args asArray;
    asArray.Array({2, 0x123456, 1.5, 2.5});
    // The array form takes the same four values in the same order. Because this call enables fog,
    // its colour and range do replace the old ones.
    Number("gpu_set_fog", asArray);
    EXPECT_EQ(RenderState(RS_fogenable), 2) << "the enable value is stored unchanged";
    EXPECT_EQ(Reals("gpu_get_fog"), (std::vector<double>{1, 0xFF123456, 1.5, 2.5}));

    // Each non-zero argument sets one bit, the first argument the lowest. So 1, 0, 7, 0 gives bits
    // 0 and 2, which is 0b0101, and the 7 reads back as 1.
    Args mask{1, 0, 7, 0};
    Number("gpu_set_colourwriteenable", mask);
    EXPECT_EQ(RenderState(RS_colorwriteenable), 0b0101);
    EXPECT_EQ(Reals("gpu_get_colorwriteenable"), (std::vector<double>{1, 0, 1, 0}));

    // All 32 bits are set by -1. Read as unsigned they are 4294967295, which a double holds
    // exactly.
    Args ref{-1};
    Number("gpu_set_alphatestref", ref);
    EXPECT_EQ(Number("gpu_get_alphatestref"), 4294967295.0) << "read back unsigned";
    // A fraction tells the two conversions apart: cutting 0.7 down to an integer would store 0,
    // while the boolean reading stores 1.
    Args z{0.7};
    Number("gpu_set_zwriteenable", z);
    EXPECT_EQ(RenderState(RS_zwriteenable), 1) << "read as a boolean";
    Args blend{5};
    Number("gpu_set_blendenable", blend);
    EXPECT_EQ(RenderState(RS_blendenable), 5) << "read as an integer, unchanged";
    // The getter reduces the stored 5 to a plain yes, so a script cannot read back the number it
    // passed.
    EXPECT_EQ(Number("gpu_get_blendenable"), 1);
    Args cull{2};
    Number("gpu_set_cullmode", cull);
    EXPECT_EQ(Number("gpu_get_cullmode"), 2);
}

// Setters without a stage write all the stages; the _ext forms take the stage first and the value
// second. Each check looks at a neighbouring or default stage too, so a write that spreads too far
// shows up.
TEST_F(GpuBuiltinsTest, SamplerSettersReachAllStagesOrOne) {
    // The script's switch and the stored address mode run opposite ways: repeat 1 stores mode 0 on
    // both axes, repeat 0 stores mode 1.
    Args repeat{1};
    Number("gpu_set_texrepeat", repeat);
    for (int32_t stage = 0; stage < RS_STAGES; ++stage) {
        EXPECT_EQ(SamplerState(stage, SS_addressu), 0);
        EXPECT_EQ(SamplerState(stage, SS_addressv), 0);
    }
    EXPECT_EQ(Number("gpu_get_texrepeat"), 1);
    Args clampStage3{3, 0};
    Number("gpu_set_tex_repeat_ext", clampStage3);
    EXPECT_EQ(SamplerState(3, SS_addressu), 1);
    EXPECT_EQ(SamplerState(2, SS_addressu), 0);
    Args stage3{3};
    // Stage 3 now answers 0, the script's own value, although its slot holds 1: the getter turns
    // the address mode back into the switch.
    EXPECT_EQ(Number("gpu_get_texrepeat_ext", stage3), 0);

    Args point{0};
    Number("gpu_set_texfilter", point);
    Args linear{2, 1};
    // One filter value sets both the magnifying and the minifying filter of the stage.
    Number("gpu_set_texfilter_ext", linear);
    EXPECT_EQ(SamplerState(2, SS_magfilter), 1);
    EXPECT_EQ(SamplerState(2, SS_minfilter), 1);
    Args stage2{2};
    EXPECT_EQ(Number("gpu_get_tex_filter_ext", stage2), 1);
    // Stage 2 alone was made linear, so the form without a stage still answers 0.
    EXPECT_EQ(Number("gpu_get_texfilter"), 0);

    // Both -0.5 and 2.25 are exact in a float, so they can be compared for equality after being
    // stored as float bits.
    Args bias{-0.5};
    Number("gpu_set_tex_mip_bias", bias);
    EXPECT_EQ(Number("gpu_get_tex_mip_bias"), -0.5);
    Args minmip{6, 2.25};
    Number("gpu_set_tex_min_mip_ext", minmip);
    Args stage6{6};
    EXPECT_EQ(Number("gpu_get_tex_min_mip_ext", stage6), 2.25);

    // Stages outside 0..7 are ignored silently; getters answer their default.
    Args badStage{9, 4};
    // The anisotropy 4 is within its own limits, so the stage 9 is the only thing wrong with this
    // call.
    EXPECT_EQ(ErrorOf("gpu_set_tex_max_aniso_ext", badStage), "<no error>");
    Args stage9{9};
    EXPECT_EQ(Number("gpu_get_tex_max_aniso_ext", stage9), -1);
    EXPECT_EQ(Number("gpu_get_texfilter_ext", stage9), 0);
    // An anisotropy outside 1..16 is only logged; nothing is written.
    Args aniso4{4};
    // Every stage is set to 4 first. If 0 or 17 were written by either form, the slot would no
    // longer hold 4.
    Number("gpu_set_tex_max_aniso", aniso4);
    for (double bad : {0.0, 17.0}) {
        Args stage0{0, bad};
        EXPECT_EQ(ErrorOf("gpu_set_tex_max_aniso_ext", stage0), "<no error>");
        Args all{bad};
        Number("gpu_set_tex_max_aniso", all);
    }
    for (int32_t stage = 0; stage < RS_STAGES; ++stage) EXPECT_EQ(SamplerState(stage, SS_maxaniso), 4);
    EXPECT_EQ(Number("gpu_get_tex_max_aniso"), 4);
}

// The order matters: set unusual values, take the snapshot, copy the raw slots, reset the cache,
// apply the snapshot and compare. Each step checks the one before it.
TEST_F(GpuBuiltinsTest, StateSnapshotHasItsNinetyEightKeysAndRoundTrips) {
    // A state unlike the defaults in every keyed slot kind.
    Args blend{5, 2, 1, 4};
    Number("gpu_set_blendmode_ext_sepalpha", blend);
    Args fog{1, 0x336699, 3.5, 99.25};
    Number("gpu_set_fog", fog);
    Args aniso{5, 11};
    Number("gpu_set_tex_max_aniso_ext", aniso);
    Args maxmip{3, 6.5};
    Number("gpu_set_tex_max_mip_ext", maxmip);
    Args ref{128};
    Number("gpu_set_alphatestref", ref);

    // The answer is the index of a ds_map holding the state. The map stays in the registry, so it
    // can be applied again after the cache has been reset.
    const int32_t mapIndex = static_cast<int32_t>(Number("gpu_get_state"));
    CDS_Map* map = DsMap_Get(mapIndex);
    ASSERT_NE(map, nullptr);
    std::set<std::string> keys;
    map->ForEach([&](CDS_MapEntry* e) { keys.insert(e->key.str->text); });
    // The number agrees with the 18 render states compared below plus 80 stage keys, ten for each
    // of the eight stages.
    EXPECT_EQ(keys.size(), 98u);
    for (const char* key : {"mipmip3", "fogstart", "alphatestfunc", "magfilter0", "mipenable7", "maxaniso5"})
        EXPECT_EQ(keys.count(key), 1u) << key;
    // The snapshot writes this state under keys beginning with mipmip, so the other spelling must
    // not appear beside it. Scripts that read the map depend on the exact key.
    EXPECT_EQ(keys.count("minmip3"), 0u);

    // Copied from the cache and not through getters, so the later comparison is bit for bit,
    // floats included.
    int32_t render[RS_COUNT], sampler[RS_STAGES][RS_SAMPLER_STATES];
    for (int32_t i = 0; i < RS_COUNT; ++i) render[i] = RenderState(i);
    for (int32_t s = 0; s < RS_STAGES; ++s)
        for (int32_t i = 0; i < RS_SAMPLER_STATES; ++i) sampler[s][i] = SamplerState(s, i);

    RenderStateCache::Reset(RenderState_Cache());
    // Confirms that the reset really moved the state. Otherwise the comparison would hold even if
    // gpu_set_state wrote nothing.
    ASSERT_NE(RenderState(RS_fogcolor), render[RS_fogcolor]);
    Args apply{static_cast<double>(mapIndex)};
    EXPECT_EQ(Number("gpu_set_state", apply), -1);
    // Only the states compared by index here are expected to come back; other render states are
    // left out of the comparison.
    for (int32_t i : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 18, 24, 33, 34, 35})
        EXPECT_EQ(RenderState(i), render[i]) << "render state " << i;
    for (int32_t s = 0; s < RS_STAGES; ++s)
        for (int32_t i = 0; i < RS_SAMPLER_STATES; ++i)
            EXPECT_EQ(SamplerState(s, i), sampler[s][i]) << "stage " << s << " state " << i;
}

// A sampler key is a state name with the stage number behind it. This map mixes good keys with
// ones that must be passed over without an error.
TEST_F(GpuBuiltinsTest, SetStateReadsTheStageAfterASamplerKey) {
    // Each entry is a key, a number and a string pointer. The 5 names stage 5, the 12 is out of
    // range and ignored, and mipbias without a number goes to stage 0.
    const int32_t index = CreateDsMap(4, "addressu5", 1.0, nullptr, "addressu12", 1.0, nullptr, "mipbias", 1.5,
                                      nullptr, "unknown", 3.0, nullptr);
    CDS_Map* map = DsMap_Get(index);
    ASSERT_NE(map, nullptr);
    RValue key{}, value{};
    Value_SetReal(&key, 42.0);  // a key that is not a string is skipped
    Value_SetReal(&value, 1.0);
    map->Set(&key, &value, nullptr);
    // Repeat stores mode 0 on every stage, so the single 1 expected at stage 5 can only have come
    // from the map. It also shows that 12 is not cut down to stage 1 or 2.
    Args wrap{1};
    Number("gpu_set_texrepeat", wrap);  // address mode 0 everywhere first
    Args args{static_cast<double>(index)};
    EXPECT_EQ(ErrorOf("gpu_set_state", args), "<no error>");
    for (int32_t stage = 0; stage < RS_STAGES; ++stage) {
        EXPECT_EQ(SamplerState(stage, SS_addressu), stage == 5 ? 1 : 0) << stage;
        EXPECT_FLOAT_EQ(RenderState_BitsFloat(SamplerState(stage, SS_mipbias)), stage == 0 ? 1.5f : 0.0f) << stage;
    }
    Args missing{12345};
    EXPECT_EQ(ErrorOf("gpu_set_state", missing), "gpu_set_state() - ds_map index is invalid");
}

// A light answers seven values: enabled, point or direction, three coordinates, range and colour.
// What the getter returns is not the same as what the shader table holds, and both are checked.
TEST_F(GpuBuiltinsTest, LightsKeepWhatScriptsDefinedAndFeedTheShaderTable) {
    Args three{3};
    EXPECT_EQ(Reals("draw_light_get", three), (std::vector<double>(7, 0.0)));
    Args point{2, 10, 20, 30, 100, 0x00FF00};
    Number("draw_light_define_point", point);
    Args two{2};
    // The second value is 1 for a point light, then come its position and range. The last,
    // 4278255360, is 0xFF00FF00: the colour passed in with its top byte filled.
    EXPECT_EQ(Reals("draw_light_get", two), (std::vector<double>{0, 1, 10, 20, 30, 100, 4278255360.0}));
    Args enable{2, 1};
    Number("draw_light_enable", enable);
    // Defining a light does not switch it on. It took draw_light_enable to turn the first value
    // from 0 to 1.
    EXPECT_EQ(Reals("draw_light_get", two)[0], 1.0);
    EXPECT_TRUE(GR_Light_Table().enabled[2]);

    // The direction (2, 0, 0) is brought to length 1, giving (1, 0, 0). draw_light_get answers it
    // negated as -1, 0, 0, with 1 where a point light has its range.
    Args direction{4, 2, 0, 0, 0x804020};
    Number("draw_light_define_direction", direction);
    Args four{4};
    EXPECT_EQ(Reals("draw_light_get", four), (std::vector<double>{0, 0, -1, 0, 0, 1, 0xFF804020}));
    EXPECT_FLOAT_EQ(GR_Light_Table().vector[4][0], 1.0f) << "the shaders get the unit direction itself";
    // A zero direction stays finite.
    Args zero{5, 0, 0, 0, 0xFFFFFF};
    // A zero vector has no length to divide by, so an unguarded division would give NaN, which
    // equals nothing and would fail the comparison.
    Number("draw_light_define_direction", zero);
    Args five{5};
    EXPECT_EQ(Reals("draw_light_get", five), (std::vector<double>{0, 0, 0, 0, 0, 1, 0xFFFFFFFF}));

    // There are eight lights, so 8 is the first index past the end. The setter and the getter each
    // refuse it with their own text.
    Args outOfRange{8, 1, 0, 0, 0};
    EXPECT_EQ(ErrorOf("draw_light_define_direction", outOfRange),
              "Light index out of range - must be between 0 and 7 (inclusive)");
    Args getEight{8};
    EXPECT_EQ(ErrorOf("draw_light_get", getEight), "draw_light_get() - light index out of range");

    Args ambient{-1};
    Number("draw_light_define_ambient", ambient);
    EXPECT_EQ(Number("draw_light_get_ambient"), 4294967295.0);
    Args lighting{1};
    Number("draw_set_lighting", lighting);
    EXPECT_EQ(Number("draw_get_lighting"), 1);
    EXPECT_EQ(RenderState(RS_lightingenable), 1);
}

// Whole states can be pushed and popped by scripts. The flushes share this test because their
// results and messages also leave render state out of the picture.
TEST_F(GpuBuiltinsTest, StateStackAndFlushes) {
    Args cull{1};
    Number("gpu_set_cullmode", cull);
    Result pushed;
    Call(pushed, "gpu_push_state");
    EXPECT_EQ(pushed.Kind(), static_cast<uint32_t>(VALUE_UNSET)) << "the stack built-ins leave the result alone";
    // The state is changed between push and pop, so reading 1 afterwards shows that the pop
    // restored the saved cull mode.
    Args other{2};
    Number("gpu_set_cullmode", other);
    Result popped;
    Call(popped, "gpu_pop_state");
    EXPECT_EQ(Number("gpu_get_cullmode"), 1);

    EXPECT_EQ(Number("draw_flush"), 0);
    EXPECT_EQ(Number("draw_texture_flush"), 0);
    EXPECT_TRUE(Debug_GetMessages().empty()) << "the header's quiet flag keeps the debugger message back";
    datafile::Gen8Chunk talkative;
    talkative.debuggerOff = 0;
    // Replaces the header in use with one whose flag allows debugger messages. The header is read
    // at each flush, so the built-ins need no new registration.
    TestHeader_Use(talkative);
    EXPECT_EQ(Number("draw_texture_flush"), 0);
    const auto& messages = Debug_GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Flushed all textures");
    EXPECT_EQ(messages[0].type, DEBUG_MESSAGE_GRAPHICS);
}

}  // namespace

}  // namespace gpu_builtins_test
