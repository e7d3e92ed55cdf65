/*
 * Passes sound requests from the main thread to Ogg channels owned by stream threads, and keeps a
 * table of sync groups addressed by index. A voice number picks its thread by remainder and its
 * channel by quotient, and a thread's channels are made on first use. Requests leave command bits
 * and pending fields in the channel under the thread's lock; the next service pass takes them and
 * does the decoding. When a stream ends the pass clears the channel's active flag, and the tick
 * then frees the voice. Shutdown stops the workers before their channels are destroyed.
 */
#include "sound/ogg_audio.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "code/console.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "sound/al.h"
#include "sound/audio_main.h"
#include "sound/audio_sound.h"
#include "sound/audio_voice.h"
#include "sound/ogg_channel.h"
#include "sound/ogg_sync_group.h"

namespace {

constexpr int64_t kPollInterval = 15000;  // microseconds
constexpr int32_t kPassMillis = 16;
constexpr int32_t kSyncGrowth = 8;

// One worker and its channels. The channel list is filled before the worker starts and keeps its
// size afterwards, so a pass can walk it without the lock; commands and pending fields are
// exchanged under the lock.
struct COggThread : OggWorker {
    ThreadRecord thread;
    std::atomic<bool> stop{false};
    // True once the channels exist, even when no system thread runs them; `threaded` tells whether
    // one does.
    bool created = false;
    bool threaded = false;
    int64_t lastPoll = 0;
    int32_t firstVoice = 0;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    std::vector<uint8_t> snapshot;

    bool Service();
    void ServiceChannel(SOggChannel& channel, uint8_t command);
};

struct OggAudioState {
    std::vector<std::unique_ptr<COggThread>> threads;
    int32_t threadCount = kOggThreadCount;
    int32_t channelCount = 0;
    // A group's position here is the handle callers hold, so a destroyed group leaves a null slot
    // and nothing shifts.
    std::vector<std::unique_ptr<COggSyncGroup>> groups;
    int32_t debugIndex = 0;
};

OggAudioState g_Ogg;
std::atomic<bool> g_Polling{false};
bool g_ForcePolling = false;

int32_t ChannelsPerThread() {
    return g_Ogg.channelCount / std::max(g_Ogg.threadCount, 1);
}

int ThreadMain(ThreadRecord* record) {
    auto* thread = static_cast<COggThread*>(record->data);
    for (;;) {
        const int64_t start = Timing_Time();
        if (thread->Service()) return 0;
        // Time is in microseconds and sleep in milliseconds: a pass of 5,400 counts as 5 and
        // sleeps 11, and one of 16 ms or more runs straight on.
        const auto took = static_cast<int32_t>((Timing_Time() - start) / 1000);
        if (kPassMillis - took > 0) Thread_Sleep(kPassMillis - took);
    }
}

bool CreateStreamThread(int32_t t) {
    COggThread& thread = *g_Ogg.threads[static_cast<size_t>(t)];
    if (thread.created) return true;
    const int32_t perThread = ChannelsPerThread();
    // The thread's whole stride of voices must fit the source pool, or it is refused and a later
    // call tries again. Thread 1 of 4 with 32 channels ends at voice 1 + 4 * 31 = 125, so it needs
    // 126 sources.
    if (perThread <= 0 || t + g_Ogg.threadCount * (perThread - 1) >= Audio_SourceCount()) return false;
    thread.firstVoice = t;
    // The inverse of the split in ChannelFor. Voice numbers rise with i, which lets PollThread
    // stop at the first one out of range.
    for (int32_t i = 0; i < perThread; ++i) {
        const int32_t voice = t + g_Ogg.threadCount * i;
        thread.channels.push_back(std::make_unique<SOggChannel>());
        thread.channels.back()->InitAL(Audio_SourcePool()[voice], voice);
    }
    thread.snapshot.assign(static_cast<size_t>(perThread), 0);
    // Stays set if the thread fails to start, since the tick then services these same channels.
    thread.created = true;
    if (g_ForcePolling) {
        g_Polling = true;
        return true;
    }
    thread.threaded =
        Thread_Start(&thread.thread, ThreadMain, &thread, "OggThread", ThreadPriority_TimeCritical);
    if (!thread.threaded) {
        DebugConsole_Printf("Error %d creating ogg thread, swapping to main thread polling\n",
                            thread.thread.lastError);
        g_Polling = true;
    }
    return true;
}

// The thread and channel of a voice, the thread created first; null when it has none.
SOggChannel* ChannelFor(const CNoise* voice, COggThread** owner) {
    if (voice == nullptr || g_Ogg.threads.empty() || voice->sourceIndex < 0) return nullptr;
    // With 4 threads, voice 37 is channel 9 of thread 1, because 37 = 9 * 4 + 1.
    const int32_t v = voice->sourceIndex;
    const int32_t t = v % g_Ogg.threadCount;
    const int32_t c = v / g_Ogg.threadCount;
    if (c >= ChannelsPerThread() || !CreateStreamThread(t)) return nullptr;
    COggThread* thread = g_Ogg.threads[static_cast<size_t>(t)].get();
    *owner = thread;
    return thread->channels[static_cast<size_t>(c)].get();
}

COggSyncGroup* Group(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= g_Ogg.groups.size()) return nullptr;
    return g_Ogg.groups[static_cast<size_t>(index)].get();
}

