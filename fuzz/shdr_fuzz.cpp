// Fuzz target for the SHDR chunk reader: the input follows a 16-byte file and chunk header,
// so the offsets it holds are file offsets of the image; the payload is the whole input.
// Shaders are made on the recording device. A refused chunk must leave the table empty
// with the loader's message; a read one must give shaders that either carry error text or
// have a program whose uniforms all lie inside their buffers, and writing every uniform
// with too much data must stay inside them (the address sanitizer watches). Any broken
// invariant ends the run (abort). The replay test in tests/graphics_api runs ShdrFuzz_Run
// over the seed corpus in fuzz/corpus/shdr.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_chunk_image.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/shader_table.h"
#include "host/gpu_fake.h"

namespace shdr_fuzz {

// Paths of ShdrFuzz_Run that an input reached.
enum ShdrFuzzPath : unsigned {
    kShdrFuzzLoaded = 1,   // the chunk was read
    kShdrFuzzRefused = 2,  // the chunk was refused and the table left empty
    kShdrFuzzProgram = 4,  // a shader got a program
    kShdrFuzzError = 8,    // a shader carries error text
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

unsigned CheckShader(CShader* s) {
    if (s->hasError) {
        Require(s->program == -1);
        return kShdrFuzzError;
    }
    ShaderProgram* p = ShaderProgram_Get(s->program);
    Require(p != nullptr);
    Shader_Request(s);
    Shader_Apply();
    std::vector<float> lots(4096, 1.0f);
    for (size_t h = 0; h < p->uniforms.size(); ++h) {
        const ShaderUniform& u = p->uniforms[h];
        Require(u.cbuffer >= 0 && u.cbuffer < static_cast<int32_t>(p->cbuffers.size()));
        Require(u.offset >= 0 && u.size >= 0 &&
                u.offset + u.size <= p->cbuffers[static_cast<size_t>(u.cbuffer)].size);
        for (int32_t count : {1, 3, 5, 4096})
            Shader_SetUniformArray(static_cast<int32_t>(h), count, lots.data());
        Shader_SetUniformMatrix(static_cast<int32_t>(h), 64, lots.data());
    }
    ShaderProgram_ApplyConstantBuffers(*p);
    return kShdrFuzzProgram;
}

}  // namespace

// Reads the input as an SHDR payload; returns the ShdrFuzzPath bits reached.
unsigned ShdrFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    const std::vector<uint8_t> image = FuzzChunkImage("SHDR", data, size);
    if (GR_D3D_Device() == nullptr) GR_D3D_Init(std::make_unique<GpuFakeDevice>(64, 48), 64, 48, 0);

    std::string error;
    unsigned reached = 0;
    if (!Shader_Load(ImageSpan{image.data(), image.size()}, kFuzzChunkHeaderSize, size, &error)) {
        Require(Shader_Count() == 0);
        Require(error.rfind("damaged data file: SHDR: ", 0) == 0);
        reached = kShdrFuzzRefused;
    } else {
        reached = kShdrFuzzLoaded;
        for (int32_t i = 0; i < Shader_Count(); ++i) reached |= CheckShader(Shader_Get(i));
    }
    Shader_FreeAll();
    return reached;
}

#ifndef SHDR_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShdrFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace shdr_fuzz
