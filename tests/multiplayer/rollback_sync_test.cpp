// The saved-frame ring and its checksum, and the input record's size checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_listener.h"
#include "host/message_box.h"
#include "multiplayer/rollback_sync.h"

namespace rollback_sync_test {

namespace {

// The configuration the sync test gives its ring, over a test listener.
SyncConfig Config(SessionListener* listener) {
    SyncConfig config;
    config.listener = listener;
    config.predictionFrames = 8;
    return config;
}

TEST(RollbackChecksum, KnownVectors) {
    std::vector<uint8_t> counting;
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 256; ++b) counting.push_back(static_cast<uint8_t>(b));
    std::vector<uint8_t> signedWords;
    for (int i = 0; i < 1000; ++i) {
        signedWords.push_back(0x80);
        signedWords.push_back(0x7F);
    }
    signedWords.push_back(0x55);
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t expected;
    };
    const Case cases[] = {
        {{}, 0xFFFFFFFFu},           {{'a', 'b', 'c'}, 0xC52562C4u},
        {{0xFF, 0xFF}, 0xFFFEFFFEu}, {counting, 0x6D24FC01u},  // 1,024 words: folded after 360, 720 and 1,024
        {signedWords, 0x52030E47u},                            // negative words and an odd last byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rollback_Checksum(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.expected)
            << c.bytes.size() << " bytes";
    }
}

TEST(RollbackSync, TwentyTwoSlotsAndTheTwentyThirdSaveReleasesTheFirst) {
    FakeListener listener;
    {
        Sync ring;
        ring.Init(Config(&listener));
        ring.SaveFrame();  // frame 0
        for (int i = 1; i < SYNC_FRAME_SLOTS; ++i) {
            ++listener.frames;
            ring.StepFrame();
        }
        EXPECT_EQ(listener.releases, 0);
        for (int f = 0; f < SYNC_FRAME_SLOTS; ++f) {
            EXPECT_EQ(ring.Slot(f).frame, f);
            ASSERT_NE(ring.Slot(f).state, nullptr);
            int32_t savedFrame = -1;
            std::memcpy(&savedFrame, ring.Slot(f).state, 4);
            EXPECT_EQ(savedFrame, f);
        }
        ++listener.frames;
        ring.StepFrame();                 // frame 22 takes frame 0's slot
        EXPECT_EQ(listener.releases, 2);  // the state and its instance list
        EXPECT_EQ(ring.Slot(0).frame, 22);
        EXPECT_EQ(ring.LastSavedFrame().frame, 22);
    }
    EXPECT_EQ(listener.liveBlocks, 0);  // the ring's destructor freed every slot
}

TEST(RollbackSync, RestoreThenStepSavesTheSameStateAgain) {
    FakeListener listener;
    Sync ring;
    ring.Init(Config(&listener));
    ring.SaveFrame();
    for (int i = 0; i < 5; ++i) {
        ++listener.frames;
        listener.sum += 3;
        ring.StepFrame();
    }
    const uint32_t frame3 = ring.Slot(3).checksum;
    ring.RestoreFrame(2);
    EXPECT_EQ(ring.FrameCount(), 2);
    EXPECT_EQ(listener.frames, 2);
    EXPECT_EQ(listener.sum, 6);
    ++listener.frames;
    listener.sum += 3;
    ring.StepFrame();
    EXPECT_EQ(ring.LastSavedFrame().frame, 3);
    EXPECT_EQ(ring.LastSavedFrame().checksum, frame3);
}

TEST(RollbackSyncDeathTest, BrokenContractsEndTheProcessWithTheirCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MessageBoxScript script;
    script.show = [](const char*, const char*, const std::vector<MessageBoxButton>&) { return 0; };
    MessageBox_SetScript(script);
    EXPECT_EXIT(
        {
            FakeListener listener;
            Sync ring;
            ring.Init(Config(&listener));
            ring.SaveFrame();
            for (int i = 0; i < SYNC_FRAME_SLOTS; ++i) ring.StepFrame();
            ring.RestoreFrame(0);  // overwritten by frame 22
        },
        testing::ExitedWithCode(1), "Assertion: state->frame == frame @ .*rollback_sync.cpp");
    GameInput input{};
    input.Init(nullptr, 30);
    EXPECT_EQ(input.size, 30);
    EXPECT_EQ(input.frame, -1);
    EXPECT_EXIT(input.Init(nullptr, 31), testing::ExitedWithCode(1),
                "Assertion: new_size <= GAMEINPUT_MAX_BYTES \\* GAMEINPUT_MAX_PLAYERS");
    EXPECT_EXIT(input.Init(nullptr, 0), testing::ExitedWithCode(1), "Assertion: new_size @");
    MessageBox_SetScript({});
}

}  // namespace

}  // namespace rollback_sync_test
