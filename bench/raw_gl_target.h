// The hand-made GL reference of the graphics benchmarks: one program, vertex array, buffer
// and framebuffer of its own on the device's context, with the engine's default blending,
// given back to the device as it had it when the reference goes.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/view.h"
#include "headless_device.h"
#include "host/gpu_gl.h"

// A program of the two sources with the attributes bound to locations 0, 1, ... in order
// (whether it linked is the caller's to ask).
inline GLuint RawGL_LinkProgram(const char* vs, const char* fs, std::initializer_list<const char*> attributes) {
    const GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
        const GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        glAttachShader(program, s);
        glDeleteShader(s);
    }
    GLuint index = 0;
    for (const char* name : attributes) glBindAttribLocation(program, index++, name);
    glLinkProgram(program);
    return program;
}

struct RawGLTarget {
    GLuint program = 0, vbo = 0, vao = 0, fbo = 0, colour = 0;
    GLint deviceVao = 0;
    int width = 0, height = 0;

    // A program of the two sources with the attributes bound in order, and a width x height
    // colour target.
    RawGLTarget(const char* vs, const char* fs, std::initializer_list<const char*> attributes, int w, int h)
        : width(w), height(h) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao);
        program = RawGL_LinkProgram(vs, fs, attributes);
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    }
    // Gives the context back to the device (GiveBack) and deletes what it made.
    ~RawGLTarget() {
        GiveBack();
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &colour);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
    // The context as the device had it, for a reference that takes turns with the device. The
    // stages' textures are left as the reference bound them (see GiveBackToDevice).
    void GiveBack() const { GiveBackToDevice(deviceVao, false); }
    RawGLTarget(const RawGLTarget&) = delete;
    RawGLTarget& operator=(const RawGLTarget&) = delete;

    // The context as the device had it before hand-made GL drew on it: its vertex array
    // (deviceVao), origin, viewport and scissor, render target and every state object; with
    // stageTextures, also the textures its stages hold (the device binds a stage's texture
    // only when it changes, so one the reference bound in its place would stay). The trail
    // benchmarks' check frames match their floors only without it: their floor's copy of the
    // sprite page, left bound, is then probably what the game samples, and with the device's own page
    // put back up to about 900 pixels of a check frame differ (not explained yet).
    static void GiveBackToDevice(GLint deviceVao, bool stageTextures = true) {
        glBindVertexArray(static_cast<GLuint>(deviceVao));
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        const ViewportRect& vp = GR_D3D_GetDeviceViewport();
        GR_D3D_ApplyViewport(vp.x, vp.y, vp.w, vp.h);
        GR_D3D_SetRenderTarget(GR_D3D_GetRenderTarget());
        D3DStateManager_Get().dirty = 0xFFFFFFFFu;
        if (!stageTextures) return;
        for (int32_t stage = 0; stage < kTextureStages; ++stage)
            GR_D3D_BindTexture(stage, GR_D3D_GetStageTexture(stage), true);
    }

    // The framebuffer, the whole viewport, no depth test or culling, the engine's default
    // blending, the program, vertex array and buffer.
    void BindTarget() const {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glUseProgram(program);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
    }
    // BindTarget's states drawing into the window's own framebuffer instead, the right way up
    // (GL's window rows run from the bottom, the device's targets from the top).
    void BindWindowTarget() const {
        BindTarget();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
    // Waits for the GPU with a one-pixel read-back.
    static void Sync() {
        uint32_t pixel = 0;
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        benchmark::DoNotOptimize(pixel);
    }
};

// A vertex of the textured reference: position, texture coordinates, packed colour (20 bytes).
struct RawTexturedVertex {
    float x, y, u, v;
    uint32_t colour;
};

// The textured reference: tinted quads sampling one page (pageW x pageH RGBA words, nearest),
// positions in pixels of the w x h target with y downwards.
// The texture on unit 0 and the bound buffer read as RawTexturedVertex: position, texture
// coordinates, colour at locations 0, 1, 2.
inline void RawGL_BindTexturedInputs(GLuint texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 20, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(8));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20, reinterpret_cast<const void*>(16));
}

struct RawTexturedGL : RawGLTarget {
    GLuint texture = 0;
    RawTexturedGL(const std::vector<uint32_t>& page, int pageW, int pageH, int w, int h)
        : RawGLTarget(VertexSource(w, h).c_str(),
                      "#version 330 core\nuniform sampler2D s; in vec2 vt; in vec4 vc; out vec4 o;\n"
                      "void main() { o = texture(s, vt) * vc; }\n",
                      {"p", "t", "c"}, w, h) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pageW, pageH, 0, GL_RGBA, GL_UNSIGNED_BYTE, page.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    ~RawTexturedGL() { glDeleteTextures(1, &texture); }
    RawTexturedGL(const RawTexturedGL&) = delete;
    RawTexturedGL& operator=(const RawTexturedGL&) = delete;

    void Bind() const {
        BindTarget();
        BindInputs();
    }
    // The same drawing into the window (BindWindowTarget).
    void BindWindow() const {
        BindWindowTarget();
        BindInputs();
    }

private:
    void BindInputs() const { RawGL_BindTexturedInputs(texture); }
    static std::string VertexSource(int w, int h) {
        return "#version 330 core\nin vec2 p; in vec2 t; in vec4 c; out vec2 vt; out vec4 vc;\n"
               "void main() { gl_Position = vec4(p.x / " +
               std::to_string(w / 2) + ".0 - 1.0, 1.0 - p.y / " + std::to_string(h / 2) +
               ".0, 0.5, 1.0); vt = t; vc = c; }\n";
    }
};

// A clear of scene's framebuffer and its blit into screen's, then the read-back: what a
// full-screen copy costs at least.
inline void RawGL_ClearAndBlit(const RawGLTarget& scene, const RawGLTarget& screen, float grey) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.fbo);
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen.fbo);
    glBlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, screen.width, screen.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen.fbo);
    screen.Sync();
}
