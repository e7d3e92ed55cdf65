/*
 * Builds a call tree of timed samples and adds up frame and step times, all in one record,
 * g_Profiler. FrameBegin raises g_ProfilerActive and starts the frame's overhead at zero. Push
 * then moves down the tree to a child node, Pop adds the elapsed time there and moves back to the
 * enclosing sample's node, and FrameEnd closes the totals, adds a frame record and dumps when the
 * interval has passed. Samples refer to nodes by index, so whenever the node table is emptied, the
 * sample stack and currentNode must be reset with it.
 */
#include "debug/profiler.h"

#include <algorithm>

#include "code/code.h"
#include "code/console.h"
#include "debug/profiler_internal.h"
#include "function/function_registry.h"
#include "platform/timing.h"
#include "support/file_support.h"
#include "support/load_save.h"

bool g_ProfilerActive = false;
int64_t g_ProfilerPreviousOverhead = 0;

namespace {

constexpr size_t kInitialSamples = 10;
constexpr size_t kInitialNodes = 128;
constexpr size_t kInitialFrameRecords = 32768;

// Indexed by ProfilerRegion value, so the order must match the enum; a new region needs its name
// at the same position.
const char* const kRegionNames[PROFILER_REGION_COUNT] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

const char* const kPlatformNames[] = {
    "Win32", "MacOSX",         "PSP",         "iOS", "Android", "Symbian", "Linux", "WindowsPhone",
    "Tizen", "Windows8Native", "WiiU",        "3DS", "PSVita",  "BB10",    "PS4",   "XboxOne",
    "PS3",   "Xbox360",        "Windows UWP",
};

ProfilerRecord g_Profiler;

}  // namespace

// The dump path as it will be opened: a bare file name goes into the save area.
static std::string PlaceDumpPath(const char* path) {
    const char* saveArea = Game_GetSaveDirectory();
    // The path is kept as given when it names a directory or when there is no save area yet.
    // Otherwise "prof.txt" with save area "saves" becomes "saves/prof.txt".
    if (!Path_GetDirectoryPart(path, false).empty() || saveArea == nullptr || *saveArea == '\0') return path;
    std::string placed = saveArea;
    if (placed.back() != '/' && placed.back() != '\\') placed += '/';
    return placed + path;
}

// Appends the root node: key 0, counted once, no relatives.
static void AddRootNode(ProfilerRecord& p) {
    ProfilerNode root;
    root.callCount = 1;
    p.nodes.push_back(root);
}

// Time since the profiler's clock started, with the profiler's own time taken off.
static int64_t MeasuredNow(const ProfilerRecord& p) {
    return Timing_Time() - p.overhead;
}

const char* Profiler_RegionName(int32_t region) {
    if (region < 0 || region >= PROFILER_REGION_COUNT) return nullptr;
    return kRegionNames[region];
}

const char* Profiler_PlatformName(int32_t platform) {
    constexpr int32_t count = static_cast<int32_t>(sizeof kPlatformNames / sizeof kPlatformNames[0]);
    if (platform < 0 || platform >= count) return "?";
    return kPlatformNames[platform];
}

ProfilerRecord& Profiler_State() {
    return g_Profiler;
}

const ProfilerRecord& Profiler_GetRecord() {
    return g_Profiler;
}

void Profiler_RestartStatistics() {
    ProfilerRecord& p = g_Profiler;
    p.frameCount = 0;
    p.busyTotal = 0;
    p.stepTotal = 0;
    p.wallTotal = 0;
    // Open samples hold indices into the node table, so they go together with it. The created,
    // enabled and paused flags and the frame records are left alone.
    p.samples.clear();
    p.nodes.clear();
    AddRootNode(p);
    p.currentNode = 0;
}

