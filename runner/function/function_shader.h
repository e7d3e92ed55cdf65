// The shader built-ins: selecting and resetting the shader, uniform and sampler lookups,
// uniform setters (values, arrays, binary buffers, matrices), texture stages and texel
// sizes. Main thread only.
#pragma once

#include <cstdint>

struct RValue;

// Registers the eighteen shader built-ins in their order.
void Shader_Register();
// shader_set_uniform_f as compiled code calls it: argv[0] the handle, up to four values.
bool Shader_SetUniformF_Args(int argc, RValue** argv);
