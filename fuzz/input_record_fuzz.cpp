// Fuzz target for the input-file record reader. The bytes are read as a "-playback" file:
// record after record until fewer than a whole record is left, which must be refused. Each
// record read must give flags of 0 or 1 and a text that ends inside its table, and encoding
// what was read must read back to the same bytes. Any difference ends the run (abort). The
// libFuzzer build is made by hand; the replay test in tests/io runs InputRecordFuzz_Run
// over the seed corpus in fuzz/corpus/input_record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "io/input_record.h"

namespace input_record_fuzz {

// Paths of InputRecordFuzz_Run that an input reached.
enum InputRecordFuzzPath : unsigned {
    kInputRecordFuzzWhole = 1,       // a whole record was read
    kInputRecordFuzzCut = 2,         // bytes of a cut-short record were left over
    kInputRecordFuzzNormalised = 4,  // a record's flags or text terminator were mended
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool FlagsAreBits(const InputState& state) {
    for (uint8_t flag : state.keys.held)
        if (flag > 1) return false;
    for (const MouseDeviceState& device : state.devices)
        for (uint8_t flag : device.pressed)
            if (flag > 1) return false;
    return true;
}

}  // namespace

unsigned InputRecordFuzz_Run(const uint8_t* data, size_t size) {
    unsigned reached = 0;
    size_t at = 0;
    while (true) {
        InputState state;
        const bool read = InputRecord_Decode(data + at, size - at, state);
        Require(read == (size - at >= kInputRecordSize));
        if (!read) break;
        Require(state.keys.text.back() == 0 && FlagsAreBits(state));
        const InputRecordBytes encoded = InputRecord_Encode(state);
        InputState again;
        Require(InputRecord_Decode(encoded.data(), encoded.size(), again));
        Require(InputRecord_Encode(again) == encoded);
        for (size_t i = 0; i < kInputRecordSize; ++i)
            if (encoded[i] != data[at + i]) reached |= kInputRecordFuzzNormalised;
        reached |= kInputRecordFuzzWhole;
        at += kInputRecordSize;
    }
    if (at != size) reached |= kInputRecordFuzzCut;
    return reached;
}

#ifndef INPUT_RECORD_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputRecordFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace input_record_fuzz
