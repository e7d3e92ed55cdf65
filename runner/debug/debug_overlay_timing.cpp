// The frame's timing sections: a fixed array and a fixed open stack, no allocation per
// frame. Sections past the array, or nested past the stack, are dropped; their ends then
// close an outer section early.
#include <array>

#include "debug/debug_overlay.h"
#include "debug/debug_overlay_internal.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/vertex_builder.h"
#include "platform/timing.h"

namespace {

// Sections are stored in the order they begin. The open stack holds indexes into that array,
// innermost last, so ending one needs no search.
struct TimingState {
    bool started = false;
    int64_t frameStart = 0;
    float frameLength = 66666.664f;
    std::array<TimingSection, DEBUG_TIMING_MAX_SECTIONS> sections{};
    int32_t count = 0;
    std::array<int32_t, DEBUG_TIMING_MAX_DEPTH> open{};
    int32_t depth = 0;
    int32_t textureBinds = 0;
    int32_t drawCalls = 0;
};

TimingState& T() {
    static TimingState state;
    return state;
}

constexpr uint32_t kTotalColour = 0xFF000080u;

}  // namespace

void DebugTiming_Reset() {
    TimingState& t = T();
    t.frameLength = 66666.664f;
    t.depth = 0;
    t.started = false;
}

// The started flag must be set before the Begin call below, because Begin calls back here while it
// is false. "Total" thereby becomes section 0 and encloses the rest.
void DebugTiming_StartFrame() {
    TimingState& t = T();
    t.started = true;
    t.depth = 0;
    t.frameStart = Timing_Time();
    t.count = 0;
    // The previous frame's counters were read by its overlay; this frame counts afresh.
    (void)GR_D3D_TakeTextureBinds();
    (void)VertexBuilder_TakeDrawCalls();
    t.textureBinds = t.drawCalls = 0;
    DebugTiming_Begin(kTotalColour, "Total");
}

// The first Begin after a finished frame starts the next one, so the caller's own section then
// gets index 1.
void DebugTiming_Begin(uint32_t colour, const char* label) {
    TimingState& t = T();
    if (!t.started) DebugTiming_StartFrame();
    if (t.count >= DEBUG_TIMING_MAX_SECTIONS || t.depth >= DEBUG_TIMING_MAX_DEPTH) return;
    TimingSection& s = t.sections[static_cast<size_t>(t.count)];
    s.start = Timing_Time();
    // Until its end is recorded, a section has zero length instead of an end time left from an
    // earlier frame.
    s.end = s.start;
    s.colour = colour;
    s.label = label;
    t.open[static_cast<size_t>(t.depth++)] = t.count++;
}

void DebugTiming_End() {
    TimingState& t = T();
    if (t.depth <= 0) return;
    t.sections[static_cast<size_t>(t.open[static_cast<size_t>(--t.depth)])].end = Timing_Time();
}

// The result lets a caller loop until no section is open.
bool DebugTiming_CloseTop() {
    if (T().depth <= 0) return false;
    DebugTiming_End();
    return true;
}

// Only the flag changes, so the sections and their count stay readable until the next frame
// starts.
void DebugTiming_FinishFrame() {
    T().started = false;
}

int32_t DebugTiming_OpenDepth() {
    return T().depth;
}

int32_t DebugTiming_SectionCount() {
    return T().count;
}

const TimingSection* DebugTiming_Sections() {
    return T().sections.data();
}

int64_t DebugTiming_FrameStart() {
    return T().frameStart;
}

float DebugTiming_FrameLength() {
    return T().frameLength;
}

bool DebugTiming_Started() {
    return T().started;
}

// Adds the newly taken counts to the frame's sums, so a second call in one frame still includes
// what the first one took.
void DebugTiming_ReadCounters(int32_t* textureBinds, int32_t* drawCalls) {
    TimingState& t = T();
    t.textureBinds += GR_D3D_TakeTextureBinds();
    t.drawCalls += VertexBuilder_TakeDrawCalls();
    *textureBinds = t.textureBinds;
    *drawCalls = t.drawCalls;
}
