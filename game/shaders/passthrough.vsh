#version 330 core
// The plain sprite vertex: row vectors times the world-view-projection matrix.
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
