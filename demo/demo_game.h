// The bundled demo game's compiled half: o_counter, whose Create event sets
// global.frame_count to 0 and whose Step event adds 1 to it every frame and ends the game
// (exit code 0) when it reaches DEMO_RUN_FRAMES, so `make run` shows the demo for a few
// seconds and returns; o_crates, which stacks physics crates and knocks them over; and o_sparks,
// which runs a particle fountain and throws bursts of sparks and fireworks. Its compiled functions
// and name records are generated from demo_functions.def, the list that also makes the demo data file's code
// entries.
#pragma once

#include "code/code.h"
#include "code/value.h"

class QBObjectBase;

// Frames the demo runs before it ends itself: three seconds at its 60 frames per second.
constexpr int DEMO_RUN_FRAMES = 180;
// The demo's sounds, in the order of "sounds" in project.json: a blip played once a second
// and a drone that loops as music for the whole run.
constexpr int DEMO_SOUND_BLIP = 0;
constexpr int DEMO_SOUND_MUSIC = 1;
constexpr int DEMO_BLIP_FRAMES = 60;
// The physics part's objects, in the order of "objects" in project.json, and the frame on
// which the ball is thrown at the crates.
constexpr int DEMO_OBJECT_CRATE = 2;
constexpr int DEMO_OBJECT_GROUND = 3;
constexpr int DEMO_OBJECT_BALL = 4;
constexpr int DEMO_THROW_FRAME = 30;
// The particle part: the data file's fountain system (the first particle-system asset) and
// the frames between bursts of stars and fireworks.
constexpr int DEMO_PARTICLE_FOUNTAIN = 0;
constexpr int DEMO_BURST_FRAMES = 40;

// The name records of the demo's global variables (ids bound at load).
#define QVL_FUNCTION(name)
#define QVL_GLOBAL(name) extern SlotRef g_demoGlobal_##name;
#define QVL_BUILTIN(name) extern SlotRef g_demoBuiltin_##name;
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_BUILTIN

// The demo's compiled functions.
#define QVL_FUNCTION(name) \
    RValue* name(QBObjectBase* self, QBObjectBase* other, RValue* result, int argc, RValue** args);
#define QVL_GLOBAL(name)
#define QVL_BUILTIN(name)
#include "demo_functions.def"
#undef QVL_FUNCTION
#undef QVL_GLOBAL
#undef QVL_BUILTIN

class CompiledFrame;
// The demo's application-surface pass: Demo_MakeBand writes the frozen colour band (a
// w x h area's bottom edge) into global.band_buffer; Demo_InstallSurfacePass puts the room's
// drawing into a surface that is then drawn over the screen.
void Demo_MakeBand(CompiledFrame& f, double w, double h);
void Demo_InstallSurfacePass();

// Fills the descriptor with the demo's tables (install with CompiledCode_SetGame).
void Demo_CompiledCodeInit(CompiledCodeInfo* info);
