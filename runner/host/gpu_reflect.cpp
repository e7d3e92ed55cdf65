/*
 * Compiles one GLSL stage in a headless GL context, links it alone as a separable program and asks
 * the driver what it declares. GpuReflect_Stage runs the sequence: make the context, compile,
 * link, then ReflectBlocks and, for a vertex stage, ReflectInputs fill the result. Both read the
 * linked program, so neither can run before a successful link. GL's own order of blocks, uniforms
 * and attributes is not relied on: the lists are sorted so that the same source gives the same
 * tables.
 */
#include "host/gpu_reflect.h"

// Has to come before the GL header, which declares the function prototypes only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/gpu_gl_context.h"

namespace {

// The bytes run from the start of a value to the end of its last component, without the padding
// std140 may put after it.
struct TypeInfo {
    int32_t code, columns, rows, bytes;
};

// std140 shape of a GL uniform type; bytes 0 for an opaque type (samplers).
TypeInfo Shape(GLenum type) {
    switch (type) {
        case GL_FLOAT:
            return {GPU_REFLECT_FLOAT, 1, 1, 4};
        case GL_FLOAT_VEC2:
            return {GPU_REFLECT_FLOAT, 2, 1, 8};
        case GL_FLOAT_VEC3:
            return {GPU_REFLECT_FLOAT, 3, 1, 12};
        case GL_FLOAT_VEC4:
            return {GPU_REFLECT_FLOAT, 4, 1, 16};
        case GL_INT:
            return {GPU_REFLECT_INT, 1, 1, 4};
        case GL_INT_VEC2:
            return {GPU_REFLECT_INT, 2, 1, 8};
        case GL_INT_VEC3:
            return {GPU_REFLECT_INT, 3, 1, 12};
        case GL_INT_VEC4:
            return {GPU_REFLECT_INT, 4, 1, 16};
        case GL_UNSIGNED_INT:
            return {GPU_REFLECT_UINT, 1, 1, 4};
        case GL_UNSIGNED_INT_VEC2:
            return {GPU_REFLECT_UINT, 2, 1, 8};
        case GL_UNSIGNED_INT_VEC3:
            return {GPU_REFLECT_UINT, 3, 1, 12};
        case GL_UNSIGNED_INT_VEC4:
            return {GPU_REFLECT_UINT, 4, 1, 16};
        case GL_BOOL:
            // A bool takes a full 4 bytes in a uniform block, like an int, so the bool vectors
            // grow in steps of 4.
            return {GPU_REFLECT_BOOL, 1, 1, 4};
        case GL_BOOL_VEC2:
            return {GPU_REFLECT_BOOL, 2, 1, 8};
        case GL_BOOL_VEC3:
            return {GPU_REFLECT_BOOL, 3, 1, 12};
        case GL_BOOL_VEC4:
            return {GPU_REFLECT_BOOL, 4, 1, 16};
        // Row-major matrices: rows of `columns` floats, each row in a 16-byte slot.
        case GL_FLOAT_MAT2:
            // The last row counts only its own floats: one 16-byte slot plus 2 * 4 gives 24. In
            // the same way a 3x3 matrix is 2 * 16 + 12 = 44, and a 4x4 one is 3 * 16 + 16 = 64.
            return {GPU_REFLECT_MATRIX, 2, 2, 24};
        case GL_FLOAT_MAT3:
            return {GPU_REFLECT_MATRIX, 3, 3, 44};
        case GL_FLOAT_MAT4:
            return {GPU_REFLECT_MATRIX, 4, 4, 64};
        default:
            return {0, 0, 0, 0};
    }
}

// Takes off one stage suffix, so "Globals_vs" becomes "Globals". A name that is nothing but the
// suffix stays whole, since cutting it would leave an empty name.
std::string StripSuffix(std::string name) {
    if (name.size() > 3 && (name.ends_with("_vs") || name.ends_with("_ps"))) name.resize(name.size() - 3);
    return name;
}

// Works in two passes: the blocks are sorted first, because each member then stores the sorted
// position of its block and not the GL index.
void ReflectBlocks(GLuint program, GpuReflectStage* out) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &count);
    std::vector<std::pair<std::string, GLint>> blocks;  // GL name, GL index
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        glGetActiveUniformBlockName(program, static_cast<GLuint>(i), sizeof name, nullptr, name);
        blocks.emplace_back(name, i);
    }
    std::sort(blocks.begin(), blocks.end());
    // With GL index 0 "PerObject" and 1 "Globals", the sorted list is Globals, PerObject and this
    // table becomes {1, 0}: a member GL places in block 0 is stored with block 1.
    std::vector<int32_t> order(static_cast<size_t>(count), -1);  // GL index -> sorted position
    for (size_t k = 0; k < blocks.size(); ++k) {
        GLint size = 0;
        glGetActiveUniformBlockiv(program, static_cast<GLuint>(blocks[k].second), GL_UNIFORM_BLOCK_DATA_SIZE,
                                  &size);
        out->blocks.push_back({StripSuffix(blocks[k].first), size});
        order[static_cast<size_t>(blocks[k].second)] = static_cast<int32_t>(k);
    }
    GLint uniforms = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        const GLuint index = static_cast<GLuint>(i);
        char name[256] = {};
        GLint size = 0, block = -1, offset = 0, arrayStride = 0;
        GLenum type = 0;
        glGetActiveUniform(program, index, sizeof name, nullptr, &size, &type, name);
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        const TypeInfo shape = Shape(type);
        std::string plain = name;
        // GL reports an array under the name of its first element, so "weights[0]" becomes
        // "weights".
        if (plain.ends_with("[0]")) plain.resize(plain.size() - 3);
        // A block index of -1 marks a uniform outside every block. Those are kept only when their
        // shape has no bytes, which is how samplers are told apart; a loose float or vector is
        // skipped.
        if (block < 0) {
            if (shape.bytes == 0) out->samplers.push_back(plain);
            continue;
        }
        // Offset and stride have a meaning only inside a block, so they are asked for after the
        // loose uniforms have been passed over.
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
        glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &arrayStride);
        // A block with an instance name reports its members as "Block.member". Only the part up to
        // the first dot goes, so "Block.light.color" keeps "light.color".
        const size_t dot = plain.find('.');
        if (dot != std::string::npos) plain = plain.substr(dot + 1);
        // Filled by position in the field order of GpuReflectMember: name, block, offset, size,
        // type, columns, rows, elements. Reordering that struct would silently shift these values.
        GpuReflectMember m{plain,      order[static_cast<size_t>(block)],
                           offset,     shape.bytes,
                           shape.code, shape.columns,
                           shape.rows, 0};
        // Looks at the GL name, because plain has already lost its "[0]".
        const bool isArray = std::strchr(name, '[') != nullptr;
        if (isArray) {
            m.elements = size;
            // The last element adds only its own bytes, not a full stride: float[3] with stride 16
            // is 16 * 2 + 4 = 36 bytes, not 48.
            m.size = arrayStride * (size - 1) + shape.bytes;
        }
        out->members.push_back(std::move(m));
    }
    std::sort(out->members.begin(), out->members.end(),
              [](const GpuReflectMember& a, const GpuReflectMember& b) {
                  return a.block != b.block ? a.block < b.block : a.offset < b.offset;
              });
    std::sort(out->samplers.begin(), out->samplers.end());
}

