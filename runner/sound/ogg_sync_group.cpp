/*
 * Mixes several Ogg streams into one run of 16-bit blocks and plays it through a single AL source
 * with two buffers, so the streams share one clock. Callers post sounds and commands under the
 * lock, and Service(), called in a loop by the thread or by polling, picks them up, drives the
 * source and refills buffers that have finished. StartPlaying opens the decoders and queues both
 * buffers; from then on MixAll and QueueMix alternate between the two halves of the mix block.
 * Create has to come before AddSound, and Stop joins the thread before it frees what the thread
 * uses.
 */
#include "sound/ogg_sync_group.h"

#include <algorithm>
#include <cstring>

#include "code/console.h"
#include "platform/timing.h"
#include "sound/al.h"
#include "sound/audio_ogg.h"
#include "sound/audio_sound.h"

namespace {

// The target length of one pass. ThreadMain sleeps only for what is left of it: a pass that took 5
// ms is followed by 11 ms of sleep, one of 16 ms or more by none.
constexpr int32_t kPassMillis = 16;

int32_t SourceInt(uint32_t source, int32_t parameter) {
    int32_t value = 0;
    alGetSourcei(source, parameter, &value);
    return value;
}

}  // namespace

COggSyncGroup::COggSyncGroup(int32_t index, bool loop, int32_t capacity)
    : index_(index), loop_(loop), capacity_(capacity) {}

COggSyncGroup::~COggSyncGroup() {
    Stop();
}

uint8_t* COggSyncGroup::MixBuffer(int32_t which) {
    return mixBlock_.get() + static_cast<ptrdiff_t>(which) * kOggHalfBytes;
}

// All channels are allocated here, so channels_ does not grow while the thread walks it. The
// thread starts last because ThreadMain uses the source, the buffers and the mix block from its
// first pass.
void COggSyncGroup::Create(bool polling) {
    for (int32_t i = 0; i < capacity_; ++i) {
        channels_.push_back(std::make_unique<SOggChannel>());
        channels_.back()->InitAL(0, -1);
    }
    snapshot_.assign(static_cast<size_t>(capacity_), 0);
    mixBlock_ = std::make_unique<uint8_t[]>(2 * kOggHalfBytes);
    alGenSources(1, &source_);
    // Silent until StartPlaying has queued both buffers and sets the gain to 1.
    alSourcef(source_, AL_GAIN, 0.0f);
    alSourcei(source_, AL_DISTANCE_MODEL, 0);
    alSourcei(source_, AL_SOURCE_UNSPATIALISED, 1);
    alGenBuffers(2, buffers_);
    if (polling) return;
    threadStarted_ = Thread_Start(&thread_, ThreadMain, this, "Ogg Sync Thread", ThreadPriority_BelowNormal);
    // Without its thread the group is serviced by the main thread's polling instead.
    if (!threadStarted_) DebugConsole_Printf("Error %d creating ogg thread\n", thread_.lastError);
}

int COggSyncGroup::ThreadMain(ThreadRecord* record) {
    auto* group = static_cast<COggSyncGroup*>(record->data);
    for (;;) {
        const int64_t start = Timing_Time();
        if (group->Service()) return 0;
        const auto took = static_cast<int32_t>((Timing_Time() - start) / 1000);
        if (kPassMillis - took > 0) Thread_Sleep(kPassMillis - took);
    }
}

int32_t COggSyncGroup::AddSound(cAudio_Sound* sound) {
    const int32_t index = added_;
    // A full group answers with the capacity, which is one past the last valid channel index.
    if (index >= capacity_) {
        DebugConsole_Printf("Too many sounds added to sync group, not adding this one.\n");
        return capacity_;
    }
    MutexGuard hold(Lock());
    SOggChannel& channel = *channels_[static_cast<size_t>(index)];
    channel.active = true;
    channel.command = kOggPlay;
    channel.startOffsetSeconds = 0.0f;
    channel.listenerMask = 1;
    // Service() copies this into channel.sound on its next pass, but decoders are opened only in
    // StartPlaying. A sound added during playback therefore joins at the next start.
    channel.pendingSound = sound;
    ++added_;
    return index;
}

