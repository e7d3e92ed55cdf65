// The stored sequence list of rooms of format level 3: one "Sequence" layer with an element
// per stored sequence that exists, instances started only with the room, and damaged lists
// refused with the loader's message.
#include <map>

#include "room_test_support.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"

namespace room_sequence_list_test {

namespace {

using datafile::RoomEntry;
using roomtest::BuildRooms;

// Rooms are built here directly from entries instead of JSON, loaded, and examined through their
// "Sequence" layer. The fixture keeps two sequences in the global table, so only indices 0 and 1
// name one. The first test follows a list from the file to the started room, and the second
// overwrites single words of a built image to see the load refused.
class RoomSequenceListTest : public roomtest::RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Sequence_ResetTable();
        SequenceManager::ResetInstances();
        for (int i = 0; i < 2; ++i) Sequence_AddToTable(new CSequence());
    }
    void TearDown() override {
        // The global room pointer is cleared before running is reset, and the instances go before
        // the sequences they play. The base class is torn down last, the reverse of SetUp.
        g_CurrentRoom = nullptr;
        running.reset();
        SequenceManager::ResetInstances();
        Sequence_ResetTable();
        RoomTest::TearDown();
    }
    static RoomEntry LevelThree(std::vector<int32_t> sequences) {
        RoomEntry r = roomtest::Room("rm_seq");
        r.formatLevel = 3;
        r.sequences = std::move(sequences);
        return r;
    }
    // The sequence indices of the elements of the room's "Sequence" layer, in the order
    // they were added (element id order).
    static std::vector<int32_t> StoredSequences(CRoom* room, CLayer** layerOut = nullptr) {
        // The map sorts by element id, so the result follows the order of adding however the
        // layer's list is linked.
        std::map<int32_t, int32_t> byId;
        CLayer* layer = Layer_GetFromName(room, "Sequence");
        if (layerOut != nullptr) *layerOut = layer;
        if (layer == nullptr) return {};
        for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) {
            EXPECT_EQ(e->kind, LAYER_ELEMENT_SEQUENCE);
            EXPECT_EQ(e->sequenceInstanceId, -1) << "not started while the room is read";
            EXPECT_EQ(e->x, 0.0f);
            EXPECT_EQ(e->y, 0.0f);
            byId[e->id] = e->sequenceIndex;
        }
        std::vector<int32_t> out;
        for (const auto& [id, index] : byId) out.push_back(index);
        return out;
    }
};

TEST_F(RoomSequenceListTest, StoredSequencesGetALayerOfTheirOwn) {
    // Of the four indices, 57 and -1 name nothing in a table of two. The rest come back as 1, 0,
    // which shows the stored order is kept.
    auto image = BuildRooms({LevelThree({1, 57, -1, 0}), LevelThree({})});
    std::string error;
    ASSERT_TRUE(image.Load(&error)) << error;
    CLayer* layer = nullptr;
    EXPECT_EQ(StoredSequences(Room_Find(0), &layer), (std::vector<int32_t>{1, 0})) << "indices naming none are skipped";
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 0);
    EXPECT_EQ(SequenceManager::InstanceCount(), 0);
    EXPECT_EQ(Layer_GetFromName(Room_Find(1), "Sequence"), nullptr) << "an empty list adds no layer";

    // Loading left the instance count at 0; preparing the started room is what raises it to 2.
    CRoom* started = Start(0);
    Layer_PrepareRoom(started);
    EXPECT_EQ(SequenceManager::InstanceCount(), 2) << "the elements start with the room";
    EXPECT_EQ(started->sequenceElements.size(), 2u);
}

TEST_F(RoomSequenceListTest, DamagedSequenceListsAreRefused) {
    const struct {
        const char* what;
        uint32_t word;  // 0: the list's offset word of the entry; 1: the list's count
        uint32_t value;
        const char* expected;
    } cases[] = {
        {"list outside the file", 0, 0xFFFFFFF0u, "damaged data file: ROOM: room 0: sequence list"},
        {"count past the end", 1, 0x10000u, "damaged data file: ROOM: room 0: sequence list"},
        {"count above the limit", 1, 0xFFFFFFFFu, "damaged data file: ROOM: room 0: sequence list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = BuildRooms({LevelThree({0, 1})});
        // The offset of the sequence list is the entry's word 23, counted from 0, so it lies 92
        // bytes in. The word it points to is the list's count.
        const uint32_t at = image.Entry(0) + 4 * 23;
        image.Patch(c.word == 0 ? at : image.Word(at), c.value);
        std::string error;
        EXPECT_FALSE(image.Load(&error));
        // Searching backwards from position 0 matches only at the start, so the message must begin
        // with the expected text.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        // A refused load must leave no rooms behind, not even partly read ones.
        EXPECT_EQ(Room_GetCount(), 0);
    }
}

}  // namespace

}  // namespace room_sequence_list_test
