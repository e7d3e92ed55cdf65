// The "-record" / "-playback" input file: the record's byte layout against offsets written
// out by hand, the decoder's bounds, and a recording played back step for step.
#include "io/input_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/window.h"
#include "io/input_file.h"
#include "io/input_state.h"
#include "run/command_line.h"
#include "run/window_proc.h"

namespace input_record_test {

namespace {

namespace fs = std::filesystem;

uint32_t Read32(const InputRecordBytes& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

TEST(InputRecord, GoldenLayoutPutsEachFieldAtItsOffset) {
    InputState state;
    state.keys.lastChar = 0x263A;
    state.keys.text[0] = 'h';
    state.keys.text[1] = 'i';
    state.keys.lastKey = 0x41;
    state.keys.currentKey = 0x42;
    state.keys.held[0x42] = 1;
    state.keys.released[0x41] = 1;
    state.keys.pressed[0x20] = 1;
    state.devices[0].lastButton = 2;
    state.devices[9].button = 1;
    state.devices[0].held[0] = 1;      // device 0 button 1
    state.devices[3].released[4] = 1;  // device 3 button 5
    state.devices[9].pressed[1] = 1;   // device 9 button 2
    state.devices[2].wheelUp = 1;
    state.devices[7].wheelDown = 1;
    state.cursorX = -5;
    state.cursorY = 1000;
    state.mouseX = 320;
    state.mouseY = 0x01020304;
    state.devices[4].x = 77;  // positions of devices are not recorded

    const InputRecordBytes bytes = InputRecord_Encode(state);
    ASSERT_EQ(bytes.size(), 5146u);
    // Offset, width (1 or 4) and value of every non-zero field; all other bytes are zero.
    struct Field {
        size_t at;
        int width;
        uint32_t value;
    };
    const std::vector<Field> fields = {
        {0, 4, 0x263A},        {4, 4, 'h'},         {8, 4, 'i'},           {4104, 4, 0x41},
        {4108, 4, 0x42},       {4112 + 0x42, 1, 1}, {4368 + 0x41, 1, 1},   {4624 + 0x20, 1, 1},
        {4880, 4, 2},          {4920 + 36, 4, 1},   {4960, 1, 1},          {5010 + 3 * 5 + 4, 1, 1},
        {5060 + 45 + 1, 1, 1}, {5110 + 2, 1, 1},    {5120 + 7, 1, 1},      {5130, 4, 0xFFFFFFFB},
        {5134, 4, 1000},       {5138, 4, 320},      {5142, 4, 0x01020304},
    };
    std::vector<bool> covered(bytes.size(), false);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.at);
        EXPECT_EQ(f.width == 4 ? Read32(bytes, f.at) : bytes[f.at], f.value);
        for (int i = 0; i < f.width; ++i) covered[f.at + static_cast<size_t>(i)] = true;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!covered[i]) {
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
        }
    }
}

TEST(InputRecord, DecodeRefusesShortDataAndBoundsWhatItReads) {
    InputState before;
    before.keys.held[5] = 1;
    before.devices[0].x = 12;
    InputRecordBytes bytes{};
    bytes.fill(0xFF);  // every flag non-zero, the text without terminator

    InputState state = before;
    EXPECT_FALSE(InputRecord_Decode(bytes.data(), bytes.size() - 1, state));
    EXPECT_FALSE(InputRecord_Decode(nullptr, bytes.size(), state));
    EXPECT_EQ(InputRecord_Encode(state), InputRecord_Encode(before));

    ASSERT_TRUE(InputRecord_Decode(bytes.data(), bytes.size(), state));
    EXPECT_EQ(state.keys.held[200], 1);
    EXPECT_EQ(state.devices[9].wheelDown, 1);
    EXPECT_EQ(state.keys.text.back(), 0u);
    EXPECT_EQ(state.keys.currentKey, -1);
    EXPECT_EQ(state.devices[0].x, 12);  // not part of the record
    // Decoding then encoding gives normalised bytes: flags 1, text terminated.
    const InputRecordBytes again = InputRecord_Encode(state);
    EXPECT_EQ(again[4112], 1);
    EXPECT_EQ(Read32(again, 4 + 4 * 1024), 0u);
}

