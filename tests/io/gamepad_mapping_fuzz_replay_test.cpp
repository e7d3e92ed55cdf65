// Replays the controller-mapping fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define GAMEPAD_MAPPING_FUZZ_NO_ENTRY
#include "../../fuzz/gamepad_mapping_fuzz.cpp"

namespace gamepad_mapping_fuzz_replay_test {
using namespace gamepad_mapping_fuzz;

namespace {

TEST(GamepadMappingFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("gamepad_mapping", GamepadMappingFuzz_Run, 5,
                     kGamepadMappingFuzzAdded | kGamepadMappingFuzzAxis | kGamepadMappingFuzzHat |
                         kGamepadMappingFuzzRefused);
}

}  // namespace

}  // namespace gamepad_mapping_fuzz_replay_test
