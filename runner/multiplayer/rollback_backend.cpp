/*
 * Runs a game session on this machine alone, either passing inputs through or replaying frames to
 * compare checksums. Poll announces the running game once, and until then input is refused. In
 * each frame submitted bytes are merged, ReadFrameInputs hands them to the simulation and
 * FinishFrame clears them. In the synchronisation test FinishFrame also restores the last verified
 * frame and has the listener run it again. While that happens rollingBack_ makes reads return the
 * saved inputs and keeps FinishFrame from starting another check.
 */
#include "multiplayer/rollback_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/message_box.h"

// ---- Shared by both local backends -------------------------------------------------------

int32_t LocalBackend::Poll() {
    if (running_) return ROLLBACK_OK;
    // Either condition makes the game wait for StartGame, which with preferences in use succeeds
    // only after some have been posted.
    if ((manualStart_ || prefsInUse_) && !started_) return ROLLBACK_OK;
    RollbackEvent event;
    event.code = ROLLBACK_EVENT_GAME_RUNNING;
    listener_->HandleEvent(event);
    // Set after the listener returns, so input submitted from inside the event is still answered
    // with ROLLBACK_NOT_RUNNING.
    running_ = true;
    return ROLLBACK_OK;
}

int32_t LocalBackend::StartGame() {
    if (prefsInUse_ && !prefsSet_) return ROLLBACK_BAD_REQUEST;
    started_ = true;
    return ROLLBACK_OK;
}

int32_t LocalBackend::SendChat(const char* text, int32_t target) {
    RollbackEvent event;
    event.code = ROLLBACK_EVENT_CHAT_MESSAGE;
    event.SetInt(0, 0);
    event.SetInt(1, target);
    // The text follows the two integers at byte 8. Longer text is cut to ROLLBACK_MAX_CHAT
    // characters plus the NUL, and null is sent as an empty string.
    std::snprintf(reinterpret_cast<char*>(event.payload + 8), ROLLBACK_MAX_CHAT + 1, "%s",
                  text != nullptr ? text : "");
    listener_->HandleEvent(event);
    return ROLLBACK_OK;
}

int32_t LocalBackend::PostPrefs(const uint8_t* bytes, int32_t count, int32_t player) {
    // Preferences are taken only before the game runs.
    if (!prefsInUse_ || running_) return ROLLBACK_BAD_REQUEST;
    if (count > ROLLBACK_MAX_PREFS) return ROLLBACK_TOO_LARGE;
    // A null pointer is accepted with a count of 0, and such an empty post still satisfies
    // StartGame.
    if (count < 0 || (count > 0 && bytes == nullptr)) return ROLLBACK_BAD_REQUEST;
    RollbackEvent event;
    event.code = ROLLBACK_EVENT_PREFS_SET;
    event.SetInt(0, player);
    event.SetInt(1, count);
    if (count > 0) std::memcpy(event.payload + 8, bytes, static_cast<size_t>(count));
    listener_->HandleEvent(event);
    prefsSet_ = true;
    return ROLLBACK_OK;
}

// Ors count offered bytes into an input's bytes (never past its capacity).
static void OrInput(GameInput& input, const uint8_t* bytes, int32_t count) {
    if (bytes == nullptr) return;
    const int32_t n = count < GAMEINPUT_CAPACITY ? count : GAMEINPUT_CAPACITY;
    // Or-ing merges several submissions within a frame: 0x01 and then 0x04 leave 0x05. A negative
    // count adds nothing.
    for (int32_t i = 0; i < n; ++i) input.bits[i] |= bytes[i];
}

// Keeps memcpy sizes within one record: -3 becomes 0 and 40 becomes 30.
static int32_t ClampInputSize(int32_t size) {
    if (size < 0) return 0;
    return size < GAMEINPUT_CAPACITY ? size : GAMEINPUT_CAPACITY;
}

static GameInput ZeroInput() {
    GameInput input{};
    input.frame = -1;
    return input;
}

// ---- Single player -----------------------------------------------------------------------

