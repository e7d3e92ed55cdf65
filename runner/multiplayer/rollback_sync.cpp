/*
 * Keeps saved states in a ring indexed by frame number modulo 22, so saving frame 22 replaces
 * frame 0. Init comes first, since SaveFrame and RestoreFrame call the listener without a check.
 * SaveFrame stores the current frame, StepFrame moves on by one and saves, and RestoreFrame goes
 * back; after a restore to frame 5 the next StepFrame saves frame 6 over its earlier copy.
 */
#include "multiplayer/rollback_sync.h"

#include <cstddef>

#include "multiplayer/rollback_assert.h"
#include "multiplayer/rollback_log.h"

// The second sum adds up the first, so the result depends on the order of the words as well as
// their values. No bytes give ffffffff, and the single byte 01 gives 00000001; bytes may be null
// when size is 0.
uint32_t Rollback_Checksum(const uint8_t* bytes, int32_t size) {
    int32_t sum1 = 0xFFFF;
    int32_t sum2 = 0xFFFF;
    int32_t words = size > 0 ? size / 2 : 0;
    const uint8_t* at = bytes;
    while (words > 0) {
        const int32_t block = words > 360 ? 360 : words;
        words -= block;
        for (int32_t i = 0; i < block; ++i, at += 2) {
            const int16_t word = static_cast<int16_t>(at[0] | (at[1] << 8));
            // Wrapping 32-bit sums: the arithmetic is done unsigned and read back signed.
            sum1 = static_cast<int32_t>(static_cast<uint32_t>(sum1) + static_cast<uint32_t>(int32_t{word}));
            sum2 = static_cast<int32_t>(static_cast<uint32_t>(sum2) + static_cast<uint32_t>(sum1));
        }
        // Folding the high half back in keeps each sum's value modulo 65535: a sum1 of -1 becomes
        // 0xFFFF - 1 = 0xFFFE.
        sum1 = (sum1 & 0xFFFF) + (sum1 >> 16);
        sum2 = (sum2 & 0xFFFF) + (sum2 >> 16);
    }
    if (size > 0 && size % 2 != 0) {
        sum1 = static_cast<int32_t>(static_cast<uint32_t>(sum1) + at[0]);
        sum2 = static_cast<int32_t>(static_cast<uint32_t>(sum2) + static_cast<uint32_t>(sum1));
    }
    const uint32_t high = (static_cast<uint32_t>(sum2) & 0xFFFF0000u) + (static_cast<uint32_t>(sum2) << 16);
    const uint32_t low = static_cast<uint32_t>(sum1 >> 16) + (static_cast<uint32_t>(sum1) & 0xFFFFu);
    return high | low;
}

PlayerInputQueue::PlayerInputQueue(int32_t index, int32_t inputSize) : id(index), length(0) {
    for (GameInput& input : inputs) input.Init(nullptr, inputSize);
    prediction.Init(nullptr, inputSize);
}

Sync::~Sync() {
    for (FrameSlot& slot : frames_) ReleaseSlot(slot);
}

// Blocks go back to the listener, which must therefore outlive this object. The pointers are
// cleared so that a second release does nothing.
void Sync::ReleaseSlot(FrameSlot& slot) {
    if (listener_ == nullptr) return;
    if (slot.state != nullptr) listener_->ReleaseBlock(slot.state);
    slot.state = nullptr;
    if (slot.instances != nullptr) listener_->ReleaseBlock(slot.instances);
    slot.instances = nullptr;
}

void Sync::Init(const SyncConfig& config) {
    config_ = config;
    listener_ = config.listener;
    frameCount_ = 0;
    queues_.clear();
    queues_.reserve(static_cast<std::size_t>(config.players > 0 ? config.players : 0));
    for (int32_t i = 0; i < config.players; ++i) queues_.emplace_back(i, config.inputSize);
}

void Sync::SaveFrame() {
    FrameSlot& slot = frames_[frameCount_ % SYNC_FRAME_SLOTS];
    ReleaseSlot(slot);
    slot.frame = frameCount_;
    slot.state_size = 0;
    slot.instancesSize = 0;
    listener_->StoreState(&slot.state, &slot.state_size, &slot.instances, &slot.instancesSize);
    // A failed store leaves no state: its checksum is that of no bytes.
    if (slot.state == nullptr) slot.state_size = 0;
    slot.checksum = Rollback_Checksum(slot.state, slot.state_size);
    rollback_log("=== Saved frame info %d (size: %d  checksum: %08x).\n", slot.frame, slot.state_size,
                 slot.checksum);
    lastSavedFrame_ = frameCount_;
}

void Sync::StepFrame() {
    ++frameCount_;
    SaveFrame();
}

void Sync::RestoreFrame(int32_t frame) {
    FrameSlot* state = &frames_[((frame % SYNC_FRAME_SLOTS) + SYNC_FRAME_SLOTS) % SYNC_FRAME_SLOTS];
    ROLLBACK_ASSERT(state->frame == frame);
    rollback_log("=== Loading frame info %d (size: %d  checksum: %08x).\n", frame, state->state_size,
                 state->checksum);
    // Needed beside the frame check: frame -1 maps to slot 21, whose frame is also -1 while
    // unused, so only the missing state gives it away.
    ROLLBACK_ASSERT(state->state && state->state_size);
    listener_->RestoreState(state->state, state->state_size, state->instances, state->instancesSize);
    frameCount_ = frame;
    lastSavedFrame_ = frame;
}

const FrameSlot& Sync::LastSavedFrame() const {
    // Before the first save the index would be -1 % 22 = -1, outside the ring.
    return frames_[lastSavedFrame_ % SYNC_FRAME_SLOTS];
}

const FrameSlot& Sync::Slot(int32_t frame) const {
    return frames_[((frame % SYNC_FRAME_SLOTS) + SYNC_FRAME_SLOTS) % SYNC_FRAME_SLOTS];
}
