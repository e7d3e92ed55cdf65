/*
 * Runs one video at a time: a session decodes it on its own threads, while the main thread opens,
 * ticks, controls and closes it. Session callbacks convert each picture to RGBA in a shared frame
 * under a mutex and record state changes in atomics. Tick moves decoded sound to the audio source
 * and carries out the closing steps that callbacks only request. The free functions at the end act
 * on the single player and give neutral answers when there is none.
 */
#include "video/video_player.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "code/console.h"
#include "host/video_session.h"
#include "networking/async_event.h"
#include "platform/mutex.h"
#include "support/ds_map.h"
#include "video/video_audio.h"

namespace {

constexpr int32_t kDefaultWidth = 1280;
constexpr int32_t kDefaultHeight = 720;
// A tick is 100 nanoseconds, so a duration of 900,000,000 ticks reads as 90,000 milliseconds.
constexpr double kTicksPerMillisecond = 10000.0;

// "VIDEOMutex": the frame buffer and its size.
Mutex* VideoMutex() {
    // Both statics are set up on the first call, and the language makes that setup happen once
    // even if two threads arrive together.
    static Mutex holder;
    static Mutex* const made = Mutex_Create(&holder, "VIDEOMutex");
    return made;
}

void PostVideoEvent(const char* type) {
    const int32_t map = CreateDsMap(1, "type", 0.0, type);
    AsyncEvent_Post(map, VIDEO_ASYNC_EVENT);
}

// The two overrides run on the session's threads and the other methods on the main thread. What
// both sides touch must therefore be atomic or guarded by VIDEOMutex; plain fields such as the
// volumes and the audio rate belong to the main thread.
class VideoPlayer final : public HostVideoListener {
public:
    // ---- Session threads ----------------------------------------------------------------
    void OnSessionEvent(int32_t type, int32_t status, uint32_t value) override {
        // Events that arrive after a failure, or once the session is being released, are dropped
        // here.
        if (!listening_.load()) return;
        lastStatus_.store(status);
        if (status < 0) {
            // A failed event ends the listening: the state stays where it was.
            listening_.store(false);
            return;
        }
        switch (type) {
            case HOST_VIDEO_EVENT_STARTED:
                // A close asked for before the session reported its start is not lost.
                if (!closeRequested_.load()) state_.store(VIDEO_STATE_PLAYING);
                PostVideoEvent("video_start");
                break;
            case HOST_VIDEO_EVENT_PAUSED:
                if (!closeRequested_.load()) state_.store(VIDEO_STATE_PAUSED);
                break;
            case HOST_VIDEO_EVENT_STOPPED:
                if (!closeRequested_.load()) state_.store(VIDEO_STATE_STOPPED);
                break;
            case HOST_VIDEO_EVENT_CLOSED:
                state_.store(VIDEO_STATE_CLOSED);
                listening_.store(false);
                break;
            case HOST_VIDEO_EVENT_CAPABILITIES:
                capabilities_.store(value);
                break;
            case HOST_VIDEO_EVENT_END_OF_PRESENTATION:
                if (loop_.load() && !closeRequested_.load()) {
                    session_->StartAt(0);
                } else {
                    // Closing waits for the session's threads to end, so it cannot be done from
                    // one of them. The handler only marks the state, and the next Tick calls
                    // Close.
                    state_.store(VIDEO_STATE_TO_CLOSE);
                }
                break;
            case HOST_VIDEO_EVENT_SINK_INVALIDATED:
            case HOST_VIDEO_EVENT_ERROR:
                state_.store(VIDEO_STATE_TO_CLOSE);
                break;
            default:
                break;
        }
    }

    void OnFrame(const uint8_t* sample, size_t count) override {
        MutexGuard hold(VideoMutex());
        const int32_t width = frameWidth_;
        const int32_t height = frameHeight_;
        const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        // Open empties the frame, so the first picture allocates it at the new size, filled with
        // zeros. Later pictures are converted in place, and rows missing from a short sample keep
        // their earlier content.
        if (frame_.size() != size) frame_.assign(size, 0);
        Video_ConvertYUY2(sample, count, width, height, stride_, frame_.data());
    }

