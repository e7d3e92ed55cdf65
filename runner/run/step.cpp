// One step of the current room: every instance's events and motion in a fixed order of
// phases. After each phase the pending instance lists are applied, and a pending room
// change ends the step at once, so no further events run in a room that is about to end.
#include "debug/debug_overlay.h"
#include "debug/profiler.h"
#include "graphics/effect_manager.h"
#include "networking/async_event.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_motion.h"
#include "object/instance_prefetch.h"
#include "physics/physics_world.h"
#include "platform/installed_services.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"
#include "run/step_events.h"
#include "run/tick.h"
#include "timeline/timeline_step.h"
#include "timesource/time_source.h"

namespace {

StepServices g_stepServices;

// Other-event subtype sent when a path ends.

// What the first phase saw, read by later phases.
struct StepContext {
    CRoom* room = nullptr;
    bool anyTimeline = false;
    bool anyPath = false;
};

void CallService(void (*service)()) {
    if (service != nullptr) service();
}

// Phase 1: previous positions and image animation; notes running time lines and paths.
void SavePositionsAndAnimate(StepContext& step) {
    for (CInstance* instance = step.room->activeList.first; instance != nullptr;) {
        CInstance* next = instance->next;
        Instance_PrefetchAhead(instance);
        Instance_SavePreviousPosition(instance);
        instance->UpdateImageIndex();
        if ((instance->instanceFlags & INSTANCE_FLAG_TIMELINE_RUNNING) != 0) step.anyTimeline = true;
        if (instance->pathTimeLine != nullptr && instance->pathTimeLine->pathIndex >= 0) step.anyPath = true;
        instance = next;
    }
}

void BeginStep(StepContext&) {
    CallService(g_stepServices.beginStepSequences);
    HandleStep(STEP_EVENT_BEGIN);
}

void Network(StepContext&) {
    // Network events: the networking code installs this service at start-up.
    CallService(g_stepServices.networkUpdate);
}

void TimeLines(StepContext& step) {
    // Time lines are not walked at all in steps where no instance runs one.
    if (step.anyTimeline) TimeLine_StepAll();
}

void TimeSources(StepContext&) {
    TimeSource_StepAll();
}

void Alarms(StepContext&) {
    HandleAlarm();
}

void Keyboard(StepContext&) {
    // Keyboard events, performed by the input system from the frame's snapshot.
    CallService(g_stepServices.keyboardEvents);
}

void Joystick(StepContext&) {
    // Legacy joystick events, performed by the input system for the first two pads.
    CallService(g_stepServices.joystickEvents);
}

void Mouse(StepContext&) {
    // Mouse events, performed by the input system from the frame's snapshot.
    CallService(g_stepServices.mouseEvents);
}

void Step(StepContext& step) {
    Effects_Step(step.room);
    // The sequence update and the sequences' step event.
    CallService(g_stepServices.stepSequences);
    HandleStep(STEP_EVENT_NORMAL);
}

void SpriteSequenceMessages(StepContext&) {
    // Sprite-sequence messages (installed by the sequence system).
    CallService(g_stepServices.spriteSequenceMessages);
}

// The motion phase: the physics world moves its room's instances, otherwise the motion pass.
void Motion(StepContext& step) {
    if (g_ProfilerActive) Profiler::Push(PROFILER_KIND_REGION, PROFILE_HandleInstanceMovement);
    if (CPhysicsWorld* world = PhysicsWorld_OfRoom(step.room)) {
        // The physics world moves the instances of its room and their paths.
        PhysicsWorldUpdate(world, PhysicsWorld_GameSpeed(), step.anyPath);
    } else {
        Motion_RunPhase(step.room->activeList.first);
    }
    if (g_ProfilerActive) Profiler::Pop();
}

void Other(StepContext&) {
    HandleOther();
}

void Async(StepContext&) {
    Http_DispatchCompleted();
}

void Collisions(StepContext& step) {
    if (PhysicsWorld_OfRoom(step.room) == nullptr) Collision_DispatchEvents();
}

void EndStep(StepContext&) {
    // The sequences' end-step event (installed by the sequence system).
    CallService(g_stepServices.endStepSequences);
    HandleStep(STEP_EVENT_END);
}

void Particles(StepContext&) {
    // The particle systems' update (installed by the particle system).
    CallService(g_stepServices.particlesUpdate);
}

struct Phase {
    void (*run)(StepContext& step);
    bool processLists;  // the pending lists are applied after the phase
};

// Phases 3 to 18 in order. After the sprite-sequence messages the lists wait for the next
// phase, but a room change still ends the step there.
constexpr Phase kPhases[] = {
    {BeginStep, true}, {Network, true},
    {TimeLines, true}, {TimeSources, true},
    {Alarms, true},    {Keyboard, true},
    {Joystick, true},  {Mouse, true},
    {Step, true},      {SpriteSequenceMessages, false},
    {Motion, true},    {Other, true},
    {Async, true},     {Collisions, true},
    {EndStep, true},   {Particles, true},
};

}  // namespace

void Run_SetStepServices(const StepServices& services) {
    InstalledServices_Note(__func__);
    g_stepServices = services;
}

const StepServices& Run_GetStepServices() {
    return g_stepServices;
}

void Run_Step() {
    StepContext step;
    step.room = g_CurrentRoom;
    // A step never runs without a room (before the first room, after the game ended).
    if (step.room == nullptr) return;
    DebugTimingScope section(0xFF0000FFu, "Update");  // the overlay's timing bar
    SavePositionsAndAnimate(step);
    step.room->UpdateLayers();
    for (const Phase& phase : kPhases) {
        phase.run(step);
        // The pending lists bring the audio engine's queued work with them, so streams the
        // main thread services stay filled through long steps.
        if (phase.processLists) UpdateActiveLists();
        if (RoomChangeCode != -1) return;
    }
}