void LogWorkerError(OggWorker& worker, int32_t index) {
    std::string text;
    if (worker.TakeError(&text)) DebugConsole_Printf("Error (thread index %d): %s", index, text.c_str());
}

void PollThread(COggThread& thread, int32_t index) {
    LogWorkerError(thread, index);
    // A thread that did start goes on by itself even with polling on. Servicing it here too would
    // put two passes on the same snapshot and decoders.
    if (g_Polling && !thread.threaded) {
        const int64_t now = Timing_Time();
        if (now - thread.lastPoll > kPollInterval) {
            thread.lastPoll = now;
            thread.Service();
        }
    }
    std::vector<std::unique_ptr<CNoise>>& voices = Audio_Voices();
    for (const auto& channel : thread.channels) {
        if (channel->voiceIndex >= static_cast<int32_t>(voices.size())) break;
        CNoise* voice = voices[static_cast<size_t>(channel->voiceIndex)].get();
        bool active = false;
        {
            MutexGuard hold(thread.Lock());
            active = channel->active;
        }
        // The worker just clears `active` when a stream ends or cannot be opened; the voice is
        // released here, after the lock is let go.
        if (voice->active && voice->streamed && !active) Audio_FreeVoice(voice);
    }
}

}  // namespace

// ---- Stream thread pass ----------------------------------------------------------------------

bool COggThread::Service() {
    bool stopNow = false;
    {
        // Taking and zeroing a command in one locked step means that a request made later in the
        // pass waits for the next one and is not wiped. Sound and voice are copied with it, so the
        // pass works on a matching set.
        MutexGuard hold(Lock());
        stopNow = stop.load();
        for (size_t i = 0; i < channels.size(); ++i) {
            SOggChannel& channel = *channels[i];
            snapshot[i] = channel.command;
            channel.command = 0;
            channel.sound = channel.pendingSound;
            channel.voice = channel.pendingVoice;
            // 1.5 s becomes 1500. This repeats on each pass from the last offset given, so a play
            // without kOggOffset has to reset it to 0.
            channel.startOffsetMs = static_cast<int32_t>(channel.startOffsetSeconds * 1000.0f);
        }
    }
    if (stopNow) {
        for (const auto& channel : channels) {
            channel->Close(*this);
            MutexGuard hold(Lock());
            channel->active = false;
        }
        return true;
    }
    for (size_t i = 0; i < channels.size(); ++i) ServiceChannel(*channels[i], snapshot[i]);
    return false;
}

