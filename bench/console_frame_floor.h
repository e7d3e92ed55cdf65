// The least GL work of one open-console frame with nothing new in the log, drawn with
// hand-made GL on the device's context: what the console's Draw GUI End asks the device for,
// pass by pass, at the same sizes, blend mode and shaders, with nothing of the runner.
//
//  1. screen fill: one flat blended quad over the whole screen target;
//  2. the backdrop's copy: the blur target (panel-sized) cleared, then one textured blended
//     quad of the game picture's part scaled into it;
//  3. the blur: the blur target drawn at the panel's corner through the data file's box-blur
//     shader (its 7 x 7 taps), blended onto the screen;
//  4. panel and input bar: two flat blended quads in one draw;
//  5. the prompt and caret: one textured quad per glyph, from a font page;
//  6. the log surface: one textured blended quad of its size;
//  7. the scroll bar's track and thumb: two flat quads in one draw.
// Every vertex is uploaded once, when the floor is made (the runner rebuilds its batches each
// frame), and a frame ends with the same one-pixel read-back of the screen that the
// benchmark's frames end with. The textures' contents are made up; the device's cost does not
// depend on them.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "raw_gl_target.h"

namespace bench {

// What the frame draws, in screen pixels (from the console's variables).
struct ConsoleFrameShape {
    int screenW = 0, screenH = 0;
    float panelX = 0, panelY = 0, panelW = 0, panelH = 0, barH = 0;
    float logX = 0, logY = 0, logW = 0, logH = 0;
    float pictureScale = 1;  // the game picture's scale into the blur target
    float blurStrength = 0;  // 25 x the blur amount
    int glyphs = 0;          // glyph quads of the prompt and caret
    float glyphW = 0, glyphH = 0;
    float textX = 0, textY = 0;
    bool scrollBar = false;
    bool linear = false;  // the textures sampled with linear filtering (else nearest)
};

class ConsoleFrameFloor {
public:
    // blurSource: the box-blur pixel shader's source; pictureW x pictureH: the game picture.
    ConsoleFrameFloor(const ConsoleFrameShape& shape, const std::string& blurSource, int pictureW, int pictureH)
        : shape_(shape),
          screen_(kVertex, kFlatPixel, {"p", "t", "c"}, shape.screenW, shape.screenH),
          blurTarget_(kVertex, kTexturedPixel, {"p", "t", "c"}, static_cast<int>(shape.panelW),
                      static_cast<int>(shape.panelH)) {
        textured_ = Program(kVertex, kTexturedPixel);
        blur_ = Program(kVertex, blurSource.c_str());
        const GLint filter = shape.linear ? GL_LINEAR : GL_NEAREST;
        picture_ = Texture(pictureW, pictureH, 0x80402010u, filter);
        font_ = Texture(256, 256, 0x00FFFFFFu, filter);
        log_ = Texture(static_cast<int>(shape.logW), static_cast<int>(shape.logH), 0x00E0E4E8u, filter);
        glBindTexture(GL_TEXTURE_2D, blurTarget_.colour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        BuildVertices(pictureW, pictureH);
        glGenBuffers(1, &blurUniforms_);
        glBindBuffer(GL_UNIFORM_BUFFER, blurUniforms_);
        // std140: each float of the array takes 16 bytes.
        const float size[12] = {shape.panelW, 0, 0, 0, shape.panelH, 0, 0, 0, shape.blurStrength, 0, 0, 0};
        glBufferData(GL_UNIFORM_BUFFER, sizeof size, size, GL_STATIC_DRAW);
        glUniformBlockBinding(blur_, glGetUniformBlockIndex(blur_, "BoxBlur_ps"), 0);
        for (GLuint p : {screen_.program, textured_, blur_}) {
            glUseProgram(p);
            glUniform2f(glGetUniformLocation(p, "target"), static_cast<float>(shape.screenW),
                        static_cast<float>(shape.screenH));
            glUniform1i(glGetUniformLocation(p, "kw_BaseTexture"), 0);
        }
        glUseProgram(blurTarget_.program);
        glUniform2f(glGetUniformLocation(blurTarget_.program, "target"), shape.panelW, shape.panelH);
        glUniform1i(glGetUniformLocation(blurTarget_.program, "kw_BaseTexture"), 0);
        glBindVertexArray(screen_.vao);
        glBindBuffer(GL_ARRAY_BUFFER, screen_.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(RawTexturedVertex)),
                     vertices_.data(), GL_STATIC_DRAW);
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20, reinterpret_cast<const void*>(16));
        Frame();  // the driver compiles its pipelines for these states here
        GiveBack();
    }
    ~ConsoleFrameFloor() {
        glDeleteBuffers(1, &blurUniforms_);
        for (GLuint t : {picture_, font_, log_}) glDeleteTextures(1, &t);
        glDeleteProgram(textured_);
        glDeleteProgram(blur_);
    }
    ConsoleFrameFloor(const ConsoleFrameFloor&) = delete;
    ConsoleFrameFloor& operator=(const ConsoleFrameFloor&) = delete;

