// The engine's session listener: saves and loads whole game states (frame, room, instance
// section, the last synchronised input and the random generator), dumps and compares them,
// simulates one frame, and turns session events into the script's rollback event and into
// changes of the rollback context. A state that cannot be loaded (damaged, or not made for
// this game) ends the session as a game-ended event and changes nothing. Game thread only.
#pragma once

#include <cstdint>
#include <string>

#include "multiplayer/session_listener.h"

namespace Rollback {

class KWSessionListener : public SessionListener {
public:
    bool StoreState(uint8_t** state, int32_t* stateSize, uint8_t** instances,
                    int32_t* instancesSize) override;
    bool PackState(const uint8_t* bytes, int32_t size, uint8_t** packed, int32_t* packedSize) override;
    bool RestoreState(const uint8_t* state, int32_t stateSize, const uint8_t* instances,
                      int32_t instancesSize) override;
    bool UnpackState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) override;
    bool DumpState(const char* name, const uint8_t* state, int32_t size) override;
    bool DiffStates(const uint8_t* first, int32_t firstSize, const uint8_t* second,
                    int32_t secondSize) override;
    uint8_t* AllocBlock(int32_t size) override;
    void ReleaseBlock(uint8_t* block) override;
    bool RunFrame() override;
    bool HandleEvent(const RollbackEvent& event) override;
    bool PlayersReady() override;
};

}  // namespace Rollback

// The one listener of the process.
Rollback::KWSessionListener& Rollback_Listener();
// Writes the readable summary of a state on the output console.
void Rollback_PrintStateSummary(const uint8_t* state, int32_t size);
// When the player has an info record, its status becomes text.
void Rollback_SetPlayerStatus(int32_t playerId, const char* text);
// Checks a whole state against this game (its sizes and its instance section) without
// changing anything; the message in *error when refused.
bool Rollback_CheckState(const uint8_t* state, int32_t size, const uint8_t* instances, int32_t instancesSize,
                         std::string* error);
// The simulation of one frame (the tick driver's); the listener's RunFrame calls it.
bool Rollback_AdvanceFrame();
