/*
 * Lets scripts choose a shader, look up its uniforms and samplers, write uniform values and bind
 * textures. The requested shader and the applied one can differ for a while, so the uniform
 * setters first pass through FlushAndApply, which deals with queued vertices and then applies a
 * pending request. Array and buffer data is copied into a temporary vector of 4-byte values before
 * it is handed to the shader table. The handlers reach scripts through one row table, while
 * compiled code has a direct entry for float uniforms that follows the same flush-then-write
 * order.
 */
#include "function/function_shader.h"

#include <cstring>
#include <vector>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_shader_query.h"
#include "graphics/texture_argument.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "sprite/texture_table.h"

namespace {

// Uniform writes go to the shader the script asked for: apply it first when pending. What is
// drawn already through that shader goes first; a batch of the built-in shaders, which reads
// none of its uniforms, may wait.
void FlushAndApply() {
    VertexBuilder_FlushForShader();
    // Applying comes after the flush, since it changes the shader that later drawing uses. The
    // dirty test skips the work when no change is pending.
    if (Shader_Dirty()) Shader_Apply();
}

// The uniform and sampler lookups set their result to -1 before calling this, so a false return
// lets them leave at once with that value.
bool ShaderIndexValid(int32_t index) {
    if (Shader_Exists(index)) return true;
    Runtime_ErrorText("Illegal shader handle");
    return false;
}

// The array argument i, or null after "Illegal argument type".
RefDynamicArrayOfRValue* ArrayArg(int argc, RValue* args, int i) {
    const RValue* v = Builtin_Arg(argc, args, i);
    // The kind is tested before the array pointer is read, and an array value with a null pointer
    // is refused like any other wrong type.
    if (Value_Kind(v) == VALUE_ARRAY && v->arr != nullptr) return v->arr;
    Runtime_ErrorText("Illegal argument type");
    return nullptr;
}

FUNCTION_HANDLER(F_ShaderSet) {
    Shader_SetCurrent(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_ShaderGetName) {
    const int32_t index = Builtin_Int32(argc, args, 0);
    // On a bad index the handler raises the error and leaves the result untouched.
    if (!Shader_Exists(index)) {
        Runtime_Error("Illegal shader index %d", index);
        return;
    }
    Value_SetString(result, Shader_GetName(index));
}

FUNCTION_HANDLER(F_ShaderReset) {
    // Vertices queued for the current shader are sent before the request is cleared, or they would
    // be drawn without it.
    VertexBuilder_FlushForShader();
    if (Shader_Requested() != nullptr) Shader_Request(nullptr);
    // The reset takes effect here instead of waiting for the next uniform setter.
    if (Shader_Dirty()) Shader_Apply();
}

FUNCTION_HANDLER(F_ShaderCurrent) {
    const CShader* requested = Shader_Requested();
    int32_t index = -1;
    // The request is held as a pointer, so its index has to be found by comparing table entries.
    // With nothing requested the loop does not run and the result is -1.
    for (int32_t i = 0; requested != nullptr && i < Shader_Count(); ++i) {
        if (Shader_Get(i) == requested) index = i;
    }
    Value_SetReal(result, index);
}

FUNCTION_HANDLER(F_ShaderGetUniform) {
    Value_SetReal(result, -1);
    const int32_t index = Builtin_Int32(argc, args, 0);
    if (!ShaderIndexValid(index)) return;
    Value_SetReal(result, Shader_GetUniform(Shader_Get(index), Builtin_String(argc, args, 1)));
}

FUNCTION_HANDLER(F_ShaderGetSamplerIndex) {
    Value_SetReal(result, -1);
    const int32_t index = Builtin_Int32(argc, args, 0);
    if (!ShaderIndexValid(index)) return;
    Value_SetReal(result, Shader_GetSamplerIndex(Shader_Get(index), Builtin_String(argc, args, 1)));
}

// The handle and up to four values of a scalar or vector setter.
void ReadValues(int argc, RValue* args, double values[4]) {
    // Argument 0 is the handle, so value i comes from argument i + 1 and absent ones become 0. A
    // call with a handle, 5 and 7 yields 5, 7, 0, 0.
    for (int i = 0; i < 4; ++i) values[i] = i + 1 < argc ? Builtin_Real(argc, args, i + 1) : 0.0;
}

FUNCTION_HANDLER(F_ShaderSetUniformI) {
    FlushAndApply();
    double v[4];
    ReadValues(argc, args, v);
    // The count passed on is argc less the handle, which tells real values from the zeros that
    // ReadValues filled in.
    Shader_SetUniformI(Builtin_Int32(argc, args, 0), argc - 1, v[0], v[1], v[2], v[3]);
}

FUNCTION_HANDLER(F_ShaderSetUniformF) {
    FlushAndApply();
    double v[4];
    ReadValues(argc, args, v);
    Shader_SetUniformF(Builtin_Int32(argc, args, 0), argc - 1, v[0], v[1], v[2], v[3]);
}

// An array setter: elements converted by convert into 4-byte values.
template <class T>
void SetArray(int argc, RValue* args, T (*convert)(const RValue*)) {
    // The argument is checked before the flush, so a call with the wrong type neither draws queued
    // vertices nor applies a shader.
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 1);
    if (array == nullptr) return;
    FlushAndApply();
    const int32_t length = Array_GetLength(array);
    // This test must precede the vector, whose size is a cast to an unsigned type.
    if (length <= 0) {
        Runtime_ErrorText("Illegal array count");
        return;
    }
    // Script array elements are tagged values, not plain numbers, so they are converted one by one
    // into a contiguous block that lives until the call below returns.
    std::vector<T> values(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        values[static_cast<size_t>(i)] = convert(Array_GetElementPtr(array, i));
    Shader_SetUniformArray(Builtin_Int32(argc, args, 0), length, values.data());
}

// Wraps the conversion to real in the signature SetArray expects and narrows the value to float.
float FloatOf(const RValue* v) {
    return static_cast<float>(Value_GetReal(v));
}

FUNCTION_HANDLER(F_ShaderSetUniformIArray) {
    SetArray<int32_t>(argc, args, Value_GetInt32);
}

FUNCTION_HANDLER(F_ShaderSetUniformFArray) {
    SetArray<float>(argc, args, FloatOf);
}

FUNCTION_HANDLER(F_ShaderSetUniformFBuffer) {
    // The arguments are handle, buffer, offset in bytes and count in floats. The last three are
    // checked before anything is flushed.
    const int32_t index = Builtin_Int32(argc, args, 1);
    const IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        Runtime_Error("Illegal Buffer Index %d", index);
        return;
    }
    const int64_t offset = Builtin_Number(argc, args, 2);
    if (offset < 0) {
        Runtime_Error("Illegal Buffer Offset %lld", static_cast<long long>(offset));
        return;
    }
    // offset + count x 4 past the size, worked out so that no count can wrap it round to a
    // read that looks in range.
    const int64_t count = Builtin_Number(argc, args, 3);
    // With a size of 64 and an offset of 8, (64 - 8) / 4 allows 14 floats and refuses 15. An
    // offset equal to the size allows none. Testing the offset first keeps the subtraction from
    // going negative.
    if (count < 1 || offset > buffer->size || count > (buffer->size - offset) / 4) {
        Runtime_Error("Illegal Buffer Count %lld. Trying to read outside of the buffer.",
                      static_cast<long long>(count));
        return;
    }
    FlushAndApply();
    // The offset need not be a multiple of 4, so the bytes are copied into aligned floats instead
    // of being read through a float pointer.
    std::vector<float> values(static_cast<size_t>(count));
    std::memcpy(values.data(), buffer->data + offset, values.size() * 4);
    Shader_SetUniformArray(Builtin_Int32(argc, args, 0), static_cast<int32_t>(count), values.data());
}

FUNCTION_HANDLER(F_ShaderSetUniformMatrix) {
    FlushAndApply();
    float world[16];
    // The uniform gets a copy of the world matrix as it is now; later matrix changes need another
    // call.
    GR_D3D_GetMatrix(MATRIX_WORLD, world);
    Shader_SetUniformMatrix(Builtin_Int32(argc, args, 0), 1, world);
}

FUNCTION_HANDLER(F_ShaderSetUniformMatrixArray) {
    RefDynamicArrayOfRValue* array = ArrayArg(argc, args, 1);
    if (array == nullptr) return;
    FlushAndApply();
    const int32_t length = Array_GetLength(array);
    if (length < 16) {
        Runtime_ErrorText("Illegal array count");
        return;
    }
    // Whole matrices alone are sent: 35 elements give 2 matrices, so 32 values are converted and
    // the last 3 are ignored.
    const int32_t matrices = length / 16;
    std::vector<float> values(static_cast<size_t>(matrices) * 16);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = FloatOf(Array_GetElementPtr(array, static_cast<int32_t>(i)));
    Shader_SetUniformMatrix(Builtin_Int32(argc, args, 0), matrices, values.data());
}

FUNCTION_HANDLER(F_TextureSetStage) {
    const int32_t stage = Builtin_Int32(argc, args, 0);
    const RValue* texture = Builtin_Arg(argc, args, 1);
    // Queued vertices are drawn before the stage changes, or they would pick up the new texture.
    VertexBuilder_Flush();
    GR_D3D_SetTexture(stage, Texture_DeviceFromArgument(texture));
}

// The texel size of the texture argument (1 when it names none).
void TexelSize(RValue* result, int argc, RValue* args, bool width) {
    Value_SetReal(result, 1);
    // A negative id means the argument names no texture, so the table is not asked and the result
    // stays 1.
    const int32_t id = Texture_IdFromArgument(Builtin_Arg(argc, args, 0));
    const TextureEntry* entry = id >= 0 ? Texture_Get(id, false, false, false, true) : nullptr;
    if (entry != nullptr) Value_SetReal(result, width ? entry->texelWidth : entry->texelHeight);
}

FUNCTION_HANDLER(F_TextureGetTexelWidth) {
    TexelSize(result, argc, args, true);
}

FUNCTION_HANDLER(F_TextureGetTexelHeight) {
    TexelSize(result, argc, args, false);
}

// Each row holds the script name, the handler and an argument count. The handlers for
// shader_is_compiled and shaders_are_supported are defined with the shader query.
constexpr BuiltinRow kRows[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

}  // namespace

void Shader_Register() {
    Function_AddRows(kRows);
}

bool Shader_SetUniformF_Args(int argc, RValue** argv) {
    // The flush happens before the arguments are checked, so even a call that returns false has
    // that effect.
    FlushAndApply();
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) return false;
    double v[4] = {};
    // Value i lands in slot i - 1 because argv[0] is the handle, and a fifth value is not read. A
    // null entry leaves 0 in its own slot without shifting the values after it.
    for (int i = 1; i < argc && i <= 4; ++i) {
        const RValue* value = argv[i];
        if (value == nullptr) continue;
        // A plain number is read directly, and other kinds go through the general conversion.
        v[i - 1] = Value_Kind(value) == VALUE_NUMBER ? value->real : Value_GetReal(value);
    }
    return Shader_SetUniformF(Value_GetInt32(argv[0]), argc - 1, v[0], v[1], v[2], v[3]);
}
