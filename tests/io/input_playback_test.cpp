// The platform input recorder: a recording's bytes against hand-written offsets, a
// recording played back step for step with the random numbers repeated, and the refusals
// and damaged files that must leave the frame untouched.
#include "io/input_playback.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/input_state.h"
#include "networking/async_event.h"
#include "run/window_proc.h"
#include "save_area_fixture.h"
#include "support/ds_registry.h"
#include "support/random.h"

namespace input_playback_test {

namespace {

using savetest::ReadFile;
using savetest::WriteFile;

// Unpacks a whole saved recording into a buffer of 1 MiB. The size variable goes in as the room
// available and comes back as the bytes written. Any zlib error, including output larger than the
// buffer, gives an empty string, so callers check the size or emptiness before reading offsets.
std::string Inflate(const std::string& packed) {
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Packs hand-damaged bytes again, so that the damage sits in the recording and not in the zlib
// stream around it. compressBound gives the worst-case size, and the string is then cut to what
// was really written.
std::string Deflate(const std::string& bytes) {
    std::string out(compressBound(bytes.size()), '\0');
    uLongf size = out.size();
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    out.resize(size);
    return out;
}

// Reads a little-endian 32-bit value from the highest byte down: bytes 51 51 00 00 (hex) give
// 0x5151, which is 20817. The cast to uint8_t keeps a char above 0x7F from being sign-extended
// into the other bits. The offset is not checked, so the caller must know the string is long
// enough.
int32_t At(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

// The recorded fields of one step, for comparison.
struct Snapshot {
    int32_t x, y, lastButton, button, lastKey, currentKey;
    std::vector<uint8_t> mouse, keys;
    bool operator==(const Snapshot&) const = default;
};

// Copies the state of mouse device 0 and the keyboard by value, so later steps cannot alter a
// snapshot already taken. Flags are grouped per button and per key as held, pressed, released,
// which differs from the order in the file; that is harmless because snapshots are only compared
// with each other.
Snapshot Take() {
    const InputState& s = IO_State();
    const MouseDeviceState& d = s.devices[0];
    Snapshot out{d.x, d.y, d.lastButton, d.button, s.keys.lastKey, s.keys.currentKey, {}, {}};
    for (size_t b = 0; b < kMouseButtonCount; ++b) out.mouse.insert(out.mouse.end(), {d.held[b], d.pressed[b], d.released[b]});
    out.mouse.insert(out.mouse.end(), {d.wheelUp, d.wheelDown});
    for (size_t k = 0; k < kInputKeyCount; ++k)
        out.keys.insert(out.keys.end(), {s.keys.held[k], s.keys.pressed[k], s.keys.released[k]});
    return out;
}

class InputPlaybackTest : public savetest::SaveAreaFixture {
protected:
    // The base fixture runs first because the tests use its save folder, and the window hooks are
    // in place before any test sends events through Sink(). Teardown runs the base last for the
    // same reason.
    void SetUp() override {
        SaveAreaFixture::SetUp();
        DsTables_ResetForTest();
        InputPlayback_Reset();
        WindowProcHooks hooks;
        Input_FillWindowHooks(hooks);
        WindowProc_SetHooks(hooks);
        IO_Init();
    }
    void TearDown() override {
        InputPlayback_Reset();
        // A playback that reaches its end posts an event, which must not carry over into the next
        // test.
        HttpRequest_ForgetAll();
        WindowProc_SetHooks(WindowProcHooks{});
        IO_Init();
        DsTables_ResetForTest();
        SaveAreaFixture::TearDown();
    }
    static HostEventSink& Sink() { return WindowProc_Sink(); }
    // Live input of step i (0..3): keys, buttons, a move and the wheel.
    static void LiveInput(int i) {
        // The position changes at every step, (3,0), (13,7), (23,14), (33,21), so no two steps
        // give equal snapshots. Q goes down at step 0 and up at step 2, while the left button
        // pressed at step 1 is never let go.
        Sink().onMouseMove(10 * i + 3, 7 * i);
        if (i == 0) Sink().onKeyDown('Q', false, false, false);
        if (i == 1) Sink().onMouseButton(kMouseLeft, true, 10, 7);
        if (i == 2) Sink().onKeyUp('Q', false, false);
        if (i == 3) Sink().onMouseWheel(0, 0, 120);
    }
};

TEST_F(InputPlaybackTest, SavedRecordingHoldsTheRandomStateAndOneFrameOfValuesPerStep) {
    Random_SetSeed(1234);
    Random_Next();
    // The generator state is copied before recording starts, with no draw in between, so it can be
    // compared with the state stored in the header.
    RandomState random{};
    Random_SaveState(&random);
    InputPlayback_StartRecording(INPUT_PLAYBACK_MOUSE0);
    Sink().onMouseMove(40, 50);
    Sink().onMouseButton(kMouseRight, true, 40, 50);
    IO_Update();
    // A second step without new input shows that a press lasts one frame while the held flag
    // stays.
    IO_Update();
    InputPlayback_Save("replay.bin");
    EXPECT_FALSE(InputPlayback_IsRecording());
    const std::optional<std::string> packed = ReadFile(save_ / "replay.bin");
    ASSERT_TRUE(packed.has_value());
    const std::string bytes = Inflate(*packed);
    constexpr size_t kHeader = 89;                     // 22 values and the empty text's zero
    // Four values, three flags for each of five buttons and two wheel values make 21 values of 4
    // bytes, or 84 bytes. Two frames after the header give 89 + 168 = 257 bytes.
    constexpr size_t kFrame = (4 + 3 * 5 + 2) * 4;     // one mouse device
    ASSERT_EQ(bytes.size(), kHeader + 2 * kFrame);
    EXPECT_EQ(At(bytes, 0), 20817);
    EXPECT_EQ(At(bytes, 4), 1234);
    EXPECT_EQ(At(bytes, 8), static_cast<int32_t>(random.index));
    for (size_t w = 0; w < 16; ++w) EXPECT_EQ(At(bytes, 12 + 4 * w), static_cast<int32_t>(random.state[w])) << w;
    EXPECT_EQ(At(bytes, 76), 0);  // spare
    EXPECT_EQ(At(bytes, 80), 2);  // frames
    EXPECT_EQ(At(bytes, 84), INPUT_PLAYBACK_MOUSE0);
    EXPECT_EQ(bytes[88], '\0');
    // Frame 1: x, y, last button, button, then held/released/pressed per button, wheels.
    const size_t f1 = kHeader;
    EXPECT_EQ((std::vector<int32_t>{At(bytes, f1), At(bytes, f1 + 4), At(bytes, f1 + 8), At(bytes, f1 + 12)}),
              (std::vector<int32_t>{40, 50, kMouseRight, kMouseRight}));
    // The 16 skips the four leading values, and each button takes 12 bytes, so 12 * 1 selects the
    // second button. Within it, held is at +0, released at +4 and pressed at +8.
    EXPECT_EQ(At(bytes, f1 + 16 + 12 * 1 + 0), 1) << "button 2 held";
    EXPECT_EQ(At(bytes, f1 + 16 + 12 * 1 + 8), 1) << "button 2 pressed";
    EXPECT_EQ(At(bytes, f1 + 16 + 12 * 1 + 4), 0) << "button 2 not released";
    const size_t f2 = kHeader + kFrame;
    EXPECT_EQ(At(bytes, f2 + 16 + 12 * 1 + 0), 1) << "still held in frame 2";
    EXPECT_EQ(At(bytes, f2 + 16 + 12 * 1 + 8), 0) << "the press lasted one step";

    // Saving freed the buffer: a second save has nothing to write, a new recording starts.
    std::filesystem::remove(save_ / "replay.bin");
    InputPlayback_Save("replay.bin");
    EXPECT_FALSE(std::filesystem::exists(save_ / "replay.bin"));
    InputPlayback_StartRecording(INPUT_PLAYBACK_KEYBOARD);
    EXPECT_TRUE(InputPlayback_IsRecording());
}

TEST_F(InputPlaybackTest, PlaybackRepeatsEveryStepAndTheRandomNumbersThenStops) {
    Random_SetSeed(99);
    InputPlayback_StartRecording(INPUT_PLAYBACK_MOUSE0 | INPUT_PLAYBACK_KEYBOARD);
    std::vector<uint32_t> randoms;
    // These draws come after the start of recording, so a playback that restores the starting
    // state must yield the same three numbers.
    for (int i = 0; i < 3; ++i) randoms.push_back(Random_Next());
    std::vector<Snapshot> recorded;
    for (int i = 0; i < 4; ++i) {
        LiveInput(i);
        IO_Update();
        recorded.push_back(Take());
    }
    InputPlayback_Save("replay.bin");
    // Guards the comparison below: if the steps all looked alike, a replay stuck on one frame
    // would pass.
    ASSERT_NE(recorded[1], recorded[2]);

    IO_Init();
    // A different seed, so the numbers can match only if starting playback restores the recorded
    // state.
    Random_SetSeed(7);
    InputPlayback_Load("replay.bin");
    InputPlayback_Start();
    ASSERT_TRUE(InputPlayback_IsPlaying());
    for (uint32_t expected : randoms) EXPECT_EQ(Random_Next(), expected) << "random state restored";
    for (int i = 0; i < 4; ++i) {
        Sink().onKeyDown('Z', false, false, false);  // live input the replay overrides
        Sink().onMouseMove(500, 500);
        IO_Update();
        EXPECT_EQ(Take(), recorded[static_cast<size_t>(i)]) << "step " << i;
    }
    Sink().onKeyUp('Z', false, false);
    const int32_t events = HttpRequest_Count();
    IO_Update();
    EXPECT_FALSE(InputPlayback_IsPlaying());
    EXPECT_EQ(HttpRequest_Count(), events + 1) << "the stop is posted as a system event";
    // The last live move came during the replay, so 500 here shows that live input was still
    // tracked while the recorded values covered it.
    EXPECT_EQ(IO_State().devices[0].x, 500) << "live input again";
}

TEST_F(InputPlaybackTest, DamagedOrMissingRecordingsChangeNothing) {
    // A good recording of two frames as the base for the damaged forms.
    InputPlayback_StartRecording(INPUT_PLAYBACK_MOUSE0);
    Sink().onMouseMove(11, 12);
    IO_Update();
    Sink().onMouseMove(21, 22);
    IO_Update();
    InputPlayback_Save("good.bin");
    const std::string good = Inflate(*ReadFile(save_ / "good.bin"));
    ASSERT_FALSE(good.empty());
    std::string wrongVersion = good;
    // Changes only the low byte of the first value, 20817 to 20737; everything after it stays
    // valid.
    wrongVersion[0] = 1;
    WriteFile(save_ / "version.bin", Deflate(wrongVersion));
    WriteFile(save_ / "notzlib.bin", "not a zlib stream at all");
    // Cutting 10 of 257 bytes leaves 74 of the second frame's 84, so its x is still present
    // although the frame is incomplete.
    WriteFile(save_ / "cut.bin", Deflate(good.substr(0, good.size() - 10)));

    struct Case {
        const char* name;
        int32_t framesPlayed;  // frames applied before the end
    };
    const Case cases[] = {{"missing.bin", 0}, {"version.bin", 0}, {"notzlib.bin", 0}, {"cut.bin", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the recording and playing state left by the previous case, so each file is judged
        // alone.
        InputPlayback_Reset();
        IO_Init();
        // A live position that differs from both recorded ones (11 and 21) tells which source the
        // state came from.
        Sink().onMouseMove(300, 301);
        InputPlayback_Load(c.name);
        InputPlayback_Start();
        IO_Update();
        EXPECT_EQ(IO_State().devices[0].x, c.framesPlayed > 0 ? 11 : 300);
        IO_Update();
        // The cut second frame still holds x 21: it is never applied, live input is back.
        EXPECT_EQ(IO_State().devices[0].x, 300) << "no partial frame";
        // Without a play buffer playing stays on (and live input is kept); a cut recording ends.
        EXPECT_EQ(InputPlayback_IsPlaying(), c.framesPlayed == 0);
    }
}

TEST_F(InputPlaybackTest, RecordingAndPlayingExcludeEachOther) {
    InputPlayback_StartRecording(INPUT_PLAYBACK_MOUSE0);
    InputPlayback_Start();
    EXPECT_FALSE(InputPlayback_IsPlaying());
    IO_Update();
    InputPlayback_StartRecording(INPUT_PLAYBACK_KEYBOARD);  // refused: the first goes on
    IO_Update();
    InputPlayback_Save("two.bin");
    const std::string bytes = Inflate(*ReadFile(save_ / "two.bin"));
    ASSERT_GE(bytes.size(), 88u);
    // Two frames, one from each side of the refused start, show that the first recording was not
    // restarted; a fresh one would hold a single frame.
    EXPECT_EQ(At(bytes, 80), 2);
    EXPECT_EQ(At(bytes, 84), INPUT_PLAYBACK_MOUSE0);

    InputPlayback_Load("two.bin");
    InputPlayback_Start();
    ASSERT_TRUE(InputPlayback_IsPlaying());
    InputPlayback_StartRecording(INPUT_PLAYBACK_MOUSE0);
    EXPECT_FALSE(InputPlayback_IsRecording());
}

}  // namespace

}  // namespace input_playback_test
