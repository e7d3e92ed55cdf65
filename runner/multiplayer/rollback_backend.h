// Rollback backends: the base interface with its default answers, the single-player
// backend (one local player, inputs pass straight through) and the synchronisation test
// (every player simulated here; each frame is loaded again, re-simulated and its checksum
// compared, so non-deterministic simulation is caught the frame it happens).
// Game thread only; listener calls are synchronous and may call back into the backend.
#pragma once

#include <cstdint>
#include <vector>

#include "multiplayer/game_input.h"
#include "multiplayer/rollback_sync.h"
#include "multiplayer/session_listener.h"

// What the session offers to ReadStatistics (no backend here fills it).
struct RollbackStatistics {
    int32_t sendQueueLength = 0;
    int32_t ping = 0;
    int32_t localFramesBehind = 0;
    int32_t remoteFramesBehind = 0;
};

class Backend {
public:
    explicit Backend(SessionListener* listener) : listener_(listener) {}
    virtual ~Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    virtual int32_t Poll() { return ROLLBACK_OK; }
    virtual int32_t RegisterPlayer(const RollbackPlayer& player, int32_t* handle) = 0;
    virtual int32_t SubmitLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) = 0;
    virtual int32_t ReadFrameInputs(uint8_t* out, int32_t count, int32_t* disconnectFlags) = 0;
    virtual int32_t FinishFrame() { return ROLLBACK_OK; }
    virtual int32_t Reserved6() { return ROLLBACK_OK; }
    virtual int32_t Reserved7() { return ROLLBACK_OK; }
    virtual int32_t SetInputFrameDelay(int32_t) { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t Reserved9() { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t Reserved10() { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t Reserved11() { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t SetRandomInput(bool) { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t MarkSyncFrame(bool) { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t StartGame() { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t SendChat(const char*, int32_t) { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t SetPlayerPrefs(const uint8_t*, int32_t, int32_t) { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t SetLocalPrefs(const uint8_t*, int32_t) { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t Reserved18() { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t SetExtraLatency(int32_t) { return ROLLBACK_NOT_SUPPORTED; }
    virtual int32_t GetConfirmedFrame() { return -1; }
    virtual void ReadStatistics(RollbackStatistics*) {}

protected:
    SessionListener* listener_;  // not owned
};

// The start rules, preferences and chat shared by both local backends.
class LocalBackend : public Backend {
public:
    LocalBackend(SessionListener* listener, bool manualStart, bool prefsInUse)
        : Backend(listener), manualStart_(manualStart), prefsInUse_(prefsInUse) {}

    // Starts the game (posts GameRunning) unless a manual start or preferences hold it back.
    int32_t Poll() override;
    int32_t StartGame() override;
    int32_t SendChat(const char* text, int32_t target) override;
    int32_t SetLocalPrefs(const uint8_t* bytes, int32_t count) override { return PostPrefs(bytes, count, 0); }
    bool Running() const { return running_; }

protected:
    int32_t PostPrefs(const uint8_t* bytes, int32_t count, int32_t player);

    bool running_ = false;
    bool manualStart_;
    bool prefsInUse_;
    bool prefsSet_ = false;
    bool started_ = false;
};

class SinglePlayerBackend final : public LocalBackend {
public:
    SinglePlayerBackend(SessionListener* listener, bool manualStart, bool prefsInUse);

    int32_t RegisterPlayer(const RollbackPlayer& player, int32_t* handle) override;
    int32_t SubmitLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) override;
    int32_t ReadFrameInputs(uint8_t* out, int32_t count, int32_t* disconnectFlags) override;
    int32_t FinishFrame() override;
    int32_t MarkSyncFrame(bool) override { return ROLLBACK_OK; }
    int32_t GetConfirmedFrame() override { return frame_; }

private:
    int32_t frame_ = -1;
    GameInput input_;
};

class SyncTestBackend final : public LocalBackend {
public:
    SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize, bool manualStart,
                    bool prefsInUse);
    ~SyncTestBackend() override;

    int32_t RegisterPlayer(const RollbackPlayer& player, int32_t* handle) override;
    int32_t SubmitLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) override;
    int32_t ReadFrameInputs(uint8_t* out, int32_t count, int32_t* disconnectFlags) override;
    int32_t FinishFrame() override;
    int32_t SetRandomInput(bool on) override;
    int32_t MarkSyncFrame(bool) override;
    int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t count, int32_t player) override {
        return PostPrefs(bytes, count, player);
    }
    int32_t GetConfirmedFrame() override;

    // Read-outs for tests.
    int32_t LastVerifiedFrame() const { return lastVerifiedFrame_; }
    const Sync& Ring() const { return sync_; }

private:
    // Loads the last verified frame, re-simulates it and compares the result.
    void CheckFrame(int32_t frame);

    Sync sync_;
    int32_t players_;
    int32_t inputSize_;
    int32_t lastVerifiedFrame_ = 0;
    int32_t syncFrame_ = -1;
    bool rollingBack_ = false;
    bool randomInput_ = true;
    std::vector<GameInput> currentInputs_;
    std::vector<GameInput> syncInputs_;
    int32_t savedFrame_ = 0;
    uint32_t savedChecksum_ = 0;
    std::vector<uint8_t> stateCopy_;
    std::vector<GameInput> savedInputs_;
};