SinglePlayerBackend::SinglePlayerBackend(SessionListener* listener, bool manualStart, bool prefsInUse)
    : LocalBackend(listener, manualStart, prefsInUse), input_(ZeroInput()) {}

int32_t SinglePlayerBackend::RegisterPlayer(const RollbackPlayer& player, int32_t* handle) {
    if (player.number != 1) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    // Player numbers start at 1 and handles at 0.
    if (handle != nullptr) *handle = 0;
    return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::SubmitLocalInput(int32_t, const uint8_t* bytes, int32_t count) {
    if (!running_) return ROLLBACK_NOT_RUNNING;
    OrInput(input_, bytes, count);
    return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::ReadFrameInputs(uint8_t* out, int32_t count, int32_t* disconnectFlags) {
    // At most one record is copied, so bytes of a larger buffer past GAMEINPUT_CAPACITY keep their
    // old content. Reading does not consume the input.
    if (out != nullptr) std::memcpy(out, input_.bits, static_cast<size_t>(ClampInputSize(count)));
    if (disconnectFlags != nullptr) *disconnectFlags = 0;
    return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::FinishFrame() {
    // Starts at -1, so the first finished frame is reported as confirmed frame 0.
    ++frame_;
    std::memset(input_.bits, 0, sizeof input_.bits);
    return ROLLBACK_OK;
}

// ---- Synchronisation test ----------------------------------------------------------------

SyncTestBackend::SyncTestBackend(SessionListener* listener, int32_t players, int32_t inputSize,
                                 bool manualStart, bool prefsInUse)
    : LocalBackend(listener, manualStart, prefsInUse),
      players_(players > 0 ? players : 0),
      inputSize_(ClampInputSize(inputSize)),
      currentInputs_(static_cast<size_t>(players_), ZeroInput()),
      syncInputs_(static_cast<size_t>(players_), ZeroInput()) {
    // The class declares players_ and inputSize_ ahead of the vectors, so the clamped player count
    // is ready when those are sized. Reordering the members would break that.
    SyncConfig config;
    config.listener = listener;
    config.predictionFrames = 8;
    sync_.Init(config);
}

SyncTestBackend::~SyncTestBackend() = default;

int32_t SyncTestBackend::RegisterPlayer(const RollbackPlayer& player, int32_t* handle) {
    if (player.number < 1 || player.number > players_) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    if (handle != nullptr) *handle = player.number - 1;
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::SubmitLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) {
    if (!running_) return ROLLBACK_NOT_RUNNING;
    if (handle < 0 || handle >= players_) return ROLLBACK_PLAYER_OUT_OF_RANGE;
    OrInput(currentInputs_[static_cast<size_t>(handle)], bytes, count);
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::ReadFrameInputs(uint8_t* out, int32_t count, int32_t* disconnectFlags) {
    const std::vector<GameInput>* source = &savedInputs_;
    if (!rollingBack_) {
        // No FinishFrame has run at frame 0, so its starting state is saved here, before it is
        // simulated.
        if (sync_.FrameCount() == 0) sync_.SaveFrame();
        // Random bytes replace whatever was submitted for handles above 0, while handle 0 keeps
        // its real input. A replay must not come through here, or it would draw different bytes.
        if (randomInput_ && players_ > 1) {
            for (size_t p = 1; p < currentInputs_.size(); ++p) {
                for (int32_t i = 0; i < inputSize_; ++i)
                    currentInputs_[p].bits[i] = static_cast<uint8_t>(std::rand());
            }
        }
        source = &currentInputs_;
    }
    // Remembers what this frame was really given, which FinishFrame keeps for the replay.
    syncInputs_ = *source;
    // savedInputs_ starts out empty, so the list is brought back to one record per player before
    // it is indexed.
    syncInputs_.resize(static_cast<size_t>(players_), ZeroInput());
    if (out != nullptr) {
        // The players' inputs go one after another; a buffer too small for all of them only
        // receives the players that fit.
        for (int32_t p = 0; p < players_ && (p + 1) * inputSize_ <= count; ++p) {
            // With inputs of 2 bytes, 3 players and a count of 5, players 0 and 1 fill bytes 0 to
            // 3, and player 2 is left out because it needs 6.
            std::memcpy(out + p * inputSize_, syncInputs_[static_cast<size_t>(p)].bits,
                        static_cast<size_t>(inputSize_));
        }
    }
    if (disconnectFlags != nullptr) *disconnectFlags = 0;
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::SetRandomInput(bool on) {
    randomInput_ = on;
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::MarkSyncFrame(bool) {
    syncFrame_ = sync_.FrameCount();
    return ROLLBACK_OK;
}

int32_t SyncTestBackend::GetConfirmedFrame() {
    // At frame count 5 the answer is 4 in normal play and 5 during a replay, and it is never below
    // 0.
    const int32_t frame = sync_.FrameCount() - (rollingBack_ ? 0 : 1);
    return frame > 0 ? frame : 0;
}

int32_t SyncTestBackend::FinishFrame() {
    const int32_t before = sync_.FrameCount();
    sync_.StepFrame();
    // Cleared during a replay as well, so input submitted there does not leak into the next live
    // frame.
    for (GameInput& input : currentInputs_) std::memset(input.bits, 0, sizeof input.bits);
    // This call came from RunFrame inside CheckFrame. Going on would overwrite the saved results
    // that CheckFrame is about to compare.
    if (rollingBack_) return ROLLBACK_OK;

    const int32_t frame = sync_.FrameCount();
    savedFrame_ = frame;
    savedInputs_ = syncInputs_;
    const FrameSlot& last = sync_.LastSavedFrame();
    // The bytes are copied because the replay saves states of its own, and a mismatch report needs
    // both versions. A null state gives an empty copy.
    stateCopy_.assign(last.state, last.state + (last.state != nullptr ? last.state_size : 0));
    savedChecksum_ = last.checksum;

    // After a mark at frame 10, the steps leaving frames 10 and 11 are taken as verified without a
    // replay. The initial -1 exempts the step leaving frame 0 in the same way.
    if (before == syncFrame_ || before == syncFrame_ + 1) {
        lastVerifiedFrame_ = frame;
        return ROLLBACK_OK;
    }
    if (frame <= lastVerifiedFrame_) return ROLLBACK_OK;
    CheckFrame(frame);
    return ROLLBACK_OK;
}

void SyncTestBackend::CheckFrame(int32_t frame) {
    sync_.RestoreFrame(lastVerifiedFrame_);
    // Must be set before RunFrame, so that the replay reads savedInputs_ and its FinishFrame
    // returns early.
    rollingBack_ = true;
    listener_->RunFrame();
    // With frame 4 verified and frame 5 just finished, one RunFrame from 4 has to end at 5 again.
    if (savedFrame_ != sync_.FrameCount()) {
        std::fprintf(stderr, "Frame number %d does not match saved frame number %d\n", sync_.FrameCount(),
                     savedFrame_);
        std::fflush(stderr);
        Host_BreakIntoDebugger();
    }
    const FrameSlot& again = sync_.LastSavedFrame();
    if (again.checksum != savedChecksum_) {
        // The first run's state comes from stateCopy_ and the replay's from the slot just saved.
        listener_->DumpState("state-original.log", stateCopy_.data(),
                             static_cast<int32_t>(stateCopy_.size()));
        listener_->DumpState("state-rollback.log", again.state, again.state_size);
        listener_->DiffStates(stateCopy_.data(), static_cast<int32_t>(stateCopy_.size()), again.state,
                              again.state_size);
        std::fprintf(stderr, "Checksum for frame %d does not match saved (%d != %d)\n", frame,
                     static_cast<int32_t>(again.checksum), static_cast<int32_t>(savedChecksum_));
        // Flushed so that the message is out before the debugger break.
        std::fflush(stderr);
        Host_BreakIntoDebugger();
    }
    // Moves on even after a mismatch, so the next check starts from this frame. Play continues
    // from the replayed state.
    lastVerifiedFrame_ = frame;
    rollingBack_ = false;
}
