// Fuzz target for the data-file chunk readers of scripts and extensions: arbitrary bytes
// read as a data image whose first eight bytes are a chunk header (four letters and the
// payload size), the payload following it. The EXTN reader and the SCPT reader each take
// the image; whatever they accept is walked and checked against the image, and the
// option decoders run over every option. Any read outside the image (the sanitizers) or
// broken invariant ends the run (abort). The libFuzzer build is made by hand (clang
// -fsanitize=fuzzer,address with runner_core); the replay test in tests/extension runs
// ExtnFuzz_Run over the seed corpus in fuzz/corpus/extn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extension/extension_chunk.h"
#include "extension/extension_options.h"
#include "extension/extension_package.h"
#include "fuzz_support.h"
#include "script/script.h"

namespace extn_fuzz {

// Paths of ExtnFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum ExtnFuzzPath : unsigned {
    kExtnFuzzAccepted = 1,      // the EXTN reader accepted the chunk
    kExtnFuzzRefused = 2,       // the EXTN reader refused it with a message
    kExtnFuzzFunctionRead = 4,  // an accepted chunk declared a function
    kExtnFuzzOptionRead = 8,    // an accepted chunk carried an option
    kExtnFuzzScriptRead = 16,   // the SCPT reader accepted a chunk with a script
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 20;

void Require(bool condition) {
    if (!condition) std::abort();
}

// The payload size the header gives (bytes 4 to 7), or 0 for a shorter input.
size_t PayloadSize(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    return static_cast<size_t>(data[4]) | static_cast<size_t>(data[5]) << 8 |
           static_cast<size_t>(data[6]) << 16 | static_cast<size_t>(data[7]) << 24;
}

// Walks every package the reader built and checks what it holds.
unsigned WalkPackages() {
    unsigned reached = kExtnFuzzAccepted;
    for (int32_t p = 0; p < Extension_GetPackageCount(); ++p) {
        const CExtensionPackage* package = Extension_GetPackage(p);
        if (package == nullptr) continue;
        for (int32_t f = 0; f < package->GetFileCount(); ++f) {
            const CExtensionFile* file = package->GetFile(f);
            Require(file != nullptr);
            for (const auto& function : file->functions) {
                reached |= kExtnFuzzFunctionRead;
                Require(function->id >= 0 && function->id <= EXTENSION_MAX_FUNCTION_ID);
                Require(function->argumentCount >= 0);
                Require(package->FindFunction(function->name.c_str()) != nullptr || function->name.empty());
            }
        }
        for (const CExtensionOption& option : package->options) {
            reached |= kExtnFuzzOptionRead;
            Extension_GetOptionReal(package->name.c_str(), option.name.c_str());
            const char* text = Extension_GetOptionText(package->name.c_str(), option.name.c_str());
            // Names may repeat: the lookups answer for the first package and option of a name.
            const CExtensionPackage* named =
                Extension_GetPackage(Extension_FindByName(package->name.c_str()));
            const CExtensionOption* found =
                named != nullptr ? named->FindOption(option.name.c_str()) : nullptr;
            Require(text != nullptr);
            Require(std::strlen(text) <= (found != nullptr ? found->value.size() : 0));
        }
        Require(Extension_GetOptionCount(p) == static_cast<int32_t>(package->options.size()));
    }
    return reached;
}

// The SCPT reader over the same image: every name it keeps lies inside the image.
unsigned ReadScripts(const uint8_t* data, size_t size) {
    std::string error;
    if (!Script_Load(ImageSpan{data, size}, 8, PayloadSize(data, size), &error)) {
        Require(!error.empty() && Script_GetCount() == 0);
        return 0;
    }
    unsigned reached = 0;
    for (int32_t i = 0; i < Script_GetCount(); ++i) {
        const CScript* script = Script_GetByIndex(i);
        if (script == nullptr) continue;
        reached = kExtnFuzzScriptRead;
        if (script->name == nullptr) continue;
        const auto* name = reinterpret_cast<const uint8_t*>(script->name);
        Require(name >= data && name < data + size);
        Require(std::memchr(name, 0, static_cast<size_t>(data + size - name)) != nullptr);
        Require(Script_Find(script->name) >= 0);
    }
    Script_Clear();
    return reached;
}

}  // namespace

// Runs both readers over the bytes; returns the ExtnFuzzPath bits reached.
unsigned ExtnFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    // The readers see this copy; afterwards it must still equal the input (nothing is written).
    const std::string copy(reinterpret_cast<const char*>(data), size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy.data());
    unsigned reached = 0;
    std::string error;
    if (Extension_ReadChunk(ImageSpan{bytes, size}, 8, PayloadSize(bytes, size), &error)) {
        reached |= WalkPackages();
    } else {
        Require(!error.empty() && Extension_GetPackageCount() == 0);
        reached |= kExtnFuzzRefused;
    }
    Extension_ClearPackages();
    reached |= ReadScripts(bytes, size);
    Require(size == 0 || std::memcmp(copy.data(), data, size) == 0);
    return reached;
}

#ifndef EXTN_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { ExtnFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace extn_fuzz
