#include "host/gl_program_cache.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "host/filesystem.h"

namespace {

// The largest record read back: a program binary is a few kilobytes.
constexpr int64_t kMaxRecordBytes = int64_t{16} << 20;
constexpr char kShaderMark[] = "compiled\n";

uint64_t Fnv1a(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Two hashes of the same bytes from different starting points, so that two different
// inputs share both only by chance of one in 2^128.
GLCacheKey KeyOf(const std::string& bytes) {
    return {Fnv1a(0xcbf29ce484222325ull, bytes.data(), bytes.size()),
            Fnv1a(0x84222325cbf29ce4ull, bytes.data(), bytes.size())};
}

// The whole file, or nothing when it cannot be read or is larger than any record.
std::optional<std::string> ReadWhole(const std::string& path) {
    FILE* f = Host_OpenFile(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    std::string bytes;
    const int64_t size = Host_StreamFileSize(f);
    bool ok = size >= 0 && size <= kMaxRecordBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = Host_ReadStreamWhole(f, bytes.data(), bytes.size()) == size;
    }
    std::fclose(f);
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace

GLProgramCache::GLProgramCache(std::string folder, std::string driver)
    : folder_(std::move(folder)), driver_(std::move(driver)) {}

GLCacheKey GLProgramCache::ShaderKey(int32_t stage, const char* source) const {
    std::string bytes = driver_;
    bytes += '\0';
    bytes += static_cast<char>('0' + stage);
    bytes += '\0';
    bytes += source != nullptr ? source : "";
    return KeyOf(bytes);
}

GLCacheKey GLProgramCache::ProgramKey(const GLCacheKey& vertex, const GLCacheKey& pixel) {
    const uint64_t words[4] = {vertex.a, vertex.b, pixel.a, pixel.b};
    return KeyOf(std::string(reinterpret_cast<const char*>(words), sizeof words));
}

std::string GLProgramCache::NameOf(const GLCacheKey& key, const char* suffix) {
    char name[48];
    std::snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(key.a),
                  static_cast<unsigned long long>(key.b));
    return name + std::string(suffix);
}

void GLProgramCache::Write(const std::string& name, const std::string& bytes) const {
    // The folder and those above it, each made when missing (links on the way are followed,
    // as the user's own cache folder may be one).
    for (size_t at = folder_.find('/', 1);; at = folder_.find('/', at + 1)) {
        const std::string part = folder_.substr(0, at);
        if (!Host_IsDirectory(part.c_str()) && !Host_MakeDirectory(part.c_str())) return;
        if (at == std::string::npos) break;
    }
    (void)Host_WriteFileBeneath(folder_.c_str(), name.c_str(), bytes.data(), bytes.size());
}

std::optional<std::vector<std::string>> GLProgramCache::FindShader(const GLCacheKey& key) const {
    if (!Enabled()) return std::nullopt;
    const std::optional<std::string> bytes = ReadWhole(folder_ + "/" + NameOf(key, ".shader"));
    if (!bytes || bytes->compare(0, sizeof kShaderMark - 1, kShaderMark) != 0) return std::nullopt;
    // One input name a line after the mark; a record cut short (no last newline) is none.
    if (bytes->back() != '\n') return std::nullopt;
    std::vector<std::string> inputs;
    for (size_t at = sizeof kShaderMark - 1; at < bytes->size();) {
        const size_t end = bytes->find('\n', at);
        inputs.push_back(bytes->substr(at, end - at));
        at = end + 1;
    }
    return inputs;
}

void GLProgramCache::KeepShader(const GLCacheKey& key, const std::vector<std::string>& inputs) const {
    if (!Enabled()) return;
    std::string bytes = kShaderMark;
    for (const std::string& input : inputs) {
        if (input.empty() || input.find('\n') != std::string::npos) return;
        bytes += input + '\n';
    }
    Write(NameOf(key, ".shader"), bytes);
}

bool GLProgramCache::LoadProgram(const GLCacheKey& key, uint32_t program) const {
    if (!Enabled()) return false;
    const std::optional<std::string> bytes = ReadWhole(folder_ + "/" + NameOf(key, ".program"));
    if (!bytes || bytes->size() <= sizeof(uint32_t)) return false;
    uint32_t format = 0;
    std::memcpy(&format, bytes->data(), sizeof format);
    const char* binary = bytes->data() + sizeof format;
    const auto length = static_cast<GLsizei>(bytes->size() - sizeof format);
    glProgramBinary(program, format, binary, length);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return true;
    // A refused binary leaves its error behind; the program is linked from its shaders next.
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
}

void GLProgramCache::KeepProgram(const GLCacheKey& key, uint32_t program) const {
    if (!Enabled()) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || length > kMaxRecordBytes) return;
    std::string bytes(sizeof(uint32_t) + static_cast<size_t>(length), '\0');
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(program, length, &written, &format, bytes.data() + sizeof(uint32_t));
    if (glGetError() != GL_NO_ERROR || written <= 0) return;
    const auto word = static_cast<uint32_t>(format);
    std::memcpy(bytes.data(), &word, sizeof word);
    bytes.resize(sizeof(uint32_t) + static_cast<size_t>(written));
    Write(NameOf(key, ".program"), bytes);
}

std::string GLProgramCache_UserFolder() {
    const std::string base = Host_UserCacheDirectory();
    return base.empty() ? std::string() : base + "/quib-runner/gl-programs";
}
