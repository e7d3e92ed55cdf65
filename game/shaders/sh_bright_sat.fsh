#version 330 core
// Brightness and saturation: u_brightness scales every channel (1 leaves the picture as it
// is, 0 is black, the accessibility range up to 2 doubles it), then u_saturation moves the
// colour between grey (0), itself (1) and beyond. The settings default both to 1, so the
// overlay's finish changes nothing until the player asks for it.
layout(std140) uniform BrightSat_ps { float u_brightness; float u_saturation; } BrightSat;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    vec3 colour = base.rgb * BrightSat.u_brightness;
    float grey = dot(colour, vec3(0.299, 0.587, 0.114));
    colour = mix(vec3(grey), colour, BrightSat.u_saturation);
    o_colour = vec4(clamp(colour, 0.0, 1.0), base.a) * v_colour;
}
