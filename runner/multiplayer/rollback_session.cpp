/*
 * Forwards each session call to the one backend it owns, so callers drive a single-player game and
 * a synchronisation test in the same way. StartSinglePlayer or StartSyncTest must run first to
 * make that backend. The only other state is the statistics record, which Poll refreshes after the
 * backend's own step.
 */
#include "multiplayer/rollback_session.h"

int32_t RollbackSession::StartSinglePlayer(SessionListener* listener, bool manualStart, bool prefsInUse) {
    // The new backend is fully built before the assignment destroys the old one, so for a moment
    // both exist.
    backend_ = std::make_unique<SinglePlayerBackend>(listener, manualStart, prefsInUse);
    return ROLLBACK_OK;
}

int32_t RollbackSession::StartSyncTest(SessionListener* listener, int32_t players, int32_t inputSize,
                                       bool manualStart, bool prefsInUse) {
    backend_ = std::make_unique<SyncTestBackend>(listener, players, inputSize, manualStart, prefsInUse);
    return ROLLBACK_OK;
}

int32_t RollbackSession::Poll() {
    if (!backend_) return ROLLBACK_NO_SESSION;
    // The result is kept first because the statistics are read after the poll, whatever it
    // returned.
    const int32_t result = backend_->Poll();
    if (backend_) backend_->ReadStatistics(&statistics_);
    return result;
}

int32_t RollbackSession::RegisterPlayer(const RollbackPlayer& player, int32_t* handle) {
    return backend_ ? backend_->RegisterPlayer(player, handle) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::SubmitLocalInput(int32_t handle, const uint8_t* bytes, int32_t count) {
    return backend_ ? backend_->SubmitLocalInput(handle, bytes, count) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::ReadFrameInputs(uint8_t* out, int32_t count, int32_t* disconnectFlags) {
    // Without a backend neither out nor disconnectFlags is written, so the result must be checked
    // before they are used.
    return backend_ ? backend_->ReadFrameInputs(out, count, disconnectFlags) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::FinishFrame() {
    return backend_ ? backend_->FinishFrame() : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::SetInputFrameDelay(int32_t frames) {
    return backend_ ? backend_->SetInputFrameDelay(frames) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::SetRandomInput(bool on) {
    return backend_ ? backend_->SetRandomInput(on) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::MarkSyncFrame(bool on) {
    return backend_ ? backend_->MarkSyncFrame(on) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::StartGame() {
    return backend_ ? backend_->StartGame() : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::SendChat(const char* text, int32_t target) {
    return backend_ ? backend_->SendChat(text, target) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::SetPlayerPrefs(const uint8_t* bytes, int32_t count, int32_t player) {
    return backend_ ? backend_->SetPlayerPrefs(bytes, count, player) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::SetLocalPrefs(const uint8_t* bytes, int32_t count) {
    return backend_ ? backend_->SetLocalPrefs(bytes, count) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::SetExtraLatency(int32_t latency) {
    return backend_ ? backend_->SetExtraLatency(latency) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession::GetConfirmedFrame() {
    // The answer is a frame number and not a status, so a status code here could be taken for a
    // frame.
    return backend_ ? backend_->GetConfirmedFrame() : -1;
}
