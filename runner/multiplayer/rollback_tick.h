// The rollback tick driver: once a rollback game is created it replaces the game tick. Each
// tick it polls the session, gathers and submits the local input and lets the session
// decide when a frame is simulated; a frame is one ordinary engine step with that frame's
// inputs. Drawing stays outside simulated frames and uses its own random generator state;
// managed instances are guarded against changes outside simulated frames. A requested
// reset tears the game down at the next tick. Game thread only.
#pragma once

#include <cstdint>

// The replacement tick.
void Rollback_Tick(void* context);
// Simulates one frame; false when no frame was completed.
bool Rollback_AdvanceFrame();
// Makes the player objects.
void Rollback_CreatePlayers();
// Fires the rollback start event (Other 77) on every instance.
void Rollback_FireStartEvent(bool firstStart);
// Tears the rollback game down (what the tick does when a reset was requested).
void Rollback_Reset();