void COggSyncGroup::SetCommand(Command command) {
    MutexGuard hold(Lock());
    command_ = command;
}

// A command still waiting for Service() decides the answer, so a caller that has just sent kStart
// reads 1 before the source is really playing. With none waiting, the AL source state is used.
int32_t COggSyncGroup::GetState() {
    {
        MutexGuard hold(Lock());
        if (command_ == kStop) return 0;
        if (command_ == kStart || command_ == kResume) return 1;
        if (command_ == kPause) return 2;
    }
    const int32_t state = SourceInt(source_, AL_SOURCE_STATE);
    return state == AL_PLAYING ? 1 : state == AL_PAUSED ? 2 : 0;
}

double COggSyncGroup::Position() {
    int32_t rate = 44100;
    if (!channels_.empty() && channels_[0]->pendingSound != nullptr) {
        cAudio_Sound* first = channels_[0]->pendingSound;
        // The sample rate may not be known yet, so it is looked up on demand; 44100 stands in when
        // the lookup leaves it at zero or below.
        if (first->sampleRate <= 0) COggAudio_GetSoundInfo(first);
        if (first->sampleRate > 0) rate = first->sampleRate;
    }
    int64_t track = 0;
    {
        MutexGuard hold(Lock());
        track = trackPosition_;
    }
    return static_cast<double>(track + SourceInt(source_, AL_SAMPLE_OFFSET)) / rate;
}

// Runs in four steps: copy the shared state, carry out the command, refill finished buffers, clear
// the command. Returning true ends ThreadMain, which happens after a stop request or a failed
// start.
bool COggSyncGroup::Service() {
    int32_t command = kNone;
    {
        // The lock covers just this copy, so decoding and mixing further down do not hold up
        // callers.
        MutexGuard hold(Lock());
        for (size_t i = 0; i < channels_.size(); ++i) {
            SOggChannel& channel = *channels_[i];
            snapshot_[i] = channel.command;
            channel.command = 0;
            channel.sound = channel.pendingSound;
        }
        if (failed_ || stop_) return true;
        command = command_;
    }
    const int32_t state = SourceInt(source_, AL_SOURCE_STATE);
    if (command == kStart) {
        if (state == AL_PLAYING) {
            AppendError("OggSyncThread already playing, ignoring new play request\n");
        } else {
            StartPlaying();
        }
    } else if (command == kStop) {
        StopPlaying();
    } else if (command == kPause && state == AL_PLAYING) {
        alSourcePause(source_);
    } else if (command == kResume && state == AL_PAUSED) {
        alSourcePlay(source_);
    }
    // A source that has played out its queue stops by itself. StopPlaying zeroes activeCount_,
    // which is how a deliberate stop is told apart from running dry.
    const bool underrun = activeCount_ > 0 && state == AL_STOPPED && command != kStop;
    if (!failed_ && (state == AL_PLAYING || underrun)) {
        for (int32_t processed = SourceInt(source_, AL_BUFFERS_PROCESSED); processed > 0; --processed) {
            uint32_t id = 0;
            alSourceUnqueueBuffers(source_, 1, &id);
            // FillChannel adds to whatever the half holds, so without this the previous block
            // would be heard again under the new one.
            std::memset(MixBuffer(mixHalf_), 0, kOggHalfBytes);
            MixAll();
            QueueMix(id);
        }
        if (underrun) {
            alSourcePlay(source_);
            ++fails_;
        }
    }
    MutexGuard hold(Lock());
    // A command that arrived during the pass must survive: if kStop was posted while kStart was
    // being handled, the two differ and kStop waits for the next pass.
    if (command_ == command) command_ = kNone;
    return false;
}

void COggSyncGroup::QueueMix(uint32_t buffer) {
    alBufferData(buffer, format_, MixBuffer(mixHalf_), kOggHalfBytes, rate_);
    // The flip makes the next FillChannel calls mix into the other half.
    mixHalf_ ^= 1;
    alSourceQueueBuffers(source_, 1, &buffer);
}