    // ---- Main thread ----------------------------------------------------------------------
    // Makes a session and opens the path; a status.
    int32_t Open(const char* path) {
        if (path[0] == '\0') return HOST_VIDEO_E_NOT_FOUND;  // a name refused before the decoder
        session_ = HostVideo_CreateSession(this);
        if (!session_) return HOST_VIDEO_E_UNSUPPORTED;
        // Listening starts before the session opens the path, so a failure reported during opening
        // is recorded in lastStatus_ and found below.
        listening_.store(true);
        closeRequested_.store(false);
        lastStatus_.store(HOST_VIDEO_OK);
        capabilities_.store(0);
        HostVideoStreams streams;
        const int32_t opened = session_->Open(path, &streams);
        if (opened < 0) return opened;
        if (streams.frameWidth > VIDEO_MAX_FRAME_SIDE || streams.frameHeight > VIDEO_MAX_FRAME_SIDE ||
            streams.frameWidth < 0 || streams.frameHeight < 0 || streams.stride < 0)
            return HOST_VIDEO_E_UNSUPPORTED;
        {
            MutexGuard hold(VideoMutex());
            // Without a usable size, such as for a file with sound only, the size already set
            // stays in force.
            if (streams.frameWidth > 0 && streams.frameHeight > 0) {
                frameWidth_ = streams.frameWidth;
                frameHeight_ = streams.frameHeight;
                stride_ = streams.stride;
            }
            frame_.clear();
        }
        duration_ = streams.duration > 0 ? static_cast<uint64_t>(streams.duration) : 0;
        audioRate_ = streams.hasAudio ? streams.audioRate : 0;
        const int32_t last = lastStatus_.load();
        if (last < 0) return last;
        // Waiting for the session from here: its start report may come before Start returns.
        state_.store(VIDEO_STATE_STARTING);
        const int32_t started = session_->Start();
        return started < 0 ? started : HOST_VIDEO_OK;
    }

    // Ends the session (its threads joined) and forgets the frame.
    void ReleaseSession() {
        if (session_) {
            // Its threads end inside Close while session_ is still valid: a late event
            // handler may still reach it (and is ignored, as listening is off).
            listening_.store(false);
            session_->Close();
            session_.reset();
        }
        audio_.Release();
        // The lock is taken only after Close has ended the threads. OnFrame waits for this same
        // mutex, so holding it during Close could leave both sides waiting for ever.
        MutexGuard hold(VideoMutex());
        frame_.clear();
        frame_.shrink_to_fit();
        hasFrameHolder_ = false;
    }

    void Tick() {
        ApplyVolume();
        MoveAudio();
        // The state is read once, so each tick takes at most one closing step. TO_CLOSE leads to
        // CLOSING, the session's closed event sets CLOSED, and a later tick releases everything
        // and posts video_end.
        const int32_t state = state_.load();
        if (state == VIDEO_STATE_TO_CLOSE && session_) {
            // CLOSING is stored before Close is called, so that a CLOSED reported during the call
            // is not overwritten.
            state_.store(VIDEO_STATE_CLOSING);
            audio_.Release();
            // ReleaseSession calls Close again later, so a session has to accept a second call.
            session_->Close();
        } else if (state == VIDEO_STATE_CLOSED) {
            state_.store(VIDEO_STATE_SHUT_DOWN);
            ReleaseSession();
            PostVideoEvent("video_end");
        }
    }

    void ApplyVolume() {
        // Until the first samples have created a source, the request stays pending and each Tick
        // tries again.
        if (requestedVolume_ == appliedVolume_ || !session_ || !audio_.HasStream()) return;
        appliedVolume_ = requestedVolume_;
        audio_.SetVolume(static_cast<float>(requestedVolume_));
    }

    void MoveAudio() {
        if (!session_ || audioRate_ <= 0) return;
        std::vector<int16_t> samples;
        session_->TakeAudio(&samples);
        if (!samples.empty()) audio_.Queue(samples, audioRate_);
    }

