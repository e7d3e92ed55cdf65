// Fuzz target for the platform input recorder's loader and player. The bytes are loaded as
// a saved recording and, when they load, played back step by step: playback must stop by
// itself once fewer than a whole frame is left, and every flag a frame sets must read 0 or
// 1. Any difference ends the run (abort). The libFuzzer build is made by hand; the replay
// test in tests/io runs InputPlaybackFuzz_Run over the seed corpus in
// fuzz/corpus/input_playback.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "io/input_playback.h"
#include "io/input_state.h"
#include "networking/async_event.h"

namespace input_playback_fuzz {

// Paths of InputPlaybackFuzz_Run that an input reached.
enum InputPlaybackFuzzPath : unsigned {
    kInputPlaybackFuzzRefused = 1,  // not a recording (no zlib stream, another version)
    kInputPlaybackFuzzEmpty = 2,    // loaded, ended without a frame
    kInputPlaybackFuzzPlayed = 4,   // loaded and at least one frame applied
};

namespace {

// Far more steps than the largest recording the loader inflates can hold.
constexpr int64_t kStepCap = int64_t{1} << 23;

void Require(bool condition) {
    if (!condition) std::abort();
}

bool FlagsAreBits(const InputState& state) {
    for (size_t k = 0; k < kInputKeyCount; ++k)
        if (state.keys.held[k] > 1 || state.keys.pressed[k] > 1 || state.keys.released[k] > 1) return false;
    for (const MouseDeviceState& device : state.devices) {
        for (size_t b = 0; b < kMouseButtonCount; ++b)
            if (device.held[b] > 1 || device.pressed[b] > 1 || device.released[b] > 1) return false;
        if (device.wheelUp > 1 || device.wheelDown > 1) return false;
    }
    return state.anyKeyHeld <= 1 && state.anyKeyPressed <= 1 && state.anyKeyReleased <= 1;
}

}  // namespace

unsigned InputPlaybackFuzz_Run(const uint8_t* data, size_t size) {
    InputPlayback_Reset();
    if (!InputPlayback_LoadBytes(data, size)) return kInputPlaybackFuzzRefused;
    InputPlayback_Start();
    Require(InputPlayback_IsPlaying());
    int64_t frames = 0;
    InputState state;
    while (frames < kStepCap) {
        InputPlayback_Step(state);
        if (!InputPlayback_IsPlaying()) break;
        Require(FlagsAreBits(state));
        ++frames;
    }
    Require(!InputPlayback_IsPlaying());
    InputPlayback_Reset();
    HttpRequest_ForgetAll();  // the stop's system event
    return frames > 0 ? kInputPlaybackFuzzPlayed : kInputPlaybackFuzzEmpty;
}

#ifndef INPUT_PLAYBACK_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputPlaybackFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace input_playback_fuzz
