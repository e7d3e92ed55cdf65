#include "host/gl_program_cache.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The largest record read back: a program binary is a few kilobytes.
constexpr long kMaxRecordBytes = 16L << 20;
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
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    std::string bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && size <= kMaxRecordBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) return std::nullopt;
    return bytes;
}

// Makes folder and the folders above it (the existing ones are left as they are).
bool MakeFolders(const std::string& folder) {
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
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

std::string GLProgramCache::PathOf(const GLCacheKey& key, const char* suffix) const {
    char name[48];
    std::snprintf(name, sizeof name, "/%016llx%016llx", static_cast<unsigned long long>(key.a),
                  static_cast<unsigned long long>(key.b));
    return folder_ + name + suffix;
}

void GLProgramCache::Write(const std::string& path, const std::string& bytes) const {
    if (!MakeFolders(folder_)) return;
    const std::string temporary = path + ".part" + std::to_string(::getpid());
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) return;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0) return;
    std::remove(temporary.c_str());
}

std::optional<std::vector<std::string>> GLProgramCache::FindShader(const GLCacheKey& key) const {
    if (!Enabled()) return std::nullopt;
    const std::optional<std::string> bytes = ReadWhole(PathOf(key, ".shader"));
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
    Write(PathOf(key, ".shader"), bytes);
}

bool GLProgramCache::LoadProgram(const GLCacheKey& key, uint32_t program) const {
    if (!Enabled()) return false;
    const std::optional<std::string> bytes = ReadWhole(PathOf(key, ".program"));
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
    Write(PathOf(key, ".program"), bytes);
}

std::string GLProgramCache_UserFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return {};
        base = std::string(home) + "/.cache";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/quib-runner/gl-programs";
}
