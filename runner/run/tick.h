// The game tick and the step: once per frame the tick commits render state, updates input,
// runs the step (every instance's events and motion in a fixed order of phases) and then,
// unless a room change is pending, removes destroyed instances, draws, scrolls and gives the
// collector one step. After each phase of the step the pending instance lists are applied
// and the step stops as soon as a room change is pending, so no further events run in a
// room that is about to end.
//
// A replacement tick (the rollback driver) can be installed; it then composes the tick
// itself from the pieces below.
//
// Main thread only.
#pragma once

#include <cstdint>

// Image index with which the cursor sprite is drawn; +1 per tick in the scroll section.
extern int32_t g_CursorImageCounter;

// One tick (or only the replacement tick when one is installed).
void Run_Tick();
// One step of the current room; returns at once without a current room.
void Run_Step();

// Installs the replacement tick (null removes it).
void Run_SetTickHook(void (*hook)(void* context));
// The opaque handle passed to the replacement tick.
void* Run_GetTickContext();

// ---- Pieces of the ordinary tick, for a replacement tick ----------------------------------
// Runs one step (context ignored).
void Run_StepOnce(void* context);
// Records the tick delta and commits render state (no queued saved game is applied).
void Run_TickBegin(int64_t delta);
// Input update and the pause event.
void Run_TickInput();
// Texture loading, removal of destroyed instances, draw and scroll; only without a pending
// room change.
void Run_TickDraw();
// One collection step; only without a pending room change.
void Run_TickCollect();
// Acts on the pending room change; true when the game ends.
bool Run_HandleRoomChange();

// Microseconds between the starts of the last two ticks (delta_time).
int64_t Run_GetTickDelta();
// Sets the clock value of the last tick start (the game start sets it).
void Run_SetLastTickStart(int64_t now);

// ---- Rollback session values (set by the rollback driver) ---------------------------------
// The current rollback frame; dates deferred destroys.
int64_t Rollback_GetFrame();
void Rollback_SetFrame(int64_t frame);
// The confirmed frame; deferred destroys dated before it are carried out.
int64_t Rollback_GetConfirmedFrame();
void Rollback_SetConfirmedFrame(int64_t frame);
// Whether a rollback session runs (read when an instance is destroyed).
int32_t Rollback_IsActive();
void Rollback_SetActive(int32_t active);

// ---- Services of the systems around the step and the tick --------------------------------
// The start-up installs every entry (the wiring test checks it); a null entry does nothing,
// so a unit test runs the step with only the systems it sets up.
// Per-step work of the sequence, network, input and particle systems, each called at its
// point in the step.
struct StepServices {
    void (*beginStepSequences)() = nullptr;  // running sequences' begin-step event
    void (*networkUpdate)() = nullptr;       // network events
    void (*keyboardEvents)() = nullptr;      // keyboard events
    void (*joystickEvents)() = nullptr;      // legacy joystick events
    void (*mouseEvents)() = nullptr;         // mouse events
    void (*stepSequences)() = nullptr;       // layer effects, sequence update, sequences' step
    void (*spriteSequenceMessages)() = nullptr;
    void (*endStepSequences)() = nullptr;  // running sequences' end-step event
    void (*particlesUpdate)() = nullptr;
};
// Installs the step services (a copy is kept); the ones installed now.
void Run_SetStepServices(const StepServices& services);
const StepServices& Run_GetStepServices();

// Work of the tick done by the graphics, input, texture and video systems (null: nothing
// runs; windowActive null reads the window's own focus).
struct TickServices {
    void (*commitRenderState)() = nullptr;
    void (*inputUpdate)() = nullptr;   // input update and the pause event
    bool (*windowActive)() = nullptr;  // null: the window counts as active
    void (*textureLoadUpdate)() = nullptr;
    void (*drawRoom)() = nullptr;  // the room's draw pass
    void (*videoTick)() = nullptr;
};
// Installs the tick services (a copy is kept); the ones installed now.
void Run_SetTickServices(const TickServices& services);
const TickServices& Run_GetTickServices();
