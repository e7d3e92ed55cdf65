// Fuzz target for the GL program cache's shader records: the bytes are stored as the record
// of one key in a folder of the process's own, then read back. A record read must list the
// inputs it names, and writing that list again must read back the same list; a record that
// is refused must read as none. Any broken invariant ends the run (abort). The libFuzzer
// build is made by hand (fuzz/build.sh); the replay test in tests/graphics_api runs
// GlProgramRecordFuzz_Run over the seed corpus in fuzz/corpus/gl_program_record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/gl_program_cache.h"

namespace gl_program_record_fuzz {

// Paths of GlProgramRecordFuzz_Run that an input reached (the replay test checks the seeds
// cover them).
enum GlProgramRecordFuzzPath : unsigned {
    kGlProgramRecordFound = 1,    // the record was read
    kGlProgramRecordRefused = 2,  // the record read as none
    kGlProgramRecordInputs = 4,   // a record read named inputs
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gl_program_record_fuzz_" + std::to_string(::getpid()));
    return folder;
}

}  // namespace

unsigned GlProgramRecordFuzz_Run(const uint8_t* data, size_t size) {
    const GLProgramCache cache(Folder().string(), "fuzz driver");
    const GLCacheKey key = cache.ShaderKey(0, "fuzz source");
    // A first record makes the folder and names the file the bytes then replace.
    cache.KeepShader(key, {});
    std::filesystem::path record;
    for (const auto& e : std::filesystem::directory_iterator(Folder()))
        if (e.path().extension() == ".shader") record = e.path();
    Require(!record.empty());
    std::ofstream(record, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                     static_cast<std::streamsize>(size));
    const std::optional<std::vector<std::string>> found = cache.FindShader(key);
    if (!found) return kGlProgramRecordRefused;
    for (const std::string& input : *found) Require(input.find('\n') == std::string::npos);
    cache.KeepShader(key, *found);
    const std::optional<std::vector<std::string>> again = cache.FindShader(key);
    Require(again && *again == *found);
    return kGlProgramRecordFound | (found->empty() ? 0u : kGlProgramRecordInputs);
}

#ifndef GL_PROGRAM_RECORD_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { GlProgramRecordFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace gl_program_record_fuzz
