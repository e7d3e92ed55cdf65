/*
 * Plays a video's decoded sound through one OpenAL source fed by a chain of short buffers. Each
 * Queue call first deletes the buffers already played, then appends the new samples and starts the
 * source unless it is paused. Volume and pause are remembered apart from the source, so they can
 * be set before it exists.
 */
#include "video/video_audio.h"

#include "sound/al.h"

VideoAudio::~VideoAudio() {
    Release();
}

bool VideoAudio::Queue(const std::vector<int16_t>& samples, int32_t rate) {
    if (!QBOpenAL_IsInitialised()) return false;
    if (source_ == 0) {
        alGenSources(1, &source_);
        if (source_ == 0) return false;
        alSourcei(source_, AL_SOURCE_UNSPATIALISED, 1);  // the film's own stereo, not placed in the room
        alSourcef(source_, AL_GAIN, volume_);
    }
    Reclaim();
    if (samples.empty() || rate <= 0) return true;
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    if (buffer == 0) return false;
    alBufferData(buffer, AL_FORMAT_STEREO16, samples.data(), static_cast<int32_t>(samples.size() * 2), rate);
    alSourceQueueBuffers(source_, 1, &buffer);
    int32_t state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source that has run out of buffers stops by itself, so new sound has to start it again.
    if (state != AL_PLAYING && !paused_) alSourcePlay(source_);
    return true;
}

void VideoAudio::Reclaim() {
    int32_t processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        uint32_t buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        if (buffer != 0) alDeleteBuffers(1, &buffer);
    }
}

void VideoAudio::SetVolume(float volume) {
    volume_ = volume;
    if (source_ != 0) alSourcef(source_, AL_GAIN, volume);
}

float VideoAudio::GetVolume() const {
    return volume_;
}

void VideoAudio::Pause() {
    paused_ = true;
    if (source_ != 0) alSourcePause(source_);
}

void VideoAudio::Resume() {
    paused_ = false;
    if (source_ != 0) alSourcePlay(source_);
}

void VideoAudio::Release() {
    if (source_ == 0 || !QBOpenAL_IsInitialised()) {
        source_ = 0;
        return;
    }
    // Stopping marks the queued buffers as processed, which lets Reclaim unqueue and delete them
    // before the source goes.
    alSourceStop(source_);
    Reclaim();
    alDeleteSources(1, &source_);
    source_ = 0;
    paused_ = false;
}
