#version 330 core
// Tile palette: the colour map sm_Palette has a colour per column and a colouring per row;
// a pixel whose colour is found in row u_Original takes the colour of the same column in
// row u_Offset (both rows as fractions of the map's height), then moves towards u_Color
// (0..1 each) by u_Blend. Pixels not in the original row keep their colour.
layout(std140) uniform Palette_ps {
    float u_Original;
    float u_Offset;
    vec3 u_Color;
    float u_Blend;
} Palette;
uniform sampler2D kw_BaseTexture;
uniform sampler2D sm_Palette;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    ivec2 mapSize = textureSize(sm_Palette, 0);
    int columns = min(mapSize.x, 256);
    vec3 colour = base.rgb;
    float halfRow = 0.5 / float(mapSize.y);
    for (int i = 0; i < columns; ++i) {
        float u = (float(i) + 0.5) / float(mapSize.x);
        vec3 original = texture(sm_Palette, vec2(u, Palette.u_Original + halfRow)).rgb;
        if (all(lessThan(abs(original - base.rgb), vec3(0.5 / 255.0)))) {
            colour = texture(sm_Palette, vec2(u, Palette.u_Offset + halfRow)).rgb;
            break;
        }
    }
    colour = mix(colour, Palette.u_Color, clamp(Palette.u_Blend, 0.0, 1.0));
    o_colour = vec4(colour, base.a) * v_colour;
}