    void Reset() {
        // Applied -1 and requested 1: the next tick sets the volume to 1.
        appliedVolume_ = -1.0;
        requestedVolume_ = 1.0;
        hasFrameHolder_ = true;
    }

    // Copies as many bytes as both sides have, so a size change between the caller's query and
    // this call cannot overrun either one. Before the first picture nothing is copied and the
    // result is still true, leaving the destination as it was.
    bool CopyFrame(uint8_t* destination, int32_t width, int32_t height) {
        if (!hasFrameHolder_ || destination == nullptr || width <= 0 || height <= 0) return false;
        MutexGuard hold(VideoMutex());
        const size_t wanted = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        const size_t count = std::min(wanted, frame_.size());
        if (count > 0) std::memcpy(destination, frame_.data(), count);
        return true;
    }

    std::unique_ptr<HostVideoSession> session_;
    VideoAudio audio_;
    std::atomic<int32_t> state_{VIDEO_STATE_CONSTRUCTED};
    std::atomic<uint32_t> capabilities_{0};
    std::atomic<int32_t> lastStatus_{0};
    std::atomic<bool> listening_{false};
    std::atomic<bool> closeRequested_{false};
    std::atomic<bool> loop_{false};
    uint64_t duration_ = 0;
    double appliedVolume_ = -1.0;
    double requestedVolume_ = 1.0;
    int32_t audioRate_ = 0;
    bool hasFrameHolder_ = false;  // a session was opened and its frame not yet released
    // Guarded by VIDEOMutex.
    int32_t frameWidth_ = kDefaultWidth;
    int32_t frameHeight_ = kDefaultHeight;
    int32_t stride_ = 0;
    std::vector<uint8_t> frame_;
};

std::unique_ptr<VideoPlayer> g_player;

uint8_t Clamp(int32_t value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// One BT.601 pixel, each quotient rounded towards zero.
void PixelOf(int32_t y, int32_t u, int32_t v, uint8_t* out) {
    // Video range is widened to 0 to 255 in fixed point with 256 as one. For example y 81, u 90, v
    // 240 gives c 65, d -38, e 112: red is 65306 / 256 = 255, green 2 / 256 = 0 and blue -110 /
    // 256 = 0.
    const int32_t c = y - 16;
    const int32_t d = u - 128;
    const int32_t e = v - 128;
    out[0] = Clamp((298 * c + 409 * e + 128) / 256);
    out[1] = Clamp((298 * c - 100 * d - 208 * e + 128) / 256);
    out[2] = Clamp((298 * c + 516 * d + 128) / 256);
    out[3] = 255;
}

}  // namespace

// Converts packed 4:2:2 video to RGBA and returns the number of complete rows written. rgba must
// have room for width * height * 4 bytes.
int32_t Video_ConvertYUY2(const uint8_t* sample, size_t count, int32_t width, int32_t height, int32_t stride,
                          uint8_t* rgba) {
    if (sample == nullptr || rgba == nullptr || width <= 0 || height <= 0 || stride < 0) return 0;
    // Two pixels share four bytes. With an odd width the last pixel of each row is not written:
    // width 5 gives 2 pairs.
    const size_t pairs = static_cast<size_t>(width) / 2;
    for (int32_t row = 0; row < height; ++row) {
        const size_t rowStart = static_cast<size_t>(row) * static_cast<size_t>(stride);
        uint8_t* out = rgba + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
        for (size_t pair = 0; pair < pairs; ++pair) {
            const size_t at = rowStart + pair * 4;
            // The test for fewer than 4 bytes comes first because count is unsigned and count - 4
            // would wrap round. With 8 bytes, offsets 0 and 4 are read and offset 8 ends the
            // conversion.
            if (count < 4 || at > count - 4) return row;
            const uint8_t* p = sample + at;
            // The bytes are in the order y, u, y, v, so both pixels take the same u and v.
            PixelOf(p[0], p[1], p[3], out);
            PixelOf(p[2], p[1], p[3], out + 4);
            out += 8;
        }
    }
    return height;
}

void Video_Open(const char* path) {
    if (!g_player) {
        g_player = std::make_unique<VideoPlayer>();
    } else if (g_player->state_.load() != VIDEO_STATE_SHUT_DOWN) {
        DebugConsole_Printf("Please close video player before attempting to play a new one\n");
        return;
    }
    g_player->Reset();
    if (g_player->Open(path == nullptr ? "" : path) < 0) {
        DebugConsole_Printf("Video player being freed\n");
        // The session's threads must end while the player they call back still exists, so the
        // session is released before the player is destroyed.
        g_player->ReleaseSession();
        g_player.reset();
    }
}

void Video_Tick() {
    if (g_player) g_player->Tick();
}

bool Video_CopyFrame(uint8_t* destination, int32_t width, int32_t height) {
    return g_player && g_player->CopyFrame(destination, width, height);
}

bool Video_HasPlayer() {
    return g_player != nullptr;
}

int32_t Video_GetState() {
    return g_player ? g_player->state_.load() : -1;
}

void Video_Close() {
    if (!g_player || !g_player->session_) return;
    const int32_t state = g_player->state_.load();
    // This relies on the order of the state constants: CLOSING and the states that follow it must
    // have the higher values.
    if (state >= VIDEO_STATE_CLOSING) return;  // already on its way out
    // The flag is raised before the state, so a start, pause or stop event that sees it leaves
    // TO_CLOSE in place.
    g_player->closeRequested_.store(true);
    g_player->state_.store(VIDEO_STATE_TO_CLOSE);
}

void Video_Pause() {
    if (!g_player || !g_player->session_) return;
    // The state is not changed here; it becomes PAUSED when the session reports it. The queued
    // sound is paused separately, as it plays from its own source.
    g_player->session_->Pause();
    g_player->audio_.Pause();
}

void Video_Resume() {
    if (!g_player || !g_player->session_) return;
    g_player->session_->Start();
    g_player->audio_.Resume();
}

void Video_SetLoop(bool loop) {
    if (g_player) g_player->loop_.store(loop);
}

bool Video_IsLooping() {
    return g_player && g_player->loop_.load();
}

void Video_SeekTo(double milliseconds) {
    if (!g_player || !g_player->session_) return;
    // The capabilities are 0 until the session reports them, so a seek before that is refused too.
    if ((g_player->capabilities_.load() & HOST_VIDEO_CAN_SEEK) == 0) {
        DebugConsole_Printf("Error seeking video (No capability)\n");
        return;
    }
    // Negative times go to the start, and 1500 milliseconds become 15,000,000 ticks.
    const double ticks = std::max(0.0, milliseconds * kTicksPerMillisecond);
    const int32_t status = g_player->session_->StartAt(static_cast<uint64_t>(ticks));
    if (status != 0) DebugConsole_Printf("Error seeking video 0x%x\n", static_cast<unsigned>(status));
}

double Video_GetDuration() {
    return g_player ? static_cast<double>(g_player->duration_) / kTicksPerMillisecond : 0.0;
}

double Video_GetPosition() {
    int64_t time = 0;
    if (!g_player || !g_player->session_ || !g_player->session_->GetTime(&time)) return 0.0;
    return static_cast<double>(time) / kTicksPerMillisecond;
}

void Video_SetVolume(double volume) {
    if (!g_player || volume == g_player->appliedVolume_) return;
    g_player->requestedVolume_ = volume;
    // Takes effect at once if a source exists; otherwise a later Tick applies it.
    g_player->ApplyVolume();
}

double Video_GetVolume() {
    // Without a source the answer is 1, even when another volume has been requested.
    if (!g_player || !g_player->session_ || !g_player->audio_.HasStream()) return 1.0;
    return g_player->audio_.GetVolume();
}

void Video_GetFrameSize(int32_t* width, int32_t* height) {
    int32_t w = kDefaultWidth;
    int32_t h = kDefaultHeight;
    if (g_player) {
        // Both sides are read under one lock, so the pair belongs to the same video.
        MutexGuard hold(VideoMutex());
        w = g_player->frameWidth_;
        h = g_player->frameHeight_;
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void Video_Shutdown() {
    if (!g_player) return;
    g_player->ReleaseSession();
    g_player.reset();
}