void COggThread::ServiceChannel(SOggChannel& channel, uint8_t command) {
    if (channel.state == kOggOpening) return;
    if (channel.state == kOggOpened) {
        channel.Start(*this);
        return;
    }
    if (command == 0 && channel.state == kOggClosed) return;
    const bool play = (command & kOggPlay) != 0;
    // A new play closes the old stream but leaves `active` set, so the voice is not freed between
    // two sounds; a plain stop clears it.
    if (play || command == kOggStop) {
        channel.Close(*this);
        if (command == kOggStop) {
            MutexGuard hold(Lock());
            channel.active = false;
        }
    }
    if (play) {
        if ((command & kOggOffset) == 0) channel.startOffsetMs = 0;
        channel.state = kOggOpening;
        channel.loop = (command & kOggLoop) != 0;
        if (channel.OpenDecoder(*this, channel.sound)) {
            channel.state = kOggOpened;
            channel.Start(*this);
        } else {
            // A stream that cannot be opened ends its voice at the next update.
            channel.state = kOggClosed;
            MutexGuard hold(Lock());
            channel.active = false;
        }
    } else if ((command & kOggOffset) != 0 && channel.state != kOggClosed) {
        channel.Seek(*this);
    }
    if (channel.state != kOggClosed) channel.Update(*this, channel.state == kOggLooping);
}

// ---- Manager ---------------------------------------------------------------------------------

void OggAudio_Init(int32_t threadCount, int32_t channelCount) {
    // Channels are rounded down to fill the threads evenly: 130 on 4 threads gives 128. Existing
    // records are destroyed without a join, so Shutdown has to come before a second Init.
    g_Ogg.threadCount = std::max(threadCount, 1);
    g_Ogg.channelCount = channelCount / g_Ogg.threadCount * g_Ogg.threadCount;
    g_Ogg.threads.clear();
    for (int32_t t = 0; t < g_Ogg.threadCount; ++t) g_Ogg.threads.push_back(std::make_unique<COggThread>());
    g_Polling = g_ForcePolling;
}

void OggAudio_Shutdown() {
    for (auto& thread : g_Ogg.threads) {
        if (!thread->created) continue;
        {
            MutexGuard hold(thread->Lock());
            thread->stop = true;
        }
        // A running thread makes its own last pass, which closes the channels, and is waited for;
        // a polled one needs that pass made here. Either way the buffers are unqueued before the
        // channels delete them.
        if (thread->threaded) {
            Thread_Join(&thread->thread);
        } else {
            thread->Service();
        }
    }
    g_Ogg.threads.clear();
    for (auto& group : g_Ogg.groups) {
        if (group != nullptr) group->Stop();
    }
    g_Ogg.groups.clear();
    g_Ogg.debugIndex = 0;
}

bool OggAudio_IsPolling() {
    return g_Polling.load();
}

void OggAudio_ForcePolling(bool on) {
    // Turning it off leaves g_Polling as it is until the next Init; turning it on does not take
    // over threads already running.
    g_ForcePolling = on;
    if (on) g_Polling = true;
}

int32_t OggAudio_PlaySound(cAudio_Sound* sound, CNoise* voice, int32_t group) {
    if (sound == nullptr) return -1;
    if (sound->streamed && sound->path.empty()) {
        DebugConsole_Printf("COggAudio::PlaySound- could not find audio file for sound %s\n",
                            sound->name.c_str());
        return -1;
    }
    if (group >= 0) {
        COggSyncGroup* target = Group(group);
        return target != nullptr ? target->AddSound(sound) : -1;
    }
    COggThread* thread = nullptr;
    SOggChannel* channel = ChannelFor(voice, &thread);
    if (channel == nullptr) return -1;
    // One lock covers the whole request, so the worker cannot take the play command while the
    // previous sound is still pending.
    MutexGuard hold(thread->Lock());
    const float offset = voice->GetStartOffset();
    // A looping voice with an offset above 0 gives 0x01 | 0x10 | 0x02 = 0x13. Assigning replaces a
    // command not yet taken.
    channel->command =
        static_cast<uint8_t>(kOggPlay | (offset > 0.0f ? kOggOffset : 0) | (voice->loop ? kOggLoop : 0));
    channel->startOffsetSeconds = offset;
    channel->listenerMask = voice->GetListenerMask();
    channel->pendingSound = sound;
    channel->pendingVoice = voice;
    // Set before the worker has started the stream, or the next tick would take it for ended and
    // free the voice.
    channel->active = true;
    channel->refills = 0;
    for (uint32_t buffer : channel->buffers) alBufferSetName(buffer, sound->name.c_str());
    return voice->sourceIndex / g_Ogg.threadCount;
}

