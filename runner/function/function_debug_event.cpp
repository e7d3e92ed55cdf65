// debug_event: named debugging commands and the resource-count report.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "buffer/buffer_table.h"
#include "code/argument_check.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "debug/debug_messages.h"
#include "font/font_table.h"
#include "function/function_event.h"
#include "graphics/surface.h"
#include "host/system.h"
#include "particle/particle_system.h"
#include "particle/particle_types.h"
#include "path/mp_grid.h"
#include "path/path_table.h"
#include "platform/memory_manager.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/command_line.h"
#include "sound/audio_emitter.h"
#include "sprite/sprite.h"
#include "support/ds_grid.h"
#include "support/ds_priority.h"
#include "support/ds_queue.h"
#include "support/ds_registry.h"
#include "support/ds_stack.h"
#include "timeline/timeline.h"
#include "timesource/time_source.h"

// Shared by each member that the commands below put in the result struct, so a script can list,
// overwrite and redefine them.
static constexpr uint32_t kMemberFlags =
    VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// Starts as fatal; changed by the setter or by the VMBadRefsIgnore and VMBadRefsCrash commands.
static bool g_BadRefsFatal = true;

bool DebugEvent_BadRefsFatal() {
    return g_BadRefsFatal;
}

void DebugEvent_SetBadRefsFatal(bool fatal) {
    g_BadRefsFatal = fatal;
}