// Every start is from the beginning of each stream. One decoder that fails to open fails the whole
// group, and the next Service() pass then ends it.
void COggSyncGroup::StartPlaying() {
    std::memset(mixBlock_.get(), 0, 2 * static_cast<size_t>(kOggHalfBytes));
    activeCount_ = 0;
    for (size_t i = 0; i < channels_.size(); ++i) {
        // One past the last channel with a sound, not a count of sounds: sounds in channels 0 and
        // 2 give 3, and the loops skip channel 1.
        if (channels_[i]->sound != nullptr) activeCount_ = static_cast<int32_t>(i) + 1;
    }
    {
        MutexGuard hold(Lock());
        for (int32_t i = 0; i < added_; ++i) channels_[static_cast<size_t>(i)]->playPosition = 0;
        trackPosition_ = 0;
    }
    mixHalf_ = 0;
    for (int32_t i = 0; i < activeCount_; ++i) {
        SOggChannel& channel = *channels_[static_cast<size_t>(i)];
        if (channel.sound == nullptr) continue;
        // Starting the ramp at the current gain keeps the first block from fading in from an older
        // value.
        channel.lastGain = channel.sound->gain.Get();
        if (!channel.OpenDecoder(*this, channel.sound)) {
            AppendError("failed to open stream file!");
            failed_ = true;
            return;
        }
        channel.active = true;
        channel.state = loop_ ? kOggLooping : kOggPlaying;
        channel.refills = 0;
        channel.syncLength = channel.total;
        channel.half = 0;
        // A stream that yields no data closes only its own channel; the others go on.
        if (FillChannel(channel, loop_) <= 0) {
            channel.ClearDecoder();
            channel.state = kOggClosed;
            MutexGuard hold(Lock());
            channel.active = false;
        }
    }
    // The first channel sets the format and rate of the mix. Samples are added one to one without
    // conversion, so the other streams need the same layout and rate.
    const SOggChannel& first = *channels_[0];
    format_ = first.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    rate_ = first.rate > 0 ? first.rate : 44100;
    UpdateTrackPosition();
    // The old queue has to be let go before the same two buffers are filled and queued again.
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    QueueMix(buffers_[0]);
    MixAll();
    QueueMix(buffers_[1]);
    alSourcef(source_, AL_GAIN, 1.0f);
    alSourcePlay(source_);
    mixHalf_ = 0;
}

void COggSyncGroup::StopPlaying() {
    alSourceStop(source_);
    // Once the source is stopped its queued buffers count as processed, so each of them can be
    // unqueued.
    for (int32_t queued = SourceInt(source_, AL_BUFFERS_QUEUED); queued > 0; --queued) {
        uint32_t id = 0;
        alSourceUnqueueBuffers(source_, 1, &id);
    }
    activeCount_ = 0;
}

