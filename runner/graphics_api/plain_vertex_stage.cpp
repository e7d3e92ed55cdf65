#include "graphics_api/plain_vertex_stage.h"

#include <cctype>

namespace {

const char* const kTextured = R"(#version 330 core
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

const char* const kColoured = R"(#version 330 core
layout(std140, row_major) uniform kw_Globals_vs { mat4 kw_Matrices[5]; } kw_Globals;
in vec3 in_POSITION0;
in vec4 in_COLOR0;
out vec4 v_colour;
void main() {
    gl_Position = vec4(in_POSITION0, 1.0) * kw_Globals.kw_Matrices[4];
    v_colour = in_COLOR0;
}
)";

// The text with each comment and each run of white space made one space, and none at either
// end: white space means the same wherever there is some, and only the #version line (the
// first) needs its line to itself, which the texts compared here both give it.
std::string Normalised(const std::string& text) {
    std::string out;
    bool gap = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
            const size_t end = text[i + 1] == '/' ? text.find('\n', i) : text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : (text[i + 1] == '/' ? end : end + 1);
            gap = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

}  // namespace

bool PlainVertexStage_Is(const std::string& source) {
    static const std::string textured = Normalised(kTextured), coloured = Normalised(kColoured);
    const std::string text = Normalised(source);
    return text == textured || text == coloured;
}