namespace {

// True when text begins with the first length characters of word.
bool StartsWith(const char* text, const char* word, size_t length) {
    // strncmp stops at the terminator of text, so a text shorter than the word is a mismatch and
    // is not read past its end.
    return std::strncmp(text, word, length) == 0;
}

// Compares the whole word but ignores what follows it in text, and case matters: "CrashNowPlease"
// matches "CrashNow", "crashnow" does not.
bool StartsWith(const char* text, const char* word) {
    return StartsWith(text, word, std::strlen(word));
}

// Callback handed to MemoryManager::DumpStats; user is the report struct that RunCommand passes
// along with it, so the cast holds only for that pairing.
void AddStat(void* user, const char* key, int64_t value) {
    static_cast<QBObjectBase*>(user)->AddInt64(key, value, kMemberFlags);
}

// A registry's three figures under "<prefix>Count", "<prefix>MaxIndex" and
// "<prefix>ArrayAllocatedSize".
struct RegistryCounts {
    const char* prefix;
    int32_t count;
    // Stays -1 when a counting function finds nothing live and leaves it alone; entries reported
    // by count only carry a filler here.
    int32_t highest;
    int32_t length;
};

void AddCounts(QBObjectBase* report, const RegistryCounts& c, bool countOnly) {
    // The longest name built from the prefixes used here, "audioEmitterArrayAllocatedSize", takes
    // 30 characters; snprintf would cut a name too long for the buffer rather than overrun it.
    char name[64];
    std::snprintf(name, sizeof name, "%sCount", c.prefix);
    report->AddInt(name, c.count, kMemberFlags);
    // Kinds that supply only a count stop here, so their filler index and length never reach the
    // script.
    if (countOnly) return;
    std::snprintf(name, sizeof name, "%sMaxIndex", c.prefix);
    report->AddInt(name, c.highest, kMemberFlags);
    std::snprintf(name, sizeof name, "%sArrayAllocatedSize", c.prefix);
    report->AddInt(name, c.length, kMemberFlags);
}

// The counting function is a template argument, so each registry needs just its name and a
// function that returns the live count and writes the highest index and the table length through
// its two pointers.
template <int32_t (*Count)(int32_t*, int32_t*)>
RegistryCounts Registry(const char* prefix) {
    RegistryCounts c{prefix, 0, -1, 0};
    c.count = Count(&c.highest, &c.length);
    return c;
}

// The emitter table's live (active) emitters, the highest index of one, and its length.
RegistryCounts AudioEmitterCounts() {
    RegistryCounts c{"audioEmitter", 0, -1, 0};
    const std::vector<std::unique_ptr<CEmitter>>& table = Audio_Emitters();
    c.length = static_cast<int32_t>(table.size());
    for (int32_t i = 0; i < c.length; ++i) {
        // Slots without a live emitter still count towards the length. With 4 slots and live
        // emitters in 0 and 2, the result is count 2, highest 2, length 4; the ascending loop
        // makes the last hit the highest.
        if (!Audio_EmitterExists(i)) continue;
        ++c.count;
        c.highest = i;
    }
    return c;
}

// Collects the figures once, stores them in the report, then prints the same numbers unless quiet,
// so the struct and the console agree.
void ResourceCounts(QBObjectBase* report, bool quiet) {
    // The order matters: the console part pairs these entries with dsNames by index, so a kind
    // added or moved here must be added or moved there, and the loop's bound of 6 kept in step.
    const RegistryCounts ds[] = {
        Registry<DsTables_CountLists>("list"),          Registry<DsTables_CountMaps>("map"),
        Registry<DsTables_CountQueues>("queue"),        Registry<DsTables_CountGrids>("grid"),
        Registry<DsTables_CountPriorities>("priority"), Registry<DsTables_CountStacks>("stack"),
    };
    for (const RegistryCounts& c : ds) AddCounts(report, c, false);
    const RegistryCounts mpGrid = Registry<MPGrid_CountLive>("mpGrid");
    AddCounts(report, mpGrid, false);
    const RegistryCounts buffers = Registry<Buffer_CountLive>("buffer");
    AddCounts(report, buffers, false);
    const int32_t surfaces = GR_Surface_Count();
    AddCounts(report, {"surface", surfaces, 0, 0}, true);
    const RegistryCounts emitters = AudioEmitterCounts();
    AddCounts(report, emitters, false);
    const RegistryCounts partSystems = Registry<ParticleSystem_CountLive>("partSystem");
    const RegistryCounts partEmitters{"partEmitter", ParticleEmitter_LiveCount(), -1, 0};
    const RegistryCounts partTypes = Registry<ParticleType_CountLive>("partType");
    AddCounts(report, partSystems, false);
    AddCounts(report, partEmitters, true);
    AddCounts(report, partTypes, false);
    const int32_t timeSources = TimeSource_Count();
    const int32_t sprites = Sprite_CountLive();
    const int32_t paths = Path_Count();
    const int32_t fonts = Font_Count();
    const int32_t rooms = Room_CountPresent();
    const int32_t timeLines = TimeLine_Count();
    AddCounts(report, {"timeSource", timeSources, 0, 0}, true);
    AddCounts(report, {"sprite", sprites, 0, 0}, true);
    AddCounts(report, {"path", paths, 0, 0}, true);
    AddCounts(report, {"font", fonts, 0, 0}, true);
    AddCounts(report, {"room", rooms, 0, 0}, true);
    AddCounts(report, {"timeline", timeLines, 0, 0}, true);
    const CRoom* room = g_CurrentRoom;
    // Without a current room the report has no instanceCount member at all, rather than a zero,
    // and the console line is left out too.
    if (room != nullptr) AddCounts(report, {"instance", room->activeList.count, 0, 0}, true);
    if (quiet) return;
    DebugConsole_Printf("Resource Counts\n");
    const char* const dsNames[] = {"DS Lists", "DS Maps",     "DS Queues",
                                   "DS Grids", "DS Priority", "DS Stacks"};
    for (size_t i = 0; i < 6; ++i) DebugConsole_Printf("%s: %d\n", dsNames[i], ds[i].count);
    DebugConsole_Printf("MP Grids: %d\n", mpGrid.count);
    DebugConsole_Printf("Buffers: %d\n", buffers.count);
    DebugConsole_Printf("Surfaces: %d\n", surfaces);
    DebugConsole_Printf("Audio Emitters: %d\n", emitters.count);
    DebugConsole_Printf("Particle Systems: %d\n", partSystems.count);
    DebugConsole_Printf("Particle Emitters: %d\n", partEmitters.count);
    DebugConsole_Printf("Particle Types: %d\n", partTypes.count);
    DebugConsole_Printf("Time Sources: %d\n", timeSources);
    DebugConsole_Printf("Sprites: %d\n", sprites);
    DebugConsole_Printf("Paths: %d\n", paths);
    DebugConsole_Printf("Fonts: %d\n", fonts);
    DebugConsole_Printf("Rooms: %d\n", rooms);
    DebugConsole_Printf("Timelines: %d\n", timeLines);
    if (room != nullptr) DebugConsole_Printf("Instances: %d\n", room->activeList.count);
}

// Runs the first command whose word starts the text.
void RunCommand(const char* command, bool quiet, QBObjectBase* report) {
    // The 6 is the full length of "DumpMe" and must change with the word. None of the words in
    // this chain is the beginning of another, so the order of the tests does not affect which one
    // matches; a new word that extends an existing one would have to come before it. A text that
    // matches none leaves the report empty.
    if (StartsWith(command, "DumpMe", 6)) {
        MemoryManager::DumpStats(AddStat, report, quiet);
    } else if (StartsWith(command, "CrashNow")) {
        // Into the crash handler (and its report) when one is installed.
        std::abort();
    } else if (StartsWith(command, "gg_callback")) {
        // Nothing to do.
    } else if (StartsWith(command, "VMTraceOn")) {
        // The trace, bad-reference, collector and output commands only set a switch; they add
        // nothing to the report and ignore quiet.
        g_CommandLineOptions.vmTrace = true;
    } else if (StartsWith(command, "VMTraceOff")) {
        g_CommandLineOptions.vmTrace = false;
    } else if (StartsWith(command, "VMBadRefsIgnore")) {
        g_BadRefsFatal = false;
    } else if (StartsWith(command, "VMBadRefsCrash")) {
        g_BadRefsFatal = true;
    } else if (StartsWith(command, "MultithreadGCOn")) {
        GC_SetThreadedFreeingWanted(true);
    } else if (StartsWith(command, "MultithreadGCOff")) {
        GC_SetThreadedFreeingWanted(false);
    } else if (StartsWith(command, "OutputDebugOn")) {
        g_CommandLineOptions.outputDebugString = true;
    } else if (StartsWith(command, "OutputDebugOff")) {
        g_CommandLineOptions.outputDebugString = false;
    } else if (StartsWith(command, "BreakOnError")) {
        Error_SetBreakOnError(true);
    } else if (StartsWith(command, "ResourceCounts")) {
        ResourceCounts(report, quiet);
    } else if (StartsWith(command, "GetUsedMem")) {
        // Reports -1 when the host has no figure to give. The value goes only into the struct,
        // whatever quiet says.
        report->AddInt64("usedMem", Host_ProcessPrivateBytes().value_or(-1), kMemberFlags);
    }
}

}  // namespace

// Returns a struct for each command that comes back, filled or empty, so a script can look for
// members without first checking the result's type.
void F_DebugEvent(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    (void)self, (void)other;
    const char* command = argc > 0 ? Arg_GetString(args, 0) : "";
    const bool quiet = argc > 1 && Arg_GetBool(args, 1);
    // Logged before the command runs, so the entry is made even for CrashNow, which does not
    // return. The "%s" keeps percent signs in the script's text from being read as a format.
    MemoryManager::LogEvent("%s", command);
    // The struct has to exist before the command runs, because the commands add their members
    // directly to result->obj.
    Struct_Create(result);
    Object_InitPlainStruct(result);
    RunCommand(command, quiet, result->obj);
    // Posted only after the command has returned, again as data and not as a format; a quiet call
    // skips it.
    if (!quiet) Debug_PostMessage(DEBUG_MESSAGE_SCRIPT, "%s", command);
}
