// The two shader built-ins the game probes at start: shaders_are_supported and
// shader_is_compiled. They read the shader table through a small query the shader unit
// installs (its size and each entry's compile state); until one is installed the table is
// empty. Main thread only.
#pragma once

#include <cstdint>

struct QBObjectBase;
struct RValue;

// What shader_is_compiled asks of the shader table.
struct ShaderTableQuery {
    int32_t (*count)() = nullptr;               // shaders in the table
    bool (*compiled)(int32_t index) = nullptr;  // the shader compiled without an error text
};

// Installs the query (a query with null members makes the table empty again).
void ShaderQuery_Install(const ShaderTableQuery& query);
const ShaderTableQuery& ShaderQuery_Get();

// Registers shaders_are_supported and shader_is_compiled.
void ShaderQueryFunctions_Register();
// shaders_are_supported (): always true on this platform.
void F_ShadersAreSupported(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
// shader_is_compiled (shader): 1 when the shader compiled without error, else 0; an index
// outside the table raises "Illegal shader handle" (and the result stays 0).
void F_ShaderIsCompiled(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);