int32_t Profiler_FindOrAddChild(int32_t kind, int32_t index) {
    ProfilerRecord& p = g_Profiler;
    const uint32_t key = Profiler_MakeKey(kind, index);
    int32_t last = -1;
    // Children form a linked list in order of first appearance. The last one visited is remembered
    // so that a new node can be linked at the end.
    for (int32_t child = p.nodes[p.currentNode].firstChild; child != -1; child = p.nodes[child].nextSibling) {
        if (p.nodes[child].key == key) return child;
        last = child;
    }
    const auto added = static_cast<int32_t>(p.nodes.size());
    ProfilerNode node;
    node.key = key;
    // The append may move the whole table, so links are written through indices afterwards, not
    // through references taken before it.
    p.nodes.push_back(node);
    if (last == -1) {
        p.nodes[p.currentNode].firstChild = added;
    } else {
        p.nodes[last].nextSibling = added;
    }
    return added;
}

void Profiler::Init(const char* dumpPath, int32_t intervalSeconds) {
    ProfilerRecord& p = g_Profiler;
    const bool hasPath = dumpPath != nullptr && dumpPath[0] != '\0';
    p = ProfilerRecord{};
    p.created = true;
    p.dumpMode = hasPath;
    // Frame records are kept only for the debugger, so a dump path rules them out, and so does the
    // newer runtime.
    p.recordFrames = !hasPath && !Console_IsNewerRuntime();
    p.dumpInterval = intervalSeconds;
    p.builtinCount = Function_GetCount();
    p.codeCount = Code_GetCount();
    p.samples.reserve(kInitialSamples);
    p.nodes.reserve(kInitialNodes);
    AddRootNode(p);
    g_ProfilerActive = false;
    g_ProfilerPreviousOverhead = 0;
    if (p.recordFrames) p.frameRecords.reserve(kInitialFrameRecords);
    if (hasPath) {
        // Without a dump path the profiler stays disabled until Enable(true).
        p.enabled = true;
        p.dumpPath = PlaceDumpPath(dumpPath);
    }
}

void Profiler::FrameBegin() {
    ProfilerRecord& p = g_Profiler;
    if (!p.created || !p.enabled || p.paused) {
        g_ProfilerActive = false;
        // A zero start keeps the unmeasured gap out of wallTotal: the next measured frame sees it
        // and adds nothing.
        p.frameStart = 0;
        return;
    }
    g_ProfilerActive = true;
    // Saved before the reset below, since the frame loop still needs the finished frame's
    // overhead.
    g_ProfilerPreviousOverhead = p.overhead;
    p.frameActive = true;
    p.overhead = 0;
    // Samples left open by an earlier frame are dropped, because their start values were computed
    // against the overhead that was just reset.
    p.samples.clear();
    p.currentNode = 0;
    const int64_t now = Timing_Time();
    if (p.frameStart != 0) p.wallTotal += now - p.frameStart;
    p.frameStart = now;
}

void Profiler::StepBegin() {
    if (!g_ProfilerActive) return;
    ProfilerRecord& p = g_Profiler;
    p.stepStart = MeasuredNow(p);
    p.lastStepTime = 0;
    Push(PROFILER_KIND_REGION, PROFILE_DoAStep);
}

void Profiler::StepEnd() {
    if (!g_ProfilerActive) return;
    ProfilerRecord& p = g_Profiler;
    Pop();
    const int64_t stepTime = MeasuredNow(p) - p.stepStart;
    p.stepTotal += stepTime;
    p.lastStepTime = stepTime;
}

void Profiler::Push(int32_t kind, int32_t index) {
    ProfilerRecord& p = g_Profiler;
    if (!p.created) return;
    // The time spent finding the node is itself overhead. With overhead 5, t0 = 100 and t1 = 103,
    // overhead becomes 8 and start 95; a pop at 150 gives 150 - 8 - 95 = 47, the time since t1.
    // Overhead from nested pushes raises the amount subtracted at the pop and so drops out too.
    const int64_t t0 = Timing_Time();
    const int32_t node = Profiler_FindOrAddChild(kind, index);
    p.currentNode = node;
    p.samples.push_back(ProfilerSample{kind, index, node, 0});
    const int64_t t1 = Timing_Time();
    p.overhead += t1 - t0;
    p.samples.back().start = t1 - p.overhead;
}