// Decodes up to one half block, then adds it to the current mix half. The result is the byte
// count; 0 means the stream ended or a read failed, and the callers close the channel on it.
int32_t COggSyncGroup::FillChannel(SOggChannel& channel, bool looping) {
    uint8_t* target = channel.block.get() + static_cast<ptrdiff_t>(channel.half) * kOggHalfBytes;
    int32_t bytes = 0;
    while (bytes < kOggHalfBytes) {
        int bitstream = 0;
        const long got = Tremor_Read(&channel.file, reinterpret_cast<char*>(target + bytes),
                                 kOggHalfBytes - bytes, &bitstream);
        if (got < 0) {
            AppendError("ov_read returned %d -> %s\n", static_cast<int>(got),
                        Vorbis_ErrorText(static_cast<int32_t>(got)));
            return 0;
        }
        if (got > 0) {
            bytes += static_cast<int32_t>(got);
            continue;
        }
        // The end of the stream: a looping stem starts again, any other ends here.
        if (!looping || channel.syncLength <= 0) break;
        // The remainder keeps any overshoot past the loop length: a decoder at 100500 with a
        // length of 100000 resumes at 500, one at exactly 100000 at 0.
        const int result = Tremor_PcmSeek(&channel.file, Tremor_PcmTell(&channel.file) % channel.syncLength);
        if (result != 0) {
            AppendError("ov_pcm_seek returned %d -> %s\n", result, Vorbis_ErrorText(result));
            break;
        }
    }
    if (bytes == 0) return 0;
    const auto* samples = reinterpret_cast<const int16_t*>(target);
    auto* mix = reinterpret_cast<int16_t*>(MixBuffer(mixHalf_));
    const int32_t n = bytes / 2;
    const float gain = channel.sound->gain.Get();
    const float last = channel.lastGain;
    for (int32_t i = 0; i < n; ++i) {
        // The gain moves in a straight line across the block to avoid a jump: from 0 to 1 over
        // four samples the scales are 0, 0.25, 0.5 and 0.75.
        const float scale = last + (gain - last) * static_cast<float>(i) / static_cast<float>(n);
        const float sum = static_cast<float>(mix[i]) + static_cast<float>(samples[i]) * scale;
        // Loud sums are limited rather than wrapped: 30000 plus 10000 is stored as 32767.
        mix[i] = static_cast<int16_t>(std::clamp(sum, -32767.0f, 32767.0f));
    }
    channel.lastGain = gain;
    // Positions count sample frames of two bytes per channel, so 4096 stereo bytes advance it by
    // 1024.
    channel.playPosition += bytes / (channel.channels * 2);
    if (looping && channel.syncLength > 0) channel.playPosition %= channel.syncLength;
    channel.half ^= 1;
    return bytes;
}

void COggSyncGroup::MixAll() {
    for (int32_t i = 0; i < activeCount_; ++i) {
        SOggChannel& channel = *channels_[static_cast<size_t>(i)];
        if (!channel.active || !channel.decoderOpen) continue;
        ++channel.refills;
        // Brings the decoder back to the tracked position. After a loop that ended exactly on the
        // block edge, playPosition has wrapped to 0 while the decoder still stands at the end.
        if (Tremor_PcmTell(&channel.file) != channel.playPosition && channel.playPosition <= channel.syncLength)
            Tremor_PcmSeek(&channel.file, channel.playPosition);
        if (FillChannel(channel, loop_) <= 0) {
            channel.ClearDecoder();
            channel.state = kOggClosed;
            MutexGuard hold(Lock());
            channel.active = false;
        }
    }
    UpdateTrackPosition();
}

// Takes the furthest channel, capped at the longest stream: positions 900 and 400 with lengths
// 1000 and 400 give 900. The largest int64_t is not counted as a length.
void COggSyncGroup::UpdateTrackPosition() {
    MutexGuard hold(Lock());
    int64_t played = 0;
    int64_t longest = 0;
    for (int32_t i = 0; i < added_; ++i) {
        const SOggChannel& channel = *channels_[static_cast<size_t>(i)];
        played = std::max(played, channel.playPosition);
        if (channel.syncLength != std::numeric_limits<int64_t>::max())
            longest = std::max(longest, channel.syncLength);
    }
    trackPosition_ = std::min(played, longest);
}

void COggSyncGroup::CloseAll() {
    for (auto& channel : channels_) {
        channel->ClearDecoder();
        channel->state = kOggClosed;
        MutexGuard hold(Lock());
        channel->active = false;
    }
}

// The destructor calls this too, so stopped_ turns a second call into a no-op. Joining comes first
// because the thread may still be using the channels and the source.
void COggSyncGroup::Stop() {
    if (stopped_) return;
    stopped_ = true;
    {
        MutexGuard hold(Lock());
        stop_ = true;
    }
    if (threadStarted_) Thread_Join(&thread_);
    std::string text;
    if (TakeError(&text)) DebugConsole_Printf("Error (thread index %d): %s", index_, text.c_str());
    if (source_ != 0 && alcGetCurrentContext() != nullptr) {
        StopPlaying();
        alDeleteSources(1, &source_);
        source_ = 0;
    }
    CloseAll();
    if (alcGetCurrentContext() != nullptr) alDeleteBuffers(2, buffers_);
    channels_.clear();
}
