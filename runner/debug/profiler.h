// The instrumenting call profiler. Measured code tests g_ProfilerActive, pushes a sample
// (kind, index) when it starts and pops it when it ends; the profiler keeps a call tree
// of nodes with call counts and accumulated microseconds, measures frames and the game
// step, and takes its own time out of every time it records. Three readers: the text
// dump ("-profiledump" file and interval), the remote debugger's statistics packet, and
// the per-frame records that packet carries when no dump file is given.
//
// Main thread only: push and pop sites, the frame loop and the debugger service all run
// there, so nothing is locked. All times are Timing_Time microseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

// Sample kinds.
constexpr int32_t PROFILER_KIND_BUILTIN = 0;  // index = built-in table index
constexpr int32_t PROFILER_KIND_CODE = 1;     // index = code index
constexpr int32_t PROFILER_KIND_REGION = 6;   // index = ProfilerRegion

// The engine's named regions (kind 6). Some are never pushed but keep their numbers,
// since the debugger and the dump name regions by number.
enum ProfilerRegion : int32_t {
    PROFILE_HandleCollision = 0,
    PROFILE_Collision_Instance = 1,
    PROFILE_Compute_BoundingBox = 2,
    PROFILE_PreciseCollision = 3,
    PROFILE_HandleStep = 4,
    PROFILE_HandleInstanceMovement = 5,
    PROFILE_PhysicsWorldUpdate = 6,
    PROFILE_UpdateActiveLists = 7,
    PROFILE_HandleAlarm = 8,
    PROFILE_HandleMouse = 9,
    PROFILE_HandleOther = 10,
    PROFILE_ParticleSystem_UpdateAll = 11,
    PROFILE_DrawRoom = 12,
    PROFILE_DrawTheRoom = 13,
    PROFILE_GraphicsFlush = 14,
    PROFILE_SpriteDraw = 15,
    PROFILE_SpriteDrawSimple = 16,
    PROFILE_SoundTick = 17,
    PROFILE_ProcessMessages = 18,
    PROFILE_Mainloop_Process = 19,
    PROFILE_RoomSpeedSync = 20,
    PROFILE_DoAStep = 21,
    PROFILE_RoundTrip = 22,
    PROFILE_ProfileCode = 23,
    PROFILE_TickDebugger = 24,
    PROFILE_Start_Frame = 25,
    PROFILE_End_Frame = 26,
};
constexpr int32_t PROFILER_REGION_COUNT = 27;

// The name of a region ("HandleCollision" ...), or null outside 0 to 26.
const char* Profiler_RegionName(int32_t region);
// The dump's platform name for a platform number ("Win32" for 0 ... "Windows UWP" for
// 18; "?" for any other number).
const char* Profiler_PlatformName(int32_t platform);
// A sample key: kind << 28 | (index & 0x0FFFFFFF).
constexpr uint32_t Profiler_MakeKey(int32_t kind, int32_t index) {
    return (static_cast<uint32_t>(kind) << 28) | (static_cast<uint32_t>(index) & 0x0FFFFFFFu);
}

// One node of the call tree. Node 0 is the root; every other node is a child of the node
// that was current when its sample was pushed, so equal keys under different parents are
// different nodes.
struct ProfilerNode {
    uint32_t key = 0;
    int64_t callCount = 0;
    int64_t totalTime = 0;  // microseconds, profiler overhead taken out
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    int64_t frameTime = 0;  // microseconds since the last frame record
};

// One entry of the sample stack.
struct ProfilerSample {
    int32_t kind = 0;
    int32_t index = 0;
    int32_t node = 0;
    int64_t start = 0;  // clock - overhead when the sample began
};

// The process-wide profiler record.
struct ProfilerRecord {
    int64_t overhead = 0;  // profiler time since the current frame began
    std::vector<ProfilerSample> samples;
    std::vector<ProfilerNode> nodes;
    bool created = false;
    bool enabled = false;       // profiling wanted (dump mode or the debugger)
    bool paused = false;        // suspended (debugger stop, modal boxes)
    bool frameActive = false;   // between FrameBegin and FrameEnd
    bool recordFrames = false;  // keep per-frame records for the debugger
    bool dumpMode = false;      // a dump file was given
    std::string dumpPath;
    int64_t lastDumpTime = 0;            // 0 before the first interval check
    std::vector<std::string> codeNames;  // by code index, filled at the first dump
    bool codeNamesBuilt = false;
    int32_t dumpInterval = 0;  // seconds
    int32_t frameCount = 0;    // frames since the statistics were last reset
    int32_t builtinCount = 0;  // built-in table size when the profiler was made
    int32_t codeCount = 0;     // code list size when the profiler was made
    int64_t frameStart = 0;    // clock at this frame's begin; 0 when none is measured
    int64_t busyTotal = 0;     // sum of frame times (begin to end, overhead taken off)
    int64_t wallTotal = 0;     // sum of the times from one frame begin to the next
    int64_t stepStart = 0;
    int64_t stepTotal = 0;
    int64_t lastStepTime = 0;
    int32_t currentNode = 0;
    std::vector<int32_t> frameRecords;  // the per-frame record buffer
};

// The flag every push and pop site tests before calling in.
extern bool g_ProfilerActive;
// The previous frame's profiler overhead, which the frame loop takes off its used time.
extern int64_t g_ProfilerPreviousOverhead;

class Profiler {
public:
    // Makes the profiler: dumpPath (null or empty: none) and interval from "-profiledump".
    // A path without a directory part goes into the game's save area (relative to the
    // working directory while the game has none).
    static void Init(const char* dumpPath, int32_t intervalSeconds);
    // First thing in every frame: starts measuring when enabled and not paused.
    static void FrameBegin();
    // Before and after the game tick: the step's time and its "DoAStep" region.
    static void StepBegin();
    static void StepEnd();
    // Begins a sample under the current node (finding or making its child node).
    static void Push(int32_t kind, int32_t index);
    // Ends the top sample and adds its time to its node (an empty stack is ignored).
    static void Pop();
    // Last thing in every frame: frame totals, frame records and the interval dump.
    static void FrameEnd();
    // Switches profiling on or off (the debugger); returns the active flag when on.
    static bool Enable(bool on);
    // Suspends or resumes profiling (debugger stops, modal boxes).
    static void Pause(bool on);
    // Writes the text dump to the dump path.
    static void Dump();
    // The main loop has ended: the final dump in dump mode.
    static void End();
    // Shutdown: releases everything and stops profiling.
    static void Free();
    // Appends the debugger's statistics packet and restarts the statistics. False (with
    // the buffer's position and the statistics left as they were) when the packet does
    // not fit the buffer.
    static bool WriteToBuffer(IBuffer* buffer);
};

// Brackets a scope with Push and Pop while profiling is active.
class ProfilerScope {
public:
    ProfilerScope(int32_t kind, int32_t index) : pushed_(g_ProfilerActive) {
        if (pushed_) Profiler::Push(kind, index);
    }
    ~ProfilerScope() {
        if (pushed_ && g_ProfilerActive) Profiler::Pop();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    bool pushed_;
};

// The profiler record as it stands (tests and the debugger read it).
const ProfilerRecord& Profiler_GetRecord();
// The node of the current node's children with (kind, index), made and linked when
// missing; returns its index.
int32_t Profiler_FindOrAddChild(int32_t kind, int32_t index);

