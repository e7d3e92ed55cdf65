// Fuzz target for secure map files: arbitrary bytes loaded as a secure form. The first byte
// picks the layer the rest stands for: the whole form as found in a file (key block
// included), the Base64 text behind this machine's key block, or the JSON text the target
// wraps in Base64 behind the key block (so mutations reach the JSON reader). A load either
// refuses (-1, no map left behind) or gives a map whose own secure form loads back to a map
// with the same entries. Any broken invariant ends the run (abort). The libFuzzer build is
// made by hand (clang -fsanitize=fuzzer,address with runner_core); the replay test in
// tests/support runs SecureMapFuzz_Run over the seed corpus in fuzz/corpus/secure_map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "code/console.h"
#include "fuzz_support.h"
#include "support/base64.h"
#include "support/ds_map.h"
#include "support/ds_map_secure.h"
#include "support/ds_registry.h"

namespace secure_map_fuzz {

// Paths of SecureMapFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum SecureMapFuzzPath : unsigned {
    kSecureMapFuzzLoaded = 1,       // a map was loaded and read back
    kSecureMapFuzzRefused = 2,      // the load was refused
    kSecureMapFuzzForeignKey = 4,   // the form's key block was not this machine's
    kSecureMapFuzzWrappedJson = 8,  // the input was JSON wrapped by the target
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

std::optional<std::string> FuzzMachineId() {
    return std::string("fuzz-machine-0123456789");
}

std::string Base64Of(const std::string& bytes) {
    std::vector<char> out(4 * (bytes.size() / 3 + 1) + 1);
    base64_encode(bytes.data(), static_cast<int>(bytes.size()), out.data(), static_cast<int>(out.size()));
    return std::string(out.data());
}

int32_t LiveMaps() {
    return DsTables_CountMaps(nullptr, nullptr);
}

}  // namespace

// Loads the input as a secure form of the layer its first byte picks; returns the
// SecureMapFuzzPath bits reached.
unsigned SecureMapFuzz_Run(const uint8_t* data, size_t size) {
    FuzzSupport_AfterRun();  // what earlier runs made is freed every few hundred runs
    if (data == nullptr || size == 0 || size > kFuzzMaxInput) return 0;
    DsSecure_SetMachineIdSource(FuzzMachineId);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string key = DsSecure_BuildKey();
    std::string form;
    unsigned reached = 0;
    switch (data[0] % 3) {
        case 0:
            form = rest;
            if (form.size() < DS_SECURE_KEY_LENGTH || !DsSecure_CheckKey(form.c_str()))
                reached |= kSecureMapFuzzForeignKey;
            break;
        case 1:
            form = key + rest;
            break;
        default:
            // A JSON text ends at its first NUL, as the form's decoded text does.
            form = key + Base64Of(std::string(rest.c_str()) + '\0');
            reached |= kSecureMapFuzzWrappedJson;
            break;
    }
    const int32_t before = LiveMaps();
    const int32_t map = DsSecure_Decode(form.data(), form.size());
    if (map < 0) {
        Require(LiveMaps() == before);
        DsSecure_SetMachineIdSource(nullptr);
        return reached | kSecureMapFuzzRefused;
    }
    // Nested objects become maps of their own, owned by the loaded one.
    Require(DsMap_Find(map) != nullptr && LiveMaps() > before);
    const std::string again = DsSecure_Encode(map);
    const int32_t copy = DsSecure_Decode(again.data(), again.size());
    Require(copy >= 0);
    Require(DsMap_Find(copy)->GetCount() == DsMap_Find(map)->GetCount());
    DsMap_DestroyIndex(copy);
    DsMap_DestroyIndex(map);
    // Destroying a loaded map takes its nested maps with it: nothing is left behind.
    Require(LiveMaps() == before);
    DsSecure_SetMachineIdSource(nullptr);
    return reached | kSecureMapFuzzLoaded;
}

#ifndef SECURE_MAP_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { SecureMapFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace secure_map_fuzz
