#include "graphics_api/builtin_shaders.h"

#include <string>

namespace {

const char* const kVertexHeader = R"(#version 330 core
layout(std140, row_major) uniform ModelViewProjectionConstantBuffer_vs {
    mat4 worldmat;
    mat4 worldviewmat;
    mat4 worldviewprojmat;
} mvp;
layout(std140) uniform MaterialConstantBuffer_vs {
    int lightingenable;
    int fogenable;
    float fogstart;
    float rcpfogrange;
} material;
struct Light { vec4 posdir; vec4 colour; };
layout(std140) uniform LightingConstantBuffer_vs {
    vec4 ambientcol;
    Light m_dirlights[8];
    Light m_pointlights[8];
} lighting;
out vec4 v_colour;
out vec2 v_uv;
out float v_fog;
float FogFactor(vec3 p) {
    if (material.fogenable == 0) return 0.0;
    return ((vec4(p, 1.0) * mvp.worldviewmat).z - material.fogstart) * material.rcpfogrange;
}
)";

// The lighting of the lit pair: directional and point lights on the vertex normal.
const char* const kLighting = R"(
vec4 Lit(vec4 colour) {
    if (material.lightingenable == 0) return colour;
    vec3 n = normalize(in_NORMAL0 * mat3(mvp.worldmat));
    vec3 p = (vec4(in_POSITION0, 1.0) * mvp.worldmat).xyz;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        sum += max(0.0, -dot(n, lighting.m_dirlights[i].posdir.xyz)) * lighting.m_dirlights[i].colour;
        vec3 v = p - lighting.m_pointlights[i].posdir.xyz;
        float distance = length(v);
        float inRange = distance < lighting.m_pointlights[i].posdir.w ? 1.0 : 0.0;
        float facing = distance > 0.0 ? max(0.0, -dot(n, v) / distance) : 0.0;
        sum += inRange * facing * lighting.m_pointlights[i].colour;
    }
    return vec4(min(vec3(1.0), sum.rgb * colour.rgb + lighting.ambientcol.rgb), colour.a);
}
)";

// The vertex stage of a pair: its inputs, then the transform every pair shares.
std::string VertexBody(BuiltinPair pair) {
    const bool normal = pair == BUILTIN_UNLIT_TEXTURED || pair == BUILTIN_LIT_TEXTURED;
    const bool textured = pair != BUILTIN_UNTEXTURED;
    std::string body = "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\n";
    if (normal) body += "in vec3 in_NORMAL0;\n";
    if (textured) body += "in vec2 in_TEXCOORD0;\n";
    if (pair == BUILTIN_LIT_TEXTURED) body += kLighting;
    body += "void main() {\n    gl_Position = vec4(in_POSITION0, 1.0) * mvp.worldviewprojmat;\n";
    body += pair == BUILTIN_LIT_TEXTURED ? "    v_colour = Lit(in_COLOR0);\n" : "    v_colour = in_COLOR0;\n";
    body += textured ? "    v_uv = in_TEXCOORD0;\n" : "    v_uv = vec2(0.0);\n";
    body += "    v_fog = FogFactor(in_POSITION0);\n}\n";
    return body;
}

// The pixel stage's declarations; every variant keeps the same block, so the engine's
// buffer binds alike whichever variant draws.
const char* const kPixelHeader = R"(#version 330 core
layout(std140) uniform MaterialConstantBuffer_ps {
    int fogenable;
    float fogcol_r;
    float fogcol_g;
    float fogcol_b;
    int alphatestenable;
    float alpharef;
    vec2 pad;
} material;
uniform sampler2D simpleTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
)";

// Finish() of a variant: the alpha test and the fog are only compiled in when the variant
// has them, so the common case (both off) runs no branch and no discard, and the linker
// drops the fog factor the vertex stage would pass. A variant that has a part still reads
// its switch and values from the same uniforms, so it draws what the full shader draws.
std::string PixelFinish(int32_t variant) {
    const bool alphaTest = (variant & BUILTIN_PIXEL_ALPHA_TEST) != 0,
               fog = (variant & BUILTIN_PIXEL_FOG) != 0;
    std::string text = fog ? "in float v_fog;\n" : "";
    text += "vec4 Finish(vec4 c) {\n";
    if (alphaTest) text += "    if (material.alphatestenable != 0 && c.a <= material.alpharef) discard;\n";
    if (fog) {
        text +=
            "    if (material.fogenable != 0) {\n"
            "        vec3 fog = vec3(material.fogcol_r, material.fogcol_g, material.fogcol_b);\n"
            "        c.rgb = c.rgb + clamp(v_fog, 0.0, 1.0) * (fog - c.rgb);\n"
            "    }\n";
    }
    return text + "    return c;\n}\n";
}

const char* const kPixelTextured =
    "void main() { o_colour = Finish(v_colour * texture(simpleTexture, v_uv)); }\n";
const char* const kPixelUntextured = "void main() { o_colour = Finish(v_colour); }\n";

std::string ComposePixel(BuiltinPair pair, int32_t variant) {
    return std::string(kPixelHeader) + PixelFinish(variant) +
           (pair == BUILTIN_UNTEXTURED ? kPixelUntextured : kPixelTextured);
}

}  // namespace

const char* BuiltinShader_VertexSource(BuiltinPair pair) {
    static const auto sources = [] {
        struct Sources {
            std::string text[BUILTIN_PAIRS];
        } s;
        for (int p = 0; p < BUILTIN_PAIRS; ++p)
            s.text[p] = std::string(kVertexHeader) + VertexBody(static_cast<BuiltinPair>(p));
        return s;
    }();
    if (pair < 0 || pair >= BUILTIN_PAIRS) return "";
    return sources.text[pair].c_str();
}

const char* BuiltinShader_PixelSource(BuiltinPair pair, int32_t variant) {
    static const auto sources = [] {
        struct Sources {
            std::string text[BUILTIN_PAIRS][BUILTIN_PIXEL_VARIANTS];
        } s;
        for (int p = 0; p < BUILTIN_PAIRS; ++p)
            for (int v = 0; v < BUILTIN_PIXEL_VARIANTS; ++v)
                s.text[p][v] = ComposePixel(static_cast<BuiltinPair>(p), v);
        return s;
    }();
    if (pair < 0 || pair >= BUILTIN_PAIRS || variant < 0 || variant >= BUILTIN_PIXEL_VARIANTS) return "";
    return sources.text[pair][variant].c_str();
}

const GpuShaderBinding* BuiltinShader_Bindings(GpuStage stage, int32_t* count) {
    static const GpuShaderBinding vertex[] = {
        {"ModelViewProjectionConstantBuffer", 0, false},
        {"MaterialConstantBuffer", 1, false},
        {"LightingConstantBuffer", 2, false},
    };
    static const GpuShaderBinding pixel[] = {
        {"MaterialConstantBuffer", 0, false},
        {"simpleTexture", 0, true},
    };
    if (stage == GpuStage::Vertex) {
        *count = 3;
        return vertex;
    }
    *count = 2;
    return pixel;
}