// A scratch folder for the input files, and the command-line options restored after.
class InputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("input_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        saved_ = g_CommandLineOptions;
        Window_ResetState();
        WindowProcHooks hooks;
        Input_FillWindowHooks(hooks);
        WindowProc_SetHooks(hooks);
        IO_SetShiftSideQueryForTest([](bool) { return false; });
        g_cursorSteps = 0;
        IO_SetCursorQueryForTest([](int32_t* x, int32_t* y) {
            ++g_cursorSteps;
            *x = 100 + g_cursorSteps;
            *y = 200 - g_cursorSteps;
            return true;
        });
    }
    void TearDown() override {
        IO_Shutdown();
        g_CommandLineOptions = saved_;
        IO_SetShiftSideQueryForTest(nullptr);
        IO_SetCursorQueryForTest(nullptr);
        WindowProc_SetHooks(WindowProcHooks{});
        Window_ResetState();
        IO_Init();
        fs::remove_all(dir_);
    }
    // Restarts input with the file named for recording or playback.
    void Start(const fs::path& file, bool playback) {
        IO_Shutdown();
        g_CommandLineOptions.inputRecording = !playback;
        g_CommandLineOptions.inputPlayback = playback;
        g_CommandLineOptions.inputFile = file.string();
        IO_Init();
    }
    fs::path dir_;
    CommandLineOptions saved_;
    // The system cursor moves one pixel right and up at every step.
    static inline int32_t g_cursorSteps = 0;
};

HostEventSink& Sink() {
    return WindowProc_Sink();
}

// One step of live input per entry: what happens before the step.
using Feed = void (*)();
const Feed kSteps[] = {
    [] { Sink().onKeyDown('A', false, false, false); },
    [] {
        Sink().onChar('x');
        Sink().onMouseMove(40, 50);
        Sink().onMouseButton(1, true, 40, 50);
    },
    [] {
        Sink().onKeyDown('B', false, false, false);
        Sink().onKeyUp('B', false, false);
        Sink().onMouseWheel(0, 0, 120);
    },
    [] {
        Sink().onMouseButton(1, false, 41, 52);
        Sink().onChar(8);
    },
    [] { Sink().onKeyUp('A', false, false); },
};

TEST_F(InputFileTest, PlaybackReproducesEveryRecordedStepAndThenIgnoresLiveInput) {
    const fs::path file = dir_ / "run.rec";
    Start(file, false);
    std::vector<InputRecordBytes> recorded;
    for (Feed feed : kSteps) {
        feed();
        IO_Update();
        recorded.push_back(InputRecord_Encode(IO_State()));
    }
    IO_Shutdown();
    EXPECT_EQ(fs::file_size(file), std::size(kSteps) * kInputRecordSize);
    // Each step read the cursor's screen position into its record.
    EXPECT_EQ(Read32(recorded[0], 5130), 101u);
    EXPECT_EQ(Read32(recorded[2], 5134), 197u);

    Start(file, true);
    for (size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(i);
        Sink().onKeyDown('Z', false, false, false);  // live input is not taken
        IO_Update();
        EXPECT_EQ(InputRecord_Encode(IO_State()), recorded[i]);
        EXPECT_FALSE(IO_Key_Down('Z'));
    }
    // After the end: nothing more read, edges clear, held state as the last record left it.
    IO_State().keys.held['Q'] = 1;
    Sink().onKeyDown('Z', false, false, false);
    IO_Update();
    EXPECT_TRUE(IO_Key_Down('Q'));
    EXPECT_FALSE(IO_Key_Down('Z'));
    EXPECT_FALSE(IO_Key_Released('A'));
}

TEST_F(InputFileTest, CutShortOrMissingFileStopsWithoutReadingPastIt) {
    // One whole record that holds key 'K', then half a record of 0xFF.
    InputState held;
    held.keys.held['K'] = 1;
    const InputRecordBytes whole = InputRecord_Encode(held);
    const fs::path cut = dir_ / "cut.rec";
    {
        std::FILE* out = std::fopen(cut.string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(whole.data(), 1, whole.size(), out);
        const std::vector<uint8_t> half(kInputRecordSize / 2, 0xFF);
        std::fwrite(half.data(), 1, half.size(), out);
        std::fclose(out);
    }
    Start(cut, true);
    IO_Update();
    EXPECT_TRUE(IO_Key_Down('K'));
    IO_Update();  // the cut record is not applied
    EXPECT_TRUE(IO_Key_Down('K'));
    EXPECT_FALSE(IO_Key_Down('L'));
    EXPECT_TRUE(InputFile_IsPlayback());

    // A file that does not exist: no playback, live input as usual.
    Start(dir_ / "missing.rec", true);
    EXPECT_FALSE(InputFile_IsPlayback());
    Sink().onKeyDown('M', false, false, false);
    IO_Update();
    EXPECT_TRUE(IO_Key_Pressed('M'));
}

}  // namespace

}  // namespace input_record_test
