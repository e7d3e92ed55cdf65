#version 330 core
// Colour replace: a pixel within f_tolerance (0..1 per channel) of old colour i becomes new
// colour i; the colours come in 0..255. Pixels that match no old colour are left
// transparent, so this pass, drawn over the plain sprite, changes only the matched colours.
layout(std140) uniform ColourReplace_ps {
    vec3 u_oldColour_0;
    vec3 u_oldColour_1;
    vec3 u_oldColour_2;
    vec3 u_newColour_0;
    vec3 u_newColour_1;
    vec3 u_newColour_2;
    float f_tolerance;
} ColourReplace;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
bool Near(vec3 colour, vec3 old) {
    vec3 d = abs(colour - old / 255.0);
    return max(d.r, max(d.g, d.b)) <= ColourReplace.f_tolerance;
}
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    o_colour = vec4(0.0);
    if (Near(base.rgb, ColourReplace.u_oldColour_0)) {
        o_colour = vec4(ColourReplace.u_newColour_0 / 255.0, base.a);
    } else if (Near(base.rgb, ColourReplace.u_oldColour_1)) {
        o_colour = vec4(ColourReplace.u_newColour_1 / 255.0, base.a);
    } else if (Near(base.rgb, ColourReplace.u_oldColour_2)) {
        o_colour = vec4(ColourReplace.u_newColour_2 / 255.0, base.a);
    }
    o_colour *= v_colour;
}
