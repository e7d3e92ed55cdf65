// The rollback session and its two local backends, driven through a fake listener.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_listener.h"
#include "multiplayer/rollback_session.h"

namespace rollback_session_test {

namespace {

// A session that was never started must be callable all the same: each operation gives the same
// answer and touches no backend. The confirmed frame has no error code and answers -1, the value a
// started session also gives before its first finished frame.
TEST(RollbackSession, WithoutBackendEveryOperationAnswersNoSession) {
    RollbackSession session;
    int32_t handle = 0, flags = 0;
    uint8_t bytes[4] = {};
    const int32_t answers[] = {
        session.Poll(),
        session.RegisterPlayer(RollbackPlayer{}, &handle),
        session.SubmitLocalInput(0, bytes, 1),
        session.ReadFrameInputs(bytes, 1, &flags),
        session.FinishFrame(),
        session.SetInputFrameDelay(2),
        session.SetRandomInput(false),
        session.MarkSyncFrame(true),
        session.StartGame(),
        session.SendChat("hi", -1),
        session.SetPlayerPrefs(bytes, 1, 0),
        session.SetLocalPrefs(bytes, 1),
        session.SetExtraLatency(1),
    };
    for (int32_t answer : answers) EXPECT_EQ(answer, ROLLBACK_NO_SESSION);
    EXPECT_EQ(session.GetConfirmedFrame(), -1);
}

// The session is given a pointer to the listener when it starts. Members are destroyed in reverse
// order, so with the listener declared first it outlives the session.
struct Started {
    FakeListener listener;
    RollbackSession session;
};

TEST(RollbackSinglePlayer, PlayersInputMergingAndConfirmedFrames) {
    Started s;
    s.listener.session = &s.session;
    // The two flags are the manual start and the wait for preferences. With both off, the first
    // Poll is enough to get the game running.
    s.session.StartSinglePlayer(&s.listener, false, false);
    int32_t handle = -1;
    // Player numbers start at 1 and single player has just one, so 2 is refused. The handle is the
    // number minus one, here 0.
    EXPECT_EQ(s.session.RegisterPlayer(RollbackPlayer{0, 2}, &handle), ROLLBACK_PLAYER_OUT_OF_RANGE);
    EXPECT_EQ(s.session.RegisterPlayer(RollbackPlayer{0, 1}, &handle), ROLLBACK_OK);
    EXPECT_EQ(handle, 0);
    const uint8_t a[2] = {0x01, 0x10};
    const uint8_t b[2] = {0x04, 0x20};
    // Input is refused until a Poll has started the game; the same call succeeds further down.
    EXPECT_EQ(s.session.SubmitLocalInput(0, a, 2), ROLLBACK_NOT_RUNNING);
    EXPECT_EQ(s.session.Poll(), ROLLBACK_OK);
    ASSERT_EQ(s.listener.events.size(), 1u);
    EXPECT_EQ(s.listener.events[0].code, ROLLBACK_EVENT_GAME_RUNNING);
    s.session.Poll();
    EXPECT_EQ(s.listener.events.size(), 1u);  // posted once

    // Two submissions for one frame are joined bit by bit, not replaced: 0x01 with 0x04 gives 0x05
    // and 0x10 with 0x20 gives 0x30. A key pressed in either of them counts for the frame.
    EXPECT_EQ(s.session.SubmitLocalInput(0, a, 2), ROLLBACK_OK);
    EXPECT_EQ(s.session.SubmitLocalInput(0, b, 2), ROLLBACK_OK);
    EXPECT_EQ(s.session.GetConfirmedFrame(), -1);
    s.listener.inputBytes = 2;
    ASSERT_TRUE(s.listener.RunFrame());
    EXPECT_EQ(s.listener.lastInputs, (std::vector<uint8_t>{0x05, 0x30}));
    // Confirmed frames count from 0 and stand at -1 before the first finish, so each finished
    // frame is confirmed at once.
    EXPECT_EQ(s.session.GetConfirmedFrame(), 0);
    ASSERT_TRUE(s.listener.RunFrame());
    EXPECT_EQ(s.listener.lastInputs, (std::vector<uint8_t>{0, 0}));  // cleared by the finish
    EXPECT_EQ(s.session.GetConfirmedFrame(), 1);
    EXPECT_EQ(s.listener.stores, 0);  // single player saves nothing
}

// Both local backends have to keep the same start rules, so one body runs for each of them. They
// differ only in the answer to SetPlayerPrefs at the end.
TEST(RollbackLocalBackends, ManualStartAndPreferencesHoldTheStartBack) {
    for (bool syncTest : {false, true}) {
        SCOPED_TRACE(syncTest ? "sync test" : "single player");
        Started manual;
        if (syncTest)
            manual.session.StartSyncTest(&manual.listener, 2, 1, true, false);
        else
            manual.session.StartSinglePlayer(&manual.listener, true, false);
        // With a manual start, polling alone never posts the running event, however often it is
        // done. StartGame lifts the block and the next Poll posts it.
        for (int i = 0; i < 3; ++i) manual.session.Poll();
        EXPECT_TRUE(manual.listener.events.empty());
        EXPECT_EQ(manual.session.StartGame(), ROLLBACK_OK);
        manual.session.Poll();
        ASSERT_EQ(manual.listener.events.size(), 1u);

        Started prefs;
        if (syncTest)
            prefs.session.StartSyncTest(&prefs.listener, 2, 1, false, true);
        else
            prefs.session.StartSinglePlayer(&prefs.listener, false, true);
        prefs.session.Poll();
        // While preferences are still awaited, StartGame is refused and does not get queued; it
        // has to be called again once they are set.
        EXPECT_EQ(prefs.session.StartGame(), ROLLBACK_BAD_REQUEST);
        // One byte more than the limit of 800, so the same buffer serves the refused call and the
        // accepted one.
        std::vector<uint8_t> bytes(801, 7);
        EXPECT_EQ(prefs.session.SetLocalPrefs(bytes.data(), 801), ROLLBACK_TOO_LARGE);
        EXPECT_EQ(prefs.session.SetLocalPrefs(bytes.data(), 800), ROLLBACK_OK);
        ASSERT_EQ(prefs.listener.events.size(), 1u);
        const RollbackEvent& set = prefs.listener.events[0];
        EXPECT_EQ(set.code, ROLLBACK_EVENT_PREFS_SET);
        // The payload holds two words, 0 and the size 800, and then the bytes themselves from
        // offset 8, so the last one is at 8 + 799.
        EXPECT_EQ(set.Int(0), 0);
        EXPECT_EQ(set.Int(1), 800);
        EXPECT_EQ(set.payload[8 + 799], 7);
        EXPECT_EQ(prefs.session.StartGame(), ROLLBACK_OK);
        prefs.session.Poll();
        EXPECT_EQ(prefs.listener.events.back().code, ROLLBACK_EVENT_GAME_RUNNING);
        // Once the game is running the preferences are fixed, and even a small block is refused.
        EXPECT_EQ(prefs.session.SetLocalPrefs(bytes.data(), 4), ROLLBACK_BAD_REQUEST);
        EXPECT_EQ(prefs.session.SetPlayerPrefs(bytes.data(), 4, 1),
                  syncTest ? ROLLBACK_BAD_REQUEST : ROLLBACK_NOT_SUPPORTED);
    }
}

TEST(RollbackLocalBackends, ChatIsPostedCutTo127Characters) {
    Started s;
    s.session.StartSinglePlayer(&s.listener, false, false);
    const std::string longText(300, 'x');
    // Chat needs no running game: nothing has polled yet, and the message still reaches the
    // session's own listener at once.
    EXPECT_EQ(s.session.SendChat(longText.c_str(), 3), ROLLBACK_OK);
    ASSERT_EQ(s.listener.events.size(), 1u);
    EXPECT_EQ(s.listener.events[0].code, ROLLBACK_EVENT_CHAT_MESSAGE);
    EXPECT_EQ(s.listener.events[0].Int(0), 0);
    // This is the second argument of SendChat passed through unchanged. With the word before it,
    // it fills the first 8 bytes, so the text starts at offset 8.
    EXPECT_EQ(s.listener.events[0].Int(1), 3);
    EXPECT_EQ(std::string(s.listener.events[0].Text(8)), std::string(127, 'x'));
}

// A running sync test of `players` players with `inputBytes` per player.
void StartSyncTest(Started& s, int32_t players, int32_t inputBytes, bool randomInput) {
    // The random input switch belongs to the backend, so it is set after the start; before it, the
    // call would only answer that there is no session. The closing Poll gets the game running,
    // because the tests submit input straight away.
    s.listener.session = &s.session;
    // A frame's inputs arrive as one block, player after player: two players of 4 bytes need 8.
    s.listener.inputBytes = players * inputBytes;
    s.session.StartSyncTest(&s.listener, players, inputBytes, false, false);
    s.session.SetRandomInput(randomInput);
    for (int32_t p = 1; p <= players; ++p) {
        int32_t handle = -1;
        ASSERT_EQ(s.session.RegisterPlayer(RollbackPlayer{p == 1 ? 0 : 1, p}, &handle), ROLLBACK_OK);
        EXPECT_EQ(handle, p - 1);
    }
    // The valid numbers are 1 to players, so both neighbours of that range are tried, players + 1
    // and 0.
    int32_t handle = 0;
    EXPECT_EQ(s.session.RegisterPlayer(RollbackPlayer{1, players + 1}, &handle),
              ROLLBACK_PLAYER_OUT_OF_RANGE);
    EXPECT_EQ(s.session.RegisterPlayer(RollbackPlayer{1, 0}, &handle), ROLLBACK_PLAYER_OUT_OF_RANGE);
    s.session.Poll();
}

// Player 1's submitted bytes must come through untouched in bytes 0 to 3, while bytes 4 to 7, for
// which nobody submits, are drawn at random. With random input off those bytes stay zero.
TEST(RollbackSyncTest, RandomInputDrawsOtherPlayersAnewEachFrame) {
    Started s;
    StartSyncTest(s, 2, 4, true);
    const uint8_t mine[4] = {1, 2, 3, 4};
    std::vector<std::vector<uint8_t>> player2;
    for (int f = 0; f < 6; ++f) {
        ASSERT_EQ(s.session.SubmitLocalInput(0, mine, 4), ROLLBACK_OK);
        ASSERT_TRUE(s.listener.RunFrame());
        EXPECT_EQ(std::vector<uint8_t>(s.listener.lastInputs.begin(), s.listener.lastInputs.begin() + 4),
                  std::vector<uint8_t>(mine, mine + 4));
        player2.emplace_back(s.listener.lastInputs.begin() + 4, s.listener.lastInputs.end());
    }
    int distinct = 0;
    // Six frames give five neighbouring pairs, and asking for four leaves room for one chance
    // repeat.
    for (size_t i = 1; i < player2.size(); ++i) distinct += player2[i] != player2[i - 1] ? 1 : 0;
    EXPECT_GE(distinct, 4);  // 32 random bits per frame: a repeat is next to impossible

    Started off;
    StartSyncTest(off, 2, 4, false);
    for (int f = 0; f < 3; ++f) {
        off.session.SubmitLocalInput(0, mine, 4);
        ASSERT_TRUE(off.listener.RunFrame());
        EXPECT_EQ(off.listener.lastInputs, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    }
}

// From the second frame on, each frame is simulated, taken back and simulated again, and the two
// states are compared. A game that depends only on its state and input gives equal checksums and
// prints nothing.
TEST(RollbackSyncTest, DeterministicGameIsCheckedEveryFrameSilently) {
    Started s;
    StartSyncTest(s, 1, 1, true);
    // The cast holds because the helper has started this session as a sync test.
    auto* backend = static_cast<SyncTestBackend*>(s.session.GetBackend());
    testing::internal::CaptureStderr();
    for (int f = 1; f <= 30; ++f) {
        const uint8_t input = static_cast<uint8_t>(f);
        s.session.SubmitLocalInput(0, &input, 1);
        ASSERT_TRUE(s.listener.RunFrame());
        EXPECT_EQ(backend->Ring().FrameCount(), f);
        if (f > 1) {
            EXPECT_EQ(backend->LastVerifiedFrame(), f) << "frame " << f;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s.listener.frames, 30);
    // Input f adds f, so 1 to 30 give 465. A second simulation that did not start from the
    // restored state would add its input twice and overshoot.
    EXPECT_EQ(s.listener.sum, 30 * 31 / 2);  // every frame counted once after its re-simulation
    EXPECT_EQ(s.listener.runs, 30 + 29);     // every frame but the first simulated twice
    EXPECT_EQ(s.listener.dumps, 0);
    // Verified frames are counted from 1 and confirmed ones from 0, so after 30 frames the first
    // reads 30 and the second 29.
    EXPECT_EQ(s.session.GetConfirmedFrame(), 29);
}

TEST(RollbackSyncTest, ClockDependentStateIsReportedAtTheSecondFrame) {
    Started s;
    StartSyncTest(s, 1, 1, true);
    s.listener.clockDependent = true;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.listener.RunFrame());
    EXPECT_EQ(s.listener.dumps, 0);  // the first finished frame is never checked
    ASSERT_TRUE(s.listener.RunFrame());
    const std::string err = testing::internal::GetCapturedStderr();
    // The text must start at the very beginning of stderr and be its only line, so one mismatch
    // gives one report. It takes two state dumps and one diff.
    EXPECT_EQ(err.rfind("Checksum for frame 2 does not match saved (", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(s.listener.dumps, 2);
    EXPECT_EQ(s.listener.diffs, 1);
}

TEST(RollbackSyncTest, MarkedSyncFrameSkipsTheTwoFramesAroundIt) {
    Started s;
    StartSyncTest(s, 1, 1, true);
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(s.listener.RunFrame());
    ASSERT_EQ(s.session.MarkSyncFrame(true), ROLLBACK_OK);  // at frame count 3
    // A checked frame adds two runs and a skipped one adds one, so the three frames below add 1 +
    // 1 + 2 = 4.
    const int32_t runsBefore = s.listener.runs;
    ASSERT_TRUE(s.listener.RunFrame());  // starts at 3: not re-simulated
    ASSERT_TRUE(s.listener.RunFrame());  // starts at 4: not re-simulated
    EXPECT_EQ(s.listener.runs, runsBefore + 2);
    ASSERT_TRUE(s.listener.RunFrame());  // starts at 5: checked again
    EXPECT_EQ(s.listener.runs, runsBefore + 4);
}

}  // namespace

namespace {

// Two players of 4 bytes make 8 bytes of input, but the caller offers 4. The read must still
// succeed, fill in the first player's part and stop there.
TEST(RollbackSyncTest, ABufferForFewerPlayersIsNeverWrittenPast) {
    FakeListener listener;
    RollbackSession session;
    session.StartSyncTest(&listener, 2, 4, false, false);
    session.Poll();
    const uint8_t mine[4] = {1, 2, 3, 4};
    session.SubmitLocalInput(0, mine, 4);
    std::vector<uint8_t> onePlayer(4);  // room for player 1 only (the sanitizer sees a write past it)
    // The flags start at -1 so that the 0 expected below shows they were really written.
    int32_t flags = -1;
    EXPECT_EQ(session.ReadFrameInputs(onePlayer.data(), 4, &flags), ROLLBACK_OK);
    EXPECT_EQ(onePlayer, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(flags, 0);
}

}  // namespace

}  // namespace rollback_session_test
