// Linked GL programs kept on disk between runs, and the shaders known to compile. A program
// read back from its binary needs neither of its shaders compiled: the driver's compiler is
// never started when every program a run links was linked before, which saves its
// start-up work and the memory it keeps (on llvmpipe several megabytes on the first
// compile). A shader is then only compiled when a program it belongs to has no binary yet.
//
// Records are keyed by the driver (its vendor, renderer and version strings) and the
// sources; a record that cannot be read, or a binary the driver refuses, is as good as none:
// the shaders are compiled and the program linked as without a cache. Files are written
// whole under a temporary name and then renamed, so a reader never sees half of one.
//
// Main thread only (the GL context's thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A record's key: two independent 64-bit hashes of what it depends on.
struct GLCacheKey {
    uint64_t a = 0, b = 0;
    bool operator==(const GLCacheKey&) const = default;
};

class GLProgramCache {
public:
    // Keeps its records in folder (made when first written); an empty folder keeps nothing.
    // driver names the driver the records are valid for.
    GLProgramCache(std::string folder, std::string driver);

    // The key of a shader of the stage (0 vertex, 1 pixel) with this source.
    GLCacheKey ShaderKey(int32_t stage, const char* source) const;
    // The key of the program linking these two shaders.
    static GLCacheKey ProgramKey(const GLCacheKey& vertex, const GLCacheKey& pixel);

    // The active "in_*" inputs of a shader that compiled before (none for a pixel shader),
    // or nothing when no record says it compiled.
    std::optional<std::vector<std::string>> FindShader(const GLCacheKey& key) const;
    // Records that the shader compiled, with its inputs.
    void KeepShader(const GLCacheKey& key, const std::vector<std::string>& inputs) const;

    // Loads the program's binary into program (a GL program name); true when there was one and it linked.
    bool LoadProgram(const GLCacheKey& key, uint32_t program) const;
    // Keeps the binary of program (linked with the retrievable hint set).
    void KeepProgram(const GLCacheKey& key, uint32_t program) const;

    bool Enabled() const { return !folder_.empty(); }

private:
    // The record's file name in the folder.
    static std::string NameOf(const GLCacheKey& key, const char* suffix);
    // Replaces the record called name through Host_WriteFileBeneath, making the folder first
    // when it is missing.
    void Write(const std::string& name, const std::string& bytes) const;

    std::string folder_;
    std::string driver_;
};

// The folder programs are kept in for this user, under Host_UserCacheDirectory; empty when
// there is none.
std::string GLProgramCache_UserFolder();
