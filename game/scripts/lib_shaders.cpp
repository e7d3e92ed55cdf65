// Script asset lib_shaders: shader_set_ext, which selects a shader and sets any number of its
// uniforms and samplers at once from a record of groups: `u_float` and `u_int` map uniform
// names to a number or an array of numbers, `u_texture` maps sampler names to textures.
// Handles are looked up by name on every call: nothing is kept between calls.
#include <string>

#include "code/script_error.h"
#include "qvl.h"

RValue* qvl_GlobalScript_lib_shaders(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_shaders", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::shader_set_ext, qvl_Script_shader_set_ext);
    return result;
}

namespace {

// One member of a uniform group through the group's setter: the array setter for an array.
void SetUniform(CompiledFrame& f, const std::string& group, const RValue& shader, const RValue& name,
                const RValue& value) {
    Local handle, is_array;
    if (group == "u_texture") {
        Builtin(f, bi::shader_get_sampler_index, &handle.v, shader, name);
        Builtin(f, bi::texture_set_stage, nullptr, handle, value);
        return;
    }
    if (group != "u_float" && group != "u_int") {
        // A group without a setter: the earlier groups stay set, as a script's call would.
        Runtime_Error("shader_set_ext: no setter for the uniform group \"%s\"", group.c_str());
        return;
    }
    Builtin(f, bi::shader_get_uniform, &handle.v, shader, name);
    Builtin(f, bi::is_array, &is_array.v, value);
    const bool floats = group == "u_float";
    if (Value_AsBool(&is_array.v))
        Builtin(f, floats ? bi::shader_set_uniform_f_array : bi::shader_set_uniform_i_array, nullptr, handle, value);
    else
        Builtin(f, floats ? bi::shader_set_uniform_f : bi::shader_set_uniform_i, nullptr, handle, value);
}

}  // namespace

// shader_set_ext(shader, params): the shader becomes current (before any uniform is set), then
// every group of params, in struct_keys order, sets its members. The caller draws and resets.
RValue* qvl_Script_shader_set_ext(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_shader_set_ext", self, other, result, argc, args, 2);
    Local groups, key, group, names, name, value;
    f.line(1);
    Script(f, qvl_Script_struct_keys, &groups.v, f.arg(1));
    f.line(2);
    Builtin(f, bi::shader_set, nullptr, f.arg(0));
    f.line(3);
    const int32_t group_count = Value_Kind(&groups.v) == VALUE_ARRAY ? groups.v.arr->length : 0;
    for (int32_t g = 0; g < group_count; ++g) {
        Element_Get(groups, g, key);
        Builtin(f, bi::variable_struct_get, &group.v, f.arg(1), key);
        Script(f, qvl_Script_struct_keys, &names.v, group);
        const std::string group_name = Value_Kind(&key.v) == VALUE_STRING ? key.v.str->text : "";
        const int32_t count = Value_Kind(&names.v) == VALUE_ARRAY ? names.v.arr->length : 0;
        for (int32_t i = 0; i < count; ++i) {
            Element_Get(names, i, name);
            Builtin(f, bi::variable_struct_get, &value.v, group, name);
            SetUniform(f, group_name, f.arg(0), name, value);
        }
    }
    return result;
}
