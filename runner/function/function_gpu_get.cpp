// The gpu_get built-ins: each reads the render-state cache's current value. Every getter
// but gpu_get_fog sets its default result before checking its argument count, so a
// refused call answers the default.
#include <cstdint>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_gpu_handlers.h"
#include "function/function_registry.h"
#include "function/function_value_array.h"
#include "graphics_api/render_state.h"

namespace {

// Returns the raw 32 bits of a state. Whether they mean a flag, a signed or unsigned number or a
// float is up to the caller.
int32_t Render(int32_t state) {
    return RenderStateCache::GetRenderState(RenderState_Cache(), state);
}
// The stage is not checked here: callers pass 0 or a stage they have already tested against
// RS_STAGES.
int32_t Sampler(int32_t stage, int32_t state) {
    return RenderStateCache::GetSamplerState(RenderState_Cache(), stage, state);
}

// ---- Render states --------------------------------------------------------------------

enum class RenderRead { NonZero, Signed, Unsigned };

// What differs between the getters of a single render state; GetRender supplies the shared body,
// and read tells it how to turn the stored bits into a real.
struct RenderGetter {
    int32_t state;
    RenderRead read;
    const char* wrongCount;
};

// The row order has to match RenderGetterIndex, whose values index this table. A row out of place
// would compile and make a getter answer for another state.
constexpr RenderGetter kRenderGetters[] = {
    {RS_blendenable, RenderRead::NonZero, "gpu_get_blendenable() - shouldn't take any arguments"},
    {RS_ztestenable, RenderRead::NonZero, "gpu_get_ztestenable() - shouldn't take any arguments"},
    {RS_zwriteenable, RenderRead::NonZero, "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {RS_alphatestenable, RenderRead::NonZero, "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {RS_alphatestref, RenderRead::Unsigned, "gpu_get_alphatestref() - shouldn't take any arguments"},
    {RS_cullmode, RenderRead::Signed, "gpu_get_cullmode() - shouldn't take any arguments"},
    {RS_zfunc, RenderRead::Signed, "gpu_get_zfunc() - shouldn't take any arguments"},
    {RS_srcblend, RenderRead::Signed, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {RS_destblend, RenderRead::Signed, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {RS_srcblendalpha, RenderRead::Signed, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {RS_destblendalpha, RenderRead::Signed, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
};
// These are positions in kRenderGetters, not state numbers: kCullMode is 5 because the cull row is
// the sixth.
enum RenderGetterIndex {
    kBlendEnable,
    kZTestEnable,
    kZWriteEnable,
    kAlphaTestEnable,
    kAlphaTestRef,
    kCullMode,
    kZFunc,
    kBlendSrc,
    kBlendDest,
    kBlendSrcAlpha,
    kBlendDestAlpha
};

// Each index makes a separate function with the plain handler signature, so every script name gets
// its own entry while the logic stays in one place.
template <int I>
void GetRender(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue*) {
    const RenderGetter& g = kRenderGetters[I];
    Value_SetReal(result, 0.0);
    if (argc != 0) {
        Runtime_ErrorText(g.wrongCount);
        return;
    }
    const int32_t v = Render(g.state);
    switch (g.read) {
        case RenderRead::NonZero:
            // gpu_set_blendenable and gpu_set_ztestenable store the integer as given, so a stored
            // 5 has to be folded to 1 here.
            Value_SetReal(result, v != 0 ? 1.0 : 0.0);
            break;
        case RenderRead::Unsigned:
            // The cast matters for values with the top bit set: the bits 0xFFFFFFFF answer
            // 4294967295, where the signed reading would give -1.
            Value_SetReal(result, static_cast<uint32_t>(v));
            break;
        case RenderRead::Signed:
            Value_SetReal(result, v);
            break;
    }
}

// True after a refused count (the result already holds defaultValue).
bool RefuseArguments(RValue* result, double defaultValue, int argc, const char* message) {
    Value_SetReal(result, defaultValue);
    if (argc == 0) return false;
    Runtime_ErrorText(message);
    return true;
}

// The script blend mode of the four factors, -1 for a combination no mode writes.
int32_t BlendModeOf(int32_t src, int32_t dest, int32_t srcAlpha, int32_t destAlpha) {
    // The reverse of BlendMode in the setters, and the two must change together. A mode writes the
    // same factors for colour and alpha, so a differing alpha pair cannot be one. The pairs 5,6
    // and 5,2 and 5,4 and 1,4 give modes 0, 1, 2 and 3.
    if (src != srcAlpha || dest != destAlpha) return -1;
    // Source factor 1 occurs only in mode 3, together with destination 4.
    if (src == 1) return dest == 4 ? 3 : -1;
    if (src != 5) return -1;
    switch (dest) {
        case 2:
            return 1;
        case 4:
            return 2;
        case 6:
            return 0;
        // For example 5 and 1, which a script can set through gpu_set_blendmode_ext, match no
        // mode.
        default:
            return -1;
    }
}

FUNCTION_HANDLER(F_GpuGetBlendMode) {
    if (RefuseArguments(result, -1.0, argc, "gpu_get_blendmode() - shouldn't take any arguments")) return;
    // The mode is worked out from the factors and is not remembered. Factors set one by one
    // therefore count as well: after gpu_set_blendmode_ext(5, 2) this answers 1.
    Value_SetReal(result,
                  BlendModeOf(Render(RS_srcblend), Render(RS_destblend), Render(RS_srcblendalpha),
                              Render(RS_destblendalpha)));
}

FUNCTION_HANDLER(F_GpuGetBlendModeExt) {
    if (RefuseArguments(result, -1.0, argc, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    // Only the colour factors are returned, so alpha factors set separately do not show here. The
    // array has the form gpu_set_blendmode_ext accepts as its single argument.
    const double v[2] = {static_cast<double>(Render(RS_srcblend)), static_cast<double>(Render(RS_destblend))};
    Value_MakeRealArray(result, 2, v);
}

FUNCTION_HANDLER(F_GpuGetBlendModeExtSepAlpha) {
    if (RefuseArguments(result, -1.0, argc, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments"))
        return;
    // Colour source and destination come first, then the alpha pair: the order in which
    // gpu_set_blendmode_ext_sepalpha reads an array of four.
    const double v[4] = {static_cast<double>(Render(RS_srcblend)), static_cast<double>(Render(RS_destblend)),
                         static_cast<double>(Render(RS_srcblendalpha)),
                         static_cast<double>(Render(RS_destblendalpha))};
    Value_MakeRealArray(result, 4, v);
}

FUNCTION_HANDLER(F_GpuGetColourWriteEnable) {
    if (RefuseArguments(result, 0.0, argc, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    const int32_t mask = Render(RS_colorwriteenable);
    double v[4];
    // Bit i of the mask becomes element i, the same order in which the setter packs them: a mask
    // of 5 gives 1, 0, 1, 0.
    for (int i = 0; i < 4; ++i) v[i] = (mask >> i) & 1;
    Value_MakeRealArray(result, 4, v);
}

// No argument count is checked.
FUNCTION_HANDLER(F_GpuGetFog) {
    // The colour is read as unsigned because gpu_set_fog forces its top byte to 255: colour 255
    // comes back as 4278190335, not as a negative number. The two distances are floats kept as bit
    // patterns and have to be decoded.
    const double v[4] = {Render(RS_fogenable) != 0 ? 1.0 : 0.0,
                         static_cast<double>(static_cast<uint32_t>(Render(RS_fogcolor))),
                         RenderState_BitsFloat(Render(RS_fogstart)), RenderState_BitsFloat(Render(RS_fogend))};
    Value_MakeRealArray(result, 4, v);
}

// ---- Sampler states -------------------------------------------------------------------

enum class SamplerRead { EqualsOne, EqualsZero, Int, Float };

// One row serves both forms of a getter, the plain one for stage 0 and the _ext one with a stage
// argument, which differ only in the message for a wrong count.
struct SamplerGetter {
    int32_t state;
    SamplerRead read;
    // The answer of a refused call: 0 for the two yes-or-no rows, -1 for the others.
    double defaultValue;
    const char* plainWrongCount;
    const char* extWrongCount;
};

// The order has to match SamplerGetterIndex. Filter and repeat each cover two states, but reading
// one is enough, because the gpu_set built-ins write both with the same value.
constexpr SamplerGetter kSamplerGetters[] = {
    {SS_magfilter, SamplerRead::EqualsOne, 0.0, "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {SS_addressu, SamplerRead::EqualsZero, 0.0, "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {SS_mipfilter, SamplerRead::Int, -1.0, "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {SS_mipbias, SamplerRead::Float, -1.0, "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {SS_minmip, SamplerRead::Float, -1.0, "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {SS_maxmip, SamplerRead::Float, -1.0, "gpu_get_texmaxmip() - shouldn't take any parameters",
     "gpu_get_texmaxmip_ext() - should take stage index"},
    {SS_maxaniso, SamplerRead::Int, -1.0, "gpu_get_texmaxaniso() - shouldn't take any parameters",
     "gpu_get_texmaxaniso_ext() - should take stage index"},
    {SS_mipenable, SamplerRead::Int, -1.0, "gpu_get_texmipenable() - shouldn't take any parameters",
     "gpu_get_texmipenable_ext() - should take stage index"},
};
enum SamplerGetterIndex { kFilter, kRepeat, kMipFilter, kMipBias, kMinMip, kMaxMip, kMaxAniso, kMipEnable };

// Turns the stored bits into the script's answer; the stage must already be in range.
double SamplerResult(const SamplerGetter& g, int32_t stage) {
    const int32_t v = Sampler(stage, g.state);
    switch (g.read) {
        case SamplerRead::EqualsOne:
            return v == 1 ? 1.0 : 0.0;
        case SamplerRead::EqualsZero:
            // The repeat setter stores 0 for true and 1 for false, so the test is turned round to
            // give the script back what it set.
            return v == 0 ? 1.0 : 0.0;
        case SamplerRead::Float:
            // Float settings are stored as bit patterns: 1.0 is held as the integer 1065353216,
            // which is what the script would see without this step.
            return RenderState_BitsFloat(v);
        case SamplerRead::Int:
            // Int needs no conversion beyond the widening to double in the return below.
            break;
    }
    return v;
}

// Stage 0 speaks for all stages here. That holds after a plain setter, which writes every stage,
// but a change made to another stage through an _ext setter does not show.
template <int I>
void GetSamplerStage0(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue*) {
    const SamplerGetter& g = kSamplerGetters[I];
    if (RefuseArguments(result, g.defaultValue, argc, g.plainWrongCount)) return;
    Value_SetReal(result, SamplerResult(g, 0));
}

// A stage outside 0..7 answers the default without a message.
template <int I>
void GetSamplerStage(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const SamplerGetter& g = kSamplerGetters[I];
    // RefuseArguments cannot be used here, since it refuses every count but zero; the default is
    // set by hand for both refusals below.
    Value_SetReal(result, g.defaultValue);
    if (argc != 1) {
        Runtime_ErrorText(g.extWrongCount);
        return;
    }
    const int32_t stage = Arg_GetInt32(args, 0);
    // This test has to stand before SamplerResult, which passes the stage on to the cache
    // unchecked.
    if (stage < 0 || stage >= RS_STAGES) return;
    Value_SetReal(result, SamplerResult(g, stage));
}

// Registered counts are kept as the table has them: the aniso getters are registered with
// one more argument than they accept.
constexpr BuiltinRow kGetterRows[] = {
    {"gpu_get_blendenable", GetRender<kBlendEnable>, 0},
    {"gpu_get_ztestenable", GetRender<kZTestEnable>, 0},
    {"gpu_get_zfunc", GetRender<kZFunc>, 0},
    {"gpu_get_zwriteenable", GetRender<kZWriteEnable>, 0},
    {"gpu_get_fog", F_GpuGetFog, 0},
    {"gpu_get_cullmode", GetRender<kCullMode>, 0},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", GetRender<kBlendSrc>, 0},
    {"gpu_get_blendmode_dest", GetRender<kBlendDest>, 0},
    {"gpu_get_blendmode_srcalpha", GetRender<kBlendSrcAlpha>, 0},
    {"gpu_get_blendmode_destalpha", GetRender<kBlendDestAlpha>, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", GetRender<kAlphaTestEnable>, 0},
    {"gpu_get_alphatestref", GetRender<kAlphaTestRef>, 0},
    {"gpu_get_texfilter", GetSamplerStage0<kFilter>, 0},
    {"gpu_get_texfilter_ext", GetSamplerStage<kFilter>, 1},
    {"gpu_get_texrepeat", GetSamplerStage0<kRepeat>, 0},
    {"gpu_get_texrepeat_ext", GetSamplerStage<kRepeat>, 1},
    {"gpu_get_tex_filter", GetSamplerStage0<kFilter>, 0},
    {"gpu_get_tex_filter_ext", GetSamplerStage<kFilter>, 1},
    {"gpu_get_tex_repeat", GetSamplerStage0<kRepeat>, 0},
    {"gpu_get_tex_repeat_ext", GetSamplerStage<kRepeat>, 1},
    {"gpu_get_tex_mip_filter", GetSamplerStage0<kMipFilter>, 0},
    {"gpu_get_tex_mip_filter_ext", GetSamplerStage<kMipFilter>, 1},
    {"gpu_get_tex_mip_bias", GetSamplerStage0<kMipBias>, 0},
    {"gpu_get_tex_mip_bias_ext", GetSamplerStage<kMipBias>, 1},
    {"gpu_get_tex_min_mip", GetSamplerStage0<kMinMip>, 0},
    {"gpu_get_tex_min_mip_ext", GetSamplerStage<kMinMip>, 1},
    {"gpu_get_tex_max_mip", GetSamplerStage0<kMaxMip>, 0},
    {"gpu_get_tex_max_mip_ext", GetSamplerStage<kMaxMip>, 1},
    {"gpu_get_tex_max_aniso", GetSamplerStage0<kMaxAniso>, 1},
    {"gpu_get_tex_max_aniso_ext", GetSamplerStage<kMaxAniso>, 2},
    {"gpu_get_tex_mip_enable", GetSamplerStage0<kMipEnable>, 0},
    {"gpu_get_tex_mip_enable_ext", GetSamplerStage<kMipEnable>, 1},
};

}  // namespace

// The table is local to its file, so GPU_Register reaches it through this function. The rows are
// added in table order.
void GpuGetters_AddRows() {
    Function_AddRows(kGetterRows);
}
