// The gpu_set built-ins. Each sets its result to -1 first and leaves it so; a wrong
// argument count is a script error that writes nothing.
#include <cstdint>

#include "code/array.h"
#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_gpu_handlers.h"
#include "function/function_registry.h"
#include "function/function_value_array.h"
#include "graphics_api/render_state.h"

namespace {

// The cache found once, when the program starts (RenderState_Cache makes it on its first
// call, whenever that is): the blend-mode switches around every sprite an effect draws
// would otherwise call for it, or test a guard of a local static, thousands of times a
// frame, and a fast form without either call saves no registers.
RenderStateCache& g_cache = RenderState_Cache();

// g_cache is bound during static initialisation, so no setter may run before that is done.
RenderStateCache& Cache() {
    return g_cache;
}

// Each state is a 32-bit integer to the cache; a float has to be turned into its bit pattern
// before it is passed here.
void SetRender(int32_t state, int32_t value) {
    RenderStateCache::SetRenderState(Cache(), state, value);
}

// ---- Render states of one value -------------------------------------------------------

enum class ReadAs { Int, Bool, Float };

// What differs between the setters that store a single value. SetOneValue supplies the shared body
// and looks its row up by index.
struct OneValueSetter {
    int32_t state;
    // SetOneValue reads every kind but Bool through Arg_GetInt32, so a row of another kind would
    // need a branch of its own there.
    ReadAs read;  // Int or Bool
    const char* wrongCount;
};

// The four texts about a true or false parameter hold a form feed (0x0C) where "/f" reads.
constexpr OneValueSetter kOneValueSetters[] = {
    {RS_blendenable, ReadAs::Int,
     "gpu_set_blendenable() - wrong number of parameters (takes a single true\x0c"
     "alse parameter)"},
    {RS_ztestenable, ReadAs::Int,
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true\x0c"
     "alse parameter)"},
    {RS_zwriteenable, ReadAs::Bool,
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\x0c"
     "alse parameter)"},
    {RS_alphatestenable, ReadAs::Bool,
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\x0c"
     "alse parameter)"},
    {RS_alphatestref, ReadAs::Int,
     "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
    {RS_cullmode, ReadAs::Int, "gpu_set_cullmode() - should be passed a single parameter"},
    {RS_zfunc, ReadAs::Int, "gpu_set_zfunc() - should be passed a single parameter"},
};

template <int I>
void SetOneValue(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const OneValueSetter& s = kOneValueSetters[I];
    Value_SetReal(result, -1.0);
    if (argc != 1) {
        Runtime_ErrorText(s.wrongCount);
        return;
    }
    // Bool rows store exactly 1 or 0, while Int rows keep the converted number:
    // gpu_set_blendenable(2) puts 2 in the cache, and its getter folds that to 1.
    const int32_t value = s.read == ReadAs::Bool ? (Arg_GetBool(args, 0) ? 1 : 0) : Arg_GetInt32(args, 0);
    SetRender(s.state, value);
}

// ---- Blending -------------------------------------------------------------------------

// The cache is fetched once for the five states: effects that switch the blend mode around
// every sprite they draw call this thousands of times a frame.
void WriteBlend(int32_t src, int32_t dest, int32_t srcAlpha, int32_t destAlpha, bool separateAlpha) {
    // The last value records whether the alpha factors were given on their own. Callers passing
    // false repeat the colour factors as the alpha ones, so all five states are rewritten each
    // time and nothing of an earlier separate setting remains.
    RenderStateCache::SetBlendStates(Cache(), src, dest, srcAlpha, destAlpha, separateAlpha ? 1 : 0);
}

// The integers of either count separate arguments or one array of them (the array form
// needs at least minElements, or exactly that many when exact). False after the error.
bool ReadInts(int argc, RValue* args, int count, int minElements, bool exact, const char* wrongCount,
              const char* badArray, int32_t* out) {
    // No caller uses a count of 1, so a single argument can only mean the array form.
    if (argc == count) {
        for (int i = 0; i < count; ++i) out[i] = Arg_GetInt32(args, i);
        return true;
    }
    if (argc != 1) {
        Runtime_ErrorText(wrongCount);
        return false;
    }
    // The length is asked for before args[0].arr is used, because that field means something only
    // when the value is an array.
    const int32_t length = Value_ArrayLength(&args[0]);
    // With a minimum of 2 and exact false, an array of three passes and its third element is
    // ignored. With exact true and 4, an array of five is refused.
    if (length < 0 || length < minElements || (exact && length != minElements)) {
        Runtime_ErrorText(badArray);
        return false;
    }
    // An element is treated as an argument list of one, hence the index 0, so it converts by the
    // same rules as a separate argument.
    for (int i = 0; i < count; ++i) out[i] = Arg_GetInt32(Array_GetElementPtr(args[0].arr, i), 0);
    return true;
}

// The blend factors of a mode: normal (and any unknown mode), add, subtract, max.
void BlendMode(int32_t mode, int32_t* src, int32_t* dest) {
    *src = 5;
    *dest = 6;
    // Both outputs already hold the normal factors, and a case changes only what differs: mode 2
    // ends as 5 and 4, mode 3 as 1 and 4. BlendModeOf in the getters reverses these pairs and has
    // to be kept in step.
    switch (mode) {
        case 1:
            *dest = 2;
            break;
        case 2:
            *dest = 4;
            break;
        case 3:
            *src = 1;
            *dest = 4;
            break;
        // An unknown mode such as 7 keeps 5 and 6, so gpu_get_blendmode answers 0 afterwards.
        default:
            break;
    }
}

FUNCTION_HANDLER(F_GpuSetBlendMode) {
    Value_SetReal(result, -1.0);
    if (argc != 1) {
        Runtime_ErrorText("gpu_set_blendmode() - should be passed a single parameter");
        return;
    }
    int32_t src, dest;
    BlendMode(Arg_GetInt32(args, 0), &src, &dest);
    // The colour factors are written for alpha too. gpu_get_blendmode depends on this, as it
    // recognises a mode only when the two pairs agree.
    WriteBlend(src, dest, src, dest, false);
}

// The handler's path for its one argument, a number (read as Arg_GetInt32 reads it).
bool FF_GpuSetBlendMode(QBObjectBase*, const double* args, RValue* result) {
    Value_InitReal(result, -1.0);
    int32_t src, dest;
    BlendMode(Arg_NumberToInt32(args[0]), &src, &dest);
    // This has to write the same states as F_GpuSetBlendMode, since either path may serve the same
    // script call.
    WriteBlend(src, dest, src, dest, false);
    return true;
}

FUNCTION_HANDLER(F_GpuSetBlendModeExt) {
    Value_SetReal(result, -1.0);
    int32_t v[2];
    if (!ReadInts(argc, args, 2, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                  "gpu_set_blendmode_ext() - invalid array (must be 2 values)", v))
        return;
    // The pair is used for colour and alpha alike, replacing any alpha factors that were set
    // separately before.
    WriteBlend(v[0], v[1], v[0], v[1], false);
}

FUNCTION_HANDLER(F_GpuSetBlendModeExtSepAlpha) {
    Value_SetReal(result, -1.0);
    int32_t v[4];
    if (!ReadInts(argc, args, 4, 4, true, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                  "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", v))
        return;
    // The separate-alpha flag is set even when the alpha pair equals the colour pair. The getters
    // do not look at it, so 5, 6, 5, 6 still reads as mode 0.
    WriteBlend(v[0], v[1], v[2], v[3], true);
}

FUNCTION_HANDLER(F_GpuSetColourWriteEnable) {
    Value_SetReal(result, -1.0);
    int32_t v[4];
    if (!ReadInts(argc, args, 4, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
                  "gpu_set_colourwriteenable() - invalid array (must be 4 values)", v))
        return;
    // The mask is built from zero, so all four channels are replaced together. Any nonzero value
    // turns its channel on: 1, 0, 1, 1 gives 1 + 4 + 8 = 13.
    int32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (v[i] != 0) mask |= 1 << i;
    SetRender(RS_colorwriteenable, mask);
}

// gpu_set_fog (enable, colour, start, end) or one array of the four. Disabling keeps the
// colour and distances.
FUNCTION_HANDLER(F_GpuSetFog) {
    Value_SetReal(result, -1.0);
    // Points at the arguments themselves or at the first element of the array, so that the reads
    // below are the same for both forms.
    const RValue* list = args;
    if (argc == 1) {
        // The length must be exactly four, as elements 0 to 3 are read below without another
        // check.
        if (Value_ArrayLength(&args[0]) != 4) {
            Runtime_ErrorText("gpu_set_fog() - invalid array (must be 4 values)");
            return;
        }
        // The address of element 0 then serves as a list of four, which relies on the elements
        // lying next to each other.
        list = Array_GetElementPtr(args[0].arr, 0);
    } else if (argc != 4) {
        Runtime_ErrorText("gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))");
        return;
    }
    // All four values are converted before the first write, even when fog is being turned off and
    // the last three go unused.
    const int32_t enable = Arg_GetInt32(list, 0);
    const auto colour = static_cast<uint32_t>(Arg_GetInt32(list, 1));
    const float start = Arg_GetFloat(list, 2);
    const float end = Arg_GetFloat(list, 3);
    SetRender(RS_fogenable, enable);
    if (enable == 0) return;
    // The low 24 bits are kept and the top byte is forced to 255: 0x12345678 is stored as
    // 0xFF345678.
    SetRender(RS_fogcolor, static_cast<int32_t>(0xFF000000u | (colour & 0xFFFFFFu)));
    // The cache holds integers, so the distances go in as float bit patterns; gpu_get_fog decodes
    // them with RenderState_BitsFloat.
    SetRender(RS_fogstart, RenderState_FloatBits(start));
    SetRender(RS_fogend, RenderState_FloatBits(end));
}

// ---- Sampler states -------------------------------------------------------------------

enum class SamplerValue { Filter, Repeat, Int, Float, Aniso };

// One row serves both forms of a setter: the plain one, which writes every stage, and the _ext
// one, which writes a single stage.
struct SamplerFamily {
    SamplerValue kind;
    // Both states receive the same value; WriteStage skips an entry of -1.
    int32_t states[2];  // -1: none
    const char* plainWrongCount;
    const char* extWrongCount;
};

// The order has to match FamilyIndex, whose values pick the row. The getters have a table and an
// enum of their own in the same order, but nothing ties the two files together.
constexpr SamplerFamily kFamilies[] = {
    {SamplerValue::Filter, {SS_magfilter, SS_minfilter}, "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
    {SamplerValue::Repeat, {SS_addressu, SS_addressv}, "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
    {SamplerValue::Int, {SS_mipfilter, -1}, "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"},
    {SamplerValue::Float, {SS_mipbias, -1}, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
    {SamplerValue::Float, {SS_minmip, -1}, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"},
    {SamplerValue::Float, {SS_maxmip, -1}, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"},
    {SamplerValue::Aniso, {SS_maxaniso, -1}, "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
    {SamplerValue::Int, {SS_mipenable, -1}, "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
};
enum FamilyIndex { kFilter, kRepeat, kMipFilter, kMipBias, kMinMip, kMaxMip, kMaxAniso, kMipEnable };

// The state value of argument index, or false when an anisotropy outside 1..16 was only
// logged.
bool FamilyValue(const SamplerFamily& f, const RValue* args, int index, int32_t* value) {
    // The kind decides both how the argument is read and how it is encoded, so the callers can
    // treat the value as plain bits.
    switch (f.kind) {
        case SamplerValue::Filter:
            *value = Arg_GetBool(args, index) ? 1 : 0;
            return true;
        // Repeat is stored the other way round, true as 0 and false as 1, and the getter turns it
        // back by testing for 0.
        case SamplerValue::Repeat:
            *value = Arg_GetBool(args, index) ? 0 : 1;
            return true;
        case SamplerValue::Float:
            *value = RenderState_FloatBits(Arg_GetFloat(args, index));
            return true;
        case SamplerValue::Aniso:
            *value = Arg_GetInt32(args, index);
            // 1 and 16 are both accepted. For 0 or 32 the message is logged and false returned,
            // and the caller then writes nothing, even though *value has been set.
            if (*value >= 1 && *value <= 16) return true;
            DebugConsole_Printf("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
            return false;
        case SamplerValue::Int:
            *value = Arg_GetInt32(args, index);
            return true;
    }
    // Reached only by a kind outside the enum.
    return false;
}

// Writes one stage, which the caller must have checked. Because a pair of states gets a single
// value here, the getters need to read only the first of them.
void WriteStage(const SamplerFamily& f, int32_t stage, int32_t value) {
    for (int32_t state : f.states)
        if (state >= 0) RenderStateCache::SetSamplerState(Cache(), stage, state, value);
}

template <int F>
void SetSamplerAll(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const SamplerFamily& f = kFamilies[F];
    Value_SetReal(result, -1.0);
    if (argc != 1) {
        Runtime_ErrorText(f.plainWrongCount);
        return;
    }
    int32_t value = 0;
    // The value is converted once, ahead of the loop, so a refused anisotropy is logged once and
    // changes no stage.
    if (!FamilyValue(f, args, 0, &value)) return;
    // A plain setter overrides whatever the _ext form stored for single stages before.
    for (int32_t stage = 0; stage < RS_STAGES; ++stage) WriteStage(f, stage, value);
}

// A stage outside 0..7 is ignored without a message.
template <int F>
void SetSamplerStage(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    const SamplerFamily& f = kFamilies[F];
    Value_SetReal(result, -1.0);
    if (argc != 2) {
        Runtime_ErrorText(f.extWrongCount);
        return;
    }
    const int32_t stage = Arg_GetInt32(args, 0);
    int32_t value = 0;
    // The value is handled before the stage is tested, so an anisotropy out of range is logged
    // even when the stage is out of range too.
    if (!FamilyValue(f, args, 1, &value)) return;
    if (stage < 0 || stage >= RS_STAGES) return;
    WriteStage(f, stage, value);
}

// A count of -1 marks the handlers that take either separate arguments or one array and check the
// count themselves. The fourth entry, present only for gpu_set_blendmode, is its path for a plain
// number. Names that differ only in spelling, such as texfilter and tex_filter, share a handler,
// so their messages give one spelling for both.
constexpr BuiltinRow kSetterRows[] = {
    {"gpu_set_blendenable", SetOneValue<0>, 1},
    {"gpu_set_ztestenable", SetOneValue<1>, 1},
    {"gpu_set_zfunc", SetOneValue<6>, 1},
    {"gpu_set_zwriteenable", SetOneValue<2>, 1},
    {"gpu_set_fog", F_GpuSetFog, -1},
    {"gpu_set_cullmode", SetOneValue<5>, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1, FF_GpuSetBlendMode},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1},
    {"gpu_set_alphatestenable", SetOneValue<3>, 1},
    {"gpu_set_alphatestref", SetOneValue<4>, 1},
    {"gpu_set_texfilter", SetSamplerAll<kFilter>, 1},
    {"gpu_set_texfilter_ext", SetSamplerStage<kFilter>, 2},
    {"gpu_set_texrepeat", SetSamplerAll<kRepeat>, 1},
    {"gpu_set_texrepeat_ext", SetSamplerStage<kRepeat>, 2},
    {"gpu_set_tex_filter", SetSamplerAll<kFilter>, 1},
    {"gpu_set_tex_filter_ext", SetSamplerStage<kFilter>, 2},
    {"gpu_set_tex_repeat", SetSamplerAll<kRepeat>, 1},
    {"gpu_set_tex_repeat_ext", SetSamplerStage<kRepeat>, 2},
    {"gpu_set_tex_mip_filter", SetSamplerAll<kMipFilter>, 1},
    {"gpu_set_tex_mip_filter_ext", SetSamplerStage<kMipFilter>, 2},
    {"gpu_set_tex_mip_bias", SetSamplerAll<kMipBias>, 1},
    {"gpu_set_tex_mip_bias_ext", SetSamplerStage<kMipBias>, 2},
    {"gpu_set_tex_min_mip", SetSamplerAll<kMinMip>, 1},
    {"gpu_set_tex_min_mip_ext", SetSamplerStage<kMinMip>, 2},
    {"gpu_set_tex_max_mip", SetSamplerAll<kMaxMip>, 1},
    {"gpu_set_tex_max_mip_ext", SetSamplerStage<kMaxMip>, 2},
    {"gpu_set_tex_max_aniso", SetSamplerAll<kMaxAniso>, 1},
    {"gpu_set_tex_max_aniso_ext", SetSamplerStage<kMaxAniso>, 2},
    {"gpu_set_tex_mip_enable", SetSamplerAll<kMipEnable>, 1},
    {"gpu_set_tex_mip_enable_ext", SetSamplerStage<kMipEnable>, 2},
};

}  // namespace

// Gives GPU_Register access to the table, which is local to its file; the rows are added in the
// order written.
void GpuSetters_AddRows() {
    Function_AddRows(kSetterRows);
}
