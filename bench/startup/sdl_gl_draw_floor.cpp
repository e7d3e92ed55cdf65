// The drawing floor of the start-up benchmark: what any first frame that draws costs on this
// driver. Beside the plain floor's window, context, clear and swap it compiles and links one
// program shaped like the runner's sprite program (a matrix block, position, colour and
// texture coordinates, the texel times the colour), makes one small texture and one vertex
// buffer, and draws one alpha-blended textured quad before the swap. A software driver builds
// its shader code at that first draw, which the plain floor never does.
// Prints "first frame" once the swap returned, then waits for its input to close.
//   startup_draw_floor <width> <height>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "floor_window.h"

namespace {

const char* const kVertex = R"(#version 330 core
layout(std140, row_major) uniform Transform { mat4 worldviewprojmat; } mvp;
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main() {
    gl_Position = vec4(in_POSITION0, 1.0) * mvp.worldviewprojmat;
    v_colour = in_COLOR0;
    v_uv = in_TEXCOORD0;
}
)";

const char* const kPixel = R"(#version 330 core
uniform sampler2D simpleTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = v_colour * texture(simpleTexture, v_uv); }
)";

struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};

GLuint Compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok == GL_TRUE ? shader : 0;
}

// The program, or 0 when a stage does not compile or the pair does not link.
GLuint MakeProgram() {
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), ps = Compile(GL_FRAGMENT_SHADER, kPixel);
    if (vs == 0 || ps == 0) return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glBindAttribLocation(program, 0, "in_POSITION0");
    glBindAttribLocation(program, 1, "in_COLOR0");
    glBindAttribLocation(program, 2, "in_TEXCOORD0");
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok == GL_TRUE ? program : 0;
}

// One quad over the middle of a w x h target, in pixels mapped to clip space by the matrix.
void DrawQuad(GLuint program, int w, int h) {
    glUseProgram(program);
    const float sx = 2.0f / static_cast<float>(w), sy = -2.0f / static_cast<float>(h);
    const float matrix[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};  // row vectors
    GLuint block = 0;
    glGenBuffers(1, &block);
    glBindBuffer(GL_UNIFORM_BUFFER, block);
    glBufferData(GL_UNIFORM_BUFFER, sizeof matrix, matrix, GL_DYNAMIC_DRAW);
    glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Transform"), 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, block);

    std::vector<uint8_t> texels(32 * 32 * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "simpleTexture"), 0);

    const float x0 = w * 0.25f, y0 = h * 0.25f, x1 = w * 0.75f, y1 = h * 0.75f;
    const Vertex quad[6] = {{x0, y0, 0, {255, 255, 255, 255}, 0, 0}, {x1, y0, 0, {255, 255, 255, 255}, 1, 0},
                            {x0, y1, 0, {255, 255, 255, 255}, 0, 1}, {x1, y0, 0, {255, 255, 255, 255}, 1, 0},
                            {x1, y1, 0, {255, 255, 255, 255}, 1, 1}, {x0, y1, 0, {255, 255, 255, 255}, 0, 1}};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace

int main(int argc, char** argv) {
    int w = 0, h = 0;
    startup_floor::FloorWindow floor;
    if (!startup_floor::OpenFloorWindow(argc, argv, "startup_draw_floor", &w, &h, &floor)) return 1;
    const GLuint program = MakeProgram();
    if (program == 0) {
        std::fprintf(stderr, "the floor's program does not build on this driver\n");
        return 1;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawQuad(program, w, h);
    return startup_floor::PresentAndClose(floor);
}
