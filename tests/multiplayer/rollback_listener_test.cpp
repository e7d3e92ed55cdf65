// The engine's session listener: whole states saved and loaded, packed and unpacked, the
// dump's layout, session events turned into context changes, and a state that does not fit
// refused as a game end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code/console.h"
#include "code/var_hash_map.h"
#include "multiplayer/rollback_context.h"
#include "multiplayer/rollback_input.h"
#include "multiplayer/rollback_listener.h"
#include "multiplayer/rollback_serialize.h"
#include "platform/time_source.h"
#include "platform/timing.h"
#include "rollback_state_support.h"
#include "support/random.h"

namespace rollback_listener_test {

namespace {

using namespace rbtest;

// Puts the listener on top of the state fixture with the default input map and two players. Tests
// store a state, disturb the live one, then restore it and compare.
class RollbackListenerTest : public RollbackStateTest {
protected:
    void SetUp() override {
        RollbackStateTest::SetUp();
        Rollback_ResetContextForTest();
        Rollback_ResetInputForTest();
        // The map has to come before the allocation, since the size of a player's input follows
        // from it: 2 bytes each, so 4 bytes for two players.
        Rollback_DefaultInputMap();
        Rollback_AllocatePlayerInputs(2);
        Console_BeginCapture();
    }
    void TearDown() override {
        (void)Console_EndCapture();
        Rollback_ResetContextForTest();
        Rollback_ResetInputForTest();
        // The base fixture is torn down last, the reverse of SetUp.
        RollbackStateTest::TearDown();
    }
    // Owns the two blocks that StoreState hands out and gives them back through the listener, even
    // when a failed ASSERT leaves the test early. A copy would release the same blocks twice, so
    // pass it by reference.
    struct Stored {
        uint8_t* state = nullptr;
        int32_t size = 0;
        uint8_t* list = nullptr;
        int32_t listSize = 0;
        ~Stored() {
            Rollback_Listener().ReleaseBlock(state);
            Rollback_Listener().ReleaseBlock(list);
        }
    };
    static void Store(Stored& s) {
        // A failed ASSERT leaves Store but not the test that called it.
        ASSERT_TRUE(Rollback_Listener().StoreState(&s.state, &s.size, &s.list, &s.listSize));
    }
};

TEST_F(RollbackListenerTest, StoredStateRestoresFrameInstancesInputAndRandom) {
    CInstance* a = Managed(4, 5);
    Rollback_Context().frame = 17;
    Rollback_LastSyncInput() = {1, 2, 3, 4};
    Random_SetSeed(99);
    Stored s;
    Store(s);
    // The exact sum pins the layout for one instance without variables. A field added to the saved
    // state has to be added here too.
    EXPECT_EQ(s.size, 12 + 4 + ROLLBACK_INSTANCE_RECORD_SIZE + 4 + ROLLBACK_RANDOM_STATE_SIZE);
    EXPECT_EQ(s.listSize, 8);
    // Drawn after storing, so the saved generator state lies just before this number. After the
    // restore the next draw must give it again.
    const uint32_t expectedNext = Random_Next();

    // Each saved part is overwritten with another value, so a restore that skipped one of them
    // would fail its check below.
    Rollback_Context().frame = 30;
    a->x = 40;
    Rollback_LastSyncInput() = {9, 9, 9, 9};
    Random_SetSeed(5);
    ASSERT_TRUE(Rollback_Listener().RestoreState(s.state, s.size, s.list, s.listSize));
    EXPECT_EQ(Rollback_Context().frame, 17);
    EXPECT_EQ(Rollback_GetFrame(), 17);
    EXPECT_EQ(a->x, 4);
    EXPECT_EQ(Rollback_LastSyncInput(), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Random_Next(), expectedNext);
}

TEST_F(RollbackListenerTest, StateThatDoesNotFitEndsTheGameAndChangesNothing) {
    CInstance* a = Managed(4, 5);
    Stored s;
    Store(s);
    // The live value now differs from the stored 4, so the checks can tell a refused state from an
    // applied one.
    a->x = 40;
    struct Case {
        const char* name;
        int32_t size;
        int32_t listSize;
    };
    const Case cases[] = {{"one byte short", s.size - 1, s.listSize},
                          {"one byte long", s.size + 1, s.listSize},
                          {"list shorter than its count", s.size, 4},
                          {"header only", 12, s.listSize}};
    std::vector<uint8_t> longer(s.state, s.state + s.size);
    // The extra byte gives the "one byte long" case a buffer that really has that length, so
    // nothing is read past the stored block.
    longer.push_back(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a true value afterwards comes from this refusal and not from
        // the one before.
        Rollback_Context().resetRequested = false;
        EXPECT_FALSE(Rollback_Listener().RestoreState(longer.data(), c.size, s.list, c.listSize));
        EXPECT_EQ(a->x, 40);
        EXPECT_TRUE(Rollback_Context().resetRequested);
        EXPECT_EQ(Rollback_Context().eventId, ROLLBACK_EVENT_GAME_ENDED);
    }
    EXPECT_NE(Console_EndCapture().find("The game has ended. Error: "), std::string::npos);
    // The capture was ended to read the message, so TearDown needs a new one.
    Console_BeginCapture();
}

TEST_F(RollbackListenerTest, DumpOfFortyBytes) {
    // Forty bytes make one full row of 32 and a second row of 8, which covers both the line break
    // and the short last row.
    std::vector<uint8_t> state(40, 0xAB);
    (void)Console_EndCapture();
    // Starting afresh drops anything printed earlier, because the text is compared from its very
    // first character.
    Console_BeginCapture();
    // The call returns false although it prints the dump.
    EXPECT_FALSE(Rollback_Listener().DumpState("state-original.log", state.data(), 40));
    const std::string text = Console_EndCapture();
    Console_BeginCapture();
    std::string row32;
    for (int i = 0; i < 32; ++i) row32 += "ab ";
    const std::string expected = "\n" + row32 + "\nab ab ab ab ab ab ab ab \n--------------------------\n";
    ASSERT_GE(text.size(), expected.size());
    // Just the end of the text is compared here and the heading below, which leaves the lines
    // between them free to change.
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
    EXPECT_EQ(text.rfind("--------------------------\n** state summary **\n", 0), 0u) << text;
}

TEST_F(RollbackListenerTest, EventsChangeTheContext) {
    RollbackContext& c = Rollback_Context();
    RollbackEvent timeSync;
    timeSync.code = ROLLBACK_EVENT_TIME_SYNC;
    // Thirty frames to wait. The resume time should lie 30 / fps seconds ahead in microseconds,
    // for example 500000 at 60 fps, and the 50000 tolerance absorbs the time spent around the
    // call.
    timeSync.SetInt(0, 30);
    const double fps = TimeSource_GetFPS(&GameTimeSource);
    const int64_t before = Timing_Time();
    Rollback_Listener().HandleEvent(timeSync);
    EXPECT_EQ(c.eventId, 0);  // no script event
    EXPECT_NEAR(static_cast<double>(c.resumeTime - before), 30 * 1000000.0 / fps, 50000.0);

    RollbackEvent unknown;
    unknown.code = 4242;
    Rollback_Listener().HandleEvent(unknown);
    // A code the listener does not know is passed on as it is, with an empty struct as its
    // parameter.
    EXPECT_EQ(c.eventId, 4242);
    ASSERT_EQ(Value_Kind(&c.eventParam), VALUE_OBJECT);
    // Having no member table and having a table with nothing in it both count as empty.
    EXPECT_TRUE(c.eventParam.obj->members == nullptr || c.eventParam.obj->members->count == 0);

    RollbackEvent joined;
    joined.code = ROLLBACK_EVENT_PLAYER_JOINED;
    joined.SetInt(0, 3);
    Rollback_Listener().HandleEvent(joined);
    EXPECT_EQ(c.latePlayers.count(3), 1u);

    // No session was started, so the fields the running event depends on are filled in by hand.
    // Two players must give two entries in playerInstances.
    c.numPlayers = 2;
    c.localPlayerId = 0;
    c.sessionType = ROLLBACK_SESSION_SYNC_TEST;
    RollbackEvent running;
    running.code = ROLLBACK_EVENT_GAME_RUNNING;
    Rollback_Listener().HandleEvent(running);
    EXPECT_TRUE(c.running);
    EXPECT_EQ(c.playerInstances.size(), 2u);
    EXPECT_EQ(c.eventId, ROLLBACK_EVENT_PLAYER_JOINED);  // no script event: still the last one
}

TEST_F(RollbackListenerTest, PackedStatesUnpackToTheSameBytes) {
    // Twenty records that differ in little more than position and score give the compressor enough
    // repetition for the size check below to hold.
    for (int32_t k = 0; k < 20; ++k) Managed(static_cast<float>(k), 5)->AddReal("score", k * 10, 0);
    Stored s;
    Store(s);
    SessionListener& listener = Rollback_Listener();
    uint8_t* packed = nullptr;
    int32_t packedSize = 0;
    ASSERT_TRUE(listener.PackState(s.state, s.size, &packed, &packedSize));
    EXPECT_GT(packedSize, 0);
    EXPECT_LT(packedSize, s.size) << "twenty like records compress";
    EXPECT_EQ(packed[0], 0x78) << "a zlib stream";
    uint8_t* unpacked = nullptr;
    int32_t unpackedSize = 0;
    ASSERT_TRUE(listener.UnpackState(packed, packedSize, &unpacked, &unpackedSize));
    // Fatal on a mismatch, because memcmp below reads s.size bytes from the unpacked block.
    ASSERT_EQ(unpackedSize, s.size);
    EXPECT_EQ(std::memcmp(unpacked, s.state, static_cast<size_t>(s.size)), 0);
    // The unpacked state restores like the stored one.
    EXPECT_TRUE(listener.RestoreState(unpacked, unpackedSize, s.list, s.listSize));
    listener.ReleaseBlock(unpacked);

    // Bytes that are not a whole zlib stream, and empty input, give nothing.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Copied out before the packed block is released on the next line.
    const std::vector<uint8_t> cut(packed, packed + packedSize / 2);
    listener.ReleaseBlock(packed);
    const Case refused[] = {{"the state itself", std::vector<uint8_t>(s.state, s.state + s.size)},
                            {"a packed state cut in half", cut},
                            {"one byte", {0x78}}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Both outputs start with junk, so the checks prove that a failed unpack itself writes
        // null and 0.
        uint8_t* out = reinterpret_cast<uint8_t*>(1);
        int32_t outSize = 7;
        EXPECT_FALSE(listener.UnpackState(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &out, &outSize));
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outSize, 0);
    }
    uint8_t* out = nullptr;
    int32_t outSize = 0;
    // The two kinds of empty input: a valid pointer with size 0, and a null pointer with a size
    // claimed for it.
    EXPECT_FALSE(listener.PackState(s.state, 0, &out, &outSize));
    EXPECT_FALSE(listener.UnpackState(nullptr, 10, &out, &outSize));
}

}  // namespace

}  // namespace rollback_listener_test