    // False when a program did not link (the frame would then draw less than it should).
    bool Ready() const { return Linked(screen_.program) && Linked(blurTarget_.program) && Linked(textured_) && Linked(blur_); }

    // One frame, waited for.
    void Frame() {
        glActiveTexture(GL_TEXTURE0);
        screen_.BindTarget();
        glBindVertexArray(screen_.vao);
        glDrawArrays(GL_TRIANGLES, fill_.first, fill_.count);
        // The backdrop's copy into the cleared blur target.
        blurTarget_.BindTarget();
        glBindVertexArray(screen_.vao);
        glClearColor(0.08f, 0.09f, 0.12f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, picture_);
        glDrawArrays(GL_TRIANGLES, copy_.first, copy_.count);
        // Back on the screen: the blur, then the panel and bar.
        screen_.BindTarget();
        glBindVertexArray(screen_.vao);
        glUseProgram(blur_);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, blurUniforms_);
        glBindTexture(GL_TEXTURE_2D, blurTarget_.colour);
        glDrawArrays(GL_TRIANGLES, blurDraw_.first, blurDraw_.count);
        glUseProgram(screen_.program);
        glDrawArrays(GL_TRIANGLES, panel_.first, panel_.count);
        glUseProgram(textured_);
        glBindTexture(GL_TEXTURE_2D, font_);
        if (text_.count > 0) glDrawArrays(GL_TRIANGLES, text_.first, text_.count);
        glBindTexture(GL_TEXTURE_2D, log_);
        glDrawArrays(GL_TRIANGLES, logDraw_.first, logDraw_.count);
        if (scroll_.count > 0) {
            glUseProgram(screen_.program);
            glDrawArrays(GL_TRIANGLES, scroll_.first, scroll_.count);
        }
        RawGLTarget::Sync();
    }
    // The context as the device had it (its vertex array, viewport, target and states).
    void GiveBack() const { screen_.GiveBack(); }

