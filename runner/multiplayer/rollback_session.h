// The rollback session: a thin owner of one backend. Without a backend every operation
// answers ROLLBACK_NO_SESSION (GetConfirmedFrame answers -1). Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "multiplayer/rollback_backend.h"

class RollbackSession {
public:
    // Makes a single-player backend (replacing any backend the session had).
    int32_t StartSinglePlayer(SessionListener* listener, bool manualStart, bool prefsInUse);
    // Makes a synchronisation-test backend the same way.
    int32_t StartSyncTest(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                          bool prefsInUse);

    // The backend's Poll, then its ReadStatistics into the session's record.
    int32_t Poll();
    int32_t RegisterPlayer(const RollbackPlayer& player, int32_t* handle);
    int32_t SubmitLocalInput(int32_t handle, const uint8_t* bytes, int32_t count);
    int32_t ReadFrameInputs(uint8_t* out, int32_t count, int32_t* disconnectFlags);
    int32_t FinishFrame();
    int32_t SetInputFrameDelay(int32_t frames);
    int32_t SetRandomInput(bool on);
    int32_t MarkSyncFrame(bool on);
    int32_t StartGame();
    int32_t SendChat(const char* text, int32_t target);
    int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t count, int32_t player);
    int32_t SetLocalPrefs(const uint8_t* bytes, int32_t count);
    int32_t SetExtraLatency(int32_t latency);
    int32_t GetConfirmedFrame();

    // The backend, or null (tests and read-outs).
    Backend* GetBackend() const { return backend_.get(); }

private:
    std::unique_ptr<Backend> backend_;
    RollbackStatistics statistics_;
};