void ReflectInputs(GLuint program, GpuReflectStage* out) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    std::vector<std::pair<GLint, std::string>> names;  // by location: the order of the source
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        // The prefix test also drops built-in inputs such as gl_VertexID, which GL may list among
        // the active attributes.
        if (std::strncmp(name, "in_", 3) == 0) names.emplace_back(glGetAttribLocation(program, name), name + 3);
    }
    std::sort(names.begin(), names.end());
    for (const auto& [location, n] : names) {
        // Walks back over the trailing digits; what remains is the semantic. "in_TEXCOORD1" gives
        // "TEXCOORD" and 1, and "in_NORMAL", with no digits, gives "NORMAL" and 0.
        size_t digits = n.size();
        while (digits > 0 && n[digits - 1] >= '0' && n[digits - 1] <= '9') --digits;
        const int32_t index = digits < n.size() ? std::atoi(n.c_str() + digits) : 0;
        out->inputs.push_back({n.substr(0, digits), index});
    }
}

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing NUL and is 0 when there is no log. At least one zeroed byte
    // is kept so the string length can be measured, and the NUL is cut off afterwards.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

}  // namespace

bool GpuReflect_Stage(GpuStage stage, const std::string& source, GpuReflectStage* out, std::string* error) {
    *out = GpuReflectStage{};
    // llvmpipe keeps to two threads (frames are the same for any count).
    setenv("LP_NUM_THREADS", "2", 0);
    std::string why;
    // Must stay alive until the last GL call below, since they all act on the context current on
    // this thread. The thread setting has to be in place before the driver starts; its final 0
    // leaves a value the user has already set.
    std::unique_ptr<GpuGLContext> context = GpuGLContext_Create(false, &why);
    if (context == nullptr) {
        *error = "no GL context to compile shaders in: " + why;
        return false;
    }
    // Without a #version line GLSL falls back to version 1.10. The test is strict: even a blank or
    // a comment in front of the line is refused.
    if (source.compare(0, 8, "#version") != 0) {
        *error = "the source does not start with #version";
        return false;
    }
    const GLuint shader = glCreateShader(stage == GpuStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        *error = ShaderLog(shader);
        glDeleteShader(shader);
        return false;
    }
    // Separable, so nothing the stage declares is dropped for want of another stage.
    const GLuint program = glCreateProgram();
    // Takes effect at link time, so it must be set before glLinkProgram.
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    // Reuses ok for the link result, which also becomes the return value after both GL objects are
    // deleted.
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) {
        ReflectBlocks(program, out);
        if (stage == GpuStage::Vertex) ReflectInputs(program, out);
    } else {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        *error = log.c_str();
    }
    glDeleteProgram(program);
    glDeleteShader(shader);
    return ok == GL_TRUE;
}