private:
    struct Range {
        GLint first = 0;
        GLsizei count = 0;
    };

    static constexpr const char* kVertex =
        "#version 330 core\nuniform vec2 target; in vec2 p; in vec2 t; in vec4 c; out vec2 v_uv; out vec4 v_colour;\n"
        "void main() { gl_Position = vec4(p.x / target.x * 2.0 - 1.0, 1.0 - p.y / target.y * 2.0, 0.5, 1.0);"
        " v_uv = t; v_colour = c; }\n";
    static constexpr const char* kFlatPixel =
        "#version 330 core\nin vec2 v_uv; in vec4 v_colour; out vec4 o_colour;\n"
        "void main() { o_colour = v_colour; }\n";
    static constexpr const char* kTexturedPixel =
        "#version 330 core\nuniform sampler2D kw_BaseTexture; in vec2 v_uv; in vec4 v_colour; out vec4 o_colour;\n"
        "void main() { o_colour = texture(kw_BaseTexture, v_uv) * v_colour; }\n";

    static bool Linked(GLuint program) {
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        return linked == GL_TRUE;
    }
    static GLuint Program(const char* vs, const char* fs) {
        return RawGL_LinkProgram(vs, fs, {"p", "t", "c"});
    }
    static GLuint Texture(int w, int h, uint32_t seed, GLint filter) {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = seed * static_cast<uint32_t>(i + 1) | 0x40000000u;
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        return texture;
    }

    Range Quads(std::initializer_list<std::array<float, 8>> quads, uint32_t colour) {
        Range range{static_cast<GLint>(vertices_.size()), 0};
        for (const auto& q : quads) {
            const auto [x1, y1, x2, y2, u1, v1, u2, v2] = q;
            const RawTexturedVertex a{x1, y1, u1, v1, colour}, b{x2, y1, u2, v1, colour},
                c{x2, y2, u2, v2, colour}, d{x1, y2, u1, v2, colour};
            for (const RawTexturedVertex& v : {a, b, c, a, c, d}) vertices_.push_back(v);
            range.count += 6;
        }
        return range;
    }
    void BuildVertices(int pictureW, int pictureH) {
        const ConsoleFrameShape& s = shape_;
        const float sw = static_cast<float>(s.screenW), sh = static_cast<float>(s.screenH);
        fill_ = Quads({{0, 0, sw, sh, 0, 0, 1, 1}}, 0x59000000u);
        // The part of the picture at the panel's corner, panel-sized less one row, scaled.
        const float pw = static_cast<float>(pictureW), ph = static_cast<float>(pictureH);
        copy_ = Quads({{0, 0, s.panelW * s.pictureScale, (s.panelH - 1) * s.pictureScale, s.panelX / pw,
                        s.panelY / ph, (s.panelX + s.panelW) / pw, (s.panelY + s.panelH - 1) / ph}},
                      0xFFFFFFFFu);
        blurDraw_ = Quads({{s.panelX, s.panelY, s.panelX + s.panelW, s.panelY + s.panelH, 0, 0, 1, 1}}, 0xFFFFFFFFu);
        const float bar = s.panelY + s.panelH - s.barH;
        panel_ = Range{static_cast<GLint>(vertices_.size()), 0};
        panel_.count = Quads({{s.panelX, s.panelY, s.panelX + s.panelW, bar, 0, 0, 1, 1}}, 0xD91E1814u).count +
                       Quads({{s.panelX, bar, s.panelX + s.panelW, bar + s.barH, 0, 0, 1, 1}}, 0xD9382E26u).count;
        text_ = Range{static_cast<GLint>(vertices_.size()), 0};
        for (int i = 0; i < s.glyphs; ++i) {
            const float x = s.textX + static_cast<float>(i) * s.glyphW;
            text_.count += Quads({{x, s.textY, x + s.glyphW, s.textY + s.glyphH, 0, 0, 0.05f, 0.1f}}, 0xFFE8E4E0u).count;
        }
        logDraw_ = Quads({{s.logX, s.logY, s.logX + s.logW, s.logY + s.logH, 0, 0, 1, 1}}, 0xFFFFFFFFu);
        if (s.scrollBar) {
            const float sx = s.panelX + s.panelW - (s.logX - s.panelX) - 1, sy = s.logY;
            scroll_ = Range{static_cast<GLint>(vertices_.size()), 0};
            scroll_.count = Quads({{sx - 1, sy, sx + 1, sy + s.logH, 0, 0, 1, 1}}, 0xD91E1814u).count +
                            Quads({{sx - 2, sy + s.logH - 1, sx + 2, sy + s.logH + 1, 0, 0, 1, 1}}, 0xFFE8E4E0u).count;
        }
    }

    ConsoleFrameShape shape_;
    RawGLTarget screen_;      // the screen target and the flat program
    RawGLTarget blurTarget_;  // the blur target and the textured program sized for it
    GLuint textured_ = 0, blur_ = 0, picture_ = 0, font_ = 0, log_ = 0, blurUniforms_ = 0;
    std::vector<RawTexturedVertex> vertices_;
    Range fill_, copy_, blurDraw_, panel_, text_, logDraw_, scroll_;
};

// The text of a file ("" when it cannot be read).
inline std::string ReadTextFile(const char* path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace bench
