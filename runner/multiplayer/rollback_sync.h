// The saved-frame ring: the rollback layer's frame count and the saved game states of the
// 22 most recent frames, each with its checksum. It does not know how a state is made:
// the session listener produces, loads and frees them. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "multiplayer/game_input.h"
#include "multiplayer/session_listener.h"

// Number of saved frames the ring keeps.
constexpr int32_t SYNC_FRAME_SLOTS = 22;
// Inputs a player's queue holds.
constexpr int32_t SYNC_INPUT_QUEUE_LENGTH = 128;

// The checksum of a saved state (a Fletcher-32 variant over signed 16-bit words).
uint32_t Rollback_Checksum(const uint8_t* bytes, int32_t size);

// One saved frame of the ring.
struct FrameSlot {
    uint8_t* state = nullptr;  // made by the listener's StoreState; null when empty
    int32_t state_size = 0;
    uint8_t* instances = nullptr;  // the instance id list handed out with the state
    int32_t instancesSize = 0;
    int32_t frame = -1;  // -1 when never used
    uint32_t checksum = 0;
};

struct SyncConfig {
    SessionListener* listener = nullptr;  // not owned
    int32_t predictionFrames = 0;         // recorded only
    int32_t players = 0;
    int32_t inputSize = 0;
};

// One configured player's input queue (the backends here configure none).
struct PlayerInputQueue {
    int32_t id = 0;
    int32_t active = 1;
    int32_t length = 0;
    int32_t head = -1;
    int32_t tail = -1;
    int32_t lastUserFrame = -1;
    int32_t lastAddedFrame = -1;
    int32_t firstIncorrectFrame = -1;
    GameInput inputs[SYNC_INPUT_QUEUE_LENGTH];
    GameInput prediction;

    PlayerInputQueue(int32_t index, int32_t inputSize);
};

class Sync {
public:
    Sync() = default;
    // Releases every slot's blocks through the listener.
    virtual ~Sync();
    Sync(const Sync&) = delete;
    Sync& operator=(const Sync&) = delete;

    // Stores the configuration, frame count 0, one input queue per configured player.
    void Init(const SyncConfig& config);
    // Saves the current frame into its slot.
    void SaveFrame();
    // Frame count + 1, then SaveFrame.
    void StepFrame();
    // Makes the game equal to the saved frame; a frame no longer in the ring, or a slot
    // without state, is a broken contract.
    void RestoreFrame(int32_t frame);
    // The slot of the last saved frame (only after a save).
    const FrameSlot& LastSavedFrame() const;
    int32_t FrameCount() const { return frameCount_; }
    // The slot that frame n occupies (tests).
    const FrameSlot& Slot(int32_t frame) const;

private:
    void ReleaseSlot(FrameSlot& slot);

    SessionListener* listener_ = nullptr;
    FrameSlot frames_[SYNC_FRAME_SLOTS];
    int32_t lastSavedFrame_ = -1;
    SyncConfig config_;
    int32_t frameCount_ = 0;
    std::vector<PlayerInputQueue> queues_;
};