namespace {

template <typename Change>
void WithChannel(const CNoise* voice, Change change) {
    // Runs `change` under the lock of the thread that owns the voice's channel, or does nothing
    // without a channel. The lookup can create the thread, even for a stop.
    COggThread* thread = nullptr;
    if (SOggChannel* channel = ChannelFor(voice, &thread)) {
        MutexGuard hold(thread->Lock());
        change(*channel);
    }
}

int32_t VoiceSourceState(const CNoise* voice) {
    int32_t state = AL_INITIAL;
    alGetSourcei(voice->Source(), AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace

void OggAudio_StopVoice(const CNoise* voice) {
    // Assigned, not or-ed: a play still waiting is cancelled, and the pass compares the whole
    // command with kOggStop.
    WithChannel(voice, [](SOggChannel& channel) { channel.command = kOggStop; });
}

void OggAudio_PauseVoice(const CNoise* voice) {
    // The voice is dereferenced before WithChannel can test it, so it must not be null. A playing
    // or paused source is acted on at once, without waiting for a pass.
    const int32_t state = VoiceSourceState(voice);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        alSourcePause(voice->Source());
        return;
    }
    WithChannel(voice, [](SOggChannel& channel) {
        if ((channel.command & kOggPlay) != 0) channel.command |= kOggPendingPause;
    });
}

void OggAudio_ResumeVoice(const CNoise* voice) {
    const int32_t state = VoiceSourceState(voice);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        alContextSetListenerMask(voice->GetListenerMask());
        alSourcePlay(voice->Source());
        return;
    }
    WithChannel(voice, [](SOggChannel& channel) {
        if ((channel.command & kOggPlay) != 0) channel.command &= static_cast<uint8_t>(~kOggPendingPause);
    });
}

void OggAudio_SeekVoice(const CNoise* voice, float seconds) {
    WithChannel(voice, [seconds](SOggChannel& channel) {
        // Or-ed in, so a play still waiting keeps its bits and starts at the new time; on an open
        // stream the bit alone leads to Seek.
        channel.command |= kOggOffset;
        channel.startOffsetSeconds = seconds;
    });
}

void OggAudio_SetLoopStart(const CNoise* voice, double seconds) {
    WithChannel(voice, [seconds](SOggChannel& channel) { channel.SetLoopStart(seconds); });
}

void OggAudio_SetLoopEnd(const CNoise* voice, double seconds) {
    WithChannel(voice, [seconds](SOggChannel& channel) { channel.SetLoopEnd(seconds); });
}

void OggAudio_SetLooping(const CNoise* voice, bool flag) {
    WithChannel(voice, [flag](SOggChannel& channel) { channel.SetLooping(flag); });
}

double OggAudio_VoicePosition(const CNoise* voice) {
    double seconds = -1.0;
    WithChannel(voice, [&seconds](SOggChannel& channel) {
        // The result stays -1 without a channel, a known position or a rate. 66,150 frames at
        // 44,100 Hz give 1.5.
        const int64_t frames = channel.PlayedPosition();
        if (frames >= 0 && channel.rate > 0) seconds = static_cast<double>(frames) / channel.rate;
    });
    return seconds;
}

SOggChannel* OggAudio_ChannelOf(int32_t voiceIndex) {
    if (voiceIndex < 0 || g_Ogg.threads.empty()) return nullptr;
    // Unlike ChannelFor this creates no thread. It takes no lock either, so a worker may be
    // changing the channel returned.
    COggThread& thread = *g_Ogg.threads[static_cast<size_t>(voiceIndex % g_Ogg.threadCount)];
    const auto c = static_cast<size_t>(voiceIndex / g_Ogg.threadCount);
    return thread.created && c < thread.channels.size() ? thread.channels[c].get() : nullptr;
}

void OggAudio_Tick() {
    for (size_t t = 0; t < g_Ogg.threads.size(); ++t) {
        if (g_Ogg.threads[t]->created) PollThread(*g_Ogg.threads[t], static_cast<int32_t>(t));
    }
    for (auto& group : g_Ogg.groups) {
        if (group == nullptr) continue;
        LogWorkerError(*group, group->Index());
        if (!group->Threaded() && !group->Failed()) group->Service();
        // Stopped before it is destroyed; its index is then free for the next InitSync.
        if (group->Failed()) {
            group->Stop();
            group.reset();
        }
    }
}

// ---- Sync groups -----------------------------------------------------------------------------

int32_t OggAudio_InitSync(bool loop) {
    // Takes the first empty slot, or grows the table by 8. With eight live groups the table goes
    // to 16 and the new group gets index 8. `free` is worked out again after the resize, which can
    // invalidate iterators.
    auto free = std::find(g_Ogg.groups.begin(), g_Ogg.groups.end(), nullptr);
    if (free == g_Ogg.groups.end()) {
        const size_t used = g_Ogg.groups.size();
        g_Ogg.groups.resize(used + kSyncGrowth);
        free = g_Ogg.groups.begin() + static_cast<ptrdiff_t>(used);
    }
    const auto index = static_cast<int32_t>(free - g_Ogg.groups.begin());
    *free = std::make_unique<COggSyncGroup>(index, loop, std::max(ChannelsPerThread(), 1));
    (*free)->Create(g_ForcePolling);
    return index;
}

void OggAudio_DestroySyncGroup(int32_t index) {
    if (COggSyncGroup* group = Group(index)) {
        group->Stop();
        g_Ogg.groups[static_cast<size_t>(index)].reset();
    }
}

bool OggAudio_SyncGroupExists(int32_t index) {
    return Group(index) != nullptr;
}

void OggAudio_StartSyncGroup(int32_t index) {
    COggSyncGroup* group = Group(index);
    if (group != nullptr && group->SoundCount() > 0) group->SetCommand(COggSyncGroup::kStart);
}

void OggAudio_StopSyncGroup(int32_t index) {
    if (COggSyncGroup* group = Group(index)) group->SetCommand(COggSyncGroup::kStop);
}

void OggAudio_PauseSyncGroup(int32_t index) {
    if (COggSyncGroup* group = Group(index)) group->SetCommand(COggSyncGroup::kPause);
}

void OggAudio_ResumeSyncGroup(int32_t index) {
    if (COggSyncGroup* group = Group(index)) group->SetCommand(COggSyncGroup::kResume);
}

int32_t OggAudio_SyncGroupState(int32_t index) {
    COggSyncGroup* group = Group(index);
    return group != nullptr ? group->GetState() : 0;
}

double OggAudio_SyncGroupPosition(int32_t index) {
    COggSyncGroup* group = Group(index);
    return group != nullptr ? group->Position() : -1.0;
}

void OggAudio_SetSyncGroupDebug(int32_t index) {
    g_Ogg.debugIndex = index;
}

int32_t OggAudio_SyncGroupDebug() {
    return g_Ogg.debugIndex;
}

uint32_t OggAudio_SyncGroupSource(int32_t index) {
    COggSyncGroup* group = Group(index);
    return group != nullptr ? group->Source() : 0;
}

int32_t OggAudio_SyncGroupFails(int32_t index) {
    COggSyncGroup* group = Group(index);
    return group != nullptr ? group->Fails() : 0;
}

int32_t OggAudio_SyncGroupCount() {
    int32_t count = 0;
    // Empty slots are skipped, so this is no bound for the indices in use.
    for (const auto& group : g_Ogg.groups) count += group != nullptr ? 1 : 0;
    return count;
}

int32_t OggAudio_SyncGroupSounds(int32_t index) {
    COggSyncGroup* group = Group(index);
    return group != nullptr ? group->SoundCount() : 0;
}
