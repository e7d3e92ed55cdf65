#version 330 core
// The texture times the vertex colour, unchanged: the shader slots whose effects are not
// built yet hold this one, so the shader table has the length the game's start-up probes.
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    o_colour = texture(kw_BaseTexture, v_uv) * v_colour;
}