void Profiler::Pop() {
    ProfilerRecord& p = g_Profiler;
    // A pop without its push (a site that got out of balance) must not reach below the
    // stack; it is dropped.
    if (!p.created || p.samples.empty()) return;
    // Copied, because the pop_back below destroys the stack entry.
    const ProfilerSample sample = p.samples.back();
    p.samples.pop_back();
    // Includes the time of nested samples, so a parent's total covers its children's. The clamp
    // keeps a total from ever shrinking.
    const int64_t elapsed = std::max<int64_t>(0, MeasuredNow(p) - sample.start);
    ProfilerNode& node = p.nodes[sample.node];
    node.callCount += 1;
    node.totalTime += elapsed;
    node.frameTime += elapsed;
    p.currentNode = p.samples.empty() ? 0 : p.samples.back().node;
}

// Appends this frame's record: frame time, step time, node count, then per node its
// number, frame time (reset) and links.
static void AppendFrameRecord(ProfilerRecord& p, int64_t frameTime) {
    const auto nodeCount = static_cast<int32_t>(p.nodes.size());
    p.frameRecords.push_back(static_cast<int32_t>(frameTime));
    p.frameRecords.push_back(static_cast<int32_t>(p.lastStepTime));
    p.frameRecords.push_back(nodeCount);
    // With only the root there is nothing to list, and the record ends after its three leading
    // values. Otherwise the root gets a row as well.
    if (nodeCount <= 1) return;
    for (ProfilerNode& node : p.nodes) {
        const auto kind = static_cast<int32_t>(node.key >> 28);
        const auto index = static_cast<int32_t>(node.key & 0x0FFFFFFFu);
        // Region 21 (kind 6) is stored as 600021, code index 7 (kind 1) as 100007.
        p.frameRecords.push_back(kind * 100000 + index);
        p.frameRecords.push_back(static_cast<int32_t>(node.frameTime));
        node.frameTime = 0;
        // Next sibling in the high half, first child in the low half; -1 becomes 0xFFFF. Sibling 5
        // without children gives 0x0005FFFF.
        const uint32_t links = (static_cast<uint32_t>(node.nextSibling) << 16) |
                               (static_cast<uint32_t>(node.firstChild) & 0xFFFFu);
        p.frameRecords.push_back(static_cast<int32_t>(links));
    }
}

void Profiler::FrameEnd() {
    ProfilerRecord& p = g_Profiler;
    // Cleared even when profiling was switched off during the frame, since WriteToBuffer sends
    // only an empty packet while it is set.
    p.frameActive = false;
    if (!g_ProfilerActive) return;
    const int64_t now = Timing_Time();
    // The overhead was zeroed in FrameBegin, so it covers just this frame.
    const int64_t frameTime = now - p.overhead - p.frameStart;
    p.frameCount += 1;
    p.busyTotal += frameTime;
    if (p.recordFrames) AppendFrameRecord(p, frameTime);
    if (!p.dumpMode || p.dumpInterval <= 0) return;
    // The first measured frame only starts the interval, so the first dump comes a full interval
    // later.
    if (p.lastDumpTime == 0) p.lastDumpTime = now;
    // The interval is widened before scaling, so long intervals cannot wrap.
    if (now - p.lastDumpTime > int64_t{p.dumpInterval} * 1000000) {
        Dump();
        p.lastDumpTime = now;
    }
}

bool Profiler::Enable(bool on) {
    ProfilerRecord& p = g_Profiler;
    if (!p.created) return false;
    p.enabled = on;
    if (!on) {
        g_ProfilerActive = false;
        return false;
    }
    // Still false right after switching on, because the flag is raised by the next FrameBegin.
    return g_ProfilerActive;
}

void Profiler::Pause(bool on) {
    g_Profiler.paused = on;
    // Resuming does not raise the flag again; measuring restarts at the next FrameBegin, so no
    // frame is measured from its middle.
    if (on) g_ProfilerActive = false;
}

void Profiler::End() {
    const ProfilerRecord& p = g_Profiler;
    if (p.created && p.dumpMode && !p.dumpPath.empty()) Dump();
}

void Profiler::Free() {
    if (!g_Profiler.created) return;
    // Sites test only the active flag, so it must not stay set over freed tables.
    g_ProfilerActive = false;
    g_Profiler = ProfilerRecord{};
}
