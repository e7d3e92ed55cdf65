// Replays the room-reader fuzz target over its seed corpus, and checks what chosen seeds
// must reach: the damaged ones refused with a message, the others read and built.
#include "../fuzz_replay.h"
#include "room_test_support.h"

#define ROOM_FUZZ_NO_ENTRY
#include "../../fuzz/room_fuzz.cpp"

namespace room_fuzz_replay_test {
using namespace room_fuzz;

namespace {

using roomtest::RoomTest;

TEST_F(RoomTest, RoomFuzzSeedCorpusRunsCleanAndCoversEveryPath) {
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("room", RoomFuzz_Run, &seeds);
    EXPECT_GE(seeds, 15);
    EXPECT_EQ(reached, unsigned{kRoomFuzzLoaded | kRoomFuzzRefused | kRoomFuzzInstances | kRoomFuzzLayers |
                                kRoomFuzzPhysics | kRoomFuzzEmptySlot});
}

TEST_F(RoomTest, RoomFuzzChosenSeedsReachTheirPaths) {
    const struct {
        const char* seed;
        unsigned expected;
    } cases[] = {
        {"minimal", kRoomFuzzLoaded},
        {"full", kRoomFuzzLoaded | kRoomFuzzInstances | kRoomFuzzLayers | kRoomFuzzPhysics},
        {"full_format_5", kRoomFuzzLoaded | kRoomFuzzInstances | kRoomFuzzLayers},
        {"empty_slots",
         kRoomFuzzLoaded | kRoomFuzzEmptySlot | kRoomFuzzInstances | kRoomFuzzLayers | kRoomFuzzPhysics},
        {"nine_backgrounds", kRoomFuzzRefused},
        {"nine_views", kRoomFuzzRefused},
        {"instance_past_end", kRoomFuzzRefused},
        {"room_count_too_big", kRoomFuzzRefused},
        {"layer_list_outside", kRoomFuzzRefused},
        {"name_outside", kRoomFuzzRefused},
        {"instance_list_loop", kRoomFuzzRefused},
        {"sequence_list", kRoomFuzzLoaded | kRoomFuzzLayers},  // the list's own layer, no sequence to place
        {"sequence_count_too_big", kRoomFuzzRefused},
    };
    const std::filesystem::path corpus =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "fuzz" / "corpus" / "room";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::vector<uint8_t> bytes = FuzzReplay_ReadFile(corpus / c.seed);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(RoomFuzz_Run(bytes.data(), bytes.size()), c.expected);
    }
}

}  // namespace

}  // namespace room_fuzz_replay_test
