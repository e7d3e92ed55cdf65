#include "debug/profiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/buffer.h"
#include "code/code.h"
#include "code/console.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "host/clock.h"
#include "platform/timing.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace profiler_test {

namespace {

// Every case runs on the stepped clock: time moves only by Advance (and by stepPerRead
// on every clock read when a case asks for it), so every recorded time is exact.
class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { UseClock(0); }
    void TearDown() override {
        Profiler::Free();
        LoadSave_Reset();
        Console_SetNewerRuntime(true);
        g_CommandLineOptions.gamePath.reset();
        Host_UseSteppedClock(false);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Restarts the clock at 1000 with stepPerRead microseconds added by every read.
    static void UseClock(int64_t stepPerRead) {
        Host_UseSteppedClock(true, stepPerRead);
        Timing_Init();
        Host_AdvanceSteppedClock(1000 - stepPerRead);
    }
    static void Advance(int64_t micros) { Host_AdvanceSteppedClock(micros); }

    // Profiling as the debugger switches it on (no dump file).
    static void StartForDebugger() {
        Profiler::Init(nullptr, 0);
        Profiler::Enable(true);
    }

    std::string TempDir() {
        if (dir_.empty()) {
            dir_ = std::filesystem::temp_directory_path() /
                   ("profiler_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::create_directories(dir_);
        }
        return dir_.string();
    }

    static std::vector<std::string> ReadLines(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static const ProfilerNode& Node(int32_t index) { return Profiler_GetRecord().nodes.at(index); }

    std::filesystem::path dir_;
};

// Reads the little-endian fields of a packet in order.
class PacketReader {
public:
    explicit PacketReader(const IBuffer& buffer) : bytes_(buffer.data, buffer.data + buffer.used) {}
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint32_t U32() {
        uint32_t v = 0;
        if (offset_ + 4 <= bytes_.size()) std::memcpy(&v, bytes_.data() + offset_, 4);
        offset_ += 4;
        return v;
    }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    size_t Remaining() const { return offset_ <= bytes_.size() ? bytes_.size() - offset_ : 0; }
    bool Overran() const { return offset_ > bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
    size_t offset_ = 0;
};

void NoOp(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {}

RValue* NoScript(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    return result;
}

// A compiled game of two bodies for naming code runs.
CompiledFunctionEntry g_TwoBodies[] = {{"qvl_Script_first", NoScript, nullptr},
                                       {"qvl_Object_obj_Step_0", NoScript, nullptr}};
void TwoBodiesInit(CompiledCodeInfo* info) {
    info->codeCount = 2;
    info->functions = g_TwoBodies;
}

TEST_F(ProfilerTest, RegionAndPlatformNames) {
    EXPECT_STREQ(Profiler_RegionName(PROFILE_HandleCollision), "HandleCollision");
    EXPECT_STREQ(Profiler_RegionName(PROFILE_ParticleSystem_UpdateAll), "ParticleSystem_UpdateAll");
    EXPECT_STREQ(Profiler_RegionName(PROFILE_DoAStep), "DoAStep");
    EXPECT_STREQ(Profiler_RegionName(PROFILE_End_Frame), "End_Frame");
    EXPECT_EQ(Profiler_RegionName(PROFILER_REGION_COUNT), nullptr);
    EXPECT_EQ(Profiler_RegionName(-1), nullptr);
    EXPECT_STREQ(Profiler_PlatformName(0), "Win32");
    EXPECT_STREQ(Profiler_PlatformName(6), "Linux");
    EXPECT_STREQ(Profiler_PlatformName(18), "Windows UWP");
    EXPECT_STREQ(Profiler_PlatformName(19), "?");
    EXPECT_STREQ(Profiler_PlatformName(-1), "?");
    EXPECT_EQ(Profiler_MakeKey(6, 21), 0x60000015u);
    EXPECT_EQ(Profiler_MakeKey(1, 0x7FFFFFFF), 0x1FFFFFFFu);
}

// A parent's time is its own work plus its children's; nodes are reused frame after frame.
TEST_F(ProfilerTest, CallTreeTotalsAddUp) {
    StartForDebugger();
    for (int frame = 0; frame < 2; ++frame) {
        Profiler::FrameBegin();
        ASSERT_TRUE(g_ProfilerActive);
        Profiler::Push(PROFILER_KIND_REGION, PROFILE_HandleStep);
        Advance(100);
        Profiler::Push(PROFILER_KIND_BUILTIN, 3);
        Advance(40);
        Profiler::Pop();
        Profiler::Push(PROFILER_KIND_CODE, 7);
        Advance(60);
        Profiler::Pop();
        Advance(10);
        Profiler::Pop();
        Advance(5);
        Profiler::FrameEnd();
        Advance(1000);
    }
    const ProfilerRecord& p = Profiler_GetRecord();
    ASSERT_EQ(p.nodes.size(), 4u);
    EXPECT_EQ(Node(0).firstChild, 1);
    EXPECT_EQ(Node(1).key, Profiler_MakeKey(6, PROFILE_HandleStep));
    EXPECT_EQ(Node(1).firstChild, 2);
    EXPECT_EQ(Node(2).key, Profiler_MakeKey(0, 3));
    EXPECT_EQ(Node(2).nextSibling, 3);
    EXPECT_EQ(Node(3).key, Profiler_MakeKey(1, 7));
    EXPECT_EQ(Node(3).nextSibling, -1);
    EXPECT_EQ(Node(1).callCount, 2);
    EXPECT_EQ(Node(2).callCount, 2);
    EXPECT_EQ(Node(1).totalTime, 2 * 210);
    EXPECT_EQ(Node(2).totalTime, 2 * 40);
    EXPECT_EQ(Node(3).totalTime, 2 * 60);
    EXPECT_EQ(Node(1).totalTime - Node(2).totalTime - Node(3).totalTime, 2 * 110);
    EXPECT_EQ(p.frameCount, 2);
    EXPECT_EQ(p.busyTotal, 2 * 215);
    EXPECT_EQ(p.wallTotal, 1215);  // one frame begin to the next
    EXPECT_TRUE(p.samples.empty());
    EXPECT_EQ(p.currentNode, 0);
}

// Every clock read costs 10 µs here. A push's own time (first read to last) is taken out
// of every enclosing sample: with k children, a parent records its work plus
// (1 + 2k) reads instead of (1 + 3k).
TEST_F(ProfilerTest, PushOverheadIsTakenOut) {
    constexpr int64_t kRead = 10;
    constexpr int kChildren = 10;
    UseClock(kRead);
    StartForDebugger();
    Profiler::FrameBegin();
    const int64_t before = Timing_Time() + kRead;  // the parent's first read
    Profiler::Push(PROFILER_KIND_CODE, 1);
    for (int i = 0; i < kChildren; ++i) {
        Advance(100);
        Profiler::Push(PROFILER_KIND_BUILTIN, i);
        Advance(50);
        Profiler::Pop();
    }
    Profiler::Pop();
    const int64_t wall = Timing_Time() - before;
    const int64_t work = kChildren * 150;
    EXPECT_EQ(wall, work + (3 + 3 * kChildren) * kRead);
    EXPECT_EQ(Node(1).totalTime, work + (1 + 2 * kChildren) * kRead);
    for (int i = 0; i < kChildren; ++i) EXPECT_EQ(Node(2 + i).totalTime, 50 + kRead) << i;
    EXPECT_EQ(Profiler_GetRecord().overhead, (1 + kChildren) * kRead);

    // The frame loop learns the finished frame's overhead at the next frame's begin.
    Profiler::FrameEnd();
    Profiler::FrameBegin();
    EXPECT_EQ(g_ProfilerPreviousOverhead, (1 + kChildren) * kRead);
    EXPECT_EQ(Profiler_GetRecord().overhead, 0);
}

// Recursion and equal keys under different parents make separate nodes; the dump merges
// them into one line with summed calls and times.
TEST_F(ProfilerTest, NestingAndRecursionMakeNodesThatTheDumpMerges) {
    const std::string path = TempDir() + "/tree.txt";
    Profiler::Init(path.c_str(), 0);
    Profiler::FrameBegin();
    for (int depth = 0; depth < 3; ++depth) {
        Profiler::Push(PROFILER_KIND_CODE, 5);
        Advance(100);
    }
    for (int depth = 0; depth < 3; ++depth) Profiler::Pop();
    Profiler::Push(PROFILER_KIND_REGION, PROFILE_DrawRoom);
    Profiler::Push(PROFILER_KIND_CODE, 5);
    Advance(1000);
    Profiler::Pop();
    Profiler::Pop();
    Profiler::FrameEnd();

    ASSERT_EQ(Profiler_GetRecord().nodes.size(), 6u);
    EXPECT_EQ(Node(1).firstChild, 2);  // each recursion level is a child of the one above
    EXPECT_EQ(Node(2).firstChild, 3);
    EXPECT_EQ(Node(3).firstChild, -1);
    EXPECT_EQ(Node(1).totalTime, 300);
    EXPECT_EQ(Node(2).totalTime, 200);
    EXPECT_EQ(Node(3).totalTime, 100);
    EXPECT_EQ(Node(1).nextSibling, 4);  // the region beside the outermost call
    EXPECT_EQ(Node(5).key, Node(1).key);

    Console_BeginCapture();
    Profiler::Dump();
    Console_EndCapture();
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 9u);
    // Code index 5 is not a code record here, so its name is "<?>"; 4 calls in 1 frame.
    char expected[128];
    std::snprintf(expected, sizeof expected, "%-50s %-12.3f %-12.3f %.3f", "<?>", 1.6, 0.4, 4.0);
    EXPECT_EQ(lines[7], expected);
    std::snprintf(expected, sizeof expected, "%-50s %-12.3f %-12.3f %.3f", "[DrawRoom]", 1.0, 1.0, 1.0);
    EXPECT_EQ(lines[8], expected);
}

TEST_F(ProfilerTest, DumpHeaderLinesAndNames) {
    const int32_t builtin = Function_GetCount();
    ASSERT_TRUE(Function_Add("profiled_builtin", NoOp, 0));
    g_CommandLineOptions.gamePath = "/games/demo/data.win";
    const std::string path = TempDir() + "/dump.txt";
    Profiler::Init(path.c_str(), 0);
    const int64_t frameTimes[2] = {1500, 2700};
    for (const int64_t frameTime : frameTimes) {
        Profiler::FrameBegin();
        Profiler::StepBegin();
        Profiler::Push(PROFILER_KIND_BUILTIN, builtin);
        Advance(frameTime - 500);
        Profiler::Pop();
        Profiler::Push(PROFILER_KIND_BUILTIN, builtin + 1000);  // no such built-in
        Profiler::Pop();
        Profiler::StepEnd();
        Advance(500);
        Profiler::FrameEnd();
    }
    Console_BeginCapture();
    Profiler::Dump();
    const std::string console = Console_EndCapture();
    EXPECT_NE(console.find("Dumping profile data to " + path), std::string::npos);

    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 10u);
    const std::vector<std::string> header = {
        "/games/demo/data.win (Win32)",
        "Frame Count:                   2",
        "Frame total ms:                4",
        "Average frame time(ms):        2.10",
        "Average step time(ms):         1.60",
        "",
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME",
    };
    for (size_t i = 0; i < header.size(); ++i) EXPECT_EQ(lines[i], header[i]) << "line " << i;
    char expected[128];
    std::snprintf(expected, sizeof expected, "%-50s %-12.3f %-12.3f %.3f", "[DoAStep]", 1.6, 1.6, 1.0);
    EXPECT_EQ(lines[7], expected);
    std::snprintf(expected, sizeof expected, "%-50s %-12.3f %-12.3f %.3f", "profiled_builtin", 1.6, 1.6, 1.0);
    EXPECT_EQ(lines[8], expected);
    std::snprintf(expected, sizeof expected, "%-50s %-12.3f %-12.3f %.3f", "<?>", 0.0, 0.0, 1.0);
    EXPECT_EQ(lines[9], expected);
    EXPECT_EQ(Profiler_GetRecord().stepTotal, 3200);
    EXPECT_EQ(Profiler_GetRecord().lastStepTime, 2200);
}

// Code runs are named after the code records of their code index, taken at the first dump.
TEST_F(ProfilerTest, CodeRunsAreNamedAfterTheirRecords) {
    CompiledCode_SetGame(TwoBodiesInit);
    ASSERT_NE(CompiledCode_Load(), nullptr);
    Code_Add(1, 0);
    Code_Add(0, 0);
    const std::string path = TempDir() + "/code.txt";
    Profiler::Init(path.c_str(), 0);
    Profiler::FrameBegin();
    const int64_t times[3] = {300, 200, 100};
    for (int32_t index = 0; index < 3; ++index) {
        Profiler::Push(PROFILER_KIND_CODE, index);  // index 2: no such record
        Advance(times[index]);
        Profiler::Pop();
    }
    Profiler::FrameEnd();
    Console_BeginCapture();
    Profiler::Dump();
    Console_EndCapture();
    Code_Shutdown();
    CompiledCode_SetGame(nullptr);
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[7].rfind("qvl_Script_first ", 0), 0u);
    EXPECT_EQ(lines[8].rfind("qvl_Object_obj_Step_0 ", 0), 0u);
    EXPECT_EQ(lines[9].rfind("<?> ", 0), 0u);
}

// No frame measured and a sample never popped: the dump shows zeros, not "nan".
TEST_F(ProfilerTest, DumpWithoutFramesPrintsZeros) {
    const std::string path = TempDir() + "/empty.txt";
    Profiler::Init(path.c_str(), 0);
    Profiler::FrameBegin();
    Profiler::Push(PROFILER_KIND_REGION, PROFILE_DrawRoom);  // the game ends inside it
    Console_BeginCapture();
    Profiler::End();
    Console_EndCapture();
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "Frame Count:                   0");
    EXPECT_EQ(lines[3], "Average frame time(ms):        0.00");
    EXPECT_EQ(lines[4], "Average step time(ms):         0.00");
    for (const std::string& line : lines) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(lines[7].rfind("[DrawRoom]", 0), 0u);
}

// The file is rewritten once the interval has passed and once more at the end; intervals
// past 2,147 seconds work too (the product is taken in 64 bits).
TEST_F(ProfilerTest, IntervalDumpAndFinalDump) {
    struct Case {
        int32_t interval;
    };
    for (const Case c : {Case{5}, Case{3000}}) {
        const std::string path = TempDir() + "/interval" + std::to_string(c.interval) + ".txt";
        Profiler::Init(path.c_str(), c.interval);
        Console_BeginCapture();
        const int64_t second = 1000000;
        auto frame = [](int64_t length) {
            Profiler::FrameBegin();
            Advance(length);
            Profiler::FrameEnd();
        };
        frame(second);  // the first check only notes the time
        frame(int64_t{c.interval} * second);
        EXPECT_FALSE(std::filesystem::exists(path)) << c.interval;  // exactly the interval: not yet
        frame(1);
        ASSERT_TRUE(std::filesystem::exists(path)) << c.interval;
        EXPECT_EQ(ReadLines(path).at(1), "Frame Count:                   3");
        frame(second);
        Profiler::End();
        Console_EndCapture();
        EXPECT_EQ(ReadLines(path).at(1), "Frame Count:                   4");
        Profiler::Free();
    }
}

TEST_F(ProfilerTest, BareDumpPathGoesIntoTheSaveArea) {
    Profiler::Init("prof.txt", 5);
    EXPECT_EQ(Profiler_GetRecord().dumpPath, "prof.txt") << "no save area: the working directory";
    LoadSave_SetSaveDirectory(TempDir().c_str());
    Profiler::Init("prof.txt", 5);
    EXPECT_EQ(Profiler_GetRecord().dumpPath, TempDir() + "/prof.txt");
    EXPECT_TRUE(Profiler_GetRecord().enabled);
    EXPECT_FALSE(Profiler_GetRecord().recordFrames);
    Profiler::Init((TempDir() + "/sub/prof.txt").c_str(), 5);
    EXPECT_EQ(Profiler_GetRecord().dumpPath, TempDir() + "/sub/prof.txt");
}

TEST_F(ProfilerTest, UnopenableDumpFileIsReportedAndProfilingGoesOn) {
    // A folder of the path is a regular file: the dump cannot be opened.
    std::ofstream(TempDir() + "/plain") << "x";
    const std::string path = TempDir() + "/plain/prof.txt";
    Profiler::Init(path.c_str(), 0);
    Console_BeginCapture();
    Profiler::Dump();
    const std::string console = Console_EndCapture();
    EXPECT_NE(console.find("...FAILED to open file"), std::string::npos);
    Profiler::FrameBegin();
    EXPECT_TRUE(g_ProfilerActive);
}

TEST_F(ProfilerTest, DumpGoesThroughTheSaveAreaAndNeverOutOfIt) {
    const std::string save = TempDir() + "/save";
    const std::string outside = TempDir() + "/outside";
    std::filesystem::create_directories(save);
    std::filesystem::create_directories(outside);
    LoadSave_SetSaveDirectory(save.c_str());

    // A bare name is dumped in the save area; missing folders of a save-area path are made.
    for (const std::string& name : {std::string("prof.txt"), save + "/logs/prof.txt"}) {
        SCOPED_TRACE(name);
        Profiler::Init(name.c_str(), 0);
        Console_BeginCapture();
        Profiler::Dump();
        EXPECT_EQ(Console_EndCapture().find("FAILED"), std::string::npos);
    }
    EXPECT_EQ(ReadLines(save + "/prof.txt").at(1), "Frame Count:                   0");
    EXPECT_EQ(ReadLines(save + "/logs/prof.txt").at(1), "Frame Count:                   0");

    // A link inside the save area cannot send the dump outside it.
    std::filesystem::create_directory_symlink(outside, save + "/link");
    Profiler::Init((save + "/link/prof.txt").c_str(), 0);
    Console_BeginCapture();
    Profiler::Dump();
    EXPECT_NE(Console_EndCapture().find("...FAILED to open file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(outside + "/prof.txt"));
}

TEST_F(ProfilerTest, PacketWithoutMeasuredFrameIsSingleZero) {
    StartForDebugger();
    std::unique_ptr<IBuffer> buffer = Buffer_Make(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Profiler::WriteToBuffer(buffer.get()));
    EXPECT_EQ(buffer->used, 4);
    EXPECT_EQ(PacketReader(*buffer).S32(), 0);

    // Inside a frame the packet is also the single 0.
    Profiler::FrameBegin();
    Profiler::FrameEnd();
    Profiler::FrameBegin();
    buffer = Buffer_Make(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Profiler::WriteToBuffer(buffer.get()));
    EXPECT_EQ(buffer->used, 4);
}

// The packet carries totals, the tree and the frame records, then the statistics restart.
TEST_F(ProfilerTest, PacketCarriesTreeAndFrameRecords) {
    Console_SetNewerRuntime(false);  // older runtimes keep per-frame records
    StartForDebugger();
    ASSERT_TRUE(Profiler_GetRecord().recordFrames);
    Profiler::FrameBegin();
    Profiler::StepBegin();
    Profiler::Push(PROFILER_KIND_CODE, 42);
    Advance(300);
    Profiler::Pop();
    Profiler::StepEnd();
    Advance(200);
    Profiler::FrameEnd();
    Advance(500);
    Profiler::FrameBegin();
    Advance(100);
    Profiler::FrameEnd();

    std::unique_ptr<IBuffer> buffer = Buffer_Make(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Profiler::WriteToBuffer(buffer.get()));
    PacketReader in(*buffer);
    EXPECT_EQ(in.S32(), 2);
    EXPECT_FLOAT_EQ(in.F32(), 0.6f);  // busy: 500 + 100
    EXPECT_FLOAT_EQ(in.F32(), 0.3f);  // step
    EXPECT_FLOAT_EQ(in.F32(), 1.0f);  // wall: one begin to the next
    ASSERT_EQ(in.S32(), 3);
    struct NodeFields {
        uint32_t number, calls, time;
        int32_t firstChild, nextSibling;
    };
    const NodeFields nodes[3] = {{0, 1, 0, 1, -1}, {600021, 1, 300, 2, -1}, {100042, 1, 300, -1, -1}};
    for (const NodeFields& n : nodes) {
        EXPECT_EQ(in.U32(), n.number);
        EXPECT_EQ(in.U32(), n.calls);
        EXPECT_EQ(in.U32(), n.time);
        EXPECT_EQ(in.S32(), n.firstChild);
        EXPECT_EQ(in.S32(), n.nextSibling);
    }
    ASSERT_EQ(in.U32(), 1u);
    // Frame 1: frame time, step time, node count, then per node number, frame time, links.
    // Links are (next sibling << 16) | (first child & 0xFFFF); -1 shows as 0xFFFF.
    const uint32_t frame1[] = {500,    300, 3,           0,      0,   0xFFFF0001u,
                               600021, 300, 0xFFFF0002u, 100042, 300, 0xFFFFFFFFu};
    for (const uint32_t v : frame1) EXPECT_EQ(in.U32(), v);
    // Frame 2 ran no step (the last step time stays) and node frame times were reset by
    // the first record.
    const uint32_t frame2[] = {100,    300, 3,           0,      0, 0xFFFF0001u,
                               600021, 0,   0xFFFF0002u, 100042, 0, 0xFFFFFFFFu};
    for (const uint32_t v : frame2) EXPECT_EQ(in.U32(), v);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_FALSE(in.Overran());

    const ProfilerRecord& p = Profiler_GetRecord();
    EXPECT_EQ(p.frameCount, 0);
    EXPECT_EQ(p.busyTotal + p.stepTotal + p.wallTotal, 0);
    EXPECT_EQ(p.nodes.size(), 1u);
    EXPECT_TRUE(p.frameRecords.empty());
    buffer = Buffer_Make(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Profiler::WriteToBuffer(buffer.get()));
    EXPECT_EQ(buffer->used, 4);
}

// A packet that does not fit a fixed buffer fails without losing the statistics.
TEST_F(ProfilerTest, PacketThatDoesNotFitKeepsTheStatistics) {
    StartForDebugger();
    Profiler::FrameBegin();
    Profiler::Push(PROFILER_KIND_CODE, 1);
    Advance(10);
    Profiler::Pop();
    Profiler::FrameEnd();
    std::unique_ptr<IBuffer> small = Buffer_Make(24, BUFFER_FIXED, 1);
    EXPECT_FALSE(Profiler::WriteToBuffer(small.get()));
    EXPECT_EQ(small->position, 0);
    EXPECT_EQ(Profiler_GetRecord().frameCount, 1);
    EXPECT_EQ(Profiler_GetRecord().nodes.size(), 2u);
    std::unique_ptr<IBuffer> fits = Buffer_Make(4 * 16, BUFFER_FIXED, 1);
    EXPECT_TRUE(Profiler::WriteToBuffer(fits.get()));
    EXPECT_EQ(fits->position, 4 * 16);  // 5 header fields, 2 nodes of 5, the record flag
    EXPECT_EQ(Profiler_GetRecord().frameCount, 0);
}

// Pause, Enable(false) and Free stop measuring; a stray pop never reaches below the stack.
TEST_F(ProfilerTest, SwitchingOffStopsMeasuring) {
    Profiler::FrameBegin();  // before Init: nothing to measure with
    EXPECT_FALSE(g_ProfilerActive);
    EXPECT_FALSE(Profiler::Enable(true));

    StartForDebugger();
    Profiler::Pause(true);
    Profiler::FrameBegin();
    EXPECT_FALSE(g_ProfilerActive);
    Profiler::FrameEnd();
    EXPECT_EQ(Profiler_GetRecord().frameCount, 0);
    EXPECT_EQ(Profiler_GetRecord().frameStart, 0);

    Profiler::Pause(false);
    Profiler::FrameBegin();
    EXPECT_TRUE(g_ProfilerActive);
    {
        ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_HandleAlarm);
        Advance(10);
    }
    EXPECT_EQ(Node(1).callCount, 1);
    Profiler::Pop();  // unbalanced: dropped
    EXPECT_EQ(Node(1).callCount, 1);
    {
        ProfilerScope scope(PROFILER_KIND_REGION, PROFILE_HandleAlarm);
        EXPECT_FALSE(Profiler::Enable(false));  // the debugger switches off mid-region
        EXPECT_FALSE(g_ProfilerActive);
    }
    EXPECT_EQ(Node(1).callCount, 1);
    Profiler::FrameEnd();
    EXPECT_EQ(Profiler_GetRecord().frameCount, 0);

    Profiler::Enable(true);
    Profiler::FrameBegin();
    EXPECT_TRUE(g_ProfilerActive);
    Profiler::Free();
    EXPECT_FALSE(g_ProfilerActive);
    EXPECT_FALSE(Profiler_GetRecord().created);
    Profiler::Push(PROFILER_KIND_CODE, 1);  // a site out of step with the flag: nothing to push into
    Profiler::Pop();
    EXPECT_TRUE(Profiler_GetRecord().nodes.empty());
}

}  // namespace

}  // namespace profiler_test
