// The filter shader pair of the filter tests and benchmark: a full-target quad that samples
// the base texture, multiplies it by the float4 parameter g_Tint, and adds 0.2 green when the
// engine says the pixels are premultiplied.
#pragma once

namespace filtertest {

inline const char* kVertex = R"(#version 330 core
layout(std140, row_major) uniform kw_Globals_vs { mat4 kw_Matrices[5]; } kw_Globals;
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main() {
    gl_Position = vec4(in_POSITION0, 1.0) * kw_Globals.kw_Matrices[4];
    v_colour = in_COLOR0;
    v_uv = in_TEXCOORD0;
}
)";
inline const char* kPixel = R"(#version 330 core
uniform sampler2D kw_BaseTexture;
layout(std140) uniform Filter_ps { vec4 g_Tint; float kw_pPreMultiplyAlpha; } Filter;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    o_colour = texture(kw_BaseTexture, v_uv) * Filter.g_Tint + vec4(0.0, 0.2 * Filter.kw_pPreMultiplyAlpha, 0.0, 0.0);
}
)";

}  // namespace filtertest
